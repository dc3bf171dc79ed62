/*
 * Chooses and builds the processor for a cell. The cell's effective data type is looked up in a
 * constant table, and the maker in the matching row constructs the object from the same settings.
 * Most rows construct one fixed class; a few go through a function that first looks at the cell's
 * flags. The caller owns the result and has to expect a null pointer for a type without a row.
 */
#include "dsp/processors/apsprocessor.h"
#include "dsp/processors/cepsprocessor.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/densityprocessor.h"
#include "dsp/processors/fullspectrumprocessor.h"
#include "dsp/processors/gapsprocessor.h"
#include "dsp/processors/mcaprocessor.h"
#include "dsp/processors/merolprocessor.h"
#include "dsp/processors/octaveprocessors.h"
#include "dsp/processors/orbitprocessor.h"
#include "dsp/processors/ordanalyzer.h"
#include "dsp/processors/ordersprocessor.h"
#include "dsp/processors/ordfullspecprocessor.h"
#include "dsp/processors/ordspecprocessor.h"
#include "dsp/processors/overallprocessor.h"
#include "dsp/processors/smaxprocessor.h"
#include "dsp/processors/sorvuprocessor.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/processors/staticprocessors.h"
#include "dsp/processors/timeprocessor.h"
#include "dsp/processors/ultrasoundprocessor.h"
#include "dsp/processors/vfdbearingprocessors.h"
#include "dsp/processors/zoomprocessor.h"

#include <array>

namespace SignalAnalysis
{
namespace
{

using Maker = std::unique_ptr<DataProcessor> (*)(const CellSettings&);

// Gives every processor class a function of the one signature Maker, so that its address can stand
// in the table. The new object is handed over as a pointer to the base class.
template <class P> std::unique_ptr<DataProcessor> make(const CellSettings& cell)
{
    return std::make_unique<P>(cell);
}

// Used for type 1 only. Types 12, 50 and 51 name DataProcessorWideband in the table directly, so
// speedControlled has no influence on the class they get.
std::unique_ptr<DataProcessor> make_wideband(const CellSettings& cell)
{
    return cell.speedControlled ? make<DataProcessorWidebandSpeedControled>(cell)
                                : make<DataProcessorWideband>(cell);
}

// Used for type 2 only; types 7, 14 and 47 always get DataProcessorTime, whatever speedControlled
// says.
std::unique_ptr<DataProcessor> make_time(const CellSettings& cell)
{
    return cell.speedControlled ? make<DataProcessorTimeSpeedControled>(cell) : make<DataProcessorTime>(cell);
}

// Both branches return the base pointer, which lets one conditional expression choose between two
// unrelated instantiations. The filtered orbit, type 28, has its own row and doesn't come through
// here.
std::unique_ptr<DataProcessor> make_orbit(const CellSettings& cell)
{
    return cell.speedControlled ? make<DataProcessorOrbitSpeedControled>(cell)
                                : make<DataProcessorOrbit>(cell);
}

// The order of the tests decides for a cell with both flags set. Types 13, 48 and 49 bypass this
// choice and get DataProcessorSpec even with a flag set.
std::unique_ptr<DataProcessor> make_spec(const CellSettings& cell)
{
    // The full spectrum wins over the zoom flag.
    if (cell.fullSpectrum)
        return make<DataProcessorFullSpec>(cell);
    if (cell.zoom)
        return make<DataProcessorSpecZoom>(cell);
    return make<DataProcessorSpec>(cell);
}

// Only fullSpectrum is looked at here; the zoom flag doesn't change the class of an order
// spectrum.
std::unique_ptr<DataProcessor> make_order_spec(const CellSettings& cell)
{
    return cell.fullSpectrum ? make<DataProcessorOrdFullSpecNew>(cell) : make<DataProcessorOrdSpecNew>(cell);
}

// One table entry. The maker is a plain function pointer, which keeps the whole table a
// compile-time constant.
struct Row {
    int dataType;
    Maker maker;
};

// Data type → maker. Types that are not listed have no processor.
constexpr std::array kMakers{
    Row{1, make_wideband},                      // Wideband
    Row{2, make_time},                          // Time
    Row{3, make_orbit},                         // orbit
    Row{4, make_spec},                          // Spec
    Row{6, make<DataProcessorSpeed>},           // Speed
    Row{7, make<DataProcessorTime>},            // ZoktTime
    Row{9, make<DataProcessorOrdaNew>},         // orders
    Row{10, make<DataProcessorApsNew>},         // amp+phase
    Row{11, make<DataProcessorFresp>},          // frf
    Row{12, make<DataProcessorWideband>},       // DemodWideband
    Row{13, make<DataProcessorSpec>},           // DemodSpec
    Row{14, make<DataProcessorTime>},           // DemodTime
    Row{15, make<DataProcessorDc>},             // Dc
    Row{16, make<DataProcessorGaps>},           // CenterLine
    Row{17, make<DataProcessorRealSmax>},       // Smax
    Row{19, make<DataProcessorOctave>},         // OctaveSpectrum
    Row{20, make<DataProcessorSoundLevel>},     // SoundLevel
    Row{21, make<DataProcessorEqLevel>},        // EqSoundLevel
    Row{22, make<DataProcessorCeps>},           // cepstrum
    Row{23, make<DataProcessorMerol>},          // Merol
    Row{24, make<DataProcessorPhaseShift>},     // phase shift
    Row{27, make<DataProcessorUltrasound>},     // Ultrasound
    Row{28, make<DataProcessorFOrbit>},         // filtered orbit
    Row{29, make_order_spec},                   // order spectrum
    Row{32, make<DataProcessorMca>},            // mcsa
    Row{33, make<DataProcessorComplexSmax>},    // complex Smax
    Row{34, make<DataProcessorDensity>},        // Density
    Row{47, make<DataProcessorTime>},           // ZoktDemodTime
    Row{48, make<DataProcessorSpec>},           // Zokt-spectrum
    Row{49, make<DataProcessorSpec>},           // ZoktDemodSpec
    Row{50, make<DataProcessorWideband>},       // Zokt-overall
    Row{51, make<DataProcessorWideband>},       // Zokt-g-demod-overall
    Row{52, make<DataProcessorSorvu>},          // SorvuPoint
    Row{53, make<DataProcessorVfdBearing>},     // VfdBearing
    Row{54, make<DataProcessorVfdBearingSpec>}, // vfd bearing spectrum
    Row{55, make<DataProcessorOrdTime>},        // order time
    Row{56, make<DataProcessorOrdAnalyzer>},    // order analyzer
};

} // namespace

// A new data type needs a row in kMakers to be built here. For example, effective type 4 with zoom
// set and fullSpectrum clear reaches make_spec and returns a DataProcessorSpecZoom, while type 5
// matches no row and returns null.
std::unique_ptr<DataProcessor> CreateProcessor(const CellSettings& cell)
{
    // The effective type is what counts, so the table must be keyed by the values this function
    // returns.
    const int type = effective_data_type(cell);
    // The first matching row wins, so a second row with the same type would never be reached.
    for (const Row& row : kMakers)
        if (row.dataType == type)
            return row.maker(cell);
    return nullptr;
}

} // namespace SignalAnalysis
