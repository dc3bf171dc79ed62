// The values beside the analyser page's item list, in the running window:
// a point's one-value measurements with their latest values, units and
// deviations from the previous result and the reference; a point not yet
// measured with its previous results and references; the window follows
// the list by keys, goes with the list and with the project, and its fonts
// shrink for a point of many measurements and stay small after.
//
// With KR7_SCREENSHOTS=<folder> the test writes PNGs of the preview.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "core/base/recordstatus.h"
#include "model/project/measdef.h"
#include "model/project/projectnames.h"
#include "modules/analyzer/gui/routepreview.h"
#include "platform/gui/textlog.h"
#include "text/counttexts.h"
#include "text/errortexts.h"
#include "text/unittexts.h"

#include "tests/model/buffer/databuffer_support.h"
#include "tests/model/project/project_testutil.h"

#include <algorithm>

namespace
{

namespace pfs = std::filesystem;

// A stored value reference of one number.
buftest::Bytes reference_record(double value)
{
    buftest::HeaderFields f;
    f.valueCount = 1;
    buftest::Bytes b(8);
    std::memcpy(b.data(), &value, 8);
    return buftest::join({buftest::header_bytes(f), b});
}

// A summary of a stored record holding `value`.
k7700::ValueEntry summary(double value, int32_t status = 0)
{
    k7700::ValueEntry entry;
    const double values[4] = {25.0, value, DBL_MAX, DBL_MAX};
    k7700::MeasDefinition::MakeValueEntry(entry, buftest::at(1000), values, status);
    return entry;
}

class RoutePreviewTest : public analysertest::AnalyserMeasuring
{
  protected:
    struct Meas {
        const char* name;
        int32_t type;
        double last = DBL_MAX;     // latest value; none without
        double previous = DBL_MAX; // previous result; none without
        double reference = DBL_MAX;
        int32_t status = 0;
    };

    // "Values": M1 with P1 (measured) and P2 (not yet), M2 with P3 of many
    // measurements and P4 of one.
    void WriteProject()
    {
        k7700::ProjectAnalyser project;
        ASSERT_TRUE(projecttest::build_tree(project, {{1, "M1"}, {1, "M2"}}));
        const std::vector<k7700::k7700_item*> machines = project.GetChildren(1);
        ASSERT_EQ(machines.size(), 2u);
        const int32_t m1 = machines[0]->id, m2 = machines[1]->id;
        ASSERT_NO_FATAL_FAILURE(
            AddPoint(project, m1, "P1",
                     {{"Overall", k7700::DT_WIDEBAND, 4.2, 3.0, 2.5},
                      {"FFT", k7700::DT_SPEC, 1.0},
                      {"Speed", k7700::DT_SPEED, 24.0, DBL_MAX, DBL_MAX, k7700::kStatusLowSpeed}}));
        ASSERT_NO_FATAL_FAILURE(
            AddPoint(project, m1, "P2",
                     {{"Overall", k7700::DT_WIDEBAND, DBL_MAX, 3.5, 2.0}, {"Speed", k7700::DT_SPEED}}));
        std::vector<Meas> many;
        for (int i = 0; i < 16; ++i)
            many.push_back({names_.emplace_back("Overall " + std::to_string(i + 1)).c_str(),
                            k7700::DT_WIDEBAND, 1.0 + i});
        ASSERT_NO_FATAL_FAILURE(AddPoint(project, m2, "P3", many));
        ASSERT_NO_FATAL_FAILURE(AddPoint(project, m2, "P4", {{"Overall", k7700::DT_WIDEBAND, 5.0}}));
        const pfs::path root = ProjectDir(L"x").parent_path();
        pfs::create_directories(root / "Values" / "data");
        ASSERT_EQ(project.SaveAs(root.wstring(), L"Values"), 0);
        const std::wstring folder = (root / "Values").wstring();
        pfs::create_directories(k7700::project_ref_dir(folder));
        for (const auto& [id, value] : references_)
            buftest::write_file(k7700::project_ref_file(folder, id), reference_record(value));
    }
    void AddPoint(k7700::ProjectAnalyser& project, int32_t machine, const char* name,
                  const std::vector<Meas>& measurements)
    {
        k7700::k7700_item* point = nullptr;
        ASSERT_EQ(project.CreateItem(&point, machine, -1, name, 0, true), 0);
        const int32_t pointId = point->id;
        for (const Meas& m : measurements) {
            k7700::k7700_item* created = nullptr;
            ASSERT_EQ(project.CreateItem(&created, pointId, -1, m.name, 0, true), 0);
            k7700::k7700_item meas = *created;
            meas.data.definition = k7700::MeasDefinition::Default();
            meas.data.definition.cell_type.SetType(static_cast<k7700::DataType>(m.type), 0, true);
            meas.data.definition.active = true;
            if (k7700::is_defined(m.last))
                meas.data.definition.last_value = summary(m.last, m.status);
            if (k7700::is_defined(m.previous))
                meas.data.definition.SetPreviousValue(summary(m.previous));
            ASSERT_EQ(project.UpdateItem(meas, false), 0);
            if (k7700::is_defined(m.reference))
                references_.emplace_back(meas.id, m.reference);
        }
    }

