// The record properties dialog: its rows for a record header, length and
// trigs-lost flag, and Right on the signal-source list, which shows it for
// the current record.

#include "ui/dialogs/recpropertiesdlg.h"

#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"
#include "tests/device/instrument/testrecords.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/screen.h"

#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using uitest::DialogScript;
using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

constexpr uint64_t kSecond = 10000000; // 100-ns units

// The date is fixed so that only the time of day varies. The structure starts zeroed, which leaves
// the milliseconds at 0.
sys::FILETIME file_time(int hour, int minute, int second)
{
    sys::SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 5;
    st.wDay = 6;
    st.wHour = static_cast<uint16_t>(hour);
    st.wMinute = static_cast<uint16_t>(minute);
    st.wSecond = static_cast<uint16_t>(second);
    sys::FILETIME ft;
    sys::SystemTimeToFileTime(st, ft);
    return ft;
}

class RecPropertiesTest : public testing::Test
{
  protected:
    // One module is set up before each test; the channel test below relies on it for its four AC
    // and four DC rows.
    void SetUp() override { kr7test::discover_instrument(1); }

    // The rows the dialog shows; Enter closes it.
    Rows Show(const k7700::RecordHeader& header, uint64_t length, bool trigsLost)
    {
        // `Init()` has to come before `DoModal()`, and the rows are read by a script step inside
        // the modal loop, ahead of the Enter that ends it. Closing with Enter is expected to
        // return false.
        RecPropertiesDlg dialog;
        dialog.Init(&header, length, trigsLost);
        Rows rows;
        DialogScript script;
        script.then([&] {
            for (int i = 0; i < dialog.Count(); ++i)
                rows.emplace_back(dialog.Row(i)->label.str(), dialog.GetRowValueText(i).str());
        });
        script.key(VK_RETURN).start();
        EXPECT_FALSE(dialog.DoModal(true));
        return rows;
    }
    // A missing row gives a text of its own rather than an empty one, because some rows, such as
    // the one for lost trigs, are present with an empty value.
    static std::wstring ValueOf(const Rows& rows, const std::wstring& label)
    {
        for (const auto& [l, v] : rows)
            if (l == label)
                return v;
        return L"(no row)";
    }

    uitest::UiEnvironment env{0};
};

TEST_F(RecPropertiesTest, ARecordWithoutLengthShowsOnlyNoData)
{
    // The trigs-lost flag is set on purpose: with length 0 even that row must not appear.
    const Rows rows = Show(k7700::RecordHeader{}, 0, true);
    EXPECT_EQ(rows, (Rows{{lang::RecordDlg::NoData(), L""}}));
}

TEST_F(RecPropertiesTest, TheStartTimeIsShownInTheTimeFormatAndOnlyWhenSet)
{
    struct Case {
        int32_t dateFormat;
        int hour, minute, second;
        const wchar_t* time; // null: no start time
    };
    // Format 2 shows a 12-hour clock, in which hour 0 becomes 12 a.m. and hour 12 stays 12 p.m.;
    // format 0 shows 13:00:00 as it is. An hour of -1 stands for a header without a start time.
    const Case cases[] = {
        {2, 0, 5, 9, L"12:05:09a.m."}, {2, 13, 0, 0, L"01:00:00p.m."}, {2, 12, 30, 0, L"12:30:00p.m."},
        {0, 13, 0, 0, L"13:00:00"},    {0, -1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time ? c.time : L"none");
        FormatSettings settings;
        settings.dateFormat = c.dateFormat;
        // Holds the changed format until the end of this pass, so each case starts from its own
        // settings.
        ScopedFormatSettings scoped(settings);
        k7700::RecordHeader header;
        // A start time of all zeros counts as not set, and both the date and the time row are then
        // left out.
        header.startTime = c.hour < 0 ? sys::FILETIME{} : file_time(c.hour, c.minute, c.second);
        const Rows rows = Show(header, 90 * kSecond, false);
        if (c.time) {
            EXPECT_EQ(ValueOf(rows, lang::RecordDlg::Time()), c.time);
            EXPECT_NE(ValueOf(rows, lang::RecordDlg::Date()), L"(no row)");
        } else {
            EXPECT_EQ(ValueOf(rows, lang::RecordDlg::Time()), L"(no row)");
            EXPECT_EQ(ValueOf(rows, lang::RecordDlg::Date()), L"(no row)");
        }
        // The length doesn't depend on the start time or the format: 90 seconds in 100-ns units is
        // 00:01:30 in every case.
        EXPECT_EQ(ValueOf(rows, lang::RecordDlg::Length()), L"00:01:30");
    }
}

