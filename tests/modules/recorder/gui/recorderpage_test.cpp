// The recorder page in the running instrument window, offscreen, with the
// simulated measuring board behind it: opened from the launcher, a record
// of four AC and four DC channels at 65536 S/s chosen from the list and
// recorded, the list with the record's properties, the preview of all
// channels with its window, zoom and move modes, the WAV export read back
// by the test's own reader, and a recording whose file stops growing (a
// file-size limit of the process) that says so and keeps every whole block.
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of the recording,
// the list and the preview.

#include "modules/analyzer/gui/screenmodulanalyser.h"
#include "modules/recorder/gui/layerwndrecpreviewall.h"
#include "modules/recorder/gui/screenmodulrecorder.h"

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "engine/hwmodul.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "files/datadisc.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/recordplayer.h"
#include "model/project/measdef.h"
#include "model/project/projectrecorder.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/recpropertiesdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/screenlauncher.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include "kr7_test_paths.h"
#include "tests/modules/modulwindow.h"
#include "tests/modules/program_start.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/save_faults.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/key_table.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/screenshot.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr double kToneHz[4] = {250.0, 500.0, 1000.0, 2000.0};
constexpr double kToneCounts = 2.0e6;

// A RIFF/WAVE file as this test reads it, without the program's reader.
struct Wav {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::vector<uint8_t> data;

    size_t Frames() const { return channels && bits ? data.size() / (channels * (bits / 8u)) : 0; }
    int32_t Sample(size_t frame, size_t channel) const
    {
        const size_t width = bits / 8u;
        const uint8_t* p = &data[(frame * channels + channel) * width];
        int32_t v = 0;
        for (size_t b = 0; b < width; ++b)
            v |= static_cast<int32_t>(p[b]) << (8 * b);
        const int shift = 32 - static_cast<int>(8 * width);
        return (v << shift) >> shift; // sign-extended
    }
};