    void OpenProject()
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenListedProject(L"Values"));
    }

    // The unit text of a measurement type as the window writes it.
    static std::wstring Unit(int32_t type)
    {
        k7700::DataCellTypeParam record;
        record.SetType(static_cast<k7700::DataType>(type), 0, true);
        const k7700::Unit unit = record.GetUnitOrNone();
        return UnitText(&unit).str();
    }

    // The preview's lines as drawn: texts on one height joined from left to
    // right, lines from the top.
    std::vector<std::wstring> Lines()
    {
        RoutePreviewWnd* preview = Page()->RoutePreview();
        if (preview == nullptr)
            return {};
        gui::DrawnTextLog log;
        preview->Invalidate();
        gui::PumpMessages(false);
        std::vector<gui::DrawnText> texts = log.OfWindow(preview);
        std::sort(texts.begin(), texts.end(), [](const gui::DrawnText& a, const gui::DrawnText& b) {
            return a.box.center().y() != b.box.center().y() ? a.box.center().y() < b.box.center().y()
                                                            : a.box.left() < b.box.left();
        });
        // A blank cell draws nothing: a gap between two texts is a blank.
        std::vector<std::wstring> lines;
        int lastY = -1000, lastRight = 0;
        for (const gui::DrawnText& t : texts) {
            if (std::abs(t.box.center().y() - lastY) > 2 || lines.empty())
                lines.emplace_back();
            else if (t.box.left() > lastRight + 2)
                lines.back() += L" ";
            lastY = t.box.center().y();
            lastRight = t.box.right();
            lines.back() += t.text;
        }
        return lines;
    }

    std::deque<std::string> names_;
    std::vector<std::pair<int32_t, double>> references_;
};

TEST_P(RoutePreviewTest, ShowsThePointsValuesOrElseItsPreviousResultsAndFollowsTheList)
{
    ASSERT_NO_FATAL_FAILURE(WriteProject());
    ASSERT_NO_FATAL_FAILURE(OpenProject());
    // The machines of the project's top level: no preview.
    EXPECT_EQ(Page()->RoutePreview(), nullptr);

    Press(VK_RETURN); // M1: its points, P1 current
    ASSERT_TRUE(Page()->IsItemListOpen());
    RoutePreviewWnd* preview = Page()->RoutePreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->IsWindowVisible());
    const std::wstring velocity = Unit(k7700::DT_WIDEBAND), speed = Unit(k7700::DT_SPEED);
    // The measured values with their units; the overall value 4.2 lies 40 %
    // above its previous result and 68 % above its reference; the speed has
    // neither and names the status of its record. The spectrum has no row.
    const std::vector<std::wstring> measured{
        L"Overall",
        FormatNumberDefault(4.2).str() + L" " + velocity + L" [L+40%, R+68%]",
        L"Speed",
        FormatNumberDefault(24.0).str() + L" " + speed + L" " +
            FlagListText(k7700::kStatusLowSpeed, nullptr).str(),
    };
    EXPECT_EQ(Lines(), measured);
    SettledScreenshot("analyser_preview_values");
    // Beside the list, over the area right of it.
    WINDOWPLACEMENT listPlace{}, previewPlace{};
    Page()->SecondList()->GetWindowPlacement(&listPlace);
    preview->GetWindowPlacement(&previewPlace);
    EXPECT_EQ(previewPlace.rcNormalPosition.left, listPlace.rcNormalPosition.right);
    EXPECT_GT(previewPlace.rcNormalPosition.right - previewPlace.rcNormalPosition.left, 50);

    // P2, not yet measured: its previous result and reference, or the
    // no-value text with the unit.
    Press(VK_DOWN);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{
                           L"Overall",
                           L"L: " + FormatNumberDefault(3.5).str() + L" " + velocity + L" R: " +
                               FormatNumberDefault(2.0).str() + L" " + velocity,
                           L"Speed",
                           L"L: - " + speed,
                       }));
    SettledScreenshot("analyser_preview_limits");
    Press(VK_UP);
    EXPECT_EQ(Lines(), measured);

    // A set view has no preview; back in the list it shows again.
    Press(VK_RETURN);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    EXPECT_EQ(Page()->RoutePreview(), nullptr);
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsItemListOpen());
    ASSERT_NE(Page()->RoutePreview(), nullptr);

    // Up to the machines and out of the project: it goes.
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsItemListOpen());
    EXPECT_EQ(Page()->RoutePreview(), nullptr);
    Press(VK_RETURN);
    ASSERT_NE(Page()->RoutePreview(), nullptr);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_FALSE(Page()->IsProjectOpen());
    EXPECT_EQ(Page()->RoutePreview(), nullptr);
}

