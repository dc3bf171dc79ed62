// The balancing page in the running instrument window, driven by keys as a
// user drives it: a two-plane job whose readings are typed (initial run,
// both trial runs, a correction run) on a rotor of known influence
// coefficients and unbalance; the correction weights the page shows, the
// refusal of bad entries, and the reports written from its menu.
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of the run view with
// its polar diagrams and of the result view with its pictures.

#include "tests/modules/balancer/gui/balancingpage_fixture.h"

#include "core/fs/apppaths.h"
#include "modules/balancer/gui/balbasicdialog.h"
#include "modules/balancer/gui/rotorpicture.h"
#include "platform/sys/codepage.h"
#include "ui/widgets/keylegend.h"

#include "tests/ui/key_table.h"
#include "text/langtexts.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mystatusbar.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace baltest
{

TEST_P(BalancingPage, ATypedTwoPlaneJobShowsTheCalculatedCorrectionAndWritesTheReports)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsProjectOpen());
    ASSERT_NE(page->MeasWnd(), nullptr);
    const Rotor rotor;
    const C trial0 = polar(0.020, 0.0), trial1 = polar(0.015, 90.0);

    // Up goes back to the run before: none before the initial run.
    auto upLit = [&] {
        return GetParam() >= 2 ? SoftKeys::IsKeyEnabledAt(softkey::kUp) : KeyLegend::IsKeyEnabled(VK_UP);
    };
    EXPECT_FALSE(upLit());

    // Initial run: both points typed.
    std::deque<std::wstring> texts;
    for (int j = 0; j < 2; ++j)
        for (const auto& t : reading_texts(rotor.vibration(j, 0.0, 0.0)))
            texts.push_back(t);
    Key(EditKey(), texts);
    EXPECT_EQ(responder_.prompts.size(), 6u);
    ASSERT_TRUE(page->Data().Project().IsRunComplete(0));
    EXPECT_NEAR(ShownValue(*page->MeasWnd(), 0, L"Amplitude"), std::abs(rotor.vibration(0, 0.0, 0.0)), 0.05);
    Screenshot("initial_run");

    // The trial runs: trial weight (g, degrees), then the readings. After
    // the first the page asks whether its weight stays on during the second
    // (Enter: yes), and the second run is typed with both weights on.
    const C trials[2] = {trial0, trial1};
    bool firstStays = false;
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        Key(VK_DOWN);
        ASSERT_EQ(page->Data().CurrentRun(), t + 1);
        EXPECT_TRUE(upLit());
        Key(TrialKey(), {fixed(std::abs(trials[t]) * 1000.0, 1), fixed(degrees(trials[t]), 1)});
        texts.clear();
        const C w0 = t == 0 || firstStays ? trials[0] : C(0.0);
        const C w1 = t == 1 ? trials[1] : C(0.0);
        for (int j = 0; j < 2; ++j)
            for (const auto& s : reading_texts(rotor.vibration(j, w0, w1)))
                texts.push_back(s);
        Key(EditKey(), texts);
        ASSERT_TRUE(page->Data().Project().IsRunComplete(t + 1));
        if (t == 0) {
            ASSERT_EQ(responder_.boxes.size(), 1u);
            EXPECT_NE(responder_.boxes[0].find(L"Temporarily keep trial weight in plane 1"),
                      std::wstring::npos);
            firstStays = page->Data().Project().GetRecord().keep_trial_temporarily != 0;
            EXPECT_TRUE(firstStays);
        }
    }
    Screenshot("trial_run");

    // The result: the correction of each plane cancels the unbalance.
    Key(VK_DOWN);
    ASSERT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kResultView);
    // Only now, with the result in view, the page says both weights come off.
    ASSERT_EQ(responder_.boxes.size(), 1u);
    EXPECT_NE(
        responder_.boxes[0].find(L"Remove trial weight from plane 1!\nRemove trial weight from plane 2!"),
        std::wstring::npos);
    Screenshot("result");
    const k7700::ProjectBalancer& project = page->Data().Project();
    // The calculation's corrections, the rotor's own unbalance opposite.
    C shown[2];
    ASSERT_NO_FATAL_FAILURE(ExpectCorrectionsCancel(page, rotor, shown));

    // The correction run with the shown weights mounted, which leave a small
    // rest of the unbalance: what is left is within the quality grade.
    Key(VK_DOWN);
    ASSERT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kRunView);
    ASSERT_EQ(page->Data().CurrentRun(), 3);
    texts.clear();
    for (int j = 0; j < 2; ++j)
        for (const auto& s : reading_texts(
                 rotor.vibration(j, shown[0] + polar(0.0004, 10.0), shown[1] + polar(0.0003, -20.0))))
            texts.push_back(s);
    Key(EditKey(), texts);
    double quality = 0.0, unbalance = 0.0;
    ASSERT_TRUE(project.GetUnbalanceAndQuality(3, quality, unbalance));
    EXPECT_LT(quality, project.GetRecord().quality_grade);

    // The reports, from menu 1: RTF first, CSV second.
    Key(MenuKey());
    Key(VK_RETURN);
    const fs::path reports(sys::wide_to_utf8(k7700::app_paths().balancer_protocol_dir));
    ASSERT_TRUE(fs::exists(reports / "Fan.rtf"));
    const std::string rtf = kr7test::read_bytes(reports / "Fan.rtf");
    // The name and the plane count, as the report escapes them.
    EXPECT_NE(rtf.find("\\u70?\\u97?\\u110? \\u50?"), std::string::npos) << rtf;
    // The vector picture of plane 1 is in it.
    EXPECT_NE(rtf.find("\\pict"), std::string::npos);
    ASSERT_FALSE(responder_.boxes.empty());
    EXPECT_NE(responder_.boxes.back().find(L"saved"), std::wstring::npos);
    Key(MenuKey());
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_TRUE(fs::exists(reports / "Fan.csv"));
    // The CSV report carries the correction weights of the calculation.
    std::ostringstream expected;
    project.WriteCsvReport(expected, "", k7700::BalancerCsvKeys());
    const std::string csv = kr7test::read_bytes(reports / "Fan.csv");
    const std::string tail = expected.str().substr(expected.str().find("correction weight"));
    EXPECT_NE(csv.find(tail.substr(0, tail.find('\n'))), std::string::npos) << csv;
}

