#pragma once
// Where sensors sit around a shaft. SensorHelperWindow is a small framed
// window in the bottom-right corner of the page with the picture that
// explains how sensor angles are counted; the sensor dialogs show it while
// an angle is edited. SensorAngleMarker draws a sensor's label in a small
// circle on a graph's circle at the sensor's angle (0 up, clockwise), and
// between two markers two arcs with arrow heads that show the turning
// direction from the first sensor to the second.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/emfpicture.h"

class SensorHelperWindow : public CWnd
{
  public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 247;

    // Reads "SensorAngles.emf" of the built-in picture folder; a file that
    // cannot be read is logged and the window shows a crossed frame.
    SensorHelperWindow();
    // The same from another picture folder.
    explicit SensorHelperWindow(const std::wstring& pictureFolder);
    ~SensorHelperWindow() override;
    SensorHelperWindow(const SensorHelperWindow&) = delete;
    SensorHelperWindow& operator=(const SensorHelperWindow&) = delete;

    // A hidden, disabled child of the main window (control id 1) whose
    // bottom-right corner is the page's; on top of its siblings.
    BOOL Create();
    // The window's top edge in its parent, and its width (0 before Create).
    int GetTop() const;
    int GetWidth() const;
    bool HasPicture() const { return !picture_.IsEmpty(); }

  protected:
    void OnPaint() override;

  private:
    EmfPicture picture_;
};

class SensorAngleMarker
{
  public:
    // Stores them and lays the marker out with the current centre and
    // radius.
    void Set(float angle, const CString& label, COLORREF textColour, CPen* pen);
    // Lays out again only when the angle changes.
    void SetAngle(float angle);
    // The label's circle inside the graph's circle of `radius` about
    // (cx, cy), touching it.
    void Layout(int radius, int cx, int cy);
    void Draw(CDC& dc) const;
    // The two arcs from this marker's sensor towards the other's, the
    // shorter way round, at most 30 degrees each.
    void DrawRotationArcs(CDC& dc, const SensorAngleMarker& other) const;

    // The arcs' bisector and signed sweep in marker degrees.
    float ArcBisector(const SensorAngleMarker& other) const;
    float ArcSweep(const SensorAngleMarker& other) const;

    int centreX = 0, centreY = 0, radius = 1;
    float angle = 0.0f;
    CString label;
    RECT labelRect{0, 0, 0, 0};
    POINT labelCentre{0, 0};
    COLORREF textColour = 0;
    CPen* pen = nullptr; // not owned
    // When set, the label's circle is filled with it: the lines under the
    // label (the rotation arcs' heads, an orbit) stay out of its text.
    CBrush* ground = nullptr; // not owned
    int layouts = 0;          // how often the marker was laid out
};
