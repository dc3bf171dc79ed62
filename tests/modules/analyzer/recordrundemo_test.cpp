/*
 * Builds the demo record and then demo projects for it, and reads both back through the ordinary
 * project classes. The record comes first and its header fixes the sample rate, which every cell
 * of the projects must share. A cell plan decides which kinds of cell and how many channels a
 * project gets.
 */
#include "modules/analyzer/recordrundemo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/base/recordinfo.h"
#include "model/project/item.h"
#include "model/project/project.h"
#include "model/project/projectrecorder.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace
{

TEST(RecordRunDemo, RecordOfFourChannelsAndAProjectThatMeasuresEach)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    std::filesystem::create_directories(dir / "generators");
    ASSERT_EQ(recordrundemo::MakeRecord((dir / "generators").wstring(), dir.path().wstring(), L"rec", 1.0),
              0);
    k7700::RecordInfo info;
    ASSERT_EQ(k7700::ProjectRecorder::ReadHeaderFile(dir.path().wstring(), L"rec", info), 0);
    // One second at this rate is 65536 / 8192 = 8 blocks exactly, the number the file size is
    // checked against.
    EXPECT_EQ(info.header.sampleRate, 65536);
    EXPECT_EQ(info.header.ChannelsOn(), 4);
    // Whole blocks of 8192 samples covering the second.
    EXPECT_EQ(std::filesystem::file_size(dir / "rec" / "data"), 8 * info.header.GetBlockSize());

    recordrundemo::CellPlan plan;
    // Without time cells each channel keeps two cells, which gives eight for four channels.
    plan.time = false;
    // MakeProject writes the number of the created measuring place here; the second call below
    // sets it anew for its own project.
    int32_t point = 0;
    ASSERT_EQ(recordrundemo::MakeProject(dir.path().wstring(), L"demo", point, plan), 0);
    k7700::ProjectAnalyser project;
    ASSERT_EQ(project.Load(dir.path().wstring(), L"demo", true), 0);
    ASSERT_NE(project.GetItem(point), nullptr);
    EXPECT_EQ(project.GetItem(point)->data.kind, k7700::ItemKind::MeasPlace);
    // (type, channel) of each cell of the point.
    const auto cellsOf = [](const k7700::ProjectAnalyser& p, int32_t at) {
        std::vector<std::pair<int32_t, int>> cells;
        for (const k7700::k7700_item* cell : p.GetChildren(at)) {
            const k7700::DataCellTypeParam& type = cell->data.definition.cell_type;
            // Starts at a number that no expected pair contains, so a cell without a channel shows
            // up as a mismatch and not as channel 0.
            uint8_t channel = 255;
            type.GetChannel(channel);
            cells.emplace_back(type.dataType, channel);
            EXPECT_EQ(type.GetSampleRate(), 65536);
        }
        return cells;
    };
    // The order counts too: cells are grouped by channel, counted from 0, with the same two types
    // in each group.
    const std::vector<std::pair<int32_t, int>> expected = {{4, 0}, {1, 0}, {4, 1}, {1, 1},
                                                           {4, 2}, {1, 2}, {4, 3}, {1, 3}};
    EXPECT_EQ(cellsOf(project, point), expected);

    // A plan of fewer channels measures the record's first ones only.
    plan.channels = 2;
    // The plan is reused with time cells still off, so two channels leave the first four of the
    // eight pairs above.
    ASSERT_EQ(recordrundemo::MakeProject(dir.path().wstring(), L"two", point, plan), 0);
    k7700::ProjectAnalyser two;
    ASSERT_EQ(two.Load(dir.path().wstring(), L"two", true), 0);
    EXPECT_EQ(cellsOf(two, point), (std::vector<std::pair<int32_t, int>>{{4, 0}, {1, 0}, {4, 1}, {1, 1}}));
}

} // namespace