TEST_P(RoutePreviewTest, ManyMeasurementsShrinkTheFontsForGood)
{
    ASSERT_NO_FATAL_FAILURE(WriteProject());
    ASSERT_NO_FATAL_FAILURE(OpenProject());
    Press(VK_RETURN); // M1
    ASSERT_NE(Page()->RoutePreview(), nullptr);
    const int first = Page()->RoutePreview()->FontIndex();
    EXPECT_EQ(first, RoutePreviewWnd::kFirstFontIndex);
    Press(VK_ESCAPE);
    Press(VK_DOWN);
    Press(VK_RETURN); // M2: P3 with 16 measurements
    RoutePreviewWnd* preview = Page()->RoutePreview();
    ASSERT_NE(preview, nullptr);
    const int shrunk = preview->FontIndex();
    EXPECT_LT(shrunk, first);
    // Every row fits the window in the fonts reached.
    RECT client{};
    preview->GetClientRect(&client);
    EXPECT_LE(preview->Values().GetSize().cy, client.bottom);
    EXPECT_LE(preview->Values().GetSize().cx, client.right);
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[30], L"Overall 16");
    SettledScreenshot("analyser_preview_many");
    // P4's one row stays in the smaller fonts.
    Press(VK_DOWN);
    EXPECT_EQ(preview->FontIndex(), shrunk);
    EXPECT_EQ(Lines().size(), 2u);
}

// A point measured and saved in its set shows its new value when the list
// comes back, against the value it held before.
TEST_P(RoutePreviewTest, APointMeasuredInItsSetShowsItsNewValueInTheList)
{
    ASSERT_NO_FATAL_FAILURE(WriteProject());
    ASSERT_NO_FATAL_FAILURE(OpenProject());
    Press(VK_DOWN);
    Press(VK_RETURN); // M2
    Press(VK_DOWN);   // P4: 5.00 mm/s
    ASSERT_EQ(Lines(), (std::vector<std::wstring>{L"Overall", FormatNumberDefault(5.0).str() + L" " +
                                                                  Unit(k7700::DT_WIDEBAND)}));
    Press(VK_RETURN);
    ASSERT_EQ(Shown().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(Measure());
    const double expected = ExpectedRms(*Shown()[0], analysertest::kTone1Ampl, analysertest::kTone1Hz);
    Choose(1, ScreenModulAnalyser::kSaveData);
    ASSERT_FALSE(Page()->Model().IsModified());
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsItemListOpen());
    ASSERT_EQ(Page()->SecondList()->GetCurText().str(), L"P4");

    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::wstring& shown = lines[1];
    const double value = std::wcstod(shown.c_str(), nullptr);
    EXPECT_NEAR(value, expected, expected * 0.02) << sys::wide_to_utf8(shown);
    const std::wstring head = FormatNumberDefault(value).str() + L" " + Unit(k7700::DT_WIDEBAND) + L" [L";
    EXPECT_EQ(shown.substr(0, head.size()), head) << sys::wide_to_utf8(shown);
    SettledScreenshot("analyser_preview_measured");
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoutePreviewTest, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
