// Plot line reduction: the reduced curve keeps every pixel column's extent,
// checked against a brute-force reduction of random curves, and the drawers
// put their lines where the pixels say.

#include "ui/widgets/plotreducer.h"

#include "platform/gui/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace
{

using Point = PolylineReducer::Point;

// Feeds the points and a far-away sentinel, which ends the last run; the
// reducer's list then holds the reduced curve (the sentinel itself is not
// appended until the next run ends).
std::vector<Point> reduce(const std::vector<Point>& curve)
{
    PlotContext context;
    PolylineReducer reducer(&context, nullptr);
    for (const Point& p : curve)
        reducer.Add(p.x, p.y);
    reducer.Add(1000000, 1000000);
    return reducer.points;
}

// Per pixel column, the lowest and highest y the polyline through the points
// covers (segments crossing a column in between are interpolated).
std::map<int, std::pair<double, double>> column_extent(const std::vector<Point>& pts)
{
    std::map<int, std::pair<double, double>> out;
    auto cover = [&](int x, double y) {
        auto [it, inserted] = out.try_emplace(x, y, y);
        if (!inserted) {
            it->second.first = std::min(it->second.first, y);
            it->second.second = std::max(it->second.second, y);
        }
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        cover(pts[i].x, pts[i].y);
        if (i == 0)
            continue;
        const Point a = pts[i - 1], b = pts[i];
        if (b.x == a.x)
            continue;
        const int step = b.x > a.x ? 1 : -1;
        for (int x = a.x + step; x != b.x; x += step)
            cover(x, a.y + double(b.y - a.y) * (x - a.x) / (b.x - a.x));
    }
    return out;
}

// Every reduced point is a point of the curve: nothing is invented.
bool all_taken_from(const std::vector<Point>& part, const std::vector<Point>& whole)
{
    return std::all_of(part.begin(), part.end(), [&](const Point& p) {
        return std::find(whole.begin(), whole.end(), p) != whole.end();
    });
}

TEST(PolylineReducer, KeepsTheExtentOfEveryColumnOfRandomCurves)
{
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        // Many samples per pixel column (x steps of 0 or 1), with flat
        // stretches that make horizontal runs, as graphs of long signals do.
        std::vector<Point> curve;
        int x = static_cast<int>(rng() % 20);
        int y = static_cast<int>(rng() % 100);
        const int n = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) {
            curve.push_back({x, y});
            if (rng() % 3 != 0)
                ++x;
            if (rng() % 4 != 0)
                y = std::clamp(y + static_cast<int>(rng() % 21) - 10, 0, 200);
        }
        const std::vector<Point> reduced = reduce(curve);
        ASSERT_FALSE(reduced.empty());
        EXPECT_EQ(column_extent(reduced), column_extent(curve));
        EXPECT_TRUE(all_taken_from(reduced, curve));
        EXPECT_EQ(reduced.front(), curve.front());
        EXPECT_EQ(reduced.back(), curve.back());
        std::map<int, int> perColumn;
        for (const Point& p : curve)
            perColumn[p.x] = 1;
        EXPECT_LE(reduced.size(), 4 * perColumn.size());
    }
}

TEST(PolylineReducer, AColumnOfManySamplesBecomesItsFirstExtremesAndLast)
{
    std::vector<Point> curve;
    std::mt19937 rng(7);
    curve.push_back({10, 50});
    for (int i = 0; i < 998; ++i)
        curve.push_back({10, 40 + static_cast<int>(rng() % 21)});
    curve.push_back({10, 40});
    curve.push_back({10, 60});
    curve.push_back({10, 45});
    curve.push_back({11, 52});
    const std::vector<Point> reduced = reduce(curve);
    EXPECT_EQ(reduced, (std::vector<Point>{{10, 50}, {10, 40}, {10, 60}, {10, 45}, {11, 52}}));
}

TEST(PolylineReducer, RepeatedPointsChangeNothing)
{
    EXPECT_EQ(reduce({{3, 4}, {3, 4}, {3, 4}, {5, 6}}), reduce({{3, 4}, {5, 6}}));
}

// Draws into a white picture with a black one-pixel pen.
struct ReducerCanvas {
    CBitmap bitmap;
    CDC dc;
    Gdiplus::Pen pen{Gdiplus::Color(255, 0, 0, 0), 1};

    ReducerCanvas()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 40, 60);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 40, 60, RGB(255, 255, 255));
    }
    bool black(int x, int y) { return dc.GetPixel(x, y) != RGB(255, 255, 255); }
};

TEST(PolylineReducer, FlushDrawsOnePolylineAndNothingForOnePoint)
{
    ReducerCanvas c;
    {
        Gdiplus::Graphics g(&c.dc);
        PlotContext context{&g};
        PolylineReducer single(&context, &c.pen);
        single.Add(20, 20);
        single.Flush();
        EXPECT_TRUE(single.points.empty());
        EXPECT_EQ(single.started, 0);
    }
    EXPECT_FALSE(c.black(20, 20));
    {
        Gdiplus::Graphics g(&c.dc);
        PlotContext context{&g};
        PolylineReducer line(&context, &c.pen);
        for (int y = 10; y <= 50; ++y)
            line.Add(5, y);
        line.Add(30, 50);
        line.Flush();
        EXPECT_EQ(context.status, Gdiplus::Ok);
    }
    EXPECT_TRUE(c.black(5, 12));
    EXPECT_TRUE(c.black(5, 30));
    EXPECT_FALSE(c.black(5, 8));
    EXPECT_TRUE(c.black(20, 50));
    EXPECT_FALSE(c.black(20, 30));
}

TEST(StemDrawer, DrawsOneStemPerColumnToItsHighestPoint)
{
    ReducerCanvas c;
    {
        Gdiplus::Graphics g(&c.dc);
        PlotContext context{&g};
        StemDrawer stems(&context, &c.pen, 55);
        EXPECT_EQ(stems.Add(5, 30), 30);
        stems.Add(5, 10);
        stems.Add(6, 50);
        stems.Flush();
        EXPECT_EQ(stems.currentX, kPlotUnset);
    }
    EXPECT_TRUE(c.black(5, 11));
    EXPECT_TRUE(c.black(5, 54));
    EXPECT_FALSE(c.black(5, 8));
    EXPECT_TRUE(c.black(6, 52));
    EXPECT_FALSE(c.black(6, 45));
    EXPECT_FALSE(c.black(7, 52));
}

} // namespace
