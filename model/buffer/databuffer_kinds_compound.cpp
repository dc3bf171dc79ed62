// The classes with fixed result records (Merol, Sorvu, motor current), the
// Density histogram, and the recorder and picture cells whose records keep
// their data beside the data file.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/base/undef.h"
#include "core/base/units.h"
#include "core/fs/filesystem.h"
#include "model/buffer/databuffer_kinds.h"

namespace k7700
{

namespace
{

// Byte offset inside result of a double that must read as undefined, not as 0, when nothing is
// stored.
constexpr uint32_t kResultNoValueAt = 70;

// Sets the type and its matching default parameters together, so the builders below only overwrite
// the fields that differ from the defaults.
DataCellTypeParam typed(DataType type)
{
    DataCellTypeParam record;
    record.dataType = type;
    record.params = default_params(type);
    return record;
}

DataCellTypeParam merol_overall(float fmin, uint32_t samples, const Unit& unit, float fmax)
{
    DataCellTypeParam record = typed(DT_WIDEBAND);
    WidebandParams& p = record.params.wideband;
    p.fmin = fmin;
    p.samples = samples;
    p.unit = unit;
    p.avgnum = 1;
    p.fmax = fmax;
    return record;
}

DataCellTypeParam merol_spectrum()
{
    DataCellTypeParam record = typed(DT_SPEC);
    SpecParams& p = record.params.spec;
    p.fmin = 10.0f;
    p.fmax = 800.0f;
    p.channel = 0;
    p.lines = 800;
    p.overlap = 0;
    p.unit = DataBufferMerol::kVelocityUnit;
    p.avgnum = 1;
    return record;
}

DataCellTypeParam merol_aps()
{
    DataCellTypeParam record = typed(DT_APS);
    ApsParams& p = record.params.aps;
    p.channel = 0;
    p.unit = DataBufferMerol::kVelocityUnit;
    p.avgnum = 1;
    p.order = 1.0f;
    p.apsResolution = 8;
    return record;
}

} // namespace

// --------------------------------------------------------------- MerolVal

DataBufferMerolVal::DataBufferMerolVal()
{
    viewKind = 0;
    // The list keeps a raw pointer into result, so result has to be refilled in place, as
    // ResetResult and ReadResult do.
    auxRecords = {result.data()};
    ResetResult();
}

void DataBufferMerolVal::ResetResult()
{
    result.fill(0);
    const double none = undef_value();
    // Has to follow the fill, which would wipe it. Offset 70 is not a multiple of 8, so the double
    // is copied bytewise instead of being assigned through a pointer.
    std::memcpy(result.data() + kResultNoValueAt, &none, sizeof(none));
}

// Starts from the reset state, so bytes that the payload lacks keep their empty values. A 60-byte
// payload fills bytes 0 to 59, and the double at 70 stays undefined. Bytes beyond kResultSize are
// not read.
bool DataBufferMerolVal::ReadResult(const DirectoryEntry& e)
{
    ResetResult();
    if (!SeekPayload(e))
        return false;
    const uint32_t stored = e.header.payloadSize; // a copy: the header is packed
    // std::min takes its arguments by reference, which is why it gets the local and not the header
    // field.
    const uint32_t n = std::min(stored, kResultSize);
    return ReadBytes(result.data(), n);
}

// ------------------------------------------------------------------ Merol

DataBufferMerol::DataBufferMerol()
{
    // The slot order is fixed: velocity overall value from 10 to 1000, acceleration overall value
    // from 500 to 25600, velocity spectrum, then the DT_APS cell.
    ReplaceChild(inner[0], merol_overall(10.0f, 4096, kVelocityUnit, 1000.0f), -1);
    ReplaceChild(inner[1], merol_overall(500.0f, 65536, kAccelerationUnit, 25600.0f), -1);
    ReplaceChild(inner[2], merol_spectrum(), -1);
    ReplaceChild(inner[3], merol_aps(), -1);
}

DataBufferMerol::~DataBufferMerol()
{
    // Closing here and not in a base destructor means that the members of this class still exist
    // and virtual calls still reach its overrides. The other destructors below follow the same
    // pattern.
    CloseDataFile();
}

// Writes the full fixed size whatever was measured and returns the bytes written, with 0 meaning
// failure.
int32_t DataBufferMerol::WritePayload(Stream& target)
{
    return target.Write(result.data(), kResultSize) ? static_cast<int32_t>(kResultSize) : 0;
}

// With no entry at this index the call fails before ReadResult, so result keeps its previous
// content.
bool DataBufferMerol::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    return e && ReadResult(*e);
}

