/*
 * Checks the module resolver against a folder tree held in memory. A Tree maps paths to file
 * contents, and its view() gives the resolver a FileView of callbacks: one tests whether a file
 * exists, one parses each folder's package.json once and caches it, and one recognises two
 * built-in names. Each table case calls resolve_specifier with a specifier, the asking folder and
 * a require or import mode, and outcome flattens the Resolved result into a path, a builtin: name
 * or an error code. The failure cases also pass the failure to lookup_error, whose display
 * function prefixes /app to word Node's messages. Further tests count package.json parses and
 * cover lookup folders, backslash handling, module_format and node_modules_paths.
 */
#include "modules/module_resolution.h"

#include <gtest/gtest.h>

#include <map>

#include "modules/module_lookup.h"

namespace norv {
namespace {

// A folder tree in memory: path -> contents. A folder exists where a file lies below it.
struct Tree {
  // Keys are absolute paths starting with "/"; most values are empty, and the view reads the text
  // only of package.json entries.
  std::map<std::string, std::string> files;
  // Parse results keyed by package.json path; the view hands out pointers into this map, which
  // stay valid because std::map never moves existing nodes on insert.
  std::map<std::string, PackageJson> parsed;
  // Counts parses, not lookups: a cache hit returns before the increment, so the count shows how
  // many distinct package.json files were parsed.
  int package_reads = 0;

