// What each point's column shows beyond the reading, driven by keys in the
// running window: the dynamic factors of a trial run, the arc of a single
// correction weight, and the effect of a correction run against the
// initial run.
//
// With KR7_SCREENSHOTS=<folder> the test writes PNGs of the trial run, the
// result with its pictures and the correction run.

#include "tests/modules/balancer/gui/balancingpage_fixture.h"

#include "core/base/undef.h"
#include "text/numberformat.h"
#include "ui/widgets/wndutils.h"

namespace baltest
{

// The row of the column whose label is `label`, or null.
const BalancerMeasWnd::Row* PanelRow(const BalancerMeasWnd& wnd, int column, const std::wstring& label)
{
    for (const auto& row : wnd.ColumnRows(column))
        if (row.label.str() == label)
            return &row;
    return nullptr;
}

TEST_P(BalancingPage, EachPointShowsTheDynamicFactorsTheArcAndTheEffectOfACorrection)
{
    const Rotor rotor;
    ScreenModulBalancer* page = OpenWithTypedJob(rotor);
    ASSERT_NE(page, nullptr);
    const k7700::ProjectBalancer& project = page->Data().Project();

    // The result: a single weight per plane with its arc along the
    // correction radius (150 mm), measured from the 0 mark.
    Screenshot("panel_result");
    for (int plane = 0; plane < 2; ++plane) {
        SCOPED_TRACE(plane);
        const double angle = ShownValue(*page->MeasWnd(), plane, L"Angle");
        const BalancerMeasWnd::Row* arc = PanelRow(*page->MeasWnd(), plane, L"Arc:");
        ASSERT_NE(arc, nullptr);
        EXPECT_NEAR(std::wcstod(arc->value.GetString(), nullptr), std::fabs(angle) * M_PI / 180.0 * 150.0,
                    0.1);
        EXPECT_EQ(arc->unit, CString(L"mm"));
    }

    // Back to the run view of the second trial run: each point shows the
    // factor of plane 2's trial weight seen there, labelled with both
    // numbers.
    Key(VK_UP);
    ASSERT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kRunView);
    ASSERT_EQ(page->Data().CurrentRun(), 2);
    Screenshot("panel_trial_run");
    for (int point = 0; point < 2; ++point) {
        SCOPED_TRACE(point);
        double amplitude = 0.0, phase = 0.0;
        ASSERT_TRUE(project.GetDynamicFactor(1, point, amplitude, phase));
        const std::wstring n = L"2" + std::to_wstring(point + 1) + L":";
        const BalancerMeasWnd::Row* dfa = PanelRow(*page->MeasWnd(), point, L"DFA" + n);
        const BalancerMeasWnd::Row* dfp = PanelRow(*page->MeasWnd(), point, L"DFP" + n);
        ASSERT_NE(dfa, nullptr);
        ASSERT_NE(dfp, nullptr);
        EXPECT_NEAR(std::wcstod(dfa->value.GetString(), nullptr), amplitude, 1e-3 * amplitude);
        EXPECT_LE(angle_gap(std::wcstod(dfp->value.GetString(), nullptr), phase), 0.1);
        // A trial run has no effect row.
        EXPECT_EQ(PanelRow(*page->MeasWnd(), point, L"Effect:"), nullptr);
    }

