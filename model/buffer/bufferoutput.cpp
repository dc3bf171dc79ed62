/*
 * Puts the readings of a data processor into one data buffer. Setters meant for a certain kind of
 * buffer find the kind by dynamic_cast and, when it or the count does not fit, leave the buffer
 * alone or take a plainer path. What fits goes into the current-record members, and the size of
 * the reading is remembered in valueCount_. StoreReading then completes a copy of the record
 * header with that count, the times and the status and commits it, so the values of a reading have
 * to be set before it. The hand-over variants pass the caller's memory on with its owner, and the
 * values are formed when they are read.
 */
#include "model/buffer/bufferoutput.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <locale>
#include <mutex>
#include <sstream>

#include "core/base/filetimes.h"
#include "core/base/lineends.h"
#include "core/base/undef.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/fs/stagedfile.h"
#include "core/log/logger.h"
#include "dsp/signal.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/windowops.h"

namespace k7700
{

// The count is taken after ResetCurrent, from the header as that leaves it, so a reading stored
// before a setter has run carries the count the buffer already had.
BufferOutput::BufferOutput(DataBuffer& buffer, Clock clock) : buffer_(buffer), clock_(std::move(clock))
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    buffer_.ResetCurrent();
    valueCount_ = buffer_.header.valueCount;
}

// The line spacing is kept for every kind of buffer, as StoreReading writes it into the resolution
// of each record. Only the room made below is a matter of spectrum buffers.
void BufferOutput::SetAbscissa(int lines, double lineSpacing, double /*x0*/)
{
    lineSpacing_ = lineSpacing;
    // A spectrum buffer without room for the reading's lines gets it (and
    // its time block) now, at the set-up, not at the first reading in the
    // measuring thread; as the first reading would, from zero. The phases
    // and time block still to be formed of the reading it holds are formed
    // first.
    auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_);
    if (spec == nullptr || lines <= 0)
        return;
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    const auto n = static_cast<uint32_t>(lines);
    // Enough room leaves the current reading untouched, so a repeated set-up with the same or
    // fewer lines costs nothing.
    if (spec->capacity >= n)
        return;
    spec->FormDeferredValues();
    spec->Allocate(n);
    // The room for the phase lines too: zero lines, whose phases (formed
    // at once) are the zeros the new phases hold already.
    const std::vector<double> zeros(2 * size_t(n), 0.0);
    // The transform takes two doubles a line, so 400 lines need 800 zeros. valueCount_ stays as it
    // was: room has been made, but no reading has been set.
    spec->SetPhaseLines(zeros.data(), n);
    spec->FormDeferredValues();
}

// The negative count is refused before the conversion to unsigned, where -1 would become
// 4294967295 lines. Zero lines are accepted and give a record with a valueCount_ of 0. Both arrays
// must cover the given number of lines, since no length is passed with them.
void BufferOutput::SetSpectrum(const double* amplitude, const double* transform, int lines)
{
    auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_);
    if (spec == nullptr || lines < 0)
        return;
    const auto n = static_cast<uint32_t>(lines);
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    spec->Allocate(n);
    std::copy(amplitude, amplitude + n, spec->values.begin());
    // The phases are formed from the lines when they are read.
    spec->SetPhaseLines(transform, n);
    valueCount_ = n;
}

// Only the transform is deferred; the amplitude is copied at once and may be reused after the
// call. Without an owner or a transform there is nothing to keep, so SetSpectrum does the work,
// and it is also what turns away another kind of buffer or a negative count. The fallback runs
// before the lock is taken here.
void BufferOutput::HandOverSpectrum(const std::shared_ptr<const void>& owner, const double* amplitude,
                                    const double* transform, int lines)
{
    auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_);
    if (spec == nullptr || lines < 0 || owner == nullptr || transform == nullptr) {
        SetSpectrum(amplitude, transform, lines);
        return;
    }
    const auto n = static_cast<uint32_t>(lines);
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    spec->Allocate(n);
    std::copy(amplitude, amplitude + n, spec->values.begin());
    // The lines stay the caller's until its next spectrum: kept, not copied.
    spec->SetDeferredPhaseLines(owner, transform, n);
    valueCount_ = n;
}

