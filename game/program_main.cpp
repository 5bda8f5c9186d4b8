/*
 * Entry point; the process exit code is whatever RunProgram returns.
 */
#include "game/program.h"

int main()
{
    return RunProgram();
}
