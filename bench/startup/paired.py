#!/usr/bin/env python3
"""Start-up side by side, interleaved: each round runs every command once, in
alternating order, so that the drift of a shared or virtual machine (its speed
moves by tenths over minutes) falls on all commands alike. Prints each
command's median and tenth percentile, and the median of its per-round ratio
to the last command (the reference).

Usage: paired.py ROUNDS NAME=COMMAND... (a command is a program and its
arguments, split on spaces; standard output goes to /dev/null)."""
import os
import statistics
import sys
import time


def main():
    rounds = int(sys.argv[1])
    named = [arg.split("=", 1) for arg in sys.argv[2:]]
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1)]

    def run(argv):
        start = time.perf_counter_ns()
        os.waitpid(os.posix_spawn(argv[0], argv, os.environ, file_actions=actions), 0)
        return (time.perf_counter_ns() - start) / 1e3

    commands = [(name, command.split()) for name, command in named]
    for _ in range(10):  # warm the page cache
        for _, argv in commands:
            run(argv)
    times = {name: [] for name, _ in commands}
    for i in range(rounds):
        for name, argv in commands if i % 2 == 0 else reversed(commands):
            times[name].append(run(argv))
    reference = times[commands[-1][0]]
    for name, _ in commands:
        t = sorted(times[name])
        ratios = sorted(a / b for a, b in zip(times[name], reference))
        print("  %-22s median %8.1f us   p10 %8.1f us   paired ratio %.3f" %
              (name, statistics.median(t), t[len(t) // 10], statistics.median(ratios)))


if __name__ == "__main__":
    main()
