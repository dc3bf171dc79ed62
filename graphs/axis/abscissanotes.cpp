#include "graphs/axis/abscissanotes.h"

#include <algorithm>

#include "graphs/axis/ticks.h"
#include "text/numberformat.h"

CString AxeNotesCommon::TextAt(unsigned i) const
{
    return FormatNumber(ValueAt(i), 6, true, true, true, false);
}

namespace
{

// A table shorter than the count cannot serve every point.
unsigned BandCount(unsigned count, const std::vector<double>& centres)
{
    return std::min<unsigned>(count, static_cast<unsigned>(centres.size()));
}

} // namespace

AxeNotesOctave::AxeNotesOctave(unsigned count_, const CString& name_, const CString& unit_,
                               std::vector<double> centres_, int bandsPerOctave_)
    : AxeNotes(BandCount(count_, centres_), name_, unit_), bandsPerOctave(bandsPerOctave_),
      centres(std::move(centres_))
{
}

CString AxeNotesOctave::TextAt(unsigned i) const
{
    return OctaveBandText(centres[i], bandsPerOctave);
}

CString AxeNotesOrda::TextAt(unsigned i) const
{
    return OrderLabelText(static_cast<int>(i));
}

std::unique_ptr<AxeNotes> CreateAxeNotes(const AbscissaSource& source)
{
    switch (source.kind) {
    case kAbscissaTime:
        return std::make_unique<AxeNotesCommon>(source.pointCount, L"t", L"s", source.firstX, source.deltaX);
    case kAbscissaFrequency:
        return std::make_unique<AxeNotesCommon>(source.pointCount, L"f", L"Hz", source.firstX, source.deltaX);
    case kAbscissaOrders:
        return std::make_unique<AxeNotesOrda>(source.orders.count + 1u, L"n", L"", source.orders.halfOrder);
    case kAbscissaOctave:
        return std::make_unique<AxeNotesOctave>(source.bandCount, L"f", L"Hz", source.bandCentres,
                                                source.bandsPerOctave);
    case kAbscissaQuefrency:
        return std::make_unique<AxeNotesCommon>(source.pointCount, L"q", L"s", source.firstX, source.deltaX);
    default:
        return std::make_unique<AxeNotesCommon>(source.pointCount, L"", L"", source.firstX, source.deltaX);
    }
}
