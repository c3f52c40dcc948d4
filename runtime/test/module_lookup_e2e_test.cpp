// Module lookup end to end: one folder tree of packages, run as loose files by
// norvw and packed behind norv_loader, each compared with node on the same tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "test_archive.h"
#include "test_process.h"

namespace norv {
namespace {

namespace fs = std::filesystem;

// One file of the test tree: its path under the scratch folder and the exact bytes written there.
struct File {
  const char* path;
  const char* text;
};

// The tree every case runs against; no case's main module is in it, because each Case writes its
// own. Its entries give the lookups something to find or miss: exports and imports maps with
// conditions, patterns and a null target, a scoped package, a package nested under another's
// node_modules beside a top-level one of the same name, a folder named like a .js file, invalid
// JSON, and a counter module whose value shows how many times it was evaluated.
const File kTree[] = {
    {"package.json",
     R"({"name": "app", "exports": {".": "./main.js", "./util": "./lib/util.js"},
         "imports": {"#util": "./lib/util.js", "#int/*": "./internal/*.js"}})"},
    {"lib/util.js", "exports.name = 'util'; exports.file = __filename; exports.dir = __dirname;"},
    {"lib/data.json", R"({"answer": 42})"},
    {"lib/bad.json", R"({"a": })"},
    {"lib/index.js", "module.exports = 'lib/index';"},
    {"lib/b.cjs", "module.exports = 'b.cjs';"},
    {"lib/c.mjs", "export const c = 'c.mjs'; export const url = import.meta.url;"},
    {"lib/bom.js", "\xEF\xBB\xBFmodule.exports = 'bom cjs';"},
    {"lib/bom.mjs", "\xEF\xBB\xBF" "export default 'bom esm';"},
    {"lib/counter.js", "globalThis.loads = (globalThis.loads || 0) + 1; module.exports = globalThis.loads;"},
    {"internal/h.js", "module.exports = 'internal h';"},
    {"node_modules/decimal.js/package.json", R"({"main": "decimal"})"},
    {"node_modules/decimal.js/decimal.js", "module.exports = 'decimal';"},
    {"node_modules/main/package.json", R"({"main": "./lib/entry"})"},
    {"node_modules/main/lib/entry.js", "module.exports = 'main entry';"},
    {"node_modules/plain/index.js", "module.exports = 'plain+' + require('inner');"},
    {"node_modules/plain/node_modules/inner/index.js", "module.exports = 'inner nested';"},
    {"node_modules/inner/index.js", "module.exports = 'inner top';"},
    {"node_modules/cond/package.json",
     R"({"name": "cond", "exports": {
       ".": {"import": "./imp.mjs", "require": "./req.cjs"},
       "./n": {"browser": "./nope.js", "node": {"import": "./imp.mjs", "default": "./node.js"}},
       "./feat/*": "./feat/*.js", "./feat/x/*": "./feat/x/*.js", "./hidden/*": null,
       "./package.json": "./package.json"}})"},
    {"node_modules/cond/req.cjs", "module.exports = 'cond require';"},
    {"node_modules/cond/imp.mjs", "export default 'cond import';"},
    {"node_modules/cond/node.js", "module.exports = 'cond node';"},
    {"node_modules/cond/feat/a.js", "module.exports = 'feat a';"},
    {"node_modules/cond/feat/x/y.js", "module.exports = 'feat x y';"},
    {"node_modules/@s/p/package.json", R"({"exports": "./p.js"})"},
    {"node_modules/@s/p/p.js", "module.exports = 'scoped';"},
    {"node_modules/modpkg/package.json", R"({"type": "module", "exports": {".": "./index.js", "./side": "./side.js"}})"},
    {"node_modules/modpkg/index.js", "export default await Promise.resolve('awaited');"},
    // Only a top-level await: an ES module by its package's "type" alone.
    {"node_modules/modpkg/side.js", "await Promise.resolve(); globalThis.sideRan = 'side ran';"},
    {"esm/package.json", R"({"type": "module"})"},
};

// Prints each result, or the error's code and first line.
const char kShow[] =
    "const show = (label, f) => { try { console.log(label, JSON.stringify(f())); }\n"
    "  catch (e) { console.log(label, e.code, e.message.split('\\n')[0]); } };\n";

// One script, run the three ways; name labels its failures through SCOPED_TRACE.
struct Case {
  const char* name;
  const char* main;  // the main module's path in the tree
  std::string source;
};

