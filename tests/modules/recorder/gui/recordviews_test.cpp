// The recorder page's pieces on their own: the preview of all channels (its
// window, zoom and pan arithmetic at the record's ends, the mouse), the
// copy of a stretch of blocks into a new record, and the WAV export
// settings dialog's typed values.

#include "modules/recorder/gui/layerwndrecpreviewall.h"
#include "modules/recorder/gui/recordparamsdlg.h"
#include "modules/recorder/gui/screenmodulrecorder.h"
#include "modules/recorder/gui/wavexportdlg.h"

#include "device/instrument/instrument.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/recordpreview.h"
#include "model/param/paramchannel.h"
#include "model/project/projectrecorder.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/langstore.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/progresbar.h"

#include "tests/device/instrument/testrecords.h"
#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Binary mode keeps the bytes as they lie on disk, so sizes and offsets can be worked out in
// blocks. A file that does not open gives an empty string, not an error; a caller that needs the
// bytes has to check the size itself.
std::string file_bytes(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PreviewAll : public ::testing::Test
{
  protected:
    void SetUp() override { env_ = std::make_unique<uitest::UiEnvironment>(0); }
    // Takes down in the reverse order of Show(): the preview was given a pointer to player_ and a
    // parent window of env_, so it goes first, and the environment last.
    void TearDown() override
    {
        preview_.reset();
        player_.Close();
        env_.reset();
    }

    // A preview of a record of `blocks` blocks, built to its end.
    LayerWndRecPreviewAll& Show(uint32_t blocks)
    {
        // EXPECT and not ASSERT in here, since an ASSERT returns without a value and this method
        // has to return a reference. A failed step therefore reports and runs on.
        EXPECT_EQ(records_.Make(L"r", blocks), 0);
        k7700::ProjectRecorder record;
        EXPECT_EQ(record.Open(records_.Folder(), L"r"), 0);
        EXPECT_TRUE(player_.Open(record.Folder(), record.GetInfo().header, true));
        preview_ = std::make_unique<LayerWndRecPreviewAll>();
        preview_->Create(&player_, record.GetStartTime(), env_->main(), RECT{0, 0, 600, 400}, 1);
        WaitBuilt();
        return *preview_;
    }
    // Drives the build by hand: messages are pumped and Refresh() called until nothing is
    // building, for at most 20 seconds. The loop body runs at least once, so a change just made
    // gets one round even if IsBuilding() is still false. The ASSERT leaves only this helper; the
    // calling test goes on.
    void WaitBuilt()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            gui::PumpMessages(false);
            preview_->Refresh();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (preview_->IsBuilding() && std::chrono::steady_clock::now() < end);
        ASSERT_FALSE(preview_->IsBuilding());
    }

    std::unique_ptr<uitest::UiEnvironment> env_;
    // Members are destroyed from the last to the first, so the records outlive the player that
    // reads them and the preview that draws from the player.
    TestRecords records_;
    k7700::RecordPlayer player_;
    std::unique_ptr<LayerWndRecPreviewAll> preview_;
};

TEST_F(PreviewAll, TheWindowStartsOverTheMiddleHalfAndShrinksToOneBlockAtTheEnd)
{
    LayerWndRecPreviewAll& p = Show(8);
    // Positions count from 0 and a block holds 8192 of them, so 8 blocks end at 65535.
    const int64_t z1 = 8 * 8192 - 1;
    ASSERT_EQ(p.RecordEnd(), z1);
    EXPECT_EQ(p.MinimumLength(), 8192);
    // Each halving rounds down by itself: 65535 / 2 = 32767 and 32767 / 2 = 16383, so the window
    // runs from 16383 to 32767 + 16383 = 49150. Three quarters taken in one step would give 49151
    // and miss the expected end by one.
    EXPECT_EQ(p.WindowStart(), z1 / 2 / 2);
    EXPECT_EQ(p.WindowEnd(), z1 / 2 + z1 / 2 / 2);
    // Right until it stops: the window reaches the end, then shrinks from
    // the left down to one block.
    for (int i = 0; i < 5000 && p.CanWindowRight(); ++i)
        p.WindowRight(30);
    // Tells a window that really stopped from a loop that merely used up its 5000 steps.
    EXPECT_FALSE(p.CanWindowRight());
    EXPECT_EQ(p.WindowEnd(), z1);
    EXPECT_EQ(p.WindowEnd() - p.WindowStart(), p.MinimumLength());
    // Its blocks are the last two it touches.
    int64_t first = 0, last = 0;
    // The window is now 65535 - 8192 = 57343 to 65535. Block 7 begins at 57344, so the start still
    // lies on the last position of block 6, and a window one block long selects two blocks.
    ASSERT_TRUE(p.GetSelection(&first, &last));
    EXPECT_EQ(last, 7);
    EXPECT_EQ(first, 6);
}

