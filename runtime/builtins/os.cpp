// The native half of `os`: libuv's view of the machine, one function a query.
// The JS half shapes the results as Node does.
#include <cstdio>
#include <string>

#include <uv.h>

#include "at_scope_exit.h"
#include "builtins/os.h"
#include "engine/js_value.h"
#include "engine/system_error.h"
#include "process/processor_arch.h"

namespace norv {
namespace {

// Defines `name` as an ordinary configurable, writable, enumerable data property; QuickJS's define
// calls take ownership of `value`, so callers hand over a fresh or released value and keep no
// reference.
void set(JSContext* ctx, JSValueConst object, const char* name, JSValue value) {
  check(JS_DefinePropertyValueStr(ctx, object, name, value, JS_PROP_C_W_E));
}

// JS_NewString copies the NUL-terminated text into a JS string, so the C string may be freed right
// after, as the libuv buffers below are.
JSValue text_value(JSContext* ctx, const char* text) {
  return JS_NewString(ctx, text);
}

// A libuv call that fills a buffer of `size` bytes, retried once with the size it asks for.
template <typename F>
JSValue buffered_text(JSContext* ctx, const char* syscall, F&& call) {
  // 1024 bytes covers the usual host name or home path on the first call; only a longer result
  // takes the second call.
  std::string buffer(1024, '\0');
  size_t size = buffer.size();
  int rc = call(buffer.data(), &size);
  // On UV_ENOBUFS libuv has written the needed size into `size`. The buffer grows to that plus one
  // byte, and `size` is reset to the new capacity before the retry. Example: a 2000-byte home path
  // reports 2001, the buffer becomes 2002 bytes, and the retry succeeds with `size` set to 2000.
  if (rc == UV_ENOBUFS) {
    buffer.assign(size + 1, '\0');
    size = buffer.size();
    rc = call(buffer.data(), &size);
  }
  // A second UV_ENOBUFS, or any other failure, becomes a thrown system error named after
  // `syscall`; there is no third attempt.
  if (rc < 0) return throw_system_error(ctx, rc, syscall);
  // After success `size` holds the text's length, so the trailing zeros of the oversized buffer
  // stay out of the string.
  return JS_NewStringLen(ctx, buffer.data(), size);
}

JSValue js_hostname(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  // The libuv function itself is the callable, since its (char*, size_t*) signature matches what
  // buffered_text calls.
  return buffered_text(ctx, "uv_os_gethostname", uv_os_gethostname);
}

JSValue js_homedir(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return buffered_text(ctx, "uv_os_homedir", uv_os_homedir);
}

// [sysname, release, version, machine]
JSValue js_uname(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uv_utsname_t names;
  int rc = uv_os_uname(&names);
  // On failure nothing has been allocated, so the error is thrown before the array exists.
  if (rc < 0) return throw_system_error(ctx, rc, "uv_os_uname");
  Value result = take(ctx, JS_NewArray(ctx));
  const char* parts[] = {names.sysname, names.release, names.version, names.machine};
  // The four fields go in the fixed order the JS half reads by index.
  for (uint32_t i = 0; i < 4; ++i)
    check(JS_DefinePropertyValueUint32(ctx, result.v, i, take(ctx, text_value(ctx, parts[i])).release(),
                                       JS_PROP_C_W_E));
  return result.release();
}

// [{model, speed, times: {user, nice, sys, idle, irq}}], times in milliseconds.
JSValue js_cpus(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uv_cpu_info_t* cpus = nullptr;
  int count = 0;
  int rc = uv_cpu_info(&cpus, &count);
  // Here a failure yields an empty array and never throws, unlike uname, userInfo and interfaces.
  if (rc < 0) return JS_NewArray(ctx);  // Node gives [] where the system says nothing
  // Registered only after uv_cpu_info succeeded, so the free never sees the unset null pointer or
  // a zero count from a failed call.
  AtScopeExit free_later([&] { uv_free_cpu_info(cpus, count); });
  Value result = take(ctx, JS_NewArray(ctx));
  for (int i = 0; i < count; ++i) {
    const uv_cpu_info_t& c = cpus[i];
    Value cpu = take(ctx, JS_NewObject(ctx));
    set(ctx, cpu.v, "model", take(ctx, text_value(ctx, c.model ? c.model : "")).release());
    set(ctx, cpu.v, "speed", JS_NewInt64(ctx, c.speed));
    Value times = take(ctx, JS_NewObject(ctx));
    set(ctx, times.v, "user", JS_NewFloat64(ctx, static_cast<double>(c.cpu_times.user)));
    set(ctx, times.v, "nice", JS_NewFloat64(ctx, static_cast<double>(c.cpu_times.nice)));
    set(ctx, times.v, "sys", JS_NewFloat64(ctx, static_cast<double>(c.cpu_times.sys)));
    set(ctx, times.v, "idle", JS_NewFloat64(ctx, static_cast<double>(c.cpu_times.idle)));
    set(ctx, times.v, "irq", JS_NewFloat64(ctx, static_cast<double>(c.cpu_times.irq)));
    set(ctx, cpu.v, "times", times.release());
    check(JS_DefinePropertyValueUint32(ctx, result.v, static_cast<uint32_t>(i), cpu.release(), JS_PROP_C_W_E));
  }
  return result.release();
}

JSValue js_memory(JSContext* ctx, JSValueConst, int, JSValueConst*, int total) {
  // `total` is the entry's magic number: 1 for totalmem, 0 for freemem. The byte count becomes a
  // double so that sizes over 4 GiB survive.
  return JS_NewFloat64(ctx, static_cast<double>(total ? uv_get_total_memory() : uv_get_free_memory()));
}

JSValue js_uptime(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  double uptime = 0;
  int rc = uv_uptime(&uptime);
  // libuv reports uptime in seconds as a double, and it is passed on unchanged.
  if (rc < 0) return throw_system_error(ctx, rc, "uv_uptime");
  return JS_NewFloat64(ctx, uptime);
}

JSValue js_loadavg(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  // Zero-filled first because uv_loadavg returns nothing to check, so the array always has three
  // numbers.
  double averages[3] = {0, 0, 0};
  uv_loadavg(averages);
  Value result = take(ctx, JS_NewArray(ctx));
  for (uint32_t i = 0; i < 3; ++i)
    check(JS_DefinePropertyValueUint32(ctx, result.v, i, JS_NewFloat64(ctx, averages[i]), JS_PROP_C_W_E));
  return result.release();
}

// {uid, gid, username, homedir, shell}; uid and gid are -1 and shell null
// where the system has no such notion (Windows).
JSValue js_user_info(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uv_passwd_t pwd;
  int rc = uv_os_get_passwd(&pwd);
  // Unlike cpus, a failure to read the user entry throws.
  if (rc < 0) return throw_system_error(ctx, rc, "uv_os_get_passwd");
  AtScopeExit free_later([&] { uv_os_free_passwd(&pwd); });
  Value result = take(ctx, JS_NewObject(ctx));
  set(ctx, result.v, "uid", JS_NewInt64(ctx, static_cast<long>(pwd.uid)));
  set(ctx, result.v, "gid", JS_NewInt64(ctx, static_cast<long>(pwd.gid)));
  set(ctx, result.v, "username", take(ctx, text_value(ctx, pwd.username)).release());
  set(ctx, result.v, "homedir", take(ctx, text_value(ctx, pwd.homedir)).release());
  set(ctx, result.v, "shell", pwd.shell ? take(ctx, text_value(ctx, pwd.shell)).release() : JS_NULL);
  return result.release();
}

// [[name, address, netmask, family ('IPv4'/'IPv6'), mac, internal, scopeid], ...]
JSValue js_interfaces(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uv_interface_address_t* addresses = nullptr;
  int count = 0;
  int rc = uv_interface_addresses(&addresses, &count);
  // A failed listing throws rather than returning an empty array.
  if (rc < 0) return throw_system_error(ctx, rc, "uv_interface_addresses");
  AtScopeExit free_later([&] { uv_free_interface_addresses(addresses, count); });
  Value result = take(ctx, JS_NewArray(ctx));
  for (int i = 0; i < count; ++i) {
    const uv_interface_address_t& a = addresses[i];
    // INET6_ADDRSTRLEN is large enough for either family's text. The empty start means a failed
    // conversion gives "" rather than garbage.
    char address[INET6_ADDRSTRLEN] = "";
    char netmask[INET6_ADDRSTRLEN] = "";
    // The family is read through the IPv4 view of the address union. Both socket address layouts
    // keep the family field in the same place, so this works for IPv6 entries too.
    bool v6 = a.address.address4.sin_family == AF_INET6;
    uint32_t scope = 0;
    if (v6) {
      uv_ip6_name(&a.address.address6, address, sizeof address);
      uv_ip6_name(&a.netmask.netmask6, netmask, sizeof netmask);
      // Only IPv6 addresses carry a scope id; IPv4 entries report 0.
      scope = a.address.address6.sin6_scope_id;
    } else {
      uv_ip4_name(&a.address.address4, address, sizeof address);
      uv_ip4_name(&a.netmask.netmask4, netmask, sizeof netmask);
    }
    // Six two-digit hex bytes and five colons make 17 characters, plus the terminator.
    char mac[18];
    // Reading the bytes as unsigned keeps a byte such as 0xab printing as "ab" and not as a
    // sign-extended value.
    const auto* m = reinterpret_cast<const unsigned char*>(a.phys_addr);
    std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    Value entry = take(ctx, JS_NewArray(ctx));
    // The seven values must match the order in the comment above js_interfaces, since the JS half
    // reads them by position. Each one is handed to the entry array in the loop below.
    JSValue parts[] = {text_value(ctx, a.name), text_value(ctx, address), text_value(ctx, netmask),
                       text_value(ctx, v6 ? "IPv6" : "IPv4"), text_value(ctx, mac),
                       JS_NewBool(ctx, a.is_internal), JS_NewUint32(ctx, scope)};
    for (uint32_t j = 0; j < 7; ++j) check(JS_DefinePropertyValueUint32(ctx, entry.v, j, parts[j], JS_PROP_C_W_E));
    check(JS_DefinePropertyValueUint32(ctx, result.v, static_cast<uint32_t>(i), entry.release(), JS_PROP_C_W_E));
  }
  return result.release();
}

JSValue js_parallelism(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_NewUint32(ctx, uv_available_parallelism());
}

// getPriority(pid), setPriority(pid, priority)
JSValue js_priority(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int setter) {
  // A missing pid stays 0, and a missing priority for the setter stays 0.
  int pid = 0;
  int priority = 0;
  if (argc > 0) check(JS_ToInt32(ctx, &pid, argv[0]));
  // `setter` is the magic number from the table: 1 for setPriority, 0 for getPriority.
  if (setter) {
    if (argc > 1) check(JS_ToInt32(ctx, &priority, argv[1]));
    int rc = uv_os_setpriority(pid, priority);
    if (rc < 0) return throw_system_error(ctx, rc, "uv_os_setpriority");
    return JS_UNDEFINED;
  }
  int rc = uv_os_getpriority(pid, &priority);
  if (rc < 0) return throw_system_error(ctx, rc, "uv_os_getpriority");
  return JS_NewInt32(ctx, priority);
}

// freemem/totalmem and getPriority/setPriority each share one C function, told apart by the
// trailing magic number. `arch` is a fixed string, evaluated once when this table is initialized.
const JSCFunctionListEntry kFunctions[] = {
    function_entry("hostname", 0, guarded<js_hostname>),
    function_entry("homedir", 0, guarded<js_homedir>),
    function_entry("uname", 0, guarded<js_uname>),
    function_entry("cpus", 0, guarded<js_cpus>),
    function_entry("freemem", 0, guarded_magic<js_memory>, 0),
    function_entry("totalmem", 0, guarded_magic<js_memory>, 1),
    function_entry("uptime", 0, guarded<js_uptime>),
    function_entry("loadavg", 0, guarded<js_loadavg>),
    function_entry("userInfo", 0, guarded<js_user_info>),
    function_entry("interfaces", 0, guarded<js_interfaces>),
    function_entry("availableParallelism", 0, guarded<js_parallelism>),
    function_entry("getPriority", 1, guarded_magic<js_priority>, 0),
    function_entry("setPriority", 2, guarded_magic<js_priority>, 1),
    string_entry("arch", processor_arch()),
};

}  // namespace

JSValue init_os_binding(JSContext* ctx) {
  return guard(ctx, [&] {
    // The signal and errno tables are attached after the function table. Both are null-prototype
    // objects built by os_constants.cpp.
    Value binding = take(ctx, new_binding(ctx, kFunctions));
    set(ctx, binding.v, "signals", take(ctx, os_signal_constants(ctx)).release());
    set(ctx, binding.v, "errno", take(ctx, os_errno_constants(ctx)).release());
    return binding.release();
  });
}

}  // namespace norv
