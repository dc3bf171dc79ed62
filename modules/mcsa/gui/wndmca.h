#pragma once
// The motor-current window: the evaluation graph of the fault groups, the
// phase currents and the motor values at the bottom and, above it, one of
// three spectrum views: the rotor view (the first phase's finely resolved
// spectrum around the supply line and its pole-pass sidebands), the
// eccentricity view (the first phase's spectrum around the rotor-bar
// frequencies) and the power-quality view (the same spectrum up to the
// fifteenth supply harmonic). The window takes no input; its page switches
// the views, moves the cursor, refreshes it after a change and updates it
// from its timer while measuring.

#include "ui/widgets/wnddoublebuffer.h"

#include <array>
#include <memory>

class CGraphMca;
class CGraphSpectrum;
class CGraph;
namespace k7700
{
class DataBuffer;
}

class WndMca : public CWndDoubleBuffer
{
  public:
    enum class View { Rotor, Eccentricity, PowerQuality };

    explicit WndMca(k7700::DataBuffer* buffer);
    ~WndMca() override;

    bool CreateOver(CWnd* parent, const RECT& rect);
    // After a change of data or settings: redrawn whole.
    void Refresh();
    // The page's timer: redrawn when the buffer changed.
    void Update();

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    // What the graph shows of the buffer's result: the groups' levels, the
    // phase currents,
    // the angles between phases 1-2, 2-3, 3-1 (degrees), the line
    // frequency and the synchronous and rotor speeds (Hz); zeros without a
    // result.
    struct Shown {
        // The judged levels (0-255) of the rotor, stator, eccentricity and
        // power-quality groups.
        std::array<uint8_t, 4> levels{};
        std::array<float, 3> currents{};
        std::array<float, 3> phasors{};
        float lineFrequency = 0.0f;
        float synchronousSpeed = 0.0f; // Hz
        float rotorSpeed = 0.0f;       // Hz
        bool valid = false;
    };
    Shown ShownResult() const;
    // Whether the graph was last drawn with a result.
    bool DrawnWithResult() const { return shownRecord_; }

    // ---- the upper graph's views
    // The rotor view: the main spectrum over its first display range.
    void ShowSpectrumView();
    // The eccentricity view: the first phase's spectrum over the rotor-bar
    // zone with the rotor-bar markers.
    void ShowValue1View();
    // The power-quality view: the first phase's spectrum from 0 to the
    // fifteenth supply harmonic with the harmonic markers.
    void ShowValue2View();
    View CurrentView() const { return view_; }
    bool IsSpectrumViewShown() const;
    bool IsValue1ViewShown() const;
    bool IsValue2ViewShown() const;
    CGraphSpectrum* GetUpperGraph() const { return upper_; }
    // The graph of the bottom: the fault groups and the motor values.
    CGraphMca& EvaluationGraph() const { return *graph_; }
    // The option switch of the measurement's item.
    bool HasResultOption() const;
    // The rotor bars of the cell: the eccentricity view needs them.
    bool HasRotorBars() const;

    // ---- the cursor of both spectra
    void ToggleCursor();
    bool CursorShown() const;
    // The upper graph's cursor by `step` lines (negative: to the left).
    void MoveCursor(int step);
    bool CanMoveCursorLeft() const;
    bool CanMoveCursorRight() const;

  private:
    // The spectrum's visible lines: `from` to `to` (Hz), when it has data.
    static void SetXRange(CGraph* graph, double from, double to);
    // Makes `wanted` the upper graph in the old one's place.
    void SwitchUpperGraph(CGraphSpectrum* wanted);
    // The marker sets of the first phase's spectrum that the view shows.
    void ShowPhaseMarkers(bool rotorBars, bool harmonics);
    void ApplyView();

    k7700::DataBuffer* buffer_;
    std::unique_ptr<CGraphMca> graph_;
    // The main spectrum (rotor view) and the first phase's spectrum (the
    // eccentricity and power-quality views).
    std::unique_ptr<CGraphSpectrum> spectrumView_;
    std::unique_ptr<CGraphSpectrum> valueView_;
    CGraphSpectrum* upper_ = nullptr;
    View view_ = View::Rotor;
    bool shownRecord_ = false;
};
