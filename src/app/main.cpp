/*
 * Hands OwlMain to RunOnQt as the entry and returns its status.
 */
#include "app/app.h"
#include "app/qt_platform.h"

int main(int argc, char** argv) { return RunOnQt(argc, argv, OwlMain); }