// The length is checked against the count of the record as it stands, so the spectrum of the same
// reading has to be set first. Envelopes of 400 lines over a record of 800 are not stored, and
// both vectors end up empty.
void BufferOutput::SetEnvelopes(const double* minimum, const double* maximum, int lines)
{
    auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_);
    if (spec == nullptr)
        return;
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    // Most spectra keep no envelope: a reading without one over a buffer
    // without one has nothing to change.
    if (minimum == nullptr && maximum == nullptr && spec->extraA.empty() && spec->extraB.empty())
        return;
    // Stored only when as long as the record's lines.
    const bool fits = lines >= 0 && static_cast<uint32_t>(lines) == spec->count;
    // Each envelope is decided on its own: with a minimum given and no maximum, extraA is filled
    // and extraB emptied. Clearing is what keeps the envelope of an earlier reading from staying
    // beside the new lines.
    const auto take = [&](std::vector<double>& to, const double* from) {
        if (fits && from != nullptr)
            to.assign(from, from + lines);
        else
            to.clear();
    };
    take(spec->extraA, minimum);
    take(spec->extraB, maximum);
    // Comes after both vectors have their final size, since assign and clear change which of them
    // hold values.
    spec->RebuildChannels();
}

// Neither array is worked on here: the sums with their two scales and the transform are passed on
// with the same owner, which makes this the cheapest way to take a spectrum. Anything short of a
// full set of inputs goes to the base class, and that path alone uses scratch.
void BufferOutput::HandOverPowerSums(const std::shared_ptr<const void>& owner, const double* sums,
                                     double firstScale, double scale, const double* transform, int lines,
                                     double* scratch)
{
    auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_);
    if (spec == nullptr || lines < 0 || owner == nullptr || sums == nullptr || transform == nullptr) {
        ProcessorOutput::HandOverPowerSums(owner, sums, firstScale, scale, transform, lines, scratch);
        return;
    }
    const auto n = static_cast<uint32_t>(lines);
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    spec->Allocate(n);
    // The amplitude and the phases are formed when they are read.
    spec->SetDeferredAmplitude(owner, sums, firstScale, scale, n);
    spec->SetDeferredPhaseLines(owner, transform, n);
    valueCount_ = n;
}

void BufferOutput::SetHarmonics(const double* values)
{
    auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_);
    if (spec == nullptr || values == nullptr)
        return;
    // The pointer carries no length, so the copy takes as many values as the buffer's array has.
    // The assertion stops the build if that size and the processor's number of values ever differ.
    static_assert(std::tuple_size_v<decltype(spec->harmonics)> == SignalAnalysis::kHarmonicValues);
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    std::copy(values, values + spec->harmonics.size(), spec->harmonics.begin());
}

// A marker at 50 with a value of 2 is looked for between 48 and 52. The new positions are written
// into the buffer itself, so the next spectrum searches around where this one left the marker.
void BufferOutput::TrackMarkers(const SignalAnalysis::Signal& spectrum, unsigned mode)
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    for (auto& [id, set] : buffer_.analysisMapA) {
        for (Marker& marker : set.markers) {
            // The try block stands inside the loop so that one marker without a peak does not stop
            // the others. PeakFrequency throws before the assignment takes place, which is why the
            // old position survives.
            try {
                marker.position = spectrum.PeakFrequency(marker.position, marker.value, 3, mode);
            } catch (const std::exception&) {
                // No peak in the band: the marker keeps its frequency.
            }
        }
        // Mirrored only after the whole set has moved, as the pairs have to follow the new
        // positions.
        spectrum.MirrorPairs(set);
    }
}

// Asks only whether there are marker sets; a set that holds no markers counts too.
bool BufferOutput::TracksMarkers() const
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    return !buffer_.analysisMapA.empty();
}

