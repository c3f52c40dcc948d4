/*
 * Checks that the runtime's console prints values, formats arguments and routes its methods'
 * output as Node's util.inspect, util.format and console do. For each test, the fixture starts a
 * complete runtime and takes its JS context. Its helpers evaluate source there and pass the result
 * to inspect_value or format_values, freeing every value they take. The tests of console methods
 * capture stdout and stderr around one script, flush both streams, then compare the captured text.
 * Where timings vary, they cut or replace those parts first.
 */
#include "console/console.h"
#include "console/inspect.h"
#include "core/runtime.h"
#include "norv_runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace norv {
namespace {

// A fresh engine for each test, with the console installed.
class ConsoleTest : public ::testing::Test {
 protected:
  // The console keeps its state in the runtime: a whole one, console installed.
  void SetUp() override {
    handle_ = norv_init(nullptr, nullptr, nullptr);
    // ASSERT_NE only returns from SetUp, leaving ctx_ null; gtest then skips the test body but
    // still calls TearDown.
    ASSERT_NE(handle_, nullptr);
    // The opaque handle is cast back to the Runtime it points at, to reach the context the console
    // lives in.
    ctx_ = static_cast<Runtime*>(handle_)->context;
  }
  void TearDown() override { norv_shutdown(handle_); }

  // Evaluates source; the value is owned by the caller.
  JSValue eval(const std::string& source) {
    // The name "test.js" is what the stack-trace tests look for in frames, and global evaluation
    // gives back the completion value of the last statement.
    JSValue v = JS_Eval(ctx_, source.c_str(), source.size(), "test.js", JS_EVAL_TYPE_GLOBAL);
    // The pending exception is taken and reported here, but the exception value itself is still
    // returned, so callers free it as usual.
    if (JS_IsException(v)) {
      ADD_FAILURE() << "evaluating " << source << " threw: " << pending_message();
    }
    return v;
  }

  std::string pending_message() {
    // JS_GetException takes the pending exception out of the context, so each exception can be
    // read only once.
    JSValue error = JS_GetException(ctx_);
    const char* text = JS_ToCString(ctx_, error);
    // If the error cannot be turned into a string, "?" is reported instead.
    std::string message = text ? text : "?";
    JS_FreeCString(ctx_, text);
    JS_FreeValue(ctx_, error);
    return message;
  }

  std::string inspect(const std::string& expression) {
    // The parentheses make the text an expression: "{}" would otherwise parse as an empty block,
    // and "function foo() {}" as a declaration, both giving undefined.
    JSValue v = eval("(" + expression + ")");
    std::string text = inspect_value(ctx_, v);
    JS_FreeValue(ctx_, v);
    return text;
  }

  // Formats the elements of a JS array literal as console.log's arguments.
  std::string format(const std::string& arguments) {
    // The source is a JS array literal whose elements become the arguments, so "[]" formats no
    // arguments at all.
    JSValue list = eval(arguments);
    std::vector<JSValue> argv;
    int64_t length = 0;
    JSValue length_value = JS_GetPropertyStr(ctx_, list, "length");
    // The length is read through the engine, so a hole such as "[1, , 3]" still counts toward it.
    JS_ToInt64(ctx_, &length, length_value);
    // Each element is a new reference, including undefined for holes, and is freed after
    // formatting.
    for (int64_t i = 0; i < length; ++i) argv.push_back(JS_GetPropertyUint32(ctx_, list, static_cast<uint32_t>(i)));
    // The values are passed as an argc/argv pair, the way console.log receives them.
    std::string text = format_values(ctx_, static_cast<int>(argv.size()), argv.data());
    for (JSValue v : argv) JS_FreeValue(ctx_, v);
    JS_FreeValue(ctx_, list);
    return text;
  }

  std::string eval_string(const std::string& source) {
    JSValue v = eval(source);
    const char* text = JS_ToCString(ctx_, v);
    // A string that cannot be converted comes back empty.
    std::string out = text ? text : "";
    JS_FreeCString(ctx_, text);
    JS_FreeValue(ctx_, v);
    return out;
  }

