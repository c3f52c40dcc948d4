#!/usr/bin/env python3
"""Writes the benchmark apps into a folder: hello, cpu, and the 1,000-module
app twice (CommonJS and ES modules) in 10 x 10 nested folders of 10 modules."""
import os
import sys

out = sys.argv[1]


def write(path, text):
    path = os.path.join(out, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


write("hello/app.js", "console.log('hello world');\n")

write("cpu/app.js", """(function () {
  function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
  let total = fib(27);
  const words = [];
  for (let i = 0; i < 200000; i++) words.push('w' + (i % 1000));
  const counts = new Map();
  for (const w of words) counts.set(w, (counts.get(w) || 0) + 1);
  const arr = Array.from({ length: 200000 }, (_, i) => (i * 7919) % 100003);
  arr.sort((a, b) => a - b);
  for (let i = 0; i < arr.length; i += 1000) total += arr[i];
  const obj = {};
  for (let i = 0; i < 100000; i++) obj['k' + (i % 5000)] = i;
  total += Object.keys(obj).length + counts.size;
  console.log(total);
})();
""")

# 10 folders, each with 10 sub-folders of 10 leaf modules: 1,000 leaves, plus
# an index per folder and sub-folder that combines its children.
for kind in ("cjs", "esm"):
    base = "modules_" + kind
    def module(path, deps, body):
        if kind == "cjs":
            lines = ["const m%d = require('./%s');" % (i, d) for i, d in enumerate(deps)]
            lines.append("module.exports = " + body + ";")
        else:
            lines = ["import m%d from './%s';" % (i, d) for i, d in enumerate(deps)]
            lines.append("export default " + body + ";")
        write(os.path.join(base, path), "\n".join(lines) + "\n")

    top = []
    for a in range(10):
        mids = []
        for b in range(10):
            leaves = []
            for c in range(10):
                n = a * 100 + b * 10 + c
                module("d%d/s%d/m%d.js" % (a, b, c), [], "(x) => x + %d" % n)
                leaves.append("m%d.js" % c)
            module("d%d/s%d/index.js" % (a, b), leaves,
                   "(x) => " + " + ".join("m%d(x)" % i for i in range(10)))
            mids.append("s%d/index.js" % b)
        module("d%d/index.js" % a, mids, "(x) => " + " + ".join("m%d(x)" % i for i in range(10)))
        top.append("d%d/index.js" % a)
    deps = top
    if kind == "cjs":
        text = "\n".join("const m%d = require('./%s');" % (i, d) for i, d in enumerate(deps))
    else:
        text = "\n".join("import m%d from './%s';" % (i, d) for i, d in enumerate(deps))
    text += "\nconsole.log(" + " + ".join("m%d(1)" % i for i in range(10)) + ");\n"
    write(os.path.join(base, "app.js"), text)
