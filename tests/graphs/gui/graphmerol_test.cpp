#include "graphs/gui/graphmerol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "core/base/speedlimits.h"
#include "core/io/packed.h"
#include "graphs/gui/merolicons.h"
#include "kr7_test_paths.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/ui/ui_fixture.h"
#include "text/counttexts.h"
#include "text/formatsettings.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/theme.h"

namespace
{

using k7700::MerolField;

const std::wstring kIconFolder =
    std::filesystem::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp").lexically_normal().wstring();

void put(k7700::DataBufferMerol& b, size_t offset, double value)
{
    k7700::packed::store(b.result.data() + offset, value);
}

// A fault-identification buffer; with a result of the given severities
// (machine, bearing, unbalance, looseness, misalignment, other, in the
// record's byte order) and components (unbalance, misalignment, looseness,
// other).
std::unique_ptr<k7700::DataBuffer> merol_buffer(const std::array<uint8_t, 6>* severities,
                                                std::array<double, 4> components = {1, 1, 1, 1})
{
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_MEROL));
    if (severities == nullptr)
        return buffer;
    auto& m = dynamic_cast<k7700::DataBufferMerol&>(*buffer);
    std::lock_guard guard(m.GetLock());
    for (size_t i = 0; i < 6; ++i)
        m.result[MerolField::kMachineSeverity + i] = (*severities)[i];
    put(m, MerolField::kBearingValue, 0.42);
    put(m, MerolField::kMachineValue, 0.0031);
    put(m, MerolField::kUnbalanceValue, components[0]);
    put(m, MerolField::kMisalignValue, components[1]);
    put(m, MerolField::kLoosenessValue, components[2]);
    put(m, MerolField::kOtherValue, components[3]);
    m.header.readingsDone = 1;
    m.hasRecord = 1;
    return buffer;
}

TEST(MerolIcons, TheBuiltInVectorPicturesComeInOneColour)
{
    uitest::UiEnvironment env(0);
    const COLORREF colour = RGB(40, 200, 90);
    MerolIcons icons(kIconFolder, colour);
    for (int i = 0; i < MerolIcons::kPictures; ++i) {
        SCOPED_TRACE(i);
        MemBitmap* bitmap = icons.Get(MerolIcons::Picture(i));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, MerolIcons::kVectorSize);
        std::set<COLORREF> seen;
        for (int y = 0; y < bitmap->height; ++y)
            for (int x = 0; x < bitmap->width; ++x)
                seen.insert(bitmap->GetPixel(x, y));
        EXPECT_EQ(seen, (std::set<COLORREF>{RGB(0, 0, 0), colour}));
    }
}

class MerolGraph : public testing::Test
{
  protected:
    MerolGraph() : env(0), icons(kIconFolder) {}

    void Show(std::unique_ptr<k7700::DataBuffer> b, const RECT& rect = RECT{0, 0, 640, 300})
    {
        buffer = std::move(b);
        graph = std::make_unique<CGraphMerol>();
        graph->icons = &icons;
        graph->Create(env.main(), buffer.get());
        graph->ShowAt(rect, 0);
        image = env.Screen();
    }
    COLORREF At(POINT p) const { return uitest::pixel_of(image, p.x, p.y); }
    POINT Middle(const RECT& r) const { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    int Count(const RECT& r, COLORREF colour) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += uitest::pixel_of(image, x, y) == colour;
        return n;
    }

    uitest::UiEnvironment env;
    MerolIcons icons;
    std::unique_ptr<k7700::DataBuffer> buffer;
    std::unique_ptr<CGraphMerol> graph;
    QImage image;
};

TEST_F(MerolGraph, EachLegendSquareHasTheColourOfItsSourcesSlice)
{
    // One source at a time fills the whole pie; the square beside that
    // source's display shows the same colour.
    const std::array<uint8_t, 6> severities{200, 40, 60, 90, 120, 10};
    struct Case {
        CGraphMerol::Source source;
        size_t legend; // the square beside the source's display
    };
    const Case cases[] = {{CGraphMerol::kUnbalance, 0},
                          {CGraphMerol::kLooseness, 1},
                          {CGraphMerol::kMisalignment, 2},
                          {CGraphMerol::kOther, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.source));
        std::array<double, 4> components{};
        components[size_t(c.source)] = 1.0;
        Show(merol_buffer(&severities, components));
        // Inside the pie, off the slice edges that meet at its centre.
        const RECT& pie = graph->distribution.rect;
        const COLORREF slice =
            At(POINT{(3 * pie.left + pie.right) / 4 + 2, (pie.top + 3 * pie.bottom) / 4 - 2});
        ASSERT_NE(slice, theme().graph.background);
        EXPECT_EQ(At(Middle(graph->legendRects[c.legend])), slice);
        for (size_t other = 0; other < 4; ++other)
            if (other != c.legend) {
                EXPECT_NE(At(Middle(graph->legendRects[other])), slice);
            }
    }
}

