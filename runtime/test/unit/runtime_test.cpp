// Drives the five runtime functions with an in-memory module provider.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "engine/precompiled.h"
#include "modules/module_kind.h"
#include "norv_runtime.h"
#include "own_path.h"

namespace norv {
namespace {

// Modules keyed by full name, starting with "/" and without an extension, plus bytecode entries
// whose keys start with \x01 or \x02; asked records every request in order.
struct App {
  std::map<std::string, std::string> modules;  // full module name -> source
  std::vector<std::string> asked;
};

// The names asked for that start with 0x01 or 0x02 (bytecode entries: a
// module's name behind 0x01; the bytecode marker), or with `bytecode` false,
// all the others.
std::vector<std::string> asked_names(const App& app, bool bytecode) {
  // Splits the recorded requests into bytecode lookups and all other lookups, such as sources and
  // package.json files.
  std::vector<std::string> names;
  for (const std::string& name : app.asked)
    if ((name.starts_with('\x01') || name.starts_with('\x02')) == bytecode) names.push_back(name);
  return names;
}

// Records each name and returns a NUL-terminated copy from norv_alloc, or nullptr when the name is
// not packed.
extern "C" char* provide(void* user, const char* name) {
  App& app = *static_cast<App*>(user);
  app.asked.push_back(name);
  auto found = app.modules.find(name);
  if (found == app.modules.end()) return nullptr;
  char* buffer = static_cast<char*>(norv_alloc(static_cast<uint32_t>(found->second.size() + 1)));
  std::memcpy(buffer, found->second.c_str(), found->second.size() + 1);
  return buffer;
}

// A packed app's folder is its executable's: here the test program's.
std::string app_folder() {
  // Cuts the path at its last slash, leaving the folder without a trailing slash.
  std::string own = own_executable_path();
  return own.substr(0, own.rfind('/'));
}

// `text` with the app's folder written "<app>".
std::string with_app(std::string text) {
  // Replaces every occurrence, so expected output reads the same wherever the test binary lives.
  const std::string folder = app_folder();
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
    text.replace(at, folder.size(), "<app>");
  return text;
}

// The defaults mark values a run never set: result -1 and exit_code -99.
struct Outcome {
  int result = -1;
  int32_t exit_code = -99;
  std::string error;
  std::string out;
  std::string err;
};

// The first call, with a null buffer, only reports the size; that size counts the trailing NUL,
// which is checked and dropped.
std::string error_message(RuntimeHandle handle) {
  uint32_t size = norv_get_error_msg(handle, nullptr, 0);
  std::string message(size, '\0');
  norv_get_error_msg(handle, message.data(), size);
  EXPECT_EQ(message.back(), '\0');
  message.pop_back();
  return message;
}

// Runs one packed app to its end on a new runtime, capturing stdout and stderr, and fetches the
// message only when norv_run_script reports a failure.
Outcome run(App& app, const char* name = "app", size_t memory_limit = 0) {
  Outcome o;
  RuntimeHandle handle = norv_init("/", provide, &app);
  EXPECT_NE(handle, nullptr);
  // A limit of 0 skips set_memory_limit, leaving the runtime's own limit.
  if (memory_limit) set_memory_limit(handle, memory_limit);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  o.result = norv_run_script(handle, name, &o.exit_code);
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  if (o.result != 0) o.error = error_message(handle);
  norv_shutdown(handle);
  return o;
}

// Shorthand for cases that do not look at the asked names.
Outcome run(std::map<std::string, std::string> modules) {
  App app{std::move(modules), {}};
  return run(app);
}

TEST(Runtime, HelloWorld) {
  Outcome o = run({{"/app", "console.log('hello', 1 + 1);"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, "hello 2\n");
}

TEST(Runtime, ExitCodes) {
  struct Case {
    const char* source;
    int32_t code;
    const char* out;
  } cases[] = {
      {"", 0, ""},
      {"process.exitCode = 3;", 3, ""},
      {"process.exitCode = 3; setTimeout(() => { process.exitCode = 4; }, 1);", 4, ""},
      {"process.exit(7); console.log('after');", 7, ""},
      {"process.exitCode = 9; process.exit();", 9, ""},
      {"process.exit(-1);", -1, ""},
      {"try { process.exit(5); } catch (e) { console.log('caught'); } finally { console.log('finally'); }",
       5, ""},
      {"setTimeout(() => { console.log('t1'); process.exit(6); console.log('no'); }, 1);\n"
       "setTimeout(() => console.log('t2'), 50);",
       6, "t1\n"},
      {"Promise.resolve().then(() => { process.exit(8); }).catch(() => console.log('caught'));\n"
       "setTimeout(() => console.log('timer'), 1);",
       8, ""},
      {"(async () => { await null; try { process.exit(2); } catch { console.log('caught'); } })();", 2, ""},
      {"setInterval(() => { process.exitCode = (process.exitCode || 0) + 1;"
       " if (process.exitCode === 3) process.exit(); }, 1);",
       3, ""},
      {"console.log('a'); process.stdout.write('b\\n'); process.exit(1);", 1, "a\nb\n"},
  };
  // Every case succeeds with result 0: process.exit only sets the code, e.g. process.exit(-1)
  // keeps -1, and process.exit() keeps an exitCode of 9 already set.
  for (const Case& c : cases) {
    Outcome o = run({{"/app", c.source}});
    EXPECT_EQ(o.result, 0) << c.source << "\n" << o.error;
    EXPECT_EQ(o.exit_code, c.code) << c.source;
    EXPECT_EQ(o.out, c.out) << c.source;
  }
}

TEST(Runtime, InvalidExitCodesThrowNodesErrors) {
  struct Case {
    const char* source;
    const char* error;  // the message's first line
  } cases[] = {
      {"process.exit('ENOENT');",
       "TypeError: The \"code\" argument must be of type number. Received type string ('ENOENT')"},
      {"process.exit(NaN);", "RangeError: The value of \"code\" is out of range. It must be an integer. Received NaN"},
      {"process.exit({});", "TypeError: The \"code\" argument must be of type number. Received an instance of Object"},
      {"process.exitCode = -0.5;",
       "RangeError: The value of \"code\" is out of range. It must be an integer. Received -0.5"},
      {"process.exit(true);", "TypeError: The \"code\" argument must be of type number. Received type boolean (true)"},
      {"process.exitCode = 'a string longer than twenty-five';",
       "TypeError: The \"code\" argument must be of type number. Received type string ('a string longer than twen...')"},
      {"process.exit(2 ** 53);",
       "RangeError: The value of \"code\" is out of range. It must be >= -9007199254740991 && <= 9007199254740991. "
       "Received 9_007_199_254_740_992"},
  };
  for (const Case& c : cases) {
    // An exit listener is put before each source, so the output shows the code listeners get, 1 in
    // every failing case here.
    Outcome o = run({{"/app", std::string("process.on('exit', (c) => console.log('exit', c));\n") + c.source}});
    EXPECT_NE(o.result, 0) << c.source;
    EXPECT_EQ(o.error.substr(0, o.error.find('\n')), c.error) << c.source;
    EXPECT_EQ(o.out, "exit 1\n") << c.source;
  }
  // Integers, strings holding one, null and undefined are taken; a bad value
  // thrown at the script can be caught and leaves the code as it was.
  struct Valid {
    const char* source;
    int32_t code;
    const char* out;
  } valid[] = {
      {"process.exitCode = '3';", 3, ""},
      {"process.exit(' 7 ');", 7, ""},
      {"process.exitCode = 4; process.exitCode = null;", 0, ""},
      {"process.exitCode = 5; process.exit(undefined);", 5, ""},
      {"process.exit(2 ** 31);", INT32_MIN, ""},
      {"process.exitCode = 6; try { process.exit('x'); } catch (e) { console.log(e.code, process.exitCode); }", 6,
       "ERR_INVALID_ARG_TYPE 6\n"},
      {"try { process.exitCode = 1.5; } catch (e) { console.log(e.name, e.code); }", 0, "RangeError ERR_OUT_OF_RANGE\n"},
  };
  // Each of these runs to success; 2 ** 31 wraps to INT32_MIN, since 2147483648 taken to 32 bits
  // is -2147483648.
  for (const Valid& c : valid) {
    Outcome o = run({{"/app", c.source}});
    EXPECT_EQ(o.result, 0) << c.source << "\n" << o.error;
    EXPECT_EQ(o.exit_code, c.code) << c.source;
    EXPECT_EQ(o.out, c.out) << c.source;
  }
}

TEST(Runtime, ExitListenersRunWhenTheRunFails) {
  struct Case {
    const char* source;
    const char* error;
    const char* out;
  } cases[] = {
      {"process.on('exit', (c) => console.log('exit', c, process.exitCode));\nthrow new Error('boom');",
       "Error: boom", "exit 1 1\n"},
      {"process.on('exit', (c) => console.log('exit', c));\nPromise.reject(new Error('rejected'));",
       "Error: rejected", "exit 1\n"},
      {"process.on('exit', (c) => console.log('exit', c));\nsetTimeout(() => { throw new TypeError('late'); }, 1);",
       "TypeError: late", "exit 1\n"},
      // What the listeners do cannot turn the failure into success.
      {"process.on('exit', () => { process.exitCode = 0; process.exit(0); });\nthrow new Error('stays');",
       "Error: stays", ""},
      {"process.on('exit', () => { throw new Error('second'); });\nthrow new Error('first');", "Error: first", ""},
  };
  // A failed run gives exit listeners code 1, and whatever a listener does afterwards, its exit or
  // its throw, the first error stays the run's message.
  for (const Case& c : cases) {
    Outcome o = run({{"/app", c.source}});
    EXPECT_NE(o.result, 0) << c.source;
    EXPECT_EQ(o.error.substr(0, o.error.find('\n')), c.error) << c.source;
    EXPECT_EQ(o.out, c.out) << c.source;
  }
}

TEST(Runtime, TamperedGlobalsDoNotChangeTheRuntime) {
  // Setters on Object.prototype for the names of module objects, which node
  // itself does not survive; and a replaced globalThis.process.
  Outcome o = run({{"/app",
                    "for (const k of ['exports', 'id', 'filename', 'loaded', 'fn', 'once', 'main'])\n"
                    "  Object.defineProperty(Object.prototype, k, { set() { throw new Error('setter ' + k); } });\n"
                    "const p = process; globalThis.process = 1;\n"
                    "Array.prototype.splice = null; Array.prototype.slice = null;\n"
                    "p.once('exit', (c) => console.log('exit', c));\n"
                    "console.log(require('./lib').name, module.id);\n"
                    "setTimeout(() => { p.exitCode = 4; }, 1);"},
                   {"/lib", "exports.name = 'lib';"}});
  // module.id of the main module is ".", and exit code 4 comes from the saved reference p.
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "lib .\nexit 4\n");
  EXPECT_EQ(o.exit_code, 4);
  // Replacing globalThis.process with undefined does not stop an exit through a reference saved
  // earlier.
  o = run({{"/app", "const p = process; globalThis.process = undefined; p.exit(9);"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.exit_code, 9);
}

TEST(Runtime, ProcessIsMadeOnFirstReadWhateverTheScriptDidBefore) {
  // The object is made lazily, after these setters are in place: it defines its properties.
  Outcome o = run({{"/app",
                    "for (const k of ['argv', 'platform', 'env', 'exit', 'on', 'versions', 'pid', 'hrtime', '0', '1'])\n"
                    "  Object.defineProperty(Object.prototype, k, { set() { throw new Error('setter ' + k); } });\n"
                    "const d = Object.getOwnPropertyDescriptor(globalThis, 'process');\n"
                    "console.log(typeof d.get, typeof d.set, d.enumerable, d.configurable);\n"
                    "console.log(process.argv.length >= 2, process.platform, typeof process.versions.node,\n"
                    "  typeof process.hrtime.bigint, process === process);\n"
                    "process.on('exit', (c) => console.log('exit', c)); process.exitCode = 2;\n"
                    "globalThis.process = 5; console.log(process);"}});
  EXPECT_EQ(o.result, 0) << o.error;
  // process is an accessor property that is configurable but not enumerable; assigning 5 replaces
  // it, yet the exit listener registered before still runs with code 2.
  EXPECT_EQ(o.out, "function function false true\ntrue linux string function true\n5\nexit 2\n");
  EXPECT_EQ(o.exit_code, 2);
  // Replaced before it was ever made: the run still ends and fails as usual.
  o = run({{"/app", "globalThis.process = null; throw new TypeError('late');"}});
  // A thrown error gives result 1 exactly.
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.error.substr(0, o.error.find('\n')), "TypeError: late");
}

TEST(Runtime, ProcessExitFromNestedRequire) {
  Outcome o = run({{"/app", "console.log('start'); require('./a'); console.log('not reached');"},
                   {"/a", "require('./b'); console.log('not reached either');"},
                   {"/b", "process.exit(12);"}});
  // process.exit inside nested requires ends the run as a success, skipping the rest of each
  // caller.
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.exit_code, 12);
  EXPECT_EQ(o.out, "start\n");
  // The same through a static import: /a runs before /app's own body, so /app prints nothing.
  o = run({{"/app", "import './a';\nconsole.log('not reached');"}, {"/a", "process.exit(13);"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.exit_code, 13);
  EXPECT_EQ(o.out, "");
}

TEST(Runtime, CommonJsCachingAndExports) {
  // counter is required with and without .js; both reach one cached module, so loads stays 1.
  Outcome o = run({
      {"/app",
       "const a1 = require('./lib/counter'); const a2 = require('./lib/counter.js');\n"
       "console.log(a1 === a2, a1.count, globalThis.loads);\n"
       "console.log(require('./lib/replaced')(), require('./lib/alias').x);\n"
       "console.log(require.main === module, module.id, __filename, __dirname);\n"
       "console.log(require('./lib/where').where);"},
      {"/lib/counter", "globalThis.loads = (globalThis.loads || 0) + 1; exports.count = 1;"},
      {"/lib/replaced", "module.exports = () => 'replaced'; exports.ignored = true;"},
      {"/lib/alias", "exports.x = 'alias'; this.y = 2; console.log(this === module.exports);"},
      {"/lib/where", "exports.where = __filename + ' ' + __dirname + ' ' + (require.main === module);"},
  });
  EXPECT_EQ(o.result, 0) << o.error;
  // A replaced module.exports wins over later exports writes, top-level this is module.exports,
  // and require.main is the main module only.
  EXPECT_EQ(with_app(o.out),
            "true 1 1\n"
            "true\n"
            "replaced alias\n"
            "true . <app>/app.js <app>\n"
            "<app>/lib/where.js <app>/lib false\n");
}

TEST(Runtime, ResolutionThroughTheProvider) {
  App app{{
              {"/app",
               "console.log(require('./lib/a').name, require(__dirname + '/lib/a.js').name,\n"
               "  require('./lib').name, require('pkg').name, require('pkg/sub').name);"},
              {"/lib/a", "exports.name = 'a'; exports.b = require('../b').name; exports.c = require('./c').name;"},
              {"/lib/c", "exports.name = 'c';"},
              {"/b", "exports.name = 'b';"},
              {"/lib/index", "exports.name = 'lib-index';"},
              {"/node_modules/pkg/index", "exports.name = 'pkg'; exports.dep = require('dep').name;"},
              {"/node_modules/pkg/sub", "exports.name = 'pkg/sub';"},
              {"/node_modules/dep", "exports.name = 'dep';"},
          },
          {}};
  // /lib/a is required twice, by two specifiers, but comes from the cache the second time.
  Outcome o = run(app);
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "a a lib-index pkg pkg/sub\n");
  // Every name asked is a full name below the root, asked once, in lookup order:
  // package.json files (for "main" and "type") and the JSON candidates come first
  // where Node looks at them.
  std::vector<std::string> expected = {
      "/app", "/package.json", "/lib/a", "/lib/package.json", "/b", "/lib/c", "/lib", "/lib.json",
      "/lib/index", "/node_modules/pkg/package.json", "/node_modules/pkg", "/node_modules/pkg.json",
      "/node_modules/pkg/index", "/node_modules/pkg/node_modules/dep/package.json",
      "/node_modules/pkg/node_modules/dep", "/node_modules/pkg/node_modules/dep.json",
      "/node_modules/pkg/node_modules/dep/index", "/node_modules/pkg/node_modules/dep/index.json",
      "/node_modules/dep/package.json", "/node_modules/dep", "/node_modules/pkg/sub"};
  // Each candidate is asked once: require('./lib') tries /lib and /lib.json as files before
  // /lib/index, and /lib/index.json is never asked because /lib/index is found.
  EXPECT_EQ(asked_names(app, false), expected);
  // Packed without bytecode: its marker is asked for once, no module's entry.
  EXPECT_EQ(asked_names(app, true), std::vector<std::string>{"\x02/"});
}

// Bytecode entries as the packing tool makes them, for the sources given.
std::map<std::string, std::string> precompiled_entries(const std::map<std::string, std::string>& sources) {
  JSRuntime* rt = JS_NewRuntime();
  JS_SetModuleLoaderFunc(
      rt, nullptr,
      [](JSContext* ctx, const char* name, void*) {
        // Any module the engine asks for while compiling is answered with an empty C module whose
        // init does nothing.
        return JS_NewCModule(ctx, name, [](JSContext*, JSModuleDef*) { return 0; });
      },
      nullptr);
  JSContext* ctx = JS_NewContext(rt);
  std::map<std::string, std::string> entries = {{"\x02/", bytecode_stamp()}};
  for (const auto& [name, source] : sources) {
    const bool es_module = is_es_module(source);
    // The file name is the module name without its leading "/" plus .js, so /lib/a becomes
    // lib/a.js.
    std::optional<std::string> content = precompile_module(ctx, source, name.substr(1) + ".js", es_module);
    EXPECT_TRUE(content) << name;
    if (content) entries["\x01" + name] = *content;
  }
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return entries;
}

// Modules with bytecode made by this build run from it without their sources
// being read; a damaged entry, or a pack made by another build, runs the sources.
TEST(Runtime, PrecompiledModulesSkipTheirSources) {
  const std::map<std::string, std::string> sources = {
      {"/app", "const a = require('./lib/a');\nconsole.log(a.name, a.b, String(a.f));"},
      {"/lib/a", "exports.name = 'a';\nexports.b = require('./b.js').b;\nexports.f = function f() { return 1; };"},
      {"/lib/b", "export const b = import.meta.filename.endsWith('/lib/b.js') ? 'b' : 'no';"},
  };
  const std::map<std::string, std::string> entries = precompiled_entries(sources);
  // What the packed sources would print, to tell which ran.
  std::map<std::string, std::string> packed = {
      {"/app", "console.log('source of app');"},
      {"/lib/a", "exports.name = 'source of a';"},
      {"/lib/b", "export const b = 'source of b';"},
  };
  // insert keeps existing keys, but source and bytecode keys never clash, since bytecode keys
  // start with \x01 or \x02.
  packed.insert(entries.begin(), entries.end());
  App app{packed, {}};
  Outcome o = run(app);
  EXPECT_EQ(o.result, 0) << o.error;
  // This is the bytecode's output; the packed sources would print "source of app".
  EXPECT_EQ(o.out, "a b function f() { return 1; }\n");
  // Only names outside sources, such as package.json files, may be asked; none of the three module
  // sources is.
  for (const std::string& name : asked_names(app, false)) EXPECT_EQ(sources.count(name), 0u) << name;
  const std::vector<std::string> bytecode_asked = {"\x02/", "\x01/app", "\x01/lib/a", "\x01/lib/b"};
  EXPECT_EQ(asked_names(app, true), bytecode_asked);

  App damaged{packed, {}};
  // With its entry cut in half, /lib/a runs from its source, which exports only name, so a.b and
  // a.f are undefined while /app still runs from bytecode.
  damaged.modules["\x01/lib/a"].resize(damaged.modules["\x01/lib/a"].size() / 2);
  o = run(damaged);
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "source of a undefined undefined\n");

  App other_build{packed, {}};
  // A stamp that differs from this build's leaves every entry unused: only the stamp is asked, and
  // /app runs from its source.
  other_build.modules["\x02/"] += "x";
  o = run(other_build);
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "source of app\n");
  EXPECT_EQ(asked_names(other_build, true), std::vector<std::string>{"\x02/"});
}

TEST(Runtime, ModuleNotFound) {
  struct Case {
    std::map<std::string, std::string> modules;
    const char* message;
  } cases[] = {
      {{{"/app", "require('./missing');"}},
       "Error: Cannot find module './missing'\nRequire stack:\n- <app>/app.js"},
      {{{"/app", "require('./lib/a');"}, {"/lib/a", "require('../../outside');"}},
       "Error: Cannot find module '../../outside'\nRequire stack:\n- <app>/lib/a.js\n- <app>/app.js"},
      {{{"/app", "require('nopkg');"}}, "Error: Cannot find module 'nopkg'\nRequire stack:\n- <app>/app.js"},
      {{{"/app", "require('/elsewhere/x');"}},
       "Error: Cannot find module '/elsewhere/x'\nRequire stack:\n- <app>/app.js"},
      {{{"/app", "import x from './gone';"}}, "Error: Cannot find module './gone' imported from <app>/app.js"},
      {{{"/app", "require('./esm');"}, {"/esm", "import './gone.js'; export default 1;"}},
       "Error: Cannot find module './gone.js' imported from <app>/esm.js"},
      {{}, "Error: Cannot find module '/app'"},
  };
  for (const Case& c : cases) {
    App app{c.modules, {}};
    Outcome o = run(app);
    EXPECT_NE(o.result, 0);
    // Only the start of the message is compared, after the app's folder is rewritten as <app>.
    EXPECT_EQ(with_app(o.error).substr(0, std::strlen(c.message)), c.message);
    // Every source lookup begins with "/", and every bytecode lookup has "/" right after its one
    // marker byte, even for specifiers that climb outside or name /elsewhere.
    for (const std::string& asked : asked_names(app, false)) EXPECT_EQ(asked.rfind("/", 0), 0u) << asked;
    for (const std::string& asked : asked_names(app, true)) EXPECT_EQ(asked.substr(1, 1), "/") << asked;
  }
}

TEST(Runtime, MissingModuleCanBeCaught) {
  Outcome o = run({{"/app",
                    "try { require('./none'); } catch (e) { console.log(e.code, e.message); }"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(with_app(o.out), "MODULE_NOT_FOUND Cannot find module './none'\nRequire stack:\n- <app>/app.js\n");
}

TEST(Runtime, EsModulesAndCommonJsMix) {
  Outcome o = run({
      {"/app",
       "import cjs from './lib/cjs';\nimport { twice } from './lib/esm.js';\n"
       "import * as ns from './lib/esm';\n"
       "console.log(cjs.name, twice(21), ns.default, import.meta.main);\n"
       "const viaRequire = cjs.loadEsm();\n"
       "console.log(viaRequire.twice(2), viaRequire === ns);"},
      {"/lib/cjs",
       "module.exports = { name: 'cjs', loadEsm: () => require('./esm') };"},
      {"/lib/esm", "export const twice = (x) => x * 2;\nexport default 'esm-default';"},
  });
  EXPECT_EQ(o.result, 0) << o.error;
  // The static import and the later require of ./lib/esm give the same namespace object, so
  // viaRequire === ns.
  EXPECT_EQ(o.out, "cjs 42 esm-default true\n4 true\n");
}

TEST(Runtime, NamedImportsFromCommonJs) {
  Outcome o = run({
      {"/app",
       "import { add, name } from './lib/math';\nimport lit, { two } from './lib/literal';\n"
       "console.log(add(1, 2), name, two, lit.two);"},
      {"/lib/math", "exports.add = (a, b) => a + b;\nexports.name = 'math';"},
      {"/lib/literal", "module.exports = { two: 2 };"},
  });
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "3 math 2 2\n");
  // A name the source does not visibly assign cannot be imported before the module has run...
  o = run({{"/app", "import { early } from './lib/early';"},
           {"/lib/early", "const k = 'early'; module.exports[k] = 'yes';"}});
  // The key is set through a computed name, so the static import fails with a SyntaxError that
  // names it.
  EXPECT_NE(o.result, 0);
  EXPECT_EQ(o.error.rfind("SyntaxError: ", 0), 0u) << o.error;
  EXPECT_NE(o.error.find("early"), std::string::npos) << o.error;
  // ...but once it has, its actual keys can.
  o = run({
      {"/app", "require('./lib/early');\nimport('./lib/user').then((m) => console.log(m.seen));"},
      {"/lib/early", "const k = 'early'; module.exports[k] = 'yes';"},
      {"/lib/user", "import { early } from './early';\nexport const seen = early;"},
  });
  // Here /lib/early ran through require before /lib/user was imported, so early is read from its
  // exports object.
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "yes\n");
}

TEST(Runtime, RequireOfEsModuleFromCommonJsMain) {
  Outcome o = run({
      {"/app",
       "const m = require('./m'); console.log(m.value, m.default, Object.keys(m).join());\n"
       "import('./m').then((again) => console.log(again === m));"},
      {"/m", "import dep from './dep';\nexport const value = dep.v + 1;\nexport default 'd';"},
      {"/dep", "exports.v = 41;"},
  });
  EXPECT_EQ(o.result, 0) << o.error;
  // Object.keys of a module namespace lists export names in sorted order, hence default,value; the
  // later import gives the same namespace.
  EXPECT_EQ(o.out, "42 d default,value\ntrue\n");
  // An ES module that throws while required hands its error to the caller alone.
  o = run({{"/app", "try { require('./bad'); } catch (e) { console.log('caught', e.message); }"},
           {"/bad", "export const x = 1;\nthrow new Error('esm failed');"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "caught esm failed\n");
  o = run({{"/app", "import('./bad').catch((e) => console.log('caught', e.message));"},
           {"/bad", "export const x = 1;\nthrow new Error('esm failed');"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "caught esm failed\n");
  o = run({{"/app", "import('./bad');"}, {"/bad", "export const x = 1;\nthrow new Error('esm failed');"}});
  EXPECT_NE(o.result, 0);
  EXPECT_EQ(o.error.rfind("Error: esm failed\n    at <anonymous> (bad.js:2:", 0), 0u) << o.error;
}

TEST(Runtime, TopLevelAwaitInMainModule) {
  Outcome o = run({{"/app",
                    "const v = await new Promise((r) => setTimeout(() => r(5), 5));\n"
                    "console.log('got', v); process.exitCode = v;\nexport {};"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "got 5\n");
  // export {} makes /app an ES module, so the top-level await holds it until the timer resolves
  // the promise.
  EXPECT_EQ(o.exit_code, 5);
}

TEST(Runtime, UncaughtErrorNamesFileLineAndColumn) {
  Outcome o = run({
      {"/app", "const util = require('./lib/util');\nutil.f();"},
      {"/lib/util", "exports.f = function f() {\n  const x = 1;\n  x();\n};"},
  });
  EXPECT_NE(o.result, 0);
  // Frames name files relative to the app's folder with .js added, innermost call first.
  EXPECT_EQ(o.error,
            "TypeError: not a function\n"
            "    at f (lib/util.js:3:4)\n"
            "    at <anonymous> (app.js:2:7)");
}

TEST(Runtime, FirstLineColumnsOfCommonJsModulesMatchTheSource) {
  Outcome o = run({{"/app", "let a = 1; null.x;"}});
  EXPECT_NE(o.result, 0);
  // Column 16 is the "." of null.x, counted in the script's own text, so whatever wraps a CommonJS
  // module does not shift its first line.
  EXPECT_EQ(o.error, "TypeError: cannot read property 'x' of null\n    at <anonymous> (app.js:1:16)");
  o = run({{"/app", "let a = ;"}});
  // Column 9 is the ";" in "let a = ;".
  EXPECT_EQ(o.error, "SyntaxError: unexpected token in expression: ';'\n    at app.js:1:9");
}

TEST(Runtime, FailureKinds) {
  struct Case {
    std::map<std::string, std::string> modules;
    const char* first_line;
    const char* where;
  } cases[] = {
      {{{"/app", "require('./lib/bad');"}, {"/lib/bad", "const x = 1;\nlet = = 2;"}},
       "SyntaxError: ", "lib/bad.js:2:"},
      {{{"/app", "import './bad.js';"}, {"/bad", "export const = 1;"}}, "SyntaxError: ", "bad.js:1:"},
      {{{"/app", "throw new RangeError('out');"}}, "RangeError: out", "app.js:1:"},
      {{{"/app", "setTimeout(() => { throw new Error('late'); }, 1);"}}, "Error: late", "app.js:1:"},
      {{{"/app", "queueMicrotask(() => { throw new TypeError('micro'); });"}}, "TypeError: micro", "app.js:1:"},
      {{{"/app", "Promise.reject(new Error('rejected'));"}}, "Error: rejected", "app.js:1:"},
      {{{"/app", "async function f() { throw new Error('async'); }\nf();"}}, "Error: async", "app.js:1:"},
      {{{"/app", "export {};\nthrow new Error('in esm');"}}, "Error: in esm", "app.js:2:"},
      {{{"/app", "import './lib/fails';"}, {"/lib/fails", "throw new Error('cjs under esm');"}},
       "Error: cjs under esm", "lib/fails.js:1:"},
      // The engine is still evaluating /b when /c, which /b imports, requires it.
      {{{"/app", "import b from './b';"}, {"/b", "import c from './c';\nexport default 'b';"},
        {"/c", "module.exports = require('./b');"}},
       "TypeError: Cannot require() ES module '<app>/b.js' in a cycle of imports", "c.js:1:"},
  };
  for (const Case& c : cases) {
    App app{c.modules, {}};
    Outcome o = run(app);
    EXPECT_NE(o.result, 0);
    // Each case checks the start of the message and that some part of it names the file and line.
    EXPECT_EQ(with_app(o.error).rfind(c.first_line, 0), 0u) << o.error;
    EXPECT_NE(o.error.find(c.where), std::string::npos) << o.error;
  }
}

TEST(Runtime, CaptureStackTraceOnOwnErrors) {
  Outcome o = run({{"/app",
                    "function MyError(message) { this.message = message; Error.captureStackTrace(this, MyError); }\n"
                    "function make() { return new MyError('mine'); }\n"
                    "const e = make();\n"
                    "console.log(e.stack.split('\\n').slice(0, 2).map((l) => l.trim()).join('|'));"}});
  // captureStackTrace with MyError as its second argument drops MyError's own frame and those
  // above it, so the first frame is make.
  EXPECT_EQ(o.result, 0) << o.error;
  // Node's first line: the object has no name of its own, so "Error".
  EXPECT_EQ(o.out, "Error: mine|at make (app.js:2:37)\n");
}

TEST(Runtime, ValuesThatAreNotErrors) {
  Outcome o = run({{"/app", "throw 42;"}});
  EXPECT_NE(o.result, 0);
  // A thrown value that is not an error is printed as Uncaught plus the value.
  EXPECT_EQ(o.error, "Uncaught 42");
  o = run({{"/app", "Promise.reject('nope');"}});
  EXPECT_NE(o.result, 0);
  EXPECT_NE(o.error.find("nope"), std::string::npos) << o.error;
  EXPECT_EQ(o.error.rfind("Unhandled promise rejection: ", 0), 0u) << o.error;
}

TEST(Runtime, StackOverflowIsCatchableAndItsMessageShort) {
  // Error.stackTraceLimit keeps ten frames, as in Node; a script that keeps
  // more sees the message cut at ten, with a count of the rest.
  for (const char* limit : {"", "Error.stackTraceLimit = 100;\n"}) {
    SCOPED_TRACE(limit);
    Outcome o = run({{"/app", std::string(limit) +
                                  "function deep(n) { return deep(n + 1) + 1; }\n"
                                  "try { deep(0); } catch (e) { console.log('caught', e instanceof RangeError); }\n"
                                  "deep(0);"}});
    EXPECT_EQ(o.out, "caught true\n");
    ASSERT_NE(o.result, 0);
    std::vector<std::string> lines;
    // Splits on newlines; a message ending in one would leave an empty last piece.
    for (size_t start = 0; start <= o.error.size();) {
      size_t end = o.error.find('\n', start);
      if (end == std::string::npos) end = o.error.size();
      lines.push_back(o.error.substr(start, end - start));
      start = end + 1;
    }
    bool more = *limit != 0;
    // One message line and ten frames, plus the "... more frames" line when the limit is raised.
    ASSERT_EQ(lines.size(), more ? 12u : 11u) << o.error;
    EXPECT_EQ(lines[0], "RangeError: Maximum call stack size exceeded");
    std::string first_frame = more ? "    at deep (app.js:2:31)" : "    at deep (app.js:1:31)";
    EXPECT_EQ(lines[1], first_frame);
    // All ten kept frames are the same recursive call.
    EXPECT_EQ(lines[10], first_frame);
    if (more) {
      EXPECT_EQ(lines[11].rfind("    ... ", 0), 0u);
      EXPECT_NE(lines[11].find(" more frames"), std::string::npos);
    }
  }
}

TEST(Runtime, StackOverflowOnASmallThreadStack) {
  // A thread with 512 KiB of stack: the engine's limit must stay inside it.
  Outcome o;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the void*(*)(void*) that pthread_create expects; the
  // Outcome travels through the argument.
  auto body = [](void* out) -> void* {
    *static_cast<Outcome*>(out) = run({{"/app",
                                        "function deep(n) { return deep(n + 1) + 1; }\n"
                                        "try { deep(0); } catch (e) { console.log('caught'); }"}});
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &o), 0);
  // join comes before o is read, because the thread writes it.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "caught\n");
}

TEST(Runtime, TwoRuntimesAliveAtOnce) {
  // The first runtime of a process packs its first blocks together; a second
  // one alive at the same time does without, and neither spoils the other's.
  const char* script =
      "const kept = [];"
      "for (let i = 0; i < 20000; i++) kept.push({ i, s: 'v' + i, a: [i, i * 2] });"
      "const back = JSON.parse(JSON.stringify(kept));"
      "let sum = 0; for (const o of back) sum += o.a[1] - o.i + o.s.length;"
      "process.exitCode = sum === 200098890 ? 7 : 1;";
  // Each object adds a[1] - i = i plus the length of "v" + i: 199990000 from the i terms and
  // 108890 from the lengths, 200098890 in all, so exit code 7 means the data survived the JSON
  // round trip.
  App first_app{{{"/app", script}}, {}};
  App second_app{{{"/app", script}}, {}};
  RuntimeHandle first = norv_init("/", provide, &first_app);
  RuntimeHandle second = norv_init("/", provide, &second_app);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  int32_t codes[2] = {-1, -1};
  // The second runtime runs and is shut down while the first is initialised but has not run.
  EXPECT_EQ(norv_run_script(second, "app", &codes[1]), 0);
  norv_shutdown(second);
  EXPECT_EQ(norv_run_script(first, "app", &codes[0]), 0);
  norv_shutdown(first);
  EXPECT_EQ(codes[0], 7);
  EXPECT_EQ(codes[1], 7);
}

TEST(Runtime, FsCallsStillRunningWhenTheRunEndsNeverCallBack) {
  // Each runtime keeps its own calls on the thread pool: the first lets go of
  // those it ended with, while the second, alive at the same time, gets the
  // results of its own.
  App ending{{{"/app",
               "const fs = require('fs');\n"
               "for (let i = 0; i < 16; i++) fs.stat('.', () => console.log('called back'));\n"
               "process.exit(3);"}},
             {}};
  // exitCode becomes 5 only if the stat result reaches this runtime's callback.
  App waiting{{{"/app", "require('fs').stat('.', (e, stats) => { process.exitCode = stats.isDirectory() ? 5 : 1; });"}},
              {}};
  RuntimeHandle first = norv_init("/", provide, &ending);
  RuntimeHandle second = norv_init("/", provide, &waiting);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  int32_t codes[2] = {-1, -1};
  testing::internal::CaptureStdout();
  // The first run ends through process.exit while its 16 stat calls may still be pending.
  EXPECT_EQ(norv_run_script(first, "app", &codes[0]), 0);
  EXPECT_EQ(norv_run_script(second, "app", &codes[1]), 0);
  norv_shutdown(first);
  norv_shutdown(second);
  // Nothing was printed: none of the first run's 16 callbacks ran, neither during its run nor
  // during the second one.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(codes[0], 3);
  EXPECT_EQ(codes[1], 5);
}

TEST(Runtime, OutOfMemoryFails) {
  App app{{{"/app", "const keep = []; for (;;) keep.push(new Array(100000).fill(1.5));"}}, {}};
  // A 64 MiB cap; the script keeps every 100000-element array, so the heap grows until the cap is
  // hit.
  Outcome o = run(app, "app", 64 * 1024 * 1024);
  EXPECT_NE(o.result, 0);
  EXPECT_NE(o.error.find("out of memory"), std::string::npos) << o.error;
}

TEST(Runtime, OutOfMemoryInsideTheRuntimesOwnCallbacks) {
  // Memory runs out while the runtime's native code works for the script:
  // a clean message, no crash, and (in the sanitizer build) nothing leaked.
  // One string literal larger than the cap: the parser's buffer for it fails.
  std::string big_module = "export const text = '" + std::string(12 * 1024 * 1024, 'x') + "';";
  struct Case {
    const char* what;
    std::map<std::string, std::string> modules;
  } cases[] = {
      {"require",
       {{"/app",
         "const keep = [];\n"
         "for (let i = 0; ; i++) {\n"
         "  keep.push(new Array(2000).fill(i));\n"
         "  try { require('./missing' + i); } catch (e) { if (e.code !== 'MODULE_NOT_FOUND') throw e; }\n"
         "  keep.push(require('./lib'));\n"
         "}"},
        {"/lib", "exports.x = 1;"}}},
      {"module load", {{"/app", "import { text } from './big';\nconsole.log(text.length);"}, {"/big", big_module}}},
      {"timer callback",
       {{"/app",
         "const keep = [];\n"
         "setInterval(() => { keep.push(new Array(5000).fill(1.5)); setTimeout(() => {}, 100000); }, 0);"}}},
      {"console", {{"/app", "const keep = []; for (;;) { keep.push(new Array(5000).fill(1.5)); console.log(keep.length > 0 ? '' : 'x', { keep: keep.length }); }"}}},
  };
  for (Case& c : cases) {
    App app{c.modules, {}};
    // 8 MiB is below the 12 MiB literal, so the module load case fails while parsing.
    Outcome o = run(app, "app", 8 * 1024 * 1024);
    EXPECT_NE(o.result, 0) << c.what;
    EXPECT_NE(o.error.find("out of memory"), std::string::npos) << c.what << ": " << o.error;
  }
}

TEST(Runtime, TimersOrdering) {
  Outcome o = run({{"/app",
                    "const log = [];\n"
                    "setTimeout(() => log.push('t60'), 60);\n"
                    "setTimeout(() => log.push('t30'), 30);\n"
                    "setTimeout(() => log.push('t30b'), 30);\n"
                    "const cleared = setTimeout(() => log.push('cleared'), 30); clearTimeout(cleared);\n"
                    "setTimeout((a, b) => log.push('args ' + a + b), 45, 'x', 'y');\n"
                    "let n = 0; const iv = setInterval(() => { if (++n === 3) { clearInterval(iv); log.push('iv3'); } }, 1);\n"
                    "setImmediate(() => { log.push('immediate'); Promise.resolve().then(() => log.push('micro in immediate')); });\n"
                    "Promise.resolve().then(() => log.push('micro'));\n"
                    "queueMicrotask(() => log.push('queued'));\n"
                    "process.nextTick(() => log.push('tick'));\n"
                    "log.push('sync');\n"
                    "setTimeout(() => console.log(log.filter((e) => e !== 'iv3').join(), log.includes('iv3')), 90);"}});
  EXPECT_EQ(o.result, 0) << o.error;
  // Synchronous code runs first, then nextTick, then promise microtasks in queue order. The
  // immediate and its own microtask follow, then the timers by delay, with equal delays in
  // creation order. iv3 is filtered out because its place depends on timing.
  EXPECT_EQ(o.out,
            "sync,tick,micro,queued,immediate,micro in immediate,t30,t30b,args xy,t60 true\n");
}

TEST(Runtime, TimerObjects) {
  Outcome o = run({{"/app",
                    "const t = setTimeout(() => console.log('unref fired'), 10000); t.unref();\n"
                    "const u = setInterval(() => {}, 5000); u.unref();\n"
                    "console.log(t.hasRef(), typeof t.ref, +t > 0, t.unref() === t);\n"
                    "const kept = setTimeout(() => console.log('never'), 10000); clearTimeout(+kept);\n"
                    "const again = setTimeout(() => console.log('refreshed'), 200);\n"
                    "setTimeout(() => again.refresh(), 100);\n"
                    "setTimeout(() => console.log('between'), 250);\n"
                    "const i = setImmediate(() => console.log('never either')); clearImmediate(i);"}});
  EXPECT_EQ(o.result, 0) << o.error;
  // Unref'd timers do not keep the run alive, and clearTimeout takes the number from +kept.
  // refresh at 100 ms restarts the 200 ms timer, so it fires near 300 ms, after "between" at 250.
  EXPECT_EQ(o.out, "false function true true\nbetween\nrefreshed\n");
}

TEST(Runtime, TimersKeepTheRunGoingUntilNoneIsLeft) {
  Outcome o = run({{"/app",
                    "let i = 0; function step() { if (++i < 5) setTimeout(step, 1); else console.log('done', i); }\n"
                    "step();"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "done 5\n");
}

TEST(Runtime, ProcessObject) {
  Outcome o = run({{"/app",
                    "console.log(process.argv.length >= 2, process.argv[1], process.platform,\n"
                    "  typeof process.env.PATH, process.cwd() === process.env.PWD || process.cwd().length > 0,\n"
                    "  globalThis === global);\n"
                    "process.stderr.write('to stderr\\n');\n"
                    "process.stdout.write('no newline');"}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(with_app(o.out), "true <app>/app.js linux string true true\nno newline");
  EXPECT_EQ(o.err, "to stderr\n");
}

TEST(Runtime, ProcessEvents) {
  struct Case {
    const char* source;
    int32_t code;
    const char* out;
  } cases[] = {
      {"process.on('exit', (code) => console.log('exit', code));\n"
       "process.once('exit', () => { console.log('once'); process.exitCode = 9; });\n"
       "process.exitCode = 2;",
       9, "exit 2\nonce\n"},
      {"process.on('exit', (code) => { console.log('exit', code); setTimeout(() => console.log('never'), 1); });\n"
       "setTimeout(() => process.exit(4), 1);",
       4, "exit 4\n"},
      {"process.on('exit', () => process.exit(6));", 6, ""},
      {"process.on('uncaughtException', (e, origin) => console.log('caught', e.message, origin));\n"
       "setTimeout(() => { throw new Error('late'); }, 1);\n"
       "setTimeout(() => console.log('still running'), 5);\n"
       "throw new Error('early');",
       0, "caught early uncaughtException\ncaught late uncaughtException\nstill running\n"},
      {"process.on('unhandledRejection', (reason, p) => console.log('unhandled', reason, p instanceof Promise));\n"
       "Promise.reject(7);\nPromise.resolve().then(() => console.log('after'));",
       0, "after\nunhandled 7 true\n"},
      {"const f = () => console.log('f');\n"
       "process.on('x', f); process.on('x', f); process.off('x', f);\n"
       "console.log(process.listenerCount('x'), process.emit('x'), process.emit('none'));\n"
       "process.once('y', (a, b) => console.log('y', a, b)); process.emit('y', 1, 2); process.emit('y');\n"
       "console.log(process.listeners('x').length === 1, process.on('z', f) === process);\n"
       "process.removeAllListeners(); console.log(process.listenerCount('x'));",
       0, "f\n1 true false\ny 1 2\ntrue true\n0\n"},
  };
  // In the listener case f is added twice and removed once, so one call prints f and listenerCount
  // is 1; emit returns whether any listener ran.
  for (const Case& c : cases) {
    Outcome o = run({{"/app", c.source}});
    EXPECT_EQ(o.result, 0) << c.source << "\n" << o.error;
    EXPECT_EQ(o.exit_code, c.code) << c.source;
    EXPECT_EQ(o.out, c.out) << c.source;
  }
  // An error thrown by an uncaughtException listener ends the run.
  Outcome o = run({{"/app", "process.on('uncaughtException', () => { throw new Error('in listener'); });\n"
                            "throw new Error('first');"}});
  // The listener's throw replaces the original error as the run's message.
  EXPECT_NE(o.result, 0);
  EXPECT_EQ(o.error.rfind("Error: in listener\n", 0), 0u) << o.error;
  o = run({{"/app", "process.on('exit', () => { throw new Error('in exit'); });"}});
  EXPECT_NE(o.result, 0);
  // A throw inside an exit listener fails a run that had otherwise succeeded.
  EXPECT_EQ(o.error.rfind("Error: in exit\n", 0), 0u) << o.error;
}

TEST(Runtime, EnvironmentIsAPlainObject) {
  // Set before the run and removed after it, so no other test sees the variable.
  setenv("NORVRT_TEST_VALUE", "forty two", 1);
  Outcome o = run({{"/app",
                    "const env = process.env;\n"
                    "console.log(env.NORVRT_TEST_VALUE, env === process.env);\n"
                    "env.ADDED = 'x'; console.log(process.env.ADDED, 'NORVRT_TEST_VALUE' in process.env);\n"
                    "process.env = { ONLY: '1' }; console.log(Object.keys(process.env).join());"}});
  unsetenv("NORVRT_TEST_VALUE");
  EXPECT_EQ(o.result, 0) << o.error;
  // Assigning process.env a plain object replaces it, after which only that object's keys are
  // listed.
  EXPECT_EQ(o.out, "forty two true\nx true\nONLY\n");
}

TEST(Runtime, Argv0IsTheExecutable) {
  Outcome o = run({{"/app", "console.log(process.argv[0]);"}});
  char path[4096] = {};
  // readlink writes no NUL; the buffer was zeroed with one byte kept free, so path is still a C
  // string.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(o.out, std::string(path) + "\n");
}

TEST(Runtime, NullHandle) {
  int32_t code = 77;
  EXPECT_NE(norv_run_script(nullptr, "app", &code), 0);
  // A failing call on a null handle leaves the exit code untouched.
  EXPECT_EQ(code, 77);
  uint32_t size = norv_get_error_msg(nullptr, nullptr, 0);
  // A null handle still has a message longer than its NUL.
  EXPECT_GT(size, 1u);
  std::string message(size, 'x');
  EXPECT_EQ(norv_get_error_msg(nullptr, message.data(), size), size);
  EXPECT_EQ(message.back(), '\0');
  // Shutting down a null handle is allowed.
  norv_shutdown(nullptr);
}

TEST(Runtime, ErrorMessageNeverOverrunsTheBuffer) {
  App app{{{"/app", "throw new Error('a message of some length');"}}, {}};
  RuntimeHandle handle = norv_init("/", provide, &app);
  int32_t code = 0;
  ASSERT_NE(norv_run_script(handle, "app", &code), 0);
  uint32_t size = norv_get_error_msg(handle, nullptr, 0);
  // Buffer sizes around the true size: a shorter buffer gets a cut message ending in NUL, nothing
  // past given is written, and the return value is always the full size.
  for (uint32_t given : {0u, 1u, 5u, size - 1, size, size + 3}) {
    std::string buffer(size + 8, '#');
    EXPECT_EQ(norv_get_error_msg(handle, buffer.data(), given), size);
    for (size_t i = given; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "given " << given;
    if (given > 0) {
      // min(given, size) - 1 is the last byte written, e.g. given 5 puts the NUL at index 4.
      EXPECT_EQ(buffer[std::min(given, size) - 1], '\0');
    }
  }
  norv_shutdown(handle);
}

TEST(Runtime, AllocatorGivesUsableBuffers) {
  // Even zero bytes gives a non-null buffer, which std::free releases.
  void* empty = norv_alloc(0);
  ASSERT_NE(empty, nullptr);
  std::free(empty);
  // An empty module from a one-byte buffer runs; the runtime frees every buffer.
  Outcome o = run({{"/app", "require('./empty'); console.log('ok');"}, {"/empty", ""}});
  EXPECT_EQ(o.result, 0) << o.error;
  EXPECT_EQ(o.out, "ok\n");
}

TEST(Runtime, SuccessfulRunHasNoMessage) {
  App app{{{"/app", ""}}, {}};
  RuntimeHandle handle = norv_init("/", provide, &app);
  int32_t code = -5;
  EXPECT_EQ(norv_run_script(handle, "app", &code), 0);
  EXPECT_EQ(code, 0);
  // After a success the message is empty, and the size of 1 is just its NUL.
  EXPECT_EQ(norv_get_error_msg(handle, nullptr, 0), 1u);
  norv_shutdown(handle);
}

}  // namespace
}  // namespace norv