// Each plot's title gives its value range in the unit the record is played
// back in, the unit after it.
TEST_F(PreviewAll, EachTitleGivesItsRangeWithTheUnit)
{
    LayerWndRecPreviewAll& p = Show(8);
    ASSERT_GT(p.ItemCount(), 0);
    for (int i = 0; i < p.ItemCount(); ++i) {
        double factor = 0.0, offset = 0.0;
        std::wstring unit;
        // Only the unit matters here; the factor and offset are just what the call also gives.
        ASSERT_TRUE(player_.GetRowScale(i, factor, offset, unit)) << i;
        ASSERT_FALSE(unit.empty()) << i;
        const std::wstring name = p.Name(i).str();
        // Checked before the substr below, whose start would wrap round for a name shorter than
        // the unit and its bracket.
        ASSERT_GE(name.size(), unit.size() + 1) << i;
        EXPECT_EQ(name.substr(name.size() - unit.size() - 1), L")" + unit) << name;
    }
}

// The key legend holds the keys' texts by reference: a change of language
// shows on them at the next key update.
TEST_F(PreviewAll, TheLegendsKeyTextsFollowAChangeOfLanguage)
{
    LayerWndRecPreviewAll& p = Show(8);
    // Gives a copy of the text the legend refers to, so a value taken now does not change with a
    // later language. A key without a text gives an empty string, which fails the comparison
    // instead of crashing the test.
    const auto key_text = [](int key) {
        const CString* text = NormalKeyLegend().Entry(key, 0).textRef;
        return text != nullptr ? text->str() : std::wstring();
    };
    p.UpdateKeysOld();
    EXPECT_EQ(key_text(1), lang::Buttons::ArrowSwitch());
    EXPECT_EQ(key_text(3), lang::Buttons::SaveSelectionAs());
    kr7test::TempDir folder;
    // The language file is written as UTF-16 little endian with its byte order mark in front.
    kr7test::write_bytes(folder / "CZE.txt",
                         "\xFF\xFE" + sys::wide_to_utf16le(L"[Buttons]\r\nArrowSwitch=Rezim sipek\r\n"
                                                           L"SaveSelectionAs=Ulozit vyber\r\n"));
    lang::language_store().Load((folder / "CZE.txt").wstring(), std::wstring());
    p.UpdateKeysOld();
    // The texts are copied out and the store loaded again before anything is compared, so that a
    // failed check cannot leave the Czech texts in the shared store for later tests.
    const std::wstring arrowMode = key_text(1), saveAs = key_text(3);
    lang::language_store().Load(std::wstring(), std::wstring());
    EXPECT_EQ(arrowMode, L"Rezim sipek");
    EXPECT_EQ(saveAs, L"Ulozit vyber");
}

TEST_F(PreviewAll, ARecordOfOneBlockIsOneWindowThatNeitherMovesNorShrinks)
{
    LayerWndRecPreviewAll& p = Show(1);
    // One block ends at 8191, and the middle half of that would be shorter than the smallest
    // window of 8192, so the window takes the whole record and none of the moves below has room.
    EXPECT_EQ(p.WindowStart(), 0);
    EXPECT_EQ(p.WindowEnd(), p.RecordEnd());
    EXPECT_FALSE(p.CanWindowLeft());
    EXPECT_FALSE(p.CanWindowRight());
    EXPECT_FALSE(p.CanShrink());
    EXPECT_FALSE(p.CanGrow());
    EXPECT_FALSE(p.IsSubSelection());
    EXPECT_FALSE(p.ModeHasAction(0));
    p.NextMode(); // the window mode has nothing to do; Tab leaves it
    EXPECT_NE(p.Mode(), 0);
}

