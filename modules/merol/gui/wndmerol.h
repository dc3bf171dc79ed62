#pragma once
// The fault-identification window: the fault-distribution graph on top,
// the order trend of the running speed beneath it while the speed is known,
// the velocity spectrum and the four-line condition text at the bottom. The
// window takes no input; its page refreshes it after a change and updates
// it from its timer while measuring.

#include "modules/conditions/merolresult.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/wnddoublebuffer.h"

#include <array>
#include <memory>

class CGraph;
class CGraphDisplay;
class CGraphMerol;
class CGraphSpectrum;
class CGraphStaticOrda;

// What the page measures: the speed it knows (Hz) and the measurement.
struct MerolItem {
    bool speedKnown = false;
    double speed = 0.0; // Hz; 0 when unknown
    MerolMeasurement measurement;
};

// The top of the spectrum's frequency range (Hz) for a running speed: the
// smallest of 800, 400, 200, ... above five times the speed, 800 when that
// is 400 or more; 0 (leave the range) for a speed of 0 or less.
double MerolSpectrumTop(double speedHz);

class WndMerol : public CWndDoubleBuffer
{
  public:
    explicit WndMerol(MerolItem* item);
    ~WndMerol() override;

    bool CreateOver(CWnd* parent, const RECT& rect);
    // After a change of data or settings: every part redrawn.
    void Refresh();
    // The page's timer: the parts whose buffers changed.
    void Update();
    // The verdict, the fault found and a bearing failure, one a line.
    CString GetResultText();

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    // What the parts show: the speed of the result (Hz, 0 without one),
    // the shares of unbalance, misalignment, looseness and other sources
    // (per cent), whether the order trend is shown and has data to show,
    // the condition text on screen and the spectrum's and order trend's
    // buffers.
    double ResultSpeed() const;
    std::array<double, 4> Shares() const;
    bool OrdersShown() const;
    bool OrdersHaveData() const;
    k7700::DataBuffer* OrdersBuffer() const;
    CString ShownResultText() const;
    k7700::DataBuffer* SpectrumBuffer() const;
    // The top of a message box that leaves the readings in sight: a quarter
    // down the spectrum, below the fault graph, its caption and the 1x
    // reading, in the main window's client coordinates; 0 without the
    // spectrum.
    int MessageTop() const;

  private:
    void UpdateSpectrumRange();
    static void RefreshIfChanged(CGraph& graph);

    MerolItem* item_;
    // The graphs take their parent's indices: the fault graph 0, the order
    // trend 1, the spectrum 2.
    std::unique_ptr<CGraphSpectrum> spectrum_;
    std::unique_ptr<CGraphStaticOrda> orders_;
    std::unique_ptr<CGraphMerol> merol_;
    std::unique_ptr<CGraphDisplay> display_;
};