  // Opaque runtime handle, released in TearDown.
  RuntimeHandle handle_ = nullptr;
  // Borrowed from the runtime; it is not freed separately.
  JSContext* ctx_ = nullptr;
};

// One source text and the exact text it must produce.
struct Case {
  const char* input;
  const char* expected;
};

// Among these cases, the getter that throws "ran" must never be called, and keys like '$c' and '1'
// are quoted while _d is not. Integer keys come first, and anything nested more than two levels
// deep collapses to [Object], [Array] or [Map]. Circular references are numbered: the inner array,
// which closes its cycle first, gets *1 and the outer object *2.
TEST_F(ConsoleTest, InspectsValuesLikeNode) {
  const Case cases[] = {
      // primitives
      {"'abc'", "'abc'"},
      {"\"it's\"", "\"it's\""},
      {"`it's \"x\"`", "`it's \"x\"`"},
      {"'tab\\there\\n\\x01'", "'tab\\there\\n\\x01'"},
      {"42", "42"},
      {"-0", "-0"},
      {"1.5e300", "1.5e+300"},
      {"0.1 + 0.2", "0.30000000000000004"},
      {"NaN", "NaN"},
      {"-Infinity", "-Infinity"},
      {"10n", "10n"},
      {"-(2n ** 70n)", "-1180591620717411303424n"},
      {"true", "true"},
      {"null", "null"},
      {"undefined", "undefined"},
      {"Symbol('s')", "Symbol(s)"},
      {"Symbol()", "Symbol()"},
      {"Symbol.iterator", "Symbol(Symbol.iterator)"},
      // arrays
      {"[1, 2, 3]", "[ 1, 2, 3 ]"},
      {"[]", "[]"},
      {"['a', { b: null }, [undefined]]", "[ 'a', { b: null }, [ undefined ] ]"},
      {"[1, , 3]", "[ 1, <1 empty item>, 3 ]"},
      {"new Array(5)", "[ <5 empty items> ]"},
      {"Object.assign([1], { extra: true })", "[ 1, extra: true ]"},
      {"(function () { return arguments; })(1, 'a')", "[Arguments] [ 1, 'a' ]"},
      {"new Uint8Array([1, 2])", "Uint8Array(2) [ 1, 2 ]"},
      {"new ArrayBuffer(3)", "ArrayBuffer { [Uint8Contents]: <00 00 00>, byteLength: 3 }"},
      // objects
      {"{ a: 1, b: 'x' }", "{ a: 1, b: 'x' }"},
      {"{}", "{}"},
      {"{ 'a-b': 1, 1: 2, $c: 3, _d: 4 }", "{ '1': 2, 'a-b': 1, '$c': 3, _d: 4 }"},
      {"{ [Symbol('k')]: 1 }", "{ [Symbol(k)]: 1 }"},
      {"{ ['__proto__']: 1 }", "{ ['__proto__']: 1 }"},
      {"{ a: { b: { c: { d: 1 } } } }", "{ a: { b: { c: [Object] } } }"},
      {"{ a: [[[1]]], m: { n: { o: new Map([[1, 2]]) } } }",
       "{ a: [ [ [Array] ] ], m: { n: { o: [Map] } } }"},
      {"{ a: { b: { c: {}, d: [] } } }", "{ a: { b: { c: {}, d: [] } } }"},
      {"{ get a() { throw new Error('ran'); }, set b(v) {}, get c() { return 1; }, set c(v) {} }",
       "{ a: [Getter], b: [Setter], c: [Getter/Setter] }"},
      {"Object.defineProperty({ shown: 1 }, 'hidden', { value: 2 })", "{ shown: 1 }"},
      {"{ u: undefined, f() {} }", "{ u: undefined, f: [Function: f] }"},
      {"Object.create(null)", "[Object: null prototype] {}"},
      {"Object.assign(Object.create(null), { a: 1 })", "[Object: null prototype] { a: 1 }"},
      {"new (class Foo { constructor() { this.x = 1; } })()", "Foo { x: 1 }"},
      {"new (class Empty {})()", "Empty {}"},
      {"new (class List extends Array {})(1, 2)", "List(2) [ 1, 2 ]"},
      {"(() => { const o = { name: 'o' }; o.self = o; return o; })()",
       "<ref *1> { name: 'o', self: [Circular *1] }"},
      {"(() => { const a = [1]; const o = { a, b: { o: null } }; a.push(a); o.b.o = o; return o; })()",
       "<ref *2> { a: <ref *1> [ 1, [Circular *1] ], b: { o: [Circular *2] } }"},
      // functions and classes
      {"function foo() {}", "[Function: foo]"},
      {"() => {}", "[Function (anonymous)]"},
      {"Math.max", "[Function: max]"},
      {"(function foo() {}).bind(null)", "[Function: bound foo]"},
      {"async function af() {}", "[AsyncFunction: af]"},
      {"function* gen() {}", "[GeneratorFunction: gen]"},
      {"async function* agen() {}", "[AsyncGeneratorFunction: agen]"},
      {"class X {}", "[class X]"},
      {"class Y extends Array {}", "[class Y extends Array]"},
      {"Object.assign(function g() {}, { tag: 1 })", "[Function: g] { tag: 1 }"},
      // built-in objects
      {"new Date(0)", "1970-01-01T00:00:00.000Z"},
      {"new Date(NaN)", "Invalid Date"},
      {"/ab+c/gi", "/ab+c/gi"},
      {"new Map([['a', 1]])", "Map(1) { 'a' => 1 }"},
      {"new Map()", "Map(0) {}"},
      {"new Set([1, 2])", "Set(2) { 1, 2 }"},
      {"new Map([[{ k: 1 }, new Set(['v'])]])", "Map(1) { { k: 1 } => Set(1) { 'v' } }"},
      {"new WeakMap()", "WeakMap { <items unknown> }"},
      {"new DataView(new ArrayBuffer(2))",
       "DataView {\n  byteLength: 2,\n  byteOffset: 0,\n  buffer: ArrayBuffer { [Uint8Contents]: <00 00>, byteLength: 2 }\n}"},
      {"Math", "Object [Math] {}"},
      {"(function* () {})()", "Object [Generator] {}"},
      {"Object.create({ inherited: 1 })", "{}"},
      {"new Number(3)", "[Number: 3]"},
      {"new String('ab')", "[String: 'ab']"},
      {"new Boolean(false)", "[Boolean: false]"},
      {"Promise.resolve(4)", "Promise { 4 }"},
      {"new Promise(() => {})", "Promise { <pending> }"},
      {"new Proxy({ a: 1 }, {})", "{ a: 1 }"},
      {"(() => { const p = Proxy.revocable({}, {}); p.revoke(); return p.proxy; })()", "<Revoked Proxy>"},
  };
  // Streaming c.input names the failing case in the report.
  for (const Case& c : cases) EXPECT_EQ(inspect(c.input), c.expected) << c.input;
}

// Wide output is split over lines with two spaces of indent per level.
TEST_F(ConsoleTest, BreaksLongOutputOverLinesLikeNode) {
  // In the width pair, the three entries total 24 + 23 + 16 = 63 characters on one line; one more
  // g makes 64 and forces the break.
  const Case cases[] = {
      {"{ aaaaaaaaaa: 'xxxxxxxxxxxxxxxxxxxx', bbbbbbbbbb: 'yyyyyyyyyyyyyyyyyyyy', cc: 1 }",
       "{\n"
       "  aaaaaaaaaa: 'xxxxxxxxxxxxxxxxxxxx',\n"
       "  bbbbbbbbbb: 'yyyyyyyyyyyyyyyyyyyy',\n"
       "  cc: 1\n"
       "}"},
      {"{ a: { bbbbbbbbbbbbbbbbbbbb: 'x'.repeat(30), cccccccccccccccccccc: 'y'.repeat(30) } }",
       "{\n"
       "  a: {\n"
       "    bbbbbbbbbbbbbbbbbbbb: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx',\n"
       "    cccccccccccccccccccc: 'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy'\n"
       "  }\n"
       "}"},
      // the widest single line Node allows for three entries, and one character more
      {"{ alpha: 'aaaaaaaaaaaaaaa', beta: 'bbbbbbbbbbbbbbb', gamma: 'ggggggg' }",
       "{ alpha: 'aaaaaaaaaaaaaaa', beta: 'bbbbbbbbbbbbbbb', gamma: 'ggggggg' }"},
      {"{ alpha: 'aaaaaaaaaaaaaaa', beta: 'bbbbbbbbbbbbbbb', gamma: 'gggggggg' }",
       "{\n  alpha: 'aaaaaaaaaaaaaaa',\n  beta: 'bbbbbbbbbbbbbbb',\n  gamma: 'gggggggg'\n}"},
      // more than six short numbers are grouped into aligned columns
      {"[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]",
       "[\n"
       "  1, 2, 3, 4,  5,\n"
       "  6, 7, 8, 9, 10\n"
       "]"},
      {"new Array(101).fill(0)",
       "[\n"
       "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
       "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
       "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
       "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
       "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
       "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
       "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
       "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
       "  0, 0, 0, 0,\n"
       "  ... 1 more item\n"
       "]"},
      {"{ text: 'first line of a long text\\nsecond line of the long text\\nthird line, a longer one' }",
       "{\n"
       "  text: 'first line of a long text\\n' +\n"
       "    'second line of the long text\\n' +\n"
       "    'third line, a longer one'\n"
       "}"},
  };
  // In the ten-number case, columns are right-aligned to the widest entry, hence " 5" under "10".
  // For 101 zeros, eight rows of twelve plus four make the first 100 items, and the last is
  // counted as "1 more item". The long multi-line string is split after each \n into quoted pieces
  // joined by " +".
  for (const Case& c : cases) EXPECT_EQ(inspect(c.input), c.expected) << c.input;
}

TEST_F(ConsoleTest, CutsStringsAfterTenThousandCharacters) {
  // 10003 characters keep the first 10000 and count the 3 cut off outside the quotes.
  EXPECT_EQ(inspect("'x'.repeat(10003)"), "'" + std::string(10000, 'x') + "'... 3 more characters");
  // Exactly 10000 characters is printed whole, so the cut begins at 10001.
  EXPECT_EQ(inspect("'x'.repeat(10000)"), "'" + std::string(10000, 'x') + "'");
  // Only nested strings are cut; console.log prints a top-level string whole.
  EXPECT_EQ(format("['x'.repeat(10003)]"), std::string(10003, 'x'));
}

TEST_F(ConsoleTest, PrintsErrorsAsTheirStack) {
  // Errors are printed as their stack, so only the start and end of the text are fixed and the
  // frames in between are not.
  std::string plain = inspect("new TypeError('boom')");
  // rfind with position 0 can only match at the start, so comparing to 0 is a prefix test.
  EXPECT_EQ(plain.rfind("TypeError: boom\n    at ", 0), 0u) << plain;
  // The frame names the file given to JS_Eval in eval.
  EXPECT_NE(plain.find("test.js"), std::string::npos) << plain;

  std::string with_props = inspect("Object.assign(new Error('x'), { code: 'E_X' })");
  EXPECT_EQ(with_props.rfind("Error: x\n    at ", 0), 0u) << with_props;
  const std::string props_tail = " {\n  code: 'E_X'\n}";
  // The size check comes first because compare throws std::out_of_range when the start position
  // lies past the end of the string.
  EXPECT_TRUE(with_props.size() > props_tail.size() &&
              with_props.compare(with_props.size() - props_tail.size(), props_tail.size(), props_tail) == 0)
      << with_props;

  // Nested, the frames are indented with the property.
  std::string nested = inspect("{ e: new RangeError('deep') }");
  // The frame lines get six spaces: the property's two of indent plus the stack's own four.
  EXPECT_EQ(nested.rfind("{\n  e: RangeError: deep\n      at ", 0), 0u) << nested;
  EXPECT_EQ(nested.substr(nested.size() - 2), "\n}") << nested;

  std::string with_cause = inspect("new Error('outer', { cause: 'why' })");
  // The cause is shown as a bracketed key after the stack, like other extra properties.
  const std::string cause_tail = " {\n  [cause]: 'why'\n}";
  EXPECT_TRUE(with_cause.size() > cause_tail.size() &&
              with_cause.compare(with_cause.size() - cause_tail.size(), cause_tail.size(), cause_tail) == 0)
      << with_cause;

  std::string subclass = inspect("new (class ValidationError extends Error {})('bad')");
  // The subclass's name replaces "Error" at the head of the stack.
  EXPECT_EQ(subclass.rfind("ValidationError: bad\n    at ", 0), 0u) << subclass;

  std::string no_stack = inspect("(() => { const e = new Error('bare'); e.stack = ''; return e; })()");
  // With the stack emptied, the error falls back to its name and message in brackets.
  EXPECT_EQ(no_stack, "[Error: bare]");
}

TEST_F(ConsoleTest, FormatsLikeUtilFormat) {
  // These cases show the specifier rules. %s inspects objects one level less deep but uses a
  // toString the object defines itself, and %d keeps BigInts and -0. %i cuts at the first
  // non-digit, and %f reads a leading number. %j prints [Circular] for a cycle, %o also shows
  // hidden properties like length, and %c swallows its argument. A missing argument leaves its
  // specifier in place, as does an unknown one like %x. Extra arguments follow, separated by
  // spaces. "%%" turns into "%" only when there are arguments to format.
  const Case cases[] = {
      {"['%s=%d', 'a', 42]", "a=42"},
      {"['%s', 'x', 'y', { z: 1 }]", "x y { z: 1 }"},
      {"['a', 'b', 1, { c: 'd' }]", "a b 1 { c: 'd' }"},
      {"[1, 'a', [2]]", "1 a [ 2 ]"},
      {"[]", ""},
      {"['%s', { a: { b: 1 } }]", "{ a: [Object] }"},
      {"['%s', [1, [2]]]", "[ 1, [Array] ]"},
      {"['%s', null]", "null"},
      {"['%s', undefined]", "undefined"},
      {"['%s', -0]", "-0"},
      {"['%s', 1n]", "1n"},
      {"['%s', Symbol('q')]", "Symbol(q)"},
      {"['%s', { toString() { return 'custom'; } }]", "custom"},
      {"['%s', new (class P { toString() { return 'from class'; } })()]", "from class"},
      {"['%d', '42']", "42"},
      {"['%d', {}]", "NaN"},
      {"['%d', 5n]", "5n"},
      {"['%d', -0]", "-0"},
      {"['%d', Symbol()]", "NaN"},
      {"['%i', '42.9px']", "42"},
      {"['%i', -3.9]", "-3"},
      {"['%i', 'x']", "NaN"},
      {"['%f', '1.5e3x']", "1500"},
      {"['%f', ' -.5']", "-0.5"},
      {"['%f', 'Infinityx']", "Infinity"},
      {"['%j', { a: [1, 'b'] }]", "{\"a\":[1,\"b\"]}"},
      {"['%j', undefined]", "undefined"},
      {"['%j', (() => { const o = {}; o.o = o; return o; })()]", "[Circular]"},
      {"['%o', [1]]", "[ 1, [length]: 1 ]"},
      {"['%O', { a: { b: { c: { d: 1 } } } }]", "{ a: { b: { c: [Object] } } }"},
      {"['%c%s', 'color: red', 'x']", "x"},
      {"['100%%', 1]", "100% 1"},
      {"['100%%']", "100%%"},
      {"['%s %s', 'a']", "a %s"},
      {"['%x %s', 1]", "%x 1"},
      {"['%s:%s', 'a', 'b', 'c']", "a:b c"},
  };
  for (const Case& c : cases) EXPECT_EQ(format(c.input), c.expected) << c.input;
}

// Exceptions thrown by script code while console.log formats must reach the script's own catch,
// even from deep inside a Map within an array.
TEST_F(ConsoleTest, ScriptExceptionsPropagateFromConsoleLog) {
  const Case cases[] = {
      {"console.log('%s', { toString() { throw new Error('from toString'); } })", "from toString"},
      {"console.log(new Proxy({}, { ownKeys() { throw new Error('from trap'); } }))", "from trap"},
      {"console.log('%j', { toJSON() { throw new Error('from toJSON'); } })", "from toJSON"},
      {"console.log([new Map([['k', { deep: new Proxy({}, { ownKeys() { throw new Error('nested'); } }) }]])])",
       "nested"},
      {"console.log('%d', { valueOf() { throw new Error('from valueOf'); } })", "from valueOf"},
  };
  for (const Case& c : cases) {
    // The try statement's completion value is either the marker or the caught message, which
    // eval_string then returns as text.
    std::string source = std::string("try { ") + c.input + "; 'no exception' } catch (e) { e.message }";
    EXPECT_EQ(eval_string(source), c.expected) << c.input;
  }
}

// log, info and debug go to stdout; error and warn go to stderr. A console.log with no arguments
// still writes a newline.
TEST_F(ConsoleTest, WritesLogToStdoutAndErrorToStderr) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  JS_FreeValue(ctx_, eval("console.log('out', 1); console.info({ a: 'b' }); console.debug('%d%%', 50);"
                          "console.error('err %s', 'x'); console.warn([1]); console.log();"));
  // Flushing first makes sure anything still held in stdio buffers reaches the capture before it
  // is read.
  std::fflush(stdout);
  std::fflush(stderr);
  std::string err = ::testing::internal::GetCapturedStderr();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "out 1\n{ a: 'b' }\n50%\n\n");
  EXPECT_EQ(err, "err x\n[ 1 ]\n");
}