uint32_t le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
uint16_t le16(const std::string& s, size_t at)
{
    uint16_t v = 0;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

bool read_wav(const fs::path& path, Wav& wav)
{
    std::ifstream in(path, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
        return false;
    for (size_t at = 12; at + 8 <= s.size();) {
        const std::string id = s.substr(at, 4);
        const uint32_t size = le32(s, at + 4);
        const size_t body = at + 8;
        if (body + size > s.size())
            return false;
        if (id == "fmt ") {
            wav.format = le16(s, body);
            wav.channels = le16(s, body + 2);
            wav.rate = le32(s, body + 4);
            wav.bits = le16(s, body + 14);
        } else if (id == "data") {
            wav.data.assign(s.begin() + static_cast<std::ptrdiff_t>(body),
                            s.begin() + static_cast<std::ptrdiff_t>(body + size));
        }
        at = body + size + (size & 1u);
    }
    return wav.channels > 0 && !wav.data.empty();
}

// The frequency of a sine from its rising zero crossings.
double crossing_frequency(const Wav& wav, size_t channel)
{
    size_t first = 0, last = 0, count = 0;
    for (size_t i = 1; i < wav.Frames(); ++i)
        if (wav.Sample(i - 1, channel) < 0 && wav.Sample(i, channel) >= 0) {
            if (count == 0)
                first = i;
            last = i;
            ++count;
        }
    if (count < 2)
        return 0.0;
    return static_cast<double>(count - 1) * wav.rate / static_cast<double>(last - first);
}

// The largest line of a measured spectrum: its frequency and value.
struct SpectrumLine {
    double hz = 0.0;
    double value = 0.0;
};

SpectrumLine largest_line(k7700::DataBuffer& buffer)
{
    std::lock_guard guard(buffer.GetLock());
    SpectrumLine line;
    const double* values = buffer.GetExtraData();
    if (values == nullptr || buffer.hasRecord == 0)
        return line;
    for (int32_t i = 1; i < buffer.GetValueCountOf(); ++i)
        if (values[i] > line.value)
            line = {i * buffer.GetResolution(), values[i]};
    return line;
}

// Presses the key that gives `button` in a message box.
void answer(CMsgDlg& box, uint32_t button)
{
    for (const auto& [vk, bit] : box.KeyMap())
        if (bit == button) {
            uitest::DialogScript::press(vk);
            return;
        }
    ADD_FAILURE() << "no key for button " << button;
}

class RecorderPage : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        layoutFile_ = work_.path() / "layout.cfg";
        modultest::prepare_window_test(work_.path(), layoutFile_, 0);
        setenv("KR7_DATA_DISC", disc_.path().c_str(), 1);
        const k7700::AppPaths& paths = k7700::app_paths();
        fstest::put(power_.path() / "power_supply" / "BAT0" / "type", "Battery\n");
        fstest::put(power_.path() / "power_supply" / "BAT0" / "present", "1\n");
        fstest::put(power_.path() / "power_supply" / "BAT0" / "capacity", "90\n");
        fstest::put(power_.path() / "power_supply" / "BAT0" / "status", "Discharging\n");

        sim_.reset(1);
        sim_.setPace(0);
        for (int c = 0; c < 4; ++c) {
            sim_.setTone(0, c, kToneHz[c], kToneCounts);
            sim_.setDc(0, c, static_cast<uint16_t>(4000 + 3000 * c));
        }
        BoardTable::Clear();
        // The instrument as the program starts it, with the simulated board
        // as the driver: one board, one module, measuring live.
        program_ = std::make_unique<modultest::ProgramStart>(work_.path(), KR7_BOARDSIM_PATH);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        recordsDir_ = paths.recorder_dir;
        fs::create_directories(sys::wide_to_utf8(recordsDir_));
        InstallModulPages();
        LastLauncherModul = MODUL_RECORDER;
    }
    void TearDown() override
    {
        dialog_.reset();
        modultest::end_window_test();
        EXPECT_EQ(sim_.openHandles(), 0);
        program_.reset();
        unsetenv("KR7_DATA_DISC");
        ExitFlags::Reset();
    }

    // A record of four AC and four DC channels at 65536 S/s, `seconds`
    // long (0: until stopped).
    void MakeRecord(const std::wstring& name, float seconds)
    {
        ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(recordsDir_, name), 0);
        k7700::ProjectRecorder record;
        ASSERT_EQ(record.Open(recordsDir_, name), 0);
        k7700::SignalSourceSettings source;
        source.sampleRate = 65536;
        for (int c = 0; c < 4; ++c)
            source.acOn[c] = source.dcOn[c] = true;
        k7700::RecordSettings settings;
        settings.length = seconds / 60.0f; // stored in minutes, shown in seconds
        settings.lengthTimeUnit = 1;
        record.SetSignalSourceSettings(&source);
        record.SetRecordSettings(&settings);
        ASSERT_EQ(record.Create(), 0);
    }

    MainDialogHost host()
    {
        MainDialogHost h = modultest::quiet_host(work_.path(), power_.path(), layoutFile_);
        h.tickCount = [] { return uint64_t{120000}; };
        h.discUsedPercent = [] { return 10; };
        return h;
    }

    void Start()
    {
        dialog_ = modultest::start_main_window(host());
        ASSERT_FALSE(HasFailure()) << "the main window did not start";
        // The first key after the start only ends the power-off count-down.
        Press(VK_SHIFT);
    }

    ScreenModulRecorder* Page() { return dynamic_cast<ScreenModulRecorder*>(dialog_->Shown()); }

    // A key as the keyboard gives it: posted to the focus window, then what
    // handling it posted.
    void Press(UINT vk)
    {
        uitest::DialogScript::press(vk);
        for (int i = 0; i < 4; ++i)
            gui::PumpMessages(false);
    }

    bool RunUntil(const std::function<bool()>& done, int seconds = 60)
    {
        return wndtest::pump_until(done, std::chrono::seconds(seconds));
    }

    void Screenshot(const std::string& name)
    {
        gui::PumpMessages(false);
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()), "recorder_" + name);
    }

    // Opens the page from the launcher and the named record from its list;
    // the settings that a record without data shows are closed unchanged.
    void OpenFromList(const std::wstring& name)
    {
        Press(VK_RETURN); // the launcher's focused icon: the recorder
        RunUntil([this] { return Page() != nullptr; }, 5);
        const auto* shown = dialog_->Shown();
        ASSERT_NE(Page(), nullptr) << (shown ? typeid(*shown).name() : "none") << log_.Text();
        ChooseFromList(name);
    }

    // Opens the named record from the page's list; the settings that a
    // record without data shows are closed unchanged.
    void ChooseFromList(const std::wstring& name)
    {
        MySelectDlg* list = Page()->SecondList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(name.c_str())), true));
        auto settings =
            ModalAnswer::On<ModalParamDlg>([](ModalParamDlg&) { uitest::DialogScript::press(VK_ESCAPE); });
        Press(VK_RETURN);
        ASSERT_TRUE(
            RunUntil([&] { return settings->count == 1 && gui::current_modal_window() == nullptr; }, 10));
        ASSERT_TRUE(Page()->Record().IsOpen());
        EXPECT_EQ(Page()->Record().Name(), name);
        EXPECT_EQ(Page()->SecondList(), nullptr);
    }

    ScreenModulAnalyser* Analyser() { return dynamic_cast<ScreenModulAnalyser*>(dialog_->Shown()); }

    // Entry `id` of the menu that `key` opens on the shown page.
    void ChooseFromMenu(UINT key, int id)
    {
        Press(key);
        MyListBox* menu = dialog_->Shown()->MenuList();
        ASSERT_NE(menu, nullptr) << "no menu on key " << key;
        ASSERT_TRUE(menu->SelectById(id)) << "no entry " << id;
        Press(VK_RETURN);
    }

    // The signal-source entry of menu 4, then the source list's row `row`.
    void ChooseSource(const std::wstring& row)
    {
        ChooseFromMenu(VK_F8, 11);
        MySelectDlg* list = dialog_->Shown()->DialogList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(row.c_str())), true)) << sys::wide_to_utf8(row);
        Press(VK_RETURN);
        EXPECT_EQ(dialog_->Shown()->DialogList(), nullptr);
    }

    // On the analyser page's project list: a new set project with the
    // offered name, opened, with a spectrum of each of `channels`.
    void OpenSetOfSpectra(std::initializer_list<uint8_t> channels)
    {
        std::wstring name;
        auto entry = ModalAnswer::On<CTextEditDlg>([&name](CTextEditDlg& dialog) {
            name = dialog.GetText().str();
            uitest::DialogScript::press(VK_RETURN);
        });
        ChooseFromMenu(VK_F5, ScreenModulAnalyser::kNewSet);
        ASSERT_TRUE(
            RunUntil([&] { return entry->count == 1 && gui::current_modal_window() == nullptr; }, 10));
        MySelectDlg* projects = Analyser()->SecondList();
        ASSERT_NE(projects, nullptr);
        ASSERT_TRUE(projects->SetCurSel(projects->FindByText(CString(name.c_str())), true));
        Press(VK_RETURN);
        ASSERT_NE(Analyser()->GraphWnd(), nullptr);
        for (uint8_t channel : channels) {
            k7700::MeasDefinition spectrum = k7700::MeasDefinition::Default();
            spectrum.cell_type.SetType(k7700::DT_SPEC, 0, true);
            spectrum.cell_type.SetChannel(&channel);
            // 1600 Hz: sampled at 4096 S/s, a sixteenth of the record's rate.
            const float fmax = 1600.0f;
            spectrum.cell_type.SetFmax(&fmax);
            ASSERT_EQ(spectrum.cell_type.GetSampleRate(), 4096);
            Analyser()->GraphWnd()->CreateMeasurement(spectrum, CString(L"spectrum"), nullptr);
        }
        ASSERT_EQ(Analyser()->GraphWnd()->graphs.size(), channels.size());
        // As the page's own Meas menu does after adding graphs: START
        // follows the graph now selected.
        Analyser()->RefreshKeys();
    }

    // Enter measures the set once; the largest line of each graph.
    std::vector<SpectrumLine> MeasureSpectra()
    {
        std::vector<SpectrumLine> lines;
        // The results of the previous measurement are not kept ("Save
        // data?": No); any other box (an error or a warning of a
        // measurement) stops the start.
        std::vector<std::wstring> boxes;
        auto box = ModalAnswer::On<CMsgDlg>([&boxes](CMsgDlg& dialog) {
            if (dialog.MainText() == lang::Messages::SaveData()) {
                answer(dialog, msgbtn::F4Label); // No of Yes, No, Cancel
                return;
            }
            boxes.push_back(dialog.MainText().str() + L": " + dialog.DetailText().str());
            uitest::DialogScript::press(VK_ESCAPE);
        });
        Press(VK_RETURN);
        EXPECT_TRUE(boxes.empty()) << sys::wide_to_utf8(boxes.empty() ? std::wstring() : boxes.front());
        EXPECT_TRUE(Analyser()->IsMeasuring());
        EXPECT_TRUE(RunUntil([&] { return !Analyser()->IsMeasuring(); }));
        for (CGraph* graph : Analyser()->GraphWnd()->graphs)
            lines.push_back(largest_line(*graph->buffer));
        return lines;
    }

    MainLogCapture log_;
    kr7test::TempDir work_;
    kr7test::TempDir power_;
    kr7test::TempDir disc_;
    fs::path layoutFile_;
    BoardSimControl sim_;
    CWinApp app_{L"kr7 test"};
    std::unique_ptr<CKR7Dlg> dialog_;
    std::wstring recordsDir_;
    std::unique_ptr<modultest::ProgramStart> program_;
};