TEST_F(PreviewAll, ZoomingOutOfTwoRangesKeepsTheCentreAndThePoppedWidth)
{
    LayerWndRecPreviewAll& p = Show(16);
    const int64_t z1 = p.RecordEnd();
    p.ZoomInX(); // the middle half
    WaitBuilt();
    const int64_t l1 = p.ViewStart(), u1 = p.ViewEnd();
    // Shifts the window off the middle before the second zoom. With both ranges on one centre, a
    // zoom out that simply restored the first range could not be told from one that keeps the
    // current centre.
    for (int i = 0; i < 40; ++i)
        p.WindowRight(1);
    p.ZoomInX();
    WaitBuilt();
    ASSERT_EQ(p.ZoomDepth(), 2u);
    const int64_t l2 = p.ViewStart(), u2 = p.ViewEnd();
    p.ZoomOutX();
    WaitBuilt();
    EXPECT_EQ(p.ZoomDepth(), 1u);
    EXPECT_EQ(p.ViewEnd() - p.ViewStart(), u1 - l1);
    // The centre comes from the range being left, the width from the one returned to. With 40000
    // to 60000 on view and an earlier width of 50000, the view would start at 50000 - 25000 =
    // 25000.
    EXPECT_EQ(p.ViewStart(), l2 + (u2 - l2) / 2 - (u1 - l1) / 2);
    p.ZoomOutX();
    WaitBuilt();
    EXPECT_EQ(p.ZoomDepth(), 0u);
    // With no range left on the stack the view is the whole record, wherever the centre was.
    EXPECT_EQ(p.ViewStart(), 0);
    EXPECT_EQ(p.ViewEnd(), z1);
}

TEST_F(PreviewAll, PanningByHalfARangeStopsExactlyAtTheRecordsEnds)
{
    LayerWndRecPreviewAll& p = Show(16);
    const int64_t z1 = p.RecordEnd();
    p.ZoomInX();
    WaitBuilt();
    const int64_t width = p.ViewEnd() - p.ViewStart();
    // The count of 10 only keeps a pan that never reaches its end from hanging the test; the
    // checks after the loop show whether it arrived.
    for (int i = 0; i < 10 && p.CanPanLeft(); ++i) {
        p.PanLeft();
        WaitBuilt();
    }
    EXPECT_EQ(p.ViewStart(), 0);
    // The width must survive the stop at the edge: the range is shifted less, not cut shorter.
    EXPECT_EQ(p.ViewEnd(), width);
    for (int i = 0; i < 10 && p.CanPanRight(); ++i) {
        p.PanRight();
        WaitBuilt();
    }
    // The last step is usually a short one. A range 65535 wide in a record ending at 131071 can
    // start at 65536 at most, while half steps of 32767 from 0 reach 65534, two short of it.
    EXPECT_EQ(p.ViewEnd(), z1);
    EXPECT_EQ(p.ViewEnd() - p.ViewStart(), width);
    // After all the panning the selection window must still lie within the range on view.
    EXPECT_LE(p.ViewStart(), p.WindowStart());
    EXPECT_LE(p.WindowEnd(), p.ViewEnd());
}

