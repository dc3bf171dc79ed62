/*
 * Copies an item's stored options into the separate structures its graphs draw from.
 * ApplyOptionsToItem is the entry for a whole item: it has ApplyOptionsToParams fill the display
 * parameters, then fills the frequency-response view from the same options. Both only overwrite,
 * so calling them again with unchanged options gives the same result. They have to run after each
 * change of the options, because the graphs read the copies.
 */
#include "model/buffer/bufferproject.h"

#include <iterator>

namespace k7700
{

namespace
{

// The six marker switches of the options: the speed, FTF, BSF2, BPFO and
// BPFI period marks, then the synchronous table.
constexpr size_t kSynchTableSwitch = 5;

} // namespace

// Sets each field of the parameters except orbitChannel, which keeps the value it had. A new
// parameter that comes from an option needs its line here, or it stays at its default.
void ApplyOptionsToParams(const MeasOptions& o, MeasParams& p)
{
    p.spectrumCursorType = o.mode64;
    p.timeCursorType = o.mode68;
    p.spectrumView = static_cast<int32_t>(o.enum97);
    p.spectrumViews = o.int17;
    p.timeView = static_cast<int32_t>(o.enum113);
    p.outputKind = static_cast<int32_t>(o.binaryChoice);
    p.phaseShiftView = static_cast<int32_t>(o.enum109);
    p.orderView = o.int13;
    p.orbitView = o.int9;
    p.filteredOrbitView = static_cast<int32_t>(o.enum117);
    // The loop runs over the target array, so its length decides how many option flags are read.
    for (size_t i = 0; i < std::size(p.orderSelection); ++i)
        p.orderSelection[i] = o.flags125[i] ? 1 : 0;
    p.trendView = static_cast<int32_t>(o.enum101);
    p.showStatistics = o.flag82 ? 1 : 0;
    p.axisZ = o.int50;
    p.orderZ = o.int73;
    p.timeAxisDegrees = static_cast<int32_t>(o.enum204);
    p.lineStyle = static_cast<int32_t>(o.enum105);
    p.showBearingMarks = o.flag72;
    p.showPeakTable = o.flag81;
    p.showSynchTable = o.switches91[kSynchTableSwitch];
    p.showOrderTable = o.flag62 ? 1 : 0;
    p.speedPeriod = o.switches91[0];
    p.ftfPeriod = o.switches91[1];
    p.bsf2Period = o.switches91[2];
    p.bpfoPeriod = o.switches91[3];
    p.bpfiPeriod = o.switches91[4];
    p.detectType = o.detectType;
    p.xScale = static_cast<int32_t>(o.enum41);
    p.scaleKind = static_cast<int32_t>(o.enum45);
    p.rangeMode = static_cast<int32_t>(o.enum21);
    p.fullScale = o.real25;
    p.decibelSpan = o.real54;
    p.displayUnit = o.unit136;
    p.graphLines = static_cast<int32_t>(o.enum200);
    p.primaryCursor = o.byte63;
    p.xMinMode = static_cast<int32_t>(o.enum172);
    p.xMaxMode = static_cast<int32_t>(o.enum176);
    p.xMin = o.real180;
    p.xMax = o.real188;
}

void ApplyOptionsToItem(MeasItem& item)
{
    const MeasOptions& o = item.options;
    ApplyOptionsToParams(o, item.measParams);
    item.frespView.viewMode = o.int5;
    item.frespView.kind = static_cast<int32_t>(o.enum196);
    // The same option also gives the scaleKind of the parameters, so both amplitude scales change
    // together.
    item.frespView.amplScale = static_cast<int32_t>(o.enum45);
    item.frespView.detection = o.detectType;
}

} // namespace k7700
