// process.env as Node keeps it: every value assigned becomes a string.
function toValue(value) {
  if (typeof value === 'symbol') throw new TypeError('Cannot convert a Symbol value to a string');
  return `${value}`;
}

const handler = {
  set(target, name, value) {
    if (typeof name === 'symbol') throw new TypeError('Cannot convert a Symbol value to a string');
    target[name] = toValue(value);
    return true;
  },
  defineProperty(target, name, descriptor) {
    if (descriptor.get || descriptor.set)
      throw new TypeError("'process.env' does not accept an accessor(getter/setter) descriptor");
    if (!descriptor.configurable || !descriptor.writable || !descriptor.enumerable)
      throw new TypeError("'process.env' only accepts a configurable, writable, and enumerable data descriptor");
    target[name] = toValue(descriptor.value);
    return true;
  },
};

module.exports = (variables) => new Proxy(variables, handler);
