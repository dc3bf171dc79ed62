/*
 * Draws an animated wire-frame model and handles its camera, playback clock, direction selection
 * and keys. The window attaches itself to the Animation, which calls back to stop, reset and refit
 * it when the model changes. A timer advances time by the real time passed, multiplied by the
 * playback speed; each paint then samples every direction at that time and displaces the vertices.
 * Camera, parameter and flag changes take the same route: change a member, then Repaint.
 * currentDirection is the selected direction, while cursorPoint may move ahead of it until a
 * direction there is selected.
 */
#include "modules/wavanimation/gui/animationwnd.h"

#include <algorithm>

#include <cmath>

#include "platform/gui/wnddc.h"
#include "platform/sys/wintime.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "ui/widgets/doublebufpaintdc.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/texttable.h"
#include "ui/widgets/theme.h"

namespace owx
{

namespace
{

constexpr UINT_PTR kClockTimer = 1;
// Sets how often the picture is renewed, at most 20 times a second; the playback speed does not
// depend on it.
constexpr UINT kClockMs = 50;
constexpr double kZoomStep = 1.5;
constexpr double kAngleStep = 0.1;
// A quarter turn in radians.
constexpr double kDefaultElevation = 1.5707963267948966;
// Has to match the cases 0 to 3 in the four key methods and in UpdateKeyLegend.
constexpr int kArrowModes = 4;

} // namespace

AnimationWnd::AnimationWnd(CWnd* parent, const RECT& rect, Animation* animation_) : animation(animation_)
{
    using W = AnimationWnd;
    using F = void (W::*)();
    // The camera and parameter actions repeat while their key is held.
    const F actions[kActionCount] = {&W::ZoomIn,        &W::ZoomOut,          &W::MoveUp,
                                     &W::MoveDown,      &W::MoveRight,        &W::MoveLeft,
                                     &W::ElevationDown, &W::ElevationUp,      &W::AzimuthUp,
                                     &W::AzimuthDown,   &W::VibrationScaleUp, &W::VibrationScaleDown,
                                     &W::SpeedUp,       &W::SpeedDown,        &W::StartAnimation,
                                     &W::StopAnimation, &W::FitToWindow};
    // The position in the table is the action's number, so the entries must keep the order of the
    // action constants.
    for (int i = 0; i < kActionCount; ++i)
        keyActions[static_cast<size_t>(i)] =
            std::make_unique<FtionVoid<W>>(this, actions[i], i < kStartAnimation);
    // The view matrix uses this size, and FitToWindow falls back on it while there is no window.
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, 0);
    // From here on the Animation can call this view. It holds a single view pointer, so a window
    // attached later takes its place.
    if (animation != nullptr)
        animation->AttachWindow(this);
    ResetView();
}

AnimationWnd::~AnimationWnd()
{
    // Detached first, so that the Animation cannot call a view that is being destroyed.
    if (animation != nullptr)
        animation->AttachWindow(nullptr);
    timeListener = nullptr;
    KillAnimationTimer();
    DestroyWindow();
}

void AnimationWnd::KillAnimationTimer()
{
    if (animationTimer != 0 && m_hWnd)
        KillTimer(animationTimer);
    // Zero also makes OnTimer ignore a clock message that was already queued.
    animationTimer = 0;
}

void AnimationWnd::ResetView()
{
    // Animation calls this after replacing its model, when the old direction ids and the cursor
    // point may no longer exist.
    KillAnimationTimer();
    time = 0.0;
    currentDirection = 0;
    referenceDirection = 0;
    cursorPoint.clear();
    azimuth = 0.0;
    elevation = kDefaultElevation;
    scale = 1.0;
    shiftX = shiftY = 0.0;
    // The model's own camera overrides the defaults. A FitToWindow that follows replaces scale and
    // shifts but keeps the two angles.
    if (animation != nullptr && animation->GetModel().hasCamera) {
        const Model& m = animation->GetModel();
        // The model counts its azimuth in the opposite sense to the view.
        azimuth = -m.cameraAzimuth;
        elevation = m.cameraElevation;
        scale = m.cameraScale;
        shiftX = m.cameraShiftX;
        shiftY = m.cameraShiftY;
    }
}