// The four value arrays must each hold n entries; only the marks may be null. The range comes from
// the caller and is stored as given, whereas SetTimeRecord searches its samples for it.
void BufferOutput::SetOrbit(const double* probe1, const double* probe2, const double* first,
                            const double* second, const uint8_t* marks, int n, double minimum, double maximum)
{
    auto* orbit = dynamic_cast<DataBufferOrbit*>(&buffer_);
    if (orbit == nullptr || n < 0)
        return;
    const auto count = static_cast<uint32_t>(n);
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    orbit->Allocate(count);
    std::copy(probe1, probe1 + count, orbit->x.begin());
    std::copy(probe2, probe2 + count, orbit->y.begin());
    std::copy(first, first + count, orbit->xDerived.begin());
    std::copy(second, second + count, orbit->yDerived.begin());
    // Without marks the status bytes are zeroed, otherwise those of an earlier orbit would be read
    // as belonging to this one.
    if (marks != nullptr)
        std::copy(marks, marks + count, orbit->statusBytes.begin());
    else
        std::fill(orbit->statusBytes.begin(), orbit->statusBytes.begin() + count, uint8_t{0});
    orbit->minimum = minimum;
    orbit->maximum = maximum;
    valueCount_ = count;
}

// Three kinds of buffer take samples, tried in turn: cepstrum, spectrum, time record. A negative n
// fails the first two tests and is turned away by the last one, whatever the kind.
void BufferOutput::SetTimeRecord(const double* samples, const uint8_t* marks, int n)
{
    // A cepstrum is a record over quefrency, a time axis without marks.
    if (auto* ceps = dynamic_cast<DataBufferCeps*>(&buffer_); ceps != nullptr && n >= 0) {
        const auto count = static_cast<uint32_t>(n);
        std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
        ceps->Allocate(count);
        std::copy(samples, samples + count, ceps->values.begin());
        // For an empty record minmax_element returns the end pointer, which must not be read; the
        // minimum and maximum then keep their earlier values.
        if (count > 0) {
            const auto [lo, hi] = std::minmax_element(samples, samples + count);
            ceps->minimum = *lo;
            ceps->maximum = *hi;
        }
        valueCount_ = count;
        return;
    }
    // A spectrum keeps the time block of its last frame for its time view.
    if (auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_); spec != nullptr && n >= 0) {
        std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
        // A block still waiting to be formed has to go first, otherwise forming it at the next
        // read would overwrite the samples copied here.
        spec->DropDeferredTimeBlock();
        // The block is not resized: with room for 1024 values and 2048 samples given, the first
        // 1024 are kept, and with fewer samples the rest of the block stays as it was. valueCount_
        // is left alone, because the size of a spectrum record is its number of lines.
        const size_t count = std::min(spec->timeBlock.size(), static_cast<size_t>(n));
        std::copy(samples, samples + count, spec->timeBlock.begin());
        return;
    }
    auto* time = dynamic_cast<DataBufferTime*>(&buffer_);
    if (time == nullptr || n < 0)
        return;
    const auto count = static_cast<uint32_t>(n);
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    time->Allocate(count);
    std::copy(samples, samples + count, time->values.begin());
    if (marks != nullptr)
        std::copy(marks, marks + count, time->statusBytes.begin());
    else
        std::fill(time->statusBytes.begin(), time->statusBytes.begin() + count, uint8_t{0});
    const auto [lo, hi] = std::minmax_element(samples, samples + count);
    // The two iterators may be formed for an empty record but not read, hence the test before they
    // are used.
    if (count > 0) {
        time->minimum = *lo;
        time->maximum = *hi;
    }
    valueCount_ = count;
}

// Scales directly into the time block, so scratch is needed only by the base class, which serves
// the other kinds of buffer. As in SetTimeRecord, a pending block is dropped first and samples
// beyond the size of the block are left out.
void BufferOutput::SetScaledTimeRecord(const double* samples, double scale, int n, double* scratch)
{
    auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_);
    if (spec == nullptr || n < 0) {
        ProcessorOutput::SetScaledTimeRecord(samples, scale, n, scratch);
        return;
    }
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    spec->DropDeferredTimeBlock();
    const size_t count = std::min(spec->timeBlock.size(), static_cast<size_t>(n));
    ScaleSamples(samples, scale, static_cast<int>(count), spec->timeBlock.data());
}

