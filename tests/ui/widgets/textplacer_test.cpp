// Placing the labels of one paint: ticks thinned by a step, date-time spans
// split into times and one date, read-outs shortened at the frame and at
// the next label, marker labels staggered or left out. What is drawn is
// read back from the drawing layer's text log and checked with the same
// legibility check the contact sheet uses.

#include "ui/widgets/textplacer.h"

#include "platform/gui/textlog.h"
#include "tests/platform/gui/gdi_canvas.h"
#include "tests/ui/text_check.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::wstring> placed_texts(const gui::DrawnTextLog& log, const CDC& dc)
{
    std::vector<std::wstring> out;
    for (const gui::DrawnText& t : log.On(dc.GetImage()))
        out.push_back(t.text);
    return out;
}

TEST(TextPlacer, TicksAreThinnedByTheSmallestStepThatLeavesThemClear)
{
    uitest::UiEnvironment env(0);
    const int w = gditest::Canvas(10, 10).dc.GetTextExtent(L"1000").cx;
    ASSERT_GT(w, 12);
    struct Case {
        int spacing; // pixels between the anchors
        int step;
    };
    for (const Case c : {Case{w + 4, 1}, Case{w / 2 + 2, 2}, Case{w / 4 + 1, 4}}) {
        SCOPED_TRACE(c.spacing);
        gditest::Canvas canvas(400, 40);
        gui::DrawnTextLog log;
        TextPlacer placer(canvas.dc, CRect(0, 0, 400, 40));
        std::vector<TextPlacer::Tick> ticks;
        for (int i = 0; i < 12; ++i)
            ticks.push_back({std::to_wstring(1000 + i), 20 + i * c.spacing, 10, 1});
        // A label the ticks must also keep clear of.
        ASSERT_TRUE(placer.PlaceAt(L"Hz", 399, 10, 2));
        EXPECT_EQ(placer.PlaceTicks(ticks), c.step);
        const std::vector<gui::DrawnText> drawn = log.On(canvas.dc.GetImage());
        EXPECT_EQ(uitest::joined_faults(uitest::text_faults(drawn)), "");
        const std::vector<std::wstring> texts = placed_texts(log, canvas.dc);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[1], L"1000");
        if (texts.size() > 2) {
            EXPECT_EQ(texts[2], std::to_wstring(1000 + c.step));
        }
        // Every tick that fits is kept at the step: none is lost inside.
        for (size_t i = 0; i < ticks.size(); i += static_cast<size_t>(c.step)) {
            const CRect box = placer.BoxAt(ticks[i].text, ticks[i].x, ticks[i].y, 1);
            if (box.right <= 400 - canvas.dc.GetTextExtent(L"Hz").cx) {
                EXPECT_NE(std::find(texts.begin(), texts.end(), ticks[i].text), texts.end()) << i;
            }
        }
    }
}