TEST_F(RecorderPage, RecordsEightChannelsListsPreviewsExportsAndPlaysThemBackIntoTheAnalyser)
{
    MakeRecord(L"Motor", 10.0f);
    sim_.setPace(1.0); // the board's own rate: 65536 samples a second
    Start();
    OpenFromList(L"Motor");
    ScreenModulRecorder* page = Page();
    // The record holds no data yet: the line under its name says what to
    // do, which the page shows nothing else of.
    const auto secondLine = [page] {
        const CString* text = page->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
        return text ? text->str() : std::wstring();
    };
    EXPECT_EQ(secondLine(), lang::Recorder::EmptyRecordHint());
    // With a record open the back key closes it and says so.
    EXPECT_EQ(uitest::legend_of_entry(9, false), lang::Menu::CloseProject());
    Screenshot("empty_record");

    // Enter records; the record's length ends the recording by itself.
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    ASSERT_NE(page->Actual(), nullptr);
    // The elapsed time in the status strip while the display shows the
    // live values.
    ASSERT_TRUE(
        RunUntil([&] { return page->RecordingText().Find(L"00:00:01") == 0 || !page->IsMeasuring(); }));
    Screenshot("recording");
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    EXPECT_FALSE(page->WriteFailed());
    ASSERT_NE(page->Preview(), nullptr) << "the end of a recording shows its preview";
    EXPECT_EQ(secondLine(), L"");

    // Ten seconds of 8192-sample blocks of four AC and four DC channels,
    // none lost.
    k7700::ProjectRecorder stored;
    ASSERT_EQ(stored.Open(recordsDir_, L"Motor"), 0);
    const k7700::RecordHeader& header = stored.GetInfo().header;
    EXPECT_EQ(header.GetSampleRate(), 65536u);
    EXPECT_EQ(header.GetChannelCount(), 4);
    EXPECT_EQ(header.GetDcChannelCount(), 4);
    EXPECT_EQ(stored.GetBlockCount(), 80u);
    EXPECT_EQ(stored.GetPreviewCount(), 80u);
    EXPECT_EQ(stored.GetLength(), 100000000u);
    EXPECT_TRUE(fs::exists(fs::path(k7700::join_path(recordsDir_, L"Motor")) / "tail"));

    // The preview: one plot per AC and DC channel, the window over the
    // middle half of the record. The zoom keys wait for the preview's
    // computation (a loaded machine may still be at it).
    LayerWndRecPreviewAll* preview = page->Preview();
    ASSERT_TRUE(RunUntil([&] {
        preview->Refresh();
        return preview->ItemCount() > 0 && preview->Name(0).Find(L"(") >= 0 && !preview->IsBuilding();
    }));
    EXPECT_EQ(preview->ItemCount(), 8);
    const int64_t z1 = preview->RecordEnd();
    EXPECT_EQ(z1, 80 * 8192 - 1);
    EXPECT_EQ(preview->WindowStart(), z1 / 2 / 2);
    EXPECT_EQ(preview->WindowEnd(), z1 / 2 + z1 / 2 / 2);
    EXPECT_EQ(preview->Mode(), 0);
    const auto built = [&] {
        preview->Refresh();
        return !preview->IsBuilding();
    };
    ASSERT_TRUE(RunUntil(built));
    Screenshot("preview");

    // Window mode: Right moves the window, Down makes it longer.
    const int64_t s0 = preview->WindowStart(), e0 = preview->WindowEnd();
    Press(VK_RIGHT);
    EXPECT_GT(preview->WindowStart(), s0);
    EXPECT_EQ(preview->WindowEnd() - preview->WindowStart(), e0 - s0);
    const int64_t length = preview->WindowEnd() - preview->WindowStart();
    Press(VK_DOWN);
    EXPECT_GT(preview->WindowEnd() - preview->WindowStart(), length);

    // Zoom mode: Left shows the window's stretch, Right the whole record
    // again; Down zooms the value axes in.
    Press(VK_TAB);
    EXPECT_EQ(preview->Mode(), 1);
    const int64_t s1 = preview->WindowStart(), e1 = preview->WindowEnd();
    Press(VK_LEFT);
    EXPECT_EQ(preview->ViewStart(), s1);
    EXPECT_EQ(preview->ViewEnd(), e1);
    EXPECT_EQ(preview->ZoomDepth(), 1u);
    ASSERT_TRUE(RunUntil([&] {
        preview->Refresh();
        return !page->Preview()->CursorText().IsEmpty() && preview->CanZoomInY();
    }));
    const double span = preview->Plot(0).ordinate.windowMax() - preview->Plot(0).ordinate.windowMin();
    Press(VK_DOWN);
    EXPECT_NEAR(preview->Plot(0).ordinate.windowMax() - preview->Plot(0).ordinate.windowMin(), span / 2,
                span * 1e-9);
    // The preview of the zoomed stretch computed, move mode: the displayed
    // stretch pans by half its width.
    ASSERT_TRUE(RunUntil(built));
    Screenshot("preview_zoomed");
    Press(VK_TAB);
    EXPECT_EQ(preview->Mode(), 2);
    const int64_t l2 = preview->ViewStart(), u2 = preview->ViewEnd();
    Press(VK_LEFT);
    EXPECT_EQ(preview->ViewStart(), std::max<int64_t>(0, l2 - (u2 - l2) / 2));
    Press(VK_TAB); // back to the window mode
    EXPECT_EQ(preview->Mode(), 0);
    Press(VK_TAB);
    ASSERT_TRUE(RunUntil(built));
    Press(VK_RIGHT); // zoom mode: out to the whole record
    EXPECT_EQ(preview->ViewStart(), 0);
    EXPECT_EQ(preview->ViewEnd(), z1);
    EXPECT_EQ(preview->ZoomDepth(), 0u);

    // Escape closes the record: the list shows it with its date, and Right
    // its properties.
    Press(VK_ESCAPE);
    ASSERT_FALSE(page->Record().IsOpen());
    MySelectDlg* list = page->SecondList();
    ASSERT_NE(list, nullptr);
    const int row = list->FindByText(L"Motor");
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->CurIndex(), row);
    sys::FILETIME expected{};
    sys::WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(
        sys::GetFileAttributesExW(k7700::join_path(k7700::join_path(recordsDir_, L"Motor"), L"data"), data));
    ASSERT_TRUE(sys::FileTimeToLocalFileTime(data.ftLastWriteTime, expected));
    EXPECT_EQ(sys::filetime_to_u64(list->RowTime(row)), sys::filetime_to_u64(expected));
    Screenshot("list");
    std::vector<std::wstring> properties;
    auto answer = ModalAnswer::On<RecPropertiesDlg>([&properties](RecPropertiesDlg& dialog) {
        for (int i = 0; i < dialog.Count(); ++i)
            properties.push_back(dialog.Cell(i)->GetText().str() + L"=" + dialog.GetRowValueText(i).str());
        uitest::DialogScript::press(VK_ESCAPE);
    });
    EXPECT_TRUE(page->OnDialog2KeyRight());
    ASSERT_FALSE(properties.empty());
    bool rateShown = false;
    for (const std::wstring& p : properties)
        rateShown = rateShown || p.find(L"65536") != std::wstring::npos;
    EXPECT_TRUE(rateShown) << sys::wide_to_utf8(properties.front());

    // Export to WAV: one file of the four AC channels, read back here.
    std::vector<std::wstring> boxes;
    auto box = ModalAnswer::On<CMsgDlg>([&boxes](CMsgDlg& dialog) {
        boxes.push_back(dialog.DetailText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    page->ExportRecordsToWav();
    EXPECT_TRUE(boxes.empty()) << sys::wide_to_utf8(boxes.empty() ? std::wstring() : boxes.front());
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(disc_.path()))
        if (entry.path().extension() == ".wav")
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    Wav wav;
    ASSERT_TRUE(read_wav(files[0], wav));
    // PCM, plain or in the extensible form that samples above 16 bits take.
    EXPECT_TRUE(wav.format == 1 || wav.format == 0xFFFE) << wav.format;
    EXPECT_EQ(wav.bits, 24);
    EXPECT_EQ(wav.rate, 65536u);
    EXPECT_EQ(wav.channels, 4);
    EXPECT_EQ(wav.Frames(), 80u * 8192u);
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(crossing_frequency(wav, c), kToneHz[c], kToneHz[c] * 0.01) << "channel " << c + 1;

    // Played back as the instrument's source into the analyser page: the
    // spectra of channels 1 and 2 show the recorded tones at the level the
    // board's live signal gives them.
    box.reset();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ANALYZER);
    ASSERT_TRUE(RunUntil([&] { return Analyser() != nullptr; }, 5));
    ChooseSource(L"Motor");
    ASSERT_TRUE(GlobalInstrument().HasRecModul());
    EXPECT_EQ(GlobalInstrument().GetRecSourcePath(), L"Motor");
    ASSERT_NO_FATAL_FAILURE(OpenSetOfSpectra({0, 1}));
    const std::vector<SpectrumLine> played = MeasureSpectra();
    Screenshot("played_back");
    ChooseSource(std::wstring(lang::SignalSource::Live()));
    ASSERT_FALSE(GlobalInstrument().HasRecModul());
    const std::vector<SpectrumLine> live = MeasureSpectra();
    ASSERT_EQ(played.size(), 2u);
    ASSERT_EQ(live.size(), 2u);
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_NEAR(played[c].hz, kToneHz[c], kToneHz[c] * 0.01) << "channel " << c + 1;
        EXPECT_NEAR(live[c].hz, kToneHz[c], kToneHz[c] * 0.01) << "channel " << c + 1;
        EXPECT_GT(live[c].value, 0.0);
        EXPECT_NEAR(played[c].value, live[c].value, live[c].value * 0.01) << "channel " << c + 1;
    }
}

