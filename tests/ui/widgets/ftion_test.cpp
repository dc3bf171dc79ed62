// Key callbacks bound to member functions.

#include "ui/widgets/ftion.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Checks callbacks that bind an object to one of its member functions and are run through a common
// base. Page counts its calls, and the Save override in Analyser has its own counter and the
// opposite result, so the tests can tell which body ran.
struct Page {
    virtual ~Page() = default;
    virtual bool Save()
    {
        ++saves;
        return false;
    }
    void Refresh() { ++refreshes; }
    int saves = 0;
    int refreshes = 0;
};

struct Analyser : Page {
    bool Save() override
    {
        ++analyserSaves;
        return true;
    }
    int analyserSaves = 0;
};

TEST(Ftion, RunsTheOverrideOfAVirtualMember)
{
    Analyser page;
    FtionBool<Page> save(&page, &Page::Save);
    EXPECT_TRUE(save.CallResult());
    save.Call();
    // CallResult and Call each ran the override once, although the pointer was taken as
    // &Page::Save.
    EXPECT_EQ(page.analyserSaves, 2);
    EXPECT_EQ(page.saves, 0);
}

TEST(Ftion, VoidCallbacksAlwaysReportSuccessAndTablesMixClasses)
{
    Page page;
    Analyser analyser;
    std::vector<std::unique_ptr<Ftion>> keys;
    keys.push_back(std::make_unique<FtionVoid<Page>>(&page, &Page::Refresh, true));
    keys.push_back(std::make_unique<FtionBool<Page>>(&page, &Page::Save));
    keys.push_back(std::make_unique<FtionBool<Analyser>>(&analyser, &Analyser::Save));
    std::vector<bool> results;
    for (auto& key : keys)
        results.push_back(key->CallResult());
    EXPECT_EQ(results, (std::vector<bool>{true, false, true}));
    // The third constructor argument shows up as repeat; left out, it gives 0.
    EXPECT_EQ(keys[0]->repeat, 1);
    EXPECT_EQ(keys[1]->repeat, 0);
    EXPECT_EQ(page.refreshes, 1);
}

} // namespace
