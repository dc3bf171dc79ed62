// The error box's detail: the context before the message, or the message
// alone.

#include "ui/dialogs/errorbox.h"

#include <gtest/gtest.h>

namespace
{

TEST(ErrorBox, PutsTheContextBeforeTheMessage)
{
    EXPECT_EQ(ErrorDetailText(L"Export", L"disc full"), L"Export: disc full");
    EXPECT_EQ(ErrorDetailText(L"", L"disc full"), L"disc full");
    EXPECT_EQ(ErrorDetailText(L"100%", L"%s"), L"100%: %s");
}

} // namespace
