#pragma once
// The animated view of a waveform animation: its camera (azimuth, elevation,
// scale and shift), the animation clock and the seventeen key actions that
// the pages put on their soft keys. The clock runs on window timer 1 every
// 50 ms and advances the time by the measured milliseconds times the
// animation's playback speed; every change of the time is told to the
// listener.
//
// So far the view keeps the camera and the clock and answers the keys; it
// draws only its background (the wire frame comes with the view's drawing).
// User-interface thread only. The window must go before its animation.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "modules/wavanimation/animation.h"
#include "platform/gui/wnd.h"
#include "ui/pages/animationkeys.h"
#include "ui/widgets/ftion.h"

namespace owx
{

class AnimationWnd : public CWnd, public IAnimationView, public AnimationKeyTarget
{
  public:
    // Creates the child window (control id 0), attaches itself to the
    // animation and resets the view.
    AnimationWnd(CWnd* parent, const RECT& rect, Animation* animation);
    ~AnimationWnd() override;
    AnimationWnd(const AnimationWnd&) = delete;
    AnimationWnd& operator=(const AnimationWnd&) = delete;

    // ---- IAnimationView
    void KillAnimationTimer() override;
    // The clock stopped at 0 and the camera of the model (or the default,
    // seen along the model's y axis).
    void ResetView() override;
    // The scale that fits the model and its vibration into the window;
    // nothing for a model without vertices.
    void FitToWindow() override;

    bool Refit();
    bool ToggleAnimation();
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const override { return animationTimer != 0; }
    // Nothing when the time is already `seconds`.
    void SetTime(double seconds);
    void SetTimeListener(std::function<void(double)> listener) { timeListener = std::move(listener); }

    // ---- camera and parameters
    void ZoomIn();
    void ZoomOut();
    // 10 pixels, 20 more for every fifth auto-repeat of the held key.
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
    void ElevationDown();
    void ElevationUp();
    void AzimuthUp();
    void AzimuthDown();
    void VibrationScaleUp();
    void VibrationScaleDown();
    void SpeedUp();
    void SpeedDown();

    Ftion* KeyAction(int action) const override
    {
        return action >= 0 && action < kActionCount ? keyActions[static_cast<size_t>(action)].get() : nullptr;
    }

    Animation* animation = nullptr; // not owned
    UINT_PTR animationTimer = 0;
    int width = 0, height = 0;
    double time = 0.0;
    double azimuth = 0.0, elevation = 1.5707963267948966, scale = 1.0, shiftX = 0.0, shiftY = 0.0;
    std::function<void(double)> timeListener;
    uint32_t lastTick = 0;
    std::array<std::unique_ptr<Ftion>, kActionCount> keyActions;

  protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;

  private:
    void Tick();
    void TellTime();
    void Repaint();
    int PanStep() const;
};

} // namespace owx
