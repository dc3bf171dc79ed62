// The AC point dialog driven by keys: typed sensor and bearing values, the
// bearing kinds, the sensor library behind the Name row, the rows that come
// and go with the unit and the group, the stored serial numbers of wireless
// sensors, and the questions before Save.

#include "ui/dialogs/acpointdialog.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/sensorangle.h"

#include "core/fs/apppaths.h"
#include "device/instrument/settingcodes.h"
#include "dsp/parameditstates.h"
#include "files/sensorsfiles.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/sensordcdialog.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"

#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/typed_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using uitest::DialogScript;

class AcPointTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        saved_ = paths;
        k7700::BuildPaths(paths, sys::utf8_to_wide((dir / "bin" / "kr7").string()),
                          sys::utf8_to_wide(dir.path().string()));
    }
    void TearDown() override { const_cast<k7700::AppPaths&>(k7700::app_paths()) = saved_; }

    // The sensor library holds one sensor, "Acc100" of 100 mV/unit.
    static void StoreAcc100InTheLibrary()
    {
        k7700::Sensor stored;
        std::strcpy(stored.name, "Acc100");
        stored.sensitivity = 100;
        k7700::SensorList list;
        list["Acc100"] = k7700::SensorEntry::FromSensor(stored);
        utils::WriteSensorsList(k7700::GetSensorsDir(), list);
    }

    // Opens row `row`'s choices and takes the last one ("user"), which
    // types the next text.
    void TypeInRow(DialogScript& script, AcPointDialog& dlg, int row, const wchar_t* text)
    {
        script.then([this, text] { typed.texts.push_back(text); });
        script.then([&dlg, row] { dlg.SetCurSel(row, true); });
        script.key(VK_RIGHT);
        script.then([&dlg] {
            if (dlg.Submenu())
                dlg.Submenu()->SetCurSel(dlg.Submenu()->Count() - 1, true);
        });
        script.key(VK_RETURN);
        Boxes(script);
    }
    // A box that is open is answered (Yes, else `answer`) and kept.
    void Boxes(DialogScript& script, uint32_t answer = msgbtn::Yes)
    {
        // An empty step lets the choice list's notice arrive first.
        script.then([] {});
        script.then([this, answer] {
            if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                boxes.push_back(box->DetailText().str());
                box->EndModalLoop(answer);
            }
        });
    }
    // Takes choice `choice` of row `row`.
    static void Choose(DialogScript& script, AcPointDialog& dlg, int row, int choice)
    {
        script.then([] {}).then([&dlg, row] { dlg.SetCurSel(row, true); }).key(VK_RIGHT);
        script.then([&dlg, choice] { dlg.Submenu()->SetCurSel(choice, true); }).key(VK_RETURN);
        script.then([] {});
    }
    std::vector<std::wstring> Labels(AcPointDialog& dlg)
    {
        std::vector<std::wstring> labels;
        for (int i = 0; i < dlg.Count(); ++i)
            labels.push_back(dlg.Row(i)->label.str());
        return labels;
    }

    kr7test::TempDir dir;
    uitest::UiEnvironment env{0};
    uitest::TypedEntries typed;
    std::vector<std::wstring> boxes;

  private:
    k7700::AppPaths saved_;
};

k7700::Sensor probe()
{
    k7700::Sensor s;
    s.icp = false;
    s.unit = k7700::units::um;
    return s;
}