  // The lambdas capture this, so the Tree must outlive every FileView it hands out and must not be
  // moved or copied while one is in use; backslash only sets the separator flag.
  FileView view(bool backslash = false) {
    FileView v;
    v.is_file = [this](const std::string& p) { return files.count(p) > 0; };
    v.package_json = [this](const std::string& folder) -> const PackageJson* {
      // The root is special-cased so its file is "/package.json" rather than "//package.json";
      // "/lib" gives "/lib/package.json".
      std::string path = (folder == "/" ? "" : folder) + "/package.json";
      auto cached = parsed.find(path);
      // A path parsed before returns whatever parse_package_json gave it the first time, so each
      // file is parsed at most once per Tree.
      if (cached != parsed.end()) return &cached->second;
      auto file = files.find(path);
      // No package.json here: nullptr, and the miss is not cached, but it costs only a map search
      // and never counts as a read.
      if (file == files.end()) return nullptr;
      ++package_reads;
      // emplace returns an iterator to the stored parse, and the pointer is taken from that entry,
      // not from a temporary.
      return &parsed.emplace(path, parse_package_json(file->second)).first->second;
    };
    // Only these two names count as built in, so a node: specifier with any other name fails as an
    // unknown built-in.
    v.is_builtin = [](std::string_view name) { return name == "fs" || name == "fs/promises"; };
    // Whether "\" also separates path parts; it is off unless view(true) is asked for.
    v.backslash_separates = backslash;
    return v;
  }
};

// Builds the shared tree: the empty files give the resolver something to find, and each
// package.json text sets up one rule under test, such as a main field, exports conditions,
// patterns, a null target, a fallback array, cut-off JSON or mixed keys.
Tree fixture() {
  Tree t;
  // Only existence matters to is_file, so every one of these files stays empty.
  for (const char* f : {"/main.js", "/lib/util.js", "/lib/data.json", "/lib/only", "/lib/index.js", "/lib/b.cjs",
                        "/lib/c.mjs", "/lib/dir/index.json", "/withslash/index.js", "/withslash.js",
                        "/node_modules/plain/index.js", "/node_modules/plain/sub.js",
                        "/node_modules/decimal.js/decimal.js", "/node_modules/main/lib/entry.js",
                        "/node_modules/mainfolder/lib/index.js", "/node_modules/badmain/index.js",
                        "/node_modules/nomain/gone.txt", "/node_modules/cond/req.cjs", "/node_modules/cond/imp.mjs",
                        "/node_modules/cond/node.js", "/node_modules/cond/feat/a.js", "/node_modules/cond/feat/x/y.js",
                        "/node_modules/cond/deep/a.js", "/node_modules/@s/p/p.js", "/node_modules/str/s.js",
                        "/node_modules/fallback/ok.js", "/pkg/x.js", "/lib/node_modules/plain/index.js",
                        "/node_modules/plain/node_modules/inner/index.js", "/node_modules/esm/a.js",
                        "/internal/h.js", "/node_modules/dep/index.js"})
    t.files[f] = "";
  // The root package is named app, so app and app/... resolve through its own exports. Its imports
  // map holds a plain target, a pattern, a bare package target, a package that does not exist and
  // a target that climbs out of the package.
  t.files["/package.json"] =
      R"({"name": "app", "exports": {".": "./main.js", "./util": "./lib/util.js"},
          "imports": {"#util": "./lib/util.js", "#int/*": "./internal/*.js", "#dep": "dep", "#gone": "gone",
                      "#bad": "../x.js"}})";
  // A main without an extension: "decimal" is tried with .js and gives decimal.js, inside a
  // package whose folder name itself ends in .js.
  t.files["/node_modules/decimal.js/package.json"] = R"({"main": "decimal"})";
  t.files["/node_modules/main/package.json"] = R"({"main": "./lib/entry"})";
  // A main that names a folder, which is then searched for index.js.
  t.files["/node_modules/mainfolder/package.json"] = R"({"main": "lib"})";
  // A main naming a missing file; the badmain case still resolves, to the package's index.js.
  t.files["/node_modules/badmain/package.json"] = R"({"main": "missing.js"})";
  // Neither the main file nor any index exists; gone.txt only makes the folder exist. The result
  // is the MainNotFound failure with its own wording.
  t.files["/node_modules/nomain/package.json"] = R"({"main": "nothere.js"})";
  // Exercises exports: import and require conditions, a node condition nested after a browser one,
  // two overlapping patterns, a pattern with a suffix, a null target that hides a subpath, a
  // missing target file, a target outside the package and an explicit package.json export.
  t.files["/node_modules/cond/package.json"] = R"({"name": "cond", "exports": {
      ".": {"import": "./imp.mjs", "require": "./req.cjs"},
      "./n": {"browser": "./nope.js", "node": {"import": "./imp.mjs", "default": "./node.js"}},
      "./feat/*": "./feat/*.js", "./feat/x/*": "./feat/x/*.js", "./deep/*.js": "./deep/*.js",
      "./hidden/*": null, "./gone": "./missing.js", "./escape": "../outside.js",
      "./package.json": "./package.json"}})";
  // exports as a single string is the package's "." entry, so only the bare name @s/p is exported.
  t.files["/node_modules/@s/p/package.json"] = R"({"exports": "./p.js"})";
  t.files["/node_modules/str/package.json"] = R"({"exports": {"import": "./s.js", "require": "./s.js"}})";
  // A target array: the first entry is not a relative path, and the fallback case resolves to the
  // second, ./ok.js.
  t.files["/node_modules/fallback/package.json"] = R"({"exports": {".": ["bad:target", "./ok.js"]}})";
  // The text is 9 characters long and stops mid-object, so the parse error reports position 9, its
  // end.
  t.files["/node_modules/broken/package.json"] = R"({"main": )";
  // type module makes .js files in this package ES modules for module_format.
  t.files["/node_modules/esm/package.json"] = R"({"type": "module"})";
  // Keys "." and "b" mix the subpath form with the condition form, which gives MixedExportsKeys.
  t.files["/node_modules/mixed/package.json"] = R"({"exports": {".": "./a.js", "b": "./b.js"}})";
  // exports without a "." entry, so asking for the bare package name gives NoExportsMain.
  t.files["/node_modules/noexpmain/package.json"] = R"({"exports": {"./x": "./x.js"}})";
  return t;
}

// One table row: resolve specifier from folder in the given mode and compare the flattened
// outcome.
struct Case {
  const char* specifier;
  const char* from;  // folder of the requiring module
  ResolveMode mode;
  const char* expected;  // a path, "builtin:<name>" or an error code
};

// Flattens a Resolved into the string a row expects: a File gives its path, a Builtin its name
// after "builtin:", and any other kind the code from resolve_error_code, e.g. MODULE_NOT_FOUND.
std::string outcome(const Resolved& r) {
  if (r.kind == Resolved::Kind::File) return r.path;
  if (r.kind == Resolved::Kind::Builtin) return "builtin:" + r.path;
  return resolve_error_code(r.failure.error);
}

// One-letter aliases keep the table rows short.
constexpr ResolveMode R = ResolveMode::Require;
constexpr ResolveMode I = ResolveMode::Import;

