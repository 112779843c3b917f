#pragma once
// What a screen reader is told of the list (qt_list_access.cpp).

#include <QString>

namespace components::qt {

class ListBox;

// The list's accessibility interface, installed once for the program.
void InstallListAccessibility();

// Tells a screen reader, if one listens, that the list's text as shown changed
// at `offset`: `removed` characters went and `inserted` came.
void AnnounceTextChange(ListBox& box, int offset, int removed, const QString& inserted);

}  // namespace components::qt