// The first three cases share main.js at the tree's top and so are packed by the wrapper; the last
// lives in esm/, whose package.json makes it an ES module, and is packed from an archive built
// here.
const Case kCases[] = {
    {"lookup", "main.js",
     std::string(kShow) +
         "show('util', () => require('./lib/util'));\n"
         "show('util.js', () => require('./lib/util.js').name);\n"
         "show('absolute', () => require(__dirname + '/lib/util').name);\n"
         "show('json', () => require('./lib/data'));\n"
         "show('json cached', () => require('./lib/data') === require('./lib/data.json'));\n"
         "show('folder', () => require('./lib'));\n"
         "show('cjs', () => require('./lib/b.cjs'));\n"
         "show('no cjs probe', () => require('./lib/b'));\n"
         "show('folder named x.js', () => require('decimal.js'));\n"
         "show('main', () => require('main'));\n"
         "show('nested', () => require('plain'));\n"
         "show('top', () => require('inner'));\n"
         "show('bom', () => require('./lib/bom'));\n"
         "show('missing', () => require('./nope'));\n"
         "show('missing bare', () => require('nope'));\n"
         "show('outside', () => require('../outside'));\n"
         "show('unknown builtin', () => require('node:nope'));\n"
         "try { require('./lib/bad.json'); } catch (e) {\n"
         "  console.log('bad json', e.name, e.message.slice(0, e.message.indexOf('.json') + 5)); }\n"},
    {"exports", "main.js",
     std::string(kShow) +
         "show('conditions', () => require('cond'));\n"
         "show('nested conditions', () => require('cond/n'));\n"
         "show('pattern', () => require('cond/feat/a'));\n"
         "show('longest pattern', () => require('cond/feat/x/y'));\n"
         "show('pattern, no file', () => require('cond/feat/zz'));\n"
         "show('not exported', () => require('cond/node.js'));\n"
         "show('null target', () => require('cond/hidden/x'));\n"
         "show('package.json', () => require('cond/package.json').name);\n"
         "show('string exports', () => require('@s/p'));\n"
         "show('scoped subpath', () => require('@s/p/p.js'));\n"
         "show('self', () => require('app/util').name);\n"
         "show('imports', () => require('#util').name);\n"
         "show('imports pattern', () => require('#int/h'));\n"
         "show('imports missing', () => require('#none'));\n"},
    {"module object", "main.js",
     "console.log(module.id, module.filename === __filename, module.loaded, module.parent, require.main === module);\n"
     "const u = require('./lib/util');\n"
     "const child = module.children[0];\n"
     "console.log(child.id === child.filename, child.loaded, child.parent === module, module.children.length);\n"
     "console.log(module.paths[0], require.resolve.paths('x')[0], require.resolve.paths('./x'));\n"
     "console.log(require.resolve('./lib/util'), require.resolve('cond'), require.resolve('util'));\n"
     "console.log(require.resolve('inner', { paths: [__dirname + '/node_modules/plain'] }));\n"
     "console.log(require.cache[__filename] === module, module.require('./lib/util') === u);\n"
     "const c1 = require('./lib/counter');\n"
     "delete require.cache[require.resolve('./lib/counter')];\n"
     "console.log(c1, require('./lib/counter'), require('./lib/counter'));\n"
     "console.log(u.file, u.dir);\n"},
    {"es modules", "esm/main.js",
     "import util from '../lib/util.js';\n"
     "import data from '../lib/data.json' with { type: 'json' };\n"
     "import cond from 'cond';\n"
     "import { c, url } from '../lib/c.mjs';\n"
     "import b from '../lib/b.cjs';\n"
     "import bom from '../lib/bom.mjs';\n"
     "import awaited from 'modpkg';\n"
     "import 'modpkg/side';\n"
     "console.log(util.name, data.answer, cond, c, b, bom, awaited, globalThis.sideRan);\n"
     "console.log(import.meta.url, import.meta.filename, import.meta.dirname, url);\n"
     "console.log(typeof require, typeof module);\n"
     "try { await import('cond/node.js'); } catch (e) { console.log(e.code); }\n"
     "const n = await import('cond/n');\n"
     "console.log(n.default);\n"},
};

