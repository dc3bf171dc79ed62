/*
 * Turns a record's descriptor into an object that gives abscissa values and texts point by point.
 * The buffer overload of CreateAxeNotes collects the needed numbers in an AbscissaSource while it
 * holds the buffer's lock; the source overload then picks the note class by kind and needs no
 * buffer. The notes keep their own copies, so they stay usable after the lock is released and the
 * record changes. An unknown kind still yields a linear axis, with empty name and unit.
 */
#include "graphs/axis/abscissanotes.h"

#include <algorithm>
#include <mutex>

#include "graphs/axis/octavebands.h"
#include "graphs/axis/ticks.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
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
    // IsValidIndex compares with the count alone, so the count must not exceed the table that
    // ValueAt and TextAt index: 30 bands asked for with 27 centres give 27 points.
    return std::min<unsigned>(count, static_cast<unsigned>(centres.size()));
}

struct KindRow {
    k7700::DataType type;
    int kind;
};

// Searched by effective type. A data type without a row here gets kAbscissaNone.
constexpr KindRow kAbscissaKinds[] = {
    {k7700::DT_TIME, kAbscissaTime},
    {k7700::DT_ORBIT, kAbscissaTime},
    {k7700::DT_ZOKT_TIME, kAbscissaTime},
    {k7700::DT_DEMOD_TIME, kAbscissaTime},
    {k7700::DT_ZOKT_DEMOD_TIME, kAbscissaTime},
    {k7700::DT_SPEC, kAbscissaFrequency},
    {k7700::DT_DEMOD_SPEC, kAbscissaFrequency},
    {k7700::DT_ZOKT_SPEC, kAbscissaFrequency},
    {k7700::DT_ZOKT_DEMOD_SPEC, kAbscissaFrequency},
    {k7700::DT_VFD_BEARING_SPEC, kAbscissaFrequency},
    {k7700::DT_FRESP, kAbscissaFrequency},
    {k7700::DT_ORDERS, kAbscissaOrders},
    {k7700::DT_FILTERED_ORBIT, kAbscissaOrders},
    {k7700::DT_OCTAVE_SPECTRUM, kAbscissaOctave},
    {k7700::DT_CEPSTRUM, kAbscissaQuefrency},
};

// The descriptor of the buffer's current record.
const k7700::DataCellTypeParam& CurrentType(const k7700::DataBuffer& buffer)
{
    // Without a current record the descriptor of the buffer's item stands in, so callers get a
    // usable reference either way.
    return buffer.currentType ? *buffer.currentType : buffer.GetItem().typeParam;
}

int AbscissaKindOf(const k7700::DataCellTypeParam& type)
{
    // Tested on the type itself before the effective type is taken, which could match a row below
    // and give a density result an abscissa.
    if (type.dataType == k7700::DT_DENSITY)
        return kAbscissaNone;
    const k7700::DataType effective = type.GetEffectiveType();
    for (const KindRow& row : kAbscissaKinds)
        if (row.type == effective)
            return row.kind;
    return kAbscissaNone;
}

} // namespace

// The base class is initialised before the members, so BandCount sees the full table before
// centres_ is moved from.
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
        // One point more than there are orders, because index 0 is set aside for the half order:
        // 10 orders give indices 0 to 10, and the index is the order number itself.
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

int GetAbscissaKind(k7700::DataBuffer& buffer)
{
    std::lock_guard guard(buffer.GetLock());
    return AbscissaKindOf(CurrentType(buffer));
}

std::unique_ptr<AxeNotes> CreateAxeNotes(k7700::DataBuffer& buffer)
{
    std::lock_guard guard(buffer.GetLock());
    const k7700::DataCellTypeParam& type = CurrentType(buffer);
    AbscissaSource source;
    // This call takes the same lock again while it is held here, so it relies on the critical
    // section being re-entrant for its own thread.
    source.kind = GetAbscissaKind(buffer);
    // The values of the current record; classes with one value per record
    // have no abscissa points.
    const unsigned values = buffer.currentHeader ? buffer.currentHeader->valueCount : type.GetValueCount();
    source.pointCount = buffer.HasValueCount() ? values : 0;
    source.firstX = type.GetSpectrumStart();
    source.deltaX = type.GetDeltaX();
    if (const k7700::OrdersParam* orders = type.GetOrders())
        source.orders = *orders;
    if (source.kind == kAbscissaOctave) {
        // The descriptor bounds the bands (at most 11 octaves of 24), so a
        // damaged count in a record header cannot ask for a huge table.
        source.bandCount = std::min(values, type.GetValueCount());
        // A descriptor without a range or resolution is treated as 16 to 16000 Hz in whole
        // octaves, so the table can still be built.
        const k7700::OctRanges* range = type.GetOctRange();
        const k7700::OctResolutions* resolution = type.GetOctResolution();
        const int sampleRate = k7700::octave_range_sample_rate(range ? *range : k7700::OCT_RANGE_16_16000);
        source.bandsPerOctave = OctaveFractionBands(resolution ? *resolution : k7700::OCT_RES_1_1);
        // If the table comes out shorter than bandCount, the AxeNotesOctave constructor lowers its
        // point count to match.
        source.bandCentres = OctaveBandCentres(sampleRate, source.bandsPerOctave, source.bandCount);
    }
    return CreateAxeNotes(source);
}
