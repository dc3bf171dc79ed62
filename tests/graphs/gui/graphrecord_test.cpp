/*
 * Checks two graphs by refreshing them on buffers whose state the tests set directly. The recorder
 * graph is tested for its time text and for the trigger notice, the binary graph for the digit it
 * shows. Each test creates the graph on a buffer, places it with ShowAt, and then compares text or
 * looks for coloured pixels on the screen. Changes made after ShowAt are written under the
 * buffer's lock and become visible through Refresh.
 */
#include "graphs/gui/graphrecord.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "model/buffer/databuffer_kinds.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/theme.h"

namespace
{

// Recorded time counts in steps of 100 ns, so 65 * kSecond reads 00:01:05.
constexpr int64_t kSecond = 10'000'000;

struct RecordCase {
    float lengthMinutes;
    int64_t elapsed;
    const wchar_t* want;
};

TEST(GraphRecord, ElapsedTimeAndRecordLength)
{
    // A length of 0 leaves out the second part, while 90 minutes adds 01:30:00. Hours run on past
    // a day: 123 hours stay 123:00:00.
    const RecordCase cases[] = {
        {0.0f, 65 * kSecond, L"00:01:05"},
        {90.0f, 65 * kSecond, L"00:01:05 / 01:30:00"},
        {0.0f, 123 * 3600 * kSecond, L"123:00:00"},
    };
    for (const RecordCase& c : cases) {
        uitest::UiEnvironment env{0};
        k7700::DataCellTypeParam type = buftest::type_record(k7700::DT_RECORD);
        type.params.recorder.recordSettings.length = c.lengthMinutes;
        // With unit 0 the length counts in minutes.
        type.params.recorder.recordSettings.lengthTimeUnit = 0;
        auto buffer = buftest::make_buffer(type);
        dynamic_cast<k7700::DataBufferRecord&>(*buffer).live.recordedTime = c.elapsed;
        CGraphRecord graph;
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, 400, 200}, 0);
        EXPECT_EQ(graph.TimeText(), CString(c.want));
    }
}

TEST(GraphRecord, WaitingForTriggerIsDrawnOnTheFirstLine)
{
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_RECORD));
    auto& record = dynamic_cast<k7700::DataBufferRecord&>(*buffer);
    CGraphRecord graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 200}, 0);
    const COLORREF background = theme().graph.background;
    const CRect& p = graph.plot.plotRect;
    // Only the right half of the top 12 pixels, clear of the middle area where the elapsed time is
    // drawn.
    const CRect firstLine(p.CenterPoint().x, p.top, p.right, p.top + 12);
    // Before any record the elapsed time is drawn in the middle.
    EXPECT_FALSE(uitest::ink_box(env.Screen(), CRect(p.left, p.top + 20, p.right, p.bottom - 20), background)
                     .IsRectEmpty());
    EXPECT_TRUE(uitest::ink_box(env.Screen(), firstLine, background).IsRectEmpty());
    {
        // The inner scope releases the lock before Refresh, so the graph is not redrawn while the
        // test still holds it.
        std::lock_guard guard(record.GetLock());
        record.live.waitingForTrigger = true;
    }
    graph.Refresh();
    EXPECT_FALSE(uitest::ink_box(env.Screen(), firstLine, background).IsRectEmpty());
}

TEST(GraphBinary, StateByteShowsOneOrZero)
{
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_BINARY_INPUT));
    auto& binary = dynamic_cast<k7700::DataBufferBinary&>(*buffer);
    CGraphBinary graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 300, 200}, 0);
    // Any nonzero byte counts as one, which 200 checks.
    for (const auto& [state, want] : {std::pair{0, L"0"}, std::pair{1, L"1"}, std::pair{200, L"1"}}) {
        {
            std::lock_guard guard(binary.GetLock());
            binary.state = static_cast<uint8_t>(state);
            binary.CommitRecord(binary.header, false, true);
        }
        graph.Refresh();
        EXPECT_EQ(graph.valueText, CString(want)) << state;
    }
    EXPECT_FALSE(graph.HasProperties());
    // The digit stands in the middle in the general signal colour.
    const CRect ink = uitest::box_of(env.Screen(), graph.plot.plotRect, theme().graph.general.colour);
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_LT(std::abs(ink.CenterPoint().x - graph.plot.plotRect.CenterPoint().x), 10);
}

} // namespace
