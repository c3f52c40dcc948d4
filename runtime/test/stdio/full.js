// Output that cannot be written (a full device) is an error, not lost quietly.
process.stdout.write('x\n', (error) => console.error('callback', error && error.code));