// The fallback can go two steps: without an owner a spectrum buffer has its samples scaled at once
// by SetScaledTimeRecord, and for another kind of buffer that method passes the call on to the
// base class.
void BufferOutput::HandOverScaledTimeRecord(const std::shared_ptr<const void>& owner, const double* samples,
                                            double scale, int n, double* scratch)
{
    auto* spec = dynamic_cast<DataBufferSpec*>(&buffer_);
    if (spec == nullptr || n < 0 || owner == nullptr) {
        SetScaledTimeRecord(samples, scale, n, scratch);
        return;
    }
    spec->SetDeferredTimeBlock(owner, samples, scale, static_cast<uint32_t>(n));
}

// Has to be called before StoreReading, which moves readingsInRecord_ on. After three incomplete
// readings the counter is 3 and the range is told this is the 4th; after a complete one it is 0
// and the range starts again with 1.
void BufferOutput::SetValue(double value, double raw)
{
    // The range of the readings is kept over the values before averaging,
    // by the buffer; this reading is the record's readingsInRecord_ + 1st.
    const uint32_t readingsDone = readingsInRecord_ + 1;
    // Here only the range is updated. The averaged amplitude and phase, and with them valueCount_,
    // come from SetRecordValues.
    if (auto* aps = dynamic_cast<DataBufferAps*>(&buffer_); aps != nullptr) {
        aps->UpdateApsRange(raw, readingsDone);
        return;
    }
    auto* single = dynamic_cast<DataBufferStatic*>(&buffer_);
    if (single == nullptr)
        return;
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    single->value = value;
    single->UpdateValueRange(raw, readingsDone);
    valueCount_ = 1;
}

// The meaning of the values depends on the buffer, so the kinds are tried in turn, each with the
// least count it needs. Too few values fail that test, fall through the remaining ones and change
// nothing. Apart from the orders and the filtered orbit, a reading counts as one value however
// many numbers it has.
void BufferOutput::SetRecordValues(const double* values, int n)
{
    if (auto* ultrasound = dynamic_cast<DataBufferUltrasound*>(&buffer_); ultrasound != nullptr && n >= 2) {
        std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
        ultrasound->value1 = values[0];
        ultrasound->value2 = values[1];
        valueCount_ = 1;
        return;
    }
    // Amp+phase and complex Smax readings: the averaged amplitude and phase;
    // the range of the single readings follows with the reading's value
    // (SetValue).
    if (auto* aps = dynamic_cast<DataBufferAps*>(&buffer_); aps != nullptr && n >= 4) {
        std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
        aps->amplitude = values[0];
        aps->phase = values[1];
        valueCount_ = 1;
        return;
    }
    // Phase shifts: gain, phase difference (degrees) and coherence.
    if (auto* shift = dynamic_cast<DataBufferPhaseShift*>(&buffer_); shift != nullptr && n >= 3) {
        std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
        std::copy(values, values + 3, shift->values);
        valueCount_ = 1;
        return;
    }
    if (auto* orda = dynamic_cast<DataBufferOrda*>(&buffer_); orda != nullptr) {
        SetOrders(*orda, values, n);
        return;
    }
    // Filtered orbits: amplitudes and phases of both probes, 11 entries
    // each (the largest amplitude and the probes' totals follow).
    if (auto* forbit = dynamic_cast<DataBufferFOrbit*>(&buffer_);
        forbit != nullptr && n >= int(4 * DataBufferFOrbit::kOrders)) {
        std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
        // The input is four blocks laid end to end. With 11 entries each, block 0 is read from
        // values 0 to 10, block 1 from 11 to 21, block 2 from 22 to 32 and block 3 from 33 to 43;
        // entries after those are not stored.
        for (uint32_t b = 0; b < 4; ++b)
            std::copy_n(values + b * DataBufferFOrbit::kOrders, DataBufferFOrbit::kOrders, forbit->blocks[b]);
        forbit->OnRecordLoaded();
        valueCount_ = DataBufferFOrbit::kOrders;
        return;
    }
    auto* gaps = dynamic_cast<DataBufferGaps*>(&buffer_);
    if (gaps == nullptr || n < 4)
        return;
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    gaps->gap1 = values[0];
    gaps->gap2 = values[1];
    gaps->centreX = values[2];
    gaps->centreY = values[3];
    valueCount_ = 1;
}

