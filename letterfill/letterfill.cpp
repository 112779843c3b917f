#include "shell/startup.h"
#include "letterfill/Unit3.h"
#include "letterfill/letterfill.xpm"

int main()
{
    return shell::Run(Form1, letterfill_xpm);
}
