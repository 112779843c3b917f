// The programs' entry point is main; a Unicode (-municode) program is entered
// through wmain. The programs take no arguments.
int main();

extern "C" int wmain(int, wchar_t**)
{
    return main();
}
