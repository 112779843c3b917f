"""Each window's controls as a screen reader meets them, in creation order: (role, name).
The fields are named after the index of Symbols each one fills; the button by its caption."""

NAMED_CONTROLS = {
    "symbolfill": [("text", "Список"), ("text", "Символ 1"), ("push button", "Заполнить"), ("text", "Символ 2"),
                   ("text", "Символ 3"), ("text", "Символ 4"), ("text", "Символ 5")],
    "letterfill": [("text", "Список"), ("push button", "Заполнить")],
    "randomfill": [("text", "Список"), ("push button", "Заполнить")],
}


def roles_and_names(controls):
    return [(c.getRoleName(), c.name) for c in controls]