// A recording with a length that stops before it (here the board's block
// header goes bad partway, and the device ends its pass) is said to be
// incomplete and keeps its blocks; the user's STOP is no failure and is
// only logged.
TEST_F(RecorderPage, ARecordingThatStopsBeforeItsLengthSaysSoAndKeepsWhatWasRecorded)
{
    // "remeasuring" off: the device ends its pass at the bad block instead of
    // starting the loop again.
    GlobalSettings().remeasuring = false;
    struct Restore {
        ~Restore() { GlobalSettings().remeasuring = true; }
    } restore;
    MakeRecord(L"Cut", 10.0f); // 80 blocks of 0.125 s
    MakeRecord(L"Stopped", 10.0f);
    sim_.damageBlock(0, 60, boardsim::DAMAGE_SIGNATURE); // counted from the start command
    Start();
    OpenFromList(L"Cut");
    ScreenModulRecorder* page = Page();
    std::vector<std::wstring> boxes;
    auto box = ModalAnswer::On<CMsgDlg>([&boxes](CMsgDlg& dialog) {
        boxes.push_back(dialog.MainText().str() + L" | " + dialog.DetailText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }, 30));
    ASSERT_TRUE(RunUntil([&] { return box->count >= 1 && gui::current_modal_window() == nullptr; }, 10));
    EXPECT_TRUE(page->EndedEarly());
    EXPECT_FALSE(page->WriteFailed());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(L"Record Error | Cut: Measurement is not completed\n", 0), 0u)
        << sys::wide_to_utf8(boxes[0]);
    EXPECT_NE(boxes[0].find(L"(00:00:10)"), std::wstring::npos) << sys::wide_to_utf8(boxes[0]);
    EXPECT_EQ(log_.Count("record \"Cut\" ended before its length"), 1);
    k7700::ProjectRecorder stored;
    ASSERT_EQ(stored.Open(recordsDir_, L"Cut"), 0);
    EXPECT_GT(stored.GetBlockCount(), 0u);
    EXPECT_LT(stored.GetBlockCount(), 80u);
    EXPECT_EQ(stored.GetPreviewCount(), stored.GetBlockCount());
    EXPECT_NE(page->Preview(), nullptr);

    // The user's STOP, at the board's pace.
    sim_.damageBlock(0, 60, 0);
    sim_.setPace(1);
    Press(VK_ESCAPE); // the record closes; the list is shown
    ChooseFromList(L"Stopped");
    boxes.clear();
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }, 30));
    EXPECT_TRUE(page->EndedEarly());
    EXPECT_TRUE(boxes.empty()) << sys::wide_to_utf8(boxes.front());
    EXPECT_EQ(log_.Count("record \"Stopped\" ended before its length"), 1);
    EXPECT_EQ(log_.Count(", stopped by the user"), 1);
}

