// Order parameters: one order, the set of orders, and the highest order of
// an order spectrum tied to its line count (lines >= 4 x orders).

#include "model/param/paramorders.h"
#include "model/param/paramsampling.h"
#include "tests/model/param/param_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace k7700;
using namespace param2test;

TEST(Param2OrdersLinesTest, LinesStayAtLeastFourTimesTheOrders)
{
    // One row sets one side of the linked pair and states where both end up. The side that was set
    // keeps its new value, and the other moves only if the rule would otherwise break.
    struct Case {
        int32_t lines;
        float orders;
        bool setLines; // else the orders are set
        float value;
        Refusal refusal;
        int32_t expectedLines;
        float expectedOrders;
    };
    // Worked through: 800 lines allow 800 / 4 = 200 orders, and 800 orders need 4 x 800 = 3200
    // lines. The rows with a refusal expect their starting numbers again, so a refused value must
    // move neither side.
    const Case cases[] = {
        {1600, 400, true, 800, Refusal::None, 800, 200},   // the orders follow the lines down
        {1600, 400, false, 800, Refusal::None, 3200, 800}, // the lines follow the orders up
        {400, 50, false, 100, Refusal::None, 400, 100},    // 4 x 100 = 400: nothing moves
        {400, 100, true, 3200, Refusal::None, 3200, 100},  // more lines: the orders stay
        {1600, 400, false, 12.5f, Refusal::None, 1600, 12.5f},
        {25, 5, false, 7, Refusal::None, 50, 7}, // 28 rounds up to 50 lines
        {25600, 400, false, 6400, Refusal::None, 25600, 6400},
        {1600, 400, true, 1000, Refusal::InvalidValue, 1600, 400}, // not a line count
        {1600, 400, false, 4, Refusal::MustBeGreaterOrEq, 1600, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.orders << " orders; set "
                                        << (c.setLines ? "lines " : "orders ") << c.value);
        int32_t lines = c.lines;
        float orders = c.orders;
        auto linesParam = std::make_shared<ParamDstLinesOrdSpec>(&lines);
        // The lines learn of the orders only through this parameter, so it has to exist in the
        // rows that set just the lines too.
        ParamDstNumOrders p(&orders, kPrecision, NumOrdersOptions{}, linesParam);
        EXPECT_EQ(refusal_of([&] {
                      // The rows hold line counts as float so that one column serves both sides;
                      // they are whole numbers, so the cast loses nothing.
                      if (c.setLines)
                          linesParam->SetTyped(static_cast<int32_t>(c.value));
                      else
                          p.SetTyped(c.value);
                  }),
                  c.refusal);
        EXPECT_EQ(lines, c.expectedLines);
        EXPECT_EQ(orders, c.expectedOrders);
        // Checked after refusals as well, since the starting pairs already keep the rule, for
        // example 25 >= 4 x 5.
        EXPECT_GE(static_cast<float>(lines), 4.0f * orders);
    }
}

TEST(Param2OrdersLinesTest, ALineCountOutlivingItsOrdersNoLongerMovesThem)
{
    int32_t lines = 1600;
    float orders = 400.0f;
    auto linesParam = std::make_shared<ParamDstLinesOrdSpec>(&lines);
    auto p = std::make_shared<ParamDstNumOrders>(&orders, kPrecision, NumOrdersOptions{}, linesParam);
    // Destroys the orders parameter while the line count lives on, so the link between them must
    // not keep it alive or leave a dangling call behind.
    p.reset();
    // With the orders parameter still there, 800 lines would have brought 400 orders down to 200.
    linesParam->SetTyped(800);
    EXPECT_EQ(orders, 400.0f);
}

TEST(Param2OrdersTest, HighestOrderTexts)
{
    float orders = 402.0f;
    // The callback supplies the revolutions for the info text. The null pointer means that no line
    // count is tied to these orders.
    ParamDstNumOrders p(&orders, kPrecision, NumOrdersOptions{[] { return 32; }}, nullptr);
    // The shown number is coarser than the stored one: 402 reads 400 here, and 12.5 reads 10
    // further down.
    EXPECT_EQ(value_text(p), L"400");
    EXPECT_EQ(settings_text(p), L"402") << "the settings store keeps what was typed";
    EXPECT_EQ(info_text(p), L"t = 32 revs");
    // Both ends belong to the range: 4 is refused with 5 named as the limit, and 6401 lies just
    // above 6400.
    const Outcome low = outcome_of([&] { p.CheckTyped(4.0f); });
    EXPECT_EQ(low.refusal, Refusal::MustBeGreaterOrEq);
    EXPECT_EQ(low.limit, L"5");
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(6401.0f); }), Refusal::MustBeLessOrEq);
    p.SetTyped(12.5f);
    EXPECT_EQ(value_text(p), L"10");
    // The second argument is what list_values puts in place of a user entry, so a last element of
    // 6400 means the list ends with a real value.
    EXPECT_EQ(list_values<float>(p.GetAllowedValues(), -1.0f).back(), 6400.0f) << "no user entry";
}

