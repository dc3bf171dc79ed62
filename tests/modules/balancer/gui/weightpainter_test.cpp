// The correction-weight picture drawn into an image: where angle 0 lies and
// which way the angles run for each rotation and counting, the rotation
// arrows, the arc of a single weight, the trial weight's marker and legend,
// the component sectors, and the weight pictures with their fallback.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/base/ampphase.h"
#include "core/base/undef.h"
#include "kr7_test_paths.h"
#include "model/project/balancervectorset.h"
#include "modules/balancer/gui/balancermeaswnd.h"
#include "modules/balancer/gui/balancerweightpainter.h"
#include "modules/balancer/projectbalancer.h"
#include "platform/gui/gdi.h"
#include "platform/gui/textlog.h"
#include "tests/support/fixtures.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/text_check.h"
#include "tests/ui/ui_fixture.h"
#include "text/langtexts.h"
#include "ui/widgets/theme.h"

namespace
{

namespace fs = std::filesystem;

std::wstring shipped_balancer_pictures()
{
    return fs::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp/balancer")
        .lexically_normal()
        .wstring();
}

// An image with the painter's drawing in it.
class WeightCanvas
{
  public:
    WeightCanvas() : image_(360, 320, QImage::Format_RGB32)
    {
        image_.fill(Qt::white);
        dc_.AttachSurface(&image_);
    }
    ~WeightCanvas() { dc_.DeleteDC(); }
    CDC* dc() { return &dc_; }
    RECT rect() const { return RECT{0, 0, image_.width(), image_.height()}; }
    QRgb at(POINT p) const { return image_.pixel(p.x, p.y); }
    const QImage& image() const { return image_; }
    bool IsRed(POINT p) const
    {
        const QRgb c = at(p);
        return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
    }
    bool IsBackground(POINT p) const { return (at(p) & 0xFFFFFFu) == (background() & 0xFFFFFFu); }
    // Something drawn within a pixel of `p`.
    bool InkNear(POINT p) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!IsBackground(POINT{p.x + dx, p.y + dy}))
                    return true;
        return false;
    }
    void Save(const std::string& name) { uitest::save_screenshot(image_, "balancer_weight_" + name); }

  private:
    static QRgb background()
    {
        const COLORREF c = theme().Colour(2);
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }

    QImage image_;
    CDC dc_;
};