TEST(ModuleResolution, AsNodeFindsModules) {
  // Each row traces one rule. For example, "./lib/b" from "/" tries /lib/b, /lib/b.js and
  // /lib/b.json, none of which exists, and /lib/b.cjs is never tried, so the result is
  // MODULE_NOT_FOUND.
  const Case cases[] = {
      // Files: the exact name, then .js and .json; never .cjs or .mjs.
      {"./lib/util", "/", R, "/lib/util.js"},
      {"./lib/util.js", "/", R, "/lib/util.js"},
      {"./lib/data", "/", R, "/lib/data.json"},
      {"./lib/only", "/", R, "/lib/only"},
      {"./lib/b", "/", R, "MODULE_NOT_FOUND"},
      {"./lib/b.cjs", "/", R, "/lib/b.cjs"},
      {"./lib/c", "/", R, "MODULE_NOT_FOUND"},
      {"../util", "/lib/dir", R, "/lib/util.js"},
      {"/lib/util", "/deep/er", R, "/lib/util.js"},
      // Folders: index.js, index.json; a trailing slash or "." skips the file.
      {"./lib", "/", R, "/lib/index.js"},
      {"./lib/dir", "/", R, "/lib/dir/index.json"},
      {"./withslash", "/", R, "/withslash.js"},
      {"./withslash/", "/", R, "/withslash/index.js"},
      {".", "/lib", R, "/lib/index.js"},
      {"..", "/lib/dir", R, "/lib/index.js"},
      // Outside the app's folder nothing is found.
      {"../x", "/", R, "MODULE_NOT_FOUND"},
      {"./lib/../../x", "/", R, "MODULE_NOT_FOUND"},
      {"plain/../../secret", "/", R, "MODULE_NOT_FOUND"},
      {"", "/", R, "MODULE_NOT_FOUND"},
      // node_modules, nearest first, never node_modules/node_modules.
      {"plain", "/", R, "/node_modules/plain/index.js"},
      {"plain", "/lib/dir", R, "/lib/node_modules/plain/index.js"},
      {"plain/sub", "/", R, "/node_modules/plain/sub.js"},
      {"inner", "/node_modules/plain", R, "/node_modules/plain/node_modules/inner/index.js"},
      {"dep", "/node_modules/plain/node_modules/inner", R, "/node_modules/dep/index.js"},
      {"decimal.js", "/", R, "/node_modules/decimal.js/decimal.js"},
      {"main", "/", R, "/node_modules/main/lib/entry.js"},
      {"mainfolder", "/", R, "/node_modules/mainfolder/lib/index.js"},
      {"badmain", "/", R, "/node_modules/badmain/index.js"},
      {"nomain", "/", R, "MODULE_NOT_FOUND"},
      {"broken", "/", R, "ERR_INVALID_PACKAGE_CONFIG"},
      {"nothing", "/", R, "MODULE_NOT_FOUND"},
      // "exports": conditions in order, nested; patterns, the longest prefix first.
      {"cond", "/", R, "/node_modules/cond/req.cjs"},
      {"cond", "/", I, "/node_modules/cond/imp.mjs"},
      {"cond/n", "/", R, "/node_modules/cond/node.js"},
      {"cond/n", "/", I, "/node_modules/cond/imp.mjs"},
      {"cond/feat/a", "/", R, "/node_modules/cond/feat/a.js"},
      {"cond/feat/x/y", "/", R, "/node_modules/cond/feat/x/y.js"},
      {"cond/deep/a.js", "/", R, "/node_modules/cond/deep/a.js"},
      {"cond/deep/a", "/", R, "ERR_PACKAGE_PATH_NOT_EXPORTED"},
      {"cond/feat/b", "/", R, "MODULE_NOT_FOUND"},
      {"cond/hidden/a", "/", R, "ERR_PACKAGE_PATH_NOT_EXPORTED"},
      {"cond/node.js", "/", R, "ERR_PACKAGE_PATH_NOT_EXPORTED"},
      {"cond/gone", "/", R, "MODULE_NOT_FOUND"},
      {"cond/escape", "/", R, "ERR_INVALID_PACKAGE_TARGET"},
      {"cond/feat/../../x", "/", R, "ERR_INVALID_MODULE_SPECIFIER"},
      {"cond/package.json", "/", R, "/node_modules/cond/package.json"},
      {"@s/p", "/", R, "/node_modules/@s/p/p.js"},
      {"@s/p/p.js", "/", R, "ERR_PACKAGE_PATH_NOT_EXPORTED"},
      {"str", "/", I, "/node_modules/str/s.js"},
      {"fallback", "/", R, "/node_modules/fallback/ok.js"},
      // Self-reference and "imports".
      {"app", "/lib", R, "/main.js"},
      {"app/util", "/lib/dir", R, "/lib/util.js"},
      {"app/lib/util.js", "/lib", R, "ERR_PACKAGE_PATH_NOT_EXPORTED"},
      {"cond", "/node_modules/cond/feat", R, "/node_modules/cond/req.cjs"},
      {"#util", "/lib", R, "/lib/util.js"},
      {"#int/h", "/", R, "/internal/h.js"},
      {"#dep", "/", R, "/node_modules/dep/index.js"},
      {"#nope", "/", R, "ERR_PACKAGE_IMPORT_NOT_DEFINED"},
      {"#", "/", R, "ERR_INVALID_MODULE_SPECIFIER"},
      // Built-ins before any file.
      {"fs", "/", R, "builtin:fs"},
      {"node:fs/promises", "/", I, "builtin:fs/promises"},
      {"node:nothing", "/", R, "ERR_UNKNOWN_BUILTIN_MODULE"},
  };
  // One Tree and one view serve every row, so package.json parses carry over from row to row.
  Tree tree = fixture();
  FileView view = tree.view();
  // The streamed specifier and folder name the failing row, since the loop gives no other mark of
  // which one it was.
  for (const Case& c : cases)
    EXPECT_EQ(outcome(resolve_specifier(view, c.specifier, c.from, c.mode)), c.expected)
        << c.specifier << " from " << c.from;
}

