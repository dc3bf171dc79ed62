#pragma once
// Runs one reading of a processor of a cell over the same samples, either
// sample by sample or in blocks of a given size, into a recording output:
// a processor that takes blocks must give the readings it gives sample by
// sample.

#include "dsp/processors/dataprocessor.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// block 0: sample by sample (ProcessSample), else ProcessBlock in blocks of
// that many samples (the last one shorter).
template <class Processor>
void feed_reading(const SignalAnalysis::CellSettings& cell, const std::vector<double>& x,
                  const std::vector<uint8_t>& marks, size_t block, RecordingOutput& out)
{
    Processor p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    if (block == 0) {
        for (size_t i = 0; i < x.size(); ++i)
            p.ProcessSample(x[i], marks[i]);
        return;
    }
    for (size_t i = 0; i < x.size(); i += block)
        p.ProcessBlock(x.data() + i, marks.data() + i, int(std::min(block, x.size() - i)));
}
