// The graph class of every data type. Types missing here get no graph;
// adding a graph class is one row.

#include "core/base/datatype.h"
#include "graphs/gui/graphcepstrum.h"
#include "graphs/gui/graphdensity.h"
#include "graphs/gui/graphfactory.h"
#include "graphs/gui/graphoctave.h"
#include "graphs/gui/graphorbit.h"
#include "graphs/gui/graphspectrum.h"
#include "graphs/gui/graphspectrumviews.h"
#include "graphs/gui/graphtime.h"

using namespace k7700;

namespace
{

const GraphFactoryRow kRows[] = {
    {DT_TIME, MakeGraph<CGraphTime>, nullptr},
    {DT_ORBIT, MakeGraph<CGraphOrbit>, nullptr},
    {DT_SPEC, MakeGraph<CGraphSpectrum>, MakeGraph<CGraphSpectrumViews>},
    // 5 names no type but has always been shown as a plain spectrum.
    {5, MakeGraph<CGraphSpectrum>, MakeGraph<CGraphSpectrumViews>},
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
};

} // namespace

const GraphFactoryRow* GraphFactoryRows(int& count)
{
    count = static_cast<int>(std::size(kRows));
    return kRows;
}