void DataBufferMerol::ResetExtra()
{
    ResetResult();
    // Once averaging is done the children keep their data; only the result is emptied.
    if (averagingDone)
        return;
    for (BufferPtr& child : inner) {
        if (child)
            child->Clear();
    }
}

// This index does not follow the slots of inner: acceleration is index 0 here but slot 1 there.
const Unit* DataBufferMerol::GetValueUnit(uint32_t index)
{
    return index == 0 ? &kAccelerationUnit : &kVelocityUnit;
}

// Stretches a pair to the length of complexValues: the first value once, then the second repeated.
// With n = 4, {a, b} becomes {a, b, b, b}. A single input value gives just that value, an empty
// input gives an empty output, and values after the second are ignored. The two vectors must be
// different objects, because out is cleared before in is read.
void DataBufferMerol::Resample(std::vector<double>& out, const std::vector<double>& in)
{
    std::lock_guard guard(lock);
    const size_t n = complexValues.size();
    out.clear();
    if (!in.empty())
        out.push_back(in[0]);
    if (in.size() > 1) {
        while (out.size() < n)
            out.push_back(in[1]);
    }
}

// ------------------------------------------------------------------ Sorvu

DataBufferSorvu::DataBufferSorvu()
{
    // The point block starts from its defaults, except that the point id
    // and the severity of each fault class are zero.
    for (SorvuPointRecord& p : point.points) {
        p.point_id = 0;
        std::memset(static_cast<void*>(&p.severity), 0, sizeof(p.severity));
    }
}

DataBufferSorvu::~DataBufferSorvu()
{
    CloseDataFile();
}

// The index is ignored because both parts have a fixed size. WritePayload returns the same sum, so
// the two have to change together.
int32_t DataBufferSorvu::PayloadSize(uint32_t)
{
    return static_cast<int32_t>(kResultSize + SorvuValueSet::StoredSize());
}

int32_t DataBufferSorvu::WritePayload(Stream& target)
{
    // The result goes first and the point block second; ReadRecord finds the block by that offset.
    // A failure in the second write returns 0 although the result has already gone out.
    if (!target.Write(result.data(), kResultSize) || !point.Write(target))
        return 0;
    return PayloadSize(0);
}

// Loads the result first, then seeks to the point block from the payload start, so it does not
// depend on where ReadResult left the file position. If the payload is shorter than the result,
// the call returns false with the result already loaded and the point block untouched.
bool DataBufferSorvu::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !ReadResult(*e))
        return false;
    // The point block follows the whole result.
    if (e->header.payloadSize < kResultSize ||
        !file.SeekBegin(static_cast<int64_t>(e->payloadOffset) + kResultSize))
        return false;
    return point.Read(file);
}

// -------------------------------------------------------------------- Mca

namespace
{

// Only the unit is fixed here. For the main spectrum the channel, range and line count come later
// from SetMotorFrequencies; the phase spectra get just their channel there.
DataCellTypeParam mca_spectrum()
{
    DataCellTypeParam record = typed(DT_SPEC);
    record.params.spec.unit = Unit(UNIT_AMPERE, kNoPrefix);
    return record;
}

// Both tables must stay in ascending order, since SetMotorFrequencies takes the first entry that
// is large enough.
constexpr float kMcaMaxFrequencies[] = {25, 50, 100, 200, 400, 800, 1600, 3200, 6400, 12800, 25600, 90000};
constexpr uint32_t kMcaLineCounts[] = {25,    50,    100,   200,    400,    800,    1600,   3200,    6400,
                                       12800, 25600, 51200, 102400, 204800, 409600, 819200, 1638400, 3276800};

Marker mca_marker(double frequency, double width, int32_t kind, std::wstring label, int32_t flag)
{
    Marker m;
    // Both positions get the same value, so the marker stands on one frequency and its extent
    // comes from the width alone.
    m.position = m.position2 = frequency;
    m.value = width;
    m.kind = kind;
    m.label = std::move(label);
    m.flag = flag;
    return m;
}

} // namespace

