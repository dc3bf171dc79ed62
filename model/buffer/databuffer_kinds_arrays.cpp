// The array classes: records of n values (signals, spectra, bands, orders)
// whose payloads stay in the file until a record is loaded.

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "core/base/freqtables.h"
#include "core/base/undef.h"
#include "core/base/units.h"
#include "dsp/avgspec.h"
#include "dsp/processors/processoroutput.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/databuffer_typeinfo.h"

namespace k7700
{

namespace
{

// Spectra read back one after the other (a trend over the file, an export)
// come in one transfer for several records: the record asked for straight
// into the buffer's arrays, the records after it into arrays held here, which
// the loads that follow exchange with the buffer's own. No byte is copied
// after the system's copy, and one system call serves several records.
// One per thread (whichever buffer of the thread walks last has it); what it
// holds belongs to one opening of a file and is taken only while no data
// file of the process changed since it was read.
struct SpectraAhead {
    // Bytes of the records read in one transfer, and the most memory one
    // held record may take: larger spectra are read one by one, straight
    // into the buffer's arrays.
    static constexpr size_t kBytes = 1024 * 1024;
    // At two arrays of 8-byte values this lets through buffers of up to 4096 values: 16 * 4096 is
    // exactly 64 KiB, and 4097 is over it.
    static constexpr size_t kMostHeld = 64 * 1024;
    // What may lie between two payloads read in one transfer (the next
    // header and its blocks); it is read and dropped.
    static constexpr int64_t kMostGap = 4096;
    // Held records: two parts each and one for the gap before them, beside
    // the two parts of the record asked for.
    static constexpr size_t kHeldCount = (DataFileStream::kMostParts - 2) / 3;

    // One record read in advance. The payload offset and value count identify it within the
    // current opening; while `valid` is false the arrays may still hold numbers of some other
    // record and must not be handed out.
    struct Held {
        bool valid = false;
        uint64_t payloadOffset = 0;
        uint32_t n = 0;
        std::vector<double> values;
        std::vector<double> values2;
    };

    // A spectrum of `opening` was read up to `end`: the walk goes on from
    // there. Another opening's records are let go.
    void Follow(uint64_t by, int64_t end)
    {
        // Within one opening the held records stay, since they are the ones the next loads will
        // ask for.
        if (by != opening)
            Drop();
        opening = by;
        lastEnd = end;
    }
    void Drop()
    {
        // Clears the flags and keeps the vectors, so a later transfer for arrays of the same size
        // allocates nothing.
        for (Held& h : held)
            h.valid = false;
    }

