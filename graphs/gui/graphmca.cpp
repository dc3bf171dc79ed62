/*
 * Shows one motor-current result record as a dashboard. ReadMcaResult turns the raw bytes into a
 * McaReading, and DrawCurves takes one such reading per drawing and spreads it over the bars, the
 * value block, the phasor diagram, the phase currents and the findings text. DrawFrame has to run
 * before DrawCurves, because it sets the rectangles, fonts and hasMessageRoom that the drawing
 * uses. BuildHeader sets phaseCount, which decides which phases show a value. Without a record the
 * bars and phase values are still drawn, with level 0 and no currents.
 */
#include "graphs/gui/graphmca.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/datatype.h"
#include "core/base/stamptext.h"
#include "core/io/packed.h"
#include "graphs/gui/graphheights.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/theme.h"

namespace
{

// Both limits are compared with "greater than": 84 is still no finding, 85 to 169 is a warning and
// 170 to 255 is danger.
constexpr uint8_t kWarningAbove = 84;
constexpr uint8_t kDangerAbove = 169;

// Holds functions instead of strings, so a text is looked up when it is needed and not when the
// table is initialised.
struct GroupTexts {
    const std::wstring& (*label)();
    const std::wstring& (*warning)();
    const std::wstring& (*danger)();
};

// The row index is the level's index in McaReading and the bar's index in the graph, so a
// reordered row would put a group's texts on another group's level.
const GroupTexts kGroups[4] = {
    {lang::MCA::Rotor, lang::MCA::RotorWarning, lang::MCA::RotorDanger},
    {lang::MCA::Stator, lang::MCA::StatorWarning, lang::MCA::StatorDanger},
    {lang::MCA::Eccentricity, lang::MCA::EccentricityWarning, lang::MCA::EccentricityDanger},
    {lang::MCA::PowerQuality, lang::MCA::PowerQualityWarning, lang::MCA::PowerQualityDanger},
};

// The block's widest line and the sample its font is chosen by.
const wchar_t kBlockSample[] = L"NR: 888.88";
// Includes the unit, so the font search reserves room for label, value and unit together, while
// kBlockSample gives the width of the label and value column alone.
const wchar_t kFontSample[] = L"NR: 888.88 RPM";
constexpr int kLargestBlockFont = 4;

// The offset counts bytes from the start of the record; the caller guarantees that four bytes
// follow it.
float float_at(const uint8_t* record, int offset)
{
    return k7700::packed::load<float>(record + offset);
}

// FLT_MAX is itself finite, so the "no value" marker needs its own test beside the one for NaN and
// infinities. Zero and negative numbers pass.
bool is_value(float v)
{
    return std::isfinite(v) && v < FLT_MAX;
}

} // namespace

// Levels of 200, 100, 84 and 0 give the rotor's danger text and the stator's warning text, and
// nothing for the other two groups.
CString McaFindingsText(const std::array<uint8_t, 4>& levels, bool valid)
{
    CString text;
    // No record is no verdict, so this must leave before the empty text is replaced by the
    // good-condition text below.
    if (!valid)
        return text;
    for (size_t i = 0; i < levels.size(); ++i) {
        // Danger is tested first because a level above 169 is also above 84 and would otherwise
        // end as a warning.
        if (levels[i] > kDangerAbove)
            AppendWithSeparator(text, CString(kGroups[i].danger()));
        else if (levels[i] > kWarningAbove)
            AppendWithSeparator(text, CString(kGroups[i].warning()));
    }
    if (text.IsEmpty())
        text = CString(lang::MCA::MotorOk());
    return text;
}

