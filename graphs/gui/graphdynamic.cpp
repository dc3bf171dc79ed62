#include "graphs/gui/graphdynamic.h"

#include <algorithm>

#include "core/buffer/databuffer.h"
#include "text/sensortexts.h"

bool CGraphDynamic::Valid()
{
    return buffer && buffer->hasRecord != 0 && Window().count > 0;
}

bool CGraphDynamic::CanMoveCursorLeft()
{
    return showCursor && Valid() && CursorMin() < Window().cursor;
}

bool CGraphDynamic::CanMoveCursorRight()
{
    return showCursor && Valid() && Window().cursor < CursorMax();
}

bool CGraphDynamic::CanMoveLeft()
{
    return Valid() && Window().lowest < Window().first;
}

bool CGraphDynamic::CanMoveRight()
{
    return Valid() && Window().last < Window().highest;
}

bool CGraphDynamic::CanZoomInX()
{
    return Valid() && minZoomWidth < Window().last - Window().first;
}

bool CGraphDynamic::CanZoomOutX()
{
    const k7700::ViewRange& w = Window();
    return Valid() && (w.lowest < w.first || w.last < w.highest);
}

void CGraphDynamic::BuildHeader()
{
    CGraph::BuildHeader();
    if (buffer)
        SyncLineCount();
}

void CGraphDynamic::SyncLineCount()
{
    k7700::ViewRange& w = Window();
    const int n = static_cast<int>(std::min<uint32_t>(Header().valueCount, INT32_MAX));
    if (n == w.count)
        return;
    if (n <= 0) {
        w.count = 0;
        return;
    }
    const k7700::DataCellTypeParam& type = Type();
    const double x0 = type.IsZoomed() ? type.GetSpectrumStart() : 0.0;
    w.Resize(n, type.GetDeltaX(), x0);
    NormalizeLineWindow();
}

void CGraphDynamic::SetTimeAxisUnit(Axe& axis)
{
    SetTimeAxisUnit(axis, Window().step, xAxisText);
}

void CGraphDynamic::SetTimeAxisUnit(Axe& axis, double dx, CString& unitText)
{
    const double duration = Type().GetRecordDuration();
    if (duration == 0.0) {
        axis.SetScaleFactor(dx);
        unitText.Empty();
    } else if (duration > 0.0 && duration <= 5.0) {
        axis.SetScaleFactor(dx * 1000.0);
        unitText = L"ms";
    } else {
        axis.SetScaleFactor(dx);
        unitText = L"s";
    }
}

CString CGraphDynamic::DegreesUnitText() const
{
    return RotationDegreeSuffixText((Header().proc103 & 1) != 0);
}

void CGraphDynamic::ApplyTrigger(Axe& axis, k7700::ViewRange& lineWindow, int lo, int hi)
{
    const k7700::DataRecordHeader& h = Header();
    if (h.proc20 == 0)
        return;
    const int trigger = static_cast<int>(std::min<uint32_t>(h.proc25, INT32_MAX));
    axis.SetScaleOffset(-trigger);
    if (trigger != lineWindow.spare) {
        lineWindow.cursor = std::clamp(trigger, lo, std::max(lo, hi));
        lineWindow.spare = trigger;
    }
}