// Called by SetRecordValues without the lock, which is taken here once the length has been
// accepted.
void BufferOutput::SetOrders(DataBufferOrda& orda, const double* values, int n)
{
    // The orders reading holds one entry per order of the cell (entry 0 the
    // half order, then orders 1 … count): the amplitudes, the phases and,
    // with a range over the averages, the smallest and the largest
    // amplitudes. The buffer keeps the first kOrders entries.
    OrdersParam orders;
    buffer_.item.typeParam.GetOrders(orders);
    const int entries = int(orders.count) + 1;
    // The length has to match the cell's orders exactly. With a count of 10 there are 11 entries,
    // so 22 values are taken as amplitudes and phases, 44 as these with their ranges, and any
    // other length is refused whole.
    if (n != 2 * entries && n != 4 * entries)
        return;
    const bool range = n == 4 * entries;
    // kept limits how much is copied, while entries remains the distance between the blocks of the
    // input. Using kept for both would read the phases from among the amplitudes whenever the cell
    // has more orders than the buffer keeps.
    const auto kept = static_cast<size_t>(std::min<int>(entries, int(DataBufferOrda::kOrders)));
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    // The arrays are filled with the undefined value first, so orders beyond those of this cell do
    // not show numbers from an earlier reading.
    std::fill(std::begin(orda.amplitudes), std::end(orda.amplitudes), undef_value());
    std::fill(std::begin(orda.phases), std::end(orda.phases), undef_value());
    std::copy_n(values, kept, orda.amplitudes);
    std::copy_n(values + entries, kept, orda.phases);
    orda.extraA.clear();
    orda.extraB.clear();
    // A reading without ranges leaves both vectors empty, so their being empty tells that no range
    // was taken.
    if (range) {
        orda.extraA.assign(DataBufferOrda::kOrders, undef_value());
        orda.extraB.assign(DataBufferOrda::kOrders, undef_value());
        std::copy_n(values + 2 * entries, kept, orda.extraA.begin());
        std::copy_n(values + 3 * entries, kept, orda.extraB.begin());
    }
    // Both calls work on the finished record and therefore come after the amplitudes, the phases
    // and the ranges.
    orda.RebuildChannels();
    orda.OnRecordLoaded();
    valueCount_ = DataBufferOrda::kOrders;
}

// Copies no more than the record holds. A shorter result replaces only the front: 20 bytes leave
// everything from byte 20 on as it was.
void BufferOutput::SetResultRecord(const uint8_t* bytes, int n)
{
    uint8_t* result = nullptr;
    size_t size = 0;
    if (auto* merol = dynamic_cast<DataBufferMerolVal*>(&buffer_); merol != nullptr) {
        result = merol->result.data();
        size = merol->result.size();
    } else if (auto* mca = dynamic_cast<DataBufferMca*>(&buffer_); mca != nullptr) {
        result = mca->result.data();
        size = mca->result.size();
    }
    if (result == nullptr || n <= 0)
        return;
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    std::memcpy(result, bytes, std::min(size, size_t(n)));
    valueCount_ = 1;
}

// A count of zero or less empties the list, and TakesScalarValues answers false from then on.
void BufferOutput::SetScalarValues(const std::complex<double>* values, int n)
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    buffer_.complexValues.assign(values, values + std::max(n, 0));
}

// The list itself is the switch: SizeScalarValues turns it on by filling in zeros before the
// measurement, so no separate flag has to be kept in step.
bool BufferOutput::TakesScalarValues()
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    return !buffer_.complexValues.empty();
}

void BufferOutput::SizeScalarValues(unsigned count)
{
    if (count == 0)
        return;
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    buffer_.complexValues.assign(count, std::complex<double>());
}

// The histogram is cleared before the value is added, so the first value of a new reading is
// counted as well. The counter is a temporary; the counts between calls live in the buffer's
// histogram.
void BufferOutput::CountDensityValue(double value, bool first)
{
    auto* density = dynamic_cast<DataBufferDensity*>(&buffer_);
    if (density == nullptr)
        return;
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    if (first)
        density->histogram.Clear();
    DensityCounter(density->histogram).Add(value);
}

