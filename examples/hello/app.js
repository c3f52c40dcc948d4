const { greet } = require('./lib/greet');

console.log(greet('world'));
console.log('running as %s with %d argument(s)', process.argv[1], process.argv.length - 2);
