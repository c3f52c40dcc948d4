#!/bin/sh
# Times fs against node: readFileSync of a 100 MiB file, 10,000 statSync
# calls, a 100 MiB createReadStream piped to a write stream; and a 10 MiB
# packed asset read through fs against the same bytes read from disk.
# Usage: bench/fs/run.sh [build-dir]   (default build/release; needs hyperfine and node)
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$repo/build/release}"
bin="$build/bin"
[ -x "$bin/norvw" ] && [ -x "$bin/norv_wrapper" ] || { echo "build norvw and norv_wrapper first" >&2; exit 1; }

work=$(mktemp -d /tmp/norv-fs-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

head -c 104857600 /dev/urandom > "$work/big.bin"
cat > "$work/readfile.js" <<JS
const fs = require('fs');
console.log(fs.readFileSync('$work/big.bin').length);
JS
cat > "$work/stat.js" <<JS
const fs = require('fs');
let size = 0;
for (let i = 0; i < 10000; i++) size += fs.statSync('$work/big.bin').size;
console.log(size);
JS
cat > "$work/pipe.js" <<JS
const fs = require('fs');
fs.createReadStream('$work/big.bin').pipe(fs.createWriteStream('$work/copy.bin'))
  .on('finish', () => console.log(fs.statSync('$work/copy.bin').size));
JS

# The same app packed twice: one reads its packed asset, the other the same
# bytes from a file outside its folder.
mkdir -p "$work/packed" "$work/disk"
python3 -c "import sys; sys.stdout.write('//' + 'x' * (10 * 1024 * 1024 - 3) + '\n')" > "$work/packed/asset.js"
cp "$work/packed/asset.js" "$work/disk/asset.js"
cat > "$work/packed/main.js" <<'JS'
const fs = require('fs');
const path = require('path');
// The app's folder is the executable's.
console.log(fs.readFileSync(path.join(path.dirname(process.argv[0]), 'asset.js')).length);
JS
mkdir -p "$work/fromdisk"
# Packed too, unused: both executables are the same size.
cp "$work/packed/asset.js" "$work/fromdisk/asset.js"
cat > "$work/fromdisk/main.js" <<JS
const fs = require('fs');
console.log(fs.readFileSync('$work/disk/asset.js').length);
JS
"$bin/norv_wrapper" -l "$bin/norv_loader" "$work/packed/main.js" "$work/packed_app" > /dev/null
"$bin/norv_wrapper" -l "$bin/norv_loader" "$work/fromdisk/main.js" "$work/disk_app" > /dev/null
cp "$bin"/libnorvrt.so "$work/" 2>/dev/null || true

# Same output from both, or the comparison means nothing.
for script in readfile stat pipe; do
  a=$("$bin/norvw" "$work/$script.js"); b=$(node "$work/$script.js")
  [ "$a" = "$b" ] || { echo "$script: outputs differ: '$a' vs '$b'" >&2; exit 1; }
done
a=$("$work/packed_app"); b=$("$work/disk_app")
[ "$a" = "$b" ] || { echo "packed asset: outputs differ: '$a' vs '$b'" >&2; exit 1; }

hyperfine -N --warmup 2 --runs "${RUNS:-10}" \
  -n "norv readFileSync 100 MiB" "$bin/norvw $work/readfile.js" \
  -n "node readFileSync 100 MiB" "node $work/readfile.js"
hyperfine -N --warmup 2 --runs "${RUNS:-10}" \
  -n "norv 10,000 statSync" "$bin/norvw $work/stat.js" \
  -n "node 10,000 statSync" "node $work/stat.js"
hyperfine -N --warmup 2 --runs "${RUNS:-10}" \
  -n "norv createReadStream.pipe 100 MiB" "$bin/norvw $work/pipe.js" \
  -n "node createReadStream.pipe 100 MiB" "node $work/pipe.js"
hyperfine -N --warmup 3 --runs "${RUNS:-20}" \
  -n "packed 10 MiB asset" "$work/packed_app" \
  -n "same 10 MiB from disk" "$work/disk_app"