// One channel, a displacement probe: ICP, Sensitivity, Unit, Name,
// Position, DC gap channel, ISO Machine Group, Bearing.
TEST_F(AcPointTest, TypedSensorValuesAreCheckedAndAnglesFolded)
{
    struct Case {
        int row;
        const wchar_t* text;
        float sensitivity, position;
        const wchar_t* box;
    };
    const Case cases[] = {
        {4, L"190", 100, -170, nullptr},       {4, L"-180", 100, 180, nullptr},
        {4, L"540", 100, 180, nullptr},        {1, L"0", 100, FLT_MAX, L"Sensitivity: invalid value"},
        {1, L"-5.5", -5.5f, FLT_MAX, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        AcPointDialog dlg;
        dlg.SetupChannel(probe(), k7700::Bearing{}, k7700::MachineClass{});
        DialogScript script;
        TypeInRow(script, dlg, c.row, c.text);
        script.key(VK_LEFT).start();
        EXPECT_TRUE(dlg.DoModal(false));
        EXPECT_FLOAT_EQ(dlg.GetSensor().sensitivity, c.sensitivity);
        EXPECT_FLOAT_EQ(dlg.GetSensor().angle, c.position);
        EXPECT_EQ(boxes, c.box ? std::vector<std::wstring>{c.box} : std::vector<std::wstring>{});
    }
}

// The angle picture stands beside the Position choices (row 4) and goes
// with them; other rows' choices leave it hidden.
TEST_F(AcPointTest, ThePositionChoicesBringTheAnglePicture)
{
    AcPointDialog dlg;
    dlg.SetupChannel(probe(), k7700::Bearing{}, k7700::MachineClass{});
    SensorHelperWindow* help = dlg.AngleHelp();
    ASSERT_NE(help, nullptr);
    std::vector<bool> shown;
    const auto note = [&] { shown.push_back(help->IsWindowVisible() != FALSE); };
    DialogScript script;
    script.then(note);
    script.then([&dlg] { dlg.SetCurSel(4, true); }).key(VK_RIGHT).then([] {}).then(note);
    script.key(VK_ESCAPE).then([] {}).then(note);
    script.then([&dlg] { dlg.SetCurSel(2, true); }).key(VK_RIGHT).then([] {}).then(note);
    script.key(VK_ESCAPE).key(VK_ESCAPE).start();
    dlg.DoModal(false);
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false}));
}

// On a page too short for both, the Position choices move up to end above
// the angle picture instead of running under it; in both sensor dialogs.
TEST_F(AcPointTest, ThePositionChoicesEndAboveTheAnglePicture)
{
    RECT& page = layout_metrics().pageRect;
    const RECT saved = page;
    page.bottom = page.top + 330;
    struct Opened {
        RECT choices{0, 0, 0, 0};
        RECT picture{0, 0, 0, 0};
    };
    const auto open_position = [](ModalParamDlg& dlg, SensorHelperWindow* help) {
        Opened seen;
        DialogScript script;
        script.then([&dlg] { dlg.SetCurSel(4, true); }).key(VK_RIGHT).then([] {}).then([&] {
            if (dlg.Submenu())
                dlg.Submenu()->GetWindowRect(&seen.choices);
            help->GetWindowRect(&seen.picture);
        });
        script.key(VK_ESCAPE).key(VK_ESCAPE).start();
        dlg.DoModal(false);
        return seen;
    };
    AcPointDialog ac;
    ac.SetupChannel(probe(), k7700::Bearing{}, k7700::MachineClass{});
    CSensorDCDialog dc;
    dc.Setup(k7700::SensorType{}, false, false);
    const Opened seen[] = {open_position(ac, ac.AngleHelp()), open_position(dc, dc.AngleHelp())};
    page = saved;
    for (const Opened& o : seen) {
        ASSERT_GT(o.choices.bottom, o.choices.top);
        EXPECT_LE(o.choices.bottom, o.picture.top);
    }
}

