#pragma once
// The classic text-file routines: the system layer's, and a ReadLn that checks
// a line at what listing it costs in this backend's list.

#include "components/core/system/text_file.h"

void ReadLn(TextFile& f, AnsiString& s);
