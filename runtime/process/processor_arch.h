// The processor the runtime was built for, in Node's words (process.arch, os.arch()).
#pragma once

namespace norv {

constexpr const char* processor_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x64";
#elif defined(__i386__) || defined(_M_IX86)
  return "ia32";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__arm__) || defined(_M_ARM)
  return "arm";
#else
  return "unknown";
#endif
}

}  // namespace norv
