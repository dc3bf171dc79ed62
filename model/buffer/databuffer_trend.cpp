// Trends of the buffers whose records are a few numbers: one row per derived
// quantity, with the time and speed of each record. The live trend
// (`trendStore`) grows with each committed record; the record trend
// (`trendStore2`) is built from the stored records on demand.
//
//   class        rows  row contents
//   Static       1     value
//   Ultrasound   2     value 1, value 2
//   Aps          4     amplitude, phase, a cos p, a sin p
//   Smax         4     amplitude, phase, a sin p, a cos p
//   Gaps         4     gap 1, gap 2, centre x, centre y
//   PhaseShift   5     magnitude, phase, third value, a cos p, a sin p
//   Orda         44    per order k, rows 4k..4k+3: amplitude, phase, a cos p, a sin p
//   FOrbit       88    per order k, rows 8k..8k+3 channel A, 8k+4..8k+7 channel B, as Orda

#include <cmath>
#include <mutex>

#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/databuffer_typeinfo.h"

namespace k7700
{

namespace
{

using Guard = std::lock_guard<sys::CriticalSection>;

constexpr double kRadiansPerDegree = 0.017453292519943295;

// a cos p and a sin p (p in degrees); no value when either input is none.
void cartesian(double a, double p, double& re, double& im)
{
    if (!is_defined(a) || !is_defined(p)) {
        re = im = undef_value();
        return;
    }
    re = a * std::cos(p * kRadiansPerDegree);
    im = a * std::sin(p * kRadiansPerDegree);
}

// Amplitude, phase, real and imaginary part into rows first..first+3.
void put_polar(TrendStore& store, uint32_t first, double a, double p)
{
    double re;
    double im;
    cartesian(a, p, re, im);
    store.SetValue(first, a);
    store.SetValue(first + 1, p);
    store.SetValue(first + 2, re);
    store.SetValue(first + 3, im);
}

// A stored value in the unit of the entry's own type record, in the unit of
// the buffer's; an inconvertible value stays as it is.
double in_buffer_unit(double v, const DirectoryEntry& e, const DataCellTypeParam& bufferType)
{
    if (!is_defined(v) || !e.typeRecord)
        return v;
    double converted = v;
    if (convert_in_place(converted, bufferinfo::unit(*e.typeRecord), bufferinfo::unit(bufferType), nullptr,
                         nullptr))
        return converted;
    return v;
}

// The record trend takes the cell's unit (none when the type has none).
void take_cell_unit(TrendStore& store, const DataCellTypeParam& type)
{
    const Unit* u = bufferinfo::unit(type);
    store.unit = u != nullptr ? *u : Unit();
}

} // namespace

// ------------------------------------------------------------------- base

void DataBuffer::CreateTrend(uint32_t keep, uint32_t capacity, bool owns)
{
    Guard guard(lock);
    trendStore.reset();
    ownsTrend = owns ? 1 : 0;
    const int32_t rows = TrendRowCount();
    if (rows == 0)
        return;
    trendStore = std::make_unique<TrendStore>();
    trendStore->Init(keep, capacity, static_cast<uint32_t>(rows));
}

void DataBuffer::RebuildTrendFrom(const sys::FILETIME& origin)
{
    Guard guard(lock);
    trendStore2.reset();
    const int32_t rows = TrendRowCount();
    if (rows == 0)
        return;
    trendStore2 = std::make_unique<TrendStore>();
    trendStore2->Init(1, static_cast<uint32_t>(directory.entries.size()), static_cast<uint32_t>(rows),
                      origin);
    RebuildTrend();
}

int32_t DataBuffer::GetTrendSeriesCount()
{
    Guard guard(lock);
    if (!trendStore2)
        return 0;
    return TrendRowCount() + (HasSpeedSeries() ? 1 : 0);
}

int32_t DataBuffer::GetSeriesCount(bool ofRecord)
{
    Guard guard(lock);
    if (ofRecord)
        return static_cast<int32_t>(channelValues.size() + 2 * channelPairs.size());
    return GetTrendSeriesCount();
}

const double* DataBuffer::GetTrendSeries(int32_t i)
{
    Guard guard(lock);
    if (!trendStore2 || i < 0)
        return nullptr;
    const int32_t own = static_cast<int32_t>(channelValues.size());
    int32_t row = i;
    if (i >= own && HasSpeedSeries()) {
        if (i == own)
            return trendStore2->speeds.data();
        row = i - 1;
    }
    if (row >= static_cast<int32_t>(trendStore2->values.size()))
        return nullptr;
    return trendStore2->values[static_cast<size_t>(row)].data();
}

const double* DataBuffer::GetTrendSpeeds()
{
    Guard guard(lock);
    return trendStore2 ? trendStore2->speeds.data() : nullptr;
}

// ----------------------------------------------------------------- Static

void DataBufferStatic::AddToTrend()
{
    Guard guard(lock);
    trendStore->Append(*currentHeader);
    trendStore->SetValue(0, value);
}

void DataBufferStatic::RebuildTrend()
{
    Guard guard(lock);
    take_cell_unit(*trendStore2, item.typeParam);
    for (const DirectoryEntry& e : directory.entries) {
        double v = e.StoredValue(0);
        ConvertLegacyLevel(v, e);
        v = in_buffer_unit(v, e, item.typeParam);
        trendStore2->Append(e.header);
        trendStore2->SetValue(0, v);
    }
}

// ------------------------------------------------------------- Ultrasound

void DataBufferUltrasound::AddToTrend()
{
    Guard guard(lock);
    trendStore->Append(*currentHeader);
    trendStore->SetValue(0, value1);
    trendStore->SetValue(1, value2);
}

void DataBufferUltrasound::RebuildTrend()
{
    Guard guard(lock);
    for (const DirectoryEntry& e : directory.entries) {
        trendStore2->Append(e.header);
        trendStore2->SetValue(0, e.StoredValue(0));
        trendStore2->SetValue(1, e.StoredValue(1));
    }
}

// ------------------------------------------------------------ Aps and Smax

void DataBufferAps::AddToTrend()
{
    Guard guard(lock);
    double first;
    double second;
    ToCartesian(amplitude, phase, first, second);
    trendStore->Append(*currentHeader);
    trendStore->SetValue(0, amplitude);
    trendStore->SetValue(1, phase);
    trendStore->SetValue(2, first);
    trendStore->SetValue(3, second);
}

void DataBufferAps::RebuildTrend()
{
    Guard guard(lock);
    take_cell_unit(*trendStore2, item.typeParam);
    for (const DirectoryEntry& e : directory.entries) {
        const double a = in_buffer_unit(e.StoredValue(0), e, item.typeParam);
        const double p = e.StoredValue(1);
        double first;
        double second;
        ToCartesian(a, p, first, second);
        trendStore2->Append(e.header);
        trendStore2->SetValue(0, a);
        trendStore2->SetValue(1, p);
        trendStore2->SetValue(2, first);
        trendStore2->SetValue(3, second);
    }
}

// ------------------------------------------------------------------- Gaps

void DataBufferGaps::AddToTrend()
{
    Guard guard(lock);
    trendStore->Append(*currentHeader);
    trendStore->SetValue(0, gap1);
    trendStore->SetValue(1, gap2);
    trendStore->SetValue(2, centreX);
    trendStore->SetValue(3, centreY);
}

void DataBufferGaps::RebuildTrend()
{
    Guard guard(lock);
    take_cell_unit(*trendStore2, item.typeParam);
    AnglePair pair;
    const Sensors none;
    for (const DirectoryEntry& e : directory.entries) {
        const double g1 = in_buffer_unit(e.StoredValue(0), e, item.typeParam);
        const double g2 = in_buffer_unit(e.StoredValue(1), e, item.typeParam);
        double x;
        double y;
        CentreLine(pair, e.sensors ? *e.sensors : none, g1, g2, x, y);
        trendStore2->Append(e.header);
        trendStore2->SetValue(0, g1);
        trendStore2->SetValue(1, g2);
        trendStore2->SetValue(2, x);
        trendStore2->SetValue(3, y);
    }
}

// ------------------------------------------------------------- PhaseShift

namespace
{
void put_phase_shift(TrendStore& store, const double* v)
{
    double re;
    double im;
    cartesian(v[0], v[1], re, im);
    for (uint32_t i = 0; i < 3; ++i)
        store.SetValue(i, v[i]);
    store.SetValue(3, re);
    store.SetValue(4, im);
}
} // namespace

void DataBufferPhaseShift::AddToTrend()
{
    Guard guard(lock);
    trendStore->Append(*currentHeader);
    put_phase_shift(*trendStore, values);
}

void DataBufferPhaseShift::RebuildTrend()
{
    Guard guard(lock);
    for (const DirectoryEntry& e : directory.entries) {
        const double v[3] = {e.StoredValue(0), e.StoredValue(1), e.StoredValue(2)};
        trendStore2->Append(e.header);
        put_phase_shift(*trendStore2, v);
    }
}

// ------------------------------------------------------------------- Orda

void DataBufferOrda::AddToTrend()
{
    Guard guard(lock);
    trendStore->Append(*currentHeader);
    for (uint32_t k = 0; k < kOrders; ++k)
        put_polar(*trendStore, 4 * k, amplitudes[k], phases[k]);
}

void DataBufferOrda::RebuildTrend()
{
    Guard guard(lock);
    take_cell_unit(*trendStore2, item.typeParam);
    double a[kOrders];
    double p[kOrders];
    for (const DirectoryEntry& e : directory.entries) {
        // The order amplitudes and phases lead the stored record; a record
        // that cannot be read gives zeros.
        if (!SeekPayload(e) || !ReadValues(a, kOrders) || !ReadValues(p, kOrders)) {
            std::fill(std::begin(a), std::end(a), 0.0);
            std::fill(std::begin(p), std::end(p), 0.0);
        }
        trendStore2->Append(e.header);
        for (uint32_t k = 0; k < kOrders; ++k)
            put_polar(*trendStore2, 4 * k, a[k], p[k]);
    }
}

// ----------------------------------------------------------------- FOrbit

namespace
{
void put_forbit(TrendStore& store, const double (*b)[DataBufferFOrbit::kOrders])
{
    for (uint32_t k = 0; k < DataBufferFOrbit::kOrders; ++k) {
        put_polar(store, 8 * k, b[0][k], b[1][k]);
        put_polar(store, 8 * k + 4, b[2][k], b[3][k]);
    }
}
} // namespace

void DataBufferFOrbit::AddToTrend()
{
    Guard guard(lock);
    trendStore->Append(*currentHeader);
    put_forbit(*trendStore, blocks);
}

void DataBufferFOrbit::RebuildTrend()
{
    Guard guard(lock);
    take_cell_unit(*trendStore2, item.typeParam);
    double b[4][kOrders] = {};
    for (const DirectoryEntry& e : directory.entries) {
        // A record that cannot be reached keeps the values of the one
        // before (zeros for the first).
        if (SeekPayload(e)) {
            double read[4][kOrders];
            bool ok = true;
            for (auto& block : read)
                ok = ok && ReadValues(block, kOrders);
            if (ok)
                std::copy(&read[0][0], &read[0][0] + 4 * kOrders, &b[0][0]);
        }
        trendStore2->Append(e.header);
        put_forbit(*trendStore2, b);
    }
}

// ------------------------------------------------------------------ Merol

void DataBufferMerol::PrepareChildren()
{
    Guard guard(lock);
    const MerolParams& p = item.typeParam.params.merol;
    const auto with = [](DataBuffer& child, auto change) {
        Guard childGuard(child.GetLock());
        change(child.item.typeParam.params);
    };
    with(*inner[0], [&](DataCellParams& c) {
        c.wideband.channel = p.channel;
        c.wideband.fmin = p.velFmin;
    });
    with(*inner[1], [&](DataCellParams& c) {
        c.wideband.channel = p.channel;
        c.wideband.fmin = p.accFmin;
    });
    with(*inner[2], [&](DataCellParams& c) {
        c.spec.channel = p.channel;
        c.spec.fmin = p.velFmin;
    });
    with(*inner[3], [&](DataCellParams& c) { c.aps.channel = p.channel; });
    inner[3]->CreateTrend(32, 64, true);
}

} // namespace k7700