TEST_F(PreviewAll, AClickNearerTheStartMovesTheWindowNearerTheEndResizesIt)
{
    LayerWndRecPreviewAll& p = Show(16);
    const CRect plot = p.Plot(0).plotRect;
    const int y = (plot.top + plot.bottom) / 2;
    // Press and release at the same point, sent straight to the window, so it is a click without a
    // drag. The height is the middle of the first plot.
    const auto click = [&](int x) {
        p.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        p.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    // Outside every plot: nothing.
    const int64_t s0 = p.WindowStart(), e0 = p.WindowEnd();
    p.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(p.WindowStart(), s0);
    EXPECT_EQ(p.WindowEnd(), e0);
    // Near the left edge, nearer the start: the window moves there whole.
    const int left = plot.left + plot.Width() / 10;
    // The expected position is asked from the preview itself, before the click. A tenth of the way
    // in is about 13107 of 131071, some 19660 from the window's start at 32767 and some 85195 from
    // its end at 98302, so the start is the nearer edge.
    const int64_t at = p.HitTest(CPoint(left, y));
    click(left);
    EXPECT_EQ(p.WindowStart(), at);
    EXPECT_EQ(p.WindowEnd() - p.WindowStart(), e0 - s0);
    // Near the right edge: the end follows.
    const int right = plot.right - plot.Width() / 10;
    // The window now spans about 13107 to 78642, and a click near 117964 is closer to its end, so
    // only the end moves and the window grows.
    const int64_t end = p.HitTest(CPoint(right, y));
    click(right);
    EXPECT_EQ(p.WindowStart(), at);
    EXPECT_EQ(p.WindowEnd(), end);
}

// ---- the copy of a stretch of blocks ------------------------------------------------

// A record `name` of the blocks of a generated record with a preview point
// per block whose values are the block's number.
void make_record_with_preview(TestRecords& records, const std::wstring& name, uint32_t blocks)
{
    // Real block data comes from a generated record, then goes block by block into a second one,
    // so that each block can be given a preview of known values.
    ASSERT_EQ(records.Make(L"generated", blocks), 0);
    k7700::ProjectRecorder generated;
    ASSERT_EQ(generated.Open(records.Folder(), L"generated"), 0);
    std::wstring path;
    ASSERT_TRUE(generated.GetDataPath(path));
    const std::string data = file_bytes(path);
    const k7700::RecordHeader header = generated.GetInfo().header;
    const size_t blockSize = header.GetBlockSize();
    // The write loop below steps through this buffer by block size; a shorter file would send it
    // past the end.
    ASSERT_EQ(data.size(), blockSize * blocks);
    ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(records.Folder(), name), 0);
    k7700::ProjectRecorder record;
    ASSERT_EQ(record.Open(records.Folder(), name), 0);
    ASSERT_EQ(record.BeginWrite(header, generated.GetStartTime(), 0), 0);
    // The point size is in bytes, while WritePreview() takes the number of floats.
    std::vector<float> point(static_cast<size_t>(record.GetPreviewPointSize()) / sizeof(float));
    for (uint32_t b = 0; b < blocks; ++b) {
        // A different value for each block makes a preview copied from the wrong place show up in
        // a comparison of bytes.
        std::fill(point.begin(), point.end(), static_cast<float>(b));
        ASSERT_TRUE(record.WriteData(data.data() + b * blockSize, static_cast<uint32_t>(blockSize)));
        ASSERT_TRUE(record.WritePreview(point.data(), static_cast<uint32_t>(point.size())));
    }
    record.EndWrite(k7700::RecordTail::Default());
}

TEST(CopyRecordBlocks, CopiesTheChosenBlocksWithTheirPreviewAndTime)
{
    TestRecords records;
    make_record_with_preview(records, L"src", 6);
    ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(records.Folder(), L"one"), 0);
    k7700::ProjectRecorder source, target;
    ASSERT_EQ(source.Open(records.Folder(), L"src"), 0);
    ASSERT_EQ(target.Open(records.Folder(), L"one"), 0);
    const uint64_t blockSize = source.GetInfo().header.GetBlockSize();
    const uint64_t pointSize = static_cast<uint64_t>(source.GetPreviewPointSize());

    // Both ends are included: 3 to 4 is two blocks.
    ASSERT_TRUE(CopyRecordBlocks(source, target, 3, 4));
    // Closed and opened again through another recorder, so the checks read what reached the disk
    // and not what the writer remembers.
    target.Close();
    k7700::ProjectRecorder copied;
    ASSERT_EQ(copied.Open(records.Folder(), L"one"), 0);
    EXPECT_EQ(copied.GetBlockCount(), 2u);
    EXPECT_EQ(copied.GetPreviewCount(), 2u);
    // The copy starts at the time of its first block, not at the start of the source record.
    EXPECT_EQ(sys::filetime_to_u64(copied.GetStartTime()), sys::filetime_to_u64(source.GetBlockTime(3)));
    std::wstring from, to;
    ASSERT_TRUE(source.GetDataPath(from));
    ASSERT_TRUE(copied.GetDataPath(to));
    EXPECT_EQ(file_bytes(to), file_bytes(from).substr(3 * blockSize, 2 * blockSize));
    ASSERT_TRUE(source.GetPreviewPath(from));
    ASSERT_TRUE(copied.GetPreviewPath(to));
    EXPECT_EQ(file_bytes(to), file_bytes(from).substr(3 * pointSize, 2 * pointSize));

    // A selection of one block gives a record of exactly one block.
    ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(records.Folder(), L"single"), 0);
    k7700::ProjectRecorder single;
    ASSERT_EQ(single.Open(records.Folder(), L"single"), 0);
    ASSERT_TRUE(CopyRecordBlocks(source, single, 5, 5));
    single.Close();
    ASSERT_EQ(single.Open(records.Folder(), L"single"), 0);
    EXPECT_EQ(single.GetBlockCount(), 1u);
}

