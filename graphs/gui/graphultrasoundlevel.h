#pragma once
// The live display of the ultrasound module: two horizontal bar meters, the
// ultrasound level in dB on a linear scale and the shock factor on a
// logarithmic scale from 1 to 1000, each with caption and value above it
// and its tick labels below it.

#include <array>
#include <memory>
#include <vector>

#include "dsp/valuetransform.h"
#include "engine/ultrasoundstate.h"
#include "graphs/axis/axislabels.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/captionline.h"
#include "ui/widgets/wnddoublebuffer.h"

// The value a meter shows: its text and, when there is one, the value that
// places the end of its fill.
struct UltrasoundMeterValue {
    CString text;
    bool hasValue = false;
    double value = 0.0;
};

// 20 log10(level / reference) up to 999, "%.0f"; "-" and no value for a
// level of 0 or one without a decibel value.
UltrasoundMeterValue UltrasoundLevelValue(double level, double reference);
// Within 1 to 1000; "%.1f" below 9.95, else "%.0f"; "-" and no value for 0.
UltrasoundMeterValue UltrasoundShockValue(double shockFactor);

class CGraphUltrasound : public CWndDoubleBuffer
{
  public:
    CGraphUltrasound();

    // After a layout: the scale of the level bar and the labels of both.
    void SetLevelRange(double minDb, double maxDb);
    void SetState(const UltrasoundState& state);
    void ResetState();
    // 10 heights of the 15-point font and 3 of the 10-point font.
    int RequiredHeight() const;

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    double level = 0.0;
    double shockFactor = 0.0;
    bool overload = false;
    bool icpError = false;
    double reference = 0.001;
    RECT levelTextRect{0, 0, 0, 0};
    RECT levelBar{0, 0, 0, 0};
    AxeLabels levelLabels;
    std::unique_ptr<TransformLin3> levelToPixel;
    CaptionLine levelCaption;
    RECT shockTextRect{0, 0, 0, 0};
    RECT shockBar{0, 0, 0, 0};
    AxeLabels shockLabels;
    std::unique_ptr<TransformLog1> shockLog;
    std::unique_ptr<TransformLin3> shockToPixel; // chained to shockLog
    CaptionLine shockCaption;
    bool showHeadphoneWarning = true;
    std::array<std::vector<double>, 4> series;

  private:
    // One meter: the error text or caption with value, the outline, the
    // labels and the fill up to the pixel of the value.
    void DrawMeter(CDC& dc, const RECT& textRect, const RECT& bar, const AxeLabels& labels,
                   CaptionLine& caption, const UltrasoundMeterValue& value, const Transform* toPixel);
};
