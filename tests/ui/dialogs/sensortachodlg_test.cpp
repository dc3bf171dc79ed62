// The tacho and DC sensor dialogs driven by keys: typed values with their
// limits, values shown in the user's speed unit, and the DC rows in mA.

#include "ui/dialogs/sensortachodlg.h"

#include "core/base/instrumentlimits.h"
#include "core/fs/apppaths.h"
#include "files/sensorsfiles.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/sensordcdialog.h"
#include "ui/widgets/sensorangle.h"

#include "kr7_test_paths.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/typed_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using uitest::DialogScript;

// Runs each test against a program folder in a temporary directory: SetUp redirects the shared
// application paths there and TearDown puts them back. The members, the UI environment among them,
// are built before SetUp runs. Type() queues one typed entry on a script, and boxes collects the
// message boxes met on the way. A script has to be started before DoModal, because that call
// returns only once the script has closed the dialog.
class SensorDialogTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The pictures come from the test's own program folder, also when
        // the run names the program's assets folder.
        if (const char* assets = std::getenv("KR7_ASSETS"))
            savedAssets_ = assets;
        // Has to go before BuildPaths runs; the value kept above is set again in TearDown.
        unsetenv("KR7_ASSETS");
        // app_paths() hands out the shared object as const; the reference and the cast let the
        // test redirect that object and not a copy.
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        saved_ = paths;
        // The program counts as bin/kr7 in dir, which is why the picture test puts its Bmp folder
        // under bin.
        k7700::BuildPaths(paths, sys::utf8_to_wide((dir / "bin" / "kr7").string()),
                          sys::utf8_to_wide(dir.path().string()));
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the paths stop pointing into dir
        // before dir goes away.
        const_cast<k7700::AppPaths&>(k7700::app_paths()) = saved_;
        if (savedAssets_)
            setenv("KR7_ASSETS", savedAssets_->c_str(), 1);
    }
    // Empty means the variable was not set, which differs from being set to an empty string; only
    // a variable that was set is restored.
    std::optional<std::string> savedAssets_;
    // Takes the last choice ("user") of row `row` and types `text`; a box
    // that comes up is kept and closed.
    void Type(DialogScript& script, ModalParamDlg& dlg, int row, const wchar_t* text)
    {
        // The pointer is captured, not the characters, so the text must outlive the script, as a
        // string literal does.
        script.then([this, text] { typed.texts.push_back(text); });
        script.then([] {}).then([&dlg, row] { dlg.SetCurSel(row, true); }).key(VK_RIGHT);
        // The submenu is looked up when the step runs, since it opens only after the Right key.
        script.then([&dlg] {
            if (dlg.Submenu())
                dlg.Submenu()->SetCurSel(dlg.Submenu()->Count() - 1, true);
        });
        // Pressed from inside the step, because a queued key() would send Return even when no
        // submenu had opened.
        script.then([&dlg] {
            if (dlg.Submenu())
                DialogScript::press(VK_RETURN);
        });
        // With no message box in front the cast gives null and boxes stays as it was, so an empty
        // list means the value was taken silently. A box is kept as its main text, a bar and its
        // detail text.
        script.then([] {}).then([this] {
            if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                box->EndModalLoop(msgbtn::Ok);
            }
        });
        script.then([] {});
    }

    kr7test::TempDir dir;
    // Declared after dir, so it is destroyed first, while the folder still stands.
    uitest::UiEnvironment env{0};
    uitest::TypedEntries typed;
    // Grows for the whole test; a test that loops over typed cases clears it for each one.
    std::vector<std::wstring> boxes;

  private:
    k7700::AppPaths saved_;
};