void AnimationWnd::FitToWindow()
{
    if (animation == nullptr || animation->GetModel().IsEmpty())
        return;
    const Vec3 centre = animation->GetCentroid();
    double radius = animation->GetRadius(centre);
    if (radius == 0.0)
        radius = 1.0;
    int fontHeight = 0;
    {
        // A screen context, so the font can be measured even without a window; the block releases
        // it before the fitting starts.
        CClientDC dc(nullptr);
        CFont* before = dc.SelectObject(&theme().fontGraph);
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        dc.SelectObject(before);
        fontHeight = tm.tmHeight;
    }
    // Room for the vibration around the model and for the labels.
    const double vibrating = radius * (1.0 + animation->GetScaleFactor());
    RECT client{0, 0, width, height};
    if (m_hWnd)
        GetClientRect(&client);
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    // The smaller side decides. For 600 by 400 pixels, font height 20, radius 1 and vibration
    // scale 50 this is (400 - 100) / 3, or 100 pixels per model unit.
    scale = (std::min(cw, ch) - (2 * fontHeight + 60)) / (2.0 * vibrating);
    // Needs the new scale to be set already: the centre is projected with the old shifts, and its
    // distance from the middle of the window is added to them. A centre that lands at x 250 in a
    // width of 600 moves by 50.
    const Vec3 c = GetViewMatrix().Apply(centre);
    shiftX += cw / 2.0 - c.x;
    shiftY += ch / 2.0 - c.y;
    Repaint();
}

bool AnimationWnd::Refit()
{
    FitToWindow();
    return true;
}

bool AnimationWnd::ToggleAnimation()
{
    if (IsAnimating())
        StopAnimation();
    else
        StartAnimation();
    return true;
}

void AnimationWnd::StartAnimation()
{
    // A running timer is stopped first, so a second start only restarts the clock. The time itself
    // is not reset and playback goes on from it.
    KillAnimationTimer();
    if (m_hWnd)
        animationTimer = SetTimer(kClockTimer, kClockMs);
    // Taken at the start, so the first Tick does not count the time spent standing still.
    lastTick = sys::GetTickCount();
}

void AnimationWnd::StopAnimation()
{
    KillAnimationTimer();
    // The listener is told only if the time really moves back to 0.
    if (time != 0.0) {
        time = 0.0;
        TellTime();
    }
    Repaint();
}

void AnimationWnd::SetTime(double seconds)
{
    // Also ends the round trip when a listener sets the time it has just been told.
    if (seconds == time)
        return;
    time = seconds;
    TellTime();
    Repaint();
}

void AnimationWnd::Tick()
{
    const uint32_t now = sys::GetTickCount();
    const double speed = animation != nullptr ? animation->GetSpeedFactor() : 0.0;
    // Uses the measured interval, so late timer messages do not slow playback: 50 ms at 10 per
    // cent adds 0.005 s. The unsigned difference stays right when the tick counter wraps.
    time += static_cast<double>(now - lastTick) * speed / 1000.0;
    lastTick = now;
    Repaint();
    TellTime();
}

void AnimationWnd::TellTime()
{
    if (timeListener)
        timeListener(time);
}

void AnimationWnd::Repaint()
{
    // The background is not erased, as the double-buffered paint covers it and erasing would
    // flicker.
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
}

int AnimationWnd::PanStep() const
{
    // Integer division makes the step grow while the key is held: 10 pixels for repeat counts 0 to
    // 4, 30 for 5 to 9, 50 from 10.
    return 10 + 20 * (SoftKeyRepeatCount() / 5);
}

void AnimationWnd::ZoomIn()
{
    scale *= kZoomStep;
    // The shifts are in pixels and grow with the scale, so a panned model keeps its offset in
    // proportion to its size.
    shiftX *= kZoomStep;
    shiftY *= kZoomStep;
    Repaint();
}

void AnimationWnd::ZoomOut()
{
    scale /= kZoomStep;
    shiftX /= kZoomStep;
    shiftY /= kZoomStep;
    Repaint();
}

void AnimationWnd::MoveUp()
{
    shiftY -= PanStep();
    Repaint();
}

void AnimationWnd::MoveDown()
{
    shiftY += PanStep();
    Repaint();
}

void AnimationWnd::MoveLeft()
{
    shiftX -= PanStep();
    Repaint();
}

