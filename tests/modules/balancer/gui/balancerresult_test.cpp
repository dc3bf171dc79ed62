// The balancing page's result tools in the running window, driven by keys:
// the total-mass and balancing-vector pictures of menu 1, a correction
// weight split to two angles or two components and back, sliding-block
// angles, and the project list with each project's date; the polar scale
// and the run labels of the vector pictures.
//
// With KR7_SCREENSHOTS=<folder> the tests write PNGs of both picture
// dialogs and of a split weight.

#include "tests/modules/balancer/gui/balancingpage_fixture.h"

#include "files/datadisc.h"
#include "modules/balancer/gui/balbasicdialog.h"
#include "platform/sys/wintime.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "text/datetexts.h"

#include <algorithm>
#include <ctime>

namespace baltest
{

TEST_P(BalancingPage, MenuOneShowsTheTotalMassAndTheVectorsOfEveryRun)
{
    const Rotor rotor;
    ScreenModulBalancer* page = OpenWithTypedJob(rotor);
    ASSERT_NE(page, nullptr);

    // Both pictures are offered in every view; the result view adds one
    // split row per plane.
    const auto rows = Menu1Rows(page);
    const std::vector<std::pair<std::wstring, int>> expected = {
        {L"Balancing Report", ScreenModulBalancer::kRtfReport},
        {L"Balancing Report (csv)", ScreenModulBalancer::kCsvReport},
        {L"Balancing Vectors", ScreenModulBalancer::kBalancingVectors},
        {L"Total Mass", ScreenModulBalancer::kTotalMass},
        {L"Split correction weight (Plane 1)", ScreenModulBalancer::kSplitAngles},
        {L"Split correction weight (Plane 2)", ScreenModulBalancer::kSplitAngles + 1}};
    EXPECT_EQ(rows, expected);

    // Each opens its picture dialog, which Enter closes.
    responder_.onPicture = [&](DlgImage& dialog) { Screenshot(sys::wide_to_utf8(dialog.Caption().str())); };
    for (int item : {ScreenModulBalancer::kBalancingVectors, ScreenModulBalancer::kTotalMass}) {
        SCOPED_TRACE(item);
        Key(MenuKey());
        for (int i = 0; i < item - ScreenModulBalancer::kBalancingVectors + 2; ++i)
            Key(VK_DOWN);
        Key(VK_RETURN);
        ASSERT_FALSE(responder_.boxes.empty());
        EXPECT_EQ(responder_.boxes.back(), item == ScreenModulBalancer::kTotalMass
                                               ? L"picture:Total Mass"
                                               : L"picture:Balancing Vectors");
        EXPECT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kResultView);
    }
    responder_.onPicture = nullptr;

    // The total mass of a plane is the sum of its corrections: with one
    // correction run so far, that run's.
    for (int plane = 0; plane < 2; ++plane) {
        k7700::BalancerCorrection total;
        page->Data().Project().GetTotalCorrection(plane, total);
        double mass = 0.0, angle = 0.0;
        ASSERT_TRUE(page->Data().Project().GetCorrectionWeight(2, plane, mass, angle));
        EXPECT_NEAR(total.mass, mass, 1e-9);
        EXPECT_LE(angle_gap(total.angle, angle), 1e-9);
    }
}

