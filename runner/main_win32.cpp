// A windowed program: no console opens. The C run-time has already split the
// command line into __argc/__argv.
#include <windows.h>

#include <cstdlib>

#include "windowed_runner.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return norv::run_windowed(__argc, __argv); }
