/*
 * Writes short records from a generated signal and plays them back through an Instrument. The
 * fixture supplies the generator file and a folder for records; Make fills a record, OpenRecSource
 * attaches it to a module, and take_blocks pulls blocks from either kind of source so that the two
 * can be compared. The second test opens missing and damaged records and checks which source the
 * modules end up with.
 */
#include "engine/sources/recordmaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/recordinfo.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "device/status/instrumentstatus.h"
#include "engine/sources/signalsourcegenerator.h"
#include "engine/sources/signalsourcestored.h"
#include "model/project/projectrecorder.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace
{

// Answers false to both questions and leaves the strings untouched, so the Instrument gets no
// facts about the machine running the tests.
struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

// Runs a source through its whole cycle and returns copies of up to `count` blocks. The steps are
// chained with &&, so the first one that fails leaves the result empty; a failing GetBlock ends it
// early with the blocks so far.
std::vector<std::vector<uint8_t>> take_blocks(SignalSource& source, ModulSettings& modul, size_t count)
{
    InstrumentStatus status;
    status.Reset(false, 0, L"Test", L"Rec");
    source.SetListener(&status);
    k7700::SignalSourceSettings settings;
    for (bool& on : settings.acOn)
        on = true;
    std::vector<std::vector<uint8_t>> blocks;
    if (source.SetModul(&modul) && source.Connect() && source.SetChannels(settings) &&
        source.ApplySettings() && source.StartTransfer(0)) {
        for (size_t b = 0; b < count; ++b) {
            const uint8_t* block = nullptr;
            uint32_t length = 0;
            if (!source.GetBlock(block, length))
                break;
            // Copied at once, because the source owns the memory behind the pointer and may reuse
            // it for later blocks.
            blocks.emplace_back(block, block + length);
        }
    }
    source.StopTransfer();
    source.Disconnect();
    // The listener is a local of this function while the source lives on in the caller, so it must
    // be detached before returning.
    source.SetListener(nullptr);
    return blocks;
}

class RecordMaker : public ::testing::Test
{
  protected:
    RecordMaker()
    {
        kr7test::write_bytes(generators.path() / "g.json",
                             R"({"AC1": {"type": "sine", "ampl": 1, "freq": 100},
                                 "AC3": {"type": "sine", "ampl": 3, "freq": 300}})");
        generatorModul.SetGeneratorSource(L"g.json");
        instrument.InitCnt(1, 1);
    }
    int32_t Make(const std::wstring& name, uint32_t blocks)
    {
        SignalSourceGenerator generator;
        generator.SetGeneratorFolder(generators.path().wstring());
        return RecordFromSource(generator, generatorModul, records.path().wstring(), name, 65536, blocks);
    }

    MainLogCapture log;
    kr7test::TempDir generators;
    kr7test::TempDir records;
    ModulSettings generatorModul;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    // Declared after mpx and input because it is given their addresses; members are destroyed in
    // reverse order, so it also goes before them.
    Instrument instrument{NoFacts(), &mpx, &input};
};

TEST_F(RecordMaker, TheRecordPlaysBackTheGeneratorsBlocks)
{
    ASSERT_EQ(Make(L"demo", 3), 0);
    k7700::RecordInfo info;
    ASSERT_EQ(k7700::ProjectRecorder::ReadHeaderFile(records.path().wstring(), L"demo", info), 0);
    EXPECT_EQ(info.header.sampleRate, 65536);
    EXPECT_EQ(info.header.ChannelsOn(), 4);

    ASSERT_TRUE(instrument.OpenRecSource(records.path().wstring(), L"demo", 1));
    ModulSettings& modul = *instrument.GetModul(0);
    EXPECT_EQ(modul.sourceKind, SOURCE_RECORD);
    ASSERT_NE(modul.recordPlayer, nullptr);
    // Blocks count from 0, so a record of three ends at block 2.
    EXPECT_EQ(modul.recordPlayer->GetLastBlock(), 2);

    // A second, fresh generator with the same settings has to produce the same samples as the one
    // that made the record.
    SignalSourceGenerator generator;
    generator.SetGeneratorFolder(generators.path().wstring());
    const auto expected = take_blocks(generator, generatorModul, 3);
    SignalSourceRec rec;
    // Asks for one block more than was recorded, to see that playback stops after the third.
    const auto played = take_blocks(rec, modul, 4);
    ASSERT_EQ(played.size(), 3u); // then the record ends
    for (size_t b = 0; b < played.size(); ++b) {
        // The samples are the same; the block header's counter and times may differ.
        ASSERT_EQ(played[b].size(), expected[b].size());
        // The header lies at the end of a block, so comparing this many bytes from the front
        // leaves it out.
        const size_t samples = played[b].size() - SignalSource::kBlockHeaderSize;
        EXPECT_TRUE(std::equal(played[b].begin(), played[b].begin() + samples, expected[b].begin())) << b;
    }
}

TEST_F(RecordMaker, RecordsThatCannotBePlayedLeaveEveryModuleOnTheBoard)
{
    ASSERT_EQ(Make(L"full", 1), 0);
    // An existing record is not overwritten.
    EXPECT_EQ(Make(L"full", 1), k7700::kRecordExists);
    // Creates only the record's folder, so there is nothing in it to play. Mind the names in the
    // cases below: \"empty\" is the one without data, \"nodata\" the one with the junk header.
    ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(records.path().wstring(), L"empty"), 0);
    kr7test::write_bytes(records.path() / "nodata" / "header", "junk");

    MultiplexerSettings twoMpx;
    Instrument two{NoFacts(), &twoMpx, &input};
    two.InitCnt(1, 2);
    struct Case {
        const char* what;
        Instrument* target;
        const wchar_t* name;
        bool opens;
    } cases[] = {
        {"missing", &instrument, L"none", false},      {"no data", &instrument, L"empty", false},
        {"bad header", &instrument, L"nodata", false}, {"one module", &instrument, L"full", true},
        {"module of the header", &two, L"full", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, so the source kind checked below comes from this case's open and
        // not from an earlier one.
        instrument.GetModul(0)->SetGeneratorSource(L"g.json");
        EXPECT_EQ(c.target->OpenRecSource(records.path().wstring(), c.name, 1), c.opens);
        EXPECT_EQ(c.target->GetModul(0)->sourceKind, c.opens ? SOURCE_RECORD : SOURCE_BOARD);
    }
    // The record went to module 0 only; the second module keeps its board source.
    EXPECT_EQ(two.GetModul(1)->sourceKind, SOURCE_BOARD);
}

} // namespace
