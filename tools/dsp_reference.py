#!/usr/bin/python3
"""Writes the numpy/scipy reference vectors that tests/dsp checks the
signal-analysis routines against, into tests/fixtures/dsp/.

Every input signal comes from the splitmix64 stream below, which the tests
reproduce bit for bit (tests/dsp/reference.h), so only the results are stored.
Each file is raw little-endian float64:

  rfft_<N>.f64     numpy.fft.rfft(x) / N for N = 1001, 1024, 2560, 6400,
                   interleaved re, im of bins 0 .. N/2 (the CCS layout);
                   x = uniform(seed N)
  fft_<N>.f64      for N = 1024, 2560, 6400: re = uniform(seed N + 1),
                   im = uniform(seed N + 2), both N values; the complex
                   transform works on K = 2^floor(log2 N) points (1024,
                   2048, 4096), so the file holds numpy.fft.fft(re[:K] +
                   1j*im[:K]) / K: K real parts, then K imaginary parts
  fir_taps.f64     scipy.signal.firwin(63, 0.15)
  fir_out.f64      scipy.signal.lfilter(taps, [1.0], x), x = uniform(seed 3),
                   2000 samples
  iir_sos.f64      scipy.signal.butter(6, 0.08, output='sos'): 3 rows of
                   b0 b1 b2 a0 a1 a2
  iir_out.f64      scipy.signal.sosfilt(sos, x), x = uniform(seed 4), 2000
                   samples
  hann_1024.f64    2 * numpy.hanning(1024)
  flattop_1024.f64 1 - 1.93 cos(a) + 1.29 cos(2a) - 0.388 cos(3a)
                   + 0.0322 cos(4a), a = 2 pi i / 1023

Usage: /usr/bin/python3 tools/dsp_reference.py [output folder]
"""

import os
import sys

import numpy as np
import scipy.signal

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MASK = (1 << 64) - 1


def uniform(seed, n):
    """n values in [-1, 1) from splitmix64 seeded with `seed`."""
    state = seed & MASK
    out = np.empty(n)
    for i in range(n):
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        z ^= z >> 31
        out[i] = 2.0 * ((z >> 11) * 2.0 ** -53) - 1.0
    return out


def write(folder, name, values):
    data = np.ascontiguousarray(values, dtype='<f8')
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data.tobytes())


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'tests', 'fixtures', 'dsp')
    os.makedirs(folder, exist_ok=True)

    for n in (1001, 1024, 2560, 6400):
        spectrum = np.fft.rfft(uniform(n, n)) / n
        ccs = np.empty(2 * spectrum.size)
        ccs[0::2] = spectrum.real
        ccs[1::2] = spectrum.imag
        write(folder, 'rfft_%d.f64' % n, ccs)

    for n in (1024, 2560, 6400):
        k = 1 << (n.bit_length() - 1)
        z = uniform(n + 1, n) + 1j * uniform(n + 2, n)
        spectrum = np.fft.fft(z[:k]) / k
        write(folder, 'fft_%d.f64' % n, np.concatenate([spectrum.real, spectrum.imag]))

    taps = scipy.signal.firwin(63, 0.15)
    write(folder, 'fir_taps.f64', taps)
    write(folder, 'fir_out.f64', scipy.signal.lfilter(taps, [1.0], uniform(3, 2000)))

    sos = scipy.signal.butter(6, 0.08, output='sos')
    write(folder, 'iir_sos.f64', sos.ravel())
    write(folder, 'iir_out.f64', scipy.signal.sosfilt(sos, uniform(4, 2000)))

    write(folder, 'hann_1024.f64', 2.0 * np.hanning(1024))
    a = 2.0 * np.pi * np.arange(1024) / 1023
    write(folder, 'flattop_1024.f64',
          1 - 1.93 * np.cos(a) + 1.29 * np.cos(2 * a) - 0.388 * np.cos(3 * a) + 0.0322 * np.cos(4 * a))


if __name__ == '__main__':
    main()
