#pragma once
// The spectrum graph: one spectrum record in one of three views, the
// amplitude spectrum (curve or sticks, the extra spectra, the reference,
// the cursor of one of four kinds, marks at the running speed and its
// harmonics, the table of the five highest peaks), the time signal the
// spectrum was computed from, or the phase spectrum.

#include <utility>
#include <vector>

#include "dsp/bands.h"
#include "dsp/transformcache.h"
#include "graphs/axis/axisfeedback.h"
#include "graphs/gui/graphdynamic.h"
#include "model/buffer/viewrange.h"

// Views of the spectrum graph (the item's spectrumView).
enum SpectrumView : int { kSpectrumViewAmplitude = 0, kSpectrumViewTime = 1, kSpectrumViewPhase = 2 };
// Cursor kinds of spectra (the item's spectrumCursorType).
enum SpectrumCursorType : int {
    kSpectrumCursorSingle = 0,
    kSpectrumCursorHarmonic = 1,
    kSpectrumCursorSideband = 2,
    kSpectrumCursorDelta = 3,
};

// The `slots` highest local peaks of v[0 .. n-1] as (line, value), highest
// first. Line 0 counts when it is not below line 1, an inner line when it
// is not below either neighbour, the last line when it is not below its
// neighbour and not below the lowest kept peak. Fewer than 2 lines: none.
std::vector<std::pair<int, double>> FindPeaks(const double* v, int n, int slots = 5);

// The lines of the power-line band: the band's width in lines plus one, at
// least `minimum` (the graph halves it for the band's half width).
int MainsBandLines(double df, int minimum, double width);

class CGraphSpectrum : public CGraphDynamic
{
  public:
    CGraphSpectrum();

    virtual bool HasSegment() { return true; }
    virtual bool IsTimeView() { return View() == kSpectrumViewTime; }
    virtual bool IsPhaseView() { return View() == kSpectrumViewPhase; }

    void RequestRangeReset() override { rangeResetPending = true; }
    void ApplyRangeReset(bool apply) override;
    bool IsRangeResetPending() override { return rangeResetPending; }
    bool CanMoveSegmentLeft() override;
    bool CanMoveSegmentRight() override;
    bool CanMoveCursorRight() override;
    bool CanMoveCursorLeft() override;
    bool CanZoomInX() override;
    bool CanZoomOutX() override;
    bool CanMoveLeft() override;
    bool CanMoveRight() override;
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    SignalWindowDynamic* GetPeakFinder() override { return &amplitudeWindow; }
    const double* GetCursorData() override;
    int* GetSecondCursorPtr() override { return &timeLines.cursor; }
    SignalWindow* GetSecondAxisWindow() override { return &timeWindow; }
    CString GetSecondAxisText() override { return timeUnitText; }
    k7700::ViewRange* GetSecondLineWindow() override { return &timeLines; }
    CString GetXAxisText() override { return IsTimeView() ? timeUnitText : xAxisText; }
    void ApplySecondCursor() override;
    void MoveCursorLeft(int step) override;
    void MoveCursorRight(int step) override;
    void MoveSegmentLeft(int step) override;
    void MoveSegmentRight(int step) override;
    void ZoomOutX() override;
    void ZoomInX() override;
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveLeft(int step) override;
    void MoveRight(int step) override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    void OnWindowChanged() override;
    bool HasLimits() override { return IsTimeView(); }
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void BuildHeader() override;
    void CreateView() override;
    void DrawCurves() override;

    // The arrays the amplitude view scales: the spectrum, the two
    // envelopes and the reference.
    enum ScaledArray { kScaledValues, kScaledEnvelopeA, kScaledEnvelopeB, kScaledReference, kScaledArrays };
    // `data` (the graph's line count of values) in the graph's unit: integrated
    // or differentiated line by line when that unit is another vibration
    // quantity than the measured one, else `data` itself; null stays null.
    const double* Scaled(ScaledArray which, const double* data);

    bool isOrder = false;
    CString xName{L"f"};
    double df = 0.0;
    int skipLines = 0;
    bool rangeResetPending = false;
    SignalWindowProporcional amplitudeWindow;
    SignalWindowProporcional phaseWindow;
    SignalWindowProporcional timeWindow;
    AxeFeedbackAbscissa lineFeedback;
    AxeFeedbackAbscissa timeLineFeedback;
    AxeFeedbackOrdinate amplitudeFeedback;
    AxeFeedbackOrdinate phaseFeedback;
    AxeFeedbackOrdinate timeFeedback;
    // On a two-sided spectrum: half the line count and the line of the
    // cursor's frequency on the other side; else 0 and the cursor.
    int mirrorHalf = 0;
    int mirrorCursor = 0;
    double maxValue = 0.0;
    // The converted copies of the scaled arrays; their keys are cleared
    // whenever the data or the display settings change.
    AmplitudeTransformCache amplitudeCaches[kScaledArrays];
    // The phases of the lines under the graph's own unit: turned by the
    // phase cache, then folded into the phase range.
    PhaseTransformCache phaseCache;
    std::vector<double> turnedPhases;
    double refMaxValue = 0.0;
    int peakLine = -1;
    double bandValue = -DBL_MAX;
    double timeRms = -DBL_MAX;
    double time0P = -DBL_MAX;
    std::vector<std::pair<int, double>> peaks;
    // The synchronous energies of the record (computed once per record).
    SyncBreakdown synch;
    bool synchValid = false;
    bool showSpeedHarmonics = false;
    CString timeUnitText;
    CString ampUnitText;
    // The line window of the time signal kept with the spectrum.
    k7700::ViewRange timeLines;

  protected:
    int View() const;
    const double* Amplitudes();
    const double* Phases();
    const double* TimeSignal();
    int CursorType() const;
    // The x value of a line on the amplitude window's axis.
    double LineX(double line) const;
    void PrepareAmplitude();
    // The cursor, its second lines and the general read-out over `values`.
    void DrawSpectrumCursor(SignalWindowProporcional& window, const double* values, const CString& name,
                            double total);
    void GeneralReadout(SignalWindowProporcional& window, const double* values, const CString& name,
                        double total, bool sideband, bool mirrorAllowed = false);
    // mirrorHalf and mirrorCursor for the current cursor.
    void UpdateMirror();
    // The buffer's reference spectrum; null without one.
    const std::vector<double>* ReferenceValues() const;
    void DrawAmplitudeView();
    // The spectrum itself, as sticks or as a line, over the window's lines.
    void DrawAmplitudeCurve(CDC& dc, const double* values, bool sticks);
    void DrawPhaseView();
    void DrawTimeView();
    void DrawPeakTable();
    // Under the buffer's lock: a table at the upper right of the amplitude
    // plot, columns as wide as their widest text; its rectangle.
    CRect DrawTable(const std::vector<std::vector<CString>>& rows, int& rowHeight);
    // The energies below, on and beside the running speed's harmonics and
    // on the power-line harmonics, as values and shares of the total.
    void DrawSynchTable();
    // The bearing's defect frequencies (FTF, twice the BSF, BPFO, BPFI) and
    // the running speed as labelled marks; without a speed the cursor's
    // frequency stands for it and the speed mark shows no value.
    void DrawBearingMarks();
    double NoiseBandwidth() const;
};
