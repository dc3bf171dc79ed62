#pragma once
// The live panel of the recorder page while it records: the speed, the
// values of the DC channels and a small waveform of every AC channel, each
// with its overload and ICP errors. The panel reads the recorder buffer's
// live values under the buffer's lock for one whole drawing, so that one
// picture never mixes two updates of the recording side.

#include <array>
#include <memory>
#include <vector>

#include "graphs/gui/signalwindow.h"
#include "ui/widgets/textlinestack.h"
#include "ui/widgets/wnddoublebuffer.h"

namespace k7700
{
class DataBufferRecord;
}

// The symmetric range of an AC block: -A .. A with A the larger magnitude
// of minimum and maximum, widened by a tenth and rounded outward to nice
// values; (0, 1) for a block of zeros.
void AcLiveRange(double minimum, double maximum, double& lo, double& hi);

class CGraphRecActual : public CWndDoubleBuffer
{
  public:
    // Counts of the instrument's AC and DC channels.
    CGraphRecActual(k7700::DataBufferRecord* buffer, CWnd* parent, const RECT& rect, UINT id);
    // The same with the counts given.
    CGraphRecActual(k7700::DataBufferRecord* buffer, unsigned acChannels, unsigned dcChannels, CWnd* parent,
                    const RECT& rect, UINT id);
    ~CGraphRecActual() override;

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    k7700::DataBufferRecord* buffer; // not owned
    unsigned acCount = 0;
    unsigned dcCount = 0;
    SignalWindowStatic speedWindow;
    SignalWindowStatic dcWindow;
    std::vector<std::unique_ptr<SignalWindowProporcional>> acWindows;
    std::vector<TextLineStack> dcColumns; // name, value, unit
    TextLineStack speedLines;             // value, unit
    // The DC overload list and the AC titles of the last drawing.
    CString overloadText;
    std::vector<CString> acTitles;

  private:
    void DrawNoData(CDC& dc);
    void DrawSpeed(CDC& dc);
    void DrawDc(CDC& dc);
    void DrawAc(CDC& dc);
    // A caption above the plot's top right corner in the error colour.
    void DrawCaption(CDC& dc, SignalWindow& window, const CString& text);
    // A window's title on its first line, shortened to the window's width
    // and left out where the window is lower than a line.
    void DrawTitle(CDC& dc, SignalWindow& window, const CString& text);
    int LineHeight(CDC& dc, CFont* font);

    // The panel's text font: the bold text font, or a smaller one where
    // the panel is too low for its rows in it.
    CFont* font_ = nullptr;
    // The boxes of the texts of the drawing under way.
    std::vector<CRect> paintTexts_;
};
