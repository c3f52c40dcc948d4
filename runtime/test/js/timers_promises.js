// timers/promises: values and ordering, AbortSignal before and during a wait, the interval
// iterator, an unref'd timer that does not hold the run, and option errors.
'use strict';
const timers = require('timers/promises');

const show = (err) => `${err.name} ${err.code} ${err.message}`;

// A stand-in for AbortController's signal: what the timers use of it, and nothing more.
function makeController() {
  const listeners = new Set();
  const signal = {
    aborted: false,
    reason: undefined,
    addEventListener(type, fn) { listeners.add(fn); },
    removeEventListener(type, fn) { listeners.delete(fn); },
  };
  return {
    signal,
    listeners,
    abort(reason = new Error('This operation was aborted')) {
      signal.aborted = true;
      signal.reason = reason;
      for (const fn of [...listeners]) fn();
    },
  };
}
const abortedSignal = (reason) => {
  const c = makeController();
  c.abort(reason);
  return c.signal;
};

(async () => {
  // Only orders Node guarantees: a timer due later settles later.
  const order = [];
  await Promise.all([
    timers.setTimeout(20, 'late').then((v) => order.push(v)),
    timers.setTimeout(1, 'early').then((v) => order.push(v)),
  ]);
  console.log(order.join(' '), await timers.setImmediate('immediate'));
  console.log(await timers.setTimeout(), await timers.setImmediate());

  const ac = makeController();
  const pending = timers.setTimeout(10000, 'never', { signal: ac.signal });
  ac.abort();
  await pending.catch((err) => console.log('aborted during wait:', show(err), err.cause && err.cause.message));
  await timers.setImmediate(0, { signal: abortedSignal('why') })
    .catch((err) => console.log('aborted before:', show(err), err.cause));
  const kept = makeController();
  await timers.setTimeout(1, 'done', { signal: kept.signal });
  console.log('listener removed after the timer:', kept.listeners.size);

  let n = 0;
  for await (const v of timers.setInterval(2, 'tick')) {
    n++;
    if (n === 3) {
      console.log('interval', v, n);
      break;
    }
  }
  const stop = makeController();
  try {
    for await (const v of timers.setInterval(1, 'x', { signal: stop.signal })) {
      if (v === 'x') stop.abort();
    }
  } catch (err) {
    console.log('interval aborted:', show(err));
  }

  for (const bad of [() => timers.setTimeout(1, null, 'opts'), () => timers.setTimeout('1'),
    () => timers.setTimeout(1, null, { ref: 1 }), () => timers.setImmediate(null, { signal: {} })]) {
    await bad().then(() => console.log('no error'), (err) => console.log(show(err)));
  }
  await timers.scheduler.wait(1);
  console.log('scheduler waited');
  // Must not keep the run alive: nothing prints after "end".
  timers.setTimeout(60000, null, { ref: false }).then(() => console.log('unref timer fired'));
  console.log('end');
})();
