#include "symbolfill/symbolfill.xpm"
#include "shell/startup.h"
#include "symbolfill/Unit2.h"

int main()
{
    return shell::Run(Form1, symbolfill_xpm);
}
