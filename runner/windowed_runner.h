// norvw's main function: runs the script file named by the first argument
// through the runtime, which loads it and its modules from the file system.
#pragma once

namespace norv {

// Returns the script's exit code, -1 after a failed run (shown in an error
// box), 0 after the usage line when no script is named.
int run_windowed(int argc, char** argv);

}  // namespace norv
