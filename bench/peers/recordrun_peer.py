#!/usr/bin/python3
"""The peer of the record run (BM_DemoRecordRun in bench/recordrun_bench.cpp):
the same job on the same record in numpy/scipy.

The record is the demo record the benchmark measures (4 channels at 65536
samples a second). Per round: its "data" file is read and its 24-bit blocks
decoded (blocks of 1024 groups of eight frames, one 3-byte sample, least
significant byte first, per channel and frame, a pulse byte after each
group, a 16-byte block header after the data part); every channel is scaled
to its unit, high-passed at 10 Hz with the channel's filter (the "hp.txt"
block for 10 Hz, five sections between two gains, scipy.signal.sosfilt) and
low-passed at the cells' band limit of 25600 Hz (the "lp.txt" block the
program takes for it, the same way); then, after the first second (the program lets its filters settle for that
long before the first reading), per channel the cells' results: a spectrum
of 1024-sample frames with the program's hanning window (1 - cos over N - 1,
the transform scaled by 1/N) and no overlap (as the demo cells measure)
averaged over the rest of the record, the last 1024-sample time block, and
the overall RMS. One JSON line per round:
    {"name": "recordrun", "seconds": 1.234, "signal_seconds": 60.0}

With RESULTS (the program's stored results of the same record run, which
bench/recordrun_bench.cpp writes as JSON: each cell's name and values), the
last line compares them with the peer's: per channel the largest relative
difference of the spectrum's lines above a tenth of its highest and of the
overall value:
    {"name": "compare", "spectrum": 1e-5, "overall": 1e-5}

Usage: /usr/bin/python3 bench/peers/recordrun_peer.py RECORD_FOLDER [rounds [RESULTS]]
"""

import json
import os
import sys
import time

import numpy as np
from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))
from filter_reference import choose, read_blocks  # noqa: E402

CHANNELS, RATE, FRAME, TIME_BLOCK = 4, 65536, 1024, 1024
GROUPS, FRAMES_PER_GROUP, HEADER = 1024, 8, 16
GROUP_BYTES = FRAMES_PER_GROUP * CHANNELS * 3 + 1
BLOCK_BYTES = GROUPS * GROUP_BYTES + HEADER
MILLIVOLTS_PER_COUNT = 0.0016450881958007813
MILLIVOLTS_PER_UNIT = 100.0  # the default sensor
FMAX = 25600.0  # the demo cells' band limit
SETTLE = RATE  # samples the program's filters settle on before its readings


def decode(raw):
    blocks = len(raw) // BLOCK_BYTES
    data = raw[:blocks * BLOCK_BYTES].reshape(blocks, BLOCK_BYTES)[:, :GROUPS * GROUP_BYTES]
    frames = data.reshape(blocks, GROUPS, GROUP_BYTES)[:, :, :GROUP_BYTES - 1].reshape(-1, CHANNELS, 3)
    counts = (frames[:, :, 0].astype(np.int32) | (frames[:, :, 1].astype(np.int32) << 8)
              | (frames[:, :, 2].astype(np.int32) << 16))
    counts = (counts << 8) >> 8  # sign of the 24-bit value
    return counts.T  # channels x samples


def main():
    folder = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    _, sos, gain1, gain2 = choose(read_blocks("hp.txt"), 10.0)
    # The cells' band limit, 25600 Hz, is below the rate over 2.5: the
    # program low-passes every channel after the high-pass with the "lp.txt"
    # block for it (its key is the limit at 65536 samples a second).
    _, lp_sos, lp_gain1, lp_gain2 = choose(read_blocks("lp.txt"), FMAX)
    # The program's window is 1 - cos(2 pi i / (N - 1)) and its lines are
    # scaled by 1/N; welch's "spectrum" scaling divides by the window's sum,
    # (N - 1) / 2 for this one.
    window = signal.get_window("hann", FRAME, fftbins=False)
    to_program = (FRAME - 1) / FRAME

    def run():
        raw = np.fromfile(os.path.join(folder, "data"), dtype=np.uint8)
        counts = decode(raw)
        results = []
        for c in range(CHANNELS):
            x = counts[c] * (MILLIVOLTS_PER_COUNT / MILLIVOLTS_PER_UNIT)
            x = signal.sosfilt(sos, x * gain1) * gain2
            x = signal.sosfilt(lp_sos, x * lp_gain1) * lp_gain2
            x = x[SETTLE:]
            _, spectrum = signal.welch(x, fs=RATE, window=window, nperseg=FRAME, noverlap=0,
                                       detrend=False, scaling="spectrum")
            results.append((np.sqrt(spectrum) * to_program, x[-TIME_BLOCK:].copy(), np.sqrt(np.mean(x * x))))
        return counts.shape[1] / RATE, results

    seconds, results = run()  # warm-up
    for _ in range(rounds):
        t = time.perf_counter()
        run()
        print(json.dumps({"name": "recordrun", "seconds": time.perf_counter() - t, "signal_seconds": seconds}),
              flush=True)
    if len(sys.argv) > 3:
        print(json.dumps(compare(results, sys.argv[3])), flush=True)


def relative(a, b):
    return float(np.max(np.abs(np.asarray(a) - np.asarray(b)) / np.maximum(np.abs(b), 1e-300)))


def compare(results, path):
    """The largest relative differences between the peer's results and the
    program's stored ones over every channel."""
    with open(path) as f:
        program = json.load(f)
    worst = {"name": "compare", "spectrum": 0.0, "overall": 0.0}
    for c, (spectrum, _, rms) in enumerate(results):
        theirs = np.asarray(program["Spectrum %d" % (c + 1)])
        ours = spectrum[:len(theirs)]
        strong = theirs >= 0.1 * theirs.max()
        worst["spectrum"] = max(worst["spectrum"], relative(ours[strong], theirs[strong]))
        worst["overall"] = max(worst["overall"], relative([rms], program["Overall %d" % (c + 1)]))
    return worst


if __name__ == "__main__":
    main()