    // 0 stands for no opening; ReadSpectrumAhead refuses to work with it.
    uint64_t opening = 0; // the file opening the held records come from
    uint64_t changes = 0; // DataFileStream::Changes() before they were read
    // Negative until a spectrum has been read, which keeps the first load from counting as part of
    // a walk.
    int64_t lastEnd = -1; // where the last spectrum read from `opening` ended
    std::array<Held, kHeldCount> held;
    // Shared by all the gaps of a transfer: each overwrites the one before, and nobody reads the
    // contents.
    std::vector<uint8_t> gap;
};
thread_local SpectraAhead spectra_ahead;

// Minimum and maximum of the defined values; both no value when none is.
void defined_range(const double* v, uint32_t n, double& minimum, double& maximum)
{
    // The limits start crossed over, so the first defined value replaces both. If they are still
    // crossed after the loop, no defined value was met.
    minimum = DBL_MAX;
    maximum = -DBL_MAX;
    for (uint32_t i = 0; i < n; ++i) {
        if (!is_defined(v[i]))
            continue;
        minimum = std::min(minimum, v[i]);
        maximum = std::max(maximum, v[i]);
    }
    if (minimum > maximum)
        minimum = maximum = undef_value();
}

// The largest defined value; 1.0 when none is above 0.
double order_scale(std::initializer_list<std::pair<const double*, uint32_t>> arrays)
{
    // Starts below any value so that negative input is compared properly. For -3 and -1 the
    // maximum is -1, which is not above 0, and the result is 1.0.
    double scale = -DBL_MAX;
    for (const auto& [v, n] : arrays) {
        for (uint32_t i = 0; i < n; ++i) {
            if (is_defined(v[i]))
                scale = std::max(scale, v[i]);
        }
    }
    return scale > 0.0 ? scale : 1.0;
}

// The mounting angle of a probe in degrees; FLT_MAX when unset.
float probe_angle(const Sensor& s)
{
    // DataBufferOrbit::OnRecordLoaded compares with exactly this FLT_MAX to decide whether an
    // angle is known.
    return s.IsDerived() ? FLT_MAX : s.angle;
}

// The number of lines set in the cell's type, taken from the parameter block that belongs to its
// effective type. Types without such a setting give 0, and DataBufferSpec::Allocate then asks for
// no time block.
uint32_t spectrum_lines(const DataCellTypeParam& type)
{
    const DataCellParams& p = type.params;
    switch (type.GetEffectiveType()) {
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC:
        return p.spec.lines;
    case DT_DEMOD_SPEC:
        return p.demodSpec.lines;
    case DT_ORDER_SPECTRUM:
        return p.orderSpectrum.lines;
    case DT_ZOKT_SPEC:
    case DT_ZOKT_DEMOD_SPEC:
        return p.zoktSpec.lines;
    default:
        return 0;
    }
}

} // namespace

// -------------------------------------------------------------------- Time

DataBufferTime::DataBufferTime()
{
    viewKind = 1;
    viewKinds = {3};
    minimum = maximum = undef_value();
}

DataBufferTime::~DataBufferTime()
{
    // Called in the destructor's body, while the arrays of this class still exist; members are
    // destroyed only after it.
    CloseDataFile();
}

// Makes room for records of up to n values. The arrays grow and never shrink; growing sets them to
// zero, while a smaller or equal n leaves the old contents in place until a record is read.
void DataBufferTime::Allocate(uint32_t n)
{
    if (capacity < n) {
        values.assign(n, 0.0);
        statusBytes.assign(n, 0);
        capacity = n;
    }
    // Renewed on each call, because growing a vector can move its memory and leave the former
    // pointers dangling.
    channelValues = {values.data()};
    channelStatus = {statusBytes.data()};
}

// Writes n doubles, then n status bytes, 9 bytes a value: 1000 values give 9000. A result of 0
// means failure, but also a record without values.
int32_t DataBufferTime::WritePayload(Stream& target)
{
    const uint32_t n = CurrentValueCount();
    if (n > capacity)
        return 0;
    if (!WriteValues(target, values.data(), n) || (n > 0 && !target.Write(statusBytes.data(), n)))
        return 0;
    return static_cast<int32_t>(9 * n);
}

// Reads in the order WritePayload writes. Allocate must have made enough room before: a record
// larger than the capacity is refused and not cut. A read that fails halfway leaves the arrays
// partly overwritten.
bool DataBufferTime::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !SeekPayload(*e))
        return false;
    const uint32_t n = e->header.valueCount;
    return n <= capacity && ReadValues(values.data(), n) && ReadBytes(statusBytes.data(), n);
}

void DataBufferTime::OnRecordLoaded()
{
    // The smaller of the two counts is used, so the scan stays inside the array even when the
    // current record is larger than what was allocated.
    defined_range(values.data(), std::min(CurrentValueCount(), capacity), minimum, maximum);
}

// ----------------------------------------------------------------- ZoktNew

DataBufferZoktNew::~DataBufferZoktNew()
{
    // The base destructor makes the same call again afterwards, so CloseDataFile must bear being
    // called twice on one object.
    CloseDataFile();
}

// Records marked with proc86 equal to 1 have the layout of DataBufferTime and are read by it. For
// the others the two half-sets are read into scratch arrays and merged into `values`, with the
// status bytes read as they are.
bool DataBufferZoktNew::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e)
        return false;
    if (e->header.proc86 == 1)
        return DataBufferTime::ReadRecord(index);
    // Older records: two half-sets of n samples, interleaved here.
    const uint32_t n = e->header.valueCount;
    if (!SeekPayload(*e) || n > capacity)
        return false;
    halfA.assign(n, 0.0);
    halfB.assign(n, 0.0);
    if (!ReadValues(halfA.data(), n) || !ReadValues(halfB.data(), n) || !ReadBytes(statusBytes.data(), n))
        return false;
    // Must come before the comparison below, which looks at the first sample of both halves.
    if (n == 0)
        return true;
    // The half whose first sample is larger in magnitude supplies the even positions; on a tie it
    // is halfB. With halfA = {-5, 1, 2} and halfB = {3, 4, 6}, A goes first and the result is {-5,
    // 4, 2}. Both halves are indexed by i itself, not by i / 2, so every other sample of each goes
    // unused.
    const bool aFirst = std::fabs(halfA[0]) > std::fabs(halfB[0]);
    const std::vector<double>& even = aFirst ? halfA : halfB;
    const std::vector<double>& odd = aFirst ? halfB : halfA;
    for (uint32_t i = 0; i < n; ++i)
        values[i] = i % 2 == 0 ? even[i] : odd[i];
    return true;
}

// ------------------------------------------------------------------- Orbit

DataBufferOrbit::DataBufferOrbit()
{
    viewKind = 1;
    viewKinds = {4, 5, 2, 3};
    minimum = maximum = undef_value();
}

