// A recording through the measuring engine from the simulated board, as
// the recorder page makes it: the record's stored blocks and preview points
// must be exactly those this program always wrote for the board's signal.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "engine/sources/boardtable.h"
#include "kr7_test_paths.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"
#include "tests/device/instrument/instrument_testutil.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_cell.h"

namespace
{

// Each byte is mixed in with XOR before the multiplication, so the order of the bytes counts as
// well as their values. An empty string returns the start value cbf29ce484222325, so a record file
// that came out empty still fails against the table.
uint64_t fnv1a(const std::string& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0x80 would widen to a negative number and flip the
        // upper 56 bits too; the cast keeps it to the low eight.
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string hex(uint64_t v)
{
    // Sixteen digits and the closing zero fit into 20 bytes. Leading zeros are kept, so the text
    // has the same length as the table's strings.
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

} // namespace

TEST(RecordThroughEngine, StoredBlocksAndPreviewAreThoseTheBoardsSignalAlwaysGave)
{
    // Eight blocks of one second are 8192 samples per channel in a block at 65536 and 24576 at
    // 196608. The rows differ in rate and in the mix of AC and DC channels, as both change what a
    // block holds.
    const struct Case {
        int32_t rate;
        bool ac[4];
        bool dc[4];
        uint64_t blocks;  // of one second (three board blocks each at 196608)
        const char* data; // FNV-1a of "data" and of "preview"
        const char* preview;
    } cases[] = {
        {65536,
         {true, true, true, true},
         {true, true, true, true},
         8,
         "1b74de67c181dd6a",
         "537de8a513c76d3d"},
        {196608,
         {true, true, true, true},
         {true, false, true, false},
         8,
         "776c61a84d76b4ab",
         "557bcc27e98e4a00"},
        {65536,
         {true, false, true, true},
         {false, true, false, false},
         8,
         "f561cbe067284cee",
         "f9b9f55196913e79"},
    };
    MainLogCapture log;
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    ASSERT_TRUE(FtdiDriver::IsLoaded());
    BoardSimControl sim;
    HwModul::InstallSourceFactory();
    kr7test::TempDir tmp;
    const std::wstring records = tmp.path().wstring();
    // The cases share one temporary folder, so the counter gives each its own record name: rec0,
    // rec1, rec2.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " S/s, AC " << c.ac[0] << c.ac[1] << c.ac[2] << c.ac[3]);
        // The simulator and the static board table outlive one pass of the loop, so they are set
        // anew before each case builds its instrument.
        sim.reset(1);
        sim.setPace(0);
        BoardTable::Clear();
        // Declared before the instrument, which gets their addresses: locals are destroyed in
        // reverse order, so both outlive it.
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoMachineFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        instrument.GetModul(0)->SetBoardSource();
        instrument.SetStartMode(0);
        instrument.SetTriggerSlope(0);

        const std::wstring name = L"rec" + std::to_wstring(run++);
        k7700::SignalSourceSettings source;
        source.sampleRate = c.rate;
        for (int ch = 0; ch < 4; ++ch) {
            source.acOn[ch] = c.ac[ch];
            source.dcOn[ch] = c.dc[ch];
        }
        kr7test::RecordingCell made;
        ASSERT_EQ(kr7test::make_recording_cell(records, name, source, 1.0, made), "");
        k7700::ProjectRecorder& record = made.record;
        k7700::DataBufferRecord* cell = made.cell;

        MeasEngine engine;
        ASSERT_EQ(kr7test::prepare_recording_engine(engine, instrument, made, L"test"), "");
        std::vector<CString> errors;
        ASSERT_TRUE(engine.Start(errors));
        // The limit adds up the 10 ms sleeps, not real time, so a busy machine gets somewhat more
        // than 60 s.
        for (int waited = 0; engine.IsRunning() && waited < 60000; waited += 10)
            sys::Sleep(10);
        // A check that does not leave the test, so that an engine still running after the wait is
        // stopped and closed below.
        EXPECT_FALSE(engine.IsRunning());
        engine.StopAll();
        engine.Close();
        {
            // The inner scope releases the buffer's lock before the record is closed.
            std::lock_guard guard(cell->GetLock());
            EXPECT_FALSE(cell->live.writeError);
        }
        record.Close();

        const std::filesystem::path folder = tmp.path() / name;
        const std::string data = kr7test::read_bytes(folder / "data");
        const std::string preview = kr7test::read_bytes(folder / "preview");
        k7700::ProjectRecorder back;
        ASSERT_EQ(back.Open(records, name), 0);
        EXPECT_EQ(back.GetBlockCount(), c.blocks);
        // The file must hold whole blocks and nothing else; a size that is off explains a wrong
        // hash below.
        EXPECT_EQ(data.size(), c.blocks * back.GetInfo().header.GetBlockSize());
        back.Close();
        EXPECT_EQ(hex(fnv1a(data)), c.data);
        EXPECT_EQ(hex(fnv1a(preview)), c.preview);
    }
    FtdiDriver::Unload();
}
