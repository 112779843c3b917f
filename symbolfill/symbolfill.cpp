#include "shell/startup.h"
#include "symbolfill/Unit2.h"
#include "symbolfill/symbolfill.xpm"

int main()
{
    return shell::Run(Form1, symbolfill_xpm);
}
