#pragma once
// What a screen reader is told of the list (qt_list_access.cpp).

#include <cstddef>

namespace components::qt {

class ListBox;

// The list's accessibility interface, installed once for the program.
void InstallListAccessibility();

// Tells a screen reader, if one listens, that the list's text changed at
// `offset`: `removed` characters went and the box's next `added` came.
void AnnounceTextChange(ListBox& box, std::size_t offset, std::size_t removed, std::size_t added);

}  // namespace components::qt
