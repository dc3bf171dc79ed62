// Export of a measurement's records from the analyser page in the running
// window: the records held for the selected record graph's measurement go
// through menu 3 to the recorder's folder or to the data disc, under the
// measuring point's path as prefix. Each copied file is read back here and
// compared byte for byte with its source. A taken or unsafe name is asked
// again; a cancelled copy leaves nothing in the target folder.

#include "tests/modules/analyzer/gui/analyser_disc.h"

#include "core/fs/apppaths.h"
#include "files/utilserror.h"
#include "ui/dialogs/longprocessdlg.h"

namespace
{

namespace rfs = std::filesystem;

class AnalyserRecordExport : public analysertest::AnalyserDisc
{
  protected:
    // A set with one record measurement of channel 1 whose records folder
    // holds `records`, each a folder of two files (`megabytes` in the
    // larger one).
    void SetWithRecords(const std::vector<std::string>& records, size_t megabytes = 1)
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
        NewSetProject();
        AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"record"); });
        ASSERT_EQ(Shown().size(), 1u);
        ASSERT_TRUE(Page()->ShowsRecord());
        source_ = rfs::path(sys::wide_to_utf8(Page()->GetRecordsFolder()));
        for (size_t r = 0; r < records.size(); ++r) {
            const rfs::path folder = source_ / records[r];
            rfs::create_directories(folder);
            std::string data(megabytes << 20, '\0');
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<char>((i * 31 + r * 7) >> 3);
            kr7test::write_bytes(folder / "data.bin", data);
            kr7test::write_bytes(folder / "header.txt", "record " + records[r]);
        }
    }

    // The prefix of the exported names: the point's path.
    std::string Prefix() { return sys::wide_to_utf8(Page()->RecordExportPrefix()); }

    static rfs::path Recorder() { return rfs::path(sys::wide_to_utf8(k7700::app_paths().recorder_dir)); }
    rfs::path DiscRecords() const { return Disc("KR7recorder"); }

    rfs::path source_;
};

// A record graph offers the two record exports instead of the file
// exports; without records neither is enabled.
TEST_P(AnalyserRecordExport, ARecordGraphOffersTheRecordExports)
{
    ASSERT_NO_FATAL_FAILURE(SetWithRecords({}));
    std::vector<std::pair<int, bool>> menu = OpenMenu(3);
    Press(VK_ESCAPE);
    const auto entry = [&](int value) {
        for (const auto& [number, enabled] : menu)
            if (number == value)
                return enabled ? 1 : 0;
        return -1;
    };
    EXPECT_EQ(entry(ScreenModulAnalyser::kMeasExportRecords), 0);
    EXPECT_EQ(entry(ScreenModulAnalyser::kMeasExportRecordsDisc), 0);
    for (int files : {ScreenModulAnalyser::kMeasExportUff, ScreenModulAnalyser::kMeasExportWav,
                      ScreenModulAnalyser::kMeasExportCsv, ScreenModulAnalyser::kMeasExportCsvAll})
        EXPECT_EQ(entry(files), -1) << files;

    rfs::create_directories(source_ / "0001");
    kr7test::write_bytes(source_ / "0001" / "data.bin", "x");
    menu = OpenMenu(3);
    Press(VK_ESCAPE);
    EXPECT_EQ(entry(ScreenModulAnalyser::kMeasExportRecords), 1);
    EXPECT_EQ(entry(ScreenModulAnalyser::kMeasExportRecordsDisc), 1);
}

// One record goes to the recorder under the name asked for: a name taken
// there, or one that would leave the folder, is asked again.
TEST_P(AnalyserRecordExport, OneRecordIsNamedAndCopiedToTheRecorder)
{
    ASSERT_NO_FATAL_FAILURE(SetWithRecords({"2026_12_15_10_00_00"}));
    const std::string offer = Prefix() + "_2026_12_15_10_00_00";
    rfs::create_directories(Recorder() / offer);
    rfs::create_directories(Recorder() / "Taken");

    uitest::DialogScript s;
    Enter(s); // the offer: it exists
    Answer(s);
    Enter(s, L"Taken");
    Answer(s);
    Enter(s, L"../outside");
    Answer(s);
    Enter(s, L"Bearing run");
    Choose(3, ScreenModulAnalyser::kMeasExportRecords, s);
    ASSERT_EQ(offered_.size(), 4u);
    EXPECT_EQ(sys::wide_to_utf8(offered_[0]), offer);
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[0], lang::Messages::Error() + L"|" + utils::InterfaceErrorText(9));
    EXPECT_EQ(shown_[1], shown_[0]);
    EXPECT_EQ(shown_[2], lang::Messages::InvalidName() + L"|");
    EXPECT_FALSE(rfs::exists(Recorder().parent_path() / "outside"));
    ExpectSameFolder(source_ / "2026_12_15_10_00_00", Recorder() / "Bearing run");
    EXPECT_TRUE(rfs::is_empty(Recorder() / "Taken"));
}

