#!/usr/bin/env python3
"""Whole-process timings of fusetag: wall time from starting the executable to its exit,
best of N runs (and the median), each beside the same command stopped after one frame,
so what the simulation itself costs shows apart from starting and stopping. The window's
first frame runs on a display (a private Xvfb when there is none) beside the bare
platform window showing one frame. Other arguments (such as scripts/bench's
--benchmark_*) are ignored."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd, env):
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    took = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"bench_process: {' '.join(cmd)} failed ({done.returncode}):\n"
                 + done.stderr.decode(errors="replace")[-2000:])
    return took


def measure(cmds, runs, env):
    """Runs the commands in turn, `runs` rounds after one warm-up round (disk caches,
    Mesa's shader cache); seconds per command."""
    for cmd in cmds:
        timed(cmd, env)
    times = [[] for _ in cmds]
    for _ in range(runs):
        for i, cmd in enumerate(cmds):
            times[i].append(timed(cmd, env))
    return times


def start_xvfb():
    if not shutil.which("Xvfb"):
        sys.exit("bench_process: no display and no Xvfb (install xvfb)")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        sys.exit("bench_process: Xvfb did not start")
    return server, ":" + number


def ms(seconds):
    return f"{seconds * 1000:8.1f} ms"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--runs", type=int, default=9)
    args, _ = ap.parse_known_args()

    with tempfile.TemporaryDirectory(prefix="fusetag-bench-") as prefs:
        env = dict(os.environ)
        common = ["--prefs-dir", prefs]
        game = [args.game] + common
        headless = [
            ("a 60-second match, headless",
             game + ["--headless", "--scene", "match", "--pref", "tutorial=1"],
             ["--seconds", "60"]),
            ("a 90-second run, headless",
             game + ["--headless", "--scene", "run"], ["--seconds", "90"]),
        ]
        rows = []
        for name, cmd, length in headless:
            full, one = measure([cmd + length, cmd + ["--frames", "1"]], args.runs, env)
            rows.append((name, full, one, "--frames 1"))

        server = None
        if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
            server, env["DISPLAY"] = start_xvfb()
        try:
            first, floor = measure([game + ["--frames", "1"], [args.floor]], args.runs, env)
            rows.append(("the window's first frame", first, floor, "bare window"))
        finally:
            if server:
                server.kill()
                server.wait()

    print(f"Whole-process wall time, best of {args.runs} (median), load average "
          f"{os.getloadavg()[0]:.1f}, {os.cpu_count()} cores"
          + (", the window under Xvfb" if server else ""))
    print(f"{'what':34} {'best':>11} {'median':>11}   {'beside':>16} {'best':>11} {'median':>11}")
    for name, full, base, base_name in rows:
        print(f"{name:34} {ms(min(full))} {ms(statistics.median(full))}   {base_name:>16} "
              f"{ms(min(base))} {ms(statistics.median(base))}")


if __name__ == "__main__":
    main()