TEST_P(BalancingPage, RefusedEntriesAreAskedAgainAndACancelledOneChangesNothing)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    const k7700::ProjectBalancer before = page->Data().Project();

    // No number, a negative amplitude: each refused with its reason, the
    // dialog comes again; Escape then leaves the run as it was.
    Key(EditKey(), {L"nan", L"-5", L""});
    ASSERT_EQ(responder_.boxes.size(), 2u);
    EXPECT_EQ(responder_.boxes[0], L"Amplitude mm/s: invalid value|");
    EXPECT_EQ(responder_.boxes[1], L"Amplitude mm/s: must be greater than 0|");
    EXPECT_EQ(responder_.prompts.size(), 3u);
    EXPECT_FALSE(page->Data().Project().RunHasAnyValue(0));
    EXPECT_TRUE(page->Data().Project() == before);
    // What is stored reads back the same.
    k7700::ProjectBalancer stored;
    ASSERT_EQ(stored.Load(k7700::app_paths().balancer_dir, L"Fan"), 0);
    EXPECT_TRUE(stored == before);

    // A phase beyond a turn and a speed of 0 are refused; the point's
    // values are stored only once all three were taken, and a Cancel at
    // the second point keeps the first one's.
    Key(EditKey(), {L"10", L"361", L"-361", L"45", L"0", L"3000", L""});
    ASSERT_EQ(responder_.boxes.size(), 3u);
    EXPECT_EQ(responder_.boxes[0], L"Phase \u00B0: must be less or equal to 360|");
    EXPECT_EQ(responder_.boxes[1], L"Phase \u00B0: must be greater or equal to -360|");
    EXPECT_EQ(responder_.boxes[2], L"Speed RPM: must be greater than 0|");
    double amplitude = 0.0, phase = 0.0, speed = 0.0;
    ASSERT_TRUE(page->Data().GetRunVector(0, 0, amplitude, phase, speed));
    EXPECT_DOUBLE_EQ(amplitude, 10.0);
    EXPECT_DOUBLE_EQ(phase, 45.0);
    EXPECT_FALSE(page->Data().Project().EntryHasValue(0, 1));
}

