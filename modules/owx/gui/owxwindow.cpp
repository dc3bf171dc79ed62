/*
 * Draws the structure model and holds what the picture depends on: camera, selection, cursor
 * point, display flags and animation clock. A paint builds a WireFrame from that state, with
 * callbacks that give each vertex its displaced position and each arrow its visibility and colour.
 * Two timers drive it through OnTimer: one flips the blink phase, the other advances the time from
 * which displacements are computed. Selection and cursor are separate: NextPoint and PrevPoint
 * move the cursor alone, and SetSelection brings it to the point of the first direction accepted.
 */
#include "modules/owx/gui/owxwindow.h"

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
    // The timers belong to the window, so they are stopped while its handle still exists.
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
        // UpdateWindow paints before it returns, so callers must have finished changing the state
        // when they come here. Without a window the state changes alone.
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
        // Without directions the selection holds the placeholder 0, so it is not empty, while the
        // empty cursor point makes NextDirection and PrevDirection give up.
        selection = {0};
        cursorPoint.clear();
    } else {
        selection = {model.directions.front().id};
        cursorPoint = model.directions.front().vertexId;
    }
    if (model.hasCamera) {
        // A camera in the model replaces the current one as a whole, its azimuth with the sign
        // turned round. A model without one leaves the camera where the user had it.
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
    // A radius of 0, as with a single vertex, gives nothing to scale by; the camera then stays as
    // it is.
    if (r > 0.0) {
        RECT client{0, 0, width, height};
        if (m_hWnd)
            GetClientRect(&client);
        const int cw = client.right - client.left;
        const int ch = client.bottom - client.top;
        // The smaller side of the client area must hold the model's diameter, less a margin for
        // the vibration of at most a fifth. With a client of 400 x 300, a radius of 100 and a
        // factor of 0.2 the scale is 0.8 * 300 / 200 = 1.2.
        scale = (1.0 - std::min(vibrationFactor, 0.2)) * std::min(cw, ch) / (2.0 * r);
        // The centroid is projected with the new scale, and the shift is corrected by its distance
        // from the middle of the client area. This holds even when width and height differ from
        // the present client size, as the error is measured rather than assumed.
        const Vec3 p = GetViewMatrix().Apply(c);
        shiftX += cw / 2.0 - p.x;
        shiftY += ch / 2.0 - p.y;
    }
    Repaint();
}

void OwxWindow::SetVibrationScale(double v)
{
    // A scale of 0.5 gives 0.1. FitToWindow keeps the same fraction of the window free, so this is
    // set before fitting.
    vibrationFactor = 0.2 * std::clamp(v, 0.0, 1.0);
}