TEST_P(BalancingPage, ACorrectionIsSplitToTwoAnglesAndBackToItsDefault)
{
    const Rotor rotor;
    ScreenModulBalancer* page = OpenWithTypedJob(rotor);
    ASSERT_NE(page, nullptr);
    const double mass = ShownValue(*page->MeasWnd(), 0, L"Mass");
    const double angle = ShownValue(*page->MeasWnd(), 0, L"Angle");

    // Plane 1's weight onto -90 and 180 degrees: the two parts add up to it.
    Key(MenuKey());
    for (int i = 0; i < 4; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN, {L"-90", L"180"});
    ASSERT_EQ(responder_.prompts.size(), 2u);
    EXPECT_EQ(responder_.prompts[0], L"Enter first angle [\u00B0\u1D42\u1D3F]");
    EXPECT_EQ(responder_.prompts[1], L"Enter second angle [\u00B0\u1D42\u1D3F]");
    EXPECT_TRUE(page->Data().Project().HasSplitAngles(2, 0));
    k7700::BalancerCorrection split;
    ASSERT_TRUE(page->Data().GetCorrection(0, split));
    ASSERT_EQ(split.kind, k7700::BalancerCorrection::SplitAngles);
    const C sum = polar(split.mass1, split.angle1) + polar(split.mass2, split.angle2);
    EXPECT_NEAR(std::abs(sum), mass, 0.05);
    EXPECT_LE(angle_gap(degrees(sum), angle), 0.2);
    // The window shows both parts, each with its mass and angle; the menu
    // now offers the default back.
    const auto& column = page->MeasWnd()->ColumnRows(0);
    const auto first = std::find_if(column.begin(), column.end(), [](const BalancerMeasWnd::Row& row) {
        return row.label == CString(L"Mass 1:");
    });
    ASSERT_GE(column.end() - first, 4);
    EXPECT_NEAR(std::wcstod(first[0].value.GetString(), nullptr), split.mass1, 1e-3 * std::fabs(split.mass1));
    EXPECT_EQ(first[1].label, CString(L"Angle 1:"));
    EXPECT_EQ(first[1].value, CString(L"-90.0"));
    EXPECT_EQ(first[2].label, CString(L"Mass 2:"));
    EXPECT_EQ(first[3].label, CString(L"Angle 2:"));
    EXPECT_EQ(first[3].value, CString(L"+180.0"));
    // No single weight beside its parts.
    EXPECT_EQ(std::count_if(column.begin(), column.end(),
                            [](const BalancerMeasWnd::Row& row) { return row.label == CString(L"Mass:"); }),
              0);
    Screenshot("split_angles");
    const auto rows = Menu1Rows(page);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4], std::make_pair(std::wstring(L"Set default angle (Plane 1)"),
                                      static_cast<int>(ScreenModulBalancer::kDefaultAngle)));

    // A refused angle is asked again; Cancel of the second changes nothing.
    Key(MenuKey());
    for (int i = 0; i < 5; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN, {L"400", L"10", L""});
    EXPECT_EQ(responder_.boxes.front(),
              L"Enter first angle [\u00B0\u1D42\u1D3F]: must be less or equal to 360|");
    EXPECT_FALSE(page->Data().Project().HasSplitAngles(2, 1));

    // "Set default angle": one weight again.
    Key(MenuKey());
    for (int i = 0; i < 4; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(page->Data().Project().HasSplitAngles(2, 0));
    EXPECT_NEAR(ShownValue(*page->MeasWnd(), 0, L"Mass"), mass, 1e-9);
}

TEST_P(BalancingPage, APlaneWithComponentsSplitsItsWeightOntoTwoOfThem)
{
    // Plane 1 takes weights at 8 fixed places (every 45 degrees).
    k7700::BalancerRecord record;
    record.rotor_kind = 2;
    record.rotor_mass = 120.0;
    record.quality_grade = 6.3;
    record.correction_radius1 = 150.0;
    record.components1 = 8;
    record.components2 = 1;
    ASSERT_NO_FATAL_FAILURE(MakeProject(L"Rig", record));
    ScreenModulBalancer* page = Open(L"Rig");
    ASSERT_NE(page, nullptr);
    const Rotor rotor;
    // Plane 1's trial weight on component 3 (90 degrees), plane 2's at 90.
    const C trials[2] = {polar(0.020, 90.0), polar(0.015, 90.0)};
    const std::wstring positions[2] = {L"3", L"90"};
    TypeJob(page, rotor, trials, positions);
    ASSERT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kResultView);
    double trialMass = 0.0, trialAngle = 0.0;
    ASSERT_TRUE(page->Data().GetTrialWeight(0, trialMass, trialAngle));
    EXPECT_DOUBLE_EQ(trialAngle, 90.0);

    const auto rows = Menu1Rows(page);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4], std::make_pair(std::wstring(L"Change components (Plane 1)"),
                                      static_cast<int>(ScreenModulBalancer::kChangeComponents)));
    // Components outside 1 to 8 are asked again; then 2 and 5.
    Key(MenuKey());
    for (int i = 0; i < 4; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN, {L"9", L"2", L"0", L"5"});
    ASSERT_EQ(responder_.prompts.size(), 4u);
    EXPECT_EQ(responder_.prompts[0], L"Enter first component (1 - 8)");
    EXPECT_EQ(responder_.prompts[3], L"Enter second component (1 - 8)");
    EXPECT_EQ(responder_.boxes.size(), 2u);
    ASSERT_TRUE(page->Data().Project().HasSplitComponents(2, 0));
    k7700::BalancerCorrection split;
    ASSERT_TRUE(page->Data().GetCorrection(0, split));
    EXPECT_EQ(split.kind, k7700::BalancerCorrection::SplitComponents);
    EXPECT_EQ(split.position1, 2);
    EXPECT_EQ(split.position2, 5);
    std::vector<std::pair<std::wstring, std::wstring>> shown;
    for (const auto& row : page->MeasWnd()->ColumnRows(0))
        if (row.label.str().rfind(L"Component", 0) == 0)
            shown.emplace_back(row.label.str(), row.value.str());
    EXPECT_EQ(shown, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Component 1:", L"2"},
                                                                         {L"Component 2:", L"5"}}));
    EXPECT_EQ(Menu1Rows(page)[4].first, L"Set default components (Plane 1)");
    Key(MenuKey());
    for (int i = 0; i < 4; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(page->Data().Project().HasSplitComponents(2, 0));

    // Back at plane 1's trial run the header names the component its trial
    // weight sits on, not an angle.
    Key(VK_UP);
    Key(VK_UP);
    ASSERT_EQ(page->Data().CurrentRun(), 1);
    ASSERT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kRunView);
    std::vector<std::pair<std::wstring, std::wstring>> header;
    for (const auto& row : page->MeasWnd()->HeaderRows())
        header.emplace_back(row.label.str(), row.value.str());
    ASSERT_EQ(header.size(), 4u);
    EXPECT_EQ(header[3], std::make_pair(std::wstring(L"Component:"), std::wstring(L"3")));
}