TEST(CopyRecordBlocks, RefusesClosedRecordsAndBlocksBeyondTheEnd)
{
    TestRecords records;
    make_record_with_preview(records, L"src", 2);
    ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(records.Folder(), L"t"), 0);
    k7700::ProjectRecorder source, target, closed;
    ASSERT_EQ(source.Open(records.Folder(), L"src"), 0);
    ASSERT_EQ(target.Open(records.Folder(), L"t"), 0);
    // `closed` has never been opened; it is tried as the target and then as the source.
    EXPECT_FALSE(CopyRecordBlocks(source, closed, 0, 0));
    EXPECT_FALSE(CopyRecordBlocks(closed, target, 0, 0));
    // A last block before the first is an empty range and counts as success.
    EXPECT_TRUE(CopyRecordBlocks(source, target, 1, 0));  // nothing to copy
    EXPECT_FALSE(CopyRecordBlocks(source, target, 1, 2)); // block 2 does not exist
}

TEST(CopyRecordBlocks, EachCopiedBlockIsOneStepOfTheBusyNote)
{
    uitest::UiEnvironment env(0);
    TestRecords records;
    make_record_with_preview(records, L"src", 4);
    k7700::ProjectRecorder source;
    ASSERT_EQ(source.Open(records.Folder(), L"src"), 0);
    struct Case {
        const wchar_t* name;
        int64_t first, last;
        bool copied;
        int percent; // a range under 100 blocks raises the bar a percent a block
    };
    const Case cases[] = {
        {L"all", 0, 3, true, 4},
        {L"tail", 2, 3, true, 2},
        {L"beyond", 3, 4, false, 1}, // block 4 does not exist: block 3 was copied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << sys::wide_to_utf8(c.name));
        ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(records.Folder(), c.name), 0);
        k7700::ProjectRecorder target;
        ASSERT_EQ(target.Open(records.Folder(), c.name), 0);
        // The note is given last - first, one less than the number of blocks, yet the bar counts
        // the blocks copied: "all" passes 3 and ends at 4 percent.
        BusyNote note(L"Copying", false, true, 0, static_cast<int>(c.last - c.first));
        EXPECT_EQ(CopyRecordBlocks(source, target, c.first, c.last, &note), c.copied);
        EXPECT_EQ(note.Percent(), c.percent);
        CString shown;
        shown.Format(L"%d%%", c.percent);
        EXPECT_EQ(note.Note()->Bar()->text, shown);
    }
}

// ---- the WAV export settings -------------------------------------------------------

class TypedWavSettings : public WavExportDlg
{
  public:
    // Plays one typed entry through the dialog's rows. The result is what SetTextValue() answers,
    // which is not proof of a change: a gain row without a channel answers true and leaves the
    // settings as they were.
    bool Type(const CString& text, int id)
    {
        BuildRows(); // the first rebuild takes the settings
        const bool stored = SetTextValue(text, id);
        BuildRows(); // the next gives them back
        return stored;
    }
};