// What a failure reports, and Node's error the loader words from it for a
// module at /app/lib/a.js, required by /app/main.js.
TEST(ModuleResolution, FailuresWordedAsNode) {
  // One expected failure: the resolver's ResolveError, and the code, message and TypeError flag
  // that lookup_error derives from it.
  struct Worded {
    const char* specifier;
    ResolveMode mode;
    ResolveError error;
    const char* code;
    const char* message;
    // Set only by the four rows for invalid specifiers and undefined imports; the others are plain
    // errors.
    bool type_error = false;
  };
  // One code can come from several failures: MODULE_NOT_FOUND comes from NotFound, FileNotFound
  // and MainNotFound, each worded differently. ./none words a require stack under require but
  // names the importer, with ERR_MODULE_NOT_FOUND, under import.
  const Worded cases[] = {
      {"./none", R, ResolveError::NotFound, "MODULE_NOT_FOUND",
       "Cannot find module './none'\nRequire stack:\n- /app/lib/a.js\n- /app/main.js"},
      {"./none", I, ResolveError::NotFound, "ERR_MODULE_NOT_FOUND",
       "Cannot find module './none' imported from /app/lib/a.js"},
      // A bare "imports" target that is nowhere is named alone, whoever asked.
      {"#gone", I, ResolveError::NotFound, "MODULE_NOT_FOUND", "Cannot find module 'gone'"},
      {"cond/gone", I, ResolveError::FileNotFound, "MODULE_NOT_FOUND",
       "Cannot find module '/app/node_modules/cond/missing.js'"},
      {"nomain", R, ResolveError::MainNotFound, "MODULE_NOT_FOUND",
       "Cannot find module '/app/node_modules/nomain/nothere.js'. Please verify that the package.json has a valid "
       "\"main\" entry"},
      {"node:x", R, ResolveError::UnknownBuiltin, "ERR_UNKNOWN_BUILTIN_MODULE", "No such built-in module: node:x"},
      {"broken", R, ResolveError::InvalidPackageConfig, "ERR_INVALID_PACKAGE_CONFIG",
       "Invalid package config /app/node_modules/broken/package.json: Unexpected end of JSON input at position 9"},
      {"mixed", I, ResolveError::MixedExportsKeys, "ERR_INVALID_PACKAGE_CONFIG",
       "Invalid package config /app/node_modules/mixed/package.json. \"exports\" cannot contain some keys starting "
       "with '.' and some not. The exports object must either be an object of package subpath keys or an object of "
       "main entry condition name keys only."},
      {"cond/escape", R, ResolveError::InvalidExportsTarget, "ERR_INVALID_PACKAGE_TARGET",
       "Invalid \"exports\" target \"../outside.js\" defined for './escape' in the package config "
       "/app/node_modules/cond/package.json"},
      {"#bad", R, ResolveError::InvalidImportsTarget, "ERR_INVALID_PACKAGE_TARGET",
       "Invalid \"imports\" target \"../x.js\" defined for '#bad' in the package config /app/package.json"},
      {"cond/feat/../../x", R, ResolveError::InvalidExportsSubpath, "ERR_INVALID_MODULE_SPECIFIER",
       "Invalid module \"./feat/../../x\" request is not a valid subpath for the \"exports\" resolution of "
       "/app/node_modules/cond/package.json",
       true},
      {"#int/../x", I, ResolveError::InvalidImportsSubpath, "ERR_INVALID_MODULE_SPECIFIER",
       "Invalid module \"#int/../x\" request is not a valid subpath for the \"imports\" resolution of "
       "/app/package.json",
       true},
      {"#/x", R, ResolveError::InvalidImportsName, "ERR_INVALID_MODULE_SPECIFIER",
       "Invalid module \"#/x\" is not a valid internal imports specifier name", true},
      {"noexpmain", R, ResolveError::NoExportsMain, "ERR_PACKAGE_PATH_NOT_EXPORTED",
       "No \"exports\" main defined in /app/node_modules/noexpmain/package.json"},
      {"cond/x", I, ResolveError::SubpathNotExported, "ERR_PACKAGE_PATH_NOT_EXPORTED",
       "Package subpath './x' is not defined by \"exports\" in /app/node_modules/cond/package.json"},
      {"#nope", R, ResolveError::ImportNotDefined, "ERR_PACKAGE_IMPORT_NOT_DEFINED",
       "Package import specifier \"#nope\" is not defined in package /app/package.json imported from /app/lib/a.js",
       true},
  };
  Tree tree = fixture();
  FileView view = tree.view();
  // The resolver works with paths below its own root; display puts them where the script sees
  // them, so /node_modules/cond/missing.js becomes /app/node_modules/cond/missing.js.
  auto display = [](const std::string& p) { return "/app" + p; };
  for (const Worded& c : cases) {
    // Every row resolves from /lib, which matches the asker /app/lib/a.js named in the request.
    Resolved r = resolve_specifier(view, c.specifier, "/lib", c.mode);
    // ASSERT ends the whole test at the first row that resolves, since a result that is not an
    // error has no failure to word.
    ASSERT_EQ(r.kind, Resolved::Kind::Error) << c.specifier;
    EXPECT_EQ(r.failure.error, c.error) << c.specifier;
    // The first two fields are the specifier as the script wrote it and as the resolver was asked;
    // they are the same here and differ only for the absolute path checked last. The stack lists
    // the asker, then its requirer.
    LookupRequest request{c.specifier, c.specifier, c.mode, "/app/lib/a.js", {"/app/lib/a.js", "/app/main.js"}};
    LookupError e = lookup_error(r.failure, request, display);
    EXPECT_STREQ(e.code, c.code) << c.specifier;
    EXPECT_EQ(e.message, c.message) << c.specifier;
    EXPECT_EQ(e.type_error, c.type_error) << c.specifier;
  }
  // Outside the app's folder there is no package.json to name.
  Tree bare;
  // A Tree holding only this script, so no folder from /lib up to the root has a package.json.
  bare.files["/lib/a.js"] = "";
  Resolved r = resolve_specifier(bare.view(), "#x", "/lib", R);
  // With no package and an empty stack, the message leaves out the "defined in package" part and
  // names only the importer.
  EXPECT_EQ(lookup_error(r.failure, {"#x", "#x", R, "/app/lib/a.js", {}}, display).message,
            "Package import specifier \"#x\" is not defined imported from /app/lib/a.js");
  // An absolute path inside the app's folder is asked by its name below it; the
  // message names it as the script wrote it.
  r = resolve_specifier(view, "/lib/none", "/lib", R);
  EXPECT_EQ(lookup_error(r.failure, {"/app/lib/none", "/lib/none", I, "/app/lib/a.js", {}}, display).message,
            "Cannot find module '/app/lib/none' imported from /app/lib/a.js");
}