TEST(Param2OrdersTest, OneOrder)
{
    float order = 1.0f;
    double nearest = 1.0;
    // The callback captures nearest by reference, so the assignments further down change the info
    // text without touching the parameter.
    ParamDstOrder p(&order, DisplayPrecision{1, true, true, false}, OrderOptions{[&] { return nearest; }});

    struct Case {
        float value;
        Refusal refusal;
    };
    // The lower limit is exclusive and the upper one inclusive: 0 is refused, 6400 is accepted.
    const Case cases[] = {{0.0f, Refusal::MustBeGreater},
                          {6400.5f, Refusal::MustBeLessOrEq},
                          {0.2f, Refusal::None},
                          {6400.0f, Refusal::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(refusal_of([&] { p.CheckTyped(c.value); }), c.refusal);
    }
    p.SetTyped(1.0f / 3.0f);
    EXPECT_EQ(value_text(p), L"0.333333") << "six digits whatever the precision";
    // The stored float and this double differ slightly, as each rounds 1/3 in its own precision.
    // They must still count as equal, or the info text would announce a nearest order that is the
    // chosen one.
    nearest = 1.0 / 3.0;
    EXPECT_EQ(info_text(p), L"");
    nearest = 0.5;
    EXPECT_EQ(info_text(p), L"nearest possible = 0.5");
    EXPECT_EQ(key_of(p), L"order");
}

TEST(Param2OrdersTest, OrdersRefuseNaN)
{
    float order = 1.0f, orders = 400.0f;
    ParamDstOrder one(&order, kPrecision, OrderOptions{});
    ParamDstNumOrders highest(&orders, kPrecision, NumOrdersOptions{}, nullptr);
    // NaN compares false with everything, so a check that only looks for values beyond a limit
    // would let it through. The refusal expected is that of the lower limit, exclusive for one
    // order and inclusive for the highest.
    expect_nan_refused({
        {"one order", [&] { return set_nan(one); }, Refusal::MustBeGreater},
        {"highest order", [&] { return set_nan(highest); }, Refusal::MustBeGreaterOrEq},
    });
}

TEST(Param2OrdersTest, OrderSetsAreChosenAndReadBackFromTheSettingsStore)
{
    OrdersParam value;
    ParamDstOrders p(&value);

    const VariableList list = p.GetAllowedValues();
    ASSERT_EQ(list.size(), 4u);
    CString text;
    EXPECT_EQ(p.GetValueTextOf(text, *list[0]), CString(L"1/2, 1-5"));
    EXPECT_EQ(p.GetValueTextOf(text, *list[3]), CString(L"1-10"));
    // A set is chosen from the list, not typed: even a text shaped like the shown ones is refused
    // here, while SetTextEx2 below does read such texts.
    EXPECT_EQ(refusal_of([&] { p.SetText(CString(L"1-5")); }), Refusal::InvalidText);

    p.Set(*list[0]);
    const std::wstring stored = settings_text(p);
    // Going back to the default in between makes sure that the fields checked next come from the
    // stored text and not from the earlier choice.
    p.SetDefault();
    p.SetTextEx2(CString(stored));
    EXPECT_EQ(value.halfOrder, 1);
    EXPECT_EQ(value.count, 5);
    // The three refusals differ: 11 is above the highest count, 0 is below the lowest, and a text
    // without the expected form is not read at all.
    EXPECT_EQ(refusal_of([&] { p.SetTextEx2(CString(L"1-11")); }), Refusal::MustBeLessOrEq);
    EXPECT_EQ(refusal_of([&] { p.SetTextEx2(CString(L"1-0")); }), Refusal::MustBeGreaterOrEq);
    EXPECT_EQ(refusal_of([&] { p.SetTextEx2(CString(L"five")); }), Refusal::InvalidText);
}

} // namespace
