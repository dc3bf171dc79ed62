#include "graphs/gui/graphcepstrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/buffer/databuffer_kinds.h"
#include "processor_scene.h"

namespace
{

using Scene = graphtest::ProcessorScene<CGraphCepstrum>;

void fill_family(Scene& scene)
{
    graphtest::fill_harmonic_family(*scene.buffer);
}

using graphtest::cepstrum_type;

// The number after `key` in the read-out.
double field(const std::wstring& text, const std::wstring& key)
{
    const size_t at = text.find(key);
    return at == std::wstring::npos ? -1.0 : std::stod(text.substr(at + key.size()));
}

TEST(GraphCepstrum, PeakOfAHarmonicFamilyReadsItsFundamental)
{
    Scene scene(cepstrum_type());
    fill_family(scene);
    scene.Show();
    CGraphCepstrum& g = scene.graph;
    int peak = 0;
    {
        std::lock_guard guard(scene.buffer->GetLock());
        auto& ceps = dynamic_cast<k7700::DataBufferCeps&>(*scene.buffer);
        const k7700::ViewRange& w = scene.Window();
        // Past the first milliseconds, where the cepstrum of the level sits.
        const int from = std::max(1, static_cast<int>(0.005 / w.step));
        peak = int(std::max_element(ceps.values.begin() + from, ceps.values.begin() + w.count) -
                   ceps.values.begin());
        EXPECT_NEAR(peak * w.step, 0.020, 2 * w.step);
        scene.Window().cursor = peak;
    }
    scene.Redraw();
    scene.SavePng("cepstrum");
    const std::wstring text = g.readoutText;
    ASSERT_EQ(text.rfind(L"q=", 0), 0u);
    EXPECT_NEAR(field(text, L"(f="), 50.0, 3.0);
    // The quefrency axis is in ms: 20 ms at the peak.
    EXPECT_NEAR(field(text, L"q="), 20.0, 1.0);
}

TEST(GraphCepstrum, SecondCursorKindsAndTheirReadouts)
{
    Scene scene(cepstrum_type());
    fill_family(scene);
    scene.Show();
    struct Case {
        int type;
        const wchar_t* keys[3];
    };
    const Case cases[] = {
        {kTimeCursorPeriodic, {L"q=", L";d=", L";A="}},
        {kTimeCursorDelta, {L"q=", L";A=", L";d="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Params().timeCursorType = c.type;
            scene.Window().cursor = scene.Window().last - 5;
            scene.Window().band = 40;
        }
        scene.Redraw();
        const std::wstring text = scene.graph.readoutText;
        size_t last = 0;
        for (const wchar_t* key : c.keys) {
            const size_t at = text.find(key);
            ASSERT_NE(at, std::wstring::npos) << key;
            EXPECT_GE(at, last);
            last = at;
        }
        // One period of 40 lines is a frequency of 1 / (40 dx).
        EXPECT_NEAR(field(text, L"f="), 1.0 / (40 * scene.Window().step), 0.5);
    }
}

TEST(GraphCepstrum, SegmentWidthStaysWithinOneAndTheData)
{
    Scene scene(cepstrum_type());
    fill_family(scene);
    scene.Params().timeCursorType = kTimeCursorDelta;
    scene.Show();
    CGraphCepstrum& g = scene.graph;
    std::lock_guard guard(scene.buffer->GetLock());
    k7700::ViewRange& w = scene.Window();
    w.band = 1;
    EXPECT_FALSE(g.CanMoveSegmentLeft());
    g.MoveSegmentLeft(50);
    EXPECT_EQ(w.band, 1);
    w.band = w.highest - 1;
    g.MoveSegmentRight(50);
    EXPECT_EQ(w.band, w.highest);
    EXPECT_FALSE(g.CanMoveSegmentRight());
    scene.Params().timeCursorType = kTimeCursorSingle;
    EXPECT_FALSE(g.CanMoveSegmentLeft());
}

} // namespace