// Several records open the record list; the ticked rows, or the current
// row when none is ticked, go to the data disc's recorder folder.
TEST_P(AnalyserRecordExport, ChosenRecordsGoToTheDisc)
{
    ASSERT_NO_FATAL_FAILURE(SetWithRecords({"r1", "r2", "r3"}));
    Choose(3, ScreenModulAnalyser::kMeasExportRecordsDisc);
    MySelectDlg* list = Page()->DialogList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 3);
    std::vector<std::string> rows;
    for (int i = 0; i < list->Count(); ++i)
        rows.push_back(sys::wide_to_utf8(list->Cell(i)->GetText().str()));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"r1", "r2", "r3"}));
    Screenshot("analyser_record_list");
    const std::string current = sys::wide_to_utf8(list->GetCurText().str());
    const std::string prefix = Prefix();
    // One record: its name is asked; the offer is taken.
    uitest::DialogScript one;
    Enter(one);
    one.start();
    Press(VK_RETURN);
    EXPECT_TRUE(RunUntil([&] { return one.finished(); }));
    EXPECT_EQ(Page()->DialogList(), nullptr);
    ASSERT_EQ(offered_.size(), 1u);
    EXPECT_EQ(sys::wide_to_utf8(offered_[0]), prefix + "_" + current);
    EXPECT_EQ(EntriesOf(DiscRecords()), std::vector<std::string>{prefix + "_" + current});
    ExpectSameFolder(source_ / current, DiscRecords() / (prefix + "_" + current));

    // Two ticked rows: copied without a question.
    Choose(3, ScreenModulAnalyser::kMeasExportRecordsDisc);
    list = Page()->DialogList();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> ticked;
    for (int i = 0; i < list->Count(); ++i) {
        const std::string name = sys::wide_to_utf8(list->Cell(i)->GetText().str());
        if (name != current) {
            list->SetChecked(i, true);
            ticked.push_back(name);
        }
    }
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return EntriesOf(DiscRecords()).size() == 3; }));
    for (const std::string& name : ticked)
        ExpectSameFolder(source_ / name, DiscRecords() / (prefix + "_" + name));
}

// A copy cancelled while it runs leaves the target folder as it was: no
// record, no half-copied folder, no stage.
TEST_P(AnalyserRecordExport, ACancelledCopyLeavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(SetWithRecords({"big1", "big2"}, 24));
    rfs::create_directories(DiscRecords() / "kept");
    Choose(3, ScreenModulAnalyser::kMeasExportRecordsDisc);
    ASSERT_NE(Page()->DialogList(), nullptr);
    for (int i = 0; i < Page()->DialogList()->Count(); ++i)
        Page()->DialogList()->SetChecked(i, true);
    uitest::DialogScript cancel;
    cancel
        .when([] {
            auto* d = dynamic_cast<GuiLongProcessDlg*>(gui::current_modal_window());
            // Part of the first record is copied.
            return d != nullptr && !d->Bar().text.IsEmpty() && d->Bar().text.str() != L"0%";
        })
        .then([this] { Screenshot("analyser_record_copy"); })
        .key(VK_ESCAPE)
        .when([] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            return box != nullptr && box->MainText().str() == lang::Buttons::Cancel() + L"?";
        })
        .then([] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            for (const auto& [vk, bit] : box->KeyMap())
                if (bit == msgbtn::Yes)
                    uitest::DialogScript::press(vk);
        });
    cancel.start();
    Press(VK_RETURN);
    EXPECT_TRUE(RunUntil([&] { return cancel.finished() && gui::current_modal_window() == nullptr; }));
    EXPECT_EQ(EntriesOf(DiscRecords()), std::vector<std::string>{"kept"});
}

// Several records onto the disc, one of whose names the user keeps as a
// folder of their own: the copy is asked about ("Item exists" with the
// path), never mixed into that folder; the other name given takes the
// record, and the user's folder stays as it was.
TEST_P(AnalyserRecordExport, SeveralRecordsOntoANameTheUserKeepsAreAskedAboutAndNeverMixed)
{
    ASSERT_NO_FATAL_FAILURE(SetWithRecords({"r1", "r2"}));
    const std::string prefix = Prefix();
    const rfs::path users = DiscRecords() / (prefix + "_r1");
    rfs::create_directories(users);
    kr7test::write_bytes(users / "thesis.doc", "my thesis");
    Choose(3, ScreenModulAnalyser::kMeasExportRecordsDisc);
    ASSERT_NE(Page()->DialogList(), nullptr);
    for (int i = 0; i < Page()->DialogList()->Count(); ++i)
        Page()->DialogList()->SetChecked(i, true);
    uitest::DialogScript s;
    s.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([this] {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        shown_.push_back(box->MainText().str() + L"|" + box->DetailText().str());
        EXPECT_EQ(box->buttons & msgbtn::Yes, 0u); // a record is never joined
        for (const auto& [vk, bit] : box->KeyMap())
            if (bit == msgbtn::Rename) {
                uitest::DialogScript::press(vk);
                return;
            }
        ADD_FAILURE() << "no key renames";
    });
    Enter(s, L"mine_r1");
    s.start();
    Press(VK_RETURN);
    EXPECT_TRUE(RunUntil([&] { return s.finished() && gui::current_modal_window() == nullptr; }));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], utils::InterfaceErrorText(9) + L"|" + users.wstring());
    EXPECT_EQ(EntriesOf(users), std::vector<std::string>{"thesis.doc"});
    EXPECT_EQ(kr7test::read_bytes(users / "thesis.doc"), "my thesis");
    ExpectSameFolder(source_ / "r1", DiscRecords() / "mine_r1");
    ExpectSameFolder(source_ / "r2", DiscRecords() / (prefix + "_r2"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserRecordExport, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
