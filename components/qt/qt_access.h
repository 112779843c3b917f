#pragma once
// The Qt widgets behind components, for tests and tools that drive them.

#include "components/core/classic/forms.h"

#include <QWidget>

namespace components::qt {

QWidget* WidgetOf(const TControl& control);
QWidget* WindowOf(const TForm& form);

}  // namespace components::qt