void AnimationWnd::MoveRight()
{
    shiftX += PanStep();
    Repaint();
}

void AnimationWnd::ElevationDown()
{
    elevation -= kAngleStep;
    Repaint();
}

void AnimationWnd::ElevationUp()
{
    elevation += kAngleStep;
    Repaint();
}

void AnimationWnd::AzimuthUp()
{
    azimuth += kAngleStep;
    Repaint();
}

void AnimationWnd::AzimuthDown()
{
    azimuth -= kAngleStep;
    Repaint();
}

void AnimationWnd::VibrationScaleUp()
{
    // The parameter lives in the Animation, and the view is not refitted here: the vibration grows
    // while the model keeps its size.
    if (animation != nullptr)
        animation->IncreaseVibrationScale();
    Repaint();
}

void AnimationWnd::VibrationScaleDown()
{
    if (animation != nullptr)
        animation->DecreaseVibrationScale();
    Repaint();
}

void AnimationWnd::SpeedUp()
{
    if (animation != nullptr)
        animation->IncreasePlaybackSpeed();
    Repaint();
}

void AnimationWnd::SpeedDown()
{
    if (animation != nullptr)
        animation->DecreasePlaybackSpeed();
    Repaint();
}

// ---- current direction ------------------------------------------------------------------

bool AnimationWnd::IsDirectionShown(int id) const
{
    // A measured direction counts as hidden here even when it is the current one, although the
    // drawing still shows that one.
    return showDirections && !(hideMeasured && IsMeasured(id));
}

bool AnimationWnd::SelectDirection(int id)
{
    if (animation == nullptr || !IsDirectionShown(id))
        return false;
    // Direction and cursor move together; an id missing from the model changes neither.
    for (const Direction& d : animation->GetModel().directions)
        if (d.id == id) {
            currentDirection = id;
            cursorPoint = d.vertexId;
            Repaint();
            return true;
        }
    return false;
}

bool AnimationWnd::SelectCursorPoint()
{
    if (animation == nullptr)
        return false;
    // The first shown direction at the point wins, in the order of the model.
    for (const Direction& d : animation->GetModel().directions)
        if (d.vertexId == cursorPoint && IsDirectionShown(d.id))
            return SelectDirection(d.id);
    return false;
}

std::string AnimationWnd::GetCurrentPointName() const
{
    // Follows the current direction, not the cursor, and is empty when the model has no such
    // direction.
    if (animation != nullptr)
        for (const Direction& d : animation->GetModel().directions)
            if (d.id == currentDirection)
                return d.vertexId;
    return {};
}

Vec3 AnimationWnd::GetCurrentDirectionPoint() const
{
    const std::string point = GetCurrentPointName();
    if (animation != nullptr)
        for (const Vertex& v : animation->GetModel().vertices)
            if (v.id == point)
                return {v.x, v.y, v.z};
    // The origin stands for a missing direction or vertex, so a caller cannot tell it from a real
    // point there.
    return {};
}

bool AnimationWnd::StepDirection(bool forward)
{
    const std::string point = GetCurrentPointName();
    if (animation == nullptr || point.empty())
        return false;
    // The set puts the ids in ascending order, whatever their order in the model.
    std::set<int> shown;
    for (const Direction& d : animation->GetModel().directions)
        if (d.vertexId == point && IsDirectionShown(d.id))
            shown.insert(d.id);
    return !shown.empty() && SelectDirection(CycleDirection(shown, currentDirection, forward));
}

bool AnimationWnd::NextDirection()
{
    return StepDirection(true);
}

bool AnimationWnd::PrevDirection()
{
    return StepDirection(false);
}

bool AnimationWnd::StepPoint(bool forward)
{
    if (animation == nullptr)
        return false;
    // The candidates belong to the current direction's point, not to the cursor's. Repeated steps
    // therefore go round the same neighbours until a direction at the cursor is selected.
    const std::vector<std::string> candidates = NeighbourPoints(
        animation->GetModel(), GetCurrentPointName(), [this](int id) { return IsDirectionShown(id); });
    if (candidates.empty())
        return false;
    cursorPoint = CyclePoint(candidates, cursorPoint, forward);
    Repaint();
    return true;
}

bool AnimationWnd::NextPoint()
{
    return StepPoint(true);
}

