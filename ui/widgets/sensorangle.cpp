/*
 * Provides a small picture window in the lower right corner of the page and markers that show an
 * angle as a circled label on the rim of a round diagram. A marker keeps its angle, label, radius
 * and centre; Set and SetAngle store new values and run Layout, which computes the label's square.
 * Draw and DrawRotationArcs use that result, so Layout has to run with the real radius and centre
 * before either of them.
 */
#include "ui/widgets/sensorangle.h"

#include <algorithm>
#include <cmath>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "platform/gui/app.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Longest rotation arc in degrees, however far apart the two markers are.
constexpr float kMaxSweep = 30.0f;

} // namespace

SensorHelperWindow::SensorHelperWindow() : SensorHelperWindow(k7700::app_paths().bmp_dir) {}

SensorHelperWindow::SensorHelperWindow(const std::wstring& pictureFolder)
{
    picture_.Load(k7700::join_path(pictureFolder, L"SensorAngles.emf"));
}

SensorHelperWindow::~SensorHelperWindow()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL SensorHelperWindow::Create()
{
    const RECT page = layout_metrics().pageRect;
    const RECT r{page.right - kWidth, page.bottom - kHeight, page.right, page.bottom};
    CWnd* main = AfxGetMainWnd();
    // Created without WS_VISIBLE, so the window stays hidden until it is shown explicitly.
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS, r, main, 1))
        return FALSE;
    // A disabled child takes no mouse or keyboard input, so clicks on the picture go to the parent
    // window.
    EnableWindow(FALSE);
    SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

int SensorHelperWindow::GetTop() const
{
    RECT r{};
    GetWindowRect(&r);
    // GetWindowRect gives screen coordinates; the result has to be relative to the parent's client
    // area.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&r);
    return r.top;
}

int SensorHelperWindow::GetWidth() const
{
    if (!m_hWnd)
        return 0;
    RECT r{};
    GetClientRect(&r);
    return r.right - r.left;
}

void SensorHelperWindow::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    CPen frame(PS_SOLID, 1, theme().Colour(1));
    CPen* oldPen = dc.SelectObject(&frame);
    CBrush* oldBrush = dc.SelectObject(theme().Brush(2));
    dc.Rectangle(&client);
    // The local pen is destroyed before the DC, so it must be out of the DC by the end of the
    // function.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    // Without its picture (the load was logged) the box stays empty.
    const RECT inner{client.left + 1, client.top + 1, client.right - 2, client.bottom - 2};
    picture_.Draw(&dc, inner);
}

// ---- marker -----------------------------------------------------------------------------

void SensorAngleMarker::Set(float angle_, const CString& label_, COLORREF textColour_, CPen* pen_)
{
    angle = angle_;
    label = label_;
    textColour = textColour_;
    pen = pen_;
    // A new label can change the size of the circle, so the layout is redone with the radius and
    // centre remembered from the last one.
    Layout(radius, centreX, centreY);
}

void SensorAngleMarker::SetAngle(float angle_)
{
    // An unchanged angle skips the text measuring in Layout.
    if (angle_ == angle)
        return;
    angle = angle_;
    Layout(radius, centreX, centreY);
}

void SensorAngleMarker::Layout(int r, int cx, int cy)
{
    ++layouts;
    radius = r;
    centreX = cx;
    centreY = cy;
    CDC dc;
    // Measuring on a screen DC lets the layout run outside painting. The font must be the one Draw
    // selects, or the text would not fit its circle.
    dc.CreateScreenDC();
    CFont* old = dc.SelectObject(&theme().fontText);
    const CSize size = dc.GetTextExtent(label.GetString(), label.GetLength());
    dc.SelectObject(old);
    // A circle round the whole text: its corners too stay inside the line.
    const int s = static_cast<int>(std::ceil(std::hypot(size.cx, size.cy))) + 2;
    const int half = s / 2;
    const double theta = angle * kRadiansPerDegree;
    // Puts the label circle just inside radius r. A text of 24 by 10 has a diagonal of 26, so s is
    // 28, half is 14 and d is 85 for r = 100: the circle reaches out to 99.
    const double d = r - (half + 1);
    // Angle 0 is at the top and angles grow clockwise: 90 degrees lies to the right of the centre.
    labelCentre.x = cx + static_cast<int>(d * std::sin(theta));
    labelCentre.y = cy - static_cast<int>(d * std::cos(theta));
    labelRect =
        RECT{labelCentre.x - half, labelCentre.y - half, labelCentre.x - half + s, labelCentre.y - half + s};
}

void SensorAngleMarker::Draw(CDC& dc) const
{
    const COLORREF oldColour = dc.SetTextColor(textColour);
    CFont* oldFont = dc.SelectObject(&theme().fontText);
    CPen* oldPen = pen != nullptr ? dc.SelectObject(pen) : nullptr;
    // Without a ground brush the circle is hollow and what lies behind it stays visible.
    CGdiObject* oldBrush = ground != nullptr ? dc.SelectObject(ground) : dc.SelectStockObject(NULL_BRUSH);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    dc.Ellipse(&labelRect);
    RECT r = labelRect;
    dc.DrawText(label.GetString(), label.GetLength(), &r,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
    if (oldPen != nullptr)
        dc.SelectObject(oldPen);
    if (oldBrush != nullptr)
        dc.SelectObject(oldBrush);
}

float SensorAngleMarker::ArcBisector(const SensorAngleMarker& other) const
{
    return angle + (other.angle - angle) * 0.5f;
}

float SensorAngleMarker::ArcSweep(const SensorAngleMarker& other) const
{
    // Five degrees less than the distance, capped: markers at 10 and 30 give 15, markers at 20 and
    // 80 give 30. The factor below adds the turning sense.
    const float sweep = std::min(std::fabs(other.angle - angle) - 5.0f, kMaxSweep);
    return static_cast<float>(utils::RotationDirection(angle, other.angle)) * sweep;
}

void SensorAngleMarker::DrawRotationArcs(CDC& dc, const SensorAngleMarker& other) const
{
    // Takes half the label circle off the radius, so the arcs run about through the label centres:
    // 100 and a width of 28 give 86.
    const int rho = radius - (labelRect.right - labelRect.left) / 2;
    const RECT arc{centreX - rho, centreY - rho, centreX + rho, centreY + rho};
    const float m = ArcSweep(other);
    const float mu = ArcBisector(other);
    const COLORREF colour = theme().graph.cursor;
    // Subtracting 90 converts from angle 0 at the top to angle 0 at the right. A bisector of 50
    // and a sweep of 30 start at -55 and end at -25, centred on -40. The second call draws the
    // same arc half a turn further on.
    utils::DrawArcArrows(&dc, colour, 2.0f, arc, mu - m / 2 - 90.0f, m, 6.0f, 0.0f);
    utils::DrawArcArrows(&dc, colour, 2.0f, arc, mu + 180.0f - m / 2 - 90.0f, m, 6.0f, 0.0f);
}