// The record starts with four level bytes, followed by thirteen floats: three triples at 4, 16 and
// 28, then single values at 40, 44, 48 and 52. The last one ends at byte 56, so the caller must
// supply at least that many bytes.
McaReading ReadMcaResult(const uint8_t* record)
{
    McaReading r;
    for (size_t i = 0; i < 4; ++i)
        r.levels[i] = record[i];
    for (int i = 0; i < 3; ++i) {
        r.currents[size_t(i)] = float_at(record, 4 + 4 * i);
        r.phasors[size_t(i)] = float_at(record, 16 + 4 * i);
        r.distortions[size_t(i)] = float_at(record, 28 + 4 * i);
    }
    r.lineFrequency = float_at(record, 40);
    r.synchronousSpeed = float_at(record, 44);
    r.rotorSpeed = float_at(record, 48);
    r.slipSpeed = float_at(record, 52);
    return r;
}

// The array order is the order of the lines on screen, from top to bottom.
std::array<McaValueLine, 6> McaValueLines(const McaReading& r)
{
    const CString frequencyUnit(FrequencyUnitLabel());
    const CString speedUnit(SpeedUnitLabel());
    std::array<McaValueLine, 6> lines;
    lines[0] = {CString(L"L:"), FrequencyUnitValueText(&r.lineFrequency), frequencyUnit};
    lines[1] = {CString(L"NS:"), SpeedUnitValueText(&r.synchronousSpeed), speedUnit};
    lines[2] = {CString(L"NR:"), SpeedUnitValueText(&r.rotorSpeed), speedUnit};
    lines[3] = {CString(L"s:"), PositiveSpeedText(r.slipSpeed), speedUnit};
    // Without a synchronous speed the slip has no share ("-", never a
    // division by zero).
    const double slipShare = r.synchronousSpeed > 0.0f && is_value(r.slipSpeed)
                                 ? double(r.slipSpeed) / double(r.synchronousSpeed) * 100.0
                                 : 0.0;
    // Has no label because it repeats the slip of the line above as a share of the synchronous
    // speed: 0.5 Hz of slip at 25 Hz gives 2 percent.
    lines[4] = {CString(), PositiveValueText(slipShare, 2), CString(L"%")};
    // The largest distortion of the phases that have one; a phase without a
    // value (no supply line) does not count.
    double distortion = 0.0;
    // Ratios of 0.03, 0.05 and FLT_MAX give 0.05, shown as 5 percent. If no phase has a value the
    // result stays 0.
    for (float d : r.distortions)
        if (is_value(d))
            distortion = std::max(distortion, double(d));
    lines[5] = {CString(L"thd:"), PositiveValueText(distortion * 100.0, 2), CString(L"%")};
    return lines;
}

// ------------------------------------------------------------------ CGraphMca

CGraphMca::CGraphMca()
{
    sizeClass = 4;
    for (DisplayIconBars& bar : bars)
        bar.SetFramed(true);
    for (size_t i = 0; i < phaseValues.size(); ++i) {
        phaseValues[i].SetFramed(true);
        CString caption;
        caption.Format(L"%d%s", int(i) + 1, lang::MeasDlg::DetectRMS().c_str());
        phaseValues[i].SetHead(CString(L"I"), caption);
    }
    message.SetStyle(&theme().fontText, theme().graph.textSelected);
    // Asks for the height at each call instead of storing it, so a layout uses the page's current
    // height; the owner may replace the function.
    classZeroHeight = [] { return GraphHeights()[0]; };
}

// A buffer may be attached without holding a record yet, so both conditions are needed.
bool CGraphMca::ValidData() const
{
    return buffer != nullptr && buffer->hasRecord != 0;
}

// The cast gives null for a missing buffer as well as for a buffer of another kind; both end in a
// reading of zeros.
McaReading CGraphMca::Reading() const
{
    const auto* mca = dynamic_cast<const k7700::DataBufferMca*>(buffer);
    if (mca == nullptr)
        return McaReading{};
    return ReadMcaResult(mca->result.data());
}

// A graph without a frame counts as having data even before its first record.
bool CGraphMca::HasData()
{
    return ValidData() || !drawFrame;
}

bool CGraphMca::HasAveragingProgress()
{
    return CGraph::HasAveragingProgress() || !drawFrame;
}

