// Writes without end to standard output: a reader that goes away must end it.
for (;;) console.log('flood');