TEST_P(BalancingPage, SlidingBlockAnglesAreAskedBeforeAnyRunAndStoredPerPlane)
{
    k7700::BalancerRecord record;
    record.rotor_kind = 2;
    record.correction_weights = k7700::BalancerRecord::kSlidingBlocks;
    record.sliding_blocks_number = 2;
    ASSERT_NO_FATAL_FAILURE(MakeProject(L"Blocks", record));
    ScreenModulBalancer* page = Open(L"Blocks");
    ASSERT_NE(page, nullptr);
    // The readings wait for the blocks' angles: the page says so and asks
    // for them, two per plane; 270 is kept as -90.
    Key(EditKey(), {L"10", L"270", L"120", L"-120"});
    ASSERT_FALSE(responder_.boxes.empty());
    EXPECT_EQ(responder_.boxes.front(), L"Enter sliding blocks angles|");
    ASSERT_EQ(responder_.prompts.size(), 4u);
    EXPECT_EQ(responder_.prompts[0], L"Point A\nAngle 1 \u00B0");
    EXPECT_TRUE(page->Data().Project().BlockAnglesComplete(0));
    EXPECT_EQ(page->Data().GetBlockAngles(0), (std::vector<double>{10.0, -90.0}));
    EXPECT_EQ(page->Data().GetBlockAngles(1), (std::vector<double>{120.0, -120.0}));
    EXPECT_FALSE(page->Data().Project().RunHasAnyValue(0));

    // F10 (its soft key on the panel) asks them again; a Cancel keeps the
    // plane's other angles and goes on with the next plane.
    Key(TrialKey(), {L"15", L"", L"100"});
    EXPECT_EQ(page->Data().GetBlockAngles(0), (std::vector<double>{15.0, -90.0}));
    EXPECT_EQ(page->Data().GetBlockAngles(1), (std::vector<double>{100.0, -120.0}));
}

TEST_P(BalancingPage, TheProjectListShowsWhenEachProjectLastChanged)
{
    // Fan last changed at a known moment.
    const fs::path file = projects_ / "Fan";
    std::tm when{};
    when.tm_year = 2025 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 14;
    when.tm_hour = 9;
    when.tm_min = 26;
    when.tm_sec = 53;
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    // Converted exactly: the difference of two clocks' "now" read one after
    // the other put the time a little before the second it names.
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(t)));
    ScreenModulBalancer* page = Open(L"");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(page->SecondList()->Count(), 1);
    // Under the name, as the row's sub text.
    const std::wstring shown = page->SecondList()->Row(0)->subText.str();
    EXPECT_EQ(shown, DateTimeText(2025, 3, 14, 9, 26, 53).str());
    uitest::save_screenshot(gui::compose_window_image(dialog_.get()),
                            "balancer_project_list_" + std::to_string(GetParam()));
}