TEST_P(BalancingPage, TheBasicSettingsOpenFromTheSettingsMenu)
{
    ScreenModulBalancer* page = OpenWithProgramPictures(L"Fan");
    ASSERT_NE(page, nullptr);
    const k7700::BalancerRecord before = page->Data().Project().GetRecord();
    std::vector<std::wstring> rows;
    std::wstring status;
    bool pictureShown = false;
    RECT picture{};
    std::wstring pictureFolder;
    responder_.onSettings = [&](ModalParamDlg& dlg) {
        for (int i = 0; i < dlg.Count(); ++i)
            rows.push_back(dlg.Row(i)->label.str());
        status = StatusText(page);
        if (auto* basic = dynamic_cast<BalBasicDialog*>(&dlg); basic && basic->Picture()) {
            pictureShown = basic->Picture()->IsWindowVisible();
            basic->Picture()->GetWindowRect(&picture);
            AfxGetMainWnd()->ScreenToClient(&picture);
            pictureFolder = basic->Picture()->LoadedFolder();
        }
        Screenshot("basic_settings");
    };
    Key(SettingsKey());
    Key(VK_RETURN);
    responder_.onSettings = nullptr;
    // The rotor's arrangement beside the dialog, at the page's bottom-right
    // corner.
    EXPECT_TRUE(pictureShown);
    const RECT& pageRect = layout_metrics().pageRect;
    EXPECT_EQ(picture.right, pageRect.right);
    EXPECT_EQ(picture.bottom, pageRect.bottom);
    bool missing = false;
    EXPECT_EQ(pictureFolder, BalancerHintPlayer::FolderName(k7700::app_paths().balancer_bmp_dir, before, 0,
                                                            BalancerHintPlayer::kInitialRun, -1, missing));
    ASSERT_EQ(responder_.boxes, std::vector<std::wstring>{L"settings"});
    // The status line says which dialog runs, while it runs.
    EXPECT_EQ(status, L"Basic Settings");
    EXPECT_NE(StatusText(page), L"Basic Settings");
    // Two planes: the per-plane rows carry the plane.
    const std::vector<std::wstring> expected = {L"Planes",
                                                L"Image",
                                                L"Rotation (Plane 1)",
                                                L"Point A Channel",
                                                L"Point B Channel",
                                                L"Correction Weights",
                                                L"Remove Trial Weight (Plane 1)",
                                                L"Remove Trial Weight (Plane 2)",
                                                L"Components (Plane 1)",
                                                L"Components (Plane 2)",
                                                L"Meas Mode",
                                                L"Avg",
                                                L"Resolution",
                                                L"Sampling"};
    ASSERT_GE(rows.size(), expected.size());
    EXPECT_EQ(std::vector<std::wstring>(rows.begin(), rows.begin() + static_cast<long>(expected.size())),
              expected);
    // Left without Save: nothing changed.
    EXPECT_TRUE(page->Data().Project().GetRecord() == before);
}

