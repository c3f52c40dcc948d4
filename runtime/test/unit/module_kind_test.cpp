/*
 * Checks the source scanners that sort modules and prepare them for loading. is_es_module must
 * find a top-level import or export statement while skipping comments, strings, templates, regular
 * expressions, dynamic import() and property names. common_js_export_names collects, in order of
 * first assignment, the names assigned to exports or module.exports. blank_import_attributes
 * overwrites with-clauses in place with spaces but keeps line breaks, so the text keeps its length
 * and every later line keeps its number.
 */
#include "modules/module_kind.h"

#include <gtest/gtest.h>

namespace norv {
namespace {

TEST(ModuleKind, EsModulesByTopLevelImportOrExport) {
  // A shebang line, comments, a "use strict" directive or a missing semicolon before the statement
  // must not hide it, and neither may a "}" or "/" inside a regex or template.
  const char* es_modules[] = {
      "import x from './x';",
      "export default 1;",
      "const a = 1;\nexport { a };",
      "// header\n/* more */\nimport * as m from 'm';",
      "#!/usr/bin/env node\nimport './side-effect';",
      "function f() { return 1; }\nexport const g = f;",
      "const url = import.meta.url;",
      "const s = `${1}`;\nexport const t = s;",
      "const re = /[}{]/g;\nexport { re };",
      "if (a) { b(); }\nimport c from 'c';",
      "const a = 1;\nexport{a};",
      "const n = 1.5e3\nexport { n };",
      "'use strict'; export default 1;",
      "a = b / c; /* x */ export const d = a;",
  };
  for (const char* source : es_modules) EXPECT_TRUE(is_es_module(source)) << source;
}

TEST(ModuleKind, CommonJsWithLookAlikes) {
  // Look-alikes: words inside comments, strings, templates and regular expressions, dynamic
  // import(), and "export" or "import" used as a property, even after a dot that a line break or
  // comment separates from it.
  const char* common_js[] = {
      "module.exports = 1;",
      "exports.exportsAll = module.exports.exported = 1;",
      "",
      "const m = import('./lazy');",
      "obj.import(1); obj.export = 2;",
      "// import x from 'x'\nexports.a = 1;",
      "/* export default 1 */",
      "const s = 'import x from \"y\"';",
      "const t = `\n export default ${'x'} \n`;",
      "const re = /export default/;",
      "const n = a / b; const q = c / d; // export",
      "function f() { return /import x from 'y'/.test(s); }",
      "const o = { export: 1, import: 2 };",
      "const v = `a${ { x: 1 }.x }b`; const w = '}';",
      "obj\n  .export = 1;",
      "obj. /* c */ export = 1; obj .import = 2;",
  };
  for (const char* source : common_js) EXPECT_FALSE(is_es_module(source)) << source;
}

TEST(ModuleKind, CommonJsExportNames) {
  struct Case {
    const char* source;
    std::vector<std::string> names;
  } cases[] = {
      {"exports.a = 1; exports.b = function () {}; module.exports.c = 3;", {"a", "b", "c"}},
      {"exports['with-dash'] = 1; exports.a = 1; exports.a = 2;", {"with-dash", "a"}},
      {"Object.defineProperty(exports, 'x', { get() { return 1; } });\n"
       "Object.defineProperty(module.exports, \"y\", { value: 2 });",
       {"x", "y"}},
      {"module.exports = { a, b: 1, 'c': 2, d() { return { e: 1 }; }, ...rest, f: { g: 1 } };",
       {"a", "b", "c", "d", "f"}},
      {"exports.default = 1; exports.named = 2;", {"named"}},
      // Reads, comparisons, other objects' properties and text are not exports.
      {"if (exports.a === 1) {} x.exports.b = 1; const s = 'exports.c = 1'; // exports.d = 1\n"
       "exports.e += 1; module.exports = factory();",
       {}},
      {"const t = `${exports.a}`; exports.real = `x${1}y`;", {"real"}},
  };
  for (const Case& c : cases) EXPECT_EQ(common_js_export_names(c.source), c.names) << c.source;
}

TEST(ModuleKind, ImportAttributesBecomeSpaces) {
  struct Case {
    std::string source;
    // Dynamic import options and "with" as a property, value or word after a return are not
    // attributes.
    std::string attributes;  // what becomes spaces, line breaks kept; empty for nothing
  } cases[] = {
      {"import x from './x.json' with { type: 'json' };", "with { type: 'json' }"},
      {"export { a } from \"./a.json\" with {type:'json'}\n", "with {type:'json'}"},
      {"import './b.json' with {\n  type: 'json'\n};", "with {\n  type: 'json'\n}"},
      // Not import attributes: left alone.
      {"const o = { with: 1 }; o.with = './x' with; import('./x', { with: { type: 'json' } });", ""},
      {"import x from './x.js'; function f() { return 'y' with; }", ""},
  };
  for (const Case& c : cases) {
    std::string expected = c.source;
    if (!c.attributes.empty()) {
      // The expected text blanks every character of the attributes except line breaks, so its
      // length stays as it was.
      size_t at = expected.find(c.attributes);
      for (size_t i = at; i < at + c.attributes.size(); ++i)
        if (expected[i] != '\n') expected[i] = ' ';
    }
    std::string text = c.source;
    // The scanner rewrites the buffer in place within the given size.
    blank_import_attributes(text.data(), text.size());
    EXPECT_EQ(text, expected) << c.source;
  }
}

}  // namespace
}  // namespace norv
