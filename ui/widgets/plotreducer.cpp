#include "ui/widgets/plotreducer.h"

#include <algorithm>

int StemDrawer::Add(int x, int y)
{
    if (x != currentX) {
        if (currentX != kPlotUnset)
            context->Keep(context->graphics->DrawLine(pen, currentX, baseY, currentX, topY));
        topY = kPlotUnset;
        currentX = x;
    }
    if (y < topY)
        topY = y;
    return y;
}

void StemDrawer::Flush()
{
    if (currentX != kPlotUnset && topY != kPlotUnset)
        context->Keep(context->graphics->DrawLine(pen, currentX, baseY, currentX, topY));
    currentX = kPlotUnset;
    topY = kPlotUnset;
}

void PolylineReducer::AddPoint(int x, int y)
{
    const Point p{x, y};
    if (points.empty() || points.back() != p)
        points.push_back(p);
}

void PolylineReducer::EmitRun()
{
    AddPoint(firstX, firstY);
    AddPoint(minX, minY);
    AddPoint(maxX, maxY);
    AddPoint(lastX, lastY);
}

void PolylineReducer::Add(int x, int y)
{
    if (x == lastX && minX == maxX) {
        if (y == lastY)
            return;
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        lastX = x;
        lastY = y;
        return;
    }
    if (y == lastY && minY == maxY) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        lastX = x;
        lastY = y;
        return;
    }
    if (started) {
        EmitRun();
    } else {
        AddPoint(x, y);
        started = 1;
    }
    firstX = lastX = minX = maxX = x;
    firstY = lastY = minY = maxY = y;
}

void PolylineReducer::Flush()
{
    if (started)
        EmitRun();
    if (points.size() >= 2) {
        std::vector<Gdiplus::Point> line;
        line.reserve(points.size());
        for (const Point& p : points)
            line.emplace_back(p.x, p.y);
        context->Keep(context->graphics->DrawLines(pen, line.data(), static_cast<int>(line.size())));
    }
    points.clear();
    lastX = lastY = firstX = firstY = kPlotUnset;
    started = 0;
}
