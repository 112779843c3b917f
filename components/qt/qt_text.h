#pragma once
// The list's UTF-16 text and Qt's strings hold the same units: each is seen as
// the other with no conversion, NUL and lone surrogates and all.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string_view>

namespace components::qt {

inline std::u16string_view View(QStringView text)
{
    return {text.utf16(), static_cast<std::size_t>(text.size())};
}

// A copy, as Qt's string keeps its text.
inline QString ToQString(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

}  // namespace components::qt