bool AnimationWnd::PrevPoint()
{
    return StepPoint(false);
}

bool AnimationWnd::AvoidHiddenCurrent()
{
    // An unmeasured current direction is not affected by hiding and stays.
    if (!IsMeasured(currentDirection))
        return true;
    if (animation == nullptr)
        return false;
    const Model& model = animation->GetModel();
    const std::string point = GetCurrentPointName();
    // 0 marks "no choice", so a direction numbered 0 is never taken.
    int here = 0, near = 0, any = 0;
    const std::vector<std::string> neighbours = NeighbourPoints(model, point, [](int) { return true; });
    // One pass finds the first unmeasured direction of each kind: at the same point, at a
    // neighbouring point, and anywhere.
    for (const Direction& d : model.directions) {
        if (IsMeasured(d.id))
            continue;
        if (here == 0 && d.vertexId == point)
            here = d.id;
        if (near == 0 && d.vertexId != point &&
            std::find(neighbours.begin(), neighbours.end(), d.vertexId) != neighbours.end())
            near = d.id;
        if (any == 0)
            any = d.id;
    }
    // The nearest kind wins over the order in the model: if 7 lies far off and 8 at a neighbouring
    // point, 8 is chosen even when 7 comes first.
    const int chosen = here != 0 ? here : near != 0 ? near : any;
    if (chosen == 0)
        return false;
    // Can still fail, since SelectDirection refuses while directions are not shown at all.
    return SelectDirection(chosen);
}

// ---- arrow keys ------------------------------------------------------------------------------

bool AnimationWnd::NextArrowMode()
{
    // Goes round zoom, move, rotate, then scale and speed.
    arrowMode = (arrowMode + 1) % kArrowModes;
    return true;
}

bool AnimationWnd::KeyUp()
{
    // The mode picks the action. The pairs in KeyUp and KeyDown have to stay opposites, and the
    // legend names them per mode.
    switch (arrowMode) {
    case 0:
        ZoomIn();
        return true;
    case 1:
        MoveUp();
        return true;
    case 2:
        ElevationDown();
        return true;
    case 3:
        VibrationScaleUp();
        return true;
    default:
        return false;
    }
}

bool AnimationWnd::KeyDown()
{
    switch (arrowMode) {
    case 0:
        ZoomOut();
        return true;
    case 1:
        MoveDown();
        return true;
    case 2:
        ElevationUp();
        return true;
    case 3:
        VibrationScaleDown();
        return true;
    default:
        return false;
    }
}

bool AnimationWnd::KeyLeft()
{
    // Mode 0 has no horizontal action, so the key is reported as unused; KeyRight does the same.
    switch (arrowMode) {
    case 1:
        MoveLeft();
        return true;
    case 2:
        AzimuthUp();
        return true;
    case 3:
        SpeedUp();
        return true;
    default:
        return false;
    }
}

bool AnimationWnd::KeyRight()
{
    switch (arrowMode) {
    case 1:
        MoveRight();
        return true;
    case 2:
        AzimuthDown();
        return true;
    case 3:
        SpeedDown();
        return true;
    default:
        return false;
    }
}

void AnimationWnd::UpdateKeyLegend()
{
    // Depends on the arrow mode and on whether the animation runs, so it has to be called again
    // after either changes.
    KeyLegend& legend = NormalKeyLegend();
    legend.SetKeyText(KeyLegend::kShiftKey, nullptr, CString(lang::OWX::ButtonFit()), 1, 0);
    legend.SetKeyText(KeyLegend::kTabKey, nullptr, CString(lang::Buttons::ArrowSwitch()), 1, 0);
    legend.SetKeyText(
        KeyLegend::kF2Key, nullptr,
        CString(IsAnimating() ? lang::OWX::ButtonStopAnimation() : lang::OWX::ButtonStartAnimation()), 1, 0);
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(), 0, 0);
    // A text left empty switches its pair of keys off below, as for left and right in the zoom
    // mode.
    CString vertical, horizontal;
    switch (arrowMode) {
    case 0:
        vertical = lang::OWX::Zoom().c_str();
        break;
    case 1:
        vertical = horizontal = lang::OWX::Move().c_str();
        break;
    case 2:
        vertical = horizontal = lang::OWX::Rotate().c_str();
        break;
    case 3:
        vertical = lang::OWX::Scale().c_str();
        horizontal = lang::OWX::Speed().c_str();
        break;
    default:
        break;
    }
    legend.SetKeyText(KeyLegend::kUpKey, nullptr, vertical, vertical.IsEmpty() ? 0 : 1, 0);
    legend.SetKeyText(KeyLegend::kDownKey, nullptr, vertical, vertical.IsEmpty() ? 0 : 1, 0);
    legend.SetKeyText(KeyLegend::kLeftKey, nullptr, horizontal, horizontal.IsEmpty() ? 0 : 1, 0);
    legend.SetKeyText(KeyLegend::kRightKey, nullptr, horizontal, horizontal.IsEmpty() ? 0 : 1, 0);
}

