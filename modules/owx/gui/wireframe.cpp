/*
 * Draws a structure model as a projected wire frame into a DC's image and supplies the camera and
 * the stepping that go with it. DrawWireFrame projects the vertices once, paints the shapes in
 * layers with a QPainter, and gathers the texts, which it writes through the DC after the painter
 * has ended. CameraMatrix turns angles, scale and pixel shift into a matrix the drawing can take.
 * MouseCamera changes that shift and scale, which its callers hold, and keeps only the last drag
 * position itself. The stepping functions hold no state: NeighbourPoints makes a sorted list of
 * the kind CyclePoint walks through.
 */
#include "modules/owx/gui/wireframe.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "ui/widgets/theme.h"

namespace owx
{

namespace
{

QColor QtColour(COLORREF c)
{
    // COLORREF keeps red in the lowest byte and QRgb keeps blue there, so the channels are handed
    // over one by one.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

int Trunc(double v)
{
    // The cast cuts toward zero: 10.9 gives 10 and -0.5 gives 0. Shapes that share a point must
    // all be cut this way, or they part by a pixel.
    return static_cast<int>(v);
}

// Writes `text` with its lower left corner at (x, y).
void TextAt(CDC& dc, const std::wstring& text, int x, int y, COLORREF colour)
{
    dc.SetTextColor(colour);
    RECT r{x, y, x, y};
    // The rectangle has no size, so DT_NOCLIP is needed for anything to show; DT_NOPREFIX prints
    // an ampersand in a point's name as it is.
    dc.DrawText(text, &r, DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
}

// Places `text` just beyond the tip of an arrow, on the arrow's line: the
// box's centre lies half its size past the tip in the arrow's direction.
void TextBeyond(CDC& dc, const std::wstring& text, QPointF start, QPointF tip, COLORREF colour)
{
    const CSize size = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    double dx = tip.x() - start.x();
    double dy = tip.y() - start.y();
    const double length = std::hypot(dx, dy);
    if (length > 0.0) {
        dx /= length;
        dy /= length;
    } else {
        dx = 0.0;
        dy = -1.0; // an arrow seen end-on: the number above the point
    }
    // For a 20 by 10 text and an arrow pointing right with its tip at (130, 100), the centre is at
    // x = 130 + 10 + 2 = 142, so the text starts at 132, two pixels past the tip.
    const double cx = tip.x() + dx * (size.cx / 2.0 + 2.0);
    const double cy = tip.y() + dy * (size.cy / 2.0 + 2.0);
    dc.SetTextColor(colour);
    dc.TextOut(static_cast<int>(std::lround(cx - size.cx / 2.0)),
               static_cast<int>(std::lround(cy - size.cy / 2.0)), text);
}

// An arrow's number, kept until the painter has ended.
struct Label {
    std::wstring text;
    QPointF start, tip;
    COLORREF colour;
};

std::wstring Widen(const std::string& s)
{
    // Each byte becomes one wide character with no decoding, which is right for ASCII names.
    return std::wstring(s.begin(), s.end());
}

} // namespace

ScreenPoint ProjectDirection(const Matrix4& m, const Vec3& v)
{
    // The matrix is stored by columns; its translation, elements 12 to 14, is left out because a
    // direction has no place. Dividing by the length removes the zoom, so arrows keep their size:
    // a turned vector (3, 0, 4) gives x = 3 / 5 = 0.6, an arrow of 18 pixels.
    const double wx = m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z;
    const double wy = m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z;
    const double wz = m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z;
    const double length = std::sqrt(wx * wx + wy * wy + wz * wz);
    if (length == 0.0)
        return {};
    return {wx / length, wy / length};
}

// The frame's functions are called without a test for being set, so a caller must fill in all four
// before drawing a model with vertices and directions.
void DrawWireFrame(CDC& dc, const RECT& client, const WireFrame& f)
{
    QImage* image = dc.GetImage();
    if (image == nullptr || f.model == nullptr)
        return;
    const GraphColours& colours = theme().graph;
    const Model& model = *f.model;
    // Each vertex's name and its lower left corner, beside the last disc
    // drawn for it: a selected point drawn again enlarged shows its name
    // once, beside the larger disc (the smaller disc's name lay under it).
    std::vector<std::pair<std::wstring, QPoint>> names(model.vertices.size());
    std::vector<Label> labels;

    // Screen positions of the vertices; the first of an id is remembered.
    std::map<std::string, QPointF> at;
    // Kept by index beside the map, so that two vertices with the same id still get a disc each,
    // while edges and arrows use the first one.
    std::vector<QPointF> drawn;
    drawn.reserve(model.vertices.size());
    for (const Vertex& v : model.vertices) {
        const Vec3 p = f.matrix.Apply(f.position(v));
        drawn.emplace_back(p.x, p.y);
        at.emplace(v.id, QPointF(p.x, p.y));
    }
    auto position = [&at](const std::string& id) {
        auto it = at.find(id);
        return it == at.end() ? QPointF(0, 0) : it->second;
    };

    std::vector<std::pair<std::wstring, QPoint>> axisLabels;
    {
        // The inner block ends the painter before the DC writes to the same image, since Qt allows
        // one active painter on a device.
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(QRect(client.left, client.top, client.right - client.left, client.bottom - client.top),
                   QtColour(colours.background));

        auto disc = [&p, &names, &f, &model](size_t vertex, QPointF c, int r) {
            const int x = Trunc(c.x()), y = Trunc(c.y());
            // With radius 2 at (50, 40) the disc fills the square from (48, 38) to (52, 42) and
            // its name starts at (54, 36).
            p.drawEllipse(QRect(x - r, y - r, 2 * r, 2 * r));
            if (f.showPointNames)
                names[vertex] = {Widen(model.vertices[vertex].id), QPoint(x + 2 * r, y - 2 * r)};
        };

        p.setPen(Qt::NoPen);
        p.setBrush(QtColour(colours.vertices));
        for (size_t i = 0; i < model.vertices.size(); ++i)
            disc(i, drawn[i], f.pointRadius);

        p.setPen(QPen(QtColour(colours.edges), 1, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        for (const Edge& e : model.edges) {
            const QPointF a = position(e.a), b = position(e.b);
            p.drawLine(QPoint(Trunc(a.x()), Trunc(a.y())), QPoint(Trunc(b.x()), Trunc(b.y())));
        }

        auto arrow = [&](const Direction& d, QPointF from) {
            if (!f.arrowShown(d))
                return;
            const ScreenPoint s = ProjectDirection(f.matrix, UnitVector(d));
            const QPointF tip(from.x() + WireFrame::kArrowLength * s.x,
                              from.y() + WireFrame::kArrowLength * s.y);
            const COLORREF c = f.arrowColour(d);
            p.setPen(QPen(QtColour(c), 2, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPoint(Trunc(from.x()), Trunc(from.y())), QPoint(Trunc(tip.x()), Trunc(tip.y())));
            if (f.showLabels) {
                wchar_t text[32];
                std::swprintf(text, 32, d.id == f.referenceDirection ? L"%dR" : L"%d", d.id);
                labels.push_back({text, from, tip, c});
            }
        };
        for (const Direction& d : model.directions)
            arrow(d, position(d.vertexId));

        const QPointF origin(f.axesX, f.axesY);
        p.setPen(QPen(QtColour(colours.modelAxes), 1, Qt::SolidLine, Qt::FlatCap));
        const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const wchar_t* axisNames[3] = {L"x", L"y", L"z"};
        for (int i = 0; i < 3; ++i) {
            const ScreenPoint s = ProjectDirection(f.matrix, axes[i]);
            const QPointF tip(origin.x() + WireFrame::kArrowLength * s.x,
                              origin.y() + WireFrame::kArrowLength * s.y);
            p.drawLine(origin, tip);
            axisLabels.emplace_back(axisNames[i], QPoint(Trunc(tip.x() + 1), Trunc(tip.y() - 1)));
        }

        // From here on the layers lie over the plain picture: enlarged points first, then the
        // chosen arrows, then the cursor.
        if (f.enlargePoints) {
            p.setPen(Qt::NoPen);
            p.setBrush(QtColour(colours.selectedVertices));
            for (size_t i = 0; i < model.vertices.size(); ++i)
                if (f.enlarged.count(model.vertices[i].id))
                    disc(i, drawn[i], f.selectedPointRadius);
        }
        // The enlarged discs leave a filled brush behind, which would fill the cursor circle and
        // hide the point inside it.
        p.setBrush(Qt::NoBrush);
        for (const Direction& d : model.directions)
            if (f.onTop(d.id))
                arrow(d, position(d.vertexId));
        if (f.drawCursor && !f.cursorPoint.empty()) {
            const QPointF c = position(f.cursorPoint);
            p.setPen(QPen(QtColour(colours.suggestedVertices), 2, Qt::SolidLine));
            p.drawEllipse(QPoint(Trunc(c.x()), Trunc(c.y())), WireFrame::kCursorRadius,
                          WireFrame::kCursorRadius);
        }
    }

    // Texts through the DC in the view's font.
    CFont* before = f.font != nullptr ? dc.SelectObject(f.font) : nullptr;
    // Without this each text would paint a background box over the drawing.
    dc.SetBkMode(TRANSPARENT);
    for (const auto& [text, corner] : names)
        if (!text.empty())
            TextAt(dc, text, corner.x(), corner.y(), colours.vertices);
    for (const Label& l : labels)
        TextBeyond(dc, l.text, l.start, l.tip, l.colour);
    for (const auto& [text, corner] : axisLabels)
        TextAt(dc, text, corner.x(), corner.y(), colours.modelAxes);
    if (before != nullptr)
        dc.SelectObject(before);
}

Matrix4 CameraMatrix(double azimuth, double elevation, double scale, double shiftX, double shiftY, int width,
                     int height, const Vec3& c)
{
    // The last factor acts first on a point. The shift comes after the scaling, so it counts in
    // window pixels: with a 400 by 300 window and no shift, the centroid lands at (200, 150).
    Matrix4 m = Translation(shiftX + width / 2.0, shiftY + height / 2.0, 0.0);
    m = MatrixProduct(m, RotationX(elevation));
    m = MatrixProduct(m, RotationZ(azimuth));
    m = MatrixProduct(m, Scaling(scale));
    return MatrixProduct(m, Translation(-c.x, -c.y, -c.z));
}

void MouseCamera::Down(CWnd& window, CPoint point)
{
    // The capture keeps the drag going outside the window and also serves as the sign that a drag
    // is on, which Move and Up test.
    window.SetCapture();
    lastX_ = point.x;
    lastY_ = point.y;
}

void MouseCamera::Up(CWnd& window)
{
    if (CWnd::GetCapture() == &window)
        ::ReleaseCapture();
}

bool MouseCamera::Move(CWnd& window, CPoint point, double& shiftX, double& shiftY)
{
    if (CWnd::GetCapture() != &window)
        return false;
    shiftX += point.x - lastX_;
    shiftY += point.y - lastY_;
    // The position is renewed on each move, so that only the step since the last one is added to
    // the shift.
    lastX_ = point.x;
    lastY_ = point.y;
    return true;
}

void MouseCamera::Wheel(CWnd& window, short delta, CPoint screenPoint, double& scale, double& shiftX,
                        double& shiftY)
{
    constexpr double kWheelStep = 1.2;
    POINT p{screenPoint.x, screenPoint.y};
    window.ScreenToClient(&p);
    RECT client;
    window.GetClientRect(&client);
    const int dx = p.x - (client.left + client.right) / 2;
    const int dy = p.y - (client.top + client.bottom) / 2;
    const double f = delta > 0 ? kWheelStep : 1.0 / kWheelStep;
    scale *= f;
    // The shift is scaled about the pointer's offset from the centre. With the pointer 100 pixels
    // right of it, no shift and f = 1.2, the shift becomes (0 - 100) * 1.2 + 100 = -20; the point
    // that was at 100 moves to 120 - 20 = 100.
    shiftX = (shiftX - dx) * f + dx;
    shiftY = (shiftY - dy) * f + dy;
}

std::vector<std::string> NeighbourPoints(const Model& model, const std::string& point,
                                         const std::function<bool(int id)>& shown)
{
    std::set<std::string> near{point};
    for (const Edge& e : model.edges) {
        if (e.a == point)
            near.insert(e.b);
        if (e.b == point)
            near.insert(e.a);
    }
    // The point itself is among the results when it has a shown direction; a neighbour without one
    // is left out. The set removes duplicates and sorts as text, so "10" comes before "2".
    std::set<std::string> result;
    for (const Direction& d : model.directions)
        if (near.count(d.vertexId) && shown(d.id))
            result.insert(d.vertexId);
    return {result.begin(), result.end()};
}

std::string CyclePoint(const std::vector<std::string>& candidates, const std::string& current, bool forward)
{
    if (candidates.empty())
        return {};
    auto it = std::find(candidates.begin(), candidates.end(), current);
    // The test for an absent point must come first, as stepping on from end() is undefined.
    if (forward)
        return it == candidates.end() || it + 1 == candidates.end() ? candidates.front() : *(it + 1);
    return it == candidates.end() || it == candidates.begin() ? candidates.back() : *(it - 1);
}

int CycleDirection(const std::set<int>& candidates, int current, bool forward)
{
    if (candidates.empty())
        return 0;
    // With {2, 5, 9}, forward from 9 gives 2, backward from 2 gives 9, and from the absent 4 both
    // ways give 2.
    auto it = candidates.find(current);
    if (it == candidates.end())
        return *candidates.begin();
    if (forward) {
        ++it;
        return it == candidates.end() ? *candidates.begin() : *it;
    }
    return it == candidates.begin() ? *candidates.rbegin() : *std::prev(it);
}

} // namespace owx