// Four text lines suffice because each group adds at most one finding. With a class-0 height of 40
// the rows add 120 pixels in layout type 2 and 140 in the others.
int CGraphMca::MinimumHeight() const
{
    const int h0 = classZeroHeight ? classZeroHeight() : 0;
    const int rows = layout_metrics().layoutType == 2 ? 3 * h0 : h0 * 7 / 2;
    return message.HeightForLines(4) + rows;
}

// Lays out from the bottom up: the findings text, the row of phase currents, and above them the
// bars at both sides with the value block and the phasor diagram between them.
void CGraphMca::DrawFrame(int left, int right, int top, int bottom, int /*titleHeight*/)
{
    if (drawFrame) {
        ++left;
        --right;
        --bottom;
    }
    const int h0 = classZeroHeight ? classZeroHeight() : 0;
    // Below the minimum height the findings text is given up entirely: its rectangle gets no
    // height, the rows above take the room, and DrawCurves skips it by this flag.
    hasMessageRoom = bottom - top >= MinimumHeight();
    const int m = hasMessageRoom ? message.HeightForLines(4) : 0;
    message.SetBounds(RECT{left, bottom - m, right, bottom});

    const int o = bottom - m - 1;
    GridLayout grid(left, o - h0, right, o);
    grid.Init(1, 3, 0, 0);
    for (int i = 0; i < 3; ++i)
        phaseValues[size_t(i)].SetBounds(grid.GetCell(0, i));
    // The top of the phase row is the lower limit for everything placed from here on.
    const int o2 = o - h0;

    const RECT cell = grid.GetCell(0, 0);
    const int barWidth = (cell.right - cell.left) * 4 / 5;
    const int titleTop = top + GetFontHeight(textFont) + 5;
    // Half the room less a gap, but at most one class-0 height: 200 pixels of room give 90, which
    // a class-0 height of 60 cuts to 60.
    const int f = std::min((o2 - titleTop) / 2 - 10, h0);
    // In group order, running from the top left down, across to the right and up again: rotor,
    // stator, eccentricity, power quality.
    const RECT barRects[4] = {
        {left + 5, titleTop, left + 5 + barWidth, titleTop + f},
        {left + 5, o2 - f - 5, left + 5 + barWidth, o2 - 5},
        {right - barWidth - 5, o2 - f - 5, right - 5, o2 - 5},
        {right - barWidth - 5, titleTop, right - 5, titleTop + f},
    };
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].SetRectEx(barRects[i], true, true, nullptr);

    // The block font: the largest (up to entry 4) in which the widest line
    // with its unit fits a third of the room between the bars and a fifth
    // of their height; measured in the second table, drawn in the first.
    Theme& t = theme();
    {
        CDC screen;
        screen.CreateScreenDC();
        // With a left edge of 0, a right edge of 600 and bars 160 wide, the room between the bars
        // is 270 pixels and a line may take 90.
        const int w = ((right - barWidth - 5) - (left + 5 + barWidth)) / 3;
        const int index =
            t.boldFonts.FindFitting(&screen, w, (o2 - titleTop) / 5, CString(kFontSample), kLargestBlockFont);
        // The lower bound of 0 turns a negative search result into the first font entry.
        blockFont = t.normalFonts.Get(std::max(index, 0));
        smallFont = t.boldFonts.Get(std::max(index, 0));
    }
    const CSize sample = MeasureText(smallFont, CString(kBlockSample));
    textWidth = sample.cx;
    lineHeight = sample.cy;
    const CSize space = MeasureText(smallFont, CString(L" "));
    spaceWidth = space.cx;
    spaceHeight = space.cy;
    valueLeft = left + 5 + barWidth + 6 * spaceWidth;
    valueTop = titleTop;

    // The units stand right of the value column, so the diagram starts only after a space and the
    // width of "RPM".
    const int rpmWidth = MeasureText(blockFont, CString(L"RPM")).cx;
    phasor.SetBounds(RECT{valueLeft + textWidth + spaceWidth + rpmWidth, top, right - barWidth - 5, o2});
}