DataBufferOrbit::~DataBufferOrbit()
{
    CloseDataFile();
}

// Besides the two stored channels this makes room for the derived pair, which OnRecordLoaded
// fills. All five arrays share one capacity and must grow together.
void DataBufferOrbit::Allocate(uint32_t n)
{
    if (capacity < n) {
        x.assign(n, 0.0);
        y.assign(n, 0.0);
        xDerived.assign(n, 0.0);
        yDerived.assign(n, 0.0);
        statusBytes.assign(n, 0);
        capacity = n;
    }
    channelValues = {x.data(), y.data()};
    channelPairs = {{xDerived.data(), yDerived.data()}};
    channelStatus = {statusBytes.data()};
}

// Two doubles and one status byte a sample, 17 bytes in all. The derived pair is not stored, as it
// is computed anew from the channels and the probe angles after each load.
int32_t DataBufferOrbit::WritePayload(Stream& target)
{
    const uint32_t n = CurrentValueCount();
    if (n > capacity)
        return 0;
    if (!WriteValues(target, x.data(), n) || !WriteValues(target, y.data(), n) ||
        (n > 0 && !target.Write(statusBytes.data(), n)))
        return 0;
    return static_cast<int32_t>(17 * n);
}

bool DataBufferOrbit::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !SeekPayload(*e))
        return false;
    const uint32_t n = e->header.valueCount;
    return n <= capacity && ReadValues(x.data(), n) && ReadValues(y.data(), n) &&
           ReadBytes(statusBytes.data(), n);
}

// Turns the two probe signals into the derived pair by solving two linear equations with the
// probes' angles, and takes the range over the stored and derived values together.
void DataBufferOrbit::OnRecordLoaded()
{
    const uint32_t n = std::min(CurrentValueCount(), capacity);
    minimum = DBL_MAX;
    maximum = -DBL_MAX;
    if (n == 0)
        return;
    // A place without a sensor gets the default one, so that the angle test below has something to
    // look at for both channels.
    const Sensor& s0 = currentSensors->sensors.size() > 0 ? currentSensors->sensors[0] : Sensor::Default();
    const Sensor& s1 = currentSensors->sensors.size() > 1 ? currentSensors->sensors[1] : Sensor::Default();
    const float a0 = probe_angle(s0);
    const float a1 = probe_angle(s1);
    // Degrees to radians, pi / 180.
    constexpr double r = 0.017453292519943295;
    const bool anglesSet = a0 != FLT_MAX && a1 != FLT_MAX;
    const double d = anglesSet ? std::sin((static_cast<double>(a0) - a1) * r) : 0.0;
    // The sine of the angle between the probes is the divisor below. Probes nearly in line would
    // blow up small errors, so they get no derived values: 90 degrees apart gives 1 and 45 gives
    // 0.707, which pass, while 20 gives 0.342 and does not.
    const bool usable = anglesSet && std::fabs(d) >= 0.5;
    // Undefined values are passed over so that they cannot widen the range.
    auto take = [this](double v) {
        if (is_defined(v)) {
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    };
    for (uint32_t i = 0; i < n; ++i) {
        const double c1 = x[i];
        const double c2 = y[i];
        if (usable && is_defined(c1) && is_defined(c2)) {
            // With the probes at 90 and 0 degrees, d is 1 and the pair comes out as (-c1, -c2)
            // apart from rounding. Both results need both channels, so one undefined sample makes
            // the whole pair undefined at that position.
            xDerived[i] = (std::cos(a0 * r) * c2 - std::cos(a1 * r) * c1) / d;
            yDerived[i] = (std::sin(a1 * r) * c1 - std::sin(a0 * r) * c2) / d;
        } else {
            xDerived[i] = yDerived[i] = undef_value();
        }
        take(c1);
        take(c2);
        take(xDerived[i]);
        take(yDerived[i]);
    }
}

// -------------------------------------------------------------------- Ceps

DataBufferCeps::DataBufferCeps()
{
    viewKind = 5;
    viewKinds = {17};
    minimum = maximum = undef_value();
}

DataBufferCeps::~DataBufferCeps()
{
    CloseDataFile();
}

void DataBufferCeps::Allocate(uint32_t n)
{
    if (capacity < n) {
        values.assign(n, 0.0);
        capacity = n;
    }
    channelValues = {values.data()};
}

// Just the values, 8 bytes each, with no status bytes. As in the other classes, 0 is returned on
// failure and for an empty record alike.
int32_t DataBufferCeps::WritePayload(Stream& target)
{
    const uint32_t n = CurrentValueCount();
    if (n > capacity || !WriteValues(target, values.data(), n))
        return 0;
    return static_cast<int32_t>(8 * n);
}

// The capacity is tested before anything is read into the array, so an oversized record leaves the
// old values untouched.
bool DataBufferCeps::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !SeekPayload(*e))
        return false;
    const uint32_t n = e->header.valueCount;
    return n <= capacity && ReadValues(values.data(), n);
}

