// The threshold group of a machine: the state of its members' records
// decided by the first member in address order that decides, the permanent
// disabling by a member whose level is 0, the cached state, and modules'
// threads sharing it.

#include "modules/conditions/tresholdgroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/recordstatus.h"
#include "model/buffer/databuffer_kinds.h"

using namespace k7700;
using SignalAnalysis::TresholdGroup;

namespace
{

// A member's current record.
struct Record {
    bool valid = true;
    uint32_t readings = 1;
    uint32_t status = 0;
    double level = 25.0; // the level the member's readings must reach
};

void set(DataBuffer& buffer, const Record& r)
{
    buffer.hasRecord = r.valid ? 1 : 0;
    buffer.currentHeader->readingsDone = r.readings;
    buffer.currentHeader->status = r.status;
    buffer.tresholdLevel = r.level;
    // The record's speed is no part of the group's decision.
    buffer.currentHeader->speed = 0.0;
}

std::unique_ptr<DataBuffer> member(const Record& r)
{
    auto buffer = std::make_unique<DataBufferSorvu>();
    set(*buffer, r);
    return buffer;
}

const Record kPassed{};
const Record kBlocked{true, 1, kStatusMachineNotRunning, 25.0};

} // namespace

TEST(TresholdGroup, FirstDecidingMemberInAddressOrder)
{
    struct Case {
        Record low, high; // by buffer address
        uint32_t status;
    };
    const Case cases[] = {
        {kBlocked, kPassed, 0},
        {kPassed, kBlocked, 0},
        {kBlocked, kBlocked, kStatusMachineNotRunning},
        {{false, 1, 0, 25.0}, kPassed, kStatusNotAvailable},
        {kBlocked, {false, 1, 0, 25.0}, kStatusNotAvailable},
        {{true, 0, 0, 25.0}, kPassed, kStatusControlCellError},                  // no averages yet
        {{true, 1, kStatusEndOfRecord, 25.0}, kPassed, kStatusControlCellError}, // a fault
        // Overloads, ICP errors and the condition bits are no fault.
        {{true, 1, kStatusOverloads | kStatusIcpErrors | kStatusMachineNotRunning, 25.0}, kPassed, 0},
        {{true, 1, kStatusConditionNotMet, 25.0}, kBlocked, 0},
        // A member without a level is skipped, whatever its record.
        {{false, 0, kStatusEndOfRecord, DBL_MAX}, kBlocked, kStatusMachineNotRunning},
        {{false, 0, 0, DBL_MAX}, kPassed, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DataBuffer> a = member(kPassed);
        std::unique_ptr<DataBuffer> b = member(kPassed);
        if (b.get() < a.get())
            std::swap(a, b);
        TresholdGroup group(4, false);
        group.AddMember(b.get());
        group.AddMember(a.get());
        group.AddMember(a.get());
        set(*a, c.low);
        set(*b, c.high);
        EXPECT_EQ(group.GetStatus(), c.status) << &c - cases;
    }
}

TEST(TresholdGroup, CachedStateAndDisabling)
{
    TresholdGroup empty(7, false);
    EXPECT_EQ(empty.GetId(), 7);
    EXPECT_EQ(empty.GetStatus(), 0u); // the constructor's cached state
    empty.Invalidate();
    EXPECT_EQ(empty.GetStatus(), kStatusMachineNotRunning);

    // Caching: the state holds until invalidated.
    std::unique_ptr<DataBuffer> point = member(kBlocked);
    TresholdGroup cached(1, false);
    cached.AddMember(point.get());
    EXPECT_EQ(cached.GetStatus(), kStatusMachineNotRunning);
    set(*point, kPassed);
    EXPECT_EQ(cached.GetStatus(), kStatusMachineNotRunning);
    cached.Invalidate();
    EXPECT_EQ(cached.GetStatus(), 0u);

    // Without caching every call looks again.
    TresholdGroup uncached(1, true);
    uncached.AddMember(point.get());
    EXPECT_EQ(uncached.GetStatus(), 0u);
    set(*point, kBlocked);
    EXPECT_EQ(uncached.GetStatus(), kStatusMachineNotRunning);

    // A member with level 0 disables the group for good.
    std::unique_ptr<DataBuffer> stopped = member({true, 1, 0, 0.0});
    TresholdGroup disabled(2, true);
    disabled.AddMember(point.get());
    disabled.AddMember(stopped.get());
    disabled.AddMember(point.get());
    disabled.Invalidate();
    EXPECT_EQ(disabled.GetStatus(), 0u);
}

TEST(TresholdGroup, ModulesOfOneMachineReadItAtOnce)
{
    // The machine runs: of its points, only the last in address order
    // passed its threshold, so every look walks all of them. Two modules'
    // threads read the state at once while the points are added again:
    // each reading is 0, none the state half found.
    std::vector<std::unique_ptr<DataBuffer>> points;
    for (int i = 0; i < 400; ++i)
        points.push_back(member(kBlocked));
    auto last = std::max_element(points.begin(), points.end(),
                                 [](const auto& a, const auto& b) { return a.get() < b.get(); });
    set(**last, kPassed);
    TresholdGroup group(3, false);
    for (const auto& point : points)
        group.AddMember(point.get());
    std::atomic<int> wrong{0};
    // One module ends its blocks; a point on the other reads the state.
    std::thread first([&] {
        for (int n = 0; n < 10000; ++n) {
            group.Invalidate();
            if (group.GetStatus() != 0u)
                ++wrong;
        }
    });
    std::thread second([&] {
        for (int n = 0; n < 10000; ++n)
            if (group.GetStatus() != 0u)
                ++wrong;
    });
    for (int n = 0; n < 20; ++n)
        for (const auto& point : points)
            group.AddMember(point.get());
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
}
