// util.parseArgs: command-line options as Node parses them.
//   const { parseArgs } = require('internal/parse_args');
// The arguments become tokens first (options, positionals, the "--" terminator); in strict
// mode each option token is then checked against its declaration before it is stored.
'use strict';

const { codes, makeNodeError, validateBoolean, validateObject, validateString } = require('internal/errors');

makeNodeError('ERR_PARSE_ARGS_INVALID_OPTION_VALUE', TypeError, (message) => message);
makeNodeError('ERR_PARSE_ARGS_UNEXPECTED_POSITIONAL', TypeError,
  (value) => `Unexpected argument '${value}'. This command does not take positional arguments`);
makeNodeError('ERR_PARSE_ARGS_UNKNOWN_OPTION', TypeError, (option, allowPositionals) => {
  const hint = allowPositionals ? '. To specify a positional argument starting with a \'-\', place it at ' +
    `the end of the command after '--', as in '-- ${JSON.stringify(option)}` : '';
  return `Unknown option '${option}'${hint}`;
});

const own = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
const declared = (options, name, key) => (own(options, name) ? options[name][key] : undefined);

function longNameOf(short, options) {
  for (const [name, config] of Object.entries(options)) {
    if (config.short === short) return name;
  }
  return short;
}

function validateDeclarations(options) {
  for (const [name, config] of Object.entries(options)) {
    const where = `options.${name}`;
    validateObject(config, where);
    if (config.type !== 'string' && config.type !== 'boolean') {
      throw new codes.ERR_INVALID_ARG_TYPE(`${where}.type`, "('string|boolean')", config.type);
    }
    if ('short' in config) {
      validateString(config.short, `${where}.short`);
      if (config.short.length !== 1) {
        throw new codes.ERR_INVALID_ARG_VALUE(`${where}.short`, config.short, 'must be a single character');
      }
    }
    if ('multiple' in config) validateBoolean(config.multiple, `${where}.multiple`);
    if (config.default !== undefined) {
      const check = config.type === 'string' ? validateString : validateBoolean;
      if (config.multiple) {
        if (!Array.isArray(config.default)) throw new codes.ERR_INVALID_ARG_TYPE(`${where}.default`, 'Array', config.default);
        config.default.forEach((v, i) => check(v, `${where}.default[${i}]`));
      } else {
        check(config.default, `${where}.default`);
      }
    }
  }
}

// The token of an option standing alone (-f, --foo); a string option takes the
// next argument as its value. True when it did.
function pushOption(tokens, options, name, rawName, index, remaining) {
  const token = { kind: 'option', name, rawName, index, value: undefined, inlineValue: undefined };
  const next = remaining[0];
  if (declared(options, name, 'type') === 'string' && next !== undefined && next !== null) {
    token.value = remaining.shift();
    token.inlineValue = false;
  }
  tokens.push(token);
  return token.value !== undefined;
}

function toTokens(args, options) {
  const tokens = [];
  const remaining = args.slice();
  let index = -1;
  let fromGroup = 0;  // arguments still to come from an expanded -abc, which share its index
  while (remaining.length > 0) {
    const arg = remaining.shift();
    if (fromGroup > 0) fromGroup--;
    else index++;
    if (arg === '--') {
      tokens.push({ kind: 'option-terminator', index });
      for (const value of remaining) tokens.push({ kind: 'positional', index: ++index, value });
      break;
    }
    const isShort = arg.length >= 2 && arg[0] === '-' && arg[1] !== '-';
    if (isShort && arg.length === 2) {
      if (pushOption(tokens, options, longNameOf(arg[1], options), arg, index, remaining)) index++;
      continue;
    }
    if (isShort) {
      const name = longNameOf(arg[1], options);
      if (declared(options, name, 'type') === 'string') {
        // -fVALUE
        tokens.push({ kind: 'option', name, rawName: `-${arg[1]}`, index, value: arg.slice(2), inlineValue: true });
        continue;
      }
      // -abc is -a -b -c; a string option inside takes the rest as its value.
      const expanded = [];
      for (let i = 1; i < arg.length; i++) {
        const long = longNameOf(arg[i], options);
        if (declared(options, long, 'type') !== 'string' || i === arg.length - 1) {
          expanded.push(`-${arg[i]}`);
        } else {
          expanded.push(`-${arg.slice(i)}`);
          break;
        }
      }
      remaining.unshift(...expanded);
      fromGroup = expanded.length;
      continue;
    }
    if (arg.length > 2 && arg.startsWith('--')) {
      const equals = arg.indexOf('=', 3);
      if (equals !== -1) {
        const name = arg.slice(2, equals);
        tokens.push({ kind: 'option', name, rawName: `--${name}`, index, value: arg.slice(equals + 1), inlineValue: true });
        continue;
      }
      if (pushOption(tokens, options, arg.slice(2), arg, index, remaining)) index++;
      continue;
    }
    tokens.push({ kind: 'positional', index, value: arg });
  }
  // Boolean uses carry no value fields, as in Node's tokens.
  for (const t of tokens) {
    if (t.kind === 'option' && t.value === undefined) {
      delete t.value;
      delete t.inlineValue;
    }
  }
  return tokens;
}

