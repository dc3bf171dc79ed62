// The graph class of every data type. Types missing here get no graph;
// adding a graph class is one row.

#include "core/base/datatype.h"
#include "graphs/gui/graphcepstrum.h"
#include "graphs/gui/graphdensity.h"
#include "graphs/gui/graphfactory.h"
#include "graphs/gui/graphforbit.h"
#include "graphs/gui/graphfresp.h"
#include "graphs/gui/graphgaps.h"
#include "graphs/gui/graphmca.h"
#include "graphs/gui/graphmerol.h"
#include "graphs/gui/graphoctave.h"
#include "graphs/gui/graphorbit.h"
#include "graphs/gui/graphorda.h"
#include "graphs/gui/graphphaseshift.h"
#include "graphs/gui/graphrecord.h"
#include "graphs/gui/graphspectrum.h"
#include "graphs/gui/graphspectrumviews.h"
#include "graphs/gui/graphtime.h"
#include "graphs/gui/graphultrasound.h"
#include "graphs/gui/graphwideband.h"

using namespace k7700;

namespace
{

// CreateGraph searches these rows from the top and takes the first match, so a second row for the
// same type would never be reached, even if one names it by number and the other by enumerator. A
// null third column means the plain class is shown even when views are requested: DT_SPEC with
// views gives CGraphSpectrumViews, DT_TIME with views still gives CGraphTime. Min/max needs no
// row, because CreateGraph replaces it by its element type before searching. The entries are
// function pointers, so no graph is built until the chosen maker is called.
const GraphFactoryRow kRows[] = {
    {DT_TIME, MakeGraph<CGraphTime>, nullptr},
    {DT_ORBIT, MakeGraph<CGraphOrbit>, nullptr},
    {DT_SPEC, MakeGraph<CGraphSpectrum>, MakeGraph<CGraphSpectrumViews>},
    // 5 names no type but has always been shown as a plain spectrum, in a
    // stored set too.
    {5, MakeGraph<CGraphSpectrum>, nullptr},
    {DT_ZOKT_TIME, MakeGraph<CGraphTime>, nullptr},
    {DT_DEMOD_SPEC, MakeGraph<CGraphSpectrum>, MakeGraph<CGraphSpectrumViews>},
    {DT_DEMOD_TIME, MakeGraph<CGraphTime>, nullptr},
    {DT_OCTAVE_SPECTRUM, MakeGraph<CGraphOctave>, nullptr},
    {DT_CEPSTRUM, MakeGraph<CGraphCepstrum>, nullptr},
    {DT_ORDER_SPECTRUM, MakeGraph<CGraphSpectrum>, MakeGraph<CGraphSpectrumViews>},
    {DT_ZOKT_DEMOD_TIME, MakeGraph<CGraphTime>, nullptr},
    {DT_ZOKT_SPEC, MakeGraph<CGraphSpectrum>, MakeGraph<CGraphSpectrumViews>},
    {DT_ZOKT_DEMOD_SPEC, MakeGraph<CGraphSpectrum>, MakeGraph<CGraphSpectrumViews>},
    {DT_VFD_BEARING_SPEC, MakeGraph<CGraphSpectrum>, MakeGraph<CGraphSpectrumViews>},
    {DT_ORDER_TIME, MakeGraph<CGraphTime>, nullptr},
    {DT_ORDER_ANALYZER, MakeGraph<CGraphTime>, nullptr},
    {DT_DENSITY, MakeGraph<CGraphDensity>, nullptr},
    {DT_FRESP, MakeGraph<CGraphFresp>, nullptr},
    // Values and their trends; 12 demodulated, 17 Smax, 21 equivalent sound
    // level, 26 IR temperature, 50 and 51 Zokt overall values, 53 VFD bearing.
    {DT_WIDEBAND, MakeGraph<CGraphStaticWideband>, nullptr},
    {DT_SPEED, MakeGraph<CGraphStaticWideband>, nullptr},
    {12, MakeGraph<CGraphStaticWideband>, nullptr},
    {DT_DC, MakeGraph<CGraphStaticWideband>, nullptr},
    {17, MakeGraph<CGraphStaticWideband>, nullptr},
    {DT_SOUND_LEVEL, MakeGraph<CGraphStaticWideband>, nullptr},
    {21, MakeGraph<CGraphStaticWideband>, nullptr},
    {26, MakeGraph<CGraphStaticWideband>, nullptr},
    {50, MakeGraph<CGraphStaticWideband>, nullptr},
    {51, MakeGraph<CGraphStaticWideband>, nullptr},
    {53, MakeGraph<CGraphStaticWideband>, nullptr},
    {DT_CENTER_LINE, MakeGraph<CGraphStaticGaps>, nullptr},
    {DT_BINARY_INPUT, MakeGraph<CGraphBinary>, nullptr},
    {DT_RECORD, MakeGraph<CGraphRecord>, nullptr},
    {DT_ULTRASOUND, MakeGraph<CGraphStaticUltrasound>, nullptr},
    {DT_PHASE_SHIFT, MakeGraph<CGraphStaticPhaseShift>, nullptr},
    {DT_ORDERS, MakeGraph<CGraphStaticOrda>, nullptr},
    {DT_APS, MakeGraph<CGraphStaticOrda>, nullptr},
    {DT_COMPLEX_SMAX, MakeGraph<CGraphStaticOrda>, nullptr},
    {DT_FILTERED_ORBIT, MakeGraph<CGraphStaticFOrbit>, nullptr},
    {DT_MCSA, MakeGraph<CGraphMca>, nullptr},
    {DT_MEROL, MakeGraph<CGraphMerol>, nullptr},
    {DT_SORVU_POINT, MakeGraph<CGraphMerol>, nullptr},
};

} // namespace

// Hands the table to the lookup in CreateGraph, which thereby needs none of the graph class
// headers included here. The rows are constant and have static storage, so the pointer stays valid
// and the caller must not free it.
const GraphFactoryRow* GraphFactoryRows(int& count)
{
    // The count comes from the array itself, so a new row is found without any other change. It
    // has to be taken here, where the array type is still known; the returned pointer no longer
    // carries a length.
    count = static_cast<int>(std::size(kRows));
    return kRows;
}
