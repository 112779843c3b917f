#include "randomfill/randomfill.xpm"
#include "randomfill/Unit1.h"
#include "shell/startup.h"

int main()
{
    return shell::Run(Form1, randomfill_xpm);
}
