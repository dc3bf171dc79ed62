#!/usr/bin/python3
"""Reference transfer function and coherence of a known linear system for
the frequency-response buffer tests: seeded noise through a 2nd-order
Butterworth low-pass, with independent noise added at the output, estimated
with scipy.signal.csd / welch / coherence (Hann window, 256 points, half
overlap, no detrending). The noise comes from a xorshift64 generator that
the C++ test repeats, so only the filter and the estimates are committed.

Writes tests/fixtures/buffer/frf_reference.json. Run with /usr/bin/python3
from the repository root.
"""
import json

import numpy as np
from scipy import signal

MASK = (1 << 64) - 1


def xorshift_noise(seed, n):
    """Uniform values in [-1, 1): x ^= x << 13; x ^= x >> 7; x ^= x << 17."""
    x = seed
    out = np.empty(n)
    for i in range(n):
        x ^= (x << 13) & MASK
        x ^= x >> 7
        x ^= (x << 17) & MASK
        out[i] = (x >> 11) * 2.0 ** -53 * 2.0 - 1.0
    return out


def main():
    n = 4096
    nperseg = 256
    rate = 1024.0
    noise_gain = 0.05
    b, a = signal.butter(2, 0.3)
    x = xorshift_noise(0x2400CAFE, n)
    y = signal.lfilter(b, a, x) + noise_gain * xorshift_noise(0x51DE5EED, n)
    kw = dict(fs=rate, window="hann", nperseg=nperseg, noverlap=nperseg // 2, detrend=False)
    f, pxy = signal.csd(x, y, **kw)
    _, pxx = signal.welch(x, **kw)
    _, cxy = signal.coherence(x, y, **kw)
    h = pxy / pxx
    _, exact = signal.freqz(b, a, worN=f, fs=rate)
    out = {
        "samples": n, "nperseg": nperseg, "rate": rate, "noise_gain": noise_gain,
        "seed_input": 0x2400CAFE, "seed_noise": 0x51DE5EED,
        "b": list(b), "a": list(a),
        "re": list(h.real), "im": list(h.imag), "coh": list(cxy),
        "exact_abs": list(np.abs(exact)),
    }
    with open("tests/fixtures/buffer/frf_reference.json", "w") as fh:
        json.dump(out, fh, separators=(",", ":"))
        fh.write("\n")


if __name__ == "__main__":
    main()
