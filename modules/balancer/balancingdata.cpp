/*
 * Holds an open balancer project together with the current run and the selected point, and carries
 * a measurement from the data buffers into that run. Edits go to the project and are saved at once
 * through Changed. For a measurement, PrepareItems creates the buffers, ReadPoint polls them while
 * data arrives, and StoreMeasuredValues writes the last values into the run and frees the buffers.
 * Buffer contents are read under the buffer's lock. Trends keep the measured amplitudes beside
 * converted ones, so a change of unit or detection can be applied later.
 */
#include "modules/balancer/balancingdata.h"

#include <algorithm>
#include <cmath>

#include "core/base/ampphase.h"
#include "core/base/filetimes.h"
#include "core/base/freqtables.h"
#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/fs/filesystem.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/errortexts.h"

namespace k7700
{

namespace
{

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPiSquared = 39.47841760435743;

// The larger of a running maximum and the defined values of a vector.
double raise_max(double maximum, const std::vector<double>& values)
{
    // Undefined values are passed over, so a vector without a defined value leaves the maximum as
    // it was.
    for (double v : values) {
        if (is_defined(v))
            maximum = std::max(maximum, v);
    }
    return maximum;
}

} // namespace

BalancingData::BalancingData(int* defaultDetection) : project_(defaultDetection) {}

BalancingData::~BalancingData()
{
    Close();
}

void BalancingData::FreeItems()
{
    // The items own their buffers, so the pointers that PrepareItems handed out must not be used
    // after this.
    items_.clear();
}

bool BalancingData::Open(const std::wstring& folder, const std::wstring& name, bool& oldFormat,
                         std::vector<std::wstring>* errors)
{
    // Closing first drops the buffers and sets the run back to 0, so nothing of the previous
    // project remains, even if loading fails.
    Close();
    modified_ = false;
    oldFormat = false;
    const int code = project_.Load(folder, name);
    if (code == 0)
        return true;
    project_.Clear();
    // Code 4 marks a file of the older format. The call still returns false and adds the error
    // text; the flag lets the caller tell this case from other failures.
    oldFormat = code == 4;
    if (errors != nullptr)
        errors->push_back(ErrorCodeText(code).str());
    return false;
}

void BalancingData::Close()
{
    // Nothing is saved here, because edits are saved as they are made. modified_ and
    // selectedPoint_ keep their values.
    FreeItems();
    project_.Clear();
    currentRun_ = 0;
}

void BalancingData::Changed()
{
    // Saves with each edit, so the file follows the project without a separate save step.
    project_.Save();
    modified_ = true;
}

void BalancingData::SelectFirstRun()
{
    currentRun_ = 0;
    // An empty project gets its first run here, so that run 0 can be worked on. The project is
    // saved only if a run was added.
    if (project_.GetRunCount() == 0 && project_.AppendRun())
        Changed();
}

bool BalancingData::NextRun()
{
    // Inside the existing runs this only moves on. On the last run a new one is appended, and the
    // project may refuse that: with runs 0 to 2, a call on run 1 selects run 2, and a call on run
    // 2 needs a new run 3.
    if (currentRun_ < project_.GetLastRun()) {
        ++currentRun_;
        return true;
    }
    if (!project_.AppendRun())
        return false;
    Changed();
    ++currentRun_;
    return true;
}

bool BalancingData::PreviousRun()
{
    if (currentRun_ <= 0)
        return false;
    --currentRun_;
    return true;
}

void BalancingData::SelectLastRun()
{
    // The lower bound keeps the index at 0 when the project reports a negative last run.
    currentRun_ = std::max(project_.GetLastRun(), 0);
}

bool BalancingData::SelectFirstCorrectionRun()
{
    const int planes = project_.GetPlaneCount();
    if (project_.GetLastRun() < planes)
        return false;
    // Run number planes is the last trial run and the first whose values yield a correction
    // weight. With two planes this is run 2, after the initial run 0 and trial run 1.
    currentRun_ = planes;
    return true;
}

void BalancingData::SelectFirstIncompleteRun()
{
    SelectFirstRun();
    // Stops at the last run even if that one is complete, so the index stays within the runs.
    while (currentRun_ < project_.GetLastRun() && project_.IsRunComplete(currentRun_))
        ++currentRun_;
}

void BalancingData::UpdatePointSelection()
{
    const int planes = project_.GetPlaneCount();
    // With fewer measuring points than planes, the points must be measured one after another and
    // one of them is selected. Otherwise -1 stands for all points at once. One point for two
    // planes gives a selection of 0 or 1; two points give -1.
    if (project_.CountPoints() < planes) {
        if (selectedPoint_ < 0 || selectedPoint_ >= planes)
            selectedPoint_ = 0;
    } else {
        selectedPoint_ = -1;
    }
}

void BalancingData::SelectPoint(int point)
{
    // Brings the mode up to date first. A request is then ignored when all points are measured
    // together or when the point is out of range.
    UpdatePointSelection();
    if (selectedPoint_ >= 0 && point >= 0 && point < project_.GetPlaneCount())
        selectedPoint_ = point;
}

void BalancingData::DropRunsAfterCurrent()
{
    // TruncateRuns takes the number of runs to keep, not an index: with current run 1, runs 0 and
    // 1 stay.
    project_.TruncateRuns(currentRun_ + 1);
    Changed();
}

void BalancingData::ResetCurrentRun(bool clearBlockAngles)
{
    project_.ResetRun(currentRun_, clearBlockAngles);
    // Later runs build on the values of this one, so they are dropped along with them.
    project_.TruncateRuns(currentRun_ + 1);
    Changed();
}

void BalancingData::RejectWarnings()
{
    project_.RejectWarnings(currentRun_);
    Changed();
}

bool BalancingData::StoreValues(int point, const sys::FILETIME& time, bool entered, double amplitude,
                                double phase, double speed)
{
    const bool stored =
        project_.SetMeasuredValues(currentRun_, point, time, entered, amplitude, phase, speed);
    Changed();
    return stored;
}

bool BalancingData::StoreDynamicFactor(int plane, const sys::FILETIME& time, double amplitude, double phase)
{
    // Trial runs begin at run 1 while dynamic factors count from 0, so run 1 fills index 0 and run
    // 2 index 1.
    const bool stored = project_.SetDynamicFactor(currentRun_ - 1, plane, time, amplitude, phase);
    Changed();
    return stored;
}

void BalancingData::StoreTrialWeight(int plane, double mass, double angle)
{
    project_.SetTrialWeight(plane, mass, angle);
    Changed();
}

void BalancingData::SetSplitAngles(int plane, double first, double second)
{
    project_.SetSplitAngles(currentRun_, plane, first, second);
    Changed();
}

void BalancingData::SetComponents(int plane, int first, int second)
{
    project_.SetSplitComponents(currentRun_, plane, first, second);
    Changed();
}

void BalancingData::SetBlockAngles(int plane, const std::vector<double>& angles)
{
    project_.SetSlidingBlockAngles(currentRun_, plane, angles);
    Changed();
}

void BalancingData::SetKeepTrialTemporarily(bool keep)
{
    project_.SetKeepTrialTemporarily(keep);
    Changed();
}

void BalancingData::SetAngleCounting(bool againstRotation)
{
    const uint8_t before = project_.GetRecord().angles_against_rotation;
    project_.SetAnglesAgainstRotation(againstRotation);
    // Compares the stored value before and after, so choosing the present direction again causes
    // no save.
    if (project_.GetRecord().angles_against_rotation != before)
        Changed();
}

// Applies new rotor settings and, if given, a new plane assignment. The result is 1 when the
// record was taken or nothing differed, and 0 when the project refused the record. A null
// assignment leaves the present one alone.
int BalancingData::ApplySettings(const BalancerRecord& record,
                                 const std::vector<BalancerPlaneEntry>* assignment)
{
    const BalancerRecord& old = project_.GetRecord();
    bool assignmentDiffers = false;
    if (assignment != nullptr) {
        const std::vector<BalancerPlaneEntry>& current = project_.GetPlaneEntries();
        // A different number of entries already counts as a change. The loop then does not run, so
        // it cannot index past the shorter list.
        assignmentDiffers = assignment->size() != current.size();
        for (size_t i = 0; !assignmentDiffers && i < current.size(); ++i)
            assignmentDiffers = (*assignment)[i].point != current[i].point;
    }
    if (!assignmentDiffers && record == old)
        return 1;
    // The new record's own detection, else the project's default.
    BalancerRecord resolved = record;
    // The copy needs the owner so that EffectiveDetection can fall back to the project's default.
    // Without it, the comparison below would not use the detection that will be in effect.
    resolved.owner = old.owner;
    // Must be worked out before ApplyRecord, because old refers to the project's own record and
    // would show the new values afterwards.
    const bool reconvert = resolved.EffectiveDetection() != old.EffectiveDetection() ||
                           record.amplitude_unit != old.amplitude_unit;
    const int result = project_.ApplyRecord(&record) ? 1 : 0;
    if (assignment != nullptr)
        project_.SetPlaneEntries(*assignment);
    Changed();
    if (reconvert) {
        const BalancerRecord& now = project_.GetRecord();
        for (int r = 0; r < project_.GetRunCount(); ++r) {
            for (int p = 0; p < project_.GetPlaneCount(); ++p) {
                // The conversion starts again from the measured amplitudes, so repeated changes of
                // unit do not build up rounding errors. Runs without a trend are skipped.
                if (BalancerRunTrend* trend = project_.GetTrendRecord(r, p))
                    ConvertTrend(*trend, now.amplitude_unit, static_cast<int>(now.EffectiveDetection()));
            }
        }
    }
    return result;
}

bool BalancingData::GetRunVector(int point, double& amplitude, double& phase, double& speed) const
{
    return GetRunVector(currentRun_, point, amplitude, phase, speed);
}

bool BalancingData::GetRunVector(int run, int point, double& amplitude, double& phase, double& speed) const
{
    if (project_.GetEntry(run, point) != nullptr && project_.GetReadout(run, point, amplitude, phase, speed))
        return true;
    // The readout may have filled some outputs before it failed. All three are reset, so a false
    // result never comes with half a vector.
    set_undef(amplitude);
    set_undef(phase);
    set_undef(speed);
    return false;
}

bool BalancingData::GetRunDynamicFactor(int point, int& trial, int& dfPoint, double& amplitude,
                                        double& phase) const
{
    // Both indices are set even when the call fails, so the caller can still name the factor. Run
    // 2 refers to trial 1.
    trial = currentRun_ - 1;
    dfPoint = point;
    set_undef(amplitude);
    set_undef(phase);
    const BalancerRunEntry* e = project_.GetEntry(currentRun_, point);
    // A reading with errors or an amplitude that is not positive gives no factor, even if the
    // project returned numbers.
    if (e == nullptr || e->errors != 0 || !project_.GetDynamicFactor(trial, point, amplitude, phase) ||
        !is_defined_positive(amplitude)) {
        set_undef(amplitude);
        set_undef(phase);
        return false;
    }
    return true;
}

bool BalancingData::GetTrialWeight(int plane, double& mass, double& angle) const
{
    const bool known = project_.GetTrialWeight(plane, mass, angle);
    // A weight without an angle counts as placed at 0 degrees. The mass is passed on unchanged, so
    // it may still be undefined.
    if (!is_defined(angle))
        angle = 0.0;
    return known;
}

double BalancingData::GetTrialAngle(int plane) const
{
    double mass = 0.0;
    double angle = 0.0;
    GetTrialWeight(plane, mass, angle);
    return angle;
}

bool BalancingData::GetCorrection(int plane, BalancerCorrection& correction) const
{
    return project_.GetCorrection(currentRun_, plane, correction);
}

bool BalancingData::GetCorrection(int plane, BalancerCorrection& correction, int& rotation) const
{
    rotation = project_.GetViewRotation(plane);
    return GetCorrection(plane, correction);
}

double BalancingData::GetRecommendedTrialMass() const
{
    double mass = undef_value();
    const int plane = project_.TrialPlaneOfRun(currentRun_);
    // A negative plane means that the current run has no trial weight to recommend. The project is
    // then not asked.
    if (plane < 0 || !project_.GetRecommendedTrialMass(mass, plane))
        return undef_value();
    return mass;
}

bool BalancingData::HasBlockAngles() const
{
    return project_.BlockAnglesComplete(currentRun_);
}

std::vector<double> BalancingData::GetBlockAngles(int point) const
{
    return project_.GetBlockAngles(currentRun_, point);
}

const BalancerRunTrend* BalancingData::GetTrend(int point)
{
    return project_.GetTrendRecord(currentRun_, point);
}

double BalancingData::GetMaxTrendAmplitude() const
{
    double maximum = 0.0;
    for (int r = 0; r < project_.GetRunCount(); ++r) {
        for (int p = 0; p < project_.GetPlaneCount(); ++p) {
            // Uses the maximum that ConvertTrend left in each entry, so the result is in the
            // converted unit. It covers every run and is 0 when there is no trend.
            if (const BalancerRunEntry* e = project_.GetEntry(r, p))
                maximum = std::max(maximum, e->trend.maximum);
        }
    }
    return maximum;
}

// Creates one buffer per measuring point for the current run and adds it to the caller's list. The
// pointers stay owned by this object and end with the next FreeItems. Entries are reset here
// without a save; StoreMeasuredValues saves once the values are in.
void BalancingData::PrepareItems(std::vector<DataBuffer*>& buffers)
{
    FreeItems();
    for (int plane = 0; plane < project_.GetPlaneCount(); ++plane) {
        // An entry with errors is cleared for measuring again, and the runs after it go too, as
        // they rest on the old reading.
        if (project_.EntryHasErrors(currentRun_, plane)) {
            project_.ResetEntry(currentRun_, plane, false);
            project_.TruncateRuns(currentRun_ + 1);
        }
    }
    const BalancerRecord& record = project_.GetRecord();
    for (int i = 0; i < project_.CountPoints(); ++i) {
        MeasuredPoint measured;
        // With a selected point the values are stored under that point, while the channel below
        // comes from plane i. One sensor can thus serve two planes in turn: with selection 1, the
        // item reads the channel of plane 0 and fills point 1.
        measured.point = selectedPoint_ >= 0 ? selectedPoint_ : i;
        MeasItem& item = measured.item;
        item.id = measured.point;
        DataCellTypeParam& type = item.typeParam;
        type.SetType(DT_APS, 0, true);
        const auto channel = static_cast<uint8_t>(project_.GetPlanePoint(i));
        type.SetChannel(&channel);
        type.SetUnit(&record.amplitude_unit);
        // An average count of 0 is raised to 1, so that at least one reading is asked for.
        const uint32_t averages = record.averages > 0 ? static_cast<uint32_t>(record.averages) : 1u;
        type.SetAvgnum(&averages);
        // The first order, in 4 << code revolutions, over the fast (6400 Hz)
        // or the standard (3200 Hz) range.
        type.params.aps.order = 1.0f;
        // A resolution code of 2 gives 4 << 2 = 16 revolutions.
        type.params.aps.apsResolution = static_cast<uint32_t>(four_shl(record.resolution));
        type.params.aps.fmax = static_cast<float>(k7700::DataCellTypeParam::DefaultRange(record.sampling));
        measured.buffer.reset(DataBuffer::Create(&item, nullptr));
        // A point whose buffer could not be created is left out, and its old entry is kept because
        // the reset comes later.
        if (!measured.buffer)
            continue;
        measured.buffer->CreateTrend(256, 512, false);
        buffers.push_back(measured.buffer.get());
        project_.ResetEntry(currentRun_, measured.point, false);
        // Moving the item hands over the buffer without relocating it, so the pointer added to the
        // list above stays valid.
        items_.push_back(std::move(measured));
    }
}

int BalancingData::ItemOf(int point) const
{
    // With a selected point there is a single item at index 0: for selection 1, point 1 gives 0
    // and point 0 gives -1. Without a selection the point is the index itself, as long as the item
    // exists.
    const int index = selectedPoint_ < 0 ? point : (point == selectedPoint_ ? 0 : -1);
    return index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

// The caller must hold the buffer's lock, since the record and its header are read here. On false
// all three outputs are undefined.
bool BalancingData::ReadValues(DataBuffer& buffer, double& amplitude, double& phase, double& speed) const
{
    set_undef(amplitude);
    set_undef(phase);
    set_undef(speed);
    auto* aps = dynamic_cast<DataBufferAps*>(&buffer);
    if (aps == nullptr || !buffer.hasRecord || buffer.errorCode != BUFFER_ERROR_OK ||
        !is_defined(aps->amplitude))
        return false;
    const BalancerRecord& record = project_.GetRecord();
    // The processors give RMS values.
    amplitude = aps->amplitude * detect_type_factor(3, static_cast<int>(record.EffectiveDetection()));
    phase = aps->phase;
    // A speed that cannot be converted becomes undefined, but amplitude and phase still count as
    // read.
    if (!convert_value_opt(buffer.currentHeader->speed, speed, &units::Hz, &record.speed_unit, nullptr,
                           nullptr))
        set_undef(speed);
    return true;
}

bool BalancingData::ReadPoint(int point, double& amplitude, double& phase, double& speed, MeasStatus& status,
                              int& averagesDone, int& averagesWanted)
{
    const int index = ItemOf(point);
    if (index < 0)
        return false;
    MeasuredPoint& measured = items_[static_cast<size_t>(index)];
    DataBuffer& buffer = *measured.buffer;
    // Held to the end of the method, so that the values, the status and the trend belong to the
    // same state of the buffer.
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    const bool refused = buffer.errorCode != BUFFER_ERROR_OK;
    // Returns false while nothing new has been committed since the last call, with the outputs
    // untouched. A buffer with an error code passes at every call, so the caller gets its status
    // even without a record.
    if (!refused && (!buffer.hasRecord || buffer.commitCount == measured.commitsRead))
        return false;
    measured.commitsRead = buffer.commitCount;
    const uint8_t* channel = buffer.item.typeParam.GetChannel();
    status.Add(buffer.hasRecord ? buffer.currentHeader->status : 0u, channel != nullptr ? *channel : 0);
    averagesDone = 0;
    averagesWanted = 0;
    // On failure both counts stay 0 and the values are undefined, which is how a refused buffer is
    // shown.
    if (ReadValues(buffer, amplitude, phase, speed)) {
        averagesDone = static_cast<int>(buffer.currentHeader->readingsDone);
        const uint32_t* wanted = buffer.item.typeParam.GetAvgnum();
        averagesWanted = wanted != nullptr ? static_cast<int>(*wanted) : 1;
    }
    BalancerRunTrend* trend = project_.GetTrendRecord(currentRun_, measured.point);
    if (trend != nullptr && buffer.trendStore) {
        const TrendStore& store = *buffer.trendStore;
        // Limits the copy to entries that are filled and have a speed. The lambda applies the
        // limit again to each vector, in case one is shorter.
        const auto count = static_cast<std::ptrdiff_t>(std::min<size_t>(store.count, store.speeds.size()));
        auto take = [count](const std::vector<double>& values) {
            return std::vector<double>(values.begin(),
                                       values.begin() + std::min<std::ptrdiff_t>(count, std::ssize(values)));
        };
        const Unit* unit = buffer.item.typeParam.GetUnit();
        const BalancerRecord& record = project_.GetRecord();
        // Row 0 holds the amplitudes and row 1 the phases; without both rows only the speeds are
        // kept. The vectors are copies, so the trend outlives the buffer.
        CopyTrend(*trend, store.rows > 1 ? take(store.values[0]) : std::vector<double>{},
                  store.rows > 1 ? take(store.values[1]) : std::vector<double>{}, take(store.speeds),
                  unit != nullptr ? *unit : record.amplitude_unit, record.amplitude_unit,
                  static_cast<int>(record.EffectiveDetection()));
    }
    return true;
}

void BalancingData::StoreMeasuredValues()
{
    sys::FILETIME now{};
    // One time is taken for all points, so the entries of a run carry the same stamp.
    now_local(now);
    for (MeasuredPoint& measured : items_) {
        double amplitude = 0.0;
        double phase = 0.0;
        double speed = 0.0;
        {
            std::lock_guard<sys::CriticalSection> guard(measured.buffer->GetLock());
            // The lock covers only the reading and is released before the project is changed. When
            // no value can be read, undefined values are stored.
            ReadValues(*measured.buffer, amplitude, phase, speed);
        }
        project_.SetMeasuredValues(currentRun_, measured.point, now, false, amplitude, phase, speed);
    }
    Changed();
    // Comes last, because the loop above still reads from the buffers.
    FreeItems();
}

bool BalancingData::HasBufferError() const
{
    return !FirstBufferError().empty();
}

std::wstring BalancingData::FirstBufferError() const
{
    for (const MeasuredPoint& measured : items_) {
        int32_t code = BUFFER_ERROR_OK;
        {
            std::lock_guard<sys::CriticalSection> guard(measured.buffer->GetLock());
            // Only the code is fetched under the lock; the text is looked up after it is released.
            code = measured.buffer->errorCode;
        }
        if (code != BUFFER_ERROR_OK)
            return buffer_error_text(code);
    }
    return {};
}

void BalancingData::CopyTrend(BalancerRunTrend& trend, const std::vector<double>& amplitudes,
                              const std::vector<double>& phases, const std::vector<double>& speeds,
                              const Unit& unit, const Unit& target, int detection)
{
    trend.amplitudes = amplitudes;
    trend.phases = phases;
    trend.speeds = speeds;
    // The unit is kept with the measured amplitudes because ConvertTrend starts from both again
    // after a change of settings.
    trend.unit = unit;
    ConvertTrend(trend, target, detection);
}

// Fills the converted vectors from the measured ones, which stay as they are, and sets the
// maximum. Besides factor and offset, a conversion may need integration (n above 0) or
// differentiation (n below 0), which depend on the speed of each value.
void BalancingData::ConvertTrend(BalancerRunTrend& trend, const Unit& target, int detection)
{
    std::vector<double>& a = trend.converted_amplitudes;
    std::vector<double>& ph = trend.converted_phases;
    a = trend.amplitudes;
    ph = trend.phases;
    // Set before the early return, so an emptied trend does not keep its old maximum.
    trend.maximum = 0.0;
    if (a.empty())
        return;
    double factor = 1.0;
    double offset = 0.0;
    int n = 0;
    if (!unit_conversion_ex(&trend.unit, &target, factor, offset, n)) {
        factor = 1.0;
        offset = 0.0;
        n = 0;
    }
    // The measured amplitudes are RMS, code 3. A detection outside 1 to 3 is treated as RMS too.
    factor *= detect_type_factor(3, detection >= 1 && detection <= 3 ? detection : 3);
    if (factor != 1.0 || offset != 0.0 || n != 0) {
        // Powers of two pi, indexed by steps + 2. The clamp below keeps that index within 0 to 4.
        static const double kScale[] = {kFourPiSquared, kTwoPi, 1.0, kTwoPi, kFourPiSquared};
        const int steps = std::clamp(n, -2, 2);
        for (size_t i = 0; i < a.size(); ++i) {
            if (!is_defined(a[i]))
                continue;
            double v = a[i] * factor + offset;
            if (steps != 0) {
                const double speed = i < trend.speeds.size() ? trend.speeds[i] : undef_value();
                // Without a positive speed there is nothing to divide or multiply by, so the value
                // becomes undefined.
                const double w = is_defined_positive(speed) ? std::pow(speed, std::abs(steps)) : 0.0;
                if (w == 0.0)
                    v = undef_value();
                else if (steps > 0)
                    v = v / kScale[steps + 2] / w;
                else
                    v = v * kScale[steps + 2] * w;
            }
            // One integration at speed 50 divides by two pi and by 50, so 314.16 becomes about 1.
            // Two integrations divide by four pi squared and by 2500.
            a[i] = v;
        }
        for (double& p : ph) {
            // Each integration turns the phase back by 90 degrees and each differentiation turns
            // it forward. A phase of 30 becomes -60 after one integration, and after two
            // differentiations 210, which is brought back to -150.
            if (is_defined(p))
                p = normalize_angle_180(p - 90.0 * steps);
        }
    }
    // Taken after the conversion, so GetMaxTrendAmplitude compares values in the displayed unit.
    trend.maximum = raise_max(0.0, a);
}

} // namespace k7700
