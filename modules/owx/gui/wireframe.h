#pragma once
// The drawing shared by the two 3-D views of a structure model: vertices as
// discs, edges as lines, every measurement direction as a 30-pixel arrow
// with its number, highlighted points and arrows on top, the cursor circle
// and a small axis cross, all projected with the view's camera matrix
// (parallel projection, the third coordinate dropped). What a view decides
// (where a vertex is displaced to, which arrows show and in what colour) it
// hands over as functions.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "modules/owx/owxmodel.h"
#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"

namespace owx
{

// A position on the window, in pixels.
struct ScreenPoint {
    double x = 0.0;
    double y = 0.0;
};

// The screen direction of a 3-D vector under the matrix: the rotated
// vector's x and y over its whole length (short when it points at the
// viewer); zero for the zero vector.
ScreenPoint ProjectDirection(const Matrix4& m, const Vec3& v);

struct WireFrame {
    static constexpr int kArrowLength = 30;
    static constexpr int kCursorRadius = 8;

    const Model* model = nullptr;
    Matrix4 matrix;
    // Model coordinates a vertex is drawn at (its displaced position).
    std::function<Vec3(const Vertex&)> position;
    // The arrow of a direction is drawn, and in which colour.
    std::function<bool(const Direction&)> arrowShown;
    std::function<COLORREF(const Direction&)> arrowColour;
    // Directions drawn again on top.
    std::function<bool(int id)> onTop;
    // Vertices drawn again enlarged in the selected colour (when
    // `enlargePoints`).
    std::set<std::string> enlarged;
    bool enlargePoints = true;
    bool showLabels = false;
    bool showPointNames = false;
    int pointRadius = 2;
    int selectedPointRadius = 4;
    int referenceDirection = 0;
    // The cursor circle, when `drawCursor`.
    std::string cursorPoint;
    bool drawCursor = false;
    // Where the axis cross starts.
    int axesX = 0;
    int axesY = 0;
    CFont* font = nullptr;
};

// The whole picture into the DC's image over `client`.
void DrawWireFrame(CDC& dc, const RECT& client, const WireFrame& frame);

// ---- the camera of the views

// Translate the centroid to the origin, scale, turn about z (azimuth) and x
// (elevation), then shift to the window centre.
Matrix4 CameraMatrix(double azimuth, double elevation, double scale, double shiftX, double shiftY, int width,
                     int height, const Vec3& centroid);

// The mouse of the views: dragging pans, the wheel zooms by 1.2 about the
// pointer so that the model point under it stays put.
class MouseCamera
{
  public:
    void Down(CWnd& window, CPoint point);
    void Up(CWnd& window);
    // True when the drag moved the shift.
    bool Move(CWnd& window, CPoint point, double& shiftX, double& shiftY);
    // `screenPoint` in screen coordinates, as the wheel message gives it.
    static void Wheel(CWnd& window, short delta, CPoint screenPoint, double& scale, double& shiftX,
                      double& shiftY);

  private:
    int lastX_ = 0;
    int lastY_ = 0;
};

// ---- navigation of the views

// The points, sorted, of the shown directions at `point` and at the other
// ends of its edges.
std::vector<std::string> NeighbourPoints(const Model& model, const std::string& point,
                                         const std::function<bool(int id)>& shown);
// The candidate after `current` (forward; from the last, or when absent,
// the first) or before it (from the first, or when absent, the last).
std::string CyclePoint(const std::vector<std::string>& candidates, const std::string& current, bool forward);
// The same over direction ids, except that backwards from an absent id
// the first candidate is taken. 0 when there is none.
int CycleDirection(const std::set<int>& candidates, int current, bool forward);

} // namespace owx
