#!/usr/bin/python3
"""The peer of bench/spectrumprocessor_bench.cpp: the same job in numpy/scipy.

8 channels x 30 s of white noise at 65536 S/s (the benchmark's generator),
8192-point frames, the hanning window the processor builds, 50 % overlap,
every frame's power spectrum averaged: scipy.signal.welch, and a plain numpy
loop (window, rfft, |X|^2, running sum). Each job is warmed up once and then
timed `rounds` times; one JSON line per timing goes to stdout:
    {"name": "welch", "seconds": 1.234}

Usage: /usr/bin/python3 bench/peers/spectrum_peer.py [rounds] [welch|loop ...]
"""

import json
import sys
import time

import numpy as np
from scipy import signal

CHANNELS, RATE, SECONDS, FRAME = 8, 65536, 30, 8192


def noise():
    """Uniform on [-0.5, 0.5): state = state * a + c (mod 2^64), from 1,
    sample = (state >> 11) * 2^-53 - 0.5, as the benchmark makes them."""
    n = RATE * SECONDS
    a, c = 6364136223846793005, 1442695040888963407
    mask = (1 << 64) - 1
    block = 4096
    first = np.empty(block, dtype=np.uint64)
    state = 1
    for i in range(block):
        state = (state * a + c) & mask
        first[i] = state
    # The state `block` steps on: s -> A*s + C (mod 2^64).
    big_a, big_c = 1, 0
    for _ in range(block):
        big_a, big_c = (big_a * a) & mask, (big_c * a + c) & mask
    states = np.empty(n, dtype=np.uint64)
    states[:block] = first
    mul, add = np.uint64(big_a), np.uint64(big_c)
    with np.errstate(over="ignore"):
        for start in range(block, n, block):
            states[start:start + block] = states[start - block:start] * mul + add
    return (states >> np.uint64(11)).astype(np.float64) * 2.0**-53 - 0.5


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    jobs = sys.argv[2:] or ["welch", "loop"]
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

    run = {"welch": welch, "loop": loop}
    for name in jobs:
        run[name]()
    for _ in range(rounds):
        for name in jobs:
            t = time.perf_counter()
            run[name]()
            print(json.dumps({"name": name, "seconds": time.perf_counter() - t}), flush=True)


if __name__ == "__main__":
    main()