void DataBufferCeps::OnRecordLoaded()
{
    defined_range(values.data(), std::min(CurrentValueCount(), capacity), minimum, maximum);
}

// ------------------------------------------------------------------ Octave

DataBufferOctave::DataBufferOctave()
{
    viewKind = 4;
    viewKinds = {6};
}

DataBufferOctave::~DataBufferOctave()
{
    CloseDataFile();
}

// One block holds three leading values followed by n bands, so both parts can be read and written
// in one go. `capacity` counts the bands alone.
void DataBufferOctave::Allocate(uint32_t n)
{
    // The test for an empty block matters when n is 0: the capacity would be enough, yet the three
    // leading values still need their place.
    if (block.empty() || capacity < n) {
        block.assign(static_cast<size_t>(n) + 3, 0.0);
        capacity = n;
    }
    for (int i = 0; i < 3; ++i)
        leading[i] = &block[i];
    // `leading` and `bands` point into the block and the channel starts at its very beginning; all
    // of them must be set again whenever the block may have moved.
    bands = block.data() + 3;
    channelValues = {block.data()};
    extraValueCount = 3;
}

int32_t DataBufferOctave::WritePayload(Stream& target)
{
    const uint32_t n = CurrentValueCount();
    if (n > capacity || block.empty() || !WriteValues(target, block.data(), n + 3))
        return 0;
    // The 24 bytes are the three leading values: 30 bands give 240 + 24 = 264. An empty record
    // therefore still returns 24, unlike in the classes above.
    return static_cast<int32_t>(8 * n + 24);
}

void DataBufferOctave::CopyViewSettings(const DataBuffer* other)
{
    DataBuffer::CopyViewSettings(other);
    CopyFromSameType(*this, other, &DataBufferOctave::displayBand);
}

bool DataBufferOctave::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !SeekPayload(*e))
        return false;
    const uint32_t n = e->header.valueCount;
    if (n > capacity || block.empty() || !ReadValues(block.data(), n + 3))
        return false;
    // Done in place right after reading, so the rest of the program sees linear values whatever
    // the header version. The three leading values are converted along with the bands.
    if (e->header.headerVersion == 0 && e->typeRecord) {
        // Older files store the bands in dB.
        const Unit* u = bufferinfo::unit(*e->typeRecord);
        const double s = u ? u->GetScale() : 1.0;
        for (uint32_t i = 0; i < n + 3; ++i) {
            // With a scale of 1, 40 dB becomes 10^(40/20) = 100 and 0 dB becomes 1. Undefined
            // values are left alone, since the power would turn their marker into an ordinary
            // number.
            if (is_defined(block[i]))
                block[i] = s * std::pow(10.0, block[i] / 20.0);
        }
    }
    return true;
}

// -------------------------------------------------------------------- Spec

std::unique_ptr<Reference> DataBufferSpec::MakeReference()
{
    return std::make_unique<ReferenceSpectrum>();
}

DataBufferSpec::DataBufferSpec()
{
    viewKind = 2;
    viewKinds = {6, 9, 20, 21};
}

DataBufferSpec::~DataBufferSpec()
{
    CloseDataFile();
}

// Prepares for a record of n values: sizes the spectrum arrays by n and the time block by the line
// count of the current type. `currentType` must be set before.
void DataBufferSpec::Allocate(uint32_t n)
{
    const uint32_t lines = spectrum_lines(*currentType);
    fftSize = lines != 0 ? static_cast<uint32_t>(fft_size_for_lines(static_cast<int>(lines))) : 0;
    count = n;
    // Whatever comes next replaces the current record's amplitude and
    // phases.
    pendingPhases_ = 0;
    phaseOwner_.reset();
    pendingAmplitude_ = 0;
    amplitudeOwner_.reset();
    if (capacity < n) {
        values.assign(n, 0.0);
        values2.assign(n, 0.0);
        capacity = n;
    }
    // Needed even when nothing grew, because `count` and the effective type may have changed.
    RebuildChannels();
    if (timeCapacity < fftSize) {
        // A waiting time block was meant for the old, smaller array, so it is let go before the
        // new one is made. When the array is large enough, a waiting block stays.
        DropDeferredTimeBlock();
        timeBlock.assign(fftSize, 0.0);
        timeCapacity = fftSize;
    }
}