TEST(TextPlacer, ADateTimeSpanKeepsBothWholeOrSplitsIntoTimesAndOneDate)
{
    uitest::UiEnvironment env(0);
    struct Case {
        int width;
        bool sameDay;
        std::vector<std::wstring> expected;
    };
    const std::vector<Case> cases = {
        {500, true, {L"18.06.2022 04:26:40", L"18.06.2022 04:31:30"}},
        {220, true, {L"04:26:40", L"04:31:30", L"18.06.2022"}},
        {120, true, {L"04:26:40", L"04:31:30"}}, // no room for the date
        {220, false, {L"04:26:40", L"04:31:30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        gditest::Canvas canvas(c.width, 30);
        gui::DrawnTextLog log;
        TextPlacer placer(canvas.dc, CRect(0, 0, c.width, 30));
        placer.PlaceDateTimeSpan({L"18.06.2022", L"04:26:40"},
                                 {c.sameDay ? L"18.06.2022" : L"19.06.2022", L"04:31:30"}, 0, c.width, 5);
        EXPECT_EQ(placed_texts(log, canvas.dc), c.expected);
        EXPECT_EQ(uitest::joined_faults(uitest::text_faults(log.On(canvas.dc.GetImage()))), "");
    }
}

TEST(TextPlacer, AReadoutIsShortenedAtTheFrameAndAtTheLabelBeforeIt)
{
    uitest::UiEnvironment env(0);
    gditest::Canvas canvas(300, 40);
    const std::wstring readout = L"t=0; d=24.9023; f=40.2Hz; Y=0.038; totRMS=1.06";
    const int unitRight = 60;
    struct Case {
        bool withUnit;
        int frameLeft;
    };
    for (const Case c : {Case{false, 0}, Case{true, 0}, Case{false, 250}}) {
        SCOPED_TRACE(c.frameLeft + (c.withUnit ? 1000 : 0));
        canvas.dc.FillSolidRect(0, 0, 300, 40, RGB(255, 255, 255));
        gui::DrawnTextLog log;
        std::vector<CRect> paint;
        if (c.withUnit)
            paint.push_back(CRect(0, 0, unitRight, 12));
        TextPlacer placer(canvas.dc, CRect(c.frameLeft, 0, 200, 40), &paint);
        const std::wstring shown = placer.PlaceReadout(readout, 200, 0, 2);
        const int left = c.withUnit ? unitRight : c.frameLeft;
        if (left >= 200) {
            EXPECT_EQ(shown, L"");
            continue;
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), L'\u2026');
        EXPECT_EQ(readout.rfind(shown.substr(0, shown.size() - 1), 0), 0u); // a start of the text
        const std::vector<gui::DrawnText> drawn = log.On(canvas.dc.GetImage());
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_GE(drawn[0].box.left(), left);
        EXPECT_LE(drawn[0].box.right() + 1, 200);
        EXPECT_EQ(paint.back(),
                  CRect(drawn[0].box.left(), 0, drawn[0].box.right() + 1, drawn[0].box.bottom() + 1));
    }
    // A short read-out stays whole.
    TextPlacer placer(canvas.dc, CRect(0, 20, 300, 40));
    EXPECT_EQ(placer.PlaceReadout(L"Y=7.55", 300, 20, 2), L"Y=7.55");
}

TEST(TextPlacer, MarkerLabelsAreStaggeredThenLeftOutByTheirOrder)
{
    uitest::UiEnvironment env(0);
    gditest::Canvas canvas(200, 60);
    gui::DrawnTextLog log;
    TextPlacer placer(canvas.dc, CRect(0, 0, 200, 60));
    const int h = placer.LineHeight();
    placer.SetFrame(CRect(0, 0, 200, 2 * h));
    // Five labels at almost the same frequency, two rows of room: the
    // first two (by priority) are drawn one under the other, the rest left
    // out.
    const wchar_t* names[] = {L"BPFO", L"BPFI", L"BSF2", L"FTF", L"SPEED"};
    std::vector<bool> placed;
    for (int i = 0; i < 5; ++i)
        placed.push_back(placer.PlaceMarker(names[i], 100 + i, 0, 1, 3));
    EXPECT_EQ(placed, (std::vector<bool>{true, true, false, false, false}));
    const std::vector<gui::DrawnText> drawn = log.On(canvas.dc.GetImage());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].box.top(), drawn[0].box.bottom() + 1);
    EXPECT_EQ(uitest::joined_faults(uitest::text_faults(drawn)), "");
    // A label at the edge moves inside the frame.
    EXPECT_TRUE(placer.PlaceMarker(L"1x", 199, 0, 1, 1));
    EXPECT_LE(log.On(canvas.dc.GetImage()).back().box.right(), 199);
}

TEST(TextPlacer, ElidingKeepsTheLongestStartThatFits)
{
    uitest::UiEnvironment env(0);
    gditest::Canvas canvas(100, 20);
    const std::wstring text = L"Factory hall 3";
    const int whole = canvas.dc.GetTextExtent(text).cx;
    EXPECT_EQ(ElideToWidth(canvas.dc, text, whole), text);
    const std::wstring cut = ElideToWidth(canvas.dc, text, whole - 1);
    ASSERT_FALSE(cut.empty());
    EXPECT_LE(canvas.dc.GetTextExtent(cut).cx, whole - 1);
    EXPECT_EQ(cut.back(), L'\u2026');
    // One more character would not fit.
    const std::wstring longer = text.substr(0, cut.size()) + L"\u2026";
    EXPECT_GT(canvas.dc.GetTextExtent(longer).cx, whole - 1);
    EXPECT_EQ(ElideToWidth(canvas.dc, text, 1), L"");
}

} // namespace
