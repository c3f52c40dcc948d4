// diagnostics_channel: channels by name, subscribers, stores and tracing
// channels around sync, promise and callback calls; output compared with node.
const { eq, throws } = require('./support/check');
const dc = require('diagnostics_channel');

const a = dc.channel('a');
eq(dc.channel('a'), a, 'one channel a name');
eq(a.name, 'a', 'its name');
eq(a instanceof dc.Channel, true, 'a Channel');
eq(dc.hasSubscribers('a') || a.hasSubscribers, false, 'no subscribers yet');
a.publish('nobody listens');
const seen = [];
const first = (message, name) => seen.push(`first ${JSON.stringify(message)} ${String(name)}`);
const second = (message) => seen.push(`second ${JSON.stringify(message)}`);
dc.subscribe('a', first);
a.subscribe(second);
eq(dc.hasSubscribers('a'), true, 'subscribed');
a.publish({ n: 1 });
eq(dc.unsubscribe('a', first), true, 'unsubscribed');
eq(a.unsubscribe(first), false, 'not twice');
a.publish({ n: 2 });
console.log(seen.join('\n'));
const symbolName = Symbol('s');
eq(dc.channel(symbolName).name, symbolName, 'a symbol names a channel');
throws(() => dc.channel(5), { code: 'ERR_INVALID_ARG_TYPE' }, 'a number names none');
throws(() => a.subscribe('x'), { code: 'ERR_INVALID_ARG_TYPE' }, 'a subscriber must be a function');

// A store's run() wraps the call with the transformed message.
const store = {
  value: undefined,
  run(value, fn) {
    const before = this.value;
    this.value = value;
    try { return fn(); } finally { this.value = before; }
  },
};
const withStore = dc.channel('with store');
withStore.bindStore(store, (message) => `store of ${message.id}`);
eq(withStore.hasSubscribers, true, 'a bound store counts as a subscriber');
eq(withStore.runStores({ id: 7 }, function (x) { return `${store.value} ${this.t} ${x}`; }, { t: 'this' }, 'arg'),
   'store of 7 this arg', 'runStores');
eq(withStore.unbindStore(store), true, 'unbound');
eq(withStore.hasSubscribers, false, 'and no subscribers left');

const events = [];
const trace = dc.tracingChannel('op');
eq(trace.start, dc.channel('tracing:op:start'), 'tracing channels are named channels');
eq(trace.hasSubscribers, false, 'a tracing channel without subscribers');
eq(trace.traceSync((x) => x * 2, {}, null, 21), 42, 'traceSync without subscribers just calls');
const handlers = {};
for (const event of ['start', 'end', 'asyncStart', 'asyncEnd', 'error']) {
  handlers[event] = (context) => events.push(`${event} ${context.result ?? ''}${context.error ? context.error.message : ''}`);
}
trace.subscribe(handlers);
eq(trace.traceSync((x) => x * 2, {}, null, 21), 42, 'traceSync');
throws(() => trace.traceSync(() => { throw new Error('sync failure'); }), { message: 'sync failure' }, 'a throwing call');
trace.traceCallback((x, cb) => cb(null, x + 1), -1, {}, null, 1, (err, v) => events.push(`callback ${v}`));
(async () => {
  eq(await trace.tracePromise(async (x) => x + 'p', {}, null, 'value '), 'value p', 'tracePromise');
  await trace.tracePromise(async () => { throw new Error('async failure'); }).catch((e) => events.push(e.message));
  eq(trace.unsubscribe(handlers), true, 'the tracing channel unsubscribed');
  console.log(events.join('\n'));
})();
