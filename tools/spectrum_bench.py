#!/usr/bin/python3
"""Compares the spectrum path of the processors with scipy and numpy.

Runs scipy.signal.welch and a plain numpy rfft loop (window, transform,
|X|^2, running sum) on the samples bench/spectrumprocessor_bench.cpp uses
(8 channels x 30 s of white noise at 65536 S/s, 8192-point frames, hanning,
50 % overlap), each warmed up and timed best of several, and, given the
benchmark program, runs it and prints every time and the ratios.

    /usr/bin/python3 tools/spectrum_bench.py build/bench_spectrumprocessor_bench

glibc's allocator is tuned (no trimming, large mmap threshold) so that page
faults of freshly mapped arrays do not decide the figures.
"""

import json
import os
import subprocess
import sys
import time

TUNED = {"MALLOC_MMAP_THRESHOLD_": str(1 << 30), "MALLOC_TRIM_THRESHOLD_": str(1 << 31),
         "MALLOC_TOP_PAD_": str(1 << 28)}
if any(os.environ.get(k) != v for k, v in TUNED.items()):
    os.environ.update(TUNED)
    os.execv(sys.executable, [sys.executable] + sys.argv)

import numpy as np  # noqa: E402
from scipy import signal  # noqa: E402

CHANNELS, RATE, SECONDS, FRAME = 8, 65536, 30, 8192
REPEATS = 5


def noise():
    n = RATE * SECONDS
    a, c = 6364136223846793005, 1442695040888963407
    mask = (1 << 64) - 1
    out = np.empty(n)
    state = 1
    for i in range(n):
        state = (state * a + c) & mask
        out[i] = (state >> 11) * 2.0**-53 - 0.5
    return out


def best(fn):
    fn()
    times = []
    for _ in range(REPEATS):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    x = noise()
    window = 1 - np.cos(2 * np.pi * np.arange(FRAME) / (FRAME - 1))

    def welch():
        for _ in range(CHANNELS):
            signal.welch(x, fs=RATE, window=window, nperseg=FRAME, noverlap=FRAME // 2, detrend=False)

    def loop():
        for _ in range(CHANNELS):
            total = np.zeros(FRAME // 2 + 1)
            for start in range(0, len(x) - FRAME + 1, FRAME // 2):
                spec = np.fft.rfft(x[start:start + FRAME] * window)
                total += spec.real**2 + spec.imag**2

    t_welch = best(welch)
    t_loop = best(loop)
    print("scipy welch      %8.1f ms" % (t_welch * 1e3))
    print("numpy rfft loop  %8.1f ms" % (t_loop * 1e3))
    if len(sys.argv) < 2:
        return
    out = subprocess.run([sys.argv[1], "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], check=True, capture_output=True, text=True)
    figures = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "min" or (b.get("aggregate_name") == "mean" and b["run_name"] not in figures):
            figures[b["run_name"]] = b["real_time"] / 1e3  # ms -> s
    for name, t in sorted(figures.items()):
        print("%-28s %8.1f ms  welch/this %.2f  loop/this %.2f" % (name, t * 1e3, t_welch / t, t_loop / t))
    for threads in ("0", "1"):
        p = figures.get("BM_ProcessorPath/%s/real_time" % threads)
        b = figures.get("BM_BarePipeline/%s/real_time" % threads)
        if p and b:
            print("processor / bare (threaded %s): %.2f" % (threads, p / b))


if __name__ == "__main__":
    main()
