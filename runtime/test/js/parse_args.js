// util.parseArgs: short and long forms, groups, inline values, defaults, multiple values,
// tokens, non-strict parsing, and the errors for bad input and bad declarations.
'use strict';
const { parseArgs } = require('util');

function show(config) {
  try {
    const result = parseArgs(config);
    console.log(JSON.stringify(result), Object.getPrototypeOf(result.values));
  } catch (err) {
    console.log(err.name, err.code, JSON.stringify(err.message));
  }
}

const options = {
  name: { type: 'string', short: 'n' },
  verbose: { type: 'boolean', short: 'v' },
  tag: { type: 'string', multiple: true, short: 't' },
  level: { type: 'string', default: 'info' },
  flag: { type: 'boolean', default: false },
};
const cases = [
  { args: ['-n', 'x', '--verbose', 'pos'], options, allowPositionals: true },
  { args: ['--name=y', '-vt', 'a', '-t=b', '--tag', 'c', '--', '--name'], options, allowPositionals: true },
  { args: ['-vnfoo'], options },
  { args: ['--name', ''], options },
  { args: ['--unknown'], options },
  { args: ['-u'], options },
  { args: ['--name'], options },
  { args: ['-n'], options },
  { args: ['--verbose=1'], options },
  { args: ['pos'], options },
  { args: ['--name', '--verbose'], options },
  { args: ['-n', '-x'], options },
  { args: ['--unknown', 'x', '-abc', '--foo=bar'], strict: false },
  { args: ['-n', 'x', '--no-color', '-'], options, allowPositionals: true },
  { args: ['-v', '--verbose'], options, strict: false },
  { args: ['--verbose', '-v=3'], options, strict: false },
  { args: ['---x', '--__proto__'], strict: false },
  { args: ['--x', '1', '--x', '2'], options: { x: { type: 'string', multiple: true, default: ['d'] } } },
  { args: ['-n', 'x', '--verbose', '-vt=a', '--name=z', 'p', '--', 'q'], options, tokens: true, allowPositionals: true },
  { args: ['-ab'], strict: false, tokens: true },
  { args: 'x' },
  { args: ['a'], options: { x: { type: 'nope' } } },
  { args: ['a'], options: { x: { type: 'string', short: 'xy' } } },
  { args: [], options: { x: { type: 'string', default: 1 } } },
  { args: [], options: { x: { type: 'boolean', default: ['x'], multiple: true } } },
  { args: [], options: { x: 's' } },
  { args: [], strict: 'yes' },
];
for (const config of cases) show(config);
