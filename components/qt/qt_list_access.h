#pragma once
// What a screen reader is told of the list (qt_list_access.cpp): the list
// box's accessibility interface, and the events of its changes, which it
// hears as the boxes' listener.

namespace components::qt {

// Installed once for the program, with the application.
void InstallListAccessibility();

}  // namespace components::qt