// The basic and rotor settings word each row's value and each of its
// choices with the same texts: correction weights, components, resolution,
// sampling and the quality grade.
TEST_P(BalancingPage, TheSettingsRowsWordTheirValuesAsTheirChoices)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    // "label=value" of the row, then its choices.
    std::map<std::wstring, std::vector<std::wstring>> shown;
    const auto look = [&](ModalParamDlg& dlg) {
        for (int i = 0; i < dlg.Count(); ++i) {
            const std::wstring label = dlg.Row(i)->label.str();
            std::vector<std::wstring>& texts = shown[label];
            texts.push_back(dlg.Row(i)->valueText.str());
            dlg.SetCurSel(i, true);
            dlg.OpenSubmenu();
            if (ModalParamSubmenu* list = dlg.Submenu())
                for (int k = 0; k < list->Count(); ++k)
                    texts.push_back(list->Row(k)->valueText.str());
            dlg.CloseSubmenu(false);
        }
    };
    struct Case {
        std::function<void(k7700::BalancerRecord&)> store;
        int dialog;
        std::wstring row;
        std::vector<std::wstring> texts; // the value, then the choices
    };
    using R = k7700::BalancerRecord;
    const std::wstring enter = lang::BalancerBasicDlg::ComponentsEnterNumber();
    std::vector<std::wstring> resolutions{L"speed / 16"};
    for (int n = 0; n <= 8; ++n)
        resolutions.push_back(L"speed / " + std::to_wstring(4 << n));
    const Case cases[] = {
        {[](R& r) { r.correction_weights = R::kRemove; },
         ScreenModulBalancer::kBasicSettings,
         L"Correction Weights",
         {L"remove (drill)", L"add (mount)", L"remove (drill)"}},
        {[](R& r) { r.correction_weights = 7; },
         ScreenModulBalancer::kBasicSettings,
         L"Correction Weights",
         {L"???", L"add (mount)", L"remove (drill)"}},
        {[](R& r) { r.components1 = 6; },
         ScreenModulBalancer::kBasicSettings,
         L"Components (Plane 1)",
         {L"6", L"not used", enter}},
        // Plane 2 shows its effective count: plane 1's for "as plane 1".
        {[](R& r) {
             r.components1 = 6;
             r.components2 = 0;
         },
         ScreenModulBalancer::kBasicSettings,
         L"Components (Plane 2)",
         {L"6", L"as plane 1", L"not used", enter}},
        {[](R& r) { r.components2 = 1; },
         ScreenModulBalancer::kBasicSettings,
         L"Components (Plane 2)",
         {L"not used", L"as plane 1", L"not used", enter}},
        {[](R& r) { r.resolution = 2; }, ScreenModulBalancer::kBasicSettings, L"Resolution", resolutions},
        {[](R& r) { r.sampling = 1; },
         ScreenModulBalancer::kBasicSettings,
         L"Sampling",
         {L"fast", L"standard", L"fast"}},
        {[](R& r) { r.quality_grade = 16.0; },
         ScreenModulBalancer::kRotorSettings,
         L"Quality Grade",
         {L"G 16", L"-", L"G 0.4", L"G 1", L"G 2.5", L"G 6.3", L"G 16", L"G 40", L"G 100", L"G 250", L"G 630",
          L"G 1600", L"G 4000"}},
        {[](R& r) { r.quality_grade = -2.5; },
         ScreenModulBalancer::kRotorSettings,
         L"Quality Grade",
         {L"-", L"-", L"G 0.4", L"G 1", L"G 2.5", L"G 6.3", L"G 16", L"G 40", L"G 100", L"G 250", L"G 630",
          L"G 1600", L"G 4000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.row + L"=" + c.texts.front()));
        c.store(page->Data().Project().GetRecord());
        shown.clear();
        responder_.onSettings = look;
        RunMenu3(page, c.dialog);
        responder_.onSettings = nullptr;
        EXPECT_EQ(shown[c.row], c.texts);
    }
}

TEST_P(BalancingPage, TheRotorAndUnitsSettingsOpenFromTheSettingsMenuAndSaveIntoTheProject)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    // The third item: the rotor, shown in the project's units; a saved
    // copy goes to the project.
    std::vector<std::wstring> rows;
    responder_.onSettings = [&](ModalParamDlg& dlg) {
        auto* rotor = dynamic_cast<BalRotorDialog*>(&dlg);
        ASSERT_NE(rotor, nullptr);
        for (int i = 0; i < dlg.Count(); ++i)
            rows.push_back(dlg.Row(i)->label.str() + L"=" + dlg.Row(i)->valueText.str());
        Screenshot("rotor_settings");
        rotor->record.rotor_mass = 80.0;
    };
    // The settings menu offers the three dialogs.
    Key(SettingsKey());
    ASSERT_NE(page->MenuList(), nullptr);
    std::vector<std::pair<std::wstring, int>> items;
    for (int i = 0; i < page->MenuList()->Count(); ++i)
        items.emplace_back(page->MenuList()->Row(i)->label.str(), page->MenuList()->GetId(i));
    const std::vector<std::pair<std::wstring, int>> offered = {
        {L"Basic Settings", 11}, {L"Units Settings", 12}, {L"Rotor Settings", 13}};
    EXPECT_EQ(items, offered);
    Key(VK_ESCAPE);
    responder_.saveSettings = true;
    RunMenu3(page, ScreenModulBalancer::kRotorSettings);
    ASSERT_EQ(responder_.boxes, std::vector<std::wstring>{L"settings"});
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[1], L"Rotor Mass [kg]=120");
    EXPECT_EQ(rows[4], L"Quality Grade=G 6.3");
    EXPECT_EQ(page->Data().Project().GetRecord().rotor_mass, 80.0);

    // The second item: the units, with the rotor rows; a chosen unit becomes
    // the project's and the instrument's default.
    responder_.onSettings = [&](ModalParamDlg& dlg) {
        auto* units = dynamic_cast<BalUnitsDialog*>(&dlg);
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(dlg.Count(), 8); // seven rows and Save
        units->record.rotor_mass_unit = k7700::units::lb;
    };
    RunMenu3(page, ScreenModulBalancer::kUnitsSettings);
    responder_.onSettings = nullptr;
    responder_.saveSettings = false;
    ASSERT_EQ(responder_.boxes, std::vector<std::wstring>{L"settings"});
    EXPECT_EQ(page->Data().Project().GetRecord().rotor_mass_unit, k7700::units::lb);
    EXPECT_EQ(GlobalSettings().balancer.rotor_mass_unit, k7700::units::lb);
    EXPECT_EQ(page->Data().Project().GetRecord().rotor_mass, 80.0);
    // Only the units: the next balancing starts from the default rotor.
    EXPECT_EQ(GlobalSettings().balancer.rotor_mass, 0.0);
    EXPECT_EQ(GlobalSettings().balancer.rotor_kind, k7700::BalancerRecord::Default().rotor_kind);
}

