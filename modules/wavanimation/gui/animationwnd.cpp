#include "modules/wavanimation/gui/animationwnd.h"

#include <algorithm>

#include "platform/gui/wnddc.h"
#include "platform/sys/wintime.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

namespace owx
{

namespace
{

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockMs = 50;
constexpr double kZoomStep = 1.5;
constexpr double kAngleStep = 0.1;
constexpr double kDefaultElevation = 1.5707963267948966;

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
    for (int i = 0; i < kActionCount; ++i)
        keyActions[static_cast<size_t>(i)] =
            std::make_unique<FtionVoid<W>>(this, actions[i], i < kStartAnimation);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, 0);
    if (animation != nullptr)
        animation->AttachWindow(this);
    ResetView();
}

AnimationWnd::~AnimationWnd()
{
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
    animationTimer = 0;
}

void AnimationWnd::ResetView()
{
    KillAnimationTimer();
    time = 0.0;
    azimuth = 0.0;
    elevation = kDefaultElevation;
    scale = 1.0;
    shiftX = shiftY = 0.0;
    if (animation != nullptr && animation->GetModel().hasCamera) {
        const Model& m = animation->GetModel();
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
        CClientDC dc(nullptr);
        CFont* before = dc.SelectObject(&theme().fontGraph);
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        dc.SelectObject(before);
        fontHeight = tm.tmHeight;
    }
    // Room for the vibration around the model and for the labels.
    const double vibrating = radius * (1.0 + animation->GetScaleFactor());
    scale = (std::min(width, height) - (2 * fontHeight + 60)) / (2.0 * vibrating);
    shiftX = shiftY = 0.0;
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
    KillAnimationTimer();
    if (m_hWnd)
        animationTimer = SetTimer(kClockTimer, kClockMs);
    lastTick = sys::GetTickCount();
}

void AnimationWnd::StopAnimation()
{
    KillAnimationTimer();
    if (time != 0.0) {
        time = 0.0;
        TellTime();
    }
    Repaint();
}

void AnimationWnd::SetTime(double seconds)
{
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
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
}

int AnimationWnd::PanStep() const
{
    return 10 + 20 * (SoftKeyRepeatCount() / 5);
}

void AnimationWnd::ZoomIn()
{
    scale *= kZoomStep;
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

void AnimationWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT r{0, 0, width, height};
    dc.FillRect(&r, &theme().graph.backgroundBrush);
}

void AnimationWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // Only a size that changes both sides is taken.
    if (cx != 0 && cy != 0 && cx != width && cy != height) {
        width = cx;
        height = cy;
    }
}

void AnimationWnd::OnTimer(UINT_PTR id)
{
    if (id == kClockTimer && animationTimer != 0)
        Tick();
    else
        CWnd::OnTimer(id);
}

} // namespace owx