TEST(ModuleResolution, PackageJsonReadOncePerView) {
  Tree tree = fixture();
  FileView view = tree.view();
  // Later rounds find every package.json already in parsed, so the count stays at its first-round
  // value.
  for (int i = 0; i < 3; ++i) {
    resolve_specifier(view, "cond", "/", R);
    resolve_specifier(view, "cond/feat/a", "/lib", I);
  }
  EXPECT_EQ(tree.package_reads, 2);  // /node_modules/cond and /lib's scope, the root's
}

// The optional last argument lists folders to search instead of the asker's: "plain" from "/"
// alone would give /node_modules/plain, but with /lib/dir it gives /lib/node_modules/plain.
TEST(ModuleResolution, LookupFoldersReplaceTheAsker) {
  Tree tree = fixture();
  FileView view = tree.view();
  EXPECT_EQ(outcome(resolve_specifier(view, "plain", "/", R, {"/lib/dir"})), "/lib/node_modules/plain/index.js");
  // Folders are tried in order: /x has no util.js, so /lib's is used.
  EXPECT_EQ(outcome(resolve_specifier(view, "./util", "/", R, {"/x", "/lib"})), "/lib/util.js");
  // Folded first; a folder above the root is no place to look.
  EXPECT_EQ(outcome(resolve_specifier(view, "plain", "/", R, {"/lib/./dir/.."})), "/lib/node_modules/plain/index.js");
  // With its only folder dropped nothing is left to search, so even the package at /node_modules
  // is not found.
  EXPECT_EQ(outcome(resolve_specifier(view, "plain", "/", R, {"/../.."})), "MODULE_NOT_FOUND");
}

