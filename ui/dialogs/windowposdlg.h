#pragma once
// The service dialog in which the hardware keys move and resize the main
// window pixel by pixel: the arrows move the left and top edges, or after the
// toggle key the right and bottom ones; the reset key brings back the
// layout's built-in rectangle. Every step is applied and stored at once, so
// Enter and Escape both leave the last rectangle in force.

#include "platform/sys/cstring.h"
#include "ui/dialogs/mydialog.h"

#include <cstdint>

class WindowPosDlg : public MyDialog
{
  public:
    WindowPosDlg() = default;
    ~WindowPosDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // The read-out: the current rectangle against the layout's default.
    CString ReadoutText() const;

    RECT current{0, 0, 0, 0};
    RECT start{0, 0, 0, 0};
    // 0: the arrows move the left and top edges; 1: the right and bottom.
    uint8_t shift = 0;
    UINT toggleKey = 0;
    UINT resetKey = 0;

  protected:
    bool OnInitDialog() override;
    void OnPaint() override;

  private:
    void Place();
    void Apply();
};