// An imperial instrument starts a new balancing in the imperial units, which
// the units dialog of the new project shows.
TEST_P(BalancingPage, AnImperialInstrumentStartsANewBalancingInImperialUnits)
{
    ScreenModulBalancer* page = Open(L"");
    ASSERT_NE(page, nullptr);
    // After the start, which read the settings.
    GlobalSettings().unitsType = 1;
    Key(MenuKey());
    Key(VK_RETURN, {L"Pump"});
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(page->SecondList()->GetCurText(), CString(L"Pump"));
    // Opened from the list: the basic settings come first (left as they
    // are), then the units from the settings menu.
    Key(VK_RETURN);
    ASSERT_TRUE(page->IsProjectOpen());
    EXPECT_EQ(responder_.boxes, std::vector<std::wstring>{L"settings"});
    std::vector<std::wstring> rows;
    responder_.onSettings = [&](ModalParamDlg& dlg) {
        if (dynamic_cast<BalUnitsDialog*>(&dlg) == nullptr)
            return;
        Screenshot("imperial_units");
        for (int i = 0; i < dlg.Count(); ++i)
            rows.push_back(dlg.Row(i)->label.str() + L"=" + dlg.Row(i)->valueText.str());
    };
    // The units: the settings menu's second row.
    Key(SettingsKey());
    ASSERT_NE(page->MenuList(), nullptr);
    Key(VK_DOWN);
    Key(VK_RETURN);
    responder_.onSettings = nullptr;
    const std::vector<std::wstring> shown = {
        L"Amplitude=ips", L"Detect Type=RMS",      L"Speed=RPM",          L"Mass=oz",
        L"Rotor Mass=lb", L"Correction Radius=in", L"Unbalance=oz\u22c5m"};
    ASSERT_GE(rows.size(), shown.size());
    EXPECT_EQ(std::vector<std::wstring>(rows.begin(), rows.begin() + static_cast<long>(shown.size())), shown);
    const k7700::BalancerRecord& record = page->Data().Project().GetRecord();
    EXPECT_EQ(record.amplitude_unit, k7700::units::ips);
    EXPECT_EQ(record.mass_unit, k7700::units::oz);
    EXPECT_EQ(record.rotor_mass_unit, k7700::units::lb);
    EXPECT_EQ(record.radius_unit, k7700::units::in);
}