// The Position choices take the angle picture's width, as far as there is
// room beside the dialog (they never cover it), in both sensor dialogs; the
// choices of another row keep their own width.
TEST_F(AcPointTest, ThePositionChoicesAreAsWideAsTheAnglePicture)
{
    struct Seen {
        RECT choices{0, 0, 0, 0};
        int dialogRight = 0;
        int room = 0; // right of the dialog, on the page
    };
    const auto open_row = [](ModalParamDlg& dlg, int row) {
        Seen seen;
        DialogScript script;
        script.then([&dlg, row] { dlg.SetCurSel(row, true); }).key(VK_RIGHT).then([] {}).then([&] {
            WINDOWPLACEMENT wp{};
            dlg.GetWindowPlacement(&wp);
            seen.dialogRight = wp.rcNormalPosition.right;
            seen.room = DialogPageRect().right - seen.dialogRight;
            if (dlg.Submenu()) {
                dlg.Submenu()->GetWindowPlacement(&wp);
                seen.choices = wp.rcNormalPosition;
            }
        });
        script.key(VK_ESCAPE).key(VK_ESCAPE).start();
        dlg.DoModal(false);
        return seen;
    };
    const auto width_of = [](const RECT& r) { return r.right - r.left; };
    AcPointDialog ac;
    ac.SetupChannel(probe(), k7700::Bearing{}, k7700::MachineClass{});
    CSensorDCDialog dc;
    dc.Setup(k7700::SensorType{}, false, false);
    for (ModalParamDlg* dlg : {static_cast<ModalParamDlg*>(&ac), static_cast<ModalParamDlg*>(&dc)}) {
        SensorHelperWindow* help = dlg == &ac ? ac.AngleHelp() : dc.AngleHelp();
        ASSERT_NE(help, nullptr);
        RECT picture{};
        help->GetWindowRect(&picture);
        ASSERT_GT(width_of(picture), 0);
        const Seen position = open_row(*dlg, 4);
        ASSERT_GT(position.room, 0);
        EXPECT_EQ(width_of(position.choices), std::min<int>(width_of(picture), position.room));
        EXPECT_GE(position.choices.left, position.dialogRight) << "the choices cover the dialog";
        const Seen other = open_row(*dlg, 2);
        EXPECT_GT(width_of(other.choices), 0) << "another row's choices";
        EXPECT_LT(width_of(other.choices), width_of(position.choices)) << "another row's choices";
    }
}

TEST_F(AcPointTest, RowsFollowTheUnitAndTheGroup)
{
    AcPointDialog dlg;
    k7700::MachineClass machine;
    machine.group = 2;
    dlg.SetupChannel(probe(), k7700::Bearing{}, machine);
    std::vector<std::wstring> before, after;
    DialogScript script;
    script.then([&] { before = Labels(dlg); });
    // Unit: g first; the group: undef first.
    Choose(script, dlg, 2, 0);
    Choose(script, dlg, 5, 0);
    script.then([] {}).then([&] { after = Labels(dlg); }).key(VK_ESCAPE).start();
    EXPECT_FALSE(dlg.DoModal(false));
    const std::wstring gap = lang::SensorDlg::DcGapChannel(),
                       foundation = lang::IsoSettingsDlg::IsoMachineFoundation();
    auto has = [](const std::vector<std::wstring>& rows, const std::wstring& label) {
        return std::find(rows.begin(), rows.end(), label) != rows.end();
    };
    EXPECT_TRUE(has(before, gap));
    EXPECT_TRUE(has(before, foundation));
    EXPECT_FALSE(has(after, gap));
    EXPECT_FALSE(has(after, foundation));
}