TEST_F(RecPropertiesTest, ChannelsShowTheirSensorsOnlyWhenRecorded)
{
    k7700::RecordHeader header;
    header.startTime = sys::FILETIME{};
    header.sampleRate = 65536;
    header.channelOn[0] = 1;
    header.channelOn[1] = 0;
    // AC2 must read just "off" although its sensor has data, so the row has to follow the channel
    // flag and not the sensor entry.
    header.sensors[1].sensitivity = 10; // filled, but not recorded
    header.dcOn[2] = true;
    header.tachoOn = true;
    const Rows rows = Show(header, kSecond, true);
    const std::wstring on = lang::Common::on(), off = lang::Common::off();
    // The whole list is compared, which fixes the order of the rows as well as their values.
    // Indexes count from 0 and labels from 1, so `dcOn[2]` is the DC3 row. There is no date or
    // time row because the start time is zero.
    const Rows expected = {
        {L"Sampling Freq [Hz]", L"65536"},
        {lang::RecordDlg::Length(), L"00:00:01"},
        {L"AC1", on + L"/" + SensorText(header.sensors[0], nullptr, false).str()},
        {L"AC2", off},
        {L"AC3", off},
        {L"AC4", off},
        {L"DC1", off},
        {L"DC2", off},
        {L"DC3", on + L"/" + SensitivityText(header.sensorTypes[2], false).str()},
        {L"DC4", off},
        {lang::Common::Speed(), on},
        {lang::RecordDlg::TrigsLost(), L""},
    };
    EXPECT_EQ(rows, expected);
}

TEST(RecordChannelLabels, CarryTheModuleLetterWithSeveralModules)
{
    struct Case {
        int32_t modules; // one board each
        uint8_t offset;
        int32_t channel, module;
        const wchar_t* label;
    };
    // The number is (module + offset) * 4 + channel + 1: module 1, channel 1 without offset gives
    // 4 + 1 + 1 = 6. With more than one module a letter counted from A by module + offset goes
    // before it, hence "AC B6". Offset 1 on module 0 also gives B.
    for (const Case& c : {Case{1, 0, 2, 0, L"AC3"}, Case{1, 1, 0, 0, L"AC5"}, Case{2, 0, 1, 1, L"AC B6"},
                          Case{2, 1, 0, 0, L"AC B5"}}) {
        SCOPED_TRACE(c.label);
        // The instrument is set up again for each case, since the number of modules decides
        // whether the letter is shown.
        kr7test::discover_instrument(c.modules);
        FormatSettings settings;
        settings.moduleOffset = c.offset;
        ScopedFormatSettings scoped(settings);
        EXPECT_EQ(RecordChannelLabel(L"AC", c.channel, c.module), c.label);
    }
}

// Right on the signal-source list.
class SourcePropertiesTest : public RecPropertiesTest
{
  protected:
    void SetUp() override
    {
        RecPropertiesTest::SetUp();
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        // Copied before the recorder folder is redirected, so that `TearDown()` can put the
        // process-wide paths back.
        saved_ = paths;
        ASSERT_EQ(records.Make(L"one", 24), 0);
        paths.recorder_dir = records.Folder();
        ASSERT_TRUE(page.Create(env.main()));
        // The list has to be open before rows can be added to it. Only "one" has a record behind
        // it: "gone" is listed as a record but never made, and "demo" is a different kind of
        // source.
        page.OpenDialogList(Screen::kSignalSourceList);
        page.DialogList()->AddRowFrom(L"one", SOURCE_RECORD);
        page.DialogList()->AddRowFrom(L"gone", SOURCE_RECORD);
        page.DialogList()->AddRowFrom(L"demo", SOURCE_DEMO);
    }
    void TearDown() override
    {
        // The list is closed while the page, the environment and the test's paths are still in
        // place.
        page.CloseDialogList(false);
        const_cast<k7700::AppPaths&>(k7700::app_paths()) = saved_;
        RecPropertiesTest::TearDown();
    }
    struct Page : uitest::TestPage {
        // Calls the `Screen` version directly, so the test runs the real key handling whatever
        // `TestPage` does with the key.
        bool OnDialogKeyRight() override { return Screen::OnDialogKeyRight(); }
    } page;
    TestRecords records;
    k7700::AppPaths saved_;
};

TEST_F(SourcePropertiesTest, RightShowsTheRecordOfTheRowAndNothingForOtherRows)
{
    struct Case {
        int row;
        bool shown;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.row);
        page.DialogList()->SetCurSel(c.row, true);
        std::wstring length;
        DialogScript script;
        script.then([&] {
            // Acts only if the properties dialog has the focus; otherwise `length` stays empty,
            // which is how a row without a dialog is recognised. The step also ends the dialog, or
            // `OnDialogKeyRight()` would not return.
            if (auto* dialog = dynamic_cast<RecPropertiesDlg*>(CWnd::GetFocus())) {
                for (int i = 0; i < dialog->Count(); ++i)
                    if (dialog->Row(i)->label == CString(lang::RecordDlg::Length()))
                        length = dialog->GetRowValueText(i).str();
                dialog->EndModalLoop(2);
            }
        });
        script.start();
        // True is expected for all three rows: on the source list the key counts as handled even
        // when there is nothing to show.
        EXPECT_TRUE(page.OnDialogKeyRight());
        // When no dialog opened, no modal loop has run the script step yet. Pumping here lets it
        // run within its own pass, while the variables it refers to still exist.
        gui::PumpMessages(false);
        // 24 blocks of 8192 samples at 65536 S/s.
        EXPECT_EQ(length, c.shown ? L"00:00:03" : L"");
    }
    // Another list is not the source list.
    page.CloseDialogList(false);
    // The key is refused here, because the properties belong to the source list and not to
    // whichever list is open. `TearDown()` closes this list.
    page.OpenDialogList(3);
    EXPECT_FALSE(page.OnDialogKeyRight());
}

} // namespace
