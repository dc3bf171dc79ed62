#pragma once
// The frequency-response graph: one record of a transfer function between
// an input and an output channel, shown in one of the views of the item's
// frequency-response settings: amplitude and phase, real and imaginary
// part, the complex plane, amplitude, phase or coherence alone, or the two
// channels' amplitude spectra. A coherence curve is drawn over the
// amplitude, real and imaginary panes in a window of its own that shares
// the pane's area (fixed 0 to 1.2). Every frequency pane follows the
// buffer's line window; the quantities come from the buffer's signal
// network, read under the buffer's lock.

#include "graphs/axis/axisfeedback.h"
#include "graphs/gui/graphdynamic.h"

namespace k7700
{
class DataBufferFresp;
class Signal;
} // namespace k7700

// The item's frequency-response view (FrespView::viewMode).
enum FrespViewKind : int {
    kFrespAmplPhase = 0,
    kFrespRealImag = 1,
    kFrespNyquist = 2,
    kFrespAmpl = 3,
    kFrespPhase = 4,
    kFrespCoherence = 5,
    kFrespTime = 6,
    kFrespAmplitudes = 7,
};

class CGraphFresp : public CGraphDynamic
{
  public:
    CGraphFresp();

    bool CanZoomInX() override;
    bool CanZoomOutX() override;
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveLeft() override;
    bool CanMoveRight() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    bool CanMoveCursorLeft() override;
    bool CanMoveCursorRight() override;
    bool HasLimits() override { return FrespView() == kFrespTime; }
    int* GetSecondCursorPtr() override;
    SignalWindow* GetSecondAxisWindow() override { return &outputTimeWindow; }
    CString GetSecondAxisText() override { return timeAxisText; }
    k7700::ViewRange* GetSecondLineWindow() override;
    // The time cursor kept within the data, the time window moved to show
    // it without changing its width.
    void ApplySecondCursor() override;
    void MoveCursorLeft(int step) override;
    void MoveCursorRight(int step) override;
    const double* GetCursorData() override;
    SignalWindowDynamic* GetPeakFinder() override { return &singleAmplitudeWindow; }
    void ZoomOutX() override;
    void ZoomInX() override;
    void ZoomInY() override { ZoomY(true); }
    void ZoomOutY() override { ZoomY(false); }
    void MoveLeft(int step) override;
    void MoveRight(int step) override;
    // The down key moves the ordinates' window up (the curves go down).
    void MoveDown(int) override { MoveOrdinates(true); }
    void MoveUp(int) override { MoveOrdinates(false); }
    void OnWindowChanged() override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void CreateView() override;
    void DrawCurves() override;

    // The item's view; kFrespAmplPhase without a buffer.
    int FrespView() const;

    SignalWindowProporcional amplitudeWindow;
    SignalWindowProporcional phaseWindow;
    SignalWindowProporcional realWindow;
    SignalWindowProporcional imagWindow;
    SignalWindowPolar nyquistWindow;
    SignalWindowProporcional singleAmplitudeWindow;
    SignalWindowProporcional singlePhaseWindow;
    SignalWindowProporcional singleCoherenceWindow;
    SignalWindowProporcional inputSpectrumWindow;
    SignalWindowProporcional outputSpectrumWindow;
    SignalWindowProporcional amplitudeCoherenceOverlay; // over the single amplitude window
    SignalWindowProporcional upperCoherenceOverlay;     // over the amplitude or real window
    SignalWindowProporcional lowerCoherenceOverlay;     // over the imaginary window
    SignalWindowProporcional inputTimeWindow;
    SignalWindowProporcional outputTimeWindow;
    AxeFeedbackAbscissa timeFeedback;
    AxeFeedbackOrdinate inputTimeFeedback, outputTimeFeedback;
    CString timeAxisText;
    AxeFeedbackAbscissa frequencyFeedback;
    AxeFeedbackOrdinate realFeedback, imagFeedback, inputSpectrumFeedback, outputSpectrumFeedback,
        amplitudeFeedback, phaseFeedback, coherenceFeedback;

    // The arrays of the current record last drawn (valid under the lock).
    const double* amplitude = nullptr;
    const double* phase = nullptr;
    const double* coherence = nullptr;
    const double* real = nullptr;
    const double* imag = nullptr;
    const double* inputSpectrum = nullptr;
    const double* outputSpectrum = nullptr;
    const double* inputTime = nullptr;
    const double* outputTime = nullptr;

  private:
    // Zooms the ordinates of the current view in or out about the cursor's values.
    void ZoomY(bool in);
    // Moves the ordinates' windows of the current view up or down.
    void MoveOrdinates(bool up);
    k7700::DataBufferFresp* Fresp() const;
    // Sizes the time line window to the record's time blocks and sets the
    // time axes' unit and range.
    void PrepareTimeWindow();
    void RefreshTimeRanges();
    // The time window's zoom and move keys.
    void ZoomTime(bool in);
    void MoveTime(int direction);
    // A time pane: the signal, the trigger mark, the channel's analysis
    // window, the cursor and the read-out.
    void DrawTimePane(SignalWindowProporcional& pane, k7700::Signal* signal, const double* values, CPen* pen,
                      const k7700::SpecWindowParams* analysisWindow);
    // The values of a signal of the current record, or null when it holds
    // fewer than the line window's count.
    const double* Values(k7700::Signal* signal) const;
    // The y axis the zoom and move keys act on in the current view; null
    // where they do nothing.
    Axe* KeyOrdinate();
    std::vector<Axe*> FrequencyAbscissae();
    void SetAmplitudeRange(Axe& axis, k7700::Signal* signal);
    void SetSymmetricRange(std::initializer_list<Axe*> axes, k7700::Signal* a, k7700::Signal* b);

    void DrawPaneFrame(SignalWindow2D& pane);
    void DrawPaneTail(SignalWindow2D& pane, const CString& unitText, bool lowerRight = true,
                      bool upperLeft = true);
    void DrawCoherenceUnder(SignalWindowProporcional& overlay);
    void DrawCursor(SignalWindow2D& pane, const double* values);
    void DrawAmplitudePane(SignalWindowProporcional& pane, SignalWindowProporcional& overlay);
    void DrawPhasePane(SignalWindowProporcional& pane);
    void DrawPartPane(SignalWindowProporcional& pane, SignalWindowProporcional& overlay,
                      k7700::Signal* signal, const double* values);
    void DrawNyquist();
    void DrawCoherencePane();
    void DrawSpectrumPane(SignalWindowProporcional& pane, k7700::Signal* signal, const double* values,
                          CPen* pen);
};
