// A script that listens for errors of standard output hears of the closed pipe.
process.stdout.on('error', (error) => {
  console.error('stdout error', error.code, error.syscall);
  process.exit(3);
});
for (let i = 0; i < 1e6; i++) console.log('flood');
