#pragma once
// An instrument for the tests: a machine that tells nothing, and input and
// multiplexer settings of the test's own.

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"

#include <gtest/gtest.h>

struct NoMachineFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

class InstrumentFixture : public ::testing::Test
{
  protected:
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoMachineFacts(), &mpx, &input};
};