function checkToken(token, options, allowPositionals) {
  const { name, rawName, value } = token;
  if (!token.inlineValue && typeof value === 'string' && value.length > 1 && value[0] === '-') {
    const example = rawName.startsWith('--') ? `'${rawName}=-XYZ'` : `'--${name}=-XYZ' or '${rawName}-XYZ'`;
    throw new codes.ERR_PARSE_ARGS_INVALID_OPTION_VALUE(`Option '${rawName}' argument is ambiguous.\n` +
      `Did you forget to specify the option argument for '${rawName}'?\n` +
      `To specify an option argument starting with a dash use ${example}.`);
  }
  if (!own(options, name)) throw new codes.ERR_PARSE_ARGS_UNKNOWN_OPTION(rawName, allowPositionals);
  const short = options[name].short;
  const shown = `${short ? `-${short}, ` : ''}--${name}`;
  const type = options[name].type;
  if (type === 'string' && typeof value !== 'string') {
    throw new codes.ERR_PARSE_ARGS_INVALID_OPTION_VALUE(`Option '${shown} <value>' argument missing`);
  }
  if (type === 'boolean' && value !== undefined) {
    throw new codes.ERR_PARSE_ARGS_INVALID_OPTION_VALUE(`Option '${shown}' does not take an argument`);
  }
}

function parseArgs(config = {}) {
  validateObject(config, 'config');
  const args = config.args !== undefined ? config.args : process.argv.slice(2);
  const strict = config.strict !== undefined ? config.strict : true;
  const allowPositionals = config.allowPositionals !== undefined ? config.allowPositionals : !strict;
  const returnTokens = config.tokens !== undefined ? config.tokens : false;
  const options = config.options !== undefined ? config.options : {};
  if (!Array.isArray(args)) throw new codes.ERR_INVALID_ARG_TYPE('args', 'Array', args);
  validateBoolean(strict, 'strict');
  validateBoolean(allowPositionals, 'allowPositionals');
  validateBoolean(returnTokens, 'tokens');
  validateObject(options, 'options');
  validateDeclarations(options);

  const tokens = toTokens(args, options);
  const result = { values: Object.create(null), positionals: [] };
  if (returnTokens) result.tokens = tokens;
  for (const token of tokens) {
    if (token.kind === 'option') {
      if (strict) checkToken(token, options, allowPositionals);
      if (token.name === '__proto__') continue;
      const value = token.value === undefined ? true : token.value;
      if (declared(options, token.name, 'multiple')) {
        if (result.values[token.name] === undefined) result.values[token.name] = [value];
        else result.values[token.name].push(value);
      } else {
        result.values[token.name] = value;
      }
    } else if (token.kind === 'positional') {
      if (!allowPositionals) throw new codes.ERR_PARSE_ARGS_UNEXPECTED_POSITIONAL(token.value);
      result.positionals.push(token.value);
    }
  }
  for (const [name, declaration] of Object.entries(options)) {
    if (name !== '__proto__' && declaration.default !== undefined && result.values[name] === undefined) {
      result.values[name] = declaration.default;
    }
  }
  return result;
}

module.exports = { parseArgs };