// A row's value and each of its choices are worded alike: the DC gap
// channel counted from the module offset, and the rotating race.
TEST_F(AcPointTest, ChoiceRowsWordTheirValueAsTheirChoices)
{
    const std::wstring undef = lang::SensorDlg::DcGapChannelUndef(),
                       in = lang::BearingSettingsDlg::RotationRaceIn(),
                       out = lang::BearingSettingsDlg::RotationRaceOut();
    const std::wstring gap = lang::SensorDlg::DcGapChannel(),
                       race = lang::BearingSettingsDlg::BearingRotationRace();
    struct Case {
        uint8_t offset, option, outerRotates;
        std::wstring label;
        std::vector<std::wstring> texts; // the value, then the choices
    };
    const Case cases[] = {
        {0, 2, 0, gap, {L"3", undef, L"1", L"2", L"3", L"4"}},
        {1, 2, 0, gap, {L"7", undef, L"5", L"6", L"7", L"8"}},
        {1, 255, 0, gap, {undef, undef, L"5", L"6", L"7", L"8"}},
        {0, 0, 1, race, {out, in, out}},
        {0, 0, 0, race, {in, in, out}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.label + L"=" + c.texts.front()));
        FormatSettings settings = CurrentFormatSettings();
        settings.moduleOffset = c.offset;
        ScopedFormatSettings scoped(settings);
        k7700::Sensor sensor = probe();
        sensor.option = c.option;
        k7700::Bearing bearing;
        k7700::BearingData data;
        data.SetName(L"6204");
        data.balls = 8;
        data.ball_diameter = 7.9;
        bearing.SetFromDatabase(&data);
        bearing.outer_rotates = c.outerRotates;
        AcPointDialog dlg;
        dlg.SetupChannel(sensor, bearing, k7700::MachineClass{});
        std::vector<std::wstring> texts;
        DialogScript script;
        script.then([&] {
            for (int i = 0; i < dlg.Count(); ++i)
                if (dlg.Row(i)->label.str() == c.label) {
                    texts.push_back(dlg.GetRowValueText(i).str());
                    dlg.SetCurSel(i, true);
                }
        });
        script.key(VK_RIGHT);
        script.then([&] {
            if (dlg.Submenu())
                for (int k = 0; k < dlg.Submenu()->Count(); ++k)
                    texts.push_back(dlg.Submenu()->Row(k)->valueText.str());
        });
        script.key(VK_ESCAPE).key(VK_ESCAPE).start();
        EXPECT_FALSE(dlg.DoModal(false));
        EXPECT_EQ(texts, c.texts);
    }
}

// All bearings: Bearing, then Rotating Race and, for a bearing given by its
// geometry, Number of Balls, Ball Diameter, Pitch Diameter, Contact Angle.
TEST_F(AcPointTest, UserBearingKeepsItsNameAndTakesGeometryInTheShownUnit)
{
    FormatSettings settings;
    settings.unitsType = 1; // imperial: inches
    settings.phaseRange = 1;
    ScopedFormatSettings scoped(settings);
    k7700::Bearing named;
    k7700::BearingData data;
    data.SetName(L"6204");
    data.balls = 8;
    data.ball_diameter = 7.9;
    named.SetFromDatabase(&data);
    AcPointDialog dlg;
    dlg.SetupAllBearings(named);
    std::wstring diameterShown, angleShown, bearingShown;
    DialogScript script;
    script.key(VK_RIGHT);
    script.then([&] { dlg.Submenu()->SetCurSel(1, true); }).key(VK_RETURN); // "user"
    script.then([] {}).then([&] { bearingShown = dlg.GetRowValueText(0).str(); });
    typed.texts = {L"1", L"200"};
    script.then([&] { dlg.SetCurSel(3, true); }).key(VK_RIGHT); // ball diameter, typed at once
    script.then([&] { dlg.SetCurSel(5, true); }).key(VK_RIGHT); // contact angle
    script.then([] {}).then([&] {
        diameterShown = dlg.GetRowValueText(3).str();
        angleShown = dlg.GetRowValueText(5).str();
    });
    script.key(VK_LEFT).start();
    EXPECT_TRUE(dlg.DoModal(false));
    const k7700::Bearing& b = dlg.GetBearing();
    EXPECT_EQ(b.GetDefinedKind(), k7700::BEARING_ENTERED); // given by its geometry
    EXPECT_EQ(b.data.name, L"6204");
    EXPECT_EQ(bearingShown, lang::MeasDlg::user());
    EXPECT_DOUBLE_EQ(b.data.balls, 1.0);
    EXPECT_DOUBLE_EQ(b.data.ball_diameter, 25.4);
    EXPECT_DOUBLE_EQ(b.data.pitch_diameter, 1.0);
    EXPECT_DOUBLE_EQ(b.data.contact_angle, -160.0);
    EXPECT_EQ(diameterShown, L"1");
    EXPECT_EQ(angleShown, L"+200.0");
}

