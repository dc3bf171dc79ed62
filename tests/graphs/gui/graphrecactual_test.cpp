/*
 * Checks the live view of a recorder: the rounding of a block's extremes to an axis range, then
 * the panel's titles, DC readings, overload list and drawn waveform. The panel tests fill the
 * record's live values first and then call Show, which builds the panel on that record and redraws
 * it. Assertions read the panel's own fields, and the last one looks at screen pixels.
 */
#include "graphs/gui/graphrecactual.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/buffer/databuffer_kinds.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/ui/ui_fixture.h"
#include "text/counttexts.h"
#include "text/unittexts.h"
#include "ui/widgets/theme.h"

namespace
{

TEST(RecActualRange, SymmetricNiceRangeOfTheBlock)
{
    struct Case {
        double min, max, lo, hi;
    };
    // The larger magnitude sets both ends: -0.2 and 0.3 give 0.3, rounded up to 0.4 and mirrored.
    // A block of zeros has no magnitude to round and gets 0 to 1 instead.
    const Case cases[] = {{-0.2, 0.3, -0.4, 0.4}, {-5, 1, -6, 6}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        double lo = 0, hi = 0;
        AcLiveRange(c.min, c.max, lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.lo) << c.min << " " << c.max;
        EXPECT_DOUBLE_EQ(hi, c.hi) << c.min << " " << c.max;
    }
}

// Member order matters: record refers into buffer, and panel, declared last, is destroyed before
// the buffer and the environment it was built on.
struct PanelScene {
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer = buftest::make_buffer(buftest::type_record(k7700::DT_RECORD));
    k7700::DataBufferRecord& record = dynamic_cast<k7700::DataBufferRecord&>(*buffer);
    std::unique_ptr<CGraphRecActual> panel;

    void Show(unsigned ac, unsigned dc)
    {
        panel = std::make_unique<CGraphRecActual>(&record, ac, dc, env.main(), RECT{0, 0, 400, 460}, 77);
        panel->Redraw();
    }
};

TEST(RecActualPanel, WithoutRecordEveryPanelShowsNoData)
{
    PanelScene s;
    s.Show(6, 2);
    ASSERT_EQ(s.panel->acWindows.size(), 6u);
    EXPECT_EQ(s.panel->acTitles[0], CString(L"AC1"));
    EXPECT_EQ(s.panel->acTitles[5], CString(L"AC6"));
    EXPECT_EQ(s.panel->dcColumns[1].lines[0].text, CString(L"DC2"));
}

TEST(RecActualPanel, LiveValuesOfDcAndAcChannels)
{
    PanelScene s;
    k7700::RecorderLive& live = s.record.live;
    s.record.hasRecord = 1;
    live.speedPresent = true;
    live.speed = 25.0;
    const k7700::Unit volt{k7700::UNIT_VOLT, k7700::kNoPrefix};
    for (int i : {0, 1, 2}) {
        live.dc[i].present = true;
        live.dc[i].channel = static_cast<uint8_t>(i);
        live.dc[i].unit = volt;
        live.dc[i].raw = 1.25;
        // True for 0 and 2 only, so channel 1 still shows its 1.25.
        live.dc[i].overload = i != 1;
    }
    live.ac[0].present = true;
    live.ac[0].samples = {-0.2, 0.1, 0.3, 0.0};
    live.ac[0].minimum = -0.2;
    live.ac[0].maximum = 0.3;
    live.ac[0].unit = volt;
    live.ac[1] = live.ac[0];
    live.ac[1].icpError = true;
    live.ac[1].overload = true;
    s.Show(6, 4);
    CGraphRecActual& p = *s.panel;
    // Overloaded channels 0 and 2 read "-" and are listed 1-based.
    EXPECT_EQ(p.overloadText, CString(L"1,3"));
    EXPECT_EQ(p.dcColumns[0].lines[1].text, CString(L"-"));
    EXPECT_EQ(p.dcColumns[1].lines[1].text, FormatNumberDefault(1.25));
    // Column 3 exists because four DC channels were asked for, but its channel was never marked
    // present.
    EXPECT_EQ(p.dcColumns[3].lines[1].text, CString(L"off"));
    // The block's -0.2 to 0.3 appears as the rounded range -0.4 to 0.4, followed by the unit.
    EXPECT_EQ(p.acTitles[0], L"AC1 (" + FormatNumberDefault(-0.4) + L";" + FormatNumberDefault(0.4) + L")" +
                                 UnitText(&volt));
    // Channels beyond the fourth never have live values.
    EXPECT_EQ(p.acTitles[4], CString(L"AC5"));
    // The first AC band holds the waveform in the first channel colour.
    const QImage image = s.env.Screen().copy(0, 0, 400, 460);
    const CRect& plot = p.acWindows[0]->plotRect;
    EXPECT_FALSE(uitest::box_of(image, plot, theme().graph.signal[0].colour).IsRectEmpty());
}

} // namespace
