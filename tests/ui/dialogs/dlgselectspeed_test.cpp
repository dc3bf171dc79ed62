// The speed choice driven by keys offscreen: the candidates and the typed
// value row, and the measured spectrum beside the list.

#include "ui/dialogs/dlgselectspeed.h"

#include "platform/gui/vkeys.h"

#include "tests/graphs/gui/processor_scene.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using uitest::DialogScript;
using uitest::KeyModelTest;

using SpeedTest = KeyModelTest;

// Opens the speed choice over a generated spectrum and checks, for three key sequences, the
// result, the chosen row and the layout. The first script step notes the row count, the two window
// rectangles and the colours drawn, before the keys that follow close the dialog and its windows
// can no longer be measured.
TEST_P(SpeedTest, CandidatesThenManualEntryWithTheSpectrumBesideThem)
{
    const std::unique_ptr<k7700::DataBuffer> buffer = buftest::make_buffer(graphtest::spectrum_type());
    graphtest::fill_tone(*buffer, 1.0, 250.0, 8192);
    const SpeedCandidates candidates{24.5, 25.0, 25.5};
    struct Case {
        std::vector<UINT> keys;
        int result, index;
    };
    // Up from row 0 wraps round to row 3, the manual entry after the three candidates.
    for (const Case& c :
         {Case{{VK_DOWN, VK_RETURN}, 1, 1}, Case{{VK_UP, VK_RETURN}, 1, 3}, Case{{VK_ESCAPE}, 2, 0}}) {
        DlgSelectSpeed dlg(candidates.begin(), candidates.end(), 3, 3u,
                           CString(L"Speed entry required [rpm]"), buffer.get());
        int rows = 0;
        RECT list{}, graph{};
        size_t colours = 0;
        DialogScript script;
        script.then([&] {
            rows = dlg.List().Count();
            dlg.List().GetWindowRect(&list);
            dlg.Graph().GetWindowRect(&graph);
            // The spectrum is drawn: more than a background and a frame.
            const QImage shot = env_->Screen();
            std::set<QRgb> seen;
            // Samples every third pixel, leaving out a 2 pixel border. A background and a frame
            // alone would give two colours at most, so the check below asks for more than 2.
            for (int x = graph.left + 2; x < graph.right - 2; x += 3)
                for (int y = graph.top + 2; y < graph.bottom - 2; y += 3)
                    seen.insert(shot.pixel(x, y));
            colours = seen.size();
        });
        for (UINT vk : c.keys)
            script.key(vk);
        script.start();
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.selectedIndex, c.index);
        EXPECT_EQ(rows, 4);
        EXPECT_EQ(dlg.ManualEntryIndex(), 3);
        EXPECT_GT(graph.left, list.right);
        EXPECT_GT(graph.right - graph.left, 50);
        EXPECT_GT(colours, 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKeyModels, SpeedTest, testing::Values(1, 2));

} // namespace