TEST_P(BalancingPage, WithoutAProjectItListsTheProjectsAndMakesNewOnes)
{
    ScreenModulBalancer* page = Open(L"");
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->IsProjectOpen());
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(page->SecondList()->Count(), 1);
    EXPECT_EQ(page->SecondList()->Cell(0)->GetText().str(), L"Fan");
    Screenshot("project_list");

    // Menu 1, "New": the new project, without runs, is listed and
    // selected.
    Key(MenuKey());
    Key(VK_RETURN, {L"Pump"});
    ASSERT_TRUE(fs::exists(projects_ / "Pump"));
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(page->SecondList()->Count(), 2);
    EXPECT_EQ(page->SecondList()->Cell(page->SecondList()->CurIndex())->GetText().str(), L"Pump");
    k7700::ProjectBalancer pump;
    ASSERT_EQ(pump.Load(k7700::app_paths().balancer_dir, L"Pump"), 0);
    EXPECT_EQ(pump.GetRunCount(), 0);
}

// The list's Delete and Clear Data take the marked projects only: without a
// mark Delete does nothing; a Clear that fails for some of them says every
// reason in one message and clears the others.
TEST_P(BalancingPage, DeleteAndClearTakeTheMarkedProjectsAndClearSaysEveryFailureOnce)
{
    {
        k7700::ProjectBalancer fan;
        ASSERT_EQ(fan.Load(k7700::app_paths().balancer_dir, L"Fan"), 0);
        ASSERT_TRUE(fan.SetMeasuredValues(0, 0, sys::FILETIME{}, true, 5.0, 30.0, 50.0));
        ASSERT_EQ(fan.Save(), 0);
    }
    kr7test::write_bytes(projects_ / "Broken1", "not a project");
    kr7test::write_bytes(projects_ / "Broken2", "not a project either");
    ScreenModulBalancer* page = Open(L"");
    ASSERT_NE(page, nullptr);
    MySelectDlg* list = page->SecondList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 3);
    // Menu 1 walked down to the row of that item, then Enter.
    auto take = [&](int item) {
        Key(MenuKey());
        ASSERT_NE(page->MenuList(), nullptr);
        for (int i = 0; i < 10 && page->MenuList()->GetId(page->MenuList()->CurIndex()) != item; ++i)
            Key(VK_DOWN);
        ASSERT_EQ(page->MenuList()->GetId(page->MenuList()->CurIndex()), item);
        Key(VK_RETURN);
    };

    list->SetCurSel(list->FindByText(L"Fan"), true);
    take(ScreenModulProject::kDelete);
    EXPECT_TRUE(responder_.boxes.empty());
    EXPECT_TRUE(fs::exists(projects_ / "Fan"));

    for (int i = 0; i < 3; ++i)
        page->SecondList()->SetChecked(i, true);
    take(ScreenModulProject::kClearData);
    ASSERT_EQ(responder_.boxes.size(), 2u);
    EXPECT_EQ(responder_.boxes[0], L"Clear (3 items)?|");
    // One message: the reason of each project that could not be read.
    EXPECT_EQ(responder_.boxes[1], L"Cannot clear item|Bad Version\nBad Version");
    k7700::ProjectBalancer fan;
    ASSERT_EQ(fan.Load(k7700::app_paths().balancer_dir, L"Fan"), 0);
    EXPECT_EQ(fan.GetRunCount(), 0);
}

// A project of the older file format is converted when the user agrees to
// it, keeps a backup, and opens when chosen again.
TEST_P(BalancingPage, AnOldFormatProjectIsConvertedOnRequest)
{
    kr7test::write_bytes(projects_ / "Old",
                         kr7test::read_bytes(kr7test::fixture("balancer/old_two_plane.bin")));
    ScreenModulBalancer* page = Open(L"");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->SecondList(), nullptr);
    page->SecondList()->SetCurSel(page->SecondList()->FindByText(L"Old"), true);
    Key(VK_RETURN);
    EXPECT_FALSE(page->IsProjectOpen());
    EXPECT_EQ(responder_.boxes, std::vector<std::wstring>{L"Old format. Convert?|"});
    k7700::ProjectBalancer converted;
    EXPECT_EQ(converted.Load(k7700::app_paths().balancer_dir, L"Old"), 0);
    EXPECT_TRUE(fs::exists(projects_ / "Old_back01"));
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(page->SecondList()->GetCurText(), CString(L"Old"));
    Key(VK_RETURN);
    EXPECT_TRUE(page->IsProjectOpen());
}