// Publishes the current addresses of the arrays. It has to run after anything that resizes, clears
// or exchanges them, or the channels would point to freed memory or to another record's numbers.
void DataBufferSpec::RebuildChannels()
{
    channelValues = {values.data(), values2.data()};
    if (!extraA.empty())
        channelValues.push_back(extraA.data());
    if (!extraB.empty())
        channelValues.push_back(extraB.data());
    if (currentType->GetEffectiveType() == DT_ORDER_SPECTRUM) {
        spectrumA = nullptr;
        spectrumACount = 0;
    } else {
        spectrumA = values.data();
        spectrumACount = static_cast<int32_t>(count);
    }
}

// Keeps a private copy of the transform, two doubles a line, and leaves the phases to
// FormDeferredValues; the caller may reuse its array at once. A null transform sets the phases to
// zero immediately and leaves nothing waiting.
void DataBufferSpec::SetPhaseLines(const double* transform, uint32_t n)
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    n = std::min(n, capacity);
    phaseOwner_.reset();
    if (transform == nullptr) {
        std::fill(values2.begin(), values2.begin() + n, 0.0);
        pendingPhases_ = 0;
        return;
    }
    phaseLines_.assign(transform, transform + 2 * size_t(n));
    // Set after the copy, since assigning to the vector can move its memory.
    phaseSource_ = phaseLines_.data();
    pendingPhases_ = n;
}

// Like SetPhaseLines but without the copy: `owner` keeps the transform's memory alive until the
// phases are formed or replaced. The numbers must stay unchanged until then.
void DataBufferSpec::SetDeferredPhaseLines(const std::shared_ptr<const void>& owner, const double* transform,
                                           uint32_t n)
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    n = std::min(n, capacity);
    phaseOwner_ = owner;
    phaseSource_ = transform;
    pendingPhases_ = n;
}

// Notes where the samples are and how to scale them; nothing is computed yet. The count is not
// limited here, as FormDeferredValues limits it to the size the time block has by then.
void DataBufferSpec::SetDeferredTimeBlock(const std::shared_ptr<const void>& owner, const double* samples,
                                          double scale, uint32_t n)
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    timeOwner_ = owner;
    timeSamples_ = samples;
    timeScale_ = scale;
    pendingTime_ = n;
}

void DataBufferSpec::DropDeferredTimeBlock()
{
    // FormDeferredValues calls this while already holding the lock, so the lock must allow the
    // same thread to enter twice.
    std::lock_guard<sys::CriticalSection> guard(lock);
    timeOwner_.reset();
    timeSamples_ = nullptr;
    pendingTime_ = 0;
}

// The amplitudes stay as sums until they are needed, so a spectrum replaced before anyone looks at
// it costs no square roots. Until FormDeferredValues runs, `values` holds older numbers.
void DataBufferSpec::SetDeferredAmplitude(const std::shared_ptr<const void>& owner, const double* sums,
                                          double firstScale, double scale, uint32_t n)
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    amplitudeOwner_ = owner;
    amplitudeSums_ = sums;
    amplitudeScale0_ = firstScale;
    amplitudeScale_ = scale;
    pendingAmplitude_ = std::min(n, capacity);
}

// Computes whatever amplitude, time samples and phases are still waiting. Each count goes back to
// 0 and its owner is released, so a second call finds nothing to do. It must run before the arrays
// are read.
void DataBufferSpec::FormDeferredValues()
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    if (pendingAmplitude_ != 0) {
        SignalAnalysis::roots_of_sums(amplitudeSums_, static_cast<int>(pendingAmplitude_), amplitudeScale0_,
                                      amplitudeScale_, values.data());
        pendingAmplitude_ = 0;
        amplitudeOwner_.reset();
    }
    if (pendingTime_ != 0) {
        // Cut to the space available, so a source longer than the time block cannot write past its
        // end.
        const size_t count = std::min(timeBlock.size(), static_cast<size_t>(pendingTime_));
        SignalAnalysis::ProcessorOutput::ScaleSamples(timeSamples_, timeScale_, static_cast<int>(count),
                                                      timeBlock.data());
        DropDeferredTimeBlock();
    }
    if (pendingPhases_ == 0)
        return;
    SignalAnalysis::phase_of_lines(phaseSource_, values2.data(), static_cast<int>(pendingPhases_));
    pendingPhases_ = 0;
    phaseOwner_.reset();
}

// 16 bytes a value for the two main arrays and 8 more for each extra vector of exactly n values.
// For 800 values that is 12800, 19200 or 25600 bytes, the sizes by which ReadRecord tells the
// forms apart.
int32_t DataBufferSpec::PayloadSize(uint32_t n)
{
    int32_t size = static_cast<int32_t>(16 * n);
    if (extraA.size() == n)
        size += static_cast<int32_t>(8 * n);
    if (extraB.size() == n)
        size += static_cast<int32_t>(8 * n);
    return size;
}