TEST_F(RecorderPage, ThePanelsKeysFollowThePreviewAndItsZoomKeys)
{
    fstest::put(layoutFile_, "[globals]\r\nfacelift=2\r\n"); // the soft-key panel
    MakeRecord(L"Pump", 1.0f);
    Start();
    OpenFromList(L"Pump");
    ScreenModulRecorder* page = Page();
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF2), &page->enterKey); // START
    // The record list's keys are gone from the open empty record.
    for (int key : {softkey::kF3, softkey::kF4, softkey::kF5, softkey::kF6, softkey::kF7}) {
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(key)) << key;
        EXPECT_EQ(SoftKeys::GetKeyText(key), CString()) << key;
    }
    // F9 carries the eighth shortcut.
    EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF9), page->GetShortcutText(7));
    EXPECT_EQ(SoftKeys::IsKeyEnabledAt(softkey::kF9), page->IsShortcutUsable(7));
    Screenshot("empty_record_panel");
    Press(VK_RETURN);
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF2), &page->escapeKey); // STOP
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    LayerWndRecPreviewAll* preview = page->Preview();
    ASSERT_NE(preview, nullptr);
    page->RefreshKeys();
    // The panel shows no Enter here: F5 says START.
    EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF5), CString(lang::Buttons::Start()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF5), &page->enterKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF4), &page->zoomModeKey);
    Screenshot("recorded_panel");
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF6), &page->saveSelectionKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF7), &page->propertiesKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF10), &page->menuKey3);
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(softkey::kF10));
    // The arrows reach the preview here too.
    const int64_t start = preview->WindowStart();
    Press(VK_RIGHT);
    EXPECT_GT(preview->WindowStart(), start);
    // The zoom keys: the record's settings and the menu give way.
    Press(VK_F4);
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(softkey::kF10));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(softkey::kF11));
    // Escape gives the normal keys back; the record stays open.
    Press(VK_ESCAPE);
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(softkey::kF10));
    EXPECT_TRUE(page->Record().IsOpen());
}

