// util: formatting and inspection as console.log does them.
const binding = internalBinding('util');

function format(...args) {
  return binding.format(...args);
}

function inspect(value, options) {
  return binding.inspect(value, options);
}

module.exports = { format, inspect };
