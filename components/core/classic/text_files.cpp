#include "components/core/classic/text_files.h"

#include "components/core/native.h"

void ReadLn(TextFile& f, AnsiString& s)
{
    ReadLn(f, s, components::native::listingCost().lineUnit);
}