    // The correction run: before it is measured there is no effect; with
    // 90 % of the weights mounted a tenth of the vibration is left.
    Key(VK_DOWN);
    Key(VK_DOWN);
    ASSERT_EQ(page->Data().CurrentRun(), 3);
    EXPECT_EQ(PanelRow(*page->MeasWnd(), 0, L"Effect:"), nullptr);
    EXPECT_EQ(PanelRow(*page->MeasWnd(), 0, L"DFA11:"), nullptr);
    C shown[2];
    for (int plane = 0; plane < 2; ++plane) {
        double grams = 0.0, angle = 0.0;
        ASSERT_TRUE(project.GetCorrectionWeight(2, plane, grams, angle));
        shown[plane] = polar(grams / 1000.0, angle);
    }
    std::deque<std::wstring> texts;
    C initial[2], after[2];
    for (int j = 0; j < 2; ++j) {
        initial[j] = rotor.vibration(j, 0.0, 0.0);
        after[j] = rotor.vibration(j, 0.9 * shown[0], 0.9 * shown[1]);
        for (const auto& s : reading_texts(after[j]))
            texts.push_back(s);
    }
    Key(EditKey(), texts);
    ASSERT_TRUE(project.IsRunComplete(3));
    Screenshot("panel_correction_run");
    for (int point = 0; point < 2; ++point) {
        SCOPED_TRACE(point);
        const BalancerMeasWnd::Row* before = PanelRow(*page->MeasWnd(), point, L"Initial Run:");
        const BalancerMeasWnd::Row* effect = PanelRow(*page->MeasWnd(), point, L"Effect:");
        ASSERT_NE(before, nullptr);
        ASSERT_NE(effect, nullptr);
        EXPECT_NEAR(std::wcstod(before->value.GetString(), nullptr), std::abs(initial[point]), 0.01);
        const std::wstring value = effect->value.str();
        ASSERT_FALSE(value.empty());
        EXPECT_EQ(value[0], L'+'); // a reduction carries its sign
        EXPECT_NEAR(std::wcstod(value.c_str(), nullptr),
                    100.0 - std::abs(after[point]) * 100.0 / std::abs(initial[point]), 0.1);
        EXPECT_EQ(effect->unit, CString(L"%"));
    }
}

// The rows are a form of label, value and "[unit]" windows: the values of
// the header and of both columns end at one distance from their rows' left
// edges, where their units begin; a text alone (a heading, a note) takes no
// part in that. A value found faulty is drawn in the error colour.
TEST_P(BalancingPage, TheRowsAreAFormWhoseValuesEndWhereTheirUnitsBegin)
{
    const Rotor rotor;
    ScreenModulBalancer* page = OpenWithTypedJob(rotor);
    ASSERT_NE(page, nullptr);
    const BalancerMeasWnd& wnd = *page->MeasWnd();
    for (const int mode : {BalancerMeasWnd::kResultView, BalancerMeasWnd::kRunView}) {
        SCOPED_TRACE(mode);
        if (mode == BalancerMeasWnd::kRunView)
            Key(VK_UP); // the second trial run: its trial weight in the header
        ASSERT_EQ(wnd.Mode(), mode);
        gui::PumpMessages(false);
        std::vector<std::pair<const BalancerMeasWnd::Row*, Display3*>> rows;
        for (size_t i = 0; i < wnd.HeaderRows().size(); ++i)
            rows.emplace_back(&wnd.HeaderRows()[i], wnd.HeaderForm().at(i).get());
        for (int point = 0; point < wnd.ColumnCount(); ++point)
            for (size_t i = 0; i < wnd.ColumnRows(point).size(); ++i)
                rows.emplace_back(&wnd.ColumnRows(point)[i], wnd.ColumnForm(point).at(i).get());
        int width = -1, valued = 0;
        for (const auto& [row, form] : rows) {
            SCOPED_TRACE(sys::wide_to_utf8(row->label.str()));
            EXPECT_EQ(form->Label().text, row->label);
            EXPECT_EQ(GetWindowTextOf(&form->Value()), row->value);
            EXPECT_EQ(form->Unit().text, row->unit.IsEmpty() ? CString() : L"[" + row->unit + L"]");
            if (row->value.IsEmpty() && row->unit.IsEmpty()) {
                EXPECT_EQ(form->Column(), nullptr);
                continue;
            }
            ++valued;
            const int valueRight = GetNormalRight(&form->Value());
            EXPECT_EQ(GetNormalLeft(&form->Unit()), valueRight);
            EXPECT_EQ(GetNormalLeft(&form->Label()), form->GetLeft());
            if (width < 0)
                width = valueRight - form->GetLeft();
            EXPECT_EQ(valueRight - form->GetLeft(), width);
            // The label and value shown whole.
            EXPECT_GE(GetClientWidth(&form->Label()), TextWidthOf(&form->Label(), 0));
            const COLORREF ink =
                row->error ? theme().graph.textError : (row->coloured ? row->colour : theme().Colour(23));
            EXPECT_EQ(form->Value().textColour, ink);
        }
        EXPECT_GE(valued, mode == BalancerMeasWnd::kRunView ? 10 : 8);
        // The result's rows stand at the column's bottom, one on another;
        // the run's follow the column's title.
        RECT client;
        page->MeasWnd()->GetClientRect(&client);
        for (int point = 0; point < wnd.ColumnCount(); ++point) {
            const auto& forms = wnd.ColumnForm(point);
            ASSERT_FALSE(forms.empty());
            for (size_t i = 1; i < forms.size(); ++i)
                EXPECT_EQ(forms[i]->GetTop(), forms[i - 1]->GetBottom());
            if (mode == BalancerMeasWnd::kResultView)
                EXPECT_EQ(forms.back()->GetBottom(), client.bottom - 3);
            else
                EXPECT_LT(forms.back()->GetBottom(), client.bottom / 2);
        }
    }
}

