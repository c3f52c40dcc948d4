// Writes without end through process.stdout, each write after the last one's callback.
let writes = 0;
function next() {
  process.stdout.write('flood\n', () => next(++writes));
}
next();
process.on('exit', () => process.stderr.write(`exit after ${writes > 0 ? 'some' : 'no'} writes\n`));
