exports.greet = (who) => `Hello, ${who}! (packed by norv)`;