TEST_P(BalancingPage, OnlyTheValuesTheChecksFoundFaultyAreShownInTheErrorColour)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    Key(EditKey(), {L"5", L"30", L"3000", L"4", L"80", L"3000"});
    ASSERT_TRUE(page->Data().Project().IsRunComplete(0));
    // Point A's phase found unstable.
    k7700::BalancerRunEntry* entry = page->Data().Project().GetEntry(0, 0);
    ASSERT_NE(entry, nullptr);
    entry->errors = k7700::kUnstablePhase;
    page->MeasWnd()->Refresh();
    const struct {
        int point;
        const wchar_t* label;
        bool error;
    } cases[] = {
        {0, L"Amplitude:", false}, {0, L"Phase:", true},  {0, L"Speed:", false},
        {1, L"Amplitude:", false}, {1, L"Phase:", false}, {1, L"Speed:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.label) + " " + std::to_string(c.point));
        const BalancerMeasWnd::Row* row = PanelRow(*page->MeasWnd(), c.point, c.label);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->error, c.error);
        // The whole row is drawn in the error colour: label, value and unit.
        const auto& rows = page->MeasWnd()->ColumnRows(c.point);
        Display3& form = *page->MeasWnd()->ColumnForm(c.point).at(static_cast<size_t>(row - rows.data()));
        const COLORREF ink = c.error ? theme().graph.textError : theme().Colour(23);
        EXPECT_EQ(form.Label().textColor, ink);
        EXPECT_EQ(form.Value().textColour, ink);
        EXPECT_EQ(form.Unit().textColor, ink);
    }
    gui::PumpMessages(false);
    Screenshot("faulty_phase");
    // The next run has no entries yet: every group counts as faulty, but
    // rows without a value are not marked.
    entry->errors = 0;
    page->MeasWnd()->Refresh();
    Key(VK_DOWN);
    ASSERT_EQ(page->Data().CurrentRun(), 1);
    for (int point = 0; point < 2; ++point)
        for (const auto& row : page->MeasWnd()->ColumnRows(point))
            EXPECT_FALSE(row.error) << sys::wide_to_utf8(row.label.str());
}

TEST_P(BalancingPage, TheResultNamesItsCorrectionAndWhetherEachTrialWeightStays)
{
    // Plane 1's trial weight stays on the rotor, plane 2's comes off.
    ChangeRecord(L"Fan", [](k7700::BalancerRecord& record) { record.keep_trial_weight = 1; });
    const Rotor rotor;
    ScreenModulBalancer* page = OpenWithTypedJob(rotor);
    ASSERT_NE(page, nullptr);
    const struct {
        int plane;
        const wchar_t* note;
    } cases[] = {{0, L"Trial weight kept"}, {1, L"Trial weight removed"}};
    gui::PumpMessages(false);
    const BalancerMeasWnd& wnd = *page->MeasWnd();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plane);
        ASSERT_FALSE(wnd.ColumnForm(c.plane).empty());
        EXPECT_NE(PanelRow(wnd, c.plane, L"Mass:"), nullptr);
        // Above the weight's rows: the note, above it which correction it
        // is, and above both the picture of the weight on the rotor.
        const MyStaticDisplay& heading = wnd.CorrectionHeading(c.plane);
        const MyStaticDisplay& note = wnd.TrialNote(c.plane);
        EXPECT_EQ(heading.text, CString(L"Correction Weight 1"));
        EXPECT_EQ(note.text, CString(c.note));
        EXPECT_TRUE(heading.IsWindowVisible());
        EXPECT_TRUE(note.IsWindowVisible());
        EXPECT_EQ(GetNormalBottom(&note), wnd.ColumnForm(c.plane).front()->GetTop());
        EXPECT_EQ(GetNormalBottom(&heading), GetNormalTop(&note));
        const BalancerResult& picture = wnd.ResultPicture(c.plane);
        EXPECT_TRUE(picture.IsWindowVisible());
        EXPECT_LE(GetNormalBottom(&picture), GetNormalTop(&heading));
    }
    Screenshot("result_notes");
}