// Rows: Trig Level, Trig Edge, Pulses per Rotation, Speed Multiplier, Min
// Speed.
TEST_F(SensorDialogTest, TachoValuesAreCheckedInTheSpeedUnit)
{
    FormatSettings settings;
    // The sensor holds its speed in Hz and the dialog shows it in this unit, so the default 0.5 Hz
    // reads 30.
    settings.speedUnitId = k7700::UNIT_RPM;
    ScopedFormatSettings scoped(settings);
    struct Case {
        int row;
        const wchar_t* text;
        // What the dialog must hold afterwards; minSpeed is in Hz whatever unit was typed.
        double ppr, multiplier, minSpeed;
        const wchar_t* box;
    };
    // The sign of -3 is dropped. A refused value leaves the default: 0 keeps 1 pulse, and 100001,
    // one above the highest multiplier, keeps 1. The lowest speed is 0.6 RPM, which is 0.01 Hz, so
    // a typed 0.5 is refused although 0.5 Hz is the default; 60 RPM is stored as 1 Hz.
    const Case cases[] = {
        {2, L"-3", 3, 1, 0.5, nullptr},
        {2, L"0", 1, 1, 0.5, L"Error|Pulses per Rotation: must be greater than 0"},
        {3, L"100000", 1, 100000, 0.5, nullptr},
        {3, L"100001", 1, 1, 0.5, L"Error|Speed Multiplier: invalid value"},
        {3, L"abc", 1, 1, 0.5, nullptr}, // the conversion error, below
        {4, L"0.5", 1, 1, 0.5, L"Error|Min Speed: must be greater or equal to 0.6"},
        {4, L"60", 1, 1, 1.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        CSensorTachoDlg dlg;
        dlg.Setup(k7700::SensorTacho{});
        std::wstring minSpeedLabel, minSpeedValue;
        DialogScript script;
        // Read before anything is typed, so the value 30 holds for each case, also the one that
        // changes this row.
        script.then([&] {
            minSpeedLabel = dlg.Row(4)->label.str();
            minSpeedValue = dlg.GetRowValueText(4).str();
        });
        Type(script, dlg, c.row, c.text);
        // Left ends the dialog with true, also after a refused entry.
        script.key(VK_LEFT).start();
        EXPECT_TRUE(dlg.DoModal(false));
        EXPECT_EQ(minSpeedLabel, L"Min Speed [RPM]");
        EXPECT_EQ(minSpeedValue, L"30");
        const k7700::SensorTacho& t = dlg.GetTacho();
        EXPECT_DOUBLE_EQ(t.ppr, c.ppr);
        EXPECT_DOUBLE_EQ(t.speedCoef, c.multiplier);
        EXPECT_DOUBLE_EQ(t.minSpeedHz, c.minSpeed);
        // For abc only the number of boxes is checked, not the wording. The text is made a wstring
        // because two wchar_t pointers would compare by address.
        if (c.box)
            EXPECT_EQ(boxes, std::vector<std::wstring>{c.box});
        else if (std::wstring(c.text) == L"abc")
            ASSERT_EQ(boxes.size(), 1u) << "the conversion error is shown";
        else
            EXPECT_TRUE(boxes.empty());
    }
}

// Rows: Trig Level, Trig Edge, Pulses per Rotation, Speed Multiplier, Min
// Speed. A typed text that reads as no finite number ("nan", "inf", beyond
// the double range) is refused and changes nothing.
TEST_F(SensorDialogTest, TachoRefusesTypedNumbersThatAreNotFinite)
{
    struct Case {
        int row;
        const wchar_t* text;
        const wchar_t* box;
    };
    // 1e400 is written like an ordinary number, but the largest double is about 1.8e308, so it is
    // refused as inf is.
    const Case cases[] = {
        {0, L"nan", L"Error|Trig Level [V]: invalid value"},
        {0, L"1e400", L"Error|Trig Level [V]: invalid value"},
        {4, L"nan", L"Error|Min Speed: invalid value"},
        {4, L"inf", L"Error|Min Speed: invalid value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        CSensorTachoDlg dlg;
        dlg.Setup(k7700::SensorTacho{});
        DialogScript script;
        Type(script, dlg, c.row, c.text);
        script.key(VK_LEFT).start();
        EXPECT_TRUE(dlg.DoModal(false));
        // The whole sensor is compared with a default one, so a change to a field other than the
        // typed one fails too.
        EXPECT_EQ(dlg.GetTacho(), k7700::SensorTacho{});
        EXPECT_EQ(boxes, std::vector<std::wstring>{c.box});
    }
}

// Row 0, Trig Level: a level above the highest the instrument's limits give
// is set to that highest and said; 0 is refused.
TEST_F(SensorDialogTest, TachoTrigLevelStopsAtTheInstrumentsHighestLevel)
{
    k7700::InstrumentLimits& limits = k7700::instrument_limits();
    const float kept = limits.maxTachoEntry;
    struct Case {
        float highest;
        const wchar_t* text;
        float level;
        const wchar_t* box;
    };
    // With 10 as the highest, 12 is cut to 10 and a box says so, while 10 itself passes without
    // one. A refused 0 leaves the default 1 V. The cases with 5 show that the limit follows the
    // instrument.
    const Case cases[] = {
        {10.0f, L"12", 10.0f, L"Error|Trig Level [V]: must be less than 10"},
        {10.0f, L"10", 10.0f, nullptr},
        {10.0f, L"0", 1.0f, L"Error|Trig Level [V]: must be greater than 0"},
        {5.0f, L"6", 5.0f, L"Error|Trig Level [V]: must be less than 5"},
        {5.0f, L"4.5", 4.5f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set before the dialog is built, so the case meets its own limit whether it is read then
        // or on typing.
        limits.maxTachoEntry = c.highest;
        boxes.clear();
        CSensorTachoDlg dlg;
        dlg.Setup(k7700::SensorTacho{});
        DialogScript script;
        Type(script, dlg, 0, c.text);
        script.key(VK_LEFT).start();
        EXPECT_TRUE(dlg.DoModal(false));
        EXPECT_FLOAT_EQ(dlg.GetTacho().trigThreshold, c.level);
        if (c.box)
            EXPECT_EQ(boxes, std::vector<std::wstring>{c.box});
        else
            EXPECT_TRUE(boxes.empty());
    }
    // The limits outlive this test. The loop uses only EXPECT checks, which do not return, so a
    // failed case still gets here.
    limits.maxTachoEntry = kept;
}

// Rows: Sensitivity, Offset, Unit, Name, Position. The Name row's "save"
// and "delete" choices write the sensors file at once, whatever becomes of
// the dialog, and leave the dialog's own sensor as it was.
TEST_F(SensorDialogTest, DcNameRowSavesAndDeletesLibrarySensors)
{
    k7700::SensorType probe;
    std::strcpy(probe.name, "Probe");
    probe.sensitivity = 8.0f;
    // Same name, other sensitivity: the number in the file afterwards tells which one was kept, 5
    // for the old entry and 8 for the dialog's.
    k7700::SensorType older = probe;
    older.sensitivity = 5.0f;
    struct Case {
        const char* what;
        bool listed; // the file holds "Probe" with sensitivity 5 first
        const wchar_t* choice;
        uint32_t answer;
        bool asked;
        int storedSensitivity; // 0: "Probe" is not in the file afterwards
    };
    // Only saving over a listed name asks. No keeps the stored 5, Yes replaces it with 8, and a
    // delete goes through without a question.
    const Case cases[] = {
        {"save a new name", false, L"save", msgbtn::Yes, false, 8},
        {"rewrite refused", true, L"save", msgbtn::No, true, 5},
        {"rewrite taken", true, L"save", msgbtn::Yes, true, 8},
        {"delete", true, L"delete", msgbtn::Yes, false, 0},
    };
    const std::wstring question = std::wstring(L"Sensor \"Probe\" has been already defined.|") +
                                  lang::SensorDlg::RewriteParametersQuestion();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        k7700::SensorList list;
        if (c.listed) {
            k7700::SensorEntry entry;
            entry.FromSensorType(older);
            list["Probe"] = entry;
        }
        // Written for each case, even as an empty list, because the file of the case before is
        // still in the folder.
        utils::WriteSensorsList(k7700::GetSensorsDir(), list);
        CSensorDCDialog dlg;
        dlg.Setup(probe, false, false);
        std::vector<std::wstring> choices;
        DialogScript script;
        script.then([&dlg] { dlg.SetCurSel(3, true); }).key(VK_RIGHT);
        // The choice is found by its text, so its place in the submenu does not matter. The texts
        // are kept to check below that it was offered at all.
        script.then([&] {
            for (int i = 0; i < dlg.Submenu()->Count(); ++i)
                choices.push_back(dlg.Submenu()->GetRowValueText(i).str());
            for (int i = 0; i < dlg.Submenu()->Count(); ++i)
                if (choices[static_cast<size_t>(i)] == c.choice)
                    dlg.Submenu()->SetCurSel(i, true);
        });
        script.key(VK_RETURN).then([] {}).then([&] {
            if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                box->EndModalLoop(c.answer);
            }
        });
        // The dialog is left by Escape and not accepted, so what the file holds then comes from
        // the chosen save or delete alone.
        script.then([] {}).key(VK_ESCAPE).key(VK_ESCAPE).start();
        dlg.DoModal(false);
        ASSERT_NE(std::find(choices.begin(), choices.end(), c.choice), choices.end());
        EXPECT_EQ(boxes, c.asked ? std::vector<std::wstring>{question} : std::vector<std::wstring>{});
        EXPECT_STREQ(dlg.GetSensor().name, "Probe");
        EXPECT_FLOAT_EQ(dlg.GetSensor().sensitivity, 8.0f);
        k7700::SensorList stored;
        utils::ReadSensorsList(k7700::GetSensorsDir(), stored);
        const auto found = stored.find("Probe");
        if (c.storedSensitivity == 0) {
            EXPECT_EQ(found, stored.end());
        } else {
            // Stops the test if the name is missing, since the end iterator must not be
            // dereferenced below.
            ASSERT_NE(found, stored.end());
            EXPECT_FLOAT_EQ(found->second.sensitivity, static_cast<float>(c.storedSensitivity));
        }
    }
}

// Rows: Sensitivity, Offset, Unit, Name, Position (one channel only).
TEST_F(SensorDialogTest, DcRowsSayMilliampereAndAllChannelsHaveNoPosition)
{
    FormatSettings settings;
    settings.dcInputInMa = true;
    ScopedFormatSettings scoped(settings);
    struct Case {
        bool all;
        std::vector<std::wstring> labels;
    };
    const std::wstring unit = lang::SensorDlg::Unit(), name = lang::SensorDlg::Name();
    // Without the Position row, Save moves up from row 5 to row 4, so row numbers after Name
    // depend on the second argument of Setup.
    const Case cases[] = {
        {false,
         {L"Sensitivity [mA / mV]", L"Offset [mA]", unit, name, lang::SensorDlg::Position(),
          lang::Buttons::Save()}},
        {true, {L"Sensitivity [mA / mV]", L"Offset [mA]", unit, name, lang::Buttons::Save()}},
    };
    for (const Case& c : cases) {
        CSensorDCDialog dlg;
        dlg.Setup(k7700::SensorType{}, c.all, false);
        std::vector<std::wstring> labels;
        DialogScript script;
        script.then([&] {
            for (int i = 0; i < dlg.Count(); ++i)
                labels.push_back(dlg.Row(i)->label.str());
        });
        // Escape ends the dialog with false, unlike Left in the tacho dialog.
        script.key(VK_ESCAPE).start();
        EXPECT_FALSE(dlg.DoModal(false));
        EXPECT_EQ(labels, c.labels);
    }
}

// Rows: Sensitivity, Offset, Unit, Name, Position. The angle picture
// stands beside the Position choices only, and a missing picture file
// shows the empty frame and is logged.
TEST_F(SensorDialogTest, TheAnglePictureAccompaniesThePositionChoices)
{
    const std::filesystem::path bmp = dir / "bin" / "Bmp";
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        // Clears the copy left by the first round, so the second really runs without the picture.
        std::filesystem::remove_all(bmp);
        if (present) {
            std::filesystem::create_directories(bmp);
            std::filesystem::copy_file(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp/SensorAngles.svg",
                                       bmp / "SensorAngles.svg");
        }
        // Has to listen before the dialog is made, because the failed load is counted before
        // DoModal is called.
        MainLogCapture log;
        CSensorDCDialog dlg;
        dlg.Setup(k7700::SensorType{}, false, false);
        SensorHelperWindow* help = dlg.AngleHelp();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->HasPicture(), present);
        EXPECT_EQ(log.Count("Error loading picture"), present ? 0 : 1);
        EXPECT_GT(help->GetWidth(), 0);
        std::vector<bool> shown;
        DialogScript script;
        // Noted four times: before any choices are open, with the Position choices open, after
        // they are closed, and with the Unit choices open. That gives false, true, false, false,
        // with or without the picture file.
        const auto note = [&] { shown.push_back(help->IsWindowVisible() != FALSE); };
        script.then(note);
        script.then([&dlg] { dlg.SetCurSel(4, true); }).key(VK_RIGHT).then([] {}).then(note);
        script.then([&] {
            uitest::save_screenshot(gui::compose_window_image(AfxGetMainWnd()),
                                    present ? "sensordc_angles" : "sensordc_angles_missing");
        });
        script.key(VK_ESCAPE).then([] {}).then(note);
        // Row 2, Unit, opens choices too, which shows that the picture belongs to Position and not
        // to any open submenu.
        script.then([&dlg] { dlg.SetCurSel(2, true); }).key(VK_RIGHT).then([] {}).then(note);
        script.key(VK_ESCAPE).key(VK_ESCAPE).start();
        dlg.DoModal(false);
        EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false}));
    }
    // Only for editing.
    CSensorDCDialog viewer;
    // With the third argument true there is no picture window, so a caller must expect null from
    // AngleHelp().
    viewer.Setup(k7700::SensorType{}, false, true);
    EXPECT_EQ(viewer.AngleHelp(), nullptr);
}