void BufferOutput::WriteDensityLog()
{
    if (!buffer_.IsDensity())
        return;
    // The folder set by SetDensityLogFolder wins, then the folder of the settings file; with
    // neither known, no log is written and nothing is reported.
    std::wstring folder = densityLogFolder_;
    if (folder.empty() && !app_paths().settings_file.empty())
        folder = parent_path(app_paths().settings_file);
    if (folder.empty())
        return;
    std::ostringstream text;
    // The classic locale fixes the decimal point and leaves out digit grouping, so the text is the
    // same whatever the global locale of the program is.
    text.imbue(std::locale::classic());
    int32_t id = 0;
    {
        // The lock covers only the forming of the text and the reading of the id. The file is
        // written after it is released, so nobody waiting for the buffer waits for the disk.
        std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
        buffer_.Describe(text);
        id = buffer_.item.id;
    }
    const std::string lines = text_mode_line_ends(text.str());
    const std::wstring path = join_path(folder, L"density" + std::to_wstring(id) + L".csv");
    StagedFile file;
    int code = file.Open(path) ? 0 : file.GetError();
    if (code == 0) {
        file.Write(lines);
        code = file.Commit();
    }
    if (code != 0)
        MainLog.LogFormat(0, L"Density log not written (%d): %s", code, path.c_str());
}

// The three totals are stored through the leading pointers and are not counted: 31 bands give a
// valueCount_ of 31.
void BufferOutput::SetBands(const double* bands, int n, double linearTotal, double weightedTotal,
                            double overall)
{
    auto* octave = dynamic_cast<DataBufferOctave*>(&buffer_);
    if (octave == nullptr || n < 0)
        return;
    const auto count = static_cast<uint32_t>(n);
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    octave->Allocate(count);
    *octave->leading[0] = linearTotal;
    *octave->leading[1] = weightedTotal;
    *octave->leading[2] = overall;
    std::copy(bands, bands + count, octave->bands);
    valueCount_ = count;
}

namespace
{

// n values into a node; a missing array gives zeros.
void put_values(Signal& node, const double* values, size_t n)
{
    // A missing array still sets the node to n values, so the nodes of one reading agree in length
    // and keep nothing of the reading before.
    if (values == nullptr) {
        node.ClearValues(n, 0);
        return;
    }
    double* to = node.ResizeValues(n, 0);
    std::copy(values, values + n, to);
}

} // namespace

// Two lengths are in play: the two time blocks have one value per sample, the other nodes one per
// line. valueCount_ follows the lines, so 800 lines from 2048 samples count as 800.
void BufferOutput::SetFrequencyResponse(const SignalAnalysis::FrequencyResponseArrays& arrays)
{
    auto* fresp = dynamic_cast<DataBufferFresp*>(&buffer_);
    if (fresp == nullptr || arrays.lines < 0 || arrays.samples < 0)
        return;
    const auto lines = static_cast<size_t>(arrays.lines);
    const auto samples = static_cast<size_t>(arrays.samples);
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    put_values(fresp->re, arrays.re, lines);
    put_values(fresp->im, arrays.im, lines);
    put_values(fresp->coh, arrays.coherence, lines);
    put_values(fresp->tin, arrays.timeX, samples);
    put_values(fresp->tout, arrays.timeY, samples);
    put_values(fresp->ain, arrays.spectrumX, lines);
    // The phase-referenced kind has no response spectrum of its own (its
    // node stands in with the excitation's).
    if (auto* frf = dynamic_cast<DataBufferFrf*>(fresp))
        put_values(frf->aout, arrays.spectrumY, lines);
    valueCount_ = static_cast<uint32_t>(lines);
}

void BufferOutput::SetSorvuValues(const SorvuValueSet& values)
{
    auto* sorvu = dynamic_cast<DataBufferSorvu*>(&buffer_);
    if (sorvu == nullptr)
        return;
    // The values are copied and evaluated under one lock, so a reader that takes the lock does not
    // meet a point that is only half worked out.
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    sorvu->point = values;
    sorvu->point.Synchronize();
}

void BufferOutput::SetProgress(int seconds)
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    buffer_.elapsedSeconds = seconds;
}

bool BufferOutput::TestCondition(uint32_t& status)
{
    return buffer_.TestAlarm(true, true, status);
}

bool BufferOutput::RejectsSpeed(double speed)
{
    return buffer_.IsOutsideDefinitionRange(speed);
}