// ---- display flags ---------------------------------------------------------------------------

void AnimationWnd::SetShowLabels(bool on)
{
    showLabels = on;
    Repaint();
}

void AnimationWnd::SetShowDirections(bool on)
{
    showDirections = on;
    Repaint();
}

void AnimationWnd::SetShowPointNames(bool on)
{
    showPointNames = on;
    Repaint();
}

void AnimationWnd::SetHidingMeasured(bool on)
{
    hideMeasured = on;
    Repaint();
}

void AnimationWnd::SetPointRadius(int r)
{
    pointRadius = r;
    Repaint();
}

void AnimationWnd::SetSelectedPointRadius(int r)
{
    selectedPointRadius = r;
    Repaint();
}

void AnimationWnd::SetReferenceDirection(int id)
{
    referenceDirection = id;
    Repaint();
}

void AnimationWnd::SetMeasuredDirections(const std::set<int>& ids)
{
    measured = ids;
    Repaint();
}

void AnimationWnd::SetAnimationData(const DirectionValues& data)
{
    animationData = data;
    // New data starts from the beginning, and the listener hears of it only if the time was not 0
    // already.
    if (time != 0.0) {
        time = 0.0;
        TellTime();
    }
    Repaint();
}

// ---- drawing ---------------------------------------------------------------------------------

Matrix4 AnimationWnd::GetViewMatrix() const
{
    // Built anew from the camera members on each call, so a change to them needs no more than a
    // repaint. Without an animation the origin takes the place of the centroid.
    return CameraMatrix(azimuth, elevation, scale, shiftX, shiftY, width, height,
                        animation != nullptr ? animation->GetCentroid() : Vec3{});
}

Vec3 AnimationWnd::GetDisplacement(const std::string& point) const
{
    Vec3 sum;
    if (animation == nullptr)
        return sum;
    // A point may carry several directions, and their contributions add up: samples 3 along x and
    // 4 along y give (3, 4, 0).
    for (const Direction& d : animation->GetModel().directions) {
        if (d.vertexId != point)
            continue;
        Vec3 u = UnitVector(d);
        const double length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        // A direction of zero length is not divided and contributes nothing.
        if (length > 0.0) {
            u.x /= length;
            u.y /= length;
            u.z /= length;
        }
        // GetSample may snap the time to its sample grid, so it gets a copy; the view's clock must
        // not move while drawing.
        double t = time;
        const double v = animation->GetSample(d.id, t);
        sum.x += u.x * v;
        sum.y += u.y * v;
        sum.z += u.z * v;
    }
    return sum;
}

Vec3 AnimationWnd::DisplacedPosition(const Vertex& v) const
{
    const double factor = animation != nullptr ? animation->GetAmplitudeFactor() : 0.0;
    // A factor of 0, as without any signal, skips the sampling and leaves the vertex at rest.
    const Vec3 d = factor != 0.0 ? GetDisplacement(v.id) : Vec3{};
    return {v.x + factor * d.x, v.y + factor * d.y, v.z + factor * d.z};
}

