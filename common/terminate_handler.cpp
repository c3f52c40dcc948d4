// The C++ run-time's default terminate handler names the type of the exception
// that escaped, and for that links a demangler and a printf: some 70 KB in every
// program that carries the run-time inside. In our programs an escaped
// exception is a bug whatever its type, and a plain abort ends them the same
// way. Linked as an object, this definition stands in for the library's, whose
// object then stays out of the link with all it drags in.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
