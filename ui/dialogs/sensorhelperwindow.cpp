/*
 * Creates and paints a small square child window with a picture in it. Create loads the picture
 * and places the square by the dialog page, and needs the main window to exist. OnPaint draws the
 * picture, or a drawn substitute when that fails, so a missing file doesn't stop the window from
 * being created.
 */
#include "ui/dialogs/sensorhelperwindow.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "platform/gui/app.h"
#include "platform/gui/wnddc.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/theme.h"

#include <algorithm>

SensorHelperWindow::~SensorHelperWindow()
{
    // The window is destroyed while picture_ still exists, since OnPaint uses it.
    if (m_hWnd)
        DestroyWindow();
}

BOOL SensorHelperWindow::Create()
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return FALSE;
    picture_.Load(k7700::join_path(k7700::app_paths().bmp_dir, L"SensorAngles.emf"));
    // A page 400 high gives a side of 200, one 600 high gives 240, and an empty page still gives
    // 1.
    const RECT page = DialogPageRect();
    // A square of at most half the page's height.
    const int side = std::max(std::min<int>((page.bottom - page.top) / 2, 240), 1);
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS,
                      RECT{page.right - side, page.bottom - side, page.right, page.bottom}, main, 1))
        return FALSE;
    EnableWindow(FALSE);
    return TRUE;
}

int SensorHelperWindow::GetWidth() const
{
    if (!m_hWnd)
        return 0;
    RECT r;
    GetClientRect(&r);
    return r.right - r.left;
}

void SensorHelperWindow::OnPaint()
{
    CPaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    Theme& t = theme();
    dc.FillRect(&r, t.Brush(35));
    CPen* oldPen = dc.SelectObject(&t.inkPen);
    const RECT inside{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
    if (!picture_.Draw(&dc, inside)) {
        // The placeholder: a frame crossed corner to corner.
        dc.MoveTo(inside.left, inside.top);
        dc.LineTo(inside.right - 1, inside.top);
        // The far edges of a RECT lie just outside it, hence the -1. The frame and the first
        // diagonal are one stroke; the second diagonal starts anew.
        dc.LineTo(inside.right - 1, inside.bottom - 1);
        dc.LineTo(inside.left, inside.bottom - 1);
        dc.LineTo(inside.left, inside.top);
        dc.LineTo(inside.right - 1, inside.bottom - 1);
        dc.MoveTo(inside.right - 1, inside.top);
        dc.LineTo(inside.left, inside.bottom - 1);
    }
    // The theme owns the pen, so the old one is put back before the device context goes away.
    dc.SelectObject(oldPen);
}