void AnimationWnd::DrawAnimationScene(CDC& dc, const RECT& client) const
{
    // Gives the frame a valid model to point to when there is no animation.
    static const Model empty;
    WireFrame f;
    f.model = animation != nullptr ? &animation->GetModel() : &empty;
    f.matrix = GetViewMatrix();
    f.position = [this](const Vertex& v) { return DisplacedPosition(v); };
    // All measured directions but the current one vanish while measured
    // ones are hidden.
    f.arrowShown = [this](const Direction& d) {
        if (!showDirections)
            return false;
        if (d.id != currentDirection && hideMeasured && IsMeasured(d.id))
            return false;
        // In one of the two blink phases the unmeasured arrows are left out, which makes them
        // blink.
        return !(blinkUnmeasured && !IsMeasured(d.id) && blinkPhase);
    };
    f.arrowColour = [this](const Direction& d) {
        const GraphColours& c = theme().graph;
        return d.id == currentDirection ? c.selectedDirs : IsMeasured(d.id) ? c.measuredDirs : c.dirs;
    };
    f.onTop = [this](int id) { return id == currentDirection; };
    // Points are enlarged only at a standstill.
    f.enlargePoints = !IsAnimating();
    f.enlarged = {GetCurrentPointName()};
    f.showLabels = showLabels;
    f.showPointNames = showPointNames;
    f.pointRadius = pointRadius;
    f.selectedPointRadius = selectedPointRadius;
    f.referenceDirection = referenceDirection;
    f.cursorPoint = cursorPoint;
    // Tied to the blink phase, so the cursor blinks at a standstill and is absent during playback.
    f.drawCursor = !IsAnimating() && !blinkPhase;
    f.font = &theme().fontGraph;
    // Selected only to measure the text height, which keeps the axes clear of the lower right
    // corner; the earlier font is put back before the drawing.
    CFont* before = dc.SelectObject(f.font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(before);
    f.axesX = client.right - (tm.tmHeight + 30);
    f.axesY = client.bottom - (tm.tmHeight + 30);
    DrawWireFrame(dc, client, f);
    DrawParameters(dc, client);
}

void AnimationWnd::DrawParameters(CDC& dc, const RECT& client) const
{
    if (!showParameters || animation == nullptr)
        return;
    // The earlier font is selected again at the end, so the context does not keep a font of the
    // theme.
    CFont* before = dc.SelectObject(&theme().fontList);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(theme().graph.textSelected);
    const AnimationParameters& p = animation->GetParameters();
    // Label, value and unit: the value right-aligned in a column at least
    // two "M" wide, the table at the upper right corner.
    TextTable table;
    table.SetFormats(DT_LEFT, DT_RIGHT, DT_LEFT);
    table.SetMinWidths(0, 2, 0);
    table.AddRow(CString(lang::OWX::PlaybackSpeed().c_str()) + L": ",
                 FormatNumber(p.playbackSpeed, 3, true, false, false, false), L" % ");
    table.AddRow(CString(lang::OWX::VibrationScale().c_str()) + L": ",
                 FormatNumber(p.vibrationScale, 3, true, false, false, false), L" % ");
    table.Draw(dc, client);
    dc.SelectObject(before);
}

void AnimationWnd::OnPaint()
{
    DoubleBufPaintDC dc(this);
    DrawAnimationScene(dc, dc.clientRect);
}

void AnimationWnd::OnLButtonDown(UINT, CPoint point)
{
    mouse_.Down(*this, point);
}

void AnimationWnd::OnLButtonUp(UINT, CPoint)
{
    mouse_.Up(*this);
}

void AnimationWnd::OnMouseMove(UINT, CPoint point)
{
    // Repaints only when the move reports a change, so plain mouse movement costs no drawing.
    if (mouse_.Move(*this, point, shiftX, shiftY))
        Repaint();
}

BOOL AnimationWnd::OnMouseWheel(UINT, short delta, CPoint point)
{
    MouseCamera::Wheel(*this, delta, point, scale, shiftX, shiftY);
    Repaint();
    // Tells the framework that the wheel message has been handled.
    return TRUE;
}

void AnimationWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // Only a size that changes both sides is taken.
    if (cx != 0 && cy != 0 && cx != width && cy != height) {
        // Takes over the size without refitting; scale and shifts stay until FitToWindow is
        // called. A zero side, as when minimised, keeps the last size.
        width = cx;
        height = cy;
    }
}

void AnimationWnd::OnTimer(UINT_PTR id)
{
    // A clock message that arrives after the timer was killed finds animationTimer 0 and does not
    // advance the time.
    if (id == kClockTimer && animationTimer != 0)
        Tick();
    else
        CWnd::OnTimer(id);
}

} // namespace owx
