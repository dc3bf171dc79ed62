#include "modules/owx/gui/owxwindow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gui/gdi.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/doublebufpaintdc.h"
#include "ui/widgets/theme.h"

namespace owx
{

namespace
{

constexpr double kWheelStep = 1.2;

QColor Colour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

int Trunc(double v)
{
    return static_cast<int>(v);
}

// Writes `text` with its lower left corner at (x, y).
void TextAt(CDC& dc, const std::wstring& text, int x, int y, COLORREF colour)
{
    dc.SetTextColor(colour);
    RECT r{x, y, x, y};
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
    const double cx = tip.x() + dx * (size.cx / 2.0 + 2.0);
    const double cy = tip.y() + dy * (size.cy / 2.0 + 2.0);
    dc.SetTextColor(colour);
    dc.TextOut(static_cast<int>(std::lround(cx - size.cx / 2.0)),
               static_cast<int>(std::lround(cy - size.cy / 2.0)), text);
}

struct Label {
    std::wstring text;
    QPointF start, tip;
    COLORREF colour;
};

std::wstring Widen(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

} // namespace

OwxWindow::OwxWindow(CWnd* parent, const RECT& rect)
{
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, 0);
    if (m_hWnd)
        blinkTimer = SetTimer(kBlinkTimer, kBlinkMs);
}

OwxWindow::~OwxWindow()
{
    KillAnimationTimer();
    if (m_hWnd) {
        if (blinkTimer != 0)
            KillTimer(blinkTimer);
        DestroyWindow();
    }
}

void OwxWindow::Repaint()
{
    if (m_hWnd) {
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
    }
}

// ---- model and camera --------------------------------------------------------

void OwxWindow::LoadGeometry(const std::wstring& path)
{
    SetModel(TryLoadModel(path));
}

void OwxWindow::SetModel(const Model& m)
{
    model = m;
    if (model.directions.empty()) {
        selection = {0};
        cursorPoint.clear();
    } else {
        selection = {model.directions.front().id};
        cursorPoint = model.directions.front().vertexId;
    }
    if (model.hasCamera) {
        azimuth = -model.cameraAzimuth;
        elevation = model.cameraElevation;
        scale = model.cameraScale;
        shiftX = model.cameraShiftX;
        shiftY = model.cameraShiftY;
    }
    Repaint();
}

void OwxWindow::FitToWindow()
{
    if (model.vertices.empty())
        return;
    const Vec3 c = GetCentroid();
    const double r = GetRadius(c);
    if (r > 0.0) {
        RECT client{0, 0, width, height};
        if (m_hWnd)
            GetClientRect(&client);
        const int cw = client.right - client.left;
        const int ch = client.bottom - client.top;
        scale = (1.0 - std::min(vibrationFactor, 0.2)) * std::min(cw, ch) / (2.0 * r);
        const Vec3 p = GetViewMatrix().Apply(c);
        shiftX += cw / 2.0 - p.x;
        shiftY += ch / 2.0 - p.y;
    }
    Repaint();
}

void OwxWindow::SetVibrationScale(double v)
{
    vibrationFactor = 0.2 * std::clamp(v, 0.0, 1.0);
}

void OwxWindow::Zoom(double factor)
{
    scale *= factor;
    shiftX *= factor;
    shiftY *= factor;
    Repaint();
}

void OwxWindow::Pan(double dx, double dy)
{
    shiftX += dx;
    shiftY += dy;
    Repaint();
}

void OwxWindow::Rotate(double dAzimuth, double dElevation)
{
    azimuth += dAzimuth;
    elevation += dElevation;
    Repaint();
}

// ---- selection and navigation -----------------------------------------------

bool OwxWindow::SetSelection(const std::vector<int>& ids)
{
    bool taken = false;
    for (int id : ids) {
        if (!IsDirectionShown(id))
            continue;
        for (const Direction& d : model.directions) {
            if (d.id != id)
                continue;
            if (!taken) {
                selection.clear();
                cursorPoint = d.vertexId;
                taken = true;
            }
            if (std::find(selection.begin(), selection.end(), id) == selection.end())
                selection.push_back(id);
        }
    }
    if (taken)
        Repaint();
    return taken;
}

bool OwxWindow::IsCursorOffSelection() const
{
    for (int id : selection)
        for (const Direction& d : model.directions)
            if (d.id == id && d.vertexId == cursorPoint)
                return false;
    return true;
}

bool OwxWindow::SelectCursorPoint()
{
    for (const Direction& d : model.directions)
        if (d.vertexId == cursorPoint && IsDirectionShown(d.id))
            return SetSelection({d.id});
    return false;
}

bool OwxWindow::SetCursorPoint(const std::string& point)
{
    for (const Direction& d : model.directions)
        if (d.vertexId == point) {
            cursorPoint = point;
            return true;
        }
    return false;
}

bool OwxWindow::NextPoint()
{
    if (selection.empty())
        return false;
    const std::vector<std::string> candidates = GetNeighbourPoints(GetPointOfDirection(selection.front()));
    if (candidates.empty())
        return false;
    auto it = std::find(candidates.begin(), candidates.end(), cursorPoint);
    if (it == candidates.end() || it + 1 == candidates.end())
        cursorPoint = candidates.front();
    else
        cursorPoint = *(it + 1);
    Repaint();
    return true;
}

bool OwxWindow::PrevPoint()
{
    if (selection.empty())
        return false;
    const std::vector<std::string> candidates = GetNeighbourPoints(GetPointOfDirection(selection.front()));
    if (candidates.empty())
        return false;
    auto it = std::find(candidates.begin(), candidates.end(), cursorPoint);
    if (it == candidates.end() || it == candidates.begin())
        cursorPoint = candidates.back();
    else
        cursorPoint = *(it - 1);
    Repaint();
    return true;
}

bool OwxWindow::NextDirection()
{
    if (selection.empty() || cursorPoint.empty())
        return false;
    const std::set<int> shown = GetShownDirectionsOfPoint(cursorPoint);
    if (shown.empty())
        return false;
    const std::vector<int> candidates(shown.begin(), shown.end());
    auto it = std::find(candidates.begin(), candidates.end(), selection.front());
    const int chosen =
        (it == candidates.end() || it + 1 == candidates.end()) ? candidates.front() : *(it + 1);
    return SetSelection({chosen});
}

bool OwxWindow::PrevDirection()
{
    if (selection.empty() || cursorPoint.empty())
        return false;
    const std::set<int> shown = GetShownDirectionsOfPoint(cursorPoint);
    if (shown.empty())
        return false;
    const std::vector<int> candidates(shown.begin(), shown.end());
    auto it = std::find(candidates.begin(), candidates.end(), selection.front());
    int chosen = 0;
    if (it == candidates.end())
        chosen = candidates.front();
    else if (it == candidates.begin())
        chosen = candidates.back();
    else
        chosen = *(it - 1);
    return SetSelection({chosen});
}

// ---- display flags ------------------------------------------------------------

void OwxWindow::SetHidingMeasured(bool on)
{
    hideMeasured = on;
    Repaint();
}

void OwxWindow::SetShowLabels(bool on)
{
    showLabels = on;
    Repaint();
}

void OwxWindow::SetShowDirections(bool on)
{
    showDirections = on;
    Repaint();
}

void OwxWindow::SetShowPointNames(bool on)
{
    showPointNames = on;
    Repaint();
}

void OwxWindow::SetPointRadius(int r)
{
    pointRadius = r;
    Repaint();
}

void OwxWindow::SetSelectedPointRadius(int r)
{
    selectedPointRadius = r;
    Repaint();
}

void OwxWindow::SetReferenceDirection(int id)
{
    referenceDirection = id;
    Repaint();
}

void OwxWindow::SetMeasuredDirections(const std::set<int>& ids)
{
    measured = ids;
    Repaint();
}

// ---- animation -----------------------------------------------------------------

void OwxWindow::SetAnimationData(const DirectionValues& data)
{
    time = 0.0;
    animationData = data;
    Repaint();
}

void OwxWindow::StartAnimation()
{
    KillAnimationTimer();
    if (m_hWnd)
        animationTimer = SetTimer(kAnimationTimer, kAnimationMs);
}

void OwxWindow::StopAnimation()
{
    KillAnimationTimer();
    time = 0.0;
    Repaint();
}

void OwxWindow::KillAnimationTimer()
{
    if (animationTimer != 0 && m_hWnd)
        KillTimer(animationTimer);
    animationTimer = 0;
}

void OwxWindow::OnAnimationTick()
{
    time += GetAnimationPeriod() / 20.0;
    Repaint();
}

void OwxWindow::SetTime(double seconds)
{
    time = seconds;
    Repaint();
}

// ---- queries ---------------------------------------------------------------------

std::string OwxWindow::GetPointOfDirection(int id) const
{
    for (const Direction& d : model.directions)
        if (d.id == id)
            return d.vertexId;
    return {};
}

std::set<std::string> OwxWindow::GetSelectedPoints() const
{
    std::set<std::string> points;
    for (const Direction& d : model.directions)
        if (IsSelected(d.id))
            points.insert(d.vertexId);
    return points;
}

std::vector<Vertex> OwxWindow::GetPointsNamed(const std::set<std::string>& ids) const
{
    std::vector<Vertex> found;
    for (const Vertex& v : model.vertices)
        if (ids.count(v.id))
            found.push_back(v);
    return found;
}

bool OwxWindow::IsSelected(int id) const
{
    return std::find(selection.begin(), selection.end(), id) != selection.end();
}

bool OwxWindow::IsDirectionShown(int id) const
{
    return showDirections && !(hideMeasured && IsMeasured(id));
}

std::set<int> OwxWindow::GetShownDirectionsOfPoint(const std::string& point) const
{
    std::set<int> ids;
    for (const Direction& d : model.directions)
        if (d.vertexId == point && IsDirectionShown(d.id))
            ids.insert(d.id);
    return ids;
}

std::vector<std::string> OwxWindow::GetNeighbourPoints(const std::string& point) const
{
    std::set<std::string> near{point};
    for (const Edge& e : model.edges) {
        if (e.a == point)
            near.insert(e.b);
        if (e.b == point)
            near.insert(e.a);
    }
    std::set<std::string> result;
    for (const Direction& d : model.directions)
        if (near.count(d.vertexId) && IsDirectionShown(d.id))
            result.insert(d.vertexId);
    return {result.begin(), result.end()};
}

Vec3 OwxWindow::GetDisplacement(const std::string& point) const
{
    return owx::GetDisplacement(model, animationData, point, time);
}

Vec3 OwxWindow::GetCentroid() const
{
    return owx::GetCentroid(model);
}

double OwxWindow::GetRadius(const Vec3& point) const
{
    return GetLargestDistance(model, point);
}

Matrix4 OwxWindow::GetViewMatrix() const
{
    const Vec3 c = GetCentroid();
    Matrix4 m = Translation(shiftX + width / 2.0, shiftY + height / 2.0, 0.0);
    m = MatrixProduct(m, RotationX(elevation));
    m = MatrixProduct(m, RotationZ(azimuth));
    m = MatrixProduct(m, Scaling(scale));
    return MatrixProduct(m, Translation(-c.x, -c.y, -c.z));
}

double OwxWindow::GetAmplitudeFactor() const
{
    return owx::GetAmplitudeFactor(model, animationData, vibrationFactor);
}

double OwxWindow::GetAnimationPeriod() const
{
    return owx::GetAnimationPeriod(model, animationData);
}

ScreenPoint OwxWindow::ProjectVertex(const Vertex& v) const
{
    const double f = GetAmplitudeFactor();
    const Vec3 d = f != 0.0 ? GetDisplacement(v.id) : Vec3{};
    const Vec3 p = GetViewMatrix().Apply({v.x + f * d.x, v.y + f * d.y, v.z + f * d.z});
    return {p.x, p.y};
}

ScreenPoint OwxWindow::ProjectDirection(const Vec3& v) const
{
    const Matrix4 m = GetViewMatrix();
    const double wx = m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z;
    const double wy = m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z;
    const double wz = m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z;
    const double length = std::sqrt(wx * wx + wy * wy + wz * wz);
    if (length == 0.0)
        return {};
    return {wx / length, wy / length};
}

// ---- drawing -------------------------------------------------------------------

void OwxWindow::DrawScene(CDC& dc, const RECT& client) const
{
    const GraphColours& colours = theme().graph;
    const Matrix4 m = GetViewMatrix();
    const double f = GetAmplitudeFactor();
    const bool animating = IsAnimating();
    std::vector<std::pair<std::wstring, QPoint>> names; // point names, lower left corners
    std::vector<Label> labels;

    // Screen positions of the (displaced) vertices, the first of an id kept.
    std::map<std::string, QPointF> at;
    std::vector<QPointF> drawn;
    drawn.reserve(model.vertices.size());
    for (const Vertex& v : model.vertices) {
        const Vec3 d = f != 0.0 ? GetDisplacement(v.id) : Vec3{};
        const Vec3 p = m.Apply({v.x + f * d.x, v.y + f * d.y, v.z + f * d.z});
        drawn.emplace_back(p.x, p.y);
        at.emplace(v.id, QPointF(p.x, p.y));
    }
    auto position = [&at](const std::string& id) {
        auto it = at.find(id);
        return it == at.end() ? QPointF(0, 0) : it->second;
    };

    QImage* image = dc.GetImage();
    if (image == nullptr)
        return;
    {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(QRect(client.left, client.top, client.right - client.left, client.bottom - client.top),
                   Colour(colours.background));

        auto disc = [&p, &names, this](const std::string& id, QPointF c, int r) {
            const int x = Trunc(c.x()), y = Trunc(c.y());
            p.drawEllipse(QRect(x - r, y - r, 2 * r, 2 * r));
            if (showPointNames)
                names.emplace_back(Widen(id), QPoint(x + 2 * r, y - 2 * r));
        };

        // Points.
        p.setPen(Qt::NoPen);
        p.setBrush(Colour(colours.vertices));
        for (size_t i = 0; i < model.vertices.size(); ++i)
            disc(model.vertices[i].id, drawn[i], pointRadius);

        // Edges.
        p.setPen(QPen(Colour(colours.edges), 1, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        for (const Edge& e : model.edges) {
            const QPointF a = position(e.a), b = position(e.b);
            p.drawLine(QPoint(Trunc(a.x()), Trunc(a.y())), QPoint(Trunc(b.x()), Trunc(b.y())));
        }

        // Directions: an arrow of 30 pixels in the direction's colour.
        auto arrow = [&](const Direction& d, QPointF from) {
            if (!showDirections)
                return;
            const bool selected = IsSelected(d.id);
            const bool isMeasured = IsMeasured(d.id);
            if (selected && hideMeasured && isMeasured)
                return;
            if (blinkUnmeasured && !isMeasured && blinkPhase)
                return;
            const ScreenPoint s = ProjectDirection(UnitVector(d));
            const QPointF tip(from.x() + kArrowLength * s.x, from.y() + kArrowLength * s.y);
            const COLORREF c = selected     ? colours.selectedDirs
                               : isMeasured ? colours.measuredDirs
                                            : colours.dirs;
            p.setPen(QPen(Colour(c), 2, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPoint(Trunc(from.x()), Trunc(from.y())), QPoint(Trunc(tip.x()), Trunc(tip.y())));
            if (showLabels) {
                wchar_t text[32];
                std::swprintf(text, 32, d.id == referenceDirection ? L"%dR" : L"%d", d.id);
                labels.push_back({text, from, tip, c});
            }
        };
        for (const Direction& d : model.directions)
            arrow(d, position(d.vertexId));

        // Axis cross in the upper right corner.
        const QPointF origin(client.right - 50, client.top + 50);
        p.setPen(QPen(Colour(colours.modelAxes), 1, Qt::SolidLine, Qt::FlatCap));
        const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const wchar_t* axisNames[3] = {L"x", L"y", L"z"};
        std::vector<std::pair<std::wstring, QPoint>> axisLabels;
        for (int i = 0; i < 3; ++i) {
            const ScreenPoint s = ProjectDirection(axes[i]);
            const QPointF tip(origin.x() + kArrowLength * s.x, origin.y() + kArrowLength * s.y);
            p.drawLine(origin, tip);
            axisLabels.emplace_back(axisNames[i], QPoint(Trunc(tip.x() + 1), Trunc(tip.y() - 1)));
        }

        // Selected points on top, then the selected arrows, then the cursor.
        if (!animating) {
            const std::set<std::string> points = GetSelectedPoints();
            p.setPen(Qt::NoPen);
            p.setBrush(Colour(colours.selectedVertices));
            for (size_t i = 0; i < model.vertices.size(); ++i)
                if (points.count(model.vertices[i].id))
                    disc(model.vertices[i].id, drawn[i], selectedPointRadius);
        }
        p.setBrush(Qt::NoBrush);
        for (const Direction& d : model.directions)
            if (IsSelected(d.id))
                arrow(d, position(d.vertexId));
        if (!animating && !blinkPhase && !cursorPoint.empty()) {
            const QPointF c = position(cursorPoint);
            p.setPen(QPen(Colour(colours.suggestedVertices), 2, Qt::SolidLine));
            p.drawEllipse(QPoint(Trunc(c.x()), Trunc(c.y())), kCursorRadius, kCursorRadius);
        }
        p.end();

        // Texts through the DC in the graph font.
        CFont* before = dc.SelectObject(&const_cast<CFont&>(theme().fontGraph));
        dc.SetBkMode(TRANSPARENT);
        for (const auto& [text, corner] : names)
            TextAt(dc, text, corner.x(), corner.y(), colours.vertices);
        for (const Label& l : labels)
            TextBeyond(dc, l.text, l.start, l.tip, l.colour);
        for (const auto& [text, corner] : axisLabels)
            TextAt(dc, text, corner.x(), corner.y(), colours.modelAxes);
        dc.SelectObject(before);
    }
}

void OwxWindow::OnPaint()
{
    DoubleBufPaintDC dc(this);
    DrawScene(dc, dc.clientRect);
}

void OwxWindow::OnTimer(UINT_PTR id)
{
    if (id == kAnimationTimer && animationTimer != 0) {
        OnAnimationTick();
    } else if (id == kBlinkTimer) {
        blinkPhase = !blinkPhase;
        Repaint();
    } else {
        CWnd::OnTimer(id);
    }
}

void OwxWindow::OnLButtonDown(UINT, CPoint point)
{
    SetCapture();
    lastMouseX = point.x;
    lastMouseY = point.y;
}

void OwxWindow::OnLButtonUp(UINT, CPoint)
{
    if (CWnd::GetCapture() == this)
        ::ReleaseCapture();
}

void OwxWindow::OnMouseMove(UINT, CPoint point)
{
    if (CWnd::GetCapture() != this)
        return;
    shiftX += point.x - lastMouseX;
    shiftY += point.y - lastMouseY;
    lastMouseX = point.x;
    lastMouseY = point.y;
    Repaint();
}

BOOL OwxWindow::OnMouseWheel(UINT, short delta, CPoint point)
{
    POINT p{point.x, point.y};
    ScreenToClient(&p);
    RECT client;
    GetClientRect(&client);
    const int dx = p.x - (client.left + client.right) / 2;
    const int dy = p.y - (client.top + client.bottom) / 2;
    const double f = delta > 0 ? kWheelStep : 1.0 / kWheelStep;
    scale *= f;
    shiftX = (shiftX - dx) * f + dx;
    shiftY = (shiftY - dy) * f + dy;
    Repaint();
    return TRUE;
}

} // namespace owx