DataBufferMca::DataBufferMca()
{
    viewKind = 0;
    auxRecords2 = {result.data()};
    ReplaceChild(mainSpectrum, mca_spectrum(), -1);
    for (int k = 0; k < 3; ++k) {
        ReplaceChild(phaseSpectra[k], mca_spectrum(), -1);
        ReplaceChild(phaseShifts[k], typed(DT_PHASE_SHIFT), -1);
    }
}

// The units are function statics, so the returned pointers stay valid after the call. Views
// outside 4 to 9 have no unit and give null.
const Unit* DataBufferMca::ViewUnit(int32_t viewIndex)
{
    static const Unit ampere(UNIT_AMPERE, kNoPrefix);
    static const Unit degrees(UNIT_DEGREE, kNoPrefix);
    if (viewIndex >= 4 && viewIndex <= 6)
        return &ampere;
    if (viewIndex >= 7 && viewIndex <= 9)
        return &degrees;
    return nullptr;
}

const Unit* DataBufferMca::GetValueUnit(uint32_t index)
{
    return index <= 9 ? ViewUnit(static_cast<int32_t>(index)) : nullptr;
}

void DataBufferMca::ResetExtra()
{
    result.fill(0);
    if (!mainSpectrum)
        return; // still being made
    mainSpectrum->Clear();
    for (int k = 0; k < 3; ++k) {
        phaseSpectra[k]->Clear();
        phaseShifts[k]->Clear();
    }
}

Marker DataBufferMca::GetMarker(DataBuffer& buffer, int32_t set, int32_t kind)
{
    // Locks the buffer that is passed in, not this one, and the marker is returned by value before
    // the lock is released.
    std::lock_guard guard(buffer.GetLock());
    return buffer.analysisMapA.at(set).FindByKind(kind);
}

// Takes the largest of three floats stored in result at bytes 28, 32 and 36. Because the search
// starts at 0, negative values never win: 1.5, -2 and 3.25 give 3.25, and three negative values
// give 0. A NaN loses the comparison and is skipped.
double DataBufferMca::GetLargestResult()
{
    std::lock_guard guard(lock);
    double largest = 0.0;
    for (const uint32_t at : {28u, 32u, 36u}) {
        float v;
        std::memcpy(&v, result.data() + at, sizeof(v));
        largest = std::max(largest, static_cast<double>(v));
    }
    return largest;
}

std::wstring DataBufferMca::MarkerLabel(const Marker& marker)
{
    static const wchar_t* const names[] = {L"fL",       L"fL-fPP", L"fL+fPP",   L"fRBPF-3*fL",
                                           L"fRBPF-fL", L"fRBPF",  L"fRBPF+fL", L"fRBPF+3*fL"};
    // Kinds 1 to 8 index the table from 0, so kind 6 gives fRBPF. SetMotorFrequencies leaves the
    // label of those kinds empty; its harmonics have kind 0 and carry their own text.
    if (marker.kind >= 1 && marker.kind <= 8)
        return names[marker.kind - 1];
    return marker.label;
}

DataBufferMca::~DataBufferMca()
{
    CloseDataFile();
}

int32_t DataBufferMca::WritePayload(Stream& target)
{
    return target.Write(result.data(), kResultSize) ? static_cast<int32_t>(kResultSize) : 0;
}

bool DataBufferMca::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    result.fill(0);
    if (!e || !SeekPayload(*e))
        return false;
    const uint32_t stored = e->header.payloadSize; // a copy: the header is packed
    // The outcome is kept instead of returned at once, so the motor frequencies still follow this
    // record's header when reading the result fails.
    const bool ok = ReadBytes(result.data(), std::min(stored, kResultSize));
    float supply;
    // The supply frequency is a float in the first bytes of proc91; copying it avoids any demand
    // on alignment.
    std::memcpy(&supply, e->header.proc91, sizeof(supply));
    const double speed = e->header.speed;
    SetMotorFrequencies(supply, speed);
    return ok;
}