TEST_F(AcPointTest, ATypedNameOfTheLibraryLoadsItsSensorOnlyAfterYes)
{
    StoreAcc100InTheLibrary();
    struct Case {
        uint32_t answer;
        float sensitivity;
    };
    for (const Case c : {Case{msgbtn::No, 10}, Case{msgbtn::Yes, 100}}) {
        SCOPED_TRACE(c.answer);
        boxes.clear();
        k7700::Sensor own;
        own.sensitivity = 10;
        AcPointDialog dlg;
        dlg.SetupChannel(own, k7700::Bearing{}, k7700::MachineClass{});
        DialogScript script;
        // Name: "undef", "Acc100", "user".
        script.then([this] { typed.texts.push_back(L"Acc100"); });
        script.then([&] { dlg.SetCurSel(3, true); }).key(VK_RIGHT);
        script.then([&] { dlg.Submenu()->SetCurSel(2, true); }).key(VK_RETURN);
        Boxes(script, c.answer);
        script.key(VK_LEFT).start();
        EXPECT_TRUE(dlg.DoModal(false));
        EXPECT_STREQ(dlg.GetSensor().name, "Acc100");
        EXPECT_FLOAT_EQ(dlg.GetSensor().sensitivity, c.sensitivity);
        EXPECT_EQ(boxes, std::vector<std::wstring>{lang::SensorDlg::LoadParametersQuestion()});
    }
    // Picked from the list it loads without a question; the list then
    // offers Delete but no Save, as the sensor equals its entry.
    AcPointDialog dlg;
    k7700::Sensor own;
    own.sensitivity = 10;
    dlg.SetupChannel(own, k7700::Bearing{}, k7700::MachineClass{});
    std::vector<std::wstring> choices;
    DialogScript script;
    script.then([&] { dlg.SetCurSel(3, true); }).key(VK_RIGHT);
    script.then([&] { dlg.Submenu()->SetCurSel(1, true); }).key(VK_RETURN);
    script.then([] {}).then([&] { dlg.SetCurSel(3, true); }).key(VK_RIGHT);
    script.then([] {}).then([&] {
        for (int i = 0; i < dlg.Submenu()->Count(); ++i)
            choices.push_back(dlg.Submenu()->GetRowValueText(i).str());
    });
    script.key(VK_LEFT).key(VK_LEFT).start();
    EXPECT_TRUE(dlg.DoModal(false));
    EXPECT_FLOAT_EQ(dlg.GetSensor().sensitivity, 100);
    EXPECT_EQ(choices, (std::vector<std::wstring>{lang::MeasDlg::undef(), L"Acc100", lang::MeasDlg::user(),
                                                  L"delete"}));
}

