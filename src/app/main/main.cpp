/*
 * Hands the whole command line to ProgramMain, without an atStart step.
 */
#include "app/panel_tools.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
