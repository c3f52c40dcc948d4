#!/usr/bin/env bash
# End-to-end tests of the Windows programs: builds the win32 and win64 presets and
# runs the real .exe files and norvrt.dll under Wine (the 32-bit Wine through
# qemu-i386, since this kernel runs no 32-bit code; the 64-bit one natively), with
# a private Xvfb display for norvw's message box. One line per test ("PASS name" or
# "FAIL name: why"), then "N passed, N failed"; exits non-zero on any failure.
# Usage: scripts/test_windows.sh [win32|win64 ...]   (default: both)
set -uo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
arches=("$@")
[ ${#arches[@]} -eq 0 ] && arches=(win32 win64)

passed=0
failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1: $2"; failed=$((failed + 1)); }
# check NAME COMMAND...: the command sets `why` and returns non-zero on failure.
check() {
  local name="$1"
  shift
  why=""
  if "$@"; then pass "$name"; else fail "$name" "${why:-failed}"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

"$repo/scripts/install_windows_deps.sh" || { fail setup "installing the Windows dependencies failed"; finish; }

# --- The native packing tool and run-time, for the cross-platform comparisons -------------
mkdir -p "$repo/build"
native="$repo/build/release/bin"
if [ ! -x "$native/norv_wrapper" ] || [ ! -x "$native/norv_loader" ]; then
  native="$repo/build/win-native/bin"
  echo "building the native programs in build/win-native"
  log="$repo/build/win-native.build.log"
  if ! { cmake --preset release -B "$repo/build/win-native" -DNORV_BUILD_TESTS=OFF > "$log" 2>&1 &&
         cmake --build "$repo/build/win-native" --target norv_wrapper norv_loader >> "$log" 2>&1; }; then
    tail -n 30 "$log"
    fail native-build "building the native programs failed, see build/win-native.build.log"
    finish
  fi
fi

# --- A private X display for the windowed runner ---------------------------------------------
display=""
xvfb_pid=""
wine_prefixes=()
cleanup() {
  local p
  for p in "${wine_prefixes[@]}"; do WINEPREFIX="$p" wineserver -k 2> /dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
}
trap cleanup EXIT
for n in $(seq 90 120); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1024x768x24 > /dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    xdpyinfo -display ":$n" > /dev/null 2>&1 && { display=":$n"; break; }
    kill -0 "$xvfb_pid" 2> /dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2> /dev/null
  xvfb_pid=""
done
[ -n "$display" ] || { fail xvfb "could not start Xvfb"; finish; }
export DISPLAY="$display"

# --- Helpers -----------------------------------------------------------------------------------
# run_in DIR OUT COMMAND...: runs under Wine in DIR, stdout (with CR removed) to OUT,
# stderr to OUT.err; sets `rc`.
run_in() {
  local dir="$1" out="$2"
  shift 2
  (cd "$dir" && exec "$wine" "$@") < /dev/null > "$out.raw" 2> "$out.err"
  rc=$?
  tr -d '\r' < "$out.raw" > "$out"
}
run() { run_in . "$@"; }
expect_rc() { [ "$rc" -eq "$1" ] || { why="exit code $rc, expected $1; output: $(head -c 400 "$2")"; return 1; }; }
expect_output() {
  cmp -s "$1" "$2" || { why="output differs: $(diff "$1" "$2" | head -n 8 | tr '\n' '|')"; return 1; }
}
objdump_p() { "$objdump" -p "$1"; }
imported_dlls() { objdump_p "$1" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort; }

# Only Windows' own DLLs and our runtime may be imported: no mingw run-time DLLs.
# libuv (in norvrt.dll) adds psapi, iphlpapi and userenv, all part of Windows.
system_dlls=" kernel32.dll msvcrt.dll user32.dll bcrypt.dll advapi32.dll shell32.dll ws2_32.dll psapi.dll iphlpapi.dll userenv.dll "
test_imports() {
  local file dll
  for file in norv_wrapper.exe norv_loader.exe norv_loader_static.exe norvw.exe norvrt.dll; do
    for dll in $(imported_dlls "$bin/$file"); do
      [[ "$system_dlls" == *" $dll "* ]] && continue
      [ "$dll" = norvrt.dll ] && { [ "$file" = norv_loader.exe ] || [ "$file" = norvw.exe ]; } && continue
      why="$file imports $dll"
      return 1
    done
  done
  for file in norv_loader.exe norvw.exe; do
    imported_dlls "$bin/$file" | grep -qx norvrt.dll || { why="$file does not import norvrt.dll"; return 1; }
  done
}

test_exports() {
  local names
  names="$(objdump_p "$bin/norvrt.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
           sed -n 's/^\t\[ *[0-9]*\] //p' | sort | tr '\n' ' ')"
  [ "$names" = "norv_alloc norv_get_error_msg norv_init norv_run_script norv_shutdown " ] ||
    { why="exports: $names"; return 1; }
}

test_headers() {
  local sub
  sub="$(objdump_p "$bin/norvw.exe" | sed -n 's/^Subsystem\t*//p')"
  [[ "$sub" == *"Windows GUI"* ]] || { why="norvw subsystem: $sub"; return 1; }
  for f in norv_wrapper.exe norv_loader.exe norv_loader_static.exe; do
    sub="$(objdump_p "$bin/$f" | sed -n 's/^Subsystem\t*//p')"
    [[ "$sub" == *"Windows CUI"* ]] || { why="$f subsystem: $sub"; return 1; }
  done
  # Room below the runtime's JavaScript stack limit.
  local stack
  for f in norv_loader.exe norv_loader_static.exe norvw.exe; do
    stack="$(objdump_p "$bin/$f" | sed -n 's/^SizeOfStackReserve\t*//p')"
    [ $((16#$stack)) -ge 8388608 ] || { why="$f stack reserve 0x$stack"; return 1; }
  done
  # Stripped when linked: no symbol table left.
  for f in norv_wrapper.exe norv_loader.exe norv_loader_static.exe norvw.exe norvrt.dll; do
    "$objdump" -t "$bin/$f" 2>&1 | grep -q 'no symbols' || { why="$f is not stripped"; return 1; }
  done
}

test_package() {
  local zip="$repo/build/$arch/norv-$arch.zip" listing expected
  [ -f "$zip" ] || { why="no $zip"; return 1; }
  listing="$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')"
  expected="README.md norv_loader.exe norv_loader_static.exe norv_wrapper.exe norvrt.dll norvw.exe "
  [ -f "$repo/LICENSE" ] && expected="LICENSE $expected"
  [ "$listing" = "$expected" ] || { why="zip holds: $listing"; return 1; }
}

# An application of several modules in sub-folders, with bytes outside ASCII that must
# reach the output untouched, ending with process.exit(3).
make_app() {
  mkdir -p "$1/lib/deep"
  cat > "$1/app.js" <<'JS'
const util = require('./lib/util');
const { twice } = require('./lib/deep/math');
console.log(util.greet('wine'));
console.log('twice 21 = ' + twice(21));
console.log(util.accents);
process.exit(3);
console.log('not reached');
JS
  cat > "$1/lib/util.js" <<'JS'
exports.greet = (who) => 'hello, ' + who;
exports.accents = 'd\u00e9j\u00e0 vu: ' + 'déjà vu';
JS
  cat > "$1/lib/deep/math.js" <<'JS'
module.exports.twice = (n) => 2 * n;
JS
  printf 'hello, wine\ntwice 21 = 42\ndéjà vu: déjà vu\n' > "$1.expected"
}

test_pack_under_wine() {
  local d="$work/pack"
  mkdir -p "$d"
  cp "$bin/norv_wrapper.exe" "$bin/norv_loader.exe" "$d/"
  make_app "$d/app"
  # The default loader is norv_loader.exe in the current folder.
  run_in "$d" "$d/wrapper.out" norv_wrapper.exe app/app.js app.exe
  expect_rc 0 "$d/wrapper.out" || return 1
  [ -s "$d/app.exe" ] || { why="no app.exe; wrapper said: $(cat "$d/wrapper.out" "$d/wrapper.out.err")"; return 1; }
  # The head of the packed file is the loader, byte for byte.
  cmp -s -n "$(stat -c %s "$bin/norv_loader.exe")" "$bin/norv_loader.exe" "$d/app.exe" ||
    { why="the packed file does not start with the loader"; return 1; }
}

# The packed file runs from another folder with only norvrt.dll beside it.
test_packed_runs() {
  local d="$work/run"
  mkdir -p "$d"
  cp "$work/pack/app.exe" "$bin/norvrt.dll" "$d/"
  run "$d/out" "$d/app.exe"
  expect_rc 3 "$d/out" && expect_output "$work/pack/app.expected" "$d/out"
}

# The same app packed by the native tool with the Windows loader is the same file as
# the one packed under Wine, and runs. Module order follows each folder's listing,
# which differs between Linux and Wine (Wine sorts, ext4 does not), so this app has
# one module besides the main module, and the comparison cannot depend on it.
test_packed_on_linux() {
  local d="$work/native-pack"
  mkdir -p "$d/wine" "$d/linux" "$d/app/lib"
  echo "console.log(require('./lib/answer').answer); process.exitCode = 4;" > "$d/app/main.js"
  echo "exports.answer = 'forty-two';" > "$d/app/lib/answer.js"
  printf 'forty-two\n' > "$d/expected"
  cp "$bin/norv_wrapper.exe" "$bin/norv_loader.exe" "$d/wine/"
  run_in "$d/wine" "$d/wine.out" norv_wrapper.exe -l norv_loader.exe ../app/main.js main.exe
  expect_rc 0 "$d/wine.out" || return 1
  (cd "$d/linux" && "$native/norv_wrapper" -l "$bin/norv_loader.exe" ../app/main.js main.exe > ../linux.out 2>&1) ||
    { why="native norv_wrapper: $(cat "$d/linux.out")"; return 1; }
  cmp -s "$d/linux/main.exe" "$d/wine/main.exe" ||
    { why="differs from the file packed under Wine: $(cmp "$d/linux/main.exe" "$d/wine/main.exe" 2>&1)"; return 1; }
  cp "$bin/norvrt.dll" "$d/linux/"
  run "$d/out" "$d/linux/main.exe"
  expect_rc 4 "$d/out" && expect_output "$d/expected" "$d/out"
}

# File names reach the index as 8-bit strings in the process's ANSI code page (1252 in
# Wine's default set-up): "café" is stored with the single byte E9.
test_ansi_module_names() {
  local d="$work/ansi"
  mkdir -p "$d/app/lib"
  echo "console.log('main');" > "$d/app/app.js"
  echo "exports.x = 1;" > "$d/app/lib/café.js"
  cp "$bin/norv_wrapper.exe" "$bin/norv_loader.exe" "$d/"
  run_in "$d" "$d/out" norv_wrapper.exe app/app.js app.exe
  expect_rc 0 "$d/out" || return 1
  LC_ALL=C grep -aq "/lib/caf$(printf '\xe9')" "$d/app.exe" ||
    { why="no /lib/caf\\xE9 in the index: $(tail -c 40 "$d/app.exe" | od -An -c | tr -s ' \n' ' ')"; return 1; }
}

# No best-fit mapping: a name the code page cannot spell gets the default character
# "?" (not "l" for "ł"), so the file cannot be opened under its 8-bit name.
test_no_best_fit() {
  local d="$work/best-fit"
  mkdir -p "$d/app/lib"
  echo "console.log('main');" > "$d/app/app.js"
  echo "exports.x = 1;" > "$d/app/lib/zł.js"
  cp "$bin/norv_wrapper.exe" "$bin/norv_loader.exe" "$d/"
  run_in "$d" "$d/out" norv_wrapper.exe app/app.js app.exe
  expect_rc 255 "$d/out" || return 1
  grep -Eq '^Could not find file .*lib.z\?\.js$' "$d/out" || { why="output: $(cat "$d/out")"; return 1; }
}

# Folder names outside ASCII travel as ANSI strings too: the loader finds its own file
# through GetModuleFileNameA, and norvw's runtime opens the script and its modules.
test_ansi_folders() {
  local d="$work/déjà vu"
  mkdir -p "$d/scripts/lib"
  cp "$work/pack/app.exe" "$bin/norvrt.dll" "$bin/norvw.exe" "$d/"
  run_in "$d" "$work/ansi-folder.out" app.exe
  expect_rc 3 "$work/ansi-folder.out" || return 1
  expect_output "$work/pack/app.expected" "$work/ansi-folder.out" || return 1
  echo "process.exitCode = require('./lib/five').five;" > "$d/scripts/main.js"
  echo "exports.five = 5;" > "$d/scripts/lib/five.js"
  run_in "$d" "$work/ansi-folder-norvw.out" norvw.exe scripts/main.js
  expect_rc 5 "$work/ansi-folder-norvw.out"
}

# pack_and_run NAME SCRIPT: packs the one-module app SCRIPT with the native tool and
# runs it under Wine and natively; output in $work/NAME/{wine,native}.
pack_and_run() {
  local d="$work/$1"
  mkdir -p "$d/app"
  printf '%s\n' "$2" > "$d/app/main.js"
  "$native/norv_wrapper" -l "$bin/norv_loader.exe" "$d/app/main.js" "$d/main.exe" > /dev/null &&
    "$native/norv_wrapper" -l "$native/norv_loader" "$d/app/main.js" "$d/main-native" > /dev/null ||
    { why="packing failed"; return 1; }
  cp "$bin/norvrt.dll" "$native/libnorvrt.so" "$d/"
  (cd "$d" && ./main-native > native < /dev/null 2> native.err)
  native_rc=$?
  run "$d/wine" "$d/main.exe"
}

test_failing_script() {
  pack_and_run failing "function fail() { throw new Error('boom in main'); }
console.log('before');
fail();" || return 1
  expect_rc 255 "$work/failing/wine" || return 1
  grep -q 'boom in main' "$work/failing/wine" || { why="no message: $(cat "$work/failing/wine")"; return 1; }
  expect_output "$work/failing/native" "$work/failing/wine"
}

# crypto on CNG and zlib linked in: known answers, random values, a gzip round
# trip with the sync and callback forms; the same lines as the native build.
test_crypto_zlib() {
  pack_and_run crypto "const crypto = require('crypto');
const zlib = require('zlib');
for (const a of ['md5', 'sha1', 'sha256', 'sha384', 'sha512']) console.log(a, crypto.createHash(a).update('abc').digest('hex'));
console.log('hmac', crypto.createHmac('sha256', 'Jefe').update('what do ya want for nothing?').digest('hex'));
console.log('pbkdf2', crypto.pbkdf2Sync('password', 'salt', 4096, 20, 'sha1').toString('hex'));
const h = crypto.createHash('sha1').update('ab');
const copy = h.copy();
console.log('copy', h.update('c').digest('hex') === copy.update('c').digest('hex'));
const uuids = new Set(Array.from({ length: 50 }, () => crypto.randomUUID()));
console.log('uuid', uuids.size, [...uuids].every((u) => /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\$/.test(u)));
console.log('random', crypto.randomBytes(16).length, crypto.randomBytes(16).equals(crypto.randomBytes(16)));
const big = Buffer.alloc(3 << 20, 'norv gzip round trip ');
const gz = zlib.gzipSync(big);
console.log('gzip', zlib.gunzipSync(gz).equals(big), gz.length < big.length / 10, zlib.crc32(big));
zlib.gzip(big, (e, out) => zlib.gunzip(out, (e2, back) => console.log('gzip callbacks', e, e2, back.equals(big))));" || return 1
  expect_rc 0 "$work/crypto/wine" || return 1
  grep -qx 'sha256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad' "$work/crypto/wine" ||
    { why="no sha256 vector: $(head -c 400 "$work/crypto/wine")"; return 1; }
  grep -qx 'pbkdf2 4b007901b765489abead49d926f721d065a429c1' "$work/crypto/wine" ||
    { why="no pbkdf2 vector: $(head -c 400 "$work/crypto/wine")"; return 1; }
  expect_output "$work/crypto/native" "$work/crypto/wine"
}

test_deep_recursion() {
  local kind
  # The runtime uses the 8 MiB the loader reserves: at least 10,000 frames of a
  # one-argument function, then the stack error.
  pack_and_run recursion "let depth = 0;
function down(n) { depth = n; return n === 0 ? 0 : 1 + down(n + 1); }
try { down(1); } catch (e) { console.log(depth >= 10000 ? 'deep enough' : 'only ' + depth); }
down(1);" || return 1
  expect_rc 255 "$work/recursion/wine" || return 1
  [ "$(head -n 1 "$work/recursion/wine")" = "deep enough" ] ||
    { why="depth: $(head -n 1 "$work/recursion/wine")"; return 1; }
  grep -Eq 'RangeError|InternalError' "$work/recursion/wine" ||
    { why="no stack error: $(head -c 400 "$work/recursion/wine")"; return 1; }
  # Native frames between the script's frames use more of the machine stack.
  pack_and_run recursion-native "function down(n) { return [n + 1].map(down)[0]; }
down(1);" || return 1
  expect_rc 255 "$work/recursion-native/wine" || return 1
  grep -Eq 'RangeError|InternalError' "$work/recursion-native/wine" ||
    { why="no stack error: $(head -c 400 "$work/recursion-native/wine")"; return 1; }
}

# Timers, immediates, ticks and promise jobs on libuv's Windows loop, in the order
# the native build (and node) runs them.
test_event_loop() {
  pack_and_run event-loop "const log = [];
setTimeout(() => {
  setTimeout(() => log.push('timeout'), 0);
  setImmediate(() => { log.push('immediate'); process.nextTick(() => log.push('immediate tick')); });
  Promise.resolve().then(() => log.push('promise'));
  process.nextTick(() => log.push('tick'));
  log.push('sync');
}, 1);
const start = Date.now();
let n = 0;
const iv = setInterval(() => {
  if (++n < 3) return;
  clearInterval(iv);
  log.push('interval x3');
  setTimeout(() => { console.log(log.join(', ')); console.log(Date.now() - start >= 15); }, 1);
}, 5);
setTimeout(() => log.push('never'), 100000).unref();
process.on('beforeExit', () => { if (!globalThis.once) { globalThis.once = 1; console.log('beforeExit'); } });" || return 1
  expect_rc 0 "$work/event-loop/wine" || return 1
  printf 'sync, tick, promise, immediate, immediate tick, timeout, interval x3\ntrue\nbeforeExit\n' > "$work/event-loop/expected"
  expect_output "$work/event-loop/expected" "$work/event-loop/wine" &&
    expect_output "$work/event-loop/native" "$work/event-loop/wine"
}

# fs through libuv: file names outside ASCII are UTF-8 strings to scripts, as on Linux.
test_fs_utf8_paths() {
  pack_and_run fs "const fs = require('fs');
const path = require('path');
const dir = path.join(path.dirname(process.argv[0]), 'files');
const name = path.join(dir, 'zażółć-ファイル.txt');
console.log(fs.mkdirSync(path.join(dir, 'a', 'b'), { recursive: true }) === dir);
fs.writeFileSync(name, 'é\\n');
console.log(fs.readFileSync(name, 'utf8') === 'é\\n', fs.statSync(name).size, fs.existsSync(name));
console.log(fs.readdirSync(dir).join());
fs.renameSync(name, name + '2');
console.log(fs.existsSync(name), fs.existsSync(name + '2'));
try { fs.readFileSync(path.join(dir, 'missing.txt')); } catch (e) { console.log(e.code, e.syscall); }
fs.promises.readFile(name + '2', 'utf8').then((text) => {
  console.log('promise', text === 'é\\n');
  fs.rmSync(dir, { recursive: true });
  console.log(fs.existsSync(dir));
});" || return 1
  expect_rc 0 "$work/fs/wine" || return 1
  grep -q '^false$' "$work/fs/wine" || { why="output: $(head -c 400 "$work/fs/wine")"; return 1; }
  expect_output "$work/fs/native" "$work/fs/wine"
}

# A packed command-line tool of two modules: reads the file named on its command
# line, upper-cases it through a Transform stream into another file, shows it
# through the shell (cmd.exe under Wine), passes awkward arguments to a child
# (itself) through libuv's quoting, and reports a missing program as Node does.
test_packed_cli() {
  local d="$work/cli"
  mkdir -p "$d/app/lib"
  cat > "$d/app/main.js" <<'JS'
const fs = require('fs');
const { Transform, pipeline } = require('stream');
const cp = require('child_process');
const { upcase } = require('./lib/upcase');
const args = process.argv.slice(2);
if (args[0] === '--echo') {
  console.log(JSON.stringify(args.slice(1)));
  process.exit(0);
}
const [input, output] = args;
pipeline(fs.createReadStream(input), new Transform({ transform: upcase }), fs.createWriteStream(output), (err) => {
  if (err) {
    console.log(`cannot convert: ${err.code}`);
    process.exitCode = 2;
    return;
  }
  cp.exec(process.platform === 'win32' ? `type ${output}` : `cat ${output}`, (error, stdout) => {
    console.log(`shell saw: ${error ? error.message : stdout.trim()}`);
    const echoed = cp.execFileSync(process.argv[0], ['--echo', 'a b', 'c"d', 'e\\', ''], { encoding: 'utf8' });
    console.log(`arguments: ${echoed.trim()}`);
    const missing = cp.spawnSync('no-such-program-x');
    console.log(`missing: ${missing.error.code} ${missing.error.syscall}`);
  });
});
JS
  cat > "$d/app/lib/upcase.js" <<'JS'
exports.upcase = (chunk, encoding, callback) => callback(null, chunk.toString().toUpperCase());
JS
  "$native/norv_wrapper" -l "$bin/norv_loader.exe" "$d/app/main.js" "$d/upcase.exe" > /dev/null &&
    "$native/norv_wrapper" -l "$native/norv_loader" "$d/app/main.js" "$d/upcase-native" > /dev/null ||
    { why="packing failed"; return 1; }
  cp "$bin/norvrt.dll" "$native/libnorvrt.so" "$d/"
  printf 'hello wine\n' > "$d/in.txt"
  (cd "$d" && ./upcase-native in.txt native-out.txt > native < /dev/null 2> native.err)
  run_in "$d" "$d/wine" upcase.exe in.txt out.txt
  expect_rc 0 "$d/wine" || return 1
  printf 'shell saw: HELLO WINE\narguments: ["a b","c\\"d","e\\\\",""]\nmissing: ENOENT spawnSync no-such-program-x\n' > "$d/expected"
  expect_output "$d/expected" "$d/wine" && expect_output "$d/native" "$d/wine" || return 1
  run_in "$d" "$d/missing" upcase.exe none.txt out.txt
  expect_rc 2 "$d/missing" || return 1
  [ "$(cat "$d/missing")" = "cannot convert: ENOENT" ] || { why="missing input: $(cat "$d/missing")"; return 1; }
}

test_loader_alone() {
  local d="$work/loader-alone"
  mkdir -p "$d"
  cp "$bin/norv_loader.exe" "$bin/norvrt.dll" "$d/"
  run "$d/out" "$d/norv_loader.exe"
  printf 'Could not find index.\nCould not find index\n' > "$d/expected"
  expect_rc 255 "$d/out" && expect_output "$d/expected" "$d/out"
}

# The size limits of the 32-bit files (other targets only for the record): the loader
# heads every packed executable, and the runtime ships with every app (alone, or
# inside the one-file loader). The runtime's limit moved from 1,500,000 when it
# took in the rest of Node's modules (vm, v8, module's hooks, perf_hooks'
# timeline and histograms: 46 KB of the i686 DLL).
test_sizes() {
  local f size limit
  for f in norv_loader.exe:250000 norvrt.dll:1600000 norv_loader_static.exe:1700000; do
    size="$(stat -c %s "$bin/${f%%:*}")"
    limit="${f##*:}"
    echo "  ${f%%:*}: $size bytes (limit $limit)"
    [ "$size" -le "$limit" ] || { why="${f%%:*} is $size bytes, over $limit"; return 1; }
  done
}

# A throw-away code-signing certificate, made once per run.
make_certificate() {
  [ -f "$work/cert/cert.pem" ] && return
  mkdir -p "$work/cert"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=norv test signer" \
    -keyout "$work/cert/key.pem" -out "$work/cert/cert.pem" > "$work/cert/openssl.log" 2>&1
}
sign_file() {
  osslsigncode sign -certs "$work/cert/cert.pem" -key "$work/cert/key.pem" -n "norv test" \
    -in "$1" -out "$2" > "$2.sign.log" 2>&1
}
verify_file() { osslsigncode verify -CAfile "$work/cert/cert.pem" -in "$1" > "$1.verify.log" 2>&1; }

# Signing appends a certificate table after the trailer; the signed app still runs,
# the signature covers the whole app, and changing one byte of a module breaks it.
test_signed() {
  local d="$work/signed"
  mkdir -p "$d"
  make_certificate || { why="openssl: $(cat "$work/cert/openssl.log")"; return 1; }
  sign_file "$work/pack/app.exe" "$d/app.exe" || { why="sign: $(cat "$d/app.exe.sign.log")"; return 1; }
  verify_file "$d/app.exe" || { why="verify: $(tail -n 5 "$d/app.exe.verify.log" | tr '\n' '|')"; return 1; }
  cp "$bin/norvrt.dll" "$d/"
  run "$d/out" "$d/app.exe"
  expect_rc 3 "$d/out" && expect_output "$work/pack/app.expected" "$d/out" || return 1
  # One byte of lib/util.js, after signing.
  LC_ALL=C sed 's/hello, /hellO, /' "$d/app.exe" > "$d/changed.exe"
  cmp -s "$d/app.exe" "$d/changed.exe" && { why="the module text was not found"; return 1; }
  [ "$(stat -c %s "$d/changed.exe")" = "$(stat -c %s "$d/app.exe")" ] || { why="sed changed the size"; return 1; }
  if verify_file "$d/changed.exe"; then why="verify accepts a changed module"; return 1; fi
}

# A loader signed before packing carries its table in the head of the packed file,
# where the security directory still points: the loader reads the trailer at the end.
test_signed_loader() {
  local d="$work/signed-loader"
  mkdir -p "$d"
  make_certificate || { why="openssl: $(cat "$work/cert/openssl.log")"; return 1; }
  sign_file "$bin/norv_loader.exe" "$d/norv_loader.exe" || { why="sign: $(cat "$d/norv_loader.exe.sign.log")"; return 1; }
  "$native/norv_wrapper" -l "$d/norv_loader.exe" "$work/pack/app/app.js" "$d/app.exe" > "$d/pack.out" ||
    { why="packing: $(cat "$d/pack.out")"; return 1; }
  cp "$bin/norvrt.dll" "$d/"
  run "$d/out" "$d/app.exe"
  expect_rc 3 "$d/out" && expect_output "$work/pack/app.expected" "$d/out"
}

# The loader with the runtime linked in: the packed file alone in an empty folder.
test_one_file() {
  local d="$work/one-file"
  mkdir -p "$d/pack" "$d/alone"
  "$native/norv_wrapper" -l "$bin/norv_loader_static.exe" "$work/pack/app/app.js" "$d/pack/app.exe" \
    > "$d/pack.out" || { why="packing: $(cat "$d/pack.out")"; return 1; }
  cp "$d/pack/app.exe" "$d/alone/"
  run "$d/out" "$d/alone/app.exe"
  expect_rc 3 "$d/out" && expect_output "$work/pack/app.expected" "$d/out" || return 1
  [ "$(ls -A "$d/alone")" = "app.exe" ] || { why="the folder holds $(ls -A "$d/alone" | tr '\n' ' ')"; return 1; }
  # Same messages and exit codes as the other loader.
  cp "$bin/norv_loader_static.exe" "$d/alone/loader.exe"
  run "$d/alone-out" "$d/alone/loader.exe"
  printf 'Could not find index.\nCould not find index\n' > "$d/alone-expected"
  expect_rc 255 "$d/alone-out" && expect_output "$d/alone-expected" "$d/alone-out" || return 1
  "$native/norv_wrapper" -l "$bin/norv_loader_static.exe" "$work/failing/app/main.js" "$d/failing.exe" \
    > /dev/null || { why="packing the failing script"; return 1; }
  run "$d/failing" "$d/failing.exe"
  expect_rc 255 "$d/failing" && expect_output "$work/failing/wine" "$d/failing"
}

# Text outside ASCII (and outside the ANSI and OEM code pages). A console gets it as
# UTF-16 and shows it as such (here through Wine's console on a pseudo-terminal, which
# shows it in UTF-8); a file gets the UTF-8 bytes, with the C run-time's CRLF.
unicode_script="console.log('d\u00e9j\u00e0 vu \u2713 \u65e5\u672c \u017c\u00f3\u0142w');
console.error('b\u0142\u0105d \u00e9');
process.stdout.write('\u00e9\u00e8\n');
console.log(JSON.stringify(process.argv.slice(2)), process.env.NORV_TEXT);"

test_console_unicode() {
  local d="$work/unicode"
  pack_and_run unicode "$unicode_script" || return 1
  LANG=C.UTF-8 NORV_TEXT="$(printf '\u00e4rger')" script -qec "'$wine' '$d/main.exe'" /dev/null \
    < /dev/null > "$d/tty.raw" 2>&1
  # Wine's console adds cursor escapes and CRs.
  sed -e 's/\x1b\[[?0-9;]*[a-zA-Z]//g' -e 's/\r//g' "$d/tty.raw" > "$d/tty"
  local line
  for line in 'déjà vu ✓ 日本 żółw' 'błąd é' 'éè' '[] ärger'; do
    grep -qxF "$line" "$d/tty" || { why="no line '$line' on the console: $(tr '\n' '|' < "$d/tty")"; return 1; }
  done
}

test_redirected_unicode() {
  local d="$work/unicode-file"
  mkdir -p "$d"
  cp "$work/unicode/main.exe" "$bin/norvrt.dll" "$d/"
  (cd "$d" && NORV_TEXT="$(printf '\u00e4rger')" exec "$wine" main.exe) < /dev/null > "$d/out.bin" 2> "$d/err.bin"
  printf 'd\xc3\xa9j\xc3\xa0 vu \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac \xc5\xbc\xc3\xb3\xc5\x82w\r\n\xc3\xa9\xc3\xa8\r\n[] \xc3\xa4rger\r\n' > "$d/out.expected"
  printf 'b\xc5\x82\xc4\x85d \xc3\xa9\r\n' > "$d/err.expected"
  cmp -s "$d/out.expected" "$d/out.bin" || { why="stdout bytes: $(od -An -tx1 "$d/out.bin" | tr -s ' \n' ' ')"; return 1; }
  cmp -s "$d/err.expected" "$d/err.bin" || { why="stderr bytes: $(od -An -tx1 "$d/err.bin" | tr -s ' \n' ' ')"; return 1; }
}

# Arguments outside the ANSI code page reach process.argv intact.
test_unicode_arguments() {
  local d="$work/unicode-args"
  mkdir -p "$d"
  cp "$work/unicode/main.exe" "$bin/norvrt.dll" "$d/"
  (cd "$d" && exec "$wine" main.exe 'ärger' '日本' 'żółw x' '') < /dev/null > "$d/out.raw" 2> /dev/null
  tr -d '\r' < "$d/out.raw" | sed -n 3p > "$d/out"
  printf '["ärger","日本","żółw x",""] undefined\n' > "$d/expected"
  expect_output "$d/expected" "$d/out"
}

# A packed app using a package with "exports" and a JSON module; paths it sees are
# Windows paths in the executable's folder.
test_packed_package_app() {
  local d="$work/package-app"
  mkdir -p "$d/app/node_modules/pkg/lib" "$d/run"
  cat > "$d/app/main.js" <<'JS'
const pkg = require('pkg');
const data = require('./data.json');
console.log(pkg, require('pkg/feature'), data.answer, require('./data') === data);
try { require('pkg/lib/hidden.js'); } catch (e) { console.log(e.code); }
console.log(__filename.slice(__dirname.length), require.resolve('pkg').slice(__dirname.length));
JS
  echo '{ "answer": 42 }' > "$d/app/data.json"
  cat > "$d/app/node_modules/pkg/package.json" <<'JSON'
{ "name": "pkg", "exports": { ".": { "import": "./lib/esm.mjs", "require": "./lib/main.cjs" },
                              "./feature": "./lib/feature.js" } }
JSON
  echo "module.exports = 'pkg main';" > "$d/app/node_modules/pkg/lib/main.cjs"
  echo "module.exports = 'pkg feature';" > "$d/app/node_modules/pkg/lib/feature.js"
  echo "module.exports = 'hidden';" > "$d/app/node_modules/pkg/lib/hidden.js"
  "$native/norv_wrapper" -l "$bin/norv_loader.exe" --module-files "$d/app/main.js" "$d/run/main.exe" > /dev/null ||
    { why="packing failed"; return 1; }
  cp "$bin/norvrt.dll" "$d/run/"
  printf 'pkg main pkg feature 42 true\nERR_PACKAGE_PATH_NOT_EXPORTED\n\\main.js \\node_modules\\pkg\\lib\\main.cjs\n' \
    > "$d/expected"
  run "$d/out" "$d/run/main.exe"
  expect_rc 0 "$d/out" && expect_output "$d/expected" "$d/out"
}

# "\" separates on Windows: a loose script cannot reach a file outside its app's
# folder through it, and finds its own files with it.
test_norvw_backslash() {
  local d="$work/backslash"
  mkdir -p "$d/app/lib"
  cp "$bin/norvw.exe" "$bin/norvrt.dll" "$d/"
  echo '{}' > "$d/app/package.json"
  echo "module.exports = 'outside';" > "$d/x.js"
  echo "module.exports = 'outside';" > "$work/x.js"
  echo "module.exports = 'inside';" > "$d/app/lib/ok.js"
  cat > "$d/app/main.js" <<'JS'
const show = (s) => { try { console.log(require(s)); } catch (e) { console.log(e.code); } };
show('.\\lib\\ok');
show('./..\\x');
show('./..\\..\\x');
show('.\\lib\\..\\..\\x');
JS
  printf 'inside\nMODULE_NOT_FOUND\nMODULE_NOT_FOUND\nMODULE_NOT_FOUND\n' > "$d/expected"
  run_in "$d" "$d/out" norvw.exe app/main.js
  expect_rc 0 "$d/out" && expect_output "$d/expected" "$d/out"
}

# norvw copied beside norvrt.dll and a script folder.
setup_norvw() {
  local d="$work/norvw"
  [ -d "$d" ] && return
  mkdir -p "$d/scripts/lib"
  cp "$bin/norvw.exe" "$bin/norvrt.dll" "$d/"
  cat > "$d/scripts/ok.js" <<'JS'
const { seven } = require('./lib/seven');
console.log('ran with ' + seven());
process.exitCode = seven();
JS
  echo 'exports.seven = () => 7;' > "$d/scripts/lib/seven.js"
  cat > "$d/scripts/bad.js" <<'JS'
function fail() { throw new Error('boom in norvw'); }
fail();
JS
}

error_windows() { xdotool search --onlyvisible --name '^Error$' 2> /dev/null || true; }

test_norvw_usage() {
  setup_norvw
  local d="$work/norvw"
  run "$d/usage" "$d/norvw.exe"
  expect_rc 0 "$d/usage" || return 1
  grep -Eq '^Usage: .*norvw(\.exe)? FILENAME$' "$d/usage" || { why="usage: $(cat "$d/usage")"; return 1; }
}

test_norvw_runs() {
  setup_norvw
  local d="$work/norvw"
  run_in "$d/scripts" "$d/ok" ../norvw.exe ok.js
  expect_rc 7 "$d/ok" || return 1
  [ -z "$(error_windows)" ] || { why="a message box is open"; return 1; }
  # No console, but redirected standard output still receives the script's output.
  [ "$(cat "$d/ok")" = "ran with 7" ] || { why="output: $(cat "$d/ok")"; return 1; }
}

# A failing script shows one message box titled "Error" with the runtime's message;
# norvw exits with -1 once the box is closed.
test_norvw_error_box() {
  setup_norvw
  local d="$work/norvw" pid ids id i shot="$repo/build/$arch/norvw-error.png"
  (cd "$d/scripts" && WINEDEBUG=-all,trace+msgbox exec "$wine" ../norvw.exe bad) \
    < /dev/null > "$d/bad.out" 2> "$d/bad.trace" &
  pid=$!
  for i in $(seq 1 300); do
    ids="$(error_windows)"
    [ -n "$ids" ] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.2
  done
  if [ -z "$ids" ]; then
    wait "$pid"
    why="no message box (exit code $?)"
    return 1
  fi
  sleep 0.5
  ids="$(error_windows)"
  [ "$(echo "$ids" | wc -l)" -eq 1 ] || { why="$(echo "$ids" | wc -l) message boxes"; kill "$pid"; return 1; }
  # A screenshot once the box has stopped drawing.
  local last="" now
  for i in $(seq 1 20); do
    now="$(import -window root rgb:- 2> /dev/null | md5sum)"
    [ "$now" = "$last" ] && break
    last="$now"
    sleep 0.25
  done
  import -window root "$shot" 2> /dev/null
  xdotool key --window "$ids" Return 2> /dev/null
  for i in $(seq 1 150); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2> /dev/null; then
    why="norvw still running after the box was closed (another box: $(error_windows))"
    kill "$pid"
    return 1
  fi
  wait "$pid"
  rc=$?
  tr -d '\r' < "$d/bad.out" > "$d/bad.out.txt"
  expect_rc 255 "$d/bad.out.txt" || return 1
  [ "$(grep -c 'MSGBOX_OnInit' "$d/bad.trace")" -eq 1 ] ||
    { why="$(grep -c 'MSGBOX_OnInit' "$d/bad.trace") boxes traced"; return 1; }
  grep 'MSGBOX_OnInit' "$d/bad.trace" | grep -q 'boom in norvw' ||
    { why="box text: $(grep 'MSGBOX_OnInit' "$d/bad.trace")"; return 1; }
}

# --- One architecture ---------------------------------------------------------------------------
suite() {
  arch="$1"
  case "$arch" in
    win32) wine=wine; winearch=win32; objdump=i686-w64-mingw32-objdump ;;
    win64) wine=/usr/lib/wine/wine64; winearch=win64; objdump=x86_64-w64-mingw32-objdump ;;
    *) fail "$arch" "unknown architecture"; return ;;
  esac
  bin="$repo/build/$arch/bin"
  work="$repo/build/$arch/wine-tests"

  echo "building preset $arch ($SECONDS s)"
  if ! { cmake --preset "$arch" > "$repo/build/$arch.configure.log" 2>&1 &&
         cmake --build --preset "$arch" --target all package > "$repo/build/$arch.build.log" 2>&1; }; then
    fail "$arch build" "see build/$arch.configure.log and build/$arch.build.log"
    tail -n 30 "$repo/build/$arch.build.log" 2> /dev/null
    return
  fi
  pass "$arch build"

  export WINEARCH="$winearch" WINEPREFIX="$repo/build/$arch/wine-prefix" WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wine_prefixes+=("$WINEPREFIX")
  if ! { "$wine" wineboot --init > /dev/null 2>&1 && wineserver -w && wineserver -p 600; }; then
    fail "$arch wine prefix" "wineboot failed in $WINEPREFIX"
    return
  fi

  rm -rf "$work"
  mkdir -p "$work"
  echo "testing $arch under $wine ($SECONDS s)"
  check "$arch imports only system DLLs and norvrt.dll" test_imports
  check "$arch norvrt.dll exports the five functions" test_exports
  check "$arch subsystems, loader stack, stripped" test_headers
  check "$arch package zip" test_package
  check "$arch pack under Wine" test_pack_under_wine
  check "$arch packed exe runs with norvrt.dll beside it" test_packed_runs
  check "$arch packed on Linux, identical and runs" test_packed_on_linux
  check "$arch module names in the ANSI code page" test_ansi_module_names
  check "$arch programs in a folder named outside ASCII" test_ansi_folders
  check "$arch no best-fit mapping of file names" test_no_best_fit
  check "$arch failing script exits -1 with the message" test_failing_script
  check "$arch crypto on CNG and zlib" test_crypto_zlib
  check "$arch deep recursion: 10,000 frames, then a stack error" test_deep_recursion
  check "$arch event loop on libuv" test_event_loop
  check "$arch packed tool: files, a Transform stream, child processes" test_packed_cli
  check "$arch loader alone finds no index" test_loader_alone
  [ "$arch" = win32 ] && check "$arch file sizes within their limits" test_sizes
  check "$arch signed packed exe verifies, runs, and a changed module breaks it" test_signed
  check "$arch packed behind a signed loader runs" test_signed_loader
  check "$arch one-file app runs alone in a folder" test_one_file
  check "$arch non-ASCII text on the console" test_console_unicode
  check "$arch non-ASCII text redirected to files" test_redirected_unicode
  check "$arch non-ASCII arguments in process.argv" test_unicode_arguments
  check "$arch packed app with a package's exports and a JSON module" test_packed_package_app
  check "$arch norvw: backslashes separate and cannot leave the app's folder" test_norvw_backslash
  check "$arch fs with file names outside ASCII" test_fs_utf8_paths
  check "$arch norvw usage line" test_norvw_usage
  check "$arch norvw runs a script" test_norvw_runs
  check "$arch norvw error message box" test_norvw_error_box
  WINEPREFIX="$WINEPREFIX" wineserver -k 2> /dev/null
}

for a in "${arches[@]}"; do suite "$a"; done
finish
