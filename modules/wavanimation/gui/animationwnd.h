#pragma once
// The animated view of a waveform animation: its camera (azimuth, elevation,
// scale and shift), the animation clock and the seventeen key actions that
// the pages put on their soft keys. The clock runs on window timer 1 every
// 50 ms and advances the time by the measured milliseconds times the
// animation's playback speed; every change of the time is told to the
// listener.
//
// It draws the animation's model as the deflection-shape view does (the
// shared wire frame), every vertex displaced along its directions by the
// animation's samples at the current time, with one current direction
// instead of a selection, the axis cross at the lower right and, when
// asked, the playback parameters at the upper right. The arrow keys act by
// an arrow mode: 0 zoom, 1 move, 2 rotate, 3 parameters.
// User-interface thread only. The window must go before its animation.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "modules/owx/deflection.h"
#include "modules/owx/gui/wireframe.h"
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

    // ---- the current direction and the cursor point
    // A shown direction of the model becomes current, its point the cursor.
    bool SelectDirection(int id);
    bool SelectCursorPoint();
    bool NextDirection();
    bool PrevDirection();
    bool NextPoint();
    bool PrevPoint();
    // A measured current direction gives way to an unmeasured one: at its
    // point, else at a neighbouring point, else anywhere. False when every
    // direction is measured.
    bool AvoidHiddenCurrent();
    int GetCurrentDirection() const { return currentDirection; }
    std::string GetCurrentPointName() const;
    // The current point's coordinates; the origin when it names no vertex.
    Vec3 GetCurrentDirectionPoint() const;
    bool IsCursorOffCurrent() const { return cursorPoint != GetCurrentPointName(); }
    bool IsDirectionShown(int id) const;
    bool IsMeasured(int id) const { return measured.count(id) != 0; }

    // ---- arrow keys
    bool NextArrowMode();
    bool KeyUp();
    bool KeyDown();
    bool KeyLeft();
    bool KeyRight();
    // The captions of the classic key legend.
    void UpdateKeyLegend();

    // ---- display flags
    void SetShowParameters(bool on) { showParameters = on; }
    void SetShowLabels(bool on);
    void SetShowDirections(bool on);
    void SetShowPointNames(bool on);
    void SetHidingMeasured(bool on);
    void SetBlinking(bool on) { blinkUnmeasured = on; }
    void SetPointRadius(int r);
    void SetSelectedPointRadius(int r);
    void SetReferenceDirection(int id);
    void SetMeasuredDirections(const std::set<int>& ids);
    // Kept for the twin's callers; the drawing uses the animation's samples.
    void SetAnimationData(const DirectionValues& data);

    // ---- drawing
    Matrix4 GetViewMatrix() const;
    // Sum over the directions at the point of their unit vector times the
    // animation's sample at the current time.
    Vec3 GetDisplacement(const std::string& point) const;
    // Where a vertex is drawn now (displaced), in model coordinates.
    Vec3 DisplacedPosition(const Vertex& vertex) const;
    void DrawAnimationScene(CDC& dc, const RECT& client) const;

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
    DirectionValues animationData;
    int currentDirection = 0;
    int referenceDirection = 0;
    std::string cursorPoint;
    bool showPointNames = false;
    bool showLabels = true;
    bool showDirections = true;
    bool hideMeasured = false;
    bool blinkUnmeasured = false;
    bool blinkPhase = true; // no blink timer here
    int pointRadius = 2;
    int selectedPointRadius = 4;
    bool showParameters = false;
    std::set<int> measured;
    int arrowMode = 0;
    MouseCamera mouse_;

  protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

  private:
    // The shown directions at the current direction's point, then the
    // current one moved forward or back among them.
    bool StepDirection(bool forward);
    // The cursor moved forward or back among the current point's neighbours.
    bool StepPoint(bool forward);
    void DrawParameters(CDC& dc, const RECT& client) const;
    void Tick();
    void TellTime();
    void Repaint();
    int PanStep() const;
};

} // namespace owx