// Only the yes or no is used here and the flags are dropped. StoreReading asks the same source
// again for a complete reading and adds the flags to its status.
bool BufferOutput::TestTreshold()
{
    uint32_t flags = 0;
    return buffer_.TestStatusSource(true, true, flags);
}

bool BufferOutput::HoldsReading(uint32_t status, double speed)
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    // The speed is compared exactly, which holds for a value handed to StoreReading before, since
    // that stores it unchanged. A speed that is not a number matches nothing.
    const uint32_t stored = buffer_.header.status; // copies: the header is packed
    const double storedSpeed = buffer_.header.speed;
    return buffer_.hasRecord != 0 && stored == status && storedSpeed == speed;
}

// The window is written only when the answer is true; on false the caller's value stays as it was.
bool BufferOutput::CurrentWindow(bool second, SignalAnalysis::CellWindow& window)
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    const DataCellTypeParam& record = buffer_.item.typeParam;
    if (second && record.GetWindow2() == nullptr)
        return false;
    window = cell_window_of(record, second);
    return true;
}

// Closes a reading whose values the setters have already placed. The lock is held from the
// stamping of the time to the commit, so the header and the values belong to the same reading.
void BufferOutput::StoreReading(const SignalAnalysis::ReadingHeader& reading, bool complete, bool forced)
{
    std::lock_guard<sys::CriticalSection> guard(buffer_.GetLock());
    // A reading that brings its own time keeps it.
    sys::FILETIME now = reading.time;
    // A time of zero means the reading brought none; the given clock is then asked, or the
    // system's local time if there is none.
    if (sys::filetime_to_u64(now) == 0) {
        if (clock_)
            now = clock_();
        else
            now_local(now);
    }
    // Works on a copy of the current header, so the fields not assigned below keep their values.
    DataRecordHeader record = buffer_.header;
    record.cellId = static_cast<uint32_t>(buffer_.item.id);
    record.time = now;
    // The first reading after a complete one opens a new record. If readings at 10:00:00 and
    // 10:00:01 are followed by a complete one at 10:00:02, all three carry 10:00:00 as firstTime,
    // and the next one sets it anew.
    if (readingsInRecord_ == 0)
        firstTime_ = now;
    record.firstTime = firstTime_;
    record.valueCount = valueCount_;
    record.speed = reading.speed;
    record.status = reading.status;
    // Negative counts are raised to 0, as the conversion to unsigned would turn them into huge
    // ones.
    record.readingsDone = static_cast<uint32_t>(std::max(reading.averagesDone, 0));
    record.secondsDone = static_cast<uint32_t>(std::max(reading.elapsedSeconds, 0));
    record.resolution = lineSpacing_;
    record.dcValue0 = reading.dcValues[0];
    record.dcValue1 = reading.dcValues[1];
    std::memcpy(record.proc91, &reading.modulValue, sizeof(record.proc91));
    record.proc20 = static_cast<uint32_t>(triggerType_);
    record.SetAgainstRotation(againstRotation_);
    // Stored as it is, so a delay's negative offset reads back signed.
    record.proc25 = static_cast<uint32_t>(reading.triggerOffset);
    if (reading.iso) {
        record.proc32 = static_cast<uint32_t>(reading.isoZone);
        // The bits of the border are stored unchanged; a plain conversion to an integer would lose
        // any fraction.
        record.proc36 = std::bit_cast<uint32_t>(reading.isoBorder);
        record.proc40 = reading.machineClass;
    }
    // A complete reading takes the condition bits of its treshold cell's
    // reading (the module stores that one first in the same block).
    if (complete) {
        uint32_t flags = 0;
        buffer_.TestStatusSource(true, true, flags);
        record.status |= flags;
    }
    ++readings_;
    // Set after firstTime_ has been decided, which needs the old value. Back at 0, it makes the
    // next SetValue start a new range and the next call here a new record.
    readingsInRecord_ = complete ? 0 : readingsInRecord_ + 1;
    // A failed commit is only counted. The reading still counts in readings_, and the position
    // within the record has already moved on.
    if (!buffer_.CommitRecord(record, complete, forced))
        ++failed_;
}

} // namespace k7700