// The WAV and CSV exports go where every export goes (the data disc, or the
// work folder's data folder without one): offered with and without a disc.
TEST_F(RecorderPage, TheMenuOffersTheDiscExportWithTheDiscAndTheSpeedChangeWithItsSetting)
{
    MakeRecord(L"Fan", 1.0f);
    Start();
    Press(VK_RETURN);
    ScreenModulRecorder* page = Page();
    ASSERT_NE(page, nullptr);
    struct Case {
        bool disc, changeSpeed;
        std::vector<int> ids;
    };
    using P = ScreenModulRecorder;
    const Case cases[] = {
        {false,
         false,
         {P::kNew, P::kCopy, P::kRename, P::kDelete, P::kClearData, P::kNotices, P::kExportWav,
          P::kWavSettings, P::kExportCsv}},
        {true,
         false,
         {P::kNew, P::kCopy, P::kRename, P::kDelete, P::kClearData, P::kNotices, P::kExportDisc,
          P::kExportWav, P::kWavSettings, P::kExportCsv}},
        {false,
         true,
         {P::kNew, P::kCopy, P::kRename, P::kDelete, P::kClearData, P::kNotices, P::kExportWav,
          P::kWavSettings, P::kExportCsv, P::kChangeSpeed}},
    };
    const bool savedDisc = data_disc_settings().useFlash;
    for (const Case& c : cases) {
        data_disc_settings().useFlash = c.disc;
        GlobalSettings().enableChangeSpeed = c.changeSpeed;
        MyListBox menu;
        page->FillMenu1(&menu);
        std::vector<int> ids;
        for (int i = 0; i < menu.Count(); ++i)
            ids.push_back(menu.GetId(i));
        EXPECT_EQ(ids, c.ids) << c.disc << c.changeSpeed;
    }
    data_disc_settings().useFlash = savedDisc;
    GlobalSettings().enableChangeSpeed = false;
}