void OwxWindow::Zoom(double factor)
{
    scale *= factor;
    // The shifts grow with the scale so that what lies at the window centre stays there: a shift
    // of 30 becomes 45 at a factor of 1.5.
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
        // Ids that are hidden are passed over, and unknown ones find no match in the loop below.
        // If none is left, selection and cursor stay as they were and the result is false.
        if (!IsDirectionShown(id))
            continue;
        for (const Direction& d : model.directions) {
            if (d.id != id)
                continue;
            if (!taken) {
                // The old selection is dropped at the first accepted id, not before. A caller may
                // pass back the result of GetSelection because that is a copy; a reference to the
                // member itself would be emptied here while it is being read.
                selection.clear();
                cursorPoint = d.vertexId;
                taken = true;
            }
            // Keeps a number given twice, or used by two directions of the model, from entering
            // the selection twice.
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
    // Any selected direction at the cursor point is enough to be on the selection. With no
    // directions in the model nothing matches and the result is true.
    for (int id : selection)
        for (const Direction& d : model.directions)
            if (d.id == id && d.vertexId == cursorPoint)
                return false;
    return true;
}

bool OwxWindow::SelectCursorPoint()
{
    // The first shown direction in the model's order wins. While arrows are switched off none
    // counts as shown, so the selection stays and the result is false.
    for (const Direction& d : model.directions)
        if (d.vertexId == cursorPoint && IsDirectionShown(d.id))
            return SetSelection({d.id});
    return false;
}

bool OwxWindow::SetCursorPoint(const std::string& point)
{
    // A point is accepted if at least one direction is attached to it. The picture is not redrawn
    // here.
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
    // The candidates are the neighbours of the first selected direction's point, not of the
    // cursor. Repeated steps therefore go round the same neighbours until a new selection moves
    // the base.
    const std::vector<std::string> candidates = GetNeighbourPoints(GetPointOfDirection(selection.front()));
    if (candidates.empty())
        return false;
    cursorPoint = CyclePoint(candidates, cursorPoint, true);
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
    cursorPoint = CyclePoint(candidates, cursorPoint, false);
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
    // The step starts from the first selected direction but stays among those shown at the cursor
    // point. A selection of several directions shrinks to the one found.
    return SetSelection({CycleDirection(shown, selection.front(), true)});
}

bool OwxWindow::PrevDirection()
{
    if (selection.empty() || cursorPoint.empty())
        return false;
    const std::set<int> shown = GetShownDirectionsOfPoint(cursorPoint);
    if (shown.empty())
        return false;
    return SetSelection({CycleDirection(shown, selection.front(), false)});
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
    // An earlier timer is ended first. IsAnimating reads the timer id, so without a window the
    // animation does not count as started.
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
    // Cleared even when the window is gone, because a nonzero id means "animating" to the rest of
    // the class.
    animationTimer = 0;
}

void OwxWindow::OnAnimationTick()
{
    // Twenty ticks of 50 ms show one period, about a second on the screen whatever the real
    // frequency. A period of 0.02 s advances the clock by 0.001 s a tick.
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
    // Selection and direction stepping follow this rule. The arrows are drawn by the separate rule
    // in DrawScene, so a change here does not change the picture by itself.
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
    return NeighbourPoints(model, point, [this](int id) { return IsDirectionShown(id); });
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
    return CameraMatrix(azimuth, elevation, scale, shiftX, shiftY, width, height, GetCentroid());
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
    // A factor of 0 leaves the vertex at rest, so the displacement need not be worked out.
    const Vec3 d = f != 0.0 ? GetDisplacement(v.id) : Vec3{};
    const Vec3 p = GetViewMatrix().Apply({v.x + f * d.x, v.y + f * d.y, v.z + f * d.z});
    return {p.x, p.y};
}

ScreenPoint OwxWindow::ProjectDirection(const Vec3& v) const
{
    return owx::ProjectDirection(GetViewMatrix(), v);
}

// ---- drawing -------------------------------------------------------------------

void OwxWindow::DrawScene(CDC& dc, const RECT& client) const
{
    WireFrame f;
    f.model = &model;
    f.matrix = GetViewMatrix();
    // Taken once and captured by the callback, so all vertices of one picture are displaced with
    // the same factor.
    const double factor = GetAmplitudeFactor();
    f.position = [this, factor](const Vertex& v) {
        const Vec3 d = factor != 0.0 ? GetDisplacement(v.id) : Vec3{};
        return Vec3{v.x + factor * d.x, v.y + factor * d.y, v.z + factor * d.z};
    };
    // A selected direction hidden as measured, and an unmeasured one in the
    // dark half of its blink, are left out; a measured one that is not
    // selected stays even while measured ones are hidden.
    f.arrowShown = [this](const Direction& d) {
        if (!showDirections)
            return false;
        if (IsSelected(d.id) && hideMeasured && IsMeasured(d.id))
            return false;
        return !(blinkUnmeasured && !IsMeasured(d.id) && blinkPhase);
    };
    f.arrowColour = [this](const Direction& d) {
        const GraphColours& c = theme().graph;
        return IsSelected(d.id) ? c.selectedDirs : IsMeasured(d.id) ? c.measuredDirs : c.dirs;
    };
    f.onTop = [this](int id) { return IsSelected(id); };
    f.enlargePoints = !IsAnimating();
    f.enlarged = GetSelectedPoints();
    f.showLabels = showLabels;
    f.showPointNames = showPointNames;
    f.pointRadius = pointRadius;
    f.selectedPointRadius = selectedPointRadius;
    f.referenceDirection = referenceDirection;
    f.cursorPoint = cursorPoint;
    // The circle shows in the half of the blink in which unmeasured arrows are visible too, and is
    // left out while the shape moves.
    f.drawCursor = !IsAnimating() && !blinkPhase;
    f.axesX = client.right - 50;
    f.axesY = client.top + 50;
    f.font = &theme().fontGraph;
    DrawWireFrame(dc, client, f);
}

void OwxWindow::OnPaint()
{
    DoubleBufPaintDC dc(this);
    DrawScene(dc, dc.clientRect);
}

void OwxWindow::OnTimer(UINT_PTR id)
{
    // A timer message already queued can still arrive after KillTimer. Without the second test it
    // would move the clock on after StopAnimation has set it to 0.
    if (id == kAnimationTimer && animationTimer != 0) {
        OnAnimationTick();
    } else if (id == kBlinkTimer) {
        // Two ticks of 250 ms make one full blink. This steady repaint also shows a change made by
        // SetBlinking, which does not redraw.
        blinkPhase = !blinkPhase;
        Repaint();
    } else {
        CWnd::OnTimer(id);
    }
}

void OwxWindow::OnLButtonDown(UINT, CPoint point)
{
    mouse_.Down(*this, point);
}

void OwxWindow::OnLButtonUp(UINT, CPoint)
{
    mouse_.Up(*this);
}

void OwxWindow::OnMouseMove(UINT, CPoint point)
{
    // The shifts are handed over by reference and changed in place; the result tells whether a
    // redraw is needed.
    if (mouse_.Move(*this, point, shiftX, shiftY))
        Repaint();
}

BOOL OwxWindow::OnMouseWheel(UINT, short delta, CPoint point)
{
    MouseCamera::Wheel(*this, delta, point, scale, shiftX, shiftY);
    Repaint();
    return TRUE;
}

} // namespace owx