int32_t DataBufferSpec::WritePayload(Stream& target)
{
    const uint32_t n = CurrentValueCount();
    if (n > capacity)
        return 0;
    // For n = 0 an empty extra vector counts as present, which adds no bytes; the refusal below
    // therefore asks for n > 0 as well.
    const bool withA = extraA.size() == n;
    const bool withB = extraB.size() == n;
    // The stored form does not say which extra vector it holds: a second
    // vector without the first would read back as the first. Refused.
    if (withB && !withA && n > 0)
        return 0;
    // Without this a spectrum just measured would be stored with the numbers its arrays held
    // before.
    FormDeferredValues();
    if (!WriteValues(target, values.data(), n) || !WriteValues(target, values2.data(), n))
        return 0;
    if (withA && !WriteValues(target, extraA.data(), n))
        return 0;
    if (withB && !WriteValues(target, extraB.data(), n))
        return 0;
    return PayloadSize(n);
}

// Plain spectra are first tried through ReadSpectrumAhead; if that declines, or the payload has
// another size, the arrays are read directly. Each way out rebuilds the channels, as the arrays
// may have been exchanged, resized or cleared.
bool DataBufferSpec::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !SeekPayload(*e)) {
        RebuildChannels();
        return false;
    }
    const uint32_t n = e->header.valueCount;
    const uint64_t size = e->header.payloadSize;
    if (n > capacity) {
        RebuildChannels();
        return false;
    }
    if (n > 0 && size == 16ull * n && ReadSpectrumAhead(index)) {
        extraA.clear();
        extraB.clear();
        RebuildChannels();
        return true;
    }
    // The arrays the payload holds, read in one transfer: the values, then
    // with 16 bytes a value the second values, with 24 and 32 the extras.
    const uint32_t bytes = n * 8u;
    std::array<DataFileStream::ReadPart, 4> parts{};
    size_t count = 0;
    parts[count++] = {values.data(), bytes};
    // Payloads with a single array: 400 values in 3200 bytes, where two arrays would take 6400.
    // The second values are zeroed so that those of the previous record do not show through.
    if (size < 16ull * n) {
        std::fill(values2.begin(), values2.begin() + n, 0.0);
        extraA.clear();
        extraB.clear();
    } else {
        parts[count++] = {values2.data(), bytes};
        if (size >= 24ull * n) {
            // Sized to exactly n, because PayloadSize and WritePayload recognise a present extra
            // vector by that size.
            extraA.assign(n, 0.0);
            parts[count++] = {extraA.data(), bytes};
        } else {
            extraA.clear();
        }
        if (size >= 32ull * n) {
            extraB.assign(n, 0.0);
            parts[count++] = {extraB.data(), bytes};
        } else {
            extraB.clear();
        }
    }
    const bool ok = n == 0 || file.ReadParts(parts.data(), count);
    // Remembers where this payload ended, extras included. That is what lets the next load be
    // recognised as a step forward and start reading ahead.
    if (ok)
        spectra_ahead.Follow(file.Opening(), static_cast<int64_t>(e->payloadOffset + size));
    RebuildChannels();
    return ok;
}