// Both layout families: the tacho dialog's rows with their values, and the
// DC dialog of a named probe, each drawn over the main window.
TEST(SensorDialogLayouts, TachoAndDcRowsInBothLayouts)
{
    using Rows = std::vector<std::pair<std::wstring, std::wstring>>;
    const auto rows_of = [](ModalParamDlg& dlg) {
        Rows rows;
        for (int i = 0; i < dlg.Count(); ++i)
            rows.emplace_back(dlg.Row(i)->label.str(), dlg.GetRowValueText(i).str());
        return rows;
    };
    // The fixture is not used because its environment is fixed to layout 0; each round makes its
    // own folder and environment.
    for (const int layout : {0, 2}) {
        SCOPED_TRACE(layout);
        kr7test::TempDir work;
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        const k7700::AppPaths saved = paths;
        // Set before the environment is made. The inner block then ends the environment and both
        // dialogs before the paths are put back.
        k7700::BuildPaths(paths, sys::utf8_to_wide((work / "bin" / "kr7").string()),
                          sys::utf8_to_wide(work.path().string()));
        {
            uitest::UiEnvironment env(layout);
            const std::string suffix = "_layout" + std::to_string(layout);
            CSensorTachoDlg tacho;
            k7700::SensorTacho t;
            // Values other than the defaults, so the rows prove that Setup's sensor is shown; the
            // multiplier and the minimum speed keep theirs.
            t.trigThreshold = 2.5f;
            t.trigEdge = 1;
            t.ppr = 2;
            tacho.Setup(t);
            Rows tachoRows;
            DialogScript tachoScript;
            tachoScript.then([&] {
                tachoRows = rows_of(tacho);
                uitest::save_screenshot(gui::compose_window_image(AfxGetMainWnd()), "sensortacho" + suffix);
            });
            tachoScript.key(VK_ESCAPE).start();
            tacho.DoModal(false);
            // No speed unit is chosen here, so the minimum speed reads 0.5 in Hz, not the 30 RPM
            // of the first test.
            EXPECT_EQ(tachoRows, (Rows{{L"Trig Level [V]", L"2.5"},
                                       {L"Trig Edge", L"falling"},
                                       {L"Pulses per Rotation", L"2"},
                                       {L"Speed Multiplier", L"1"},
                                       {L"Min Speed [Hz]", L"0.5"},
                                       {lang::Buttons::Save(), L""}}));

            k7700::SensorType probe;
            std::strcpy(probe.name, "Probe");
            probe.sensitivity = 8.0f;
            probe.angle = 45.0f;
            CSensorDCDialog dc;
            dc.Setup(probe, false, false);
            Rows dcRows;
            DialogScript dcScript;
            dcScript.then([&] {
                dcRows = rows_of(dc);
                uitest::save_screenshot(gui::compose_window_image(AfxGetMainWnd()), "sensordc" + suffix);
            });
            dcScript.key(VK_ESCAPE).start();
            dc.DoModal(false);
            // Guards the indexing below; there are six rows because the dialog is set up for one
            // channel and so has Position.
            ASSERT_EQ(dcRows.size(), 6u);
            EXPECT_EQ(dcRows[0].second, L"8");
            // The row shows more than the stored name: Probe reads Probe A.
            EXPECT_EQ(dcRows[3],
                      (std::pair<std::wstring, std::wstring>{lang::SensorDlg::Name(), L"Probe A"}));
            EXPECT_EQ(dcRows[4], (std::pair<std::wstring, std::wstring>{lang::SensorDlg::Position(), L"45"}));
        }
        paths = saved;
    }
}

} // namespace