// A project chosen from the list: the title rows show the project and its
// run, and the list's title goes with the list.
TEST_P(BalancingPage, AProjectOpenedFromTheListKeepsNoneOfTheListsTitle)
{
    ScreenModulBalancer* page = Open(L"");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(page->SecondList()->GetCurText(), CString(L"Fan"));
    Key(VK_RETURN);
    ASSERT_TRUE(page->IsProjectOpen());
    ASSERT_EQ(page->SecondList(), nullptr);
    Screenshot("run_from_list");

    // Every text the two strips show.
    std::vector<std::wstring> shown;
    for (CMyStatusBar* strip : {&page->KeyStrip1(), &page->KeyStrip2()}) {
        if (!strip->m_hWnd || !strip->IsWindowVisible())
            continue;
        for (int row = 0; row <= strip->GetLastItem(); ++row)
            for (int align : {CMyStatusBar::kLeft, CMyStatusBar::kCentre, CMyStatusBar::kRight})
                if (!strip->GetTextRef(row, align)->IsEmpty())
                    shown.push_back(strip->GetTextRef(row, align)->str());
        if (!strip->overlayText.IsEmpty())
            shown.push_back(strip->overlayText.str());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Fan", lang::Balancer::InitialRunx()}));
    // Nor any of its keys: the run view's keys, each saying what it does.
    const bool panel = GetParam() >= 2;
    EXPECT_EQ(uitest::silent_keys(panel), std::vector<std::string>{});
    if (panel) {
        for (int key : {4, 5})
            EXPECT_EQ(uitest::entry_of(key, true).DisplayText().str(), L"") << key;
    } else {
        EXPECT_EQ(uitest::entry_of(KeyLegend::kF3Key, false).DisplayText().str(), L"");
        EXPECT_EQ(uitest::legend_of_entry(9, false), lang::Menu::CloseProject());
    }

    // Moved on to the next run, the same.
    Key(VK_DOWN);
    EXPECT_EQ(page->KeyStrip1().GetTextRef(0, CMyStatusBar::kLeft)->str(), L"Fan");
    for (int row = 1; row <= page->KeyStrip1().GetLastItem(); ++row)
        EXPECT_EQ(page->KeyStrip1().GetTextRef(row, CMyStatusBar::kLeft)->str(), L"") << row;
}

INSTANTIATE_TEST_SUITE_P(Layouts, BalancingPage, ::testing::ValuesIn(uitest::kLayouts));

TEST(BalancerEntryText, OnlyAWholeFiniteNumberIsAValue)
{
    struct Case {
        const wchar_t* text;
        bool parses;
        double value;
    };
    const Case cases[] = {
        {L"12.5", true, 12.5},  {L" 3 ", true, 3.0},    {L"1,5", true, 1.5},   {L"-360", true, -360.0},
        {L"2e3", true, 2000.0}, {L"nan", false, 0.0},   {L"inf", false, 0.0},  {L"1e999", false, 0.0},
        {L"", false, 0.0},      {L"12abc", false, 0.0}, {L"0x10", false, 0.0}, {L"--1", false, 0.0},
        {L"1.2.3", false, 0.0}, {L"-", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.text));
        double value = -7.0;
        EXPECT_EQ(ParseEnteredDouble(c.text, value), c.parses);
        EXPECT_DOUBLE_EQ(value, c.parses ? c.value : -7.0);
    }
    int n = -7;
    EXPECT_TRUE(ParseEnteredInt(L" 4", n));
    EXPECT_EQ(n, 4);
    for (const wchar_t* bad : {L"4.0", L"x", L"", L"99999999999"})
        EXPECT_FALSE(ParseEnteredInt(bad, n)) << sys::wide_to_utf8(bad);
    EXPECT_EQ(n, 4);
}

} // namespace baltest