TEST_F(RecorderPage, TheListProposesNamesAndAsksAboutTheRecordsItActsOn)
{
    MakeRecord(L"Motor", 1.0f);
    MakeRecord(L"Motor_copy03", 1.0f);
    // The remains of an interrupted deletion: a folder with the marker.
    const fs::path broken = fs::path(recordsDir_) / "Broken";
    fstest::put(broken / "error.kr7", "");
    // Records whose making was cut before their header: one empty (with
    // its unfinished header), one holding data.
    const fs::path empty = fs::path(recordsDir_) / "Cut";
    fstest::put(empty / ".header.tmp999999_0", "half");
    const fs::path withData = fs::path(recordsDir_) / "CutWithData";
    fstest::put(withData / "data", "blocks");
    // Motor has notices: its row carries the notices mark.
    fstest::put(fs::path(k7700::ProjectRecorder::GetNoticesPath(recordsDir_, L"Motor")), "checked");
    Start();
    Press(VK_RETURN);
    ScreenModulRecorder* page = Page();
    ASSERT_NE(page, nullptr);
    const auto rows = [page] {
        std::vector<std::wstring> names;
        for (int i = 0; page->SecondList() && i < page->SecondList()->Count(); ++i)
            names.push_back(page->SecondList()->Cell(i)->GetText().str());
        return names;
    };
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Motor", L"Motor_copy03"}));
    std::vector<std::wstring> corners;
    for (int i = 0; page->SecondList() && i < page->SecondList()->Count(); ++i)
        corners.push_back(page->SecondList()->Row(i)->corner.str());
    EXPECT_EQ(corners, (std::vector<std::wstring>{L"(N)", L""}));
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_EQ(kr7test::read_bytes(withData / "data"), "blocks");
    EXPECT_EQ(log_.Count("record Cut had no header"), 1);

    // Every name entry is answered with its proposal.
    std::vector<std::wstring> proposals;
    auto names = ModalAnswer::On<CTextEditDlg>([&proposals](CTextEditDlg& dialog) {
        proposals.push_back(dialog.GetText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    page->NewRecord();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0], L"Recorder01");
    EXPECT_EQ(page->SecondList()->GetCurText().str(), L"Recorder01");

    // A copy of Motor_copy03 is Motor_copy01: its settings, no data.
    ASSERT_TRUE(page->SecondList()->SetCurSel(page->SecondList()->FindByText(L"Motor_copy03"), true));
    page->CopyRecord();
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[1], L"Motor_copy01");
    k7700::ProjectRecorder copy;
    ASSERT_EQ(copy.Open(recordsDir_, L"Motor_copy01"), 0);
    EXPECT_EQ(copy.GetInfo().source.sampleRate, 65536);
    EXPECT_TRUE(copy.GetInfo().source.dcOn[3]);
    EXPECT_FALSE(copy.HasData());
    copy.Close();

    // Delete asks about the current row, or counts the marked ones; No
    // keeps them, Yes deletes them and the selection stays within the list.
    std::vector<std::wstring> questions;
    uint32_t reply = msgbtn::No;
    auto box = ModalAnswer::On<CMsgDlg>([&](CMsgDlg& dialog) {
        questions.push_back(dialog.MainText().str());
        answer(dialog, reply);
    });
    page->DeleteRecords();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], L"Delete Motor_copy01?");
    EXPECT_EQ(rows().size(), 4u);
    MySelectDlg* list = page->SecondList();
    for (const wchar_t* name : {L"Motor_copy01", L"Motor_copy03", L"Recorder01"})
        list->SetChecked(list->FindByText(name), true);
    reply = msgbtn::Yes;
    page->DeleteRecords();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1], L"Delete (3 items)?");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Motor"}));
    EXPECT_EQ(page->SecondList()->CurIndex(), 0);
    EXPECT_FALSE(fs::exists(fs::path(recordsDir_) / "Recorder01"));

    // Clear Data is offered for a record with data and keeps its header;
    // the row then shows the header's date.
    const fs::path motor = fs::path(recordsDir_) / "Motor";
    fstest::put(motor / "data", std::string(1000, 'x'));
    EXPECT_TRUE(page->AnyCheckedRecordHasData());
    page->ClearRecords();
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[2], L"Clear Motor?");
    EXPECT_FALSE(fs::exists(motor / "data"));
    EXPECT_TRUE(fs::exists(motor / "header"));
    EXPECT_FALSE(page->AnyCheckedRecordHasData());
    sys::FILETIME headerTime{};
    sys::WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(sys::GetFileAttributesExW(fstest::W(motor / "header"), data));
    ASSERT_TRUE(sys::FileTimeToLocalFileTime(data.ftLastWriteTime, headerTime));
    EXPECT_EQ(sys::filetime_to_u64(page->SecondList()->RowTime(0)), sys::filetime_to_u64(headerTime));
}