// Takes the record from the held ones or, on a forward walk, reads it together with its
// successors. True means the arrays are filled and the file stands at the payload's end; false
// sends the caller to the ordinary read. The caller must have checked that the index is valid and
// the payload is exactly 16 bytes a value, with n above 0.
bool DataBufferSpec::ReadSpectrumAhead(uint32_t index)
{
    SpectraAhead& ahead = spectra_ahead;
    const DirectoryEntry& e = directory.entries[index];
    const uint32_t n = e.header.valueCount;
    const auto at = static_cast<int64_t>(e.payloadOffset);
    const int64_t end = at + 16 * static_cast<int64_t>(n);
    const uint64_t opening = file.Opening();
    // Read before the transfer: a change during it leaves what it read
    // untaken.
    const uint64_t changes = DataFileStream::Changes();
    // The real sizes of both arrays count here, since the exchange works on whole vectors.
    const size_t room = std::min(values.size(), values2.size());
    if (opening == 0 || n > room)
        return false;
    if (ahead.opening == opening && ahead.changes == changes) {
        for (SpectraAhead::Held& h : ahead.held) {
            // Only arrays of the buffer's own sizes are exchanged, so the
            // buffer's arrays keep their sizes whichever record they hold.
            if (!h.valid || h.payloadOffset != e.payloadOffset || h.n != n ||
                h.values.size() != values.size() || h.values2.size() != values2.size())
                continue;
            // Exchanges the vectors' memory without copying. Addresses published earlier now
            // belong to the held record, hence the caller's RebuildChannels.
            values.swap(h.values);
            values2.swap(h.values2);
            // The slot now contains what the buffer had before, which does not match its offset
            // any more.
            h.valid = false;
            ahead.Follow(opening, end);
            // Puts the file where an ordinary read of this payload would have left it.
            return file.SeekBegin(end);
        }
    }
    // Only a walk forward (this record starts a little after the last one
    // ended) reads the records after it; a load elsewhere takes just its own.
    const bool walking = ahead.opening == opening && ahead.lastEnd >= 0 && at >= ahead.lastEnd &&
                         at - ahead.lastEnd <= SpectraAhead::kMostGap;
    // If the last spectrum ended at 100000, one starting at 100200 continues the walk, while
    // loading the same record again or jumping back does not. The size test goes by the arrays,
    // not by n, because held arrays take the buffer's full size.
    if (!walking || 16 * room > SpectraAhead::kMostHeld)
        return false;
    // The slots are about to be overwritten. Should the transfer fail, they stay invalid and
    // nothing half-read can be taken.
    ahead.Drop();
    ahead.gap.resize(SpectraAhead::kMostGap);
    std::array<DataFileStream::ReadPart, DataFileStream::kMostParts> parts{};
    size_t count = 0;
    parts[count++] = {values.data(), n * 8u};
    parts[count++] = {values2.data(), n * 8u};
    // The records that follow in the file as plain spectra that fit the
    // buffer's arrays, up to the transfer's size.
    const auto& entries = directory.entries;
    // The parts must cover the file without holes, since one transfer fills them from consecutive
    // bytes; `next` is where the following part has to begin.
    int64_t next = end;
    size_t used = 0;
    for (size_t j = size_t(index) + 1; j < entries.size() && used < ahead.held.size(); ++j) {
        const DirectoryEntry& f = entries[j];
        const uint32_t m = f.header.valueCount;
        const auto from = static_cast<int64_t>(f.payloadOffset);
        // The first record that does not qualify ends the search, as skipping it would break the
        // sequence. With payloads of 12800 bytes and gaps of 200, record k after this one ends
        // 13000 * k + 12800 bytes from the start, so the size limit admits 79, unless the slots
        // run out first.
        if (m == 0 || m > room || f.header.payloadSize != 16ull * m || from < next ||
            from - next > SpectraAhead::kMostGap ||
            from + 16 * static_cast<int64_t>(m) - at > static_cast<int64_t>(SpectraAhead::kBytes))
            break;
        SpectraAhead::Held& h = ahead.held[used++];
        // Sized like the buffer's arrays even when m is smaller, because only arrays of equal size
        // are exchanged later.
        h.values.resize(values.size());
        h.values2.resize(values2.size());
        h.payloadOffset = f.payloadOffset;
        h.n = m;
        if (from > next)
            parts[count++] = {ahead.gap.data(), static_cast<uint32_t>(from - next)};
        parts[count++] = {h.values.data(), m * 8u};
        parts[count++] = {h.values2.data(), m * 8u};
        next = from + 16 * static_cast<int64_t>(m);
    }
    // With no successor to fetch there is nothing to gain, and the ordinary read does the work.
    if (used == 0)
        return false;
    const int64_t got = file.ReadPartsAt(at, parts.data(), count);
    // A record cut short (or a failed read) goes the ordinary way, which
    // reports it.
    if (got < end - at)
        return false;
    // The records read whole are held; one cut short at the end is not.
    for (size_t i = 0; i < used; ++i) {
        SpectraAhead::Held& h = ahead.held[i];
        // Compares the record's end with the last byte received. If the transfer began at 1000 and
        // a record lies at 14000 with 12800 bytes, it ends at 26800 and is held only if at least
        // 25800 bytes came in.
        h.valid = static_cast<int64_t>(h.payloadOffset) + 16 * static_cast<int64_t>(h.n) <= at + got;
    }
    ahead.changes = changes;
    // The opening is the same as before, so this moves the end of the walk without dropping the
    // records just marked valid.
    ahead.Follow(opening, end);
    // Back to the end of the record asked for; the transfer itself went further.
    return file.SeekBegin(end);
}

void DataBufferSpec::CopyViewSettings(const DataBuffer* other)
{
    DataBuffer::CopyViewSettings(other);
    CopyFromSameType(*this, other, &DataBufferSpec::viewSettings);
}

// Takes the extra vectors and the peak state away and keeps the spectrum itself. The channels are
// rebuilt because they may still point to the cleared vectors.
void DataBufferSpec::ResetExtra()
{
    extraA.clear();
    extraB.clear();
    peakState.fill(0);
    RebuildChannels();
}

// -------------------------------------------------------------------- Orda

DataBufferOrda::DataBufferOrda()
{
    viewKind = 3;
    viewKinds = {7, 9, 22, 23};
    ResetExtra();
}

DataBufferOrda::~DataBufferOrda()
{
    CloseDataFile();
}