// Derives the motor's characteristic frequencies and then sets up the children, their markers and
// the view ranges from them. The speed must be in revolutions per second, as it is compared with
// supply / polePairs. Example: supply 50, 2 pole pairs and speed 24.5 give synchronous 25, slip
// 0.5, pole pass 2 * 2 * 0.5 = 2 and sidebands at 48 and 52. All children must exist.
void DataBufferMca::SetMotorFrequencies(double supply, double speed)
{
    // This lock is held throughout and the children are locked inside it, one at a time. Code that
    // needs both should take them in the same order.
    std::lock_guard guard(lock);
    const McsaParams& p = item.typeParam.params.mcsa;
    const double polePairs = p.mcsaCount1;
    const double rotorBars = p.mcsaCount2;
    MotorPlan& m = plan;
    m.supply = supply;
    m.speed = speed;
    m.synchronous = supply / polePairs;
    // Written as a negated comparison so that a NaN supply also counts as invalid.
    m.supplyInvalid = !(supply >= 1.0) || supply > kMaxSupplyFrequency;
    m.noSpeed = !m.supplyInvalid && speed <= 0.0;
    m.noSlip = !m.supplyInvalid && speed >= m.synchronous;
    m.slip = m.synchronous - speed;
    m.polePass = 2.0 * polePairs * m.slip;
    m.resolution = 1.0;
    if (!m.supplyInvalid && !m.noSpeed && !m.noSlip) {
        // Puts 16 lines between the supply line and a sideband: a pole pass of 2 needs a
        // resolution of 0.125.
        m.resolution = m.polePass / 16.0;
        // Sidebands closer than this cannot be told from the supply line.
        if (m.resolution < 1.0 / 128.0) {
            // Reached when the pole pass is under 16 / 128 = 0.125. Such a motor is then treated
            // as having no slip, which also turns off the sidebands below.
            m.noSlip = true;
            m.resolution = 1.0;
        }
    }
    m.lowerSideband = supply - m.polePass;
    m.upperSideband = supply + m.polePass;
    m.rotorBarPass = rotorBars != 0 ? rotorBars * speed : 0.0;
    // The order matters to readers of rotorBarSidebands. With 40 bars, speed 24.5 and supply 50
    // the bar pass is 980 and the entries are 930, 830, 1030 and 1130.
    const double offsets[4] = {-supply, -3.0 * supply, supply, 3.0 * supply};
    for (int i = 0; i < 4; ++i)
        m.rotorBarSidebands[i] = rotorBars != 0 ? m.rotorBarPass + offsets[i] : 0.0;
    // Must be evaluated after the resolution check, which can still set noSlip.
    const bool sidebands = !m.supplyInvalid && !m.noSpeed && !m.noSlip;

    // The channels of the children.
    const McsaParams& mp = item.typeParam.params.mcsa;
    const uint8_t channels[3] = {mp.channel, mp.channel2, mp.channel3};
    DataBuffer& main = *mainSpectrum;
    DataBuffer& phase1 = *phaseSpectra[0];
    {
        std::lock_guard childGuard(main.GetLock());
        SpecParams& sp = main.item.typeParam.params.spec;
        sp.channel = channels[0];
        // The frequency range and resolution that resolve the sidebands.
        const double wanted =
            m.supplyInvalid ? 100.0 : std::max(2.0 * supply, sidebands ? supply + 1.1 * m.polePass : 0.0);
        for (const float f : kMcaMaxFrequencies) {
            if (f >= wanted) {
                sp.fmax = f;
                break;
            }
        }
        // Takes the smallest count that reaches the resolution: 100 / 800 = 0.125 gives 800 lines.
        // Without sidebands the resolution is 1, and the same range needs only 100.
        for (const uint32_t lines : kMcaLineCounts) {
            if (sp.fmax / lines <= m.resolution) {
                sp.lines = lines;
                break;
            }
        }
        main.ResetCurrent();
        main.Clear();
    }
    for (int k = 0; k < 3; ++k) {
        DataBuffer& spectrum = *phaseSpectra[k];
        {
            std::lock_guard childGuard(spectrum.GetLock());
            spectrum.item.typeParam.params.spec.channel = channels[k];
        }
        DataBuffer& shift = *phaseShifts[k];
        std::lock_guard childGuard(shift.GetLock());
        shift.item.typeParam.params.phaseShift.channel = channels[k];
        // Pairs each channel with the next and wraps at the end: first with second, second with
        // third, third with first.
        shift.item.typeParam.params.phaseShift.channel2 = channels[(k + 1) % 3];
    }

    float mainMax;
    float phase1Max;
    {
        std::lock_guard childGuard(main.GetLock());
        mainMax = main.item.typeParam.params.spec.fmax;
    }
    {
        std::lock_guard childGuard(phase1.GetLock());
        phase1Max = phase1.item.typeParam.params.spec.fmax;
    }
    // The ranges start as the full spans of the spectra and are narrowed below only where the
    // frequencies are known.
    ranges.range1[0] = 0.0;
    ranges.range1[1] = mainMax;
    ranges.harmonicsUpper = phase1Max;
    ranges.range3[0] = 0.0;
    ranges.range3[1] = phase1Max;

    {
        // Phase spectrum 1: the rotor-bar frequencies (set 1) and the supply
        // harmonics (set 2).
        const double harmonicWidth = phase1.GetDeltaX();
        std::lock_guard childGuard(phase1.GetLock());
        MarkerList& bars = phase1.analysisMapA[1];
        // Cleared even if nothing is added afterwards, so markers of the previous record cannot
        // remain.
        bars.Clear();
        // Needs a speed and a bar count but no slip, so the bar markers appear even when the
        // pole-pass sidebands do not.
        if (!m.supplyInvalid && speed > 0.0 && rotorBars != 0) {
            const double f = m.rotorBarPass;
            bars.markers.push_back(mca_marker(f, 1.0, 6, L"", 1));
            bars.AddPair(mca_marker(f + 3.0 * supply, 1.0, 8, L"", 1),
                         mca_marker(f - 3.0 * supply, 1.0, 4, L"", 1));
            bars.AddPair(mca_marker(f + supply, 1.0, 7, L"", 1), mca_marker(f - supply, 1.0, 5, L"", 1));
            // Four supply frequencies to each side keep the outer pair, at three, inside the
            // range: 780 to 1180 for a bar pass of 980 and supply 50.
            ranges.range3[0] = f - 4.0 * supply;
            ranges.range3[1] = f + 4.0 * supply;
        }
        MarkerList& harmonics = phase1.analysisMapA[2];
        harmonics.Clear();
        if (!m.supplyInvalid) {
            // Kind 0 is outside the table in MarkerLabel, so the text is built here, for example
            // 3*fL. The width is one line spacing of the spectrum.
            for (int k = 1; k <= 15; ++k)
                harmonics.markers.push_back(
                    mca_marker(k * supply, harmonicWidth, 0, std::to_wstring(k) + L"*" + L"fL", 0));
            ranges.harmonicsUpper = 15.0 * supply;
        }
    }

    // The main spectrum: its level list and the supply marker with the
    // pole-pass sidebands.
    std::lock_guard childGuard(main.GetLock());
    auto& levels = main.analysisMapB[0];
    levels.clear();
    levels = {{-50.0, 1}, {-40.0, 2}};
    MarkerList& lines = main.analysisMapA[0];
    lines.Clear();
    // The level list is already set at this point; the marker list stays empty and range1 keeps
    // the whole spectrum.
    if (m.supplyInvalid)
        return;
    // Half the distance to a sideband, so the width shrinks with the slip: 1 for a pole pass of 2.
    const double width = sidebands ? m.polePass / 2.0 : 1.0;
    lines.markers.push_back(mca_marker(supply, width, 1, L"", 1));
    if (!sidebands)
        return;
    lines.AddPair(mca_marker(supply + m.polePass, width, 3, L"", 1),
                  mca_marker(supply - m.polePass, width, 2, L"", 1));
    // Shows five pole passes on each side of the supply, 40 to 60 in the example. With a large
    // slip the lower end falls below zero: supply 50 and pole pass 20 give -50.
    ranges.range1[0] = supply - 5.0 * m.polePass;
    ranges.range1[1] = supply + 5.0 * m.polePass;
    const DataCellTypeParam& t = *main.currentType;
    const double dx = t.GetDeltaX();
    const double x0 = t.GetSpectrumStart();
    main.viewState.ResetAxis(static_cast<int32_t>(t.GetValueCount()), dx, x0);
    // Turns frequencies into value indexes. With x0 = 0 and dx = 0.125, 40 becomes 320 and 60
    // becomes 480. The indexes can lie outside the axis until Clamp runs, so it has to come last.
    main.viewState.first = static_cast<int32_t>(std::lround((ranges.range1[0] - x0) / dx));
    main.viewState.last = static_cast<int32_t>(std::lround((ranges.range1[1] - x0) / dx));
    main.viewState.Clamp();
}