void write_file(const fs::path& path, const std::string& bytes) {
  // Parent folders are created first, since ofstream cannot create them; binary mode writes the
  // bytes unchanged.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `text` with the tree's folder written "<root>".
std::string relative(std::string text, const std::string& root) {
  // Each match is replaced and the search goes on from the same place, so every occurrence is
  // replaced: with root "/tmp/r", "/tmp/r/a /tmp/r/b" becomes "<root>/a <root>/b".
  for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
    text.replace(at, root.size(), "<root>");
  return text;
}

// The tree as an archive: ".js" modules named without their extension, other
// files with it, the main module first.
std::vector<testing::TestModule> archive_modules(const fs::path& root, const std::string& main) {
  // "lib/util.js" becomes "/lib/util", while "lib/data.json" keeps its extension as
  // "/lib/data.json".
  auto name_of = [](std::string path) {
    if (path.ends_with(".js")) path.resize(path.size() - 3);
    return "/" + path;
  };
  // The main module goes in first, read from the file the case has just written.
  std::vector<testing::TestModule> modules{{name_of(main), read_file(root / main)}};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string path = fs::relative(entry.path(), root).generic_string();
    // Skips the main module, which is already first, and every file not ending in .js, .json, .cjs
    // or .mjs; package.json files end in .json and so are packed too.
    if (path == main || !(path.ends_with(".js") || path.ends_with(".json") || path.ends_with(".cjs") ||
                          path.ends_with(".mjs")))
      continue;
    modules.push_back({name_of(path), read_file(entry.path())});
  }
  return modules;
}

// Each test gets a fresh scratch folder with the tree written into it, and the folder is removed
// with all its contents afterwards.
class ModuleLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::make_scratch_folder("norv_module_lookup");
    for (const File& f : kTree) write_file(root_ / f.path, f.text);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// For each case, the loose run, the packed run and node must print the same lines, paths aside.
TEST_F(ModuleLookup, LooseAndPackedAsNodeFindsThem) {
  const std::string node = NORV_NODE_PATH;
  const std::string root = root_.string();
  // The packed app's folder is its executable's: the tree itself.
  fs::copy_file(NORV_RUNTIME_PATH, root_ / fs::path(NORV_RUNTIME_PATH).filename());
  // Read once: only the archives built here need the loader's bytes, because the wrapper reads the
  // loader from its path.
  const std::string loader_image = read_file(NORV_LOADER_PATH);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Overwrites the previous case's main.js, since the first three cases share that path.
    write_file(root_ / c.main, c.source);
    const std::string script = (root_ / c.main).string();

    test::ProcessResult loose = test::run_process(NORVW_PATH, {script}, {root, false});
    // The loose run's output is what the packed run must match.
    EXPECT_EQ(loose.exit_code, 0) << loose.err;

    // Packed by the packing tool with its switch for .json/.cjs/.mjs files
    // where the main module heads the tree, and as the same archive written
    // here (main module first, the whole tree) where it sits below.
    const fs::path packed = root_ / "packed";
    // Only "esm/main.js" contains a slash, so only the ES module case takes the archive branch.
    if (std::string(c.main).find('/') == std::string::npos) {
      test::ProcessResult pack = test::run_process(
          NORV_WRAPPER_PATH, {"-l", NORV_LOADER_PATH, "--module-files", script, packed.string()});
      ASSERT_EQ(pack.exit_code, 0) << pack.out << pack.err;
    } else {
      write_file(packed, testing::make_archive(loader_image, archive_modules(root_, c.main)));
      // Sets owner read, write and execute, which the freshly written file lacks, so run_process
      // can start it.
      fs::permissions(packed, fs::perms::owner_all);
    }
    test::ProcessResult run = test::run_process(packed.string(), {}, {root, false});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Both outputs pass through relative, so absolute paths printed by either run, such as
    // __filename, compare as <root> paths.
    EXPECT_EQ(relative(run.out, root), relative(loose.out, root));
    // Removed before the next case writes its own packed executable to the same path.
    fs::remove(packed);

    // Without node, the loose and packed runs are still compared; only the node comparison is
    // skipped.
    if (node.empty()) {
      std::printf("node is not installed: %s not compared with node\n", c.name);
      continue;
    }
    test::ProcessResult reference = test::run_process(node, {script}, {root, false});
    ASSERT_EQ(reference.exit_code, 0) << reference.err;
    // Node is compared with the loose output, which the packed output already had to equal.
    EXPECT_EQ(relative(loose.out, root), relative(reference.out, root));
  }
}

