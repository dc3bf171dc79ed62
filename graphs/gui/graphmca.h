#pragma once
// The motor-current analysis graph: a dashboard of four fault-group bar
// indicators, the three phase currents, a phasor diagram of the phases, a
// block of motor values (line frequency, synchronous and rotor speed, slip,
// distortion) and a text that explains the worst findings.

#include <array>
#include <cstdint>
#include <functional>

#include "graphs/gui/graph.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/displaywidgets.h"

// The fault groups in the order their levels are stored and judged.
enum McaFaultGroup : int { kMcaRotor = 0, kMcaStator = 1, kMcaEccentricity = 2, kMcaPowerQuality = 3 };

// Each group on its own: a level above 169 gives its danger text, above 84
// its warning text, joined line by line in group order. Valid data without
// a finding give the "motor is in good condition" text; without valid data
// the text is empty.
CString McaFindingsText(const std::array<uint8_t, 4>& levels, bool valid);

// The motor-current result record (56 bytes) as the graph reads it.
struct McaReading {
    std::array<uint8_t, 4> levels{}; // rotor, stator, eccentricity, power quality
    std::array<float, 3> currents{};
    std::array<float, 3> phasors{};     // degrees between phases 1-2, 2-3, 3-1
    std::array<float, 3> distortions{}; // ratios; FLT_MAX: no value
    float lineFrequency = 0.0f;         // Hz
    float synchronousSpeed = 0.0f;      // Hz
    float rotorSpeed = 0.0f;            // Hz
    float slipSpeed = 0.0f;             // Hz
};
McaReading ReadMcaResult(const uint8_t* record);

// The texts of the motor-value block: label, value and unit of each of the
// six lines.
struct McaValueLine {
    CString label;
    CString value;
    CString unit;
};
std::array<McaValueLine, 6> McaValueLines(const McaReading& reading);

class CGraphMca : public CGraph
{
  public:
    CGraphMca();

    bool HasProperties() override { return false; }
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void BuildHeader() override;
    void CreateView() override;
    void DrawCurves() override;
    bool HasData() override;
    bool HasAveragingProgress() override;
    // The height the layout needs to show the findings text.
    int MinimumHeight() const;

    std::array<DisplayIconBars, 4> bars; // rotor, stator, eccentricity, power quality
    DisplayPhasorDiagram phasor;
    std::array<DisplayValue, 3> phaseValues;
    DisplayText message;
    int valueLeft = 0, valueTop = 0;
    int textWidth = 0, lineHeight = 0;
    int spaceWidth = 0, spaceHeight = 0;
    CFont* blockFont = nullptr;
    CFont* smallFont = nullptr;
    bool hasMessageRoom = false;
    int phaseCount = 0;
    std::array<COLORREF, 3> phaseColours{};
    // The height of a class-0 graph of the page (the page's own by default).
    std::function<int()> classZeroHeight;

  private:
    bool ValidData() const;
    McaReading Reading() const;
    void DrawValueBlock(const McaReading& reading);
};
