/*
 * The program's entry point hands its arguments unchanged to the windowed runner.
 */
#include "windowed_runner.h"

int main(int argc, char** argv) { return norv::run_windowed(argc, argv); }