TEST_F(ConsoleTest, GroupsIndentAndCountersCount) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Each group adds two spaces, on stderr as well, and to every line of a multi-line message. The
  // third groupEnd has no group left to close. countReset with no label resets "default", and
  // console.trace writes "Trace: " and the stack to stderr.
  JS_FreeValue(ctx_, eval("console.group('Outer'); console.log('a\\nb'); console.group();"
                          "console.error({ k: 1 }); console.groupEnd(); console.groupEnd(); console.groupEnd();"
                          "console.count(); console.count(); console.count('x'); console.countReset(); console.count();"
                          "console.assert(true, 'unseen'); console.assert(false, 'failed %d', 1);"
                          "console.time('t'); console.timeEnd('t'); console.timeEnd('t');"
                          "function where() { console.trace('at %s', 'here'); } where();"));
  std::fflush(stdout);
  std::fflush(stderr);
  std::string err = ::testing::internal::GetCapturedStderr();
  std::string out = ::testing::internal::GetCapturedStdout();
  // The timer's duration varies, so stdout is checked up to "t: " and, separately, for its "ms"
  // ending.
  const std::string expected_out = "Outer\n  a\n  b\ndefault: 1\ndefault: 2\nx: 1\ndefault: 1\nt: ";
  EXPECT_EQ(out.substr(0, expected_out.size()), expected_out) << out;
  // stdout ends with the timeEnd line, because the trace goes to stderr.
  EXPECT_TRUE(out.size() > 3 && out.compare(out.size() - 3, 3, "ms\n") == 0) << out;
  // "{ k: 1 }" carries four spaces, being two groups deep; the later lines carry none, since every
  // group is closed by then.
  const std::string expected_err =
      "    { k: 1 }\nAssertion failed: failed 1\nWarning: No such label 't' for console.timeEnd()\n"
      "Trace: at here\n    at where (test.js:1:";
  EXPECT_EQ(err.substr(0, expected_err.size()), expected_err) << err;
}

