#!/usr/bin/python3
"""Times scipy.signal.sosfilt on the chains of bench/filterbank_bench.cpp and,
in the same run, the program's benchmark, and prints samples per second of
both and their ratio (single-threaded; the benchmark binary runs alone).

The chains, in blocks of 4096 channel samples at 65536 Hz with the filter
states carried from block to block (sosfilt's zi):
  decimation chain   five times: the 87-tap DecimFirTaps2 as second-order
                     sections (tf2sos), then every second sample
  channel filter bank the same five decimators; at 8192 Hz the "ihp.txt"
                     block for 10 Hz, at 2048 Hz the "hp.txt" block for 2 Hz,
                     at 8192 Hz the "lp.txt" block for 1000 Hz, each as its
                     five sections between its two gains
The FIR stages are also timed with scipy.signal.lfilter (the direct form) for
comparison; the ratio asked for is the one against sosfilt.

Usage: /usr/bin/python3 tools/filterbank_bench.py [build/bench_filterbank_bench]
"""

import json
import os
import subprocess
import sys
import time

import numpy as np
import scipy.signal as sig

from filter_reference import choose, read_blocks, table

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BLOCK = 4096
BLOCKS = 256


class SosStage:
    def __init__(self, sos, g1=1.0, g2=1.0):
        self.sos, self.g1, self.g2 = sos, g1, g2
        self.zi = np.zeros((sos.shape[0], 2))

    def run(self, x):
        y, self.zi = sig.sosfilt(self.sos, x * self.g1 if self.g1 != 1.0 else x, zi=self.zi)
        return y * self.g2 if self.g2 != 1.0 else y


class FirStage:
    def __init__(self, taps):
        self.taps = taps
        self.zi = np.zeros(len(taps) - 1)

    def run(self, x):
        y, self.zi = sig.lfilter(self.taps, [1.0], x, zi=self.zi)
        return y


class Decimator:
    """A FIR stage then every second sample, the phase carried over."""

    def __init__(self, fir):
        self.fir, self.phase = fir, 0

    def run(self, x):
        y = self.fir(x)[self.phase :: 2]
        self.phase = (self.phase - len(x)) % 2
        return y


def iir(name, rate, fc):
    key = np.float32(65536.0 / rate * fc)
    _, sos, g1, g2 = choose(read_blocks(name), key)
    scale = 65536.0 / rate if name.startswith("ihp") else 1.0
    return SosStage(sos, g1, g2 * scale)


def chains(fir_kind):
    h2 = table("DecimFirTaps2")
    fir_sos = sig.tf2sos(h2, [1.0])

    def decimators():
        out = []
        for _ in range(5):
            stage = SosStage(fir_sos) if fir_kind == "sosfilt" else FirStage(h2)
            out.append(Decimator(stage.run))
        return out

    d = decimators()

    def decimation(x):
        for s in d:
            x = s.run(x)
        return x

    d2 = decimators()
    ihp, hp, lp = iir("ihp.txt", 8192, 10.0), iir("hp.txt", 2048, 2.0), iir("lp.txt", 8192, 1000.0)

    def bank(x):
        nodes = [x]
        for s in d2:
            nodes.append(s.run(nodes[-1]))
        at8192, at2048 = nodes[3], nodes[5]
        return ihp.run(at8192), hp.run(at2048), lp.run(at8192)

    return decimation, bank


def rate(fn, x):
    start = time.perf_counter()
    for b in range(BLOCKS):
        fn(x[b * BLOCK : (b + 1) * BLOCK])
    return BLOCKS * BLOCK / (time.perf_counter() - start)


def ours(binary):
    out = subprocess.run(
        [binary, "--benchmark_format=json", "--benchmark_min_time=1"], check=True, capture_output=True, text=True
    ).stdout
    return {b["name"]: b["items_per_second"] for b in json.loads(out)["benchmarks"]}


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench_filterbank_bench")
    n = np.arange(BLOCKS * BLOCK)
    x = np.sin(0.01 * n) + 0.1 * np.sin(1.3 * n)
    program = ours(binary)
    for kind in ("sosfilt", "lfilter"):
        decimation, bank = chains(kind)
        for label, fn, name in (("decimation chain", decimation, "BM_DecimationChain"),
                                ("channel filter bank", bank, "BM_ChannelFilterBank")):
            theirs = rate(fn, x)
            print("%-20s scipy %-8s %12.0f samples/s   ours %12.0f samples/s   ratio %.1f"
                  % (label, kind, theirs, program[name], program[name] / theirs))


if __name__ == "__main__":
    main()