TEST(WavExportDlg, TypedRangesAndGainsAreCheckedAndStored)
{
    uitest::UiEnvironment env(0);
    struct Case {
        const wchar_t* text;
        int row;
        bool stored;
        int32_t rangeType;
        double rangeValue;
        double gain2;
        // The function and not its text, so the message is fetched when it is compared; null means
        // that no box may appear.
        const std::wstring& (*refusal)();
    };
    // A refused range leaves the defaults, type 1 with 1.5, while an accepted one switches to type
    // 0 with the typed value. 12 passes and 12.5 does not. Gains are not refused: -2 loses its
    // sign and becomes 2, and text that is no number becomes 0.
    const Case cases[] = {
        {L"0.05", WavExportDlg::kRowRange, false, 1, 1.5, 1.0, &lang::Messages::MustBeGreaterOrEq},
        {L"12", WavExportDlg::kRowRange, true, 0, 12.0, 1.0, nullptr},
        {L"12.5", WavExportDlg::kRowRange, false, 1, 1.5, 1.0, &lang::Messages::MustBeLessOrEq},
        {L"3.3", WavExportDlg::kRowRange, true, 0, 3.3, 1.0, nullptr},
        {L"-2", WavExportDlg::kRowFirstGain + 1, true, 1, 1.5, 2.0, nullptr},
        {L"abc", WavExportDlg::kRowFirstGain + 1, true, 1, 1.5, 0.0, nullptr},
        {L"5", WavExportDlg::kRowFirstGain + 9, true, 1, 1.5, 1.0, nullptr}, // no such channel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.text));
        TypedWavSettings dialog;
        dialog.settings = WavExportSettings{};
        std::vector<std::wstring> boxes;
        // Has to stand before the entry is typed, since a refusal opens a modal box inside that
        // call; the handler keeps its text and presses Enter to close it.
        auto box = ModalAnswer::On<CMsgDlg>([&boxes](CMsgDlg& d) {
            boxes.push_back(d.DetailText().str());
            uitest::DialogScript::press(VK_RETURN);
        });
        EXPECT_EQ(dialog.Type(c.text, c.row), c.stored);
        EXPECT_EQ(dialog.settings.rangeType, c.rangeType);
        EXPECT_DOUBLE_EQ(dialog.settings.rangeValue, c.rangeValue);
        EXPECT_DOUBLE_EQ(dialog.settings.channels[1], c.gain2);
        if (c.refusal != nullptr) {
            // ASSERT, because the next line reads the first box.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(c.refusal()), std::wstring::npos) << sys::wide_to_utf8(boxes[0]);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST(RecordSettingsRows, TheRateNamesTheFrequencyRangeWithItsUnit)
{
    k7700::SignalSourceSettings source;
    source.sampleRate = 65536;
    RecordParamsDlg dialog(source, k7700::RecordSettings());
    const k7700::ParamList rows = dialog.record.ToParamList(dialog.limits);
    ASSERT_FALSE(rows.empty());
    CString info;
    rows.front()->GetInfoText(info);
    // The range follows from the sample rate: 65536 / 2.56 = 25600.
    EXPECT_EQ(info.str(), L"Frequency Range=25600Hz");
}

// The group row offers the instrument's modules and no more: a one-module
// instrument shows no group row, and a record set on a group it lacks is
// refused before it is recorded.
TEST(RecordSettingsRows, TheGroupRowOffersTheInstrumentsModulesOnly)
{
    // The instrument is shared by the whole program, so its counts are noted here and put back
    // after the last case.
    Instrument& instrument = GlobalInstrument();
    const uint32_t boards = instrument.GetBoardCount();
    const uint32_t modules = instrument.GetModulCount();
    const struct {
        uint32_t modules;
        uint32_t group;
        bool shown;
        size_t groups;
        bool valid;
    } cases[] = {
        {1, 0, false, 1, true},
        {1, 1, true, 1, false},
        {2, 1, true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modules << " modules, group " << c.group);
        // Set before the dialog is made, as the rows and the check both use the limits the dialog
        // holds.
        instrument.InitCnt(c.modules, c.modules);
        k7700::SignalSourceSettings source;
        source.sampleRate = 65536;
        source.group = c.group;
        // One channel is on in all the cases, so the outcome of the check varies only with the
        // modules and the group.
        source.acOn[0] = true;
        RecordParamsDlg dialog(source, k7700::RecordSettings());
        const k7700::ParamList rows = dialog.record.ToParamList(dialog.limits);
        // Found by its type, so the test does not depend on where the row stands in the list.
        const auto group = std::find_if(rows.begin(), rows.end(), [](const std::shared_ptr<k7700::Param>& p) {
            return dynamic_cast<const k7700::ParamDstGroup*>(p.get()) != nullptr;
        });
        ASSERT_NE(group, rows.end());
        // A hidden row is still in the list; only its visibility changes.
        EXPECT_EQ((*group)->IsVisible(), c.shown);
        EXPECT_EQ((*group)->GetAllowedValues().size(), c.groups);
        EXPECT_EQ(k7700::RecorderParams::Check(source, k7700::RecordSettings(), dialog.limits, true, nullptr),
                  c.valid);
    }
    instrument.InitCnt(boards, modules);
}

} // namespace
