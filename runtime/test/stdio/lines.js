// Reads standard input by lines and bytes, whatever it is: pipe, file, nothing.
const readline = require('readline');
let bytes = 0;
process.stdin.on('data', (chunk) => { bytes += chunk.length; });
process.stdin.on('end', () => console.log('end of input'));
const rl = readline.createInterface({ input: process.stdin });
let count = 0;
let last = '';
rl.on('line', (line) => {
  count++;
  last = line;
});
rl.on('close', () => console.log(`${count} lines, ${bytes} bytes, last ${JSON.stringify(last)}`));