TEST(ModuleResolution, BackslashSeparatesOnlyWhereTheViewSaysSo) {
  Tree tree = fixture();
  EXPECT_EQ(outcome(resolve_specifier(tree.view(true), ".\\lib\\util", "/", R)), "/lib/util.js");
  // Mixed separators are folded together: two steps up from / leave the app's folder.
  EXPECT_EQ(outcome(resolve_specifier(tree.view(true), "./..\\..\\x", "/", R)), "MODULE_NOT_FOUND");
  // From /lib two steps up also leave the folder, even though /main.js lies one step up.
  EXPECT_EQ(outcome(resolve_specifier(tree.view(true), ".\\..\\..\\main", "/lib", R)), "MODULE_NOT_FOUND");
  // With the flag off the backslashes are part of one name, which matches no file.
  EXPECT_EQ(outcome(resolve_specifier(tree.view(false), ".\\lib\\util", "/", R)), "MODULE_NOT_FOUND");
}

// Extensions decide first (.mjs, .cjs, .json); a .js file takes the type of its package scope.
TEST(ModuleResolution, FormatByExtensionAndType) {
  Tree tree = fixture();
  FileView view = tree.view();
  EXPECT_EQ(module_format(view, "/lib/c.mjs"), ModuleFormat::EsModule);
  EXPECT_EQ(module_format(view, "/lib/b.cjs"), ModuleFormat::CommonJs);
  EXPECT_EQ(module_format(view, "/lib/data.json"), ModuleFormat::Json);
  // /lib/util.js falls under the root package.json, which has no type field, so the format is left
  // to Detect.
  EXPECT_EQ(module_format(view, "/lib/util.js"), ModuleFormat::Detect);
  // esm's own package.json says type module.
  EXPECT_EQ(module_format(view, "/node_modules/esm/a.js"), ModuleFormat::EsModule);
  // A package's scope ends at its node_modules folder.
  EXPECT_EQ(module_format(view, "/node_modules/plain/index.js"), ModuleFormat::Detect);
}

// Gives one node_modules folder for each ancestor, nearest first, and skips any folder that is
// itself named node_modules: /a/node_modules/b gives three entries, none of them
// /a/node_modules/node_modules.
TEST(ModuleResolution, NodeModulesPaths) {
  EXPECT_EQ(node_modules_paths("/a/node_modules/b"),
            (std::vector<std::string>{"/a/node_modules/b/node_modules", "/a/node_modules", "/node_modules"}));
  // The root gives only its own /node_modules.
  EXPECT_EQ(node_modules_paths("/"), std::vector<std::string>{"/node_modules"});
}

}  // namespace
}  // namespace norv
