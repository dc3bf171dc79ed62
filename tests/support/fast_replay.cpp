// Every test starts with finite sources (records, generators) analysed as
// fast as they are read, as the batch run of a record does, so a test that
// measures a record does not wait its length in real time. A test of the
// real-time pacing sets "rec play speed" to 1 itself.
#include "device/instrument/instrumentglobals.h"

#include <gtest/gtest.h>

namespace
{

class FastReplay : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo& /*test*/) override { GlobalSettings().recPlaySpeed = 0; }
};

[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FastReplay);
    return true;
}();

} // namespace
