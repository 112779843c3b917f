#include "letterfill/letterfill.xpm"
#include "letterfill/Unit3.h"
#include "shell/startup.h"

int main()
{
    return shell::Run(Form1, letterfill_xpm);
}