// Over every AC channel (rows ICP, Sensitivity, Unit, Name) the dialog shows
// what the edit states say: blanks where the channels differ, and the rows
// of a sensor type only while the channels agree on the type.
TEST_F(AcPointTest, AllChannelsRowsShowWhereTheChannelsDiffer)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> differing;
        size_t rows; // Save included
        std::vector<size_t> blank;
        bool sensitivityUnit; // the Sensitivity label names the unit
    };
    const Case cases[] = {
        {"all agree", {}, 5, {}, true},
        {"sensitivities differ", {CODE_SENSITIVITY}, 5, {1}, true},
        {"units differ", {CODE_UNIT}, 5, {2}, false},
        {"names differ", {CODE_NAME, CODE_ICP}, 5, {0, 3}, true},
        {"sensor types differ", {CODE_SOURCE_TYPE}, 2, {}, true},
    };
    std::wstring withUnit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamEditStates states;
        states.Resize(203);
        for (uint32_t code : {CODE_ICP, CODE_SENSITIVITY, CODE_UNIT, CODE_NAME, CODE_SOURCE_TYPE})
            states.Merge(code, true);
        for (uint32_t code : c.differing)
            states.Merge(code, false);
        AcPointDialog dlg;
        dlg.editStates = &states;
        dlg.SetupAllAc(k7700::Sensor{});
        std::vector<std::wstring> labels, values;
        DialogScript script;
        script.then([&] {
            labels = Labels(dlg);
            for (int i = 0; i < dlg.Count(); ++i)
                values.push_back(dlg.GetRowValueText(i).str());
        });
        script.key(VK_ESCAPE).start();
        EXPECT_FALSE(dlg.DoModal(false));
        ASSERT_EQ(labels.size(), c.rows);
        EXPECT_EQ(labels[c.rows - 2], lang::SensorDlg::Name());
        for (size_t i = 0; i < values.size(); ++i) {
            const bool blank = std::find(c.blank.begin(), c.blank.end(), i) != c.blank.end();
            EXPECT_EQ(values[i] == L"    ", blank) << labels[i];
        }
        if (c.rows < 3)
            continue;
        if (withUnit.empty())
            withUnit = labels[1];
        EXPECT_EQ(labels[1] == withUnit, c.sensitivityUnit) << labels[1];
        EXPECT_FALSE(states.AnyEdited()); // nothing changed
    }
}

// A changed row is marked edited and only that one; a sensor taken from the
// library marks every row, as all of its values go to every channel.
TEST_F(AcPointTest, AllChannelsChangesMarkTheirRowsEdited)
{
    StoreAcc100InTheLibrary();
    struct Case {
        const char* what;
        int row;
        int choice; // of the row's list
        bool icp;
        float sensitivity;
        std::vector<uint32_t> edited;
    };
    std::vector<uint32_t> every(203);
    for (uint32_t i = 0; i < every.size(); ++i)
        every[i] = i;
    const Case cases[] = {
        {"ICP off", 0, 1, false, 10, {CODE_ICP}},
        {"library sensor", 3, 1, true, 100, every},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamEditStates states;
        states.Resize(203);
        states.Merge(CODE_SENSITIVITY, false);
        k7700::Sensor own;
        own.sensitivity = 10;
        AcPointDialog dlg;
        dlg.editStates = &states;
        dlg.SetupAllAc(own);
        DialogScript script;
        Choose(script, dlg, c.row, c.choice);
        Boxes(script);
        script.key(VK_LEFT).start();
        EXPECT_TRUE(dlg.DoModal(false));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(dlg.GetSensor().icp, c.icp);
        EXPECT_FLOAT_EQ(dlg.GetSensor().sensitivity, c.sensitivity);
        std::vector<uint32_t> edited;
        for (uint32_t i = 0; i < 203; ++i)
            if (states.IsEdited(i))
                edited.push_back(i);
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(states.IsDifferent(CODE_SENSITIVITY), c.edited.size() == 1);
    }
}

