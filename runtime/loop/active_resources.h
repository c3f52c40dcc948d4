// What keeps the loop going, named as Node's process.getActiveResourcesInfo
// names it: pending requests, referenced handles, timers and immediates.
#pragma once

#include <string>
#include <vector>

namespace norv {

struct Runtime;

// Requests first ("FSReqCallback"), then handles ("TTYWrap", "PipeWrap", ...),
// then one "Timeout" per referenced timer and one "Immediate" per referenced
// immediate, as in Node.
std::vector<std::string> active_resources(Runtime& r);

}  // namespace norv