// ---------------------------------------------------------------- Density

DataBufferDensity::DataBufferDensity()
{
    viewKind = 0;
}

DataBufferDensity::~DataBufferDensity()
{
    CloseDataFile();
}

int32_t DataBufferDensity::WritePayload(Stream& target)
{
    return histogram.Write(target) ? static_cast<int32_t>(histogram.StoredSize()) : 0;
}

// Clears the histogram first, so a missing entry or a failed seek leaves it empty and not filled
// from another record.
bool DataBufferDensity::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    histogram.Clear();
    if (!e || !SeekPayload(*e))
        return false;
    // A payload of at most 4 bytes counts as a valid record with no histogram.
    if (e->header.payloadSize <= 4)
        return true;
    // The block must end where the payload ends.
    return histogram.Read(file) &&
           file.Tell() == static_cast<int64_t>(e->payloadOffset + e->header.payloadSize);
}

// Returns the number of bytes that SetDensityInfo would write now. The lock is released between
// the two calls, so the size holds only while the histogram does not change.
int32_t DataBufferDensity::GetDensityInfo()
{
    std::lock_guard guard(lock);
    return static_cast<int32_t>(histogram.StoredSize());
}

// Writes the histogram out to the stream; nothing in this object is set.
void DataBufferDensity::SetDensityInfo(Stream& stream)
{
    std::lock_guard guard(lock);
    histogram.Write(stream);
}