TEST_F(AcPointTest, SaveAsksAboutIcpOnANonAccelerationAndAboutWirelessSensors)
{
    struct Case {
        const char* what;
        k7700::Sensor sensor;
        const wchar_t* question; // null: saved without one
    };
    k7700::Sensor icpVolt;
    icpVolt.unit = k7700::units::mV;
    k7700::Sensor icpG;
    k7700::Sensor wireless;
    wireless.sourceType = k7700::kSourceTypeDevice;
    wireless.sourceSn = 5;
    const Case cases[] = {
        {"ICP with mV", icpVolt, L"ICP is on!\nConfirm?"},
        {"ICP with g", icpG, nullptr},
        {"wireless", wireless, L"Unsupported sensor type.\nConfirm?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No keeps the dialog open; the second Save is answered Yes.
        boxes.clear();
        AcPointDialog dlg;
        dlg.SetupAllAc(c.sensor);
        DialogScript script;
        script.key(VK_LEFT);
        Boxes(script, msgbtn::No);
        script.then([&] {
            if (dlg.m_hWnd && dlg.ContinueModal())
                DialogScript::press(VK_LEFT);
        });
        Boxes(script);
        script.start();
        EXPECT_TRUE(dlg.DoModal(false));
        if (c.question)
            EXPECT_EQ(boxes, (std::vector<std::wstring>{c.question, c.question}));
        else
            EXPECT_TRUE(boxes.empty());
    }
}

// Serial numbers met before: the "Del" key (F3) is offered on a stored
// number only, deletes it (and the sensor's own, when it is that one) and
// the list is written back when the dialog goes, cancelled or not.
TEST_F(AcPointTest, F3DeletesTheHighlightedStoredSerialNumber)
{
    const std::wstring sensors = k7700::GetSensorsDir();
    struct Case {
        const char* what;
        int32_t own;     // the sensor's serial number
        int highlighted; // the choice F3 is pressed on
        std::vector<uint32_t> stored;
        int32_t ownAfter;
    };
    const Case cases[] = {
        {"the sensor's own number", 7, 1, {3, 12}, 0},
        {"another number", 7, 2, {3, 7}, 7},
        {"on user nothing goes", 7, 3, {3, 7, 12}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        utils::WriteClaveCommonParams(sensors, {3, 7, 12});
        k7700::Sensor wireless;
        wireless.sourceType = k7700::kSourceTypeDevice;
        wireless.sourceSn = c.own;
        std::vector<std::wstring> keys, choices;
        int opened = -1;
        int32_t ownAfter = -1;
        const auto look_key = [&keys] {
            const SoftKeyEntry& f3 = EditKeyLegend().Entry(KeyLegend::kF3Key, 0);
            keys.push_back(f3.DisplayText().str() + (f3.enabled ? L"+" : L"-"));
        };
        {
            AcPointDialog dlg;
            dlg.SetupAllAc(wireless);
            DialogScript script;
            script.then([&dlg] {
                for (int i = 0; i < dlg.Count(); ++i)
                    if (dlg.Row(i)->label.str() == lang::SensorDlg::SerialNumber())
                        dlg.SetCurSel(i, true);
            });
            script.key(VK_RIGHT).then([&] { opened = dlg.Submenu() ? dlg.Submenu()->CurIndex() : -1; });
            script.then(look_key);
            for (int i = 1; i < c.highlighted; ++i)
                script.key(VK_DOWN);
            script.then(look_key).key(VK_F3).then([] {});
            script.then([&] {
                choices.clear();
                if (MyListBox* list = dlg.Submenu())
                    for (int i = 0; i < list->Count(); ++i)
                        choices.push_back(list->Row(i)->valueText.str());
                ownAfter = dlg.GetSensor().sourceSn;
            });
            script.key(VK_ESCAPE).then([] {}).then(look_key).key(VK_ESCAPE);
            script.start();
            EXPECT_FALSE(dlg.DoModal(false));
        }
        EXPECT_EQ(opened, 1) << "the list opens on the sensor's number";
        const std::wstring del = lang::Buttons::Delete() + L"+";
        const std::wstring highlightedKey = c.highlighted < 3 ? del : L"-";
        EXPECT_EQ(keys, (std::vector<std::wstring>{del, highlightedKey, L"-"}));
        std::vector<std::wstring> expected;
        for (uint32_t n : c.stored)
            expected.push_back(std::to_wstring(n));
        expected.push_back(lang::MeasDlg::user());
        EXPECT_EQ(choices, expected) << "the list opens again";
        EXPECT_EQ(ownAfter, c.ownAfter);
        k7700::ClaveCommonParams written;
        utils::ReadClaveCommonParams(sensors, written);
        EXPECT_EQ(written, c.stored);
    }
}

} // namespace