// Prepares texts only; the measured numbers are not stored but read from the record again at each
// drawing.
void CGraphMca::Recompute()
{
    if (ValidData()) {
        BuildSpeedValueText();
        BuildStatusText();
        return;
    }
    ClearRecordTexts();
}

void CGraphMca::BuildHeader()
{
    CGraph::BuildHeader();
    if (!buffer)
        return;
    const k7700::DataCellTypeParam& type = Type();
    // Starts as true, so three phases are assumed unless the cell type says otherwise.
    bool threePhases = true;
    type.GetMcsaThreeChannels(threePhases);
    phaseCount = threePhases ? 3 : 1;
    GraphColours& g = theme().graph;
    for (int i = 0; i < 3; ++i) {
        COLORREF colour = g.graphNotSelected;
        if (i < phaseCount) {
            uint8_t channel = 0;
            // The mask keeps the index within the first four signal colours. A measured phase
            // without a channel takes the first signal's colour, and phases beyond phaseCount keep
            // the not-selected one.
            colour = type.GetChannelByIndex(i, channel) ? g.signal[channel & 3].colour : g.signal[0].colour;
        }
        phaseColours[size_t(i)] = colour;
        phasor.SetPhaseColour(i, colour);
        phaseValues[size_t(i)].SetColour(colour);
    }
}

void CGraphMca::CreateView()
{
    for (int i = 0; i < 3; ++i) {
        // The units of the three phase currents have the view indices 4 to 6.
        const k7700::Unit* unit = k7700::DataBufferMca::ViewUnit(4 + i);
        phaseValues[size_t(i)].SetUnit(
            unit ? UnitWithReferenceText(unit, nullptr, nullptr, false, false, true, nullptr) : CString());
    }
}

// Relies on the fonts and positions from DrawFrame and on the text colour and background mode that
// DrawCurves has set.
void CGraphMca::DrawValueBlock(const McaReading& reading)
{
    CDC& dc = memDC;
    CFont* previous = dc.SelectObject(blockFont);
    const std::array<McaValueLine, 6> lines = McaValueLines(reading);
    for (size_t k = 0; k < lines.size(); ++k) {
        const int y = valueTop + int(k) * lineHeight;
        // Label and value share one box, aligned to opposite edges, so the values line up on the
        // right whatever their length.
        RECT box{valueLeft, y, valueLeft + textWidth, y + lineHeight};
        dc.DrawText(lines[k].label.str(), &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        dc.DrawText(lines[k].value.str(), &box, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
        RECT unitBox{box.left + textWidth + spaceWidth, box.top, box.right + textWidth + spaceWidth,
                     box.bottom};
        dc.DrawText(lines[k].unit.str(), &unitBox, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(previous);
}

void CGraphMca::DrawCurves()
{
    CDC& dc = memDC;
    dc.SetTextColor(textColour);
    dc.SetBkMode(TRANSPARENT);
    const bool valid = ValidData();
    const McaReading reading = valid ? Reading() : McaReading{};

    // The bars are drawn without a record too, with their labels and level 0.
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].DrawLevel(&dc, CString(kGroups[i].label()), valid ? reading.levels[i] : uint8_t{0});
    if (valid)
        DrawValueBlock(reading);
    // The angles lie between pairs of phases, so a single-phase measurement has no diagram.
    if (valid && phaseCount == 3)
        phasor.DrawPhasors(&dc, reading.phasors[0], reading.phasors[1], reading.phasors[2], Dirty());
    // DBL_MAX stands for "no value"; with a phaseCount of 1 only the first field shows a current.
    for (int i = 0; i < 3; ++i)
        phaseValues[size_t(i)].DrawValue(&dc, valid && i < phaseCount ? double(reading.currents[size_t(i)])
                                                                      : DBL_MAX);
    if (hasMessageRoom)
        message.DrawText(&dc, McaFindingsText(reading.levels, valid), false);
    if (valid)
        DrawStatusText(plot, 0);
}