// Ignores the query and returns an upper bound computed from the cell's setting, not the size of
// the present content.
int32_t DataBufferDensity::ForwardQuery(const SizeQuery&)
{
    std::lock_guard guard(lock);
    return static_cast<int32_t>(
        DensityHistogram::MaxStoredSize(item.typeParam.extension.density.bandsPerInterval));
}

// Prints the settings, then one line per band as band, lower edge, upper edge and count. Negating
// the edges swaps them, so a negative band between 2 and 4 is printed as -4;-2. The zero line has
// no band number.
void DataBufferDensity::Describe(std::ostream& out)
{
    std::lock_guard guard(lock);
    const uint32_t seconds = currentHeader->secondsDone; // a copy: the header is packed
    out << "interval: " << histogram.interval << ";\n";
    out << "bands per interval: " << histogram.bandsPerInterval << ";\n";
    out << "done [seconds]: " << seconds << ";\n";
    out << "total: " << histogram.Total() << ";\n";
    const DensityStep step(histogram);
    // Negative values: the band of their magnitude, edges negated.
    for (const auto& [band, count] : histogram.negative)
        out << band << ';' << -step.Edge(band + 1) << ';' << -step.Edge(band) << ';' << count << ";\n";
    if (histogram.zeroCount != 0)
        out << "0;0;" << histogram.zeroCount << ";\n";
    for (const auto& [band, count] : histogram.positive)
        out << band << ';' << step.Edge(band) << ';' << step.Edge(band + 1) << ';' << count << ";\n";
}