// A process whose files cannot grow beyond a size: the recording's data
// file stops partway through a block.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }

  private:
    rlimit saved_{};
    void (*old_)(int) = nullptr;
};

// Save selection asks again only for a name that exists or that no folder
// can have ("Invalid name."); a folder it cannot make on a full disc ends
// with "Selection not saved" and the cause, and leaves no folder behind.
TEST_F(RecorderPage, SaveSelectionCallsOnlyABadNameInvalidAndNamesTheCauseOfAFullDisc)
{
    MakeRecord(L"Motor", 1.0f);
    Start();
    OpenFromList(L"Motor");
    ScreenModulRecorder* page = Page();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    ASSERT_NE(page->Preview(), nullptr);

    // The names typed, one for each entry: the record's own (it exists), a
    // blank one (no folder has it), then a new one.
    std::deque<std::wstring> typed;
    auto names = ModalAnswer::On<CTextEditDlg>([&typed](CTextEditDlg&) {
        if (typed.empty()) {
            uitest::DialogScript::press(VK_ESCAPE);
            return;
        }
        for (wchar_t c : typed.front())
            CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
        typed.pop_front();
        uitest::DialogScript::press(VK_RETURN);
    });
    std::vector<std::wstring> boxes;
    auto box = ModalAnswer::On<CMsgDlg>([&boxes](CMsgDlg& dialog) {
        boxes.push_back(dialog.MainText().str() + L" | " + dialog.DetailText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    typed = {L"Motor", L" ", L"Part"};
    {
        sys::SetLastError(sys::ERROR_FILE_NOT_FOUND); // a stale cause
        kr7test::FullDisc full(0);
        page->SaveSelection();
    }
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], L"Invalid name. | ");
    EXPECT_EQ(boxes[1], L"Invalid name. | ");
    EXPECT_EQ(boxes[2].rfind(L"Selection not saved | Part: ", 0), 0u) << sys::wide_to_utf8(boxes[2]);
    EXPECT_NE(boxes[2].find(L"\nThere is not enough space on the disk."), std::wstring::npos)
        << sys::wide_to_utf8(boxes[2]);
    EXPECT_FALSE(fs::exists(fs::path(recordsDir_) / "Part"));
    EXPECT_EQ(log_.Count("Recorder: selection not saved as \"Part\""), 1);

    // With room the same name is saved.
    typed = {L"Part"};
    page->SaveSelection();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3], L"Selection saved | ");
    k7700::ProjectRecorder part;
    ASSERT_EQ(part.Open(recordsDir_, L"Part"), 0);
    EXPECT_GT(part.GetBlockCount(), 0u);
}

TEST_F(RecorderPage, AFailingDiscEndsTheRecordingWithAMessageAndKeepsEveryWholeBlock)
{
    MakeRecord(L"Full", 0.0f); // until stopped
    Start();
    OpenFromList(L"Full");
    ScreenModulRecorder* page = Page();
    k7700::RecordHeader header = page->Record().GetInfo().header;
    std::vector<std::wstring> messages;
    auto box = ModalAnswer::On<CMsgDlg>([&messages](CMsgDlg& dialog) {
        messages.push_back(dialog.DetailText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    const rlim_t limit = 700000; // a little over seven blocks of four AC channels
    {
        FileSizeLimit full(limit);
        Press(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }, 30));
    }
    ASSERT_TRUE(RunUntil([&] { return box->count == 1 && gui::current_modal_window() == nullptr; }, 10));
    EXPECT_TRUE(page->WriteFailed());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"Full"), std::wstring::npos);
    // With what the write met: the file at the process's size limit.
    EXPECT_NE(messages[0].find(L"The file size exceeds the limit allowed and cannot be saved."),
              std::wstring::npos)
        << sys::wide_to_utf8(messages[0]);

    // The data file holds what the disc took; the record counts its whole
    // blocks, and each of them reads back.
    k7700::ProjectRecorder stored;
    ASSERT_EQ(stored.Open(recordsDir_, L"Full"), 0);
    header = stored.GetInfo().header;
    const uint64_t blockSize = k7700::RecordPlayer::BlockSize(header);
    ASSERT_GT(blockSize, 0u);
    EXPECT_EQ(stored.GetDataFileSize(), limit);
    EXPECT_EQ(stored.GetBlockCount(), limit / blockSize);
    k7700::RecordPlayer player;
    ASSERT_TRUE(player.Open(k7700::join_path(recordsDir_, L"Full"), header));
    EXPECT_EQ(player.GetLastBlock() + 1, static_cast<int64_t>(limit / blockSize));
    ASSERT_TRUE(player.StartReading(0));
    std::vector<uint8_t> block(blockSize);
    for (uint64_t b = 0; b < limit / blockSize; ++b) {
        ASSERT_TRUE(player.ReadBlock(block.data(), block.size())) << "block " << b;
        player.NextBlock();
    }
    player.StopReading();
    // The page shows what was kept.
    EXPECT_NE(page->Preview(), nullptr);
}

} // namespace
