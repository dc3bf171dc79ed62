/*
 * Hands the global graph defaults out in two ways: ToParamList exposes the fields themselves for
 * editing, while ApplyTo copies them into the options of one graph, and GetValueType settles which
 * detection kind counts.
 */
#include "device/instrument/graphproperties.h"

#include <memory>

#include "model/param/paramcount.h"
#include "model/param/paramenums.h"

namespace
{

// The synchronous-table switch among a graph's six marker switches.
constexpr size_t kSynchTableSwitch = 5;

} // namespace

k7700::ParamList InstrumentGlobalGraphProperties::ToParamList()
{
    // Each parameter works on the address of a field, so this object must outlive the list and
    // stay where it is.
    return {
        std::make_shared<k7700::ParamDstValueType>(&valueType, false),
        std::make_shared<k7700::ParamDstAxeX>(&xAxis),
        std::make_shared<k7700::ParamDstAxeY>(&yAxis),
        std::make_shared<k7700::ParamDstUsePeaksList>(&usePeaksList),
        std::make_shared<k7700::ParamDstGraphLines>(&graphLines),
        std::make_shared<k7700::ParamDstHarmonicLines>(&harmonicLines),
        std::make_shared<k7700::ParamDstSidebandLines>(&sidebandLines),
        std::make_shared<k7700::ParamDstPeriodicLines>(&periodicLines),
    };
}

int32_t InstrumentGlobalGraphProperties::GetValueType(int32_t requested) const
{
    const auto detection = [](int32_t v) { return v >= 1 && v <= 3; };
    if (detection(requested))
        return requested;
    if (detection(valueType))
        return valueType;
    // A requested 0 with a stored 4 fails both tests and ends here.
    return k7700::VALUE_TYPE_RMS;
}

void InstrumentGlobalGraphProperties::ApplyTo(k7700::MeasOptions& options, bool setValueType,
                                              bool keepYAxisAtZero) const
{
    // Only kinds from 4 up are replaced; unlike in GetValueType, a stored 0 passes through
    // unchanged.
    if (setValueType)
        options.detectType = valueType >= 4 ? int32_t(k7700::VALUE_TYPE_RMS) : int32_t(valueType);
    options.enum41 = static_cast<uint32_t>(xAxis);
    options.enum45 = keepYAxisAtZero ? uint32_t(k7700::AXE_LIN) : static_cast<uint32_t>(yAxis);
    options.flag81 = usePeaksList;
    // With the peaks list off, the synchronous-table switch keeps whatever value the graph had.
    if (usePeaksList)
        options.switches91[kSynchTableSwitch] = false;
    options.enum105 = static_cast<uint32_t>(graphLines);
}
