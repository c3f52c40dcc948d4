// Rejections that a handler takes, at once or after an await, do not fail the run.
const { eq } = require('./support/check');

const p = Promise.reject(new Error('x'));
p.catch((e) => eq(e.message, 'x', 'a handler added at once takes the rejection'));
(async () => {
  try {
    await Promise.reject(1);
  } catch (e) {
    eq(e, 1, 'an awaited rejection is caught');
  }
})();
const later = Promise.reject(new Error('later'));
Promise.resolve().then(() => later.catch((e) => eq(e.message, 'later', 'a handler added in a later job')));
