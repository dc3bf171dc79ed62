/*
 * Checks the single verdict that StatusesHealthy gives for a list of statuses: an error code
 * spoils it in any case, an ICP fault on a channel only if the caller asks for that.
 */
#include "device/statushealth.h"

#include "device/status/instrumentstatus.h"

#include <gtest/gtest.h>

namespace
{

TEST(StatusesHealthy, AnErrorAlwaysCountsAnIcpFaultOnlyWhenAsked)
{
    struct Case {
        const char* name;
        int32_t errorCode;  // of the second status, 0 none
        int32_t icpChannel; // of the second status, -1 none
        bool icpCounts;
        bool healthy;
    };
    const Case cases[] = {
        {"all well", 0, -1, true, true},
        {"a module error", InstrumentStatus::ERROR_CONNECT, -1, false, false},
        {"an ICP fault that counts", 0, 3, true, false},
        {"an ICP fault that does not count", 0, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first status stays without a fault and the second gets it, so a check that looked at
        // the first entry alone would fail here.
        std::vector<std::shared_ptr<InstrumentStatus>> statuses{std::make_shared<InstrumentStatus>(),
                                                                std::make_shared<InstrumentStatus>()};
        if (c.errorCode != 0)
            statuses[1]->SetError(c.errorCode, false, L"");
        if (c.icpChannel >= 0)
            statuses[1]->SetIcpError(c.icpChannel, true);
        EXPECT_EQ(StatusesHealthy(statuses, c.icpCounts), c.healthy);
    }
    // An empty list has nothing that could be at fault and counts as healthy.
    EXPECT_TRUE(StatusesHealthy({}, true));
}

} // namespace
