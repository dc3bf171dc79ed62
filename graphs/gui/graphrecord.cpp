/*
 * Shows two states as text in place of a curve: the recording time of a recorder and the present
 * level of a binary input. The recorder's BuildHeader prepares the record length, and DrawCurves
 * joins it with the elapsed time read afresh from the buffer. The binary graph's DrawCurves builds
 * its digit itself before drawing it.
 */
#include "graphs/gui/graphrecord.h"

#include <cfloat>

#include "model/buffer/databuffer_kinds.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "ui/widgets/theme.h"
#include <cfloat>

// ------------------------------------------------------------ the recorder

CGraphRecord::CGraphRecord()
{
    sizeClass = 0;
}

void CGraphRecord::BuildHeader()
{
    CGraph::BuildHeader();
    // Emptied before the buffer test, so that a length from an earlier header cannot stay;
    // TimeText takes an empty text as no length.
    totalText.Empty();
    if (!buffer)
        return;
    // A duration of 0 ticks means that no length is set and leaves the text empty.
    const int64_t total = Type().params.recorder.recordSettings.GetDurationTicks();
    if (total != 0)
        totalText = DurationHmsText(&total);
}

CString CGraphRecord::TimeText() const
{
    const auto* record = dynamic_cast<const k7700::DataBufferRecord*>(buffer);
    // Without a recorder buffer the elapsed time counts as 0, so there is still a text to draw.
    const int64_t elapsed = record ? record->live.recordedTime : 0;
    const CString elapsedText = DurationHmsText(&elapsed);
    if (totalText.IsEmpty())
        return elapsedText;
    CString text;
    text.Format(L"%s / %s", elapsedText, totalText);
    return text;
}

void CGraphRecord::DrawCurves()
{
    CDC& dc = memDC;
    {
        // The times centred in the plot in the title font.
        const int oldMode = dc.SetBkMode(TRANSPARENT);
        const COLORREF oldColour = dc.SetTextColor(textColour);
        plot.DrawTitle(dc, TimeText(), CString());
        dc.SetTextColor(oldColour);
        dc.SetBkMode(oldMode);
    }
    const auto* record = dynamic_cast<const k7700::DataBufferRecord*>(buffer);
    if (record && record->live.waitingForTrigger) {
        CFont* oldFont = dc.SelectObject(textFont);
        const int oldMode = dc.SetBkMode(TRANSPARENT);
        const COLORREF oldColour = dc.SetTextColor(textColour);
        plot.DrawWindowText(dc, CString(lang::DeviceMsg::WaitingTrig()), 0, true);
        dc.SetTextColor(oldColour);
        dc.SetBkMode(oldMode);
        dc.SelectObject(oldFont);
    }
    DrawStatusText(plot, 1);
}

// --------------------------------------------------------- the binary input

CGraphBinary::CGraphBinary()
{
    sizeClass = 0;
}

void CGraphBinary::Recompute()
{
    if (buffer && buffer->hasRecord) {
        BuildSpeedValueText();
        BuildStatusText();
    } else {
        // Without a record the old texts are dropped, or they would stay beside the new state.
        speedValueText.Empty();
        statusText.Empty();
    }
}

void CGraphBinary::BuildValueText()
{
    const auto* binary = dynamic_cast<const k7700::DataBufferBinary*>(buffer);
    valueText = binary && binary->state != 0 ? L"1" : L"0";
}

void CGraphBinary::DrawCurves()
{
    // Recompute does not build the digit, so it is read from the buffer at every drawing.
    BuildValueText();
    plot.DrawValueDisplayPlain(memDC, valueText, &readoutTable, DBL_MAX, DBL_MAX, false,
                               Type().HasAveraging(), StatusTextBoxes(plot, 0));
    DrawStatusText(plot, 0);
}
