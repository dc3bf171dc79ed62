#pragma once
// The 3-D view of the deflection-shape page: the structure model as a wire
// frame (vertices as discs, edges as lines, every measurement direction as a
// 30-pixel arrow with its number), a small axis cross and a blinking circle
// around the point the page suggests to measure next. It animates the
// deflection shape from the project's harmonic components.
//
// The camera is a parallel projection: translate the centroid to the
// origin, scale, turn about z (azimuth) and x (elevation), then shift to
// the window centre. The page drives the view through the operations
// below; the mouse pans (drag) and zooms (wheel) about the pointer.
// User-interface thread only.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules/owx/deflection.h"
#include "modules/owx/gui/wireframe.h"
#include "modules/owx/owxmodel.h"
#include "platform/gui/wnd.h"

class CDC;

namespace owx
{

class OwxWindow : public CWnd
{
  public:
    static constexpr UINT_PTR kAnimationTimer = 1;
    static constexpr UINT_PTR kBlinkTimer = 2;
    static constexpr UINT kAnimationMs = 50;
    static constexpr UINT kBlinkMs = 250;
    static constexpr int kArrowLength = WireFrame::kArrowLength;
    static constexpr int kCursorRadius = WireFrame::kCursorRadius;

    // A visible child (control id 0) over `rect`; starts the blink timer.
    OwxWindow(CWnd* parent, const RECT& rect);
    ~OwxWindow() override;
    OwxWindow(const OwxWindow&) = delete;
    OwxWindow& operator=(const OwxWindow&) = delete;

    // ---- model and camera
    // An unreadable file gives an empty model. The selection becomes the
    // first direction, the cursor its point; a camera in the file is taken.
    void LoadGeometry(const std::wstring& path);
    void SetModel(const Model& model);
    const Model& GetModel() const { return model; }
    void FitToWindow();
    // 0.2 x the scale clamped to 0..1; no repaint.
    void SetVibrationScale(double v);
    double GetVibrationFactor() const { return vibrationFactor; }
    void Zoom(double factor);
    void Pan(double dx, double dy);
    void Rotate(double dAzimuth, double dElevation);

    // ---- selection and navigation
    std::vector<int> GetSelection() const { return selection; }
    int GetFirstSelected() const { return selection.empty() ? 0 : selection.front(); }
    bool SetSelection(const std::vector<int>& ids);
    bool IsCursorOffSelection() const;
    bool SelectCursorPoint();
    bool NextPoint();
    bool PrevPoint();
    bool NextDirection();
    bool PrevDirection();
    const std::string& GetCursorPoint() const { return cursorPoint; }
    bool SetCursorPoint(const std::string& point);

    // ---- display flags
    bool IsBlinking() const { return blinkUnmeasured; }
    void SetBlinking(bool on) { blinkUnmeasured = on; }
    bool IsHidingMeasured() const { return hideMeasured; }
    void SetHidingMeasured(bool on);
    void SetShowLabels(bool on);
    bool GetShowLabels() const { return showLabels; }
    void SetShowDirections(bool on);
    bool GetShowDirections() const { return showDirections; }
    void SetShowPointNames(bool on);
    bool GetShowPointNames() const { return showPointNames; }
    void SetPointRadius(int r);
    int GetPointRadius() const { return pointRadius; }
    void SetSelectedPointRadius(int r);
    int GetSelectedPointRadius() const { return selectedPointRadius; }
    void SetReferenceDirection(int id);
    int GetReferenceDirection() const { return referenceDirection; }
    void SetMeasuredDirections(const std::set<int>& ids);
    const std::set<int>& GetMeasuredDirections() const { return measured; }

    // ---- animation
    // Time 0; a running timer keeps running.
    void SetAnimationData(const DirectionValues& data);
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const { return animationTimer != 0; }
    void KillAnimationTimer();
    // One step of the clock: a twentieth of the animation period.
    void OnAnimationTick();
    double GetTime() const { return time; }
    void SetTime(double seconds);

    // ---- queries
    std::string GetPointOfDirection(int id) const;
    std::set<std::string> GetSelectedPoints() const;
    std::vector<Vertex> GetPointsNamed(const std::set<std::string>& ids) const;
    bool IsSelected(int id) const;
    bool IsMeasured(int id) const { return measured.count(id) != 0; }
    bool IsDirectionShown(int id) const;
    std::set<int> GetShownDirectionsOfPoint(const std::string& point) const;
    std::vector<std::string> GetNeighbourPoints(const std::string& point) const;
    Vec3 GetDisplacement(const std::string& point) const;
    Vec3 GetCentroid() const;
    double GetRadius(const Vec3& point) const;
    Matrix4 GetViewMatrix() const;
    double GetAmplitudeFactor() const;
    double GetAnimationPeriod() const;

    // Where a vertex is drawn now (displaced by the animation).
    ScreenPoint ProjectVertex(const Vertex& vertex) const;
    // Screen direction of a 3-D vector: the rotated vector's x and y over
    // its whole length.
    ScreenPoint ProjectDirection(const Vec3& v) const;
    // The whole picture into a DC of the client size.
    void DrawScene(CDC& dc, const RECT& client) const;

    // Camera, public for the page's tests and the camera keys.
    double azimuth = 2.0;
    double elevation = 2.1;
    double scale = 1.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
    int width = 0;
    int height = 0;

  protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

  private:
    void Repaint();

    Model model;
    DirectionValues animationData;
    UINT_PTR animationTimer = 0;
    UINT_PTR blinkTimer = 0;
    double time = 0.0;
    bool blinkPhase = true;
    std::vector<int> selection{0};
    int referenceDirection = 0;
    std::string cursorPoint;
    double vibrationFactor = 0.5;
    bool showPointNames = false;
    bool showLabels = false;
    bool showDirections = true;
    bool hideMeasured = false;
    bool blinkUnmeasured = false;
    int pointRadius = 2;
    int selectedPointRadius = 4;
    std::set<int> measured;
    MouseCamera mouse_;
};

} // namespace owx