// Enough ES modules that the engine's index of loaded modules grows several
// times, and imports that fail after some of their graph was loaded, which the
// engine then forgets: each module must still be found as the one instance.
TEST_F(ModuleLookup, EveryModuleStaysOneInstanceAcrossManyAndFailedImports) {
  const std::string root = root_.string();
  // The runtime library is copied into the tree as in the test above, where the packed executable
  // will be written.
  fs::copy_file(NORV_RUNTIME_PATH, root_ / fs::path(NORV_RUNTIME_PATH).filename());
  std::string main =
      "globalThis.loads = {};\n"
      "const seen = [];\n";
  // Writes m0 through m299, each importing shared.mjs and counting its own evaluations in
  // globalThis.loads; main imports each one dynamically and keeps its default export, which is
  // shared.mjs's one object whenever every import finds the same instance.
  for (int i = 0; i < 300; ++i) {
    write_file(root_ / ("many/m" + std::to_string(i) + ".mjs"),
               "import shared from './shared.mjs';\n"
               "globalThis.loads.m" + std::to_string(i) + " = (globalThis.loads.m" + std::to_string(i) +
                   " || 0) + 1;\nexport default shared;\n");
    main += "seen.push((await import('./many/m" + std::to_string(i) + ".mjs')).default);\n";
  }
  // shared.mjs counts its evaluations too, so the 300 m modules plus it make the 301 keys of the
  // first printed line.
  write_file(root_ / "many/shared.mjs", "globalThis.loads.shared = (globalThis.loads.shared || 0) + 1;\n"
                                        "export default {};\n");
  // broken.mjs loads m7 and leaf.mjs, then misses a file; bad.mjs does not
  // compile, and the engine drops the module it had made for it: asking again
  // must fail again, with nothing left of the first attempt.
  write_file(root_ / "broken.mjs", "import './many/m7.mjs';\nimport './leaf.mjs';\nimport './missing.mjs';\n");
  write_file(root_ / "bad.mjs", "import './leaf.mjs';\nexport const = 1;\n");
  // leaf.mjs is imported by both failing modules and later directly; its count must stay at one.
  write_file(root_ / "leaf.mjs", "globalThis.loads.leaf = (globalThis.loads.leaf || 0) + 1;\nexport const n = 1;\n");
  // Prints whether every default is one object and how many modules were evaluated, tries each
  // failing import twice, then prints whether repeated imports give one instance and, as JSON, how
  // many modules were evaluated how many times.
  main +=
      "console.log(seen.every((s) => s === seen[0]), Object.keys(globalThis.loads).length);\n"
      "for (let i = 0; i < 2; ++i) {\n"
      "  try { await import('./broken.mjs'); } catch (e) { console.log('broken', e.code); }\n"
      "  try { await import('./bad.mjs'); } catch (e) { console.log('bad', e.name); }\n"
      "}\n"
      "const a = await import('./leaf.mjs'), b = await import('./leaf.mjs');\n"
      "const again = await import('./many/m299.mjs');\n"
      "console.log(a === b, again.default === seen[0], JSON.stringify(Object.values(globalThis.loads)\n"
      "  .reduce((counts, n) => ({ ...counts, [n]: (counts[n] || 0) + 1 }), {})));\n";
  // "type": "module" makes main.js an ES module, so it may use import and top-level await.
  write_file(root_ / "package.json", R"({"type": "module"})");
  write_file(root_ / "main.js", main);
  const std::string script = (root_ / "main.js").string();

  test::ProcessResult loose = test::run_process(NORVW_PATH, {script}, {root, false});
  EXPECT_EQ(loose.exit_code, 0) << loose.err;
  // There are 301 keys after the 300 imports, and each failing import reports the same error both
  // times; at the end leaf.mjs brings the keys to 302, and {"1":302} says each of them was
  // evaluated exactly once.
  EXPECT_EQ(loose.out,
            "true 301\nbroken ERR_MODULE_NOT_FOUND\nbad SyntaxError\nbroken ERR_MODULE_NOT_FOUND\nbad SyntaxError\n"
            "true true {\"1\":302}\n");

  const fs::path packed = root_ / "packed";
  // Packed by the wrapper with its switch for .json/.cjs/.mjs files, because main.js sits at the
  // tree's top.
  test::ProcessResult pack =
      test::run_process(NORV_WRAPPER_PATH, {"-l", NORV_LOADER_PATH, "--module-files", script, packed.string()});
  ASSERT_EQ(pack.exit_code, 0) << pack.out << pack.err;
  test::ProcessResult run = test::run_process(packed.string(), {}, {root, false});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Compared without relative, because the output prints no paths.
  EXPECT_EQ(run.out, loose.out);

  const std::string node = NORV_NODE_PATH;
  // Without node, the loose and packed runs have still been checked against the expected text.
  if (node.empty()) {
    std::printf("node is not installed: not compared with node\n");
    return;
  }
  test::ProcessResult reference = test::run_process(node, {script}, {root, false});
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  // Node must print the same lines, so the expected text above holds for node too.
  EXPECT_EQ(loose.out, reference.out);
}

}  // namespace
}  // namespace norv