// time warns of a label in use; timeLog adds its other arguments and keeps the label,
// timeEnd forgets it; each warning names its own method.
TEST_F(ConsoleTest, TimeLogKeepsTheLabelAndTimeEndForgetsIt) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The second time('t') only warns and leaves the first timer running. Calling time() with no
  // label and timeEnd(undefined) both use the label "default".
  JS_FreeValue(ctx_, eval("console.time('t'); console.time('t'); console.timeLog('t', 'at %s', 'one', { a: 1 });"
                          "console.timeLog('t'); console.timeEnd('t'); console.timeLog('t'); console.timeEnd('t');"
                          "console.timeLog(); console.time(); console.timeEnd(undefined);"));
  std::fflush(stdout);
  std::fflush(stderr);
  std::string err = ::testing::internal::GetCapturedStderr();
  // Every duration becomes "Nms" so the whole output can be compared exactly.
  std::string out = std::regex_replace(::testing::internal::GetCapturedStdout(), std::regex("[0-9.]+ms"), "Nms");
  EXPECT_EQ(out, "t: Nms at one { a: 1 }\nt: Nms\nt: Nms\ndefault: Nms\n");
  EXPECT_EQ(err,
            "Warning: Label 't' already exists for console.time()\n"
            "Warning: No such label 't' for console.timeLog()\n"
            "Warning: No such label 't' for console.timeEnd()\n"
            "Warning: No such label 'default' for console.timeLog()\n");
}

// A failed assert turns its first extra argument into text as a format string: an object becomes
// "[object Object]" and 5 becomes "5". With no message only "Assertion failed" is printed, and 0
// fails the same as false.
TEST_F(ConsoleTest, AssertPutsItsFirstArgumentIntoTheTextAsNodeDoes) {
  ::testing::internal::CaptureStderr();
  JS_FreeValue(ctx_, eval("console.assert(false, { a: 1 }, 'x'); console.assert(false);"
                          "console.assert(0, 'a %s', 'b', { c: 1 }); console.assert(false, 5);"));
  std::fflush(stderr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Assertion failed: [object Object] x\nAssertion failed\nAssertion failed: a b { c: 1 }\n"
            "Assertion failed: 5\n");
}

}  // namespace
}  // namespace norv
