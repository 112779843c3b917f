#pragma once
// The list box under its former name, for the files that still include it.
#include "components/qt/qt_list_box.h"