void DataBufferDensity::PrepareInner()
{
    std::lock_guard guard(lock);
    DataCellTypeParam innerType = item.typeParam;
    // The child is a copy of this cell's settings with only the data type swapped, and it shares
    // this cell's id.
    innerType.dataType = innerType.innerType;
    ReplaceChild(inner, innerType, item.id);
    // Counts belong to the class limits they were sorted by, so they are dropped before the limits
    // change.
    histogram.Clear();
    // The classes the cell sets: a base (an octave or a decade) and the
    // classes per base; a record without them keeps 2 and 5.
    const DensityParams& classes = item.typeParam.extension.density;
    const DensityHistogram defaults;
    // Each setting falls back on its own: base 10 without a class count becomes 10 and 5.
    histogram.interval =
        classes.densityInterval > 0 ? static_cast<uint32_t>(classes.densityInterval) : defaults.interval;
    histogram.bandsPerInterval =
        classes.bandsPerInterval > 0 ? classes.bandsPerInterval : defaults.bandsPerInterval;
}

// ----------------------------------------------------------------- Record

DataBufferRecord::DataBufferRecord()
{
    viewKind = 0;
}

DataBufferRecord::~DataBufferRecord()
{
    CloseDataFile();
}

void DataBufferRecord::ResetExtra()
{
    counters[0] = counters[1] = 0;
    ResetLive();
    flag = 0;
}

// Only marks the channels as absent and leaves their last values in place, whereas ResetLive
// replaces the whole live state.
void DataBufferRecord::ResetRecorderState()
{
    std::lock_guard guard(lock);
    for (RecorderAcLive& ac : live.ac)
        ac.present = false;
    for (RecorderDcLive& dc : live.dc)
        dc.present = false;
    live.speedPresent = false;
    changed = 1;
    hasRecord = 0;
}

void DataBufferRecord::ResetLive()
{
    std::lock_guard guard(lock);
    live = RecorderLive{};
}

// Counts the channels marked present, so the number drops to 0 after ResetRecorderState even
// though the old values remain.
int32_t DataBufferRecord::GetSignalChannelCount() const
{
    std::lock_guard guard(lock);
    return static_cast<int32_t>(
        std::count_if(live.ac.begin(), live.ac.end(), [](const RecorderAcLive& c) { return c.present; }));
}

int32_t DataBufferRecord::GetOtherChannelCount() const
{
    std::lock_guard guard(lock);
    return static_cast<int32_t>(
        std::count_if(live.dc.begin(), live.dc.end(), [](const RecorderDcLive& c) { return c.present; }));
}

bool DataBufferRecord::HasTriggerChannel() const
{
    std::lock_guard guard(lock);
    return live.speedPresent;
}

// ------------------------------------------------------------------ Image

DataBufferImage::DataBufferImage()
{
    viewKind = 0;
}

DataBufferImage::~DataBufferImage()
{
    CloseDataFile();
}

// Copies the pictures into a folder derived from the cell id and the record time. Having no
// pictures is a success even without a project. The first failed copy ends the call, and files
// copied before it stay.
bool DataBufferImage::StoreRecordFiles()
{
    if (images.empty())
        return true;
    if (!project)
        return false;
    const std::wstring folder = project->ImageFolder(projectDir, item.id, header.time);
    if (folder.empty() || create_dirs(folder) != 0)
        return false;
    for (const std::wstring& image : images) {
        // Only the file name is kept, so the names within one record need to differ.
        if (!copy_file(nullptr, image, join_path(folder, file_name(image)), false, nullptr))
            return false;
    }
    return true;
}

// Finds the pictures by listing the record's folder, so the entry's time must equal the header
// time used when storing. Only a missing entry is a failure; without a project, a folder or a
// listing the record is valid and has no pictures.
bool DataBufferImage::ReadRecord(uint32_t index)
{
    images.clear();
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !project)
        return e != nullptr;
    const std::wstring folder = project->ImageFolder(projectDir, item.id, e->header.time);
    DirEntries entries;
    if (folder.empty() || list_files(entries, folder, L"*") != 0)
        return true;
    for (const auto& found : entries)
        images.push_back(join_path(folder, found.cFileName));
    return true;
}

} // namespace k7700
