#pragma once
// The results window of the calibration page: the count of measurements,
// the median frequency and amplitude with their spreads, the last values as
// text and the measured signal. It only displays; the page hands it every
// new set of results.

#include <array>
#include <vector>

#include "modules/calibration/kpmeasurement.h"
#include "modules/calibration/kpsettings.h"
#include "modules/calibration/kpview.h"
#include "platform/gui/wnd.h"

class KpWnd : public CWnd
{
  public:
    // `settings` is read for the channel, the view and the output unit; not
    // owned, it outlives the window.
    explicit KpWnd(const KpSettings* settings);
    ~KpWnd() override;

    void ShowResults(const KpResults& results);

    const KpWndTexts& Texts() const { return texts_; }
    // The row labels and units, as drawn.
    CString Label(int row) const;
    CString Unit(int row) const;
    // The three graph frames (signal, spectrum, bars), client coordinates.
    const std::array<RECT, 3>& GraphFrames() const { return graphs_; }
    bool HasSignal() const { return !signal_.empty(); }

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

  private:
    struct Place {
        RECT rect{};
        int font = 0;
    };
    void DrawRow(CDC& dc, int row, const Place& place);
    void DrawFrame(CDC& dc, const RECT& frame);
    void DrawSignal(CDC& dc, const RECT& frame);

    const KpSettings* settings_;
    KpWndTexts texts_;
    std::vector<double> signal_;
    std::array<Place, 8> rows_{};
    RECT panel_{};
    std::array<RECT, 3> graphs_{};
    int smallFont_ = 0;
};