TEST_P(BalancingPage, TheDataDiscBringsProjectsInAndTakesChangedProjectsAndReports)
{
    kr7test::TempDir disc;
    setenv("KR7_DATA_DISC", disc.path().c_str(), 1);
    GlobalSettings().useFlash = true;
    const bool discWasUsed = data_disc_settings().useFlash;
    data_disc_settings().useFlash = true;
    // A project the PC put on the disc, announced for import.
    {
        kr7test::TempDir made;
        k7700::BalancerRecord record;
        ASSERT_EQ(k7700::ProjectBalancer::CreateProject(made.path().wstring(), L"Pump", record), 0);
        fs::create_directories(disc.path() / "KR7balancer");
        fs::copy_file(made.path() / "Pump", disc.path() / "KR7balancer" / "Pump");
        kr7test::write_bytes(disc.path() / "KR7balancer" / "Pump.import", "");
    }
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(fs::exists(projects_ / "Pump"));

    // A changed project goes onto the disc when it closes; so do reports.
    Key(EditKey(), {L"5", L"30", L"3000", L""});
    ASSERT_TRUE(page->Data().Project().EntryHasValue(0, 0));
    Key(MenuKey());
    Key(VK_RETURN);
    EXPECT_TRUE(fs::exists(disc.path() / "KR7balancer_protocol" / "Fan.rtf"));
    responder_.Start({});
    CString item;
    page->OnMenu1Item(1, ScreenModulBalancer::kCsvReport, item);
    EXPECT_TRUE(fs::exists(disc.path() / "KR7balancer_protocol" / "Fan.csv"))
        << (responder_.boxes.empty() ? "" : sys::wide_to_utf8(responder_.boxes.back()));
    EXPECT_FALSE(fs::exists(k7700::app_paths().balancer_protocol_dir + L"/Fan.rtf"));
    EXPECT_FALSE(fs::exists(disc.path() / "KR7balancer" / "Fan"));
    page->CloseCurrentProject(false);
    ASSERT_TRUE(fs::exists(disc.path() / "KR7balancer" / "Fan"));
    EXPECT_EQ(kr7test::read_bytes(disc.path() / "KR7balancer" / "Fan"),
              kr7test::read_bytes(projects_ / "Fan"));

    data_disc_settings().useFlash = discWasUsed;
    unsetenv("KR7_DATA_DISC");
}

TEST(BalancerPictures, ThePolarScaleIsTheNextNiceValue)
{
    const std::pair<double, double> cases[] = {
        {3.3, 4.0},  {0.0011, 0.0012}, {4.3, 5.0},   {4.0, 4.0}, {1.0, 1.0},
        {9.1, 10.0}, {150.0, 160.0},   {-3.3, -4.0}, {0.0, 0.0},
    };
    for (const auto& [value, nice] : cases)
        EXPECT_NEAR(BalancerMeasWnd::NiceScale(value), nice, 1e-12 * std::fabs(nice)) << value;
}

TEST(BalancerPictures, RunsAreLabelledInitialTrialAndCorrection)
{
    const std::vector<std::wstring> one = {L"IR", L"TR", L"CR1", L"CR2"};
    const std::vector<std::wstring> two = {L"IR", L"TR1", L"TR2", L"CR1", L"CR2"};
    for (int planes : {1, 2}) {
        const auto& expected = planes == 1 ? one : two;
        for (size_t run = 0; run < expected.size(); ++run)
            EXPECT_EQ(BalancerMeasWnd::RunLabel(static_cast<int>(run), planes).str(), expected[run])
                << planes << " " << run;
    }
}

} // namespace baltest

namespace
{

// The settings dialog's number editor, as its rows take a typed count.
struct TypedBasicDialog : BalBasicDialog {
    using BalBasicDialog::SetTextValue;
};

// A typed count of positions below 3 for plane 1 is "not used" (0); plane 2
// keeps what was typed (0 "as plane 1", 1 "not used"); an average count of
// 0 or less is 1 ("off").
TEST(BalancerBasicSettings, TypedCountsAreStoredAsTheRowsRead)
{
    uitest::UiEnvironment env(0);
    const struct {
        int row;
        const wchar_t* typed;
        uint32_t stored;
    } cases[] = {
        {BalBasicDialog::kRowComponents1, L"2", 0},   {BalBasicDialog::kRowComponents1, L"8", 8},
        {BalBasicDialog::kRowComponents2, L"2", 2},   {BalBasicDialog::kRowComponents2, L"0", 0},
        {BalBasicDialog::kRowComponents2, L"12", 12}, {BalBasicDialog::kRowAverages, L"0", 1},
        {BalBasicDialog::kRowAverages, L"-3", 1},     {BalBasicDialog::kRowAverages, L"16", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.typed));
        TypedBasicDialog dialog;
        dialog.record.components1 = 5;
        dialog.record.components2 = 7;
        dialog.record.averages = 4;
        ASSERT_TRUE(dialog.SetTextValue(CString(c.typed), c.row));
        const uint32_t stored = c.row == BalBasicDialog::kRowComponents1   ? dialog.record.components1
                                : c.row == BalBasicDialog::kRowComponents2 ? dialog.record.components2
                                                                           : dialog.record.averages;
        EXPECT_EQ(stored, c.stored) << c.row;
    }
}

} // namespace