TEST(BalancerWeightPicture, AngleZeroIsUpAndTheAnglesRunWithTheRotationAsCounted)
{
    uitest::UiEnvironment env{0};
    const struct {
        const char* name;
        int rotation;
        bool against;
        bool clockwise;
        bool arrows;
    } cases[] = {
        {"rotation not known", 2, false, false, false},
        {"rotation not known, counted against", 2, true, false, false},
        {"clockwise rotation, counted with it", 0, false, true, true},
        {"counter-clockwise rotation, counted with it", 1, false, false, true},
        {"clockwise rotation, counted against it", 0, true, false, true},
        {"counter-clockwise rotation, counted against it", 1, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WeightCanvas canvas;
        BalancerWeightPainter painter(L"/nonexistent");
        painter.PaintWeight(canvas.dc(), canvas.rect(), 90.0, c.rotation, c.against, k7700::undef_value(),
                            false);
        EXPECT_EQ(painter.Clockwise(), c.clockwise);
        const POINT centre = painter.Centre();
        const POINT zero = painter.PointAt(painter.OuterRadius(), 0.0);
        EXPECT_EQ(zero.x, centre.x);
        EXPECT_EQ(zero.y, centre.y - painter.OuterRadius());
        // The weight at 90 degrees: right of the centre when the angles
        // run clockwise on the screen, else left.
        const POINT weight = painter.PointAt(painter.WeightRadius(), 90.0);
        EXPECT_EQ(weight.x > centre.x, c.clockwise);
        EXPECT_TRUE(canvas.IsRed(weight));
        // The rotation arrows on their ring at the upper left.
        EXPECT_EQ(painter.RotationArrowDrawn(), c.arrows);
        const double phi = -135.0 * M_PI / 180.0;
        const POINT onArrow{centre.x + static_cast<int>(std::lround(painter.ArrowRadius() * std::cos(phi))),
                            centre.y + static_cast<int>(std::lround(painter.ArrowRadius() * std::sin(phi)))};
        EXPECT_EQ(canvas.InkNear(onArrow), c.arrows);
        if (c.rotation == 0 && !c.against)
            canvas.Save("clockwise");
    }
}

TEST(BalancerWeightPicture, TheArcRunsFromTheZeroMarkToASingleWeight)
{
    uitest::UiEnvironment env{0};
    for (double angle : {120.0, -120.0, 240.0}) {
        SCOPED_TRACE(angle);
        const double folded = k7700::normalize_angle_180(angle);
        WeightCanvas canvas;
        BalancerWeightPainter painter(L"/nonexistent");
        painter.PaintWeight(canvas.dc(), canvas.rect(), angle, 0, false, k7700::undef_value(), true);
        EXPECT_TRUE(canvas.IsRed(painter.PointAt(painter.OuterRadius(), folded / 4.0)));
        EXPECT_FALSE(canvas.IsRed(painter.PointAt(painter.OuterRadius(), -folded / 4.0)));
        // The weight sits at the folded angle; the "Arc" text keeps clear
        // of it.
        const POINT weight = painter.PointAt(painter.WeightRadius(), folded);
        EXPECT_TRUE(canvas.IsRed(weight));
        const RECT& text = painter.ArcTextRect();
        EXPECT_LT(text.left, text.right);
        EXPECT_FALSE(text.left <= weight.x && weight.x < text.right && text.top <= weight.y &&
                     weight.y < text.bottom);
        // The text stands inside the ring, clear of its two-pixel line.
        const POINT c = painter.Centre();
        const double farthest = std::hypot(std::max(std::abs(text.left - c.x), std::abs(text.right - c.x)),
                                           std::max(std::abs(text.top - c.y), std::abs(text.bottom - c.y)));
        EXPECT_LT(farthest, painter.OuterRadius() - 1.0);
        if (angle == 120.0)
            canvas.Save("arc");
    }
    WeightCanvas canvas;
    BalancerWeightPainter painter(L"/nonexistent");
    painter.PaintWeight(canvas.dc(), canvas.rect(), 120.0, 0, false, k7700::undef_value(), false);
    EXPECT_FALSE(canvas.IsRed(painter.PointAt(painter.OuterRadius(), 30.0)));
    EXPECT_EQ(painter.ArcTextRect().left, painter.ArcTextRect().right);
}

TEST(BalancerWeightPicture, TheTrialPositionIsMarkedOutsideTheRingWithItsLegendAbove)
{
    uitest::UiEnvironment env{0};
    WeightCanvas canvas;
    BalancerWeightPainter painter(shipped_balancer_pictures());
    const RECT area = canvas.rect();
    painter.PaintWeight(canvas.dc(), area, 200.0, 1, false, 90.0, true);
    ASSERT_EQ(painter.Occupied().size(), 2u);
    const RECT marker = painter.Occupied()[0];
    const POINT tip = painter.PointAt(painter.OuterRadius() + 2, 90.0);
    EXPECT_TRUE(marker.left <= tip.x + 1 && tip.x - 1 < marker.right && marker.top <= tip.y + 1 &&
                tip.y - 1 < marker.bottom);
    // The marker lies outside the outer ring.
    const POINT centre = painter.Centre();
    const double nearest = std::hypot(std::max(marker.left - centre.x, centre.x - marker.right),
                                      std::max(marker.top - centre.y, centre.y - marker.bottom));
    EXPECT_GE(std::fabs(nearest), painter.OuterRadius());
    EXPECT_TRUE(canvas.InkNear(painter.PointAt(painter.OuterRadius() + 6, 90.0)));
    // The legend starts near the left edge, above the circle.
    const RECT legend = painter.Occupied()[1];
    EXPECT_LT(legend.left, area.left + 30);
    EXPECT_LE(legend.bottom, centre.y - painter.OuterRadius());
    EXPECT_GE(legend.top, area.top);
    canvas.Save("trial");
    // A trial weight on a labelled angle: the label moves beside the
    // marker, clear of it, of the legend and of the ring.
    struct AtLabel {
        double trial;
        int rotation;
        const wchar_t* label;
    };
    for (const AtLabel c :
         {AtLabel{0.0, 1, L"0\u00B0"}, AtLabel{0.0, 0, L"0\u00B0"}, AtLabel{90.0, 1, L"90\u00B0"}}) {
        SCOPED_TRACE(testing::Message() << c.trial << " rotation " << c.rotation);
        WeightCanvas onLabel;
        gui::DrawnTextLog texts;
        BalancerWeightPainter at(shipped_balancer_pictures());
        at.PaintWeight(onLabel.dc(), onLabel.rect(), 200.0, c.rotation, false, c.trial, true);
        ASSERT_EQ(at.Occupied().size(), 2u);
        const POINT centre = at.Centre();
        const RECT m = at.Occupied()[0];
        const QRect marker(m.left, m.top, m.right - m.left, m.bottom - m.top);
        int labels = 0;
        for (const gui::DrawnText& t : texts.On(&onLabel.image())) {
            if (t.text != c.label)
                continue;
            ++labels;
            for (const RECT& o : at.Occupied())
                EXPECT_FALSE(t.box.intersects(QRect(o.left, o.top, o.right - o.left, o.bottom - o.top)));
            const int dx = std::max({0, t.box.left() - int(centre.x), int(centre.x) - t.box.right()});
            const int dy = std::max({0, t.box.top() - int(centre.y), int(centre.y) - t.box.bottom()});
            EXPECT_GE(std::hypot(dx, dy), at.OuterRadius() + 1.0) << "on the ring";
            EXPECT_TRUE(t.box.adjusted(-4, -4, 4, 4).intersects(marker)) << "away from the marker";
        }
        EXPECT_EQ(labels, 1);
        if (c.trial == 0.0 && c.rotation == 1)
            onLabel.Save("trial_at_zero");
    }
    // Without a trial weight nothing is marked.
    BalancerWeightPainter plain(shipped_balancer_pictures());
    WeightCanvas other;
    plain.PaintWeight(other.dc(), other.rect(), 200.0, 1, false, k7700::undef_value(), false);
    EXPECT_TRUE(plain.Occupied().empty());
}

TEST(BalancerWeightPicture, ComponentSectorsShowUpToSixtyPositions)
{
    uitest::UiEnvironment env{0};
    for (int count : {4, 12, 60, 61, 90}) {
        SCOPED_TRACE(count);
        WeightCanvas canvas;
        BalancerWeightPainter painter(L"/nonexistent");
        painter.PaintComponents(canvas.dc(), canvas.rect(), 0, false, k7700::undef_value(), count, 2, 3);
        const double step = 360.0 / count;
        // The side of the first position's sector, half-way out.
        const POINT side = painter.PointAt(painter.OuterRadius() * 0.5, step / 4.0);
        EXPECT_EQ(canvas.InkNear(side), count <= 60);
        EXPECT_TRUE(canvas.IsRed(painter.PointAt(painter.WeightRadius(), step)));
        EXPECT_TRUE(canvas.IsRed(painter.PointAt(painter.WeightRadius(), 2 * step)));
        if (count == 12)
            canvas.Save("components");
    }
}

// The box of the rotation text in a component picture of `count` positions
// (none marked), with its pixels.
QImage rotation_text_in_components(int count, QRect& box)
{
    WeightCanvas canvas;
    gui::DrawnTextLog log;
    BalancerWeightPainter painter(L"/nonexistent");
    painter.PaintComponents(canvas.dc(), canvas.rect(), 0, false, k7700::undef_value(), count, 0, 0);
    const std::wstring rot = lang::BalancerBasicDlg::Rot().c_str();
    for (const gui::DrawnText& t : log.On(&canvas.image()))
        if (t.text == rot) {
            box = t.box;
            return canvas.image().copy(t.box);
        }
    box = QRect();
    return QImage();
}

TEST(BalancerWeightPicture, TheRotationTextAtTheCentreIsNotCrossedByTheSectors)
{
    uitest::UiEnvironment env{0};
    // Without positions the text stands alone below the inner ring.
    QRect alone;
    const QImage plain = rotation_text_in_components(0, alone);
    ASSERT_FALSE(alone.isEmpty()) << "no rotation text drawn";
    // Sectors straight below the centre (the positions at 180 degrees) run
    // through the text's place; it shows as it does alone.
    for (int count : {4, 12, 36}) {
        SCOPED_TRACE(count);
        QRect box;
        const QImage text = rotation_text_in_components(count, box);
        ASSERT_EQ(box, alone);
        EXPECT_TRUE(text == plain) << "lines cross the rotation text";
    }
}

TEST(BalancerWeightPicture, TheShippedWeightPictureIsDrawnAndAFilledCircleWithoutIt)
{
    uitest::UiEnvironment env{0};
    for (bool shipped : {true, false}) {
        SCOPED_TRACE(shipped);
        WeightCanvas canvas;
        BalancerWeightPainter painter(shipped ? shipped_balancer_pictures() : std::wstring(L"/nonexistent"));
        painter.PaintTwoWeights(canvas.dc(), canvas.rect(), 30.0, -60.0, 0, false, k7700::undef_value());
        EXPECT_EQ(painter.WeightPictureLoaded(), shipped);
        for (double angle : {30.0, -60.0}) {
            // The picture's hub is dark, the fallback circle red all over.
            const POINT at = painter.PointAt(painter.WeightRadius(), angle);
            EXPECT_EQ(canvas.IsRed(at), !shipped);
            EXPECT_FALSE(canvas.IsBackground(at));
        }
        if (shipped)
            canvas.Save("two_weights");
    }
}

TEST(BalancerWeightPicture, ASmallAngleKeepsItsArcUnmarked)
{
    uitest::UiEnvironment env{0};
    k7700::ProjectBalancer project;
    k7700::BalancerRecord& record = project.GetRecord();
    record.rotor_kind = 1;
    record.correction_radius1 = 150.0;
    for (double angle : {5.0, 40.0}) {
        SCOPED_TRACE(angle);
        k7700::BalancerCorrection c;
        c.mass = 12.0;
        c.angle = angle;
        WeightCanvas canvas;
        BalancerMeasWnd::PaintResultPicture(canvas.dc(), canvas.rect(), c, project, 0, true);
        // The same layout, for its geometry.
        WeightCanvas scratch;
        BalancerWeightPainter geometry(L"/nonexistent");
        geometry.Setup(scratch.dc(), scratch.rect(), project.GetViewRotation(0),
                       record.angles_against_rotation != 0);
        EXPECT_EQ(canvas.IsRed(geometry.PointAt(geometry.OuterRadius(), angle / 2.0)), angle >= 10.0);
    }
}

// The runs' labels in the vector pictures: each where no label drawn before
// stands (a run close by, the scale's "0" at the centre, an angle's), in the
// live graph with its axes and in the vector diagram with its angle ticks.
// Runs close together: the initial run and both trial runs near 10 mm/s at
// 0 degrees, the correction run at the centre.
TEST(BalancerVectorPicture, RunLabelsStandClearOfEachOtherAndOfTheDiagramsLabels)
{
    uitest::UiEnvironment env{0};
    k7700::BalancerVectorSet vectors;
    vectors.Init(1, k7700::units::mm_s, 0);
    for (const auto& [x, y] : {std::pair{9.0, 0.0}, {9.6, -0.6}, {9.3, -0.2}, {0.1, 0.0}})
        vectors.AddPoint(0, x, y);
    for (const bool diagram : {false, true}) {
        SCOPED_TRACE(diagram ? "vector diagram" : "live graph");
        WeightCanvas canvas;
        gui::DrawnTextLog log;
        BalancerMeasWnd::PaintRunsPolar(canvas.dc(), canvas.rect(), vectors, 0, 3, 10.0, false, L"mm/s",
                                        nullptr, 2, nullptr, diagram);
        const std::vector<gui::DrawnText> texts = log.On(&canvas.image());
        std::vector<std::wstring> runs;
        for (const gui::DrawnText& t : texts)
            if (t.text == L"IR" || t.text.starts_with(L"TR") || t.text.starts_with(L"CR"))
                runs.push_back(t.text);
        EXPECT_EQ(runs, (std::vector<std::wstring>{L"IR", L"TR1", L"TR2", L"CR1"}));
        std::vector<std::string> overlaps;
        for (const std::string& f : uitest::text_faults(texts, {}, false))
            if (f.find(" overlaps ") != std::string::npos)
                overlaps.push_back(f);
        EXPECT_EQ(uitest::joined_faults(overlaps), "");
    }
}

} // namespace