// The header of the result holds the rotor's unbalance and quality grade
// against their limits (the permissible unbalance, the grade of the rotor
// setup, 6.3): green within, red over.
TEST_P(BalancingPage, TheResultHoldsTheUnbalanceAndQualityAgainstTheirLimits)
{
    const Rotor rotor;
    ScreenModulBalancer* page = OpenWithTypedJob(rotor);
    ASSERT_NE(page, nullptr);
    const k7700::ProjectBalancer& project = page->Data().Project();
    double quality = 0.0, unbalance = 0.0;
    ASSERT_TRUE(project.GetUnbalanceAndQuality(2, quality, unbalance));
    const double permissible = project.GetPermissibleUnbalance(-1, 0);
    ASSERT_TRUE(k7700::is_defined(permissible));
    ASSERT_TRUE(k7700::is_defined(quality));

    const auto& rows = page->MeasWnd()->HeaderRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, CString(L"Init. Unbalance:"));
    EXPECT_NEAR(std::wcstod(rows[0].value.GetString(), nullptr), unbalance, 1e-3 * unbalance);
    EXPECT_EQ(rows[1].label, CString(L"    max:"));
    EXPECT_NEAR(std::wcstod(rows[1].value.GetString(), nullptr), permissible, 1e-3 * permissible);
    EXPECT_EQ(rows[1].unit, rows[0].unit);
    EXPECT_EQ(rows[2].label, CString(L"Init. Quality:"));
    EXPECT_TRUE(rows[2].unit.IsEmpty());
    EXPECT_EQ(rows[3].label, CString(L"    max:"));
    EXPECT_EQ(rows[3].value, CString(L"6.3"));
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 180, 0);
    EXPECT_TRUE(rows[0].coloured);
    EXPECT_TRUE(rows[2].coloured);
    EXPECT_EQ(rows[0].colour, unbalance > permissible ? red : green);
    EXPECT_EQ(rows[2].colour, quality > 6.3 ? red : green);
    EXPECT_FALSE(rows[1].coloured);
    EXPECT_FALSE(rows[3].coloured);
    Screenshot("result_limits");
}

TEST_P(BalancingPage, SlidingBlockRowsShowTheAnglesEnteredAtEachPoint)
{
    k7700::BalancerRecord record;
    record.rotor_kind = 2;
    record.correction_weights = k7700::BalancerRecord::kSlidingBlocks;
    record.sliding_blocks_number = 3;
    ASSERT_NO_FATAL_FAILURE(MakeProject(L"Blocks", record));
    ScreenModulBalancer* page = Open(L"Blocks");
    ASSERT_NE(page, nullptr);
    const auto block_rows = [&](int point) {
        std::vector<std::pair<std::wstring, std::wstring>> rows;
        for (const auto& row : page->MeasWnd()->ColumnRows(point))
            if (row.label.str().rfind(L"Sliding Block", 0) == 0)
                rows.emplace_back(row.label.str(), row.value.str());
        return rows;
    };
    // Not entered yet: one row per block of the record, without a value.
    const std::wstring none = FormatSignedOneDecimal(k7700::undef_value()).str();
    for (int point = 0; point < 2; ++point)
        EXPECT_EQ(block_rows(point),
                  (std::vector<std::pair<std::wstring, std::wstring>>{{L"Sliding Block 1:", none},
                                                                      {L"Sliding Block 2:", none},
                                                                      {L"Sliding Block 3:", none}}));

    Key(EditKey(), {L"10", L"270", L"45", L"120", L"-120", L"0"});
    EXPECT_EQ(block_rows(0),
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"Sliding Block 1:", L"+10.0"},
                                                                  {L"Sliding Block 2:", L"-90.0"},
                                                                  {L"Sliding Block 3:", L"+45.0"}}));
    EXPECT_EQ(block_rows(1),
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"Sliding Block 1:", L"+120.0"},
                                                                  {L"Sliding Block 2:", L"-120.0"},
                                                                  {L"Sliding Block 3:", L"+0.0"}}));
    // No trial weight rows with sliding blocks.
    EXPECT_TRUE(page->MeasWnd()->HeaderRows().empty());
    Screenshot("sliding_block_rows");
}

} // namespace baltest
