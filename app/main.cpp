// SPDX-License-Identifier: MIT
#include "app/Test_Digbox.h"

// Passes the command line on and returns RunTestDigbox's exit code.
int main(int argc, char** argv)
{
    return RunTestDigbox(argc, argv);
}
