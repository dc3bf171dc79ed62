#pragma once
// The results window of the calibration page: the count of measurements,
// the median frequency and amplitude with their spreads, the last values as
// text, and the signal, spectrum and bar graphs over three cells of its own.
// It only displays; the page hands it every new set of results.

#include <array>
#include <memory>
#include <vector>

#include "modules/calibration/kpmeasurement.h"
#include "modules/calibration/kpsettings.h"
#include "modules/calibration/kpview.h"
#include "platform/gui/wnd.h"

class CGraph;
class CGraphDisplay;
class ValueRow;
namespace k7700
{
class DataBuffer;
struct MeasItem;
} // namespace k7700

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
    // The row's window (name, value and unit panels).
    const ValueRow& Row(int row) const { return *rowWnds_[static_cast<size_t>(row)]; }
    // The three graph frames (signal, spectrum, bars), client coordinates:
    // the height below the panel in three equal parts, each graph in its
    // place whether or not the results carry its data.
    const std::array<RECT, 3>& GraphFrames() const { return frames_; }
    // The cells' buffers: time, spectrum, order.
    k7700::DataBuffer* Buffer(int graph) const;
    CGraph* Graph(int graph) const { return graphs_[static_cast<size_t>(graph)].get(); }
    // The time buffer holds the last signal.
    bool HasSignal() const;
    CString PanelText() const;

  protected:
    int OnCreate(LPCREATESTRUCT create) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

  private:
    struct Place {
        RECT rect{};
        int font = 0;
    };
    // Gives the row window its font and its place, name, value and unit
    // side by side; the unit ends at the place's right edge.
    void PlaceRow(CDC& dc, int row, const Place& place);
    void ShowCurves(const KpResults& results);
    // Places the rows, the panel and the shown graphs in a client area of
    // cx by cy.
    void Layout(int cx, int cy);

    const KpSettings* settings_;
    KpWndTexts texts_;
    std::array<std::unique_ptr<k7700::MeasItem>, 3> cells_;
    std::array<std::unique_ptr<k7700::DataBuffer>, 3> buffers_;
    std::array<std::unique_ptr<CGraph>, 3> graphs_;
    std::unique_ptr<CGraphDisplay> panel_;
    // The eight rows as windows: name, value (its font shrinks until the
    // value fits) and unit.
    std::array<std::unique_ptr<ValueRow>, 8> rowWnds_;
    std::array<Place, 8> rows_{};
    std::array<RECT, 3> frames_{};
    int smallFont_ = 0;
};