// The two main arrays are members of fixed size, so only the extras can change the list. The
// second extra is listed only behind the first, the same order the stored form requires.
void DataBufferOrda::RebuildChannels()
{
    channelValues = {amplitudes, phases};
    if (!extraA.empty()) {
        channelValues.push_back(extraA.data());
        if (!extraB.empty())
            channelValues.push_back(extraB.data());
    }
    spectrumA = amplitudes;
    spectrumACount = kOrders;
    spectrumB = phases;
    spectrumBCount = kOrders;
}

// The argument is ignored, since the number of orders is fixed.
int32_t DataBufferOrda::PayloadSize(uint32_t)
{
    int32_t size = 16 * kOrders;
    if (extraA.size() == kOrders)
        size += 8 * kOrders;
    if (extraB.size() == kOrders)
        size += 8 * kOrders;
    return size;
}

int32_t DataBufferOrda::WritePayload(Stream& target)
{
    const bool withA = extraA.size() == kOrders;
    const bool withB = extraB.size() == kOrders;
    // Stored alone, the second vector would be read back as the first, because the payload's size
    // is all that tells them apart.
    if (withB && !withA)
        return 0;
    if (!WriteValues(target, amplitudes, kOrders) || !WriteValues(target, phases, kOrders))
        return 0;
    if (withA && !WriteValues(target, extraA.data(), kOrders))
        return 0;
    if (withB && !WriteValues(target, extraB.data(), kOrders))
        return 0;
    return PayloadSize(kOrders);
}

// Reads the two main arrays, then as many extras as the payload's size has room for. When the
// entry or its payload cannot be reached, the extras are cleared so that those of the previous
// record do not linger.
bool DataBufferOrda::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !SeekPayload(*e)) {
        extraA.clear();
        extraB.clear();
        RebuildChannels();
        return false;
    }
    const uint32_t size = e->header.payloadSize;
    bool ok = ReadValues(amplitudes, kOrders) && ReadValues(phases, kOrders);
    if (size >= 24 * kOrders) {
        extraA.assign(kOrders, 0.0);
        // After an earlier failure the read is skipped and the vector keeps its zeros; the record
        // is then reported as failed.
        ok = ok && ReadValues(extraA.data(), kOrders);
        if (size >= 32 * kOrders) {
            extraB.assign(kOrders, 0.0);
            ok = ok && ReadValues(extraB.data(), kOrders);
        } else {
            extraB.clear();
        }
    } else {
        extraA.clear();
        extraB.clear();
    }
    RebuildChannels();
    return ok;
}

// A complete second extra vector determines the scale in place of the amplitudes.
void DataBufferOrda::OnRecordLoaded()
{
    if (extraB.size() == kOrders)
        scale = order_scale({{extraB.data(), kOrders}});
    else
        scale = order_scale({{amplitudes, kOrders}});
}

// Unlike the version in DataBufferSpec this also makes the main arrays undefined. The constructor
// relies on it to give them their first contents.
void DataBufferOrda::ResetExtra()
{
    std::fill(std::begin(amplitudes), std::end(amplitudes), undef_value());
    std::fill(std::begin(phases), std::end(phases), undef_value());
    extraA.clear();
    extraB.clear();
    RebuildChannels();
}

// ------------------------------------------------------------------ FOrbit

DataBufferFOrbit::DataBufferFOrbit()
{
    viewKind = 3;
    viewKinds = {7, 7};
    // The blocks are fixed members, so these addresses hold for the object's whole life and no
    // rebuilding is needed.
    channelValues = {blocks[0], blocks[1], blocks[2], blocks[3]};
    ResetExtra();
}

DataBufferFOrbit::~DataBufferFOrbit()
{
    CloseDataFile();
}

// Four blocks of kOrders doubles one after the other, 32 bytes an order, whatever the record's
// value count says.
int32_t DataBufferFOrbit::WritePayload(Stream& target)
{
    for (const auto& b : blocks) {
        if (!WriteValues(target, b, kOrders))
            return 0;
    }
    return 32 * kOrders;
}

bool DataBufferFOrbit::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !SeekPayload(*e))
        return false;
    // A failure partway leaves the blocks read so far with the new record's numbers and the rest
    // with the old ones.
    for (auto& b : blocks) {
        if (!ReadValues(b, kOrders))
            return false;
    }
    return true;
}

void DataBufferFOrbit::OnRecordLoaded()
{
    // Only the first and third blocks determine the scale; the other two have no influence on it.
    scale = order_scale({{blocks[0], kOrders}, {blocks[2], kOrders}});
}

void DataBufferFOrbit::ResetExtra()
{
    for (auto& b : blocks)
        std::fill(std::begin(b), std::end(b), undef_value());
}

} // namespace k7700