TEST_F(MerolGraph, PanelShowsLevelsValuesAndTheIsoDisplay)
{
    // Machine 255 lights all 20 bars (the last one red); unbalance 0 none.
    const std::array<uint8_t, 6> severities{255, 13, 0, 90, 120, 10};
    Show(merol_buffer(&severities));
    CGraphMerol& g = *graph;
    EXPECT_EQ(g.sizeClass, 4);
    const COLORREF red = RGB(255, 0, 0);
    EXPECT_GT(Count(g.motorDisplay.BarsRect(), red), 0);
    EXPECT_EQ(Count(g.bearingDisplay.BarsRect(), red), 0);
    // The small displays are twice their icon high, the icons are drawn in
    // the first signal colour, and the two columns do not overlap.
    const RECT u = g.unbalanceDisplay.Outer(), l = g.loosenessDisplay.Outer();
    EXPECT_GT(u.bottom - u.top, 0);
    EXPECT_LE(u.bottom, l.top);
    EXPECT_GT(Count(g.motorDisplay.IconRect(), theme().graph.signal[0].colour), 0);
    // The pie lies between the legend squares.
    EXPECT_GE(g.distribution.rect.left, g.legendRects[0].right);
    EXPECT_LE(g.distribution.rect.right, g.legendRects[2].left);
    // The motor value in mm/s, or in ips with the imperial units.
    EXPECT_NE(g.result.MachineValueText().find(L"mm/s"), std::wstring::npos);
    FormatSettings imperial = CurrentFormatSettings();
    imperial.unitsType = 1;
    ScopedFormatSettings scoped(imperial);
    Show(merol_buffer(&severities));
    EXPECT_NE(graph->result.MachineValueText().find(L"ips"), std::wstring::npos);
}

// Without its pictures (a missing picture folder) the panel keeps its rows:
// the four small displays take a text line's height and show their bars.
TEST_F(MerolGraph, WithoutPicturesTheSmallDisplaysKeepTheirRows)
{
    MerolIcons none(L"/nonexistent/merol/pictures");
    ASSERT_EQ(none.Get(MerolIcons::Unbalance), nullptr);
    const std::array<uint8_t, 6> severities{255, 13, 255, 255, 255, 255};
    buffer = merol_buffer(&severities);
    graph = std::make_unique<CGraphMerol>();
    graph->icons = &none;
    graph->Create(env.main(), buffer.get());
    graph->ShowAt(RECT{0, 0, 640, 300}, 0);
    image = env.Screen();
    CGraphMerol& g = *graph;
    const COLORREF red = RGB(255, 0, 0);
    for (const auto* display :
         {&g.unbalanceDisplay, &g.misalignmentDisplay, &g.loosenessDisplay, &g.otherDisplay}) {
        const RECT r = display->Outer();
        EXPECT_GT(r.bottom - r.top, 0);
        EXPECT_GT(Count(display->BarsRect(), red), 0);
    }
    EXPECT_LE(g.unbalanceDisplay.Outer().bottom, g.loosenessDisplay.Outer().top);
}

TEST_F(MerolGraph, WithoutAResultThePanelHasNoSlicesAndNoBars)
{
    auto empty = merol_buffer(nullptr);
    auto g = std::make_unique<CGraphMerol>();
    g->drawFrame = false;
    buffer = std::move(empty);
    graph = std::move(g);
    graph->Create(env.main(), buffer.get());
    graph->ShowAt(RECT{0, 0, 640, 300}, 0);
    image = env.Screen();
    EXPECT_TRUE(graph->HasData());
    EXPECT_TRUE(graph->distribution.angles.empty());
    // The pie is the empty circle in the background colour.
    const RECT& pie = graph->distribution.rect;
    EXPECT_EQ(At(POINT{(3 * pie.left + pie.right) / 4 + 2, (pie.top + 3 * pie.bottom) / 4 - 2}),
              theme().graph.background);
    EXPECT_EQ(Count(graph->motorDisplay.BarsRect(), RGB(0, 255, 0)), 0);
}

TEST_F(MerolGraph, ASorvuPointShowsItsResultInItsSpectraUnits)
{
    // The point's velocity spectrum is in m/s: 0.0031 m/s is 3.1 mm/s on
    // the motor display. Its acceleration spectrum is in g.
    k7700::DataCellTypeParam type = buftest::type_record(k7700::DT_SORVU_POINT);
    type.params.sorvuPoint.vel_spec.unit = k7700::Unit(k7700::UNIT_M_S, k7700::kNoPrefix);
    type.params.sorvuPoint.acc_spec.unit = k7700::Unit(k7700::UNIT_G, k7700::kNoPrefix);
    auto b = buftest::make_buffer(type);
    auto* point = dynamic_cast<k7700::DataBufferSorvu*>(b.get());
    ASSERT_NE(point, nullptr);
    {
        std::lock_guard guard(point->GetLock());
        const uint8_t severities[6] = {255, 40, 0, 90, 120, 10};
        for (size_t i = 0; i < 6; ++i)
            point->result[MerolField::kMachineSeverity + i] = severities[i];
        k7700::packed::store(point->result.data() + MerolField::kMachineValue, 0.0031);
        k7700::packed::store(point->result.data() + MerolField::kBearingValue, 0.42);
        k7700::packed::store(point->result.data() + MerolField::kUnbalanceValue, 1.0);
        point->header.readingsDone = 1;
        point->hasRecord = 1;
    }
    Show(std::move(b));
    CGraphMerol& g = *graph;
    EXPECT_EQ(g.result.MachineValueText(),
              FormatNumberDefault(3.1).str() + L" " + k7700::Unit(k7700::UNIT_M_S, 5).ToString());
    EXPECT_EQ(g.result.BearingValueText(), FormatNumberDefault(0.42).str() + L" " +
                                               k7700::Unit(k7700::UNIT_G, k7700::kNoPrefix).ToString());
    EXPECT_EQ(g.result.GetBarCounts(), (std::array<int, 6>{20, 4, 0, 10, 8, 1}));
    EXPECT_GT(Count(g.motorDisplay.BarsRect(), RGB(255, 0, 0)), 0);
    EXPECT_EQ(g.result.IsoMark(), 0);
    // The unbalance alone fills the pie: its slice is the whole circle.
    ASSERT_EQ(g.distribution.angles.size(), 4u);
    EXPECT_NEAR(g.distribution.angles[size_t(CGraphMerol::SliceOf(CGraphMerol::kUnbalance))], 2 * M_PI,
                1e-12);
}

} // namespace
