// The standard library's containers and strings report errors through the
// std::__throw_* helpers. The library's own definitions all sit in one object
// that builds std::logic_error and friends, and with them the copy-on-write
// string's explicit instantiation: some 45 KB in every program that carries
// the run-time inside. Linked as an object (like the terminate handler), these
// definitions stand in for all of that object's, so it stays out of the link.
// Allocation and type errors keep their standard types (libsupc++'s, which
// carry no string); the others throw norv::Failure with the same text, so a
// message such as substr's range error reads exactly as before.
#include <cstdarg>
#include <cstddef>
#include <new>
#include <string>
#include <typeinfo>

#include "failure.h"

namespace {

[[noreturn]] void fail(const char* what) { throw norv::Failure(what); }

// The library's formatter knows %s, %zu and %%, and so does this one.
std::string format(const char* fmt, va_list args) {
  std::string out;
  for (const char* p = fmt; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += va_arg(args, const char*);
      ++p;
    } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
      out += std::to_string(va_arg(args, std::size_t));
      p += 2;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* what) { fail(what); }
void __throw_domain_error(const char* what) { fail(what); }
void __throw_invalid_argument(const char* what) { fail(what); }
void __throw_length_error(const char* what) { fail(what); }
void __throw_out_of_range(const char* what) { fail(what); }
void __throw_runtime_error(const char* what) { fail(what); }
void __throw_range_error(const char* what) { fail(what); }
void __throw_overflow_error(const char* what) { fail(what); }
void __throw_underflow_error(const char* what) { fail(what); }

void __throw_out_of_range_fmt(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = format(fmt, args);
  va_end(args);
  throw norv::Failure(std::move(message));
}

}  // namespace std
