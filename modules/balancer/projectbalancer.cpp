/*
 * Holds one rotor balancing job and works out the weights that cancel its vibration. The settings
 * record, the plane entries and a flat table of runs are the shared state: run 0 is the initial
 * reading, the next runs carry one trial weight per plane, later ones follow a correction. A new
 * reading cuts the runs behind it, is checked and solved by Calculate, and makes AppendRun open
 * the next run once its own is complete. Loading and saving pass the same state through a stream,
 * and the remaining methods convert it into the project's units for display.
 */
#include "modules/balancer/projectbalancer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "core/base/ampphase.h"
#include "core/base/filetimes.h"
#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/fs/filesystem.h"
#include "core/fs/stagedfile.h"
#include "core/io/stream.h"
#include "modules/balancer/balancecalc.h"
#include "platform/sys/safesave.h"

namespace k7700
{

namespace
{

// Read accepts versions 3 to 5 and SaveToStream writes 4 or 5, so a version 3 project turns into a
// newer one at its next save.
constexpr uint32_t kVersionOldest = 3;
constexpr uint32_t kVersion = 4;
constexpr uint32_t kVersionSlidingBlocks = 5;

// Rejects zero and negative numbers as well as missing ones. A reading with amplitude 0 therefore
// counts as not measured wherever this is used.
bool positive(double x)
{
    return is_defined(x) && x > 0.0;
}

// factor * x + offset from one unit into another; unchanged when they do
// not convert. No value stays no value.
double convert_linear(double x, const Unit& from, const Unit& to)
{
    if (!is_defined(x))
        return x;
    double factor = 1.0;
    double offset = 0.0;
    // An impossible conversion hands the number back as it was, which suits display. Where a wrong
    // magnitude would spoil a calculation, convert_or_none is used instead.
    if (!unit_conversion(&from, &to, factor, offset))
        return x;
    return factor * x + offset;
}

// As convert_linear, but no value when the units do not convert.
double convert_or_none(double x, const Unit& from, const Unit& to)
{
    double factor = 1.0;
    double offset = 0.0;
    if (!is_defined(x) || !unit_conversion(&from, &to, factor, offset))
        return undef_value();
    return factor * x + offset;
}

std::complex<double> polar_deg(double magnitude, double angleDeg)
{
    return polar_to_complex(magnitude, angleDeg);
}

} // namespace

ProjectBalancer::ProjectBalancer(int* defaultDetection) : record_(defaultDetection) {}

// ================================================================== storage

void ProjectBalancer::SetLocation(const std::wstring& folder, const std::wstring& name)
{
    root_ = folder;
    name_ = name;
}

// The settings record is left alone, so the plane count stays that of the last record even though
// the plane entries and runs are gone.
void ProjectBalancer::Clear()
{
    runs_.clear();
    planes_.clear();
    loaded_ = false;
    root_.clear();
    name_.clear();
}

// Returns 0 or the failure code. The location set at the start does not survive, because Read
// begins with Clear, which empties it; it has to be set again once the content is in.
int ProjectBalancer::Load(const std::wstring& folder, const std::wstring& name)
{
    SetLocation(folder, name);
    // A damaged project gives way to its previous version.
    bool opened = false;
    // The reading function may run for more than one candidate file, so opened tells about the
    // last one tried.
    const int code = load_file_safely(join_path(folder, name), [&](const std::wstring& path) {
        StreamFileBuffered file;
        opened = file.OpenRead(path);
        if (!opened)
            return file.error != 0 ? file.error : STREAM_OPEN_FAILURE;
        return Read(file);
    });
    // When the file did open, Read has already dropped the old content. This covers the case where
    // it was never called with a readable file.
    if (!opened)
        Clear();
    if (code != 0)
        return code;
    SetLocation(folder, name);
    return 0;
}

// Expects the order SaveToStream writes: version, settings record, one entry per plane, then run
// entries up to the end of the stream. The record must come first because its plane count says how
// many plane entries follow. Nothing stores the number of runs.
int ProjectBalancer::Read(Stream& stream)
{
    Clear();
    uint32_t version = 0;
    if (!stream.Read(&version, sizeof version))
        return stream.error != 0 ? stream.error : STREAM_END_OF_DATA;
    // Too old and too new get different codes, 4 and 3, so the caller can tell them apart.
    if (version < kVersionOldest)
        return 4;
    if (version > kVersionSlidingBlocks)
        return 3;
    if (!record_.Read(stream))
        return stream.error != 0 ? stream.error : STREAM_BLOCK_OVERRUN;
    ResizePlaneEntries(record_.GetPlaneCount());
    for (BalancerPlaneEntry& plane : planes_) {
        if (!plane.Read(stream))
            return stream.error != 0 ? stream.error : STREAM_BLOCK_OVERRUN;
    }
    const int64_t size = stream.Size();
    for (;;) {
        // A clean end lies exactly on a block boundary; anything after the
        // last whole block means the file was cut off.
        const int64_t position = stream.Tell();
        // This is the one successful way out of the loop, so the stream has to report both its
        // size and its position. With either unknown, reading goes on until an entry fails and the
        // project is refused.
        if (position >= 0 && size >= 0 && position == size)
            break;
        BalancerRunEntry entry;
        if (!entry.Read(stream)) {
            // Running out of data in the middle of an entry is reported as an overrun, so that it
            // cannot pass for an ordinary end of file. Other stream errors keep their own code.
            const int code =
                stream.error == STREAM_END_OF_DATA || stream.error == 0 ? STREAM_BLOCK_OVERRUN : stream.error;
            Clear();
            return code;
        }
        runs_.push_back(std::move(entry));
    }
    // Run kinds and plane numbers are derived from the position in the table rather than taken
    // from the file. The same pass solves runs stored without a result and cuts what follows the
    // first incomplete run.
    UpdateRuns(true);
    loaded_ = true;
    return 0;
}

// Writes the parts in the order Read expects and returns 0 or an error code. The run entries must
// stay last, since the reader takes everything up to the end of the stream as runs.
int ProjectBalancer::SaveToStream(Stream& stream)
{
    // Projects with sliding blocks get the higher version number, and others stay at 4, so a
    // reader that knows nothing above 4 refuses just the former.
    const uint32_t version =
        record_.correction_weights == BalancerRecord::kSlidingBlocks ? kVersionSlidingBlocks : kVersion;
    // Falls back to a general write failure when the stream gives no code of its own, because
    // returning 0 would mean success.
    auto failed = [&] { return stream.error != 0 ? stream.error : STREAM_WRITE_FAILURE; };
    if (!stream.Write(&version, sizeof version) || !record_.Write(stream))
        return failed();
    for (const BalancerPlaneEntry& plane : planes_) {
        if (!plane.Write(stream))
            return failed();
    }
    for (const BalancerRunEntry& entry : runs_) {
        if (!entry.Write(stream))
            return failed();
    }
    return 0;
}

int ProjectBalancer::Save()
{
    // Without a folder and a name there is nothing to write to. SetLocation or a successful Load
    // has to come first.
    if (root_.empty() || name_.empty())
        return 18;
    // The fresh file must read back as a project before it takes the name;
    // the replaced one stays as its previous version (which the project
    // list leaves out).
    return save_staged(
        join_path(root_, name_), [this](Stream& stream) { return SaveToStream(stream); },
        [](const std::wstring& fresh) {
            // A separate object does the test reading, so the project being saved keeps its runs
            // and its location.
            ProjectBalancer probe;
            StreamFileBuffered file;
            if (!file.OpenRead(fresh))
                return file.error != 0 ? file.error : STREAM_OPEN_FAILURE;
            return probe.Read(file);
        });
}

// ========================================================== file operations

int ProjectBalancer::CreateProject(const std::wstring& folder, const std::wstring& name,
                                   const BalancerRecord& record)
{
    ProjectBalancer project;
    project.record_ = record;
    // The copied record must not go on pointing at the owner of the record it came from.
    project.record_.owner = nullptr;
    project.ResizePlaneEntries(project.GetPlaneCount());
    // Checked before Save, which would otherwise replace the existing project of that name. Code 9
    // reports the clash and nothing is written.
    if (exists(join_path(folder, name)))
        return 9;
    project.SetLocation(folder, name);
    return project.Save();
}

// Takes over the template's settings and plane entries but not its runs, so the new project starts
// without measurements. The template is loaded into its own object and is not written.
int ProjectBalancer::CreateFromTemplate(const std::wstring& folder, const std::wstring& newName,
                                        const std::wstring& templateName)
{
    ProjectBalancer source;
    if (const int code = source.Load(folder, templateName); code != 0)
        return code;
    ProjectBalancer project;
    project.record_ = source.record_;
    project.record_.owner = nullptr;
    project.planes_ = source.planes_;
    if (exists(join_path(folder, newName)))
        return 9;
    project.SetLocation(folder, newName);
    return project.Save();
}

// Works on the file rather than on an open project: load, empty the run table, save. A project
// that fails to load is not written back.
int ProjectBalancer::ClearRunsOf(const std::wstring& folder, const std::wstring& name)
{
    ProjectBalancer project;
    if (const int code = project.Load(folder, name); code != 0)
        return code;
    project.ClearRuns();
    return project.Save();
}

int ProjectBalancer::DeleteProject(const std::wstring& folder, const std::wstring& name)
{
    const std::wstring path = join_path(folder, name);
    const int code = delete_file_code(path, nullptr);
    // The extra copies go after the main file was deleted. If that deletion fails, they are still
    // there to recover from.
    if (code == 0)
        sys::remove_saved_file(path); // its previous version and a damaged copy
    return code;
}

// Answers with the kProject codes, unlike the neighbouring operations, which pass on file codes.
// Renaming an existing project to its own name also ends in kProjectNameExists, because the target
// is found.
int ProjectBalancer::RenameProject(const std::wstring& folder, const std::wstring& oldName,
                                   const std::wstring& newName)
{
    const std::wstring target = join_path(folder, newName);
    if (exists(target))
        return kProjectNameExists;
    return sys::rename_saved_file(join_path(folder, oldName), target) == 0 ? kProjectOk : kProjectFailed;
}

// Loads the whole project to look at run 0. A trial weight entered there with its angle counts as
// a value too, even when nothing has been measured yet. A project that cannot be loaded answers
// false.
bool ProjectBalancer::HasMeasurements(const std::wstring& folder, const std::wstring& name)
{
    ProjectBalancer project;
    return project.Load(folder, name) == 0 && project.RunHasAnyValue(0);
}

// ================================================================ run table

BalancerRunEntry* ProjectBalancer::GetEntry(int run, int plane)
{
    // Dropping const is allowed here because this overload is called on a project that is itself
    // not const. The bounds checks stay in one place.
    return const_cast<BalancerRunEntry*>(std::as_const(*this).GetEntry(run, plane));
}

// The table is stored run by run with the planes side by side. With two planes, run 2 plane 1 is
// element 2 * 2 + 1 = 5. Out of range gives null, which callers use as the test for a run that
// does not exist. The pointer goes stale when runs are added or cut.
const BalancerRunEntry* ProjectBalancer::GetEntry(int run, int plane) const
{
    const int p = GetPlaneCount();
    if (plane < 0 || plane >= p || run < 0 || run >= GetRunCount())
        return nullptr;
    return &runs_[static_cast<size_t>(run) * p + plane];
}

// Needs a plane count of at least 1. Runs are added and removed as whole rows, so the division
// normally leaves no remainder.
int ProjectBalancer::GetRunCount() const
{
    return static_cast<int>(runs_.size()) / GetPlaneCount();
}

// With two planes, run 0 gives {1, 0}, runs 1 and 2 give {2, 0}, run 3 gives {3, 0}, and runs 4
// and 5 give {1, 1} and {2, 1}. The first number starts again for later corrections, so it means
// something only together with the second.
std::pair<uint32_t, uint32_t> ProjectBalancer::GetRunKind(int run, int planes)
{
    if (run == 0)
        return {1, 0};
    if (run <= planes)
        return {2, 0};
    if (run == planes + 1)
        return {3, 0};
    return {static_cast<uint32_t>(run - planes - 1), 1};
}

// Can shorten the table but never lengthens it. A count of 0 or less empties it.
void ProjectBalancer::TruncateRuns(int count)
{
    const size_t keep = static_cast<size_t>(std::max(count, 0)) * GetPlaneCount();
    if (runs_.size() > keep)
        runs_.resize(keep);
}

// Adds one empty run, or returns false when the last one is still incomplete, so at most one open
// run waits at the end. An empty table gets run 0. Callers may ask after each value they store and
// ignore a refusal.
bool ProjectBalancer::AppendRun()
{
    // Must come before counting: it cuts the runs behind the first incomplete one, which changes
    // which run is the last.
    UpdateRuns(false);
    const int count = GetRunCount();
    if (count > 0 && !IsRunComplete(count - 1))
        return false;
    const int planes = GetPlaneCount();
    BalancerRunEntry entry;
    now_local(entry.time);
    entry.reading_amplitude_unit = units::mm_s;
    entry.reading_speed_unit = units::Hz;
    entry.weight_unit = units::gram;
    std::tie(entry.run_kind, entry.later_correction) = GetRunKind(count, planes);
    // The row is collected apart from the table, because filling it still reads entries of earlier
    // runs. Inserting it in one step keeps the table at whole runs.
    std::vector<BalancerRunEntry> added;
    for (int p = 0; p < planes; ++p) {
        BalancerRunEntry e = entry;
        e.plane_index = static_cast<uint8_t>(p);
        if (!planes_.empty())
            e.point = static_cast<uint8_t>(GetPlanePoint(p));
        // Trial runs start from the block positions of the initial run. Later runs start from the
        // positions the previous correction asked for. With two planes, runs 1 and 2 copy run 0,
        // and run 3 takes the arrangement computed in run 2.
        if (count >= 1 && count <= planes) {
            e.block_angles = GetBlockAngles(0, p);
        } else if (count > planes) {
            BalancerCorrection c;
            if (GetCorrection(count - 1, p, c) && c.kind == BalancerCorrection::SlidingBlocks)
                e.block_angles = c.blockAngles;
        }
        added.push_back(std::move(e));
    }
    runs_.insert(runs_.end(), added.begin(), added.end());
    return true;
}

// An unchanged count keeps the entries as they are. Another count replaces all of them with fresh
// ones, where plane 0 uses point 0, plane 1 point 1 and so on.
void ProjectBalancer::ResizePlaneEntries(int count)
{
    if (static_cast<int>(planes_.size()) == count)
        return;
    planes_.assign(static_cast<size_t>(std::max(count, 0)), BalancerPlaneEntry());
    for (int p = 0; p < count; ++p)
        planes_[p].point = static_cast<uint8_t>(p);
}

int ProjectBalancer::GetPlanePoint(int plane) const
{
    const BalancerPlaneEntry* entry = GetPlaneEntry(plane);
    return entry != nullptr ? entry->point : 0;
}

const BalancerPlaneEntry* ProjectBalancer::GetPlaneEntry(int plane) const
{
    if (plane < 0 || plane >= static_cast<int>(planes_.size()))
        return nullptr;
    return &planes_[plane];
}

// Refuses a list of another length, because the number of plane entries is tied to the plane count
// of the record.
bool ProjectBalancer::SetPlaneEntries(const std::vector<BalancerPlaneEntry>& entries)
{
    if (planes_.empty() || entries.size() != planes_.size())
        return false;
    planes_ = entries;
    return true;
}

// Two planes may share one measuring point, which then counts once: points 0 and 0 give 1, points
// 0 and 1 give 2. A single plane gives 1 without looking at its entry.
int ProjectBalancer::CountPoints() const
{
    if (GetPlaneCount() < 2)
        return 1;
    std::set<uint8_t> points;
    for (const BalancerPlaneEntry& e : planes_)
        points.insert(e.point);
    return static_cast<int>(points.size());
}

// For an existing entry this refers to the vector inside the run table, so copy it before runs are
// added or cut.
const std::vector<double>& ProjectBalancer::GetBlockAngles(int run, int plane) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    return e != nullptr ? e->block_angles : BalancerRunEntry::Default().block_angles;
}

// Gives direct access for writing. The pointer must not be kept across a change of the run table.
BalancerRunTrend* ProjectBalancer::GetTrendRecord(int run, int plane)
{
    BalancerRunEntry* e = GetEntry(run, plane);
    return e != nullptr ? &e->trend : nullptr;
}

// What a run needs depends on its place. With two planes, run 0 needs a full reading, run 1 a
// dynamic factor, run 2 a factor and a correction, and run 3 onward a correction. With one plane,
// run 1 already needs both. Errors make an entry incomplete, warnings do not.
bool ProjectBalancer::IsEntryComplete(int run, int plane) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    if (e == nullptr || e->errors != 0)
        return false;
    const int planes = GetPlaneCount();
    const bool correction = is_defined(e->correction_mass) && is_defined(e->correction_angle);
    const bool df = positive(e->df_amplitude) && is_defined(e->df_phase);
    if (run == 0)
        return positive(e->speed) && positive(e->amplitude) && is_defined(e->phase);
    if (run < planes)
        return df;
    if (run == planes)
        return df && correction;
    return correction;
}

// A run outside the table is incomplete, since its entries are missing.
bool ProjectBalancer::IsRunComplete(int run) const
{
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (!IsEntryComplete(run, p))
            return false;
    }
    return true;
}

// Searches from the end and gives -1 when not even run 0 is complete.
int ProjectBalancer::GetLastCompleteRun() const
{
    for (int r = GetRunCount() - 1; r >= 0; --r) {
        if (IsRunComplete(r))
            return r;
    }
    return -1;
}

ConstraintList ProjectBalancer::GetMassLimits()
{
    return constraints_positive();
}

ConstraintList ProjectBalancer::GetAngleLimits()
{
    return constraints_angle();
}

ConstraintList ProjectBalancer::GetSpeedLimits() const
{
    return constraints_up_to_frequency(BalancerCheckLimits::kMaxSpeedHz, record_.speed_unit);
}

ConstraintList ProjectBalancer::GetWeightLimits() const
{
    return constraints_up_to_mass(BalancerCheckLimits::kMaxWeightGram, record_.mass_unit);
}

std::vector<std::shared_ptr<Extreme<int>>> ProjectBalancer::GetComponentLimits(bool secondPlane) const
{
    return {std::make_shared<WeakMin<int>>(1), std::make_shared<WeakMax<int>>(ComponentsOf(secondPlane))};
}

// For the second plane, 0 stands for the same number as the first plane and 1 for no components.
// With components1 at 8, a components2 of 0 gives 8, 1 gives 0 and 6 gives 6. Callers split onto
// components from 3 upward.
int ProjectBalancer::ComponentsOf(bool secondPlane) const
{
    if (!secondPlane || record_.components2 == 0)
        return record_.components1;
    return record_.components2 == 1 ? 0 : record_.components2;
}

// Compares settings and runs. Plane entries, location and the loaded state do not take part, so
// two projects stored under different names can be equal.
bool ProjectBalancer::operator==(const ProjectBalancer& other) const
{
    return record_ == other.record_ && runs_ == other.runs_;
}

// ============================================================== readouts

bool ProjectBalancer::GetReadout(int run, int point, double& amplitude, double& phase, double& speed) const
{
    set_undef(amplitude);
    set_undef(phase);
    set_undef(speed);
    const BalancerRunEntry* e = GetEntry(run, point);
    if (e == nullptr)
        return false;
    // A reading keeps the units and detection it was taken with, and is converted to the project's
    // present ones on the way out. Changing the display settings thus never rewrites a
    // measurement.
    const int source = static_cast<int>(e->reading_detection);
    const int target = static_cast<int>(record_.EffectiveDetection());
    return convert_amp_phase(e->amplitude, e->phase, e->speed, amplitude, phase, speed,
                             &e->reading_amplitude_unit, &record_.amplitude_unit, &e->reading_speed_unit,
                             &record_.speed_unit, &source, &target, record_.angles_against_rotation != 0);
}

// A failed readout gives the vector 0, which would also be a legal value, so callers have to look
// at the result. The speed comes back in the project's speed unit, or undefined.
bool ProjectBalancer::GetReadoutComplex(int run, int point, std::complex<double>& value, double* speed) const
{
    double a = 0.0;
    double ph = 0.0;
    double s = 0.0;
    if (!GetReadout(run, point, a, ph, s)) {
        value = 0.0;
        if (speed != nullptr)
            set_undef(*speed);
        return false;
    }
    value = polar_deg(a, ph);
    if (speed != nullptr)
        *speed = s;
    return true;
}

// Trials count from 0 while the table has the initial reading in row 0, so the factor of trial 0
// is kept in run 1.
bool ProjectBalancer::HasValidDf(int trial, int point) const
{
    const BalancerRunEntry* e = GetEntry(trial + 1, point);
    return e != nullptr && e->errors == 0 && positive(e->df_amplitude) && is_defined(e->df_phase);
}

// Hands out the factor as it is stored, without conversion. GetStoredDynamicFactor is the one to
// use for calculating.
bool ProjectBalancer::GetDynamicFactor(int trial, int point, double& amplitude, double& phase) const
{
    set_undef(amplitude);
    set_undef(phase);
    if (!HasValidDf(trial, point))
        return false;
    const BalancerRunEntry* e = GetEntry(trial + 1, point);
    amplitude = e->df_amplitude;
    phase = e->df_phase;
    return true;
}

// Brings a stored factor into the units of the readouts, so that both can go into the same
// equation. The speed must be in the project's speed unit. It is needed because changing between
// vibration velocity and displacement or acceleration depends on frequency.
bool ProjectBalancer::GetStoredDynamicFactor(int trial, int point, double speed,
                                             std::complex<double>& value) const
{
    value = 0.0;
    double a = 0.0;
    double ph = 0.0;
    if (!GetDynamicFactor(trial, point, a, ph))
        return false;
    const int rms = 3;
    const int target = static_cast<int>(record_.EffectiveDetection());
    double outA = 0.0;
    double outPh = 0.0;
    double outS = 0.0;
    if (!convert_amp_phase(a, ph, speed, outA, outPh, outS, &units::mm_s, &record_.amplitude_unit,
                           &record_.speed_unit, &record_.speed_unit, &rms, &target,
                           record_.angles_against_rotation != 0))
        return false;
    value = polar_deg(outA, outPh);
    return true;
}

// Counterpart of GetStoredDynamicFactor: turns a factor from the project's units back into mm/s
// with the fixed detection. That way it stays valid when the project's amplitude unit changes. The
// speed is the one measured in that trial run. If the conversion fails, the entry is left
// untouched.
void ProjectBalancer::StoreDynamicFactor(int trial, int point, std::complex<double> d)
{
    BalancerRunEntry* e = GetEntry(trial + 1, point);
    if (e == nullptr)
        return;
    double modulus = 0.0;
    double angle = 0.0;
    complex_to_polar(d, modulus, angle);
    const int source = static_cast<int>(record_.EffectiveDetection());
    const int rms = 3;
    double outA = 0.0;
    double outPh = 0.0;
    double outS = 0.0;
    if (!convert_amp_phase(modulus, angle, e->speed, outA, outPh, outS, &record_.amplitude_unit, &units::mm_s,
                           &e->reading_speed_unit, &e->reading_speed_unit, &source, &rms,
                           record_.angles_against_rotation != 0))
        return;
    e->SetDynamicFactor(outA, outPh);
}

// The trial weight of a plane is kept in the correction fields of run 0, which has no correction
// of its own. A missing angle counts as 0. A weight unit that does not convert is refused, since a
// mass in the wrong unit would scale the dynamic factor.
bool ProjectBalancer::GetTrialWeightComplex(int plane, std::complex<double>& kg) const
{
    kg = 0.0;
    const BalancerRunEntry* e = GetEntry(0, plane);
    if (e == nullptr)
        return false;
    const double mass = convert_or_none(e->correction_mass, e->weight_unit, units::kg);
    if (!is_defined(mass))
        return false;
    kg = polar_deg(mass, is_defined(e->correction_angle) ? e->correction_angle : 0.0);
    return true;
}

// Bit n of keep_trial_weight belongs to plane n, so the value 2 keeps the weight of the second
// plane and not that of the first. With sliding blocks there is nothing to take off, so the trial
// position is where the next move starts.
bool ProjectBalancer::KeepsTrialWeight(int plane) const
{
    return record_.correction_weights == BalancerRecord::kSlidingBlocks ||
           (plane >= 0 && plane < 8 && (record_.keep_trial_weight >> plane) & 1);
}

// Also true for a first plane weight that is left on just for the second trial run. Such a weight
// still comes off afterwards, so it must not be counted as permanently kept.
bool ProjectBalancer::TrialWeightStaysForNextRuns(int plane) const
{
    return KeepsTrialWeight(plane) || (plane == 0 && GetPlaneCount() >= 1 && record_.TrialStaysForPlane2());
}

// A mass of 0 counts as no trial weight, since it could not have changed the vibration.
bool ProjectBalancer::HasTrialWeight(int plane) const
{
    const BalancerRunEntry* e = GetEntry(0, plane);
    return e != nullptr && is_defined(e->correction_mass) && e->correction_mass != 0.0;
}

// Compares trial run a at point b with the run that shows the rotor before that weight was added.
// Runs outside the trial range, or ones without a trial weight, give false.
bool ProjectBalancer::GetTrialEffect(int a, int b, double& percent) const
{
    set_undef(percent);
    const int planes = GetPlaneCount();
    if (a < 1 || a > planes || !HasTrialWeight(a - 1))
        return false;
    std::complex<double> va;
    if (!GetReadoutComplex(a, b, va))
        return false;
    // Walks back to the nearest run whose trial weight was still mounted. For run 2, if the first
    // weight stayed on, the reference is run 1. If it was taken off, the search goes on to run 0,
    // the rotor without trial weights.
    int r = a - 1;
    while (r > 0) {
        const bool stays = record_.correction_weights == BalancerRecord::kSlidingBlocks ||
                           ((record_.keep_trial_weight >> (r - 1)) & 1) ||
                           (r == 1 && record_.keep_trial_temporarily != 0);
        if (stays)
            break;
        --r;
    }
    // The largest amplitude over all planes of the reference run serves as the scale, so one
    // unreadable plane there means no result.
    double maximum = 0.0;
    for (int p = 0; p < planes; ++p) {
        double amp = 0.0;
        double ph = 0.0;
        double s = 0.0;
        if (!GetReadout(r, p, amp, ph, s) || !is_defined(amp))
            return false;
        maximum = std::max(maximum, amp);
    }
    std::complex<double> vr;
    if (!GetReadoutComplex(r, b, vr))
        return false;
    return trial_effect(va, vr, maximum, percent);
}

// One value of the three is enough. This asks whether something was entered, while
// EntryReadingValid asks whether it can be used for calculating.
bool ProjectBalancer::EntryReadingHasValue(const BalancerRunEntry* e) const
{
    return e != nullptr && (is_defined(e->amplitude) || is_defined(e->phase) || is_defined(e->speed));
}

bool ProjectBalancer::EntryReadingValid(int run, int plane) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    return e != nullptr && e->errors == 0 && positive(e->speed) && positive(e->amplitude) &&
           is_defined(e->phase);
}

bool ProjectBalancer::AllTrialReadingsValid() const
{
    for (int r = 1; r <= GetPlaneCount(); ++r) {
        for (int p = 0; p < GetPlaneCount(); ++p) {
            if (!EntryReadingValid(r, p))
                return false;
        }
    }
    return true;
}

bool ProjectBalancer::AllTrialDfsValid() const
{
    for (int t = 0; t < GetPlaneCount(); ++t) {
        for (int p = 0; p < GetPlaneCount(); ++p) {
            if (!HasValidDf(t, p))
                return false;
        }
    }
    return true;
}

// Looks at the values alone, whatever errors the entry has. RunHasAnyValue is stricter: there, a
// factor or correction counts only in an entry without errors.
bool ProjectBalancer::EntryHasValue(int run, int plane) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    if (e == nullptr)
        return false;
    return EntryReadingHasValue(e) || (positive(e->df_amplitude) && is_defined(e->df_phase)) ||
           (is_defined(e->correction_mass) && is_defined(e->correction_angle));
}

// Any part of a reading counts, even a faulty one, so a failed measurement still marks the run as
// used.
bool ProjectBalancer::RunHasAnyValue(int run) const
{
    for (int p = 0; p < GetPlaneCount(); ++p) {
        const BalancerRunEntry* e = GetEntry(run, p);
        if (e == nullptr)
            continue;
        if (EntryReadingHasValue(e))
            return true;
        if (e->errors == 0 && ((positive(e->df_amplitude) && is_defined(e->df_phase)) ||
                               (is_defined(e->correction_mass) && is_defined(e->correction_angle))))
            return true;
    }
    return false;
}

bool ProjectBalancer::AnyRunHasValue() const
{
    for (int r = 0; r < GetRunCount(); ++r) {
        if (RunHasAnyValue(r))
            return true;
    }
    return false;
}

// ================================================================= checks

void ProjectBalancer::CheckAmplitude(BalancerRunEntry& e) const
{
    // The check methods add bits and never remove any, so the flags have to be zeroed before a new
    // round. Calculate does that.
    if (!positive(e.amplitude))
        e.errors |= kAmplitudeError;
}

void ProjectBalancer::CheckPhase(BalancerRunEntry& e) const
{
    if (!is_defined(e.phase))
        e.errors |= kUnstablePhase;
}

// The common reading check is fed a harmless amplitude of 1 and phase of 0, and its answer is
// masked to the speed bits, so that amplitude and phase are not judged here. The speed is compared
// in Hz with the balancing speed taken from the initial reading.
void ProjectBalancer::CheckSpeed(BalancerRunEntry& e) const
{
    const double hz = convert_or_none(e.speed, e.reading_speed_unit, units::Hz);
    e.errors |= static_cast<uint8_t>(check_reading(1.0, 0.0, hz, record_.balancing_speed) &
                                     (kSpeedError | kUnacceptableSpeed));
}

void ProjectBalancer::CheckReading(BalancerRunEntry& e) const
{
    CheckAmplitude(e);
    CheckPhase(e);
    CheckSpeed(e);
}

void ProjectBalancer::CheckTrialWeight(BalancerRunEntry& e, int plane) const
{
    if (!HasTrialWeight(plane))
        e.errors |= kTrialNotDefined;
}

// Where no effect can be worked out, nothing is flagged. This is also what happens for correction
// runs, because GetTrialEffect refuses runs beyond the trial ones.
void ProjectBalancer::CheckTrialEffect(BalancerRunEntry& e, int run, int point) const
{
    double percent = 0.0;
    if (!GetTrialEffect(run, point, percent))
        return;
    uint32_t errors = 0;
    uint32_t warnings = 0;
    check_trial_effect(percent, errors, warnings);
    e.errors |= static_cast<uint8_t>(errors);
    e.warnings |= static_cast<uint8_t>(warnings);
}

// ============================================================ calculation

std::complex<double> ProjectBalancer::BlocksKg(const BalancerRunEntry& e) const
{
    // The contribution of the blocks as they now sit on the rotor, which the solver needs to find
    // their new positions. For the other kinds of weights it is 0 and changes nothing.
    if (record_.correction_weights != BalancerRecord::kSlidingBlocks)
        return 0.0;
    return e.BlockSum(units::kg);
}

// The solver works in kilograms and the entry keeps its own weight unit, so the mass is converted
// here while the angle goes in as it is.
void ProjectBalancer::StoreCorrection(BalancerRunEntry& e, std::complex<double> kg) const
{
    double modulus = 0.0;
    double angle = 0.0;
    complex_to_polar(kg, modulus, angle);
    e.correction_mass = convert_linear(modulus, units::kg, e.weight_unit);
    e.correction_angle = angle;
}

// On failure the entry gets the error bits and no correction. As the callers have cleared the old
// correction before, the run stays incomplete.
void ProjectBalancer::SolveOnePlane(BalancerRunEntry& e, std::complex<double> v, std::complex<double> d) const
{
    std::complex<double> c;
    uint32_t errors = 0;
    if (!solve_one_plane(v, d, BlocksKg(e), c, errors)) {
        e.errors |= static_cast<uint8_t>(errors);
        return;
    }
    StoreCorrection(e, c);
}

// Either both planes receive a correction or neither does, because the two weights are a joint
// solution and one alone would not balance the rotor.
void ProjectBalancer::SolveTwoPlanes(BalancerRunEntry& a, BalancerRunEntry& b, const TwoPlaneSystem& s) const
{
    TwoPlaneSystem system = s;
    system.wa = BlocksKg(a);
    system.wb = BlocksKg(b);
    std::complex<double> c1;
    std::complex<double> c2;
    uint32_t errorsA = 0;
    uint32_t errorsB = 0;
    if (!solve_two_planes(system, c1, c2, errorsA, errorsB)) {
        a.errors |= static_cast<uint8_t>(errorsA);
        b.errors |= static_cast<uint8_t>(errorsB);
        return;
    }
    StoreCorrection(a, c1);
    StoreCorrection(b, c2);
}

// Starts a run over: old flags go first, then the method for the plane count sets new ones. With
// fromInitial, the correction of the last trial run is worked out from the reading of run 0, as if
// no trial weight were mounted. Any plane count other than 1 is treated as two.
void ProjectBalancer::Calculate(int run, bool fromInitial)
{
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (BalancerRunEntry* e = GetEntry(run, p)) {
            e->errors = 0;
            e->warnings = 0;
        }
    }
    if (GetPlaneCount() == 1)
        CalculateOnePlane(run, fromInitial);
    else
        CalculateTwoPlanes(run, fromInitial);
}

void ProjectBalancer::CalculateOnePlane(int a, bool fromInitial)
{
    BalancerRunEntry* e = GetEntry(a, 0);
    if (e == nullptr)
        return;
    // The initial run has nothing to solve; its reading is just checked. Its correction fields
    // hold the trial weight and must not be cleared.
    if (a == 0) {
        if (EntryReadingHasValue(e))
            CheckReading(*e);
        return;
    }
    // Removed before the checks, so that an early return cannot leave a result belonging to an
    // older reading.
    e->ClearCorrection();
    // Measured data wins over an entered factor. Run 1 enters here with any reading, even without
    // a trial weight, so that the missing weight is flagged. Later runs need the trial weight and
    // valid trial readings, since the factor is derived again from them.
    if (EntryReadingHasValue(e) && (a == 1 || (HasTrialWeight(0) && AllTrialReadingsValid()))) {
        e->ResetDynamicFactor();
        CheckReading(*e);
        CheckTrialWeight(*e, 0);
        CheckTrialEffect(*e, a, 0);
        if (e->errors != 0)
            return;
        std::complex<double> v0;
        std::complex<double> v1;
        if (!GetReadoutComplex(0, 0, v0) || !GetReadoutComplex(1, 0, v1)) {
            e->errors |= kUndefinedValues;
            return;
        }
        std::complex<double> t;
        if (!GetTrialWeightComplex(0, t)) {
            e->errors |= kTrialNotDefined;
            return;
        }
        const std::complex<double> d = dynamic_factor(v1, v0, t);
        std::complex<double> v;
        // The vector to cancel is the state the rotor is in now. If the trial weight was taken
        // off, that is the initial reading; if it stayed on, the reading of run 1. With bit 0 of
        // keep_trial_weight at 0, v0 is used. Later runs use their own reading.
        if (a == 1) {
            const bool removed = record_.correction_weights != BalancerRecord::kSlidingBlocks &&
                                 (record_.keep_trial_weight & 1) == 0;
            v = removed || fromInitial ? v0 : v1;
        } else if (!GetReadoutComplex(a, 0, v)) {
            e->errors |= kUndefinedValues;
            return;
        }
        SolveOnePlane(*e, v, d);
        // Kept only after a successful solution. The factor goes into run 1, which needs it to
        // count as complete, even when a later run is being calculated.
        if (e->errors == 0)
            StoreDynamicFactor(0, 0, d);
        return;
    }
    // The dynamic factor was entered rather than measured.
    if (!AllTrialDfsValid() || (a >= 2 && !EntryReadingHasValue(e)))
        return;
    // Run 1 is skipped because with an entered factor it has no reading of its own; the
    // calculation then uses run 0.
    if (a >= 2) {
        CheckReading(*e);
        if (e->errors != 0)
            return;
    }
    std::complex<double> v;
    double s = 0.0;
    std::complex<double> d;
    // The readout must stay first, as it fills in the speed at which the stored factor is
    // converted.
    if (!GetReadoutComplex(a == 1 ? 0 : a, 0, v, &s) || !GetStoredDynamicFactor(0, 0, s, d)) {
        e->errors |= kUndefinedValues;
        return;
    }
    SolveOnePlane(*e, v, d);
}

void ProjectBalancer::CalculateTwoPlanes(int a, bool fromInitial)
{
    BalancerRunEntry* ea = GetEntry(a, 0);
    BalancerRunEntry* eb = GetEntry(a, 1);
    if (ea == nullptr || eb == nullptr)
        return;
    // Reads both planes even if the first fails, so each gets its own flag. The flags land on the
    // run being calculated, also when the missing reading belongs to an earlier one.
    auto read = [&](int run, std::complex<double>& va, std::complex<double>& vb) {
        const bool okA = GetReadoutComplex(run, 0, va);
        const bool okB = GetReadoutComplex(run, 1, vb);
        if (!okA)
            ea->errors |= kUndefinedValues;
        if (!okB)
            eb->errors |= kUndefinedValues;
        return okA && okB;
    };
    // In run 1 only the first plane carries a trial weight, so the weight of the second is not
    // asked for there.
    auto checks = [&](int run, bool trialWeightB) {
        CheckReading(*ea);
        CheckTrialWeight(*ea, 0);
        CheckTrialEffect(*ea, run, 0);
        CheckReading(*eb);
        if (trialWeightB)
            CheckTrialWeight(*eb, 1);
        CheckTrialEffect(*eb, run, 1);
    };
    const bool hasA = EntryReadingHasValue(ea);
    const bool hasB = EntryReadingHasValue(eb);
    if (a == 0) {
        if (hasA)
            CheckReading(*ea);
        if (hasB)
            CheckReading(*eb);
        return;
    }
    ea->ClearCorrection();
    eb->ClearCorrection();
    // The first trial run gives two factors, the effect of the first plane's weight at either
    // point, but no correction yet. That takes the second trial as well.
    if (a == 1) {
        // With one of the two points measured so far, the present reading is checked, so its
        // faults show at once, and the calculation waits for the other point.
        if (!hasA || !hasB) {
            if (hasA) {
                CheckReading(*ea);
                CheckTrialWeight(*ea, 0);
                CheckTrialEffect(*ea, 1, 0);
            }
            if (hasB) {
                CheckReading(*eb);
                CheckTrialEffect(*eb, 1, 1);
            }
            return;
        }
        ea->ResetDynamicFactor();
        eb->ResetDynamicFactor();
        checks(1, false);
        if (ea->errors != 0 || eb->errors != 0)
            return;
        std::complex<double> v00, v01, v10, v11;
        const bool ok0 = read(0, v00, v01);
        const bool ok1 = read(1, v10, v11);
        std::complex<double> t0;
        if (!GetTrialWeightComplex(0, t0)) {
            ea->errors |= kTrialNotDefined;
            return;
        }
        if (!ok0 || !ok1)
            return;
        // Both points react to the same weight, the one on the first plane, hence t0 in both
        // lines.
        StoreDynamicFactor(0, 0, dynamic_factor(v10, v00, t0));
        StoreDynamicFactor(0, 1, dynamic_factor(v11, v01, t0));
        return;
    }
    // Run 2 is the last trial and the first run with a correction.
    const bool last = a == 2;
    // Run 2 enters with two readings alone, so that missing trial weights get flagged. Later runs
    // need complete trial data; without it they fall through to the stored factors.
    if (hasA && hasB && (last || (HasTrialWeight(0) && HasTrialWeight(1) && AllTrialReadingsValid()))) {
        ea->ResetDynamicFactor();
        eb->ResetDynamicFactor();
        checks(a, true);
        if (ea->errors != 0 || eb->errors != 0)
            return;
        std::complex<double> v00, v01, v10, v11, v20, v21;
        // Every run is read, also after a failed one.
        const bool ok0 = read(0, v00, v01);
        const bool ok1 = read(1, v10, v11);
        const bool ok2 = read(2, v20, v21);
        const bool ok = ok0 && ok1 && ok2;
        std::complex<double> t0;
        std::complex<double> t1;
        // Both weights are fetched before either is judged, so that two missing weights are both
        // flagged.
        const bool okT0 = GetTrialWeightComplex(0, t0);
        const bool okT1 = GetTrialWeightComplex(1, t1);
        if (!okT0)
            ea->errors |= kTrialNotDefined;
        if (!okT1)
            eb->errors |= kTrialNotDefined;
        if (!ok || !okT0 || !okT1)
            return;
        TwoPlaneSystem s;
        s.da1 = dynamic_factor(v10, v00, t0);
        s.db1 = dynamic_factor(v11, v01, t0);
        // If the first weight was still mounted during the second trial, even just for that run,
        // the change must be taken against run 1. Otherwise the effect of the first weight would
        // be counted as one of the second. If it had been removed, the comparison is with run 0.
        const bool kept1 = record_.correction_weights == BalancerRecord::kSlidingBlocks ||
                           (record_.keep_trial_weight & 1) != 0 || record_.keep_trial_temporarily != 0;
        s.da2 = dynamic_factor(v20, kept1 ? v10 : v00, t1);
        s.db2 = dynamic_factor(v21, kept1 ? v11 : v01, t1);
        if (last && fromInitial) {
            s.va = v00;
            s.vb = v01;
        } else if (last) {
            // Chooses the reading that matches the weights left on the rotor. A keep_trial_weight
            // of 0 takes run 0, 1 takes run 1, and 2 or 3 take run 2, because the second bit is
            // tested first. A weight kept just for the second trial plays no part, since it comes
            // off again.
            if (record_.correction_weights == BalancerRecord::kSlidingBlocks ||
                (record_.keep_trial_weight & 2)) {
                s.va = v20;
                s.vb = v21;
            } else if (record_.keep_trial_weight & 1) {
                s.va = v10;
                s.vb = v11;
            } else {
                s.va = v00;
                s.vb = v01;
            }
        } else if (!read(a, s.va, s.vb)) {
            return;
        }
        SolveTwoPlanes(*ea, *eb, s);
        // The factors go into runs 1 and 2 after both planes were solved. A failed calculation
        // does not overwrite factors found earlier.
        if (ea->errors == 0 && eb->errors == 0) {
            StoreDynamicFactor(0, 0, s.da1);
            StoreDynamicFactor(0, 1, s.db1);
            StoreDynamicFactor(1, 0, s.da2);
            StoreDynamicFactor(1, 1, s.db2);
        }
        return;
    }
    // The dynamic factors were entered rather than measured.
    if (!AllTrialDfsValid() || (a > 2 && (!hasA || !hasB))) {
        // Nothing can be solved yet, but readings already present are still checked so that their
        // flags are up to date.
        if (hasA) {
            CheckReading(*ea);
            CheckTrialWeight(*ea, 0);
            CheckTrialEffect(*ea, a, 0);
        }
        if (hasB) {
            CheckReading(*eb);
            CheckTrialWeight(*eb, 1);
            CheckTrialEffect(*eb, a, 1);
        }
        return;
    }
    if (a > 2) {
        CheckReading(*ea);
        CheckReading(*eb);
        if (ea->errors != 0 || eb->errors != 0)
            return;
    }
    TwoPlaneSystem s;
    // With entered factors run 2 has no measurement of its own, so the first correction is worked
    // out from the initial reading. Later runs use their own.
    const int source = last ? 0 : a;
    const bool okA = GetReadoutComplex(source, 0, s.va);
    double speed = 0.0;
    // The speed of the second plane's reading is used for converting all four factors.
    const bool okB = GetReadoutComplex(source, 1, s.vb, &speed);
    if (!okA)
        ea->errors |= kUndefinedValues;
    if (!okB)
        eb->errors |= kUndefinedValues;
    // Every factor is read, also after a missing one.
    const bool fa1 = GetStoredDynamicFactor(0, 0, speed, s.da1);
    const bool fa2 = GetStoredDynamicFactor(1, 0, speed, s.da2);
    const bool fb1 = GetStoredDynamicFactor(0, 1, speed, s.db1);
    const bool fb2 = GetStoredDynamicFactor(1, 1, speed, s.db2);
    const bool f0 = fa1 && fa2;
    const bool f1 = fb1 && fb2;
    if (!f0)
        ea->errors |= kUndefinedValues;
    if (!f1)
        eb->errors |= kUndefinedValues;
    if (!okA || !okB || !f0 || !f1)
        return;
    SolveTwoPlanes(*ea, *eb, s);
}

// Brings the table back in order after loading or before adding a run: sets run kinds and plane
// numbers by position, then cuts everything behind the first incomplete run. Afterwards only the
// last run can be incomplete.
void ProjectBalancer::UpdateRuns(bool recalculate)
{
    const int planes = GetPlaneCount();
    for (int i = 0; i < GetRunCount(); ++i) {
        const auto kind = GetRunKind(i, planes);
        bool errors = false;
        for (int p = 0; p < planes; ++p) {
            BalancerRunEntry* e = GetEntry(i, p);
            std::tie(e->run_kind, e->later_correction) = kind;
            e->plane_index = static_cast<uint8_t>(p);
            errors = errors || e->errors != 0;
        }
        // A run with errors is not calculated again here, since Calculate would begin by wiping
        // the flags it was stored with.
        if (recalculate && !errors && !IsRunComplete(i))
            Calculate(i, false);
        if (!IsRunComplete(i)) {
            TruncateRuns(i + 1);
            return;
        }
    }
}

// ============================================================ operations

bool ProjectBalancer::SetMeasuredValues(int run, int plane, const sys::FILETIME& time, bool entered,
                                        double amplitude, double phase, double speed)
{
    // Later runs were measured with weights derived from this one, so a new value makes them
    // worthless and they go.
    TruncateRuns(run + 1);
    BalancerRunEntry* e = GetEntry(run, plane);
    if (e == nullptr)
        return false;
    // The initial reading sets the balancing speed that CheckSpeed compares with, so it has to be
    // known before Calculate below. It is stored in Hz whatever unit was used. With two planes,
    // the one measured last decides.
    if (run == 0 && is_defined(speed)) {
        const double hz = convert_or_none(speed, record_.speed_unit, units::Hz);
        record_.balancing_speed = is_defined(hz) ? hz : 0.0;
    }
    e->Reset(entered, false);
    e->entered = entered;
    e->time = time;
    // The current units are stored with the reading. GetReadout relies on them when the settings
    // change later.
    e->reading_amplitude_unit = record_.amplitude_unit;
    e->reading_speed_unit = record_.speed_unit;
    e->reading_detection = record_.EffectiveDetection();
    e->point = static_cast<uint8_t>(GetPlanePoint(plane));
    e->amplitude = amplitude;
    e->phase = phase;
    e->speed = speed;
    // Calculate judges and solves the run, and AppendRun then opens the next one if this one is
    // complete. After the first of two planes it is not, and the refusal is expected.
    Calculate(run, false);
    AppendRun();
    return true;
}

bool ProjectBalancer::SetDynamicFactor(int trial, int point, const sys::FILETIME& time, double amplitude,
                                       double phase)
{
    // Trial t is kept in run t + 1, and that run stays: for trial 0 two runs remain, numbers 0 and
    // 1.
    TruncateRuns(trial + 2);
    BalancerRunEntry* e = GetEntry(trial + 1, point);
    // Runs behind the trials exist in the table too but cannot hold a factor, so being in range is
    // not enough.
    if (trial + 1 > GetPlaneCount() || e == nullptr)
        return false;
    e->Reset(true, false);
    e->entered = true;
    e->time = time;
    e->point = static_cast<uint8_t>(point);
    // Stored without conversion, so the amplitude has to be in the storage unit;
    // GetStoredDynamicFactor will read it as mm/s.
    e->SetDynamicFactor(amplitude, phase);
    // An entered factor replaces the trial with a weight. Without its mass, HasTrialWeight answers
    // no for that plane and DfEnteredAt recognises the factor as entered.
    if (BalancerRunEntry* initial = GetEntry(0, trial))
        set_undef(initial->correction_mass);
    Calculate(trial + 1, false);
    AppendRun();
    return true;
}

// Changing the weight of plane p spoils trial run p + 1, which was measured with it, and all that
// followed. For plane 0, run 1 is emptied and the runs from 2 on are cut. Run 0 keeps its reading,
// because no trial weight was mounted then.
void ProjectBalancer::SetTrialWeight(int plane, double mass, double angle)
{
    BalancerRunEntry* e = GetEntry(0, plane);
    if (e == nullptr)
        return;
    e->correction_mass = is_defined(mass) ? convert_linear(mass, record_.mass_unit, e->weight_unit) : mass;
    e->correction_angle = angle;
    ResetRun(plane + 1, true);
    TruncateRuns(plane + 2);
}

void ProjectBalancer::SetSlidingBlockAngles(int run, int plane, const std::vector<double>& angles)
{
    TruncateRuns(run + 1);
    BalancerRunEntry* e = GetEntry(run, plane);
    if (e == nullptr)
        return;
    e->block_angles = angles;
    // New starting positions make the trial weight meaningless, because it is the difference from
    // them.
    if (run == 0) {
        set_undef(e->correction_mass);
        set_undef(e->correction_angle);
    } else if (run == plane + 1) {
        BalancerRunEntry* initial = GetEntry(0, plane);
        if (initial == nullptr)
            return;
        // The trial weight is the change between the two block arrangements, each block counting
        // as a vector of length 1. One block moved from 0 to 90 degrees changes the sum from (1,
        // 0) to (0, 1); the difference (-1, 1) is about 1.41 at 135 degrees.
        const auto [tre, tim] = sum_unit_vectors(e->block_angles);
        const auto [ire, iim] = sum_unit_vectors(initial->block_angles);
        complex_to_polar({tre - ire, tim - iim}, initial->correction_mass, initial->correction_angle);
        // The readings of the trial run no longer fit, but the block angles just stored describe
        // this very run and must survive, hence false.
        ResetRun(run, false);
        TruncateRuns(run + 1);
    }
}

void ProjectBalancer::SetSplitAngles(int run, int plane, double angle1, double angle2)
{
    if (BalancerRunEntry* e = GetEntry(run, plane)) {
        e->split_angle1 = angle1;
        e->split_angle2 = angle2;
    }
}

void ProjectBalancer::SetSplitComponents(int run, int plane, int component1, int component2)
{
    if (BalancerRunEntry* e = GetEntry(run, plane)) {
        e->split_component1 = static_cast<uint8_t>(component1);
        e->split_component2 = static_cast<uint8_t>(component2);
    }
}

// A negative plane addresses the whole run.
void ProjectBalancer::RejectWarnings(int run, int plane)
{
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (plane >= 0 && p != plane)
            continue;
        if (BalancerRunEntry* e = GetEntry(run, p))
            e->RejectWarnings();
    }
    // Rejecting may leave the run incomplete, and a run without a valid result must not have
    // successors.
    if (!IsRunComplete(run))
        TruncateRuns(run + 1);
}

// The runs behind go even if the entry itself does not exist, so callers can use this to cut the
// table as well.
void ProjectBalancer::ResetEntry(int run, int plane, bool clearBlocks)
{
    if (BalancerRunEntry* e = GetEntry(run, plane))
        e->Reset(true, clearBlocks);
    TruncateRuns(run + 1);
}

void ProjectBalancer::ResetRun(int run, bool clearBlocks)
{
    for (int p = 0; p < GetPlaneCount(); ++p)
        ResetEntry(run, p, clearBlocks);
}

// ========================================================== presentation

bool ProjectBalancer::GetCorrectionWeight(int run, int plane, double& mass, double& angle) const
{
    set_undef(mass);
    set_undef(angle);
    const BalancerRunEntry* e = GetEntry(run, plane);
    if (e == nullptr || e->errors != 0 || !is_defined(e->correction_mass) || !is_defined(e->correction_angle))
        return false;
    mass = convert_linear(e->correction_mass, e->weight_unit, record_.mass_unit);
    angle = e->correction_angle;
    // Applied to the returned copy only. The stored correction stays as the solver gave it, which
    // GetCorrectionMassKg and the unbalance figures build on.
    if (record_.correction_weights == BalancerRecord::kRemove)
        to_remove_mode(mass, angle);
    return true;
}

// Picks the form in which the weight is shown, in a fixed order: sliding blocks, fixed components,
// two chosen angles, and else the single weight. Mass and angle of the single weight are filled in
// for each of these.
bool ProjectBalancer::GetCorrection(int run, int plane, BalancerCorrection& c) const
{
    c = BalancerCorrection();
    if (!GetCorrectionWeight(run, plane, c.mass, c.angle))
        return false;
    // Cannot be null here, because GetCorrectionWeight has just succeeded for the same entry.
    const BalancerRunEntry* e = GetEntry(run, plane);
    if (record_.correction_weights == BalancerRecord::kSlidingBlocks) {
        c.kind = BalancerCorrection::SlidingBlocks;
        // Fewer than two blocks, or a mass no arrangement reaches, leaves
        // the blocks empty: the caller shows the single weight instead.
        if (!arrange_sliding_blocks(c.angle, c.mass, record_.sliding_blocks_number, c.blockAngles, c.excess))
            return false;
        return true;
    }
    // Two or fewer components leave no choice of neighbours to split between, so the angles are
    // tried instead.
    const int n = ComponentsOf(plane == 1);
    if (n > 2) {
        c.kind = BalancerCorrection::SplitComponents;
        // Equal numbers, such as the 0 and 0 that ApplyRecord sets, mean that the user has chosen
        // no positions; the split then finds them itself.
        if (e->split_component1 == e->split_component2)
            return split_two_components(c.angle, c.mass, n, c.position1, c.position2, c.mass1, c.mass2);
        c.position1 = e->split_component1;
        c.position2 = e->split_component2;
        return split_on_components(c.angle, c.mass, n, c.position1, c.position2, c.mass1, c.mass2);
    }
    // Two equal angles cannot share a weight, so they count as no split.
    if (is_defined(e->split_angle1) && is_defined(e->split_angle2) && e->split_angle1 != e->split_angle2) {
        c.kind = BalancerCorrection::SplitAngles;
        c.angle1 = e->split_angle1;
        c.angle2 = e->split_angle2;
        split_two_angles(c.angle, c.mass, c.angle1, c.angle2, c.mass1, c.mass2);
    }
    return true;
}

// True means that the entry exists, not that a weight was set: the mass can still come back
// undefined. The angle is a number in any case, 0 when none is stored.
bool ProjectBalancer::GetTrialWeight(int plane, double& mass, double& angle) const
{
    const BalancerRunEntry* e = GetEntry(0, plane);
    angle = 0.0;
    set_undef(mass);
    if (e == nullptr)
        return false;
    angle = is_defined(e->correction_angle) ? e->correction_angle : 0.0;
    mass = convert_linear(e->correction_mass, e->weight_unit, record_.mass_unit);
    return true;
}

bool ProjectBalancer::GetSpeedHz(int run, int point, double& speedHz) const
{
    return GetSpeedHz(record_, run, point, speedHz);
}

// Takes the first usable of three speeds: the operating speed, the measured speed of the entry,
// the balancing speed. With an operating speed of 0 and a reading of 1500 rpm, the result is 25
// Hz.
bool ProjectBalancer::GetSpeedHz(const BalancerRecord& record, int run, int point, double& speedHz) const
{
    double s = record.operating_speed;
    if (!positive(s)) {
        const BalancerRunEntry* e = GetEntry(run, point);
        s = e != nullptr ? convert_or_none(e->speed, e->reading_speed_unit, units::Hz) : undef_value();
        if (!positive(s))
            s = record.balancing_speed;
    }
    speedHz = s;
    // The speed is handed over even when the answer is false. The lower limit also rules out
    // numbers too small to divide by.
    return is_defined(s) && s > DBL_MIN;
}

double ProjectBalancer::GetPermissibleUnbalance(int run, int point) const
{
    return GetPermissibleUnbalance(record_, run, point);
}

// Takes the record as a parameter, so that settings not yet applied can be tried out against the
// present runs. Missing data gives an undefined value.
double ProjectBalancer::GetPermissibleUnbalance(const BalancerRecord& record, int run, int point) const
{
    double f = 0.0;
    double u = 0.0;
    if (!GetSpeedHz(record, run, point, f) ||
        !permissible_unbalance(record.quality_grade, record.rotor_mass, f, u))
        return undef_value();
    return convert_or_none(u, Unit(UNIT_GRAM_METER, kNoPrefix), record.unbalance_unit);
}

// A second radius of 0 means that both planes use the first one.
double ProjectBalancer::GetPlaneRadius(int plane) const
{
    if (plane == 1 && record_.correction_radius2 != 0.0)
        return record_.correction_radius2;
    return record_.correction_radius1;
}

bool ProjectBalancer::GetRecommendedTrialMass(double& mass, int plane) const
{
    set_undef(mass);
    double f = 0.0;
    double u = 0.0;
    double kg = 0.0;
    // A radius of 0 (or none) gives no finite mass: refused.
    if (!GetSpeedHz(0, plane, f) || !permissible_unbalance(record_.quality_grade, record_.rotor_mass, f, u) ||
        !recommended_trial_mass(u, GetPlaneCount(), GetPlaneRadius(plane), kg))
        return false;
    mass = convert_linear(kg, units::kg, record_.mass_unit);
    return true;
}

// In trial runs with a kept trial weight the stored correction comes on top of that weight. What
// is wanted here is the whole mass seen from the initial state, so it is worked out anew.
bool ProjectBalancer::GetCorrectionMassKg(int run, int plane, double& kg) const
{
    set_undef(kg);
    const int planes = GetPlaneCount();
    if (run >= 1 && run <= planes && record_.keep_trial_weight != 0) {
        // Reported as if the trial weights had been removed.
        ProjectBalancer copy;
        // A copy is used because the calculation overwrites the flags and results of the run, and
        // this method must leave the project unchanged.
        copy.record_ = record_;
        copy.planes_ = planes_;
        copy.runs_ = runs_;
        copy.Calculate(run, true);
        // Cleared after calculating, not before: the calculation needs the real flags to know what
        // the second trial is compared with. With 0 the nested call takes the direct way below and
        // the recursion ends.
        copy.record_.keep_trial_weight = 0;
        return copy.GetCorrectionMassKg(run, plane, kg);
    }
    const BalancerRunEntry* e = GetEntry(run, plane);
    if (e == nullptr || e->errors != 0 || !is_defined(e->correction_mass) || !is_defined(e->correction_angle))
        return false;
    kg = convert_linear(e->correction_mass, e->weight_unit, units::kg);
    return true;
}

bool ProjectBalancer::GetUnbalanceAndQuality(int run, double& quality, double& unbalance) const
{
    return UnbalanceOfPlanes(run, 0, GetPlaneCount(), quality, unbalance);
}

bool ProjectBalancer::GetPlaneUnbalance(int run, int plane, double& quality, double& unbalance) const
{
    if (plane < 0 || plane >= GetPlaneCount()) {
        set_undef(quality);
        set_undef(unbalance);
        return false;
    }
    return UnbalanceOfPlanes(run, plane, plane + 1, quality, unbalance);
}

// The unbalance of the corrections of planes [first, end) and the quality
// grade it gives for their share of the rotor mass, at the speed of the
// first of them.
bool ProjectBalancer::UnbalanceOfPlanes(int run, int first, int end, double& quality, double& unbalance) const
{
    set_undef(quality);
    set_undef(unbalance);
    // Before the last trial run there is no correction to judge.
    if (run < GetPlaneCount() || !IsRunComplete(run))
        return false;
    std::vector<double> masses;
    std::vector<double> radii;
    for (int p = first; p < end; ++p) {
        double kg = 0.0;
        const double r = GetPlaneRadius(p);
        // True without values: the run is fit for judging, but the radius or the mass is missing.
        // Callers must test the two numbers as well as the result.
        if (!positive(r) || !GetCorrectionMassKg(run, p, kg))
            return true;
        masses.push_back(kg);
        radii.push_back(r);
    }
    double f = 0.0;
    // An unknown speed does not stop the calculation, because the speed is passed on undefined and
    // the helper decides what can still be given.
    if (!GetSpeedHz(run, first, f))
        set_undef(f);
    // Planes share the rotor mass equally. For a 10 kg rotor with two planes, a single plane is
    // judged with 10 * 1 / 2 = 5 kg and both together with 10 kg.
    const double rotorMass = positive(record_.rotor_mass)
                                 ? record_.rotor_mass * (end - first) / GetPlaneCount()
                                 : record_.rotor_mass;
    double u = 0.0;
    if (!unbalance_and_quality(masses, radii, rotorMass, f, u, quality))
        return true;
    unbalance = convert_or_none(u, Unit(UNIT_GRAM_METER, kNoPrefix), record_.unbalance_unit);
    return true;
}

bool ProjectBalancer::GetVibrationReduction(int run, int point, double& initial, double& reduction) const
{
    set_undef(initial);
    set_undef(reduction);
    // Trial runs show the effect of test weights, so a reduction is given from the first run after
    // the correction onward.
    if (run <= GetPlaneCount() || !IsRunComplete(run))
        return false;
    double a0 = 0.0;
    double phase = 0.0;
    double speed = 0.0;
    if (!GetReadout(0, point, a0, phase, speed) || !is_defined(a0))
        return false;
    initial = a0;
    if (a0 == 0.0)
        return false;
    double a = 0.0;
    if (!GetReadout(run, point, a, phase, speed) || !is_defined(a))
        return false;
    // From 8 down to 2 is 100 - 2 * 100 / 8 = 75 percent. The result is negative when the
    // vibration has grown. An initial amplitude of 0 was refused above, as it would divide by
    // zero.
    reduction = 100.0 - a * 100.0 / a0;
    return true;
}

bool ProjectBalancer::AnyPlaneUsesComponents() const
{
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (UsesComponents(p == 1))
            return true;
    }
    return false;
}

bool ProjectBalancer::RunReadingsValid(int run) const
{
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (!EntryReadingValid(run, p))
            return false;
    }
    return true;
}

// ============================================================ run state

bool ProjectBalancer::HasCorrection(int run) const
{
    // The first plane stands for the whole run, as the solver stores both corrections or none.
    const BalancerRunEntry* e = GetEntry(run, 0);
    return run >= GetPlaneCount() && e != nullptr && is_defined(e->correction_mass);
}

bool ProjectBalancer::TrialRunHasTrialWeight(int run) const
{
    return IsTrialRun(run) && HasTrialWeight(run - 1);
}

// Not the opposite of TrialRunHasTrialWeight: for a run that is no trial run, both answer false.
bool ProjectBalancer::TrialRunLacksTrialWeight(int run) const
{
    return IsTrialRun(run) && !HasTrialWeight(run - 1);
}

bool ProjectBalancer::AnyValidDf(int run) const
{
    if (!IsTrialRun(run))
        return false;
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (HasValidDf(run - 1, p))
            return true;
    }
    return false;
}

// No flag records where a factor came from. It counts as entered when it is valid although the
// reading or the trial weight needed to measure it is missing.
bool ProjectBalancer::DfEnteredAt(int run, int plane) const
{
    return IsTrialRun(run) && HasValidDf(run - 1, plane) &&
           (!EntryReadingValid(run, plane) || !HasTrialWeight(run - 1));
}

// One measured plane is enough for the run not to count as entered.
bool ProjectBalancer::DfEnteredForRun(int run) const
{
    if (!IsTrialRun(run))
        return false;
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (!DfEnteredAt(run, p))
            return false;
    }
    return true;
}

bool ProjectBalancer::AllTrialRunsComplete() const
{
    for (int r = 1; r <= GetPlaneCount(); ++r) {
        if (!IsRunComplete(r))
            return false;
    }
    return true;
}

bool ProjectBalancer::EntryHasErrors(int run, int plane) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    return e != nullptr && e->errors != 0;
}

bool ProjectBalancer::RunHasErrors(int run) const
{
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (EntryHasErrors(run, p))
            return true;
    }
    return false;
}

bool ProjectBalancer::HasSplitAngles(int run, int plane) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    return e != nullptr && is_defined(e->split_angle1) && is_defined(e->split_angle2) &&
           e->split_angle1 != e->split_angle2;
}

// Equal numbers stand for no choice, the same rule GetCorrection uses.
bool ProjectBalancer::HasSplitComponents(int run, int plane) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    return e != nullptr && e->split_component1 != e->split_component2;
}

// A negative plane checks the whole run. Without sliding blocks there is nothing to fill in, which
// counts as complete. The number of angles must match the settings exactly.
bool ProjectBalancer::BlockAnglesComplete(int run, int plane) const
{
    if (record_.correction_weights != BalancerRecord::kSlidingBlocks)
        return true;
    for (int p = 0; p < GetPlaneCount(); ++p) {
        if (plane >= 0 && p != plane)
            continue;
        const BalancerRunEntry* e = GetEntry(run, p);
        if (e == nullptr || static_cast<int>(e->block_angles.size()) != record_.sliding_blocks_number ||
            !std::all_of(e->block_angles.begin(), e->block_angles.end(),
                         [](double a) { return is_defined(a); }))
            return false;
    }
    return true;
}

// In the record, 0 stands for no quality grade chosen.
double ProjectBalancer::GetQualityGradeOrNone() const
{
    return record_.quality_grade == 0.0 ? undef_value() : record_.quality_grade;
}

// A missing entry reads as 255, all bits set, so it cannot be mistaken for one without errors.
// GetEntryWarnings does the same.
bool ProjectBalancer::GetEntryFlags(int run, int plane, uint8_t& flags) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    flags = e != nullptr ? e->errors : 255;
    return e != nullptr;
}

bool ProjectBalancer::GetEntryWarnings(int run, int plane, uint8_t& warnings) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    warnings = e != nullptr ? e->warnings : 255;
    return e != nullptr;
}

BalancerFlagGroups ProjectBalancer::GetEntryFlagGroups(int run, int plane) const
{
    const BalancerRunEntry* e = GetEntry(run, plane);
    return balancer_flag_groups(e != nullptr ? e->errors : 0, e != nullptr);
}

// ===================================================== settings changes

void ProjectBalancer::SetKeepTrialTemporarily(bool keep)
{
    if ((record_.keep_trial_temporarily != 0) == keep)
        return;
    record_.keep_trial_temporarily = keep ? 1 : 0;
    // The flag decides which run the second trial is compared with, so a correction already found
    // in the last trial run has to be calculated again.
    const int planes = GetPlaneCount();
    const BalancerRunEntry* last = GetEntry(planes, 0);
    if (last != nullptr && is_defined(last->correction_mass))
        Calculate(planes, false);
    // Runs measured after the old correction no longer fit and are cut. An empty run waiting for
    // its reading may stay.
    if (RunHasAnyValue(planes + 1))
        TruncateRuns(planes + 1);
}

// The direction can change only while there are no values, because stored angles would otherwise
// be read the other way round. Later on, true just confirms that the wanted direction is already
// set.
bool ProjectBalancer::SetAnglesAgainstRotation(bool against)
{
    if (AnyRunHasValue())
        return (record_.angles_against_rotation != 0) == against;
    record_.angles_against_rotation = against ? 1 : 0;
    return true;
}

namespace
{

bool keeps_trial(const BalancerRecord& r, int plane)
{
    return r.correction_weights == BalancerRecord::kSlidingBlocks ||
           ((r.keep_trial_weight >> plane) & 1) != 0;
}

bool sliding(const BalancerRecord& r)
{
    return r.correction_weights == BalancerRecord::kSlidingBlocks;
}

} // namespace

// Another plane count would shift the layout of the run table, and another balancing speed or a
// switch to or from sliding blocks makes the old readings unusable. Without runs there is nothing
// to reset.
bool ProjectBalancer::NeedsRunReset(const BalancerRecord& r) const
{
    return GetRunCount() > 0 &&
           (r.GetPlaneCount() != GetPlaneCount() || r.balancing_speed != record_.balancing_speed ||
            sliding(r) != sliding(record_));
}

// The result counts planes from 1, so it is also the number of the trial run concerned, and
// ApplyRecord uses it as such. It is -1 when nothing changed.
int ProjectBalancer::FirstChangedTrialPlane(const BalancerRecord& r) const
{
    const int planes = std::max(GetPlaneCount(), r.GetPlaneCount());
    for (int p = 0; p < planes; ++p) {
        const bool now = keeps_trial(record_, p);
        const bool then = keeps_trial(r, p);
        if (now != then)
            return p + 1;
        // A first weight that is not kept may still stay on for the second trial. A change in that
        // alone also counts as a change of plane 1.
        if (p == 0 && !now && !sliding(record_) &&
            r.TrialStaysForPlane2() != (record_.keep_trial_temporarily != 0))
            return 1;
    }
    return -1;
}

bool ProjectBalancer::ApplyRecord(const BalancerRecord* r)
{
    if (r == nullptr)
        return false;
    // The comparisons need the old settings, so they must come before the record is replaced
    // below.
    const bool componentsChanged =
        r->components1 != record_.components1 || r->components2 != record_.components2;
    const bool reset = NeedsRunReset(*r);
    const int b = FirstChangedTrialPlane(*r);
    ResizePlaneEntries(r->GetPlaneCount());
    // The instrument's default detection stays the one this project was
    // made with.
    void* owner = record_.owner;
    record_ = *r;
    record_.owner = owner;
    if (reset) {
        ClearRuns();
    } else if (componentsChanged) {
        // Component positions chosen for the old number of components mean other places now. The
        // split choices are dropped while the readings and corrections stay.
        for (BalancerRunEntry& e : runs_) {
            e.split_component1 = 0;
            e.split_component2 = 0;
            set_undef(e.split_angle1);
            set_undef(e.split_angle2);
        }
    }
    if (b < 0)
        return true;
    const BalancerRunEntry* e = GetEntry(b, 0);
    // Only the last trial run has a correction that depends on this. If the first of two planes
    // changed, run 1 holds just its factors and stays, while a used run 2 is cut below.
    if (b >= GetPlaneCount() && e != nullptr && is_defined(e->correction_mass))
        Calculate(b, false);
    if (RunHasAnyValue(b + 1))
        TruncateRuns(b + 1);
    return true;
}

// Tells for each plane what to do with its trial weight after trial run a. Planes without a
// decision keep kNoInstruction. With sliding blocks, or before the run is complete, there is
// nothing to say.
std::vector<int> ProjectBalancer::GetTrialInstructions(int a) const
{
    const int planes = GetPlaneCount();
    std::vector<int> out(static_cast<size_t>(std::max(planes, 0)), kNoInstruction);
    if (sliding(record_) || !IsTrialRun(a) || !IsRunComplete(a))
        return out;
    const int c = a - 1;
    const bool remove = ((record_.keep_trial_weight >> c) & 1) == 0;
    // After the last trial the decisions on earlier weights are due too: one that stayed just for
    // the second trial now comes off. Between the trials the user is asked instead whether a
    // weight due for removal should stay on for the next run.
    if (a == planes) {
        for (int i = 0; i < planes; ++i) {
            if (KeepsTrialWeight(i))
                out[i] = kKeepTrial;
            else if (TrialWeightStaysForNextRuns(i))
                out[i] = kRemoveTrial;
        }
        out[c] = remove ? kRemoveTrial : kKeepTrial;
    } else {
        out[c] = remove ? kAskTrialStays : kKeepTrial;
    }
    return out;
}

// ===================================================== totals and views

void ProjectBalancer::GetTotalCorrection(int plane, BalancerCorrection& c) const
{
    // Weights at different angles add as vectors: 3 g at 0 degrees and 4 g at 90 make 5 g at about
    // 53 degrees. The sum starts with the last trial run, the first to hold a correction, and ends
    // at the first run without one.
    std::complex<double> sum = 0.0;
    for (int r = GetPlaneCount(); r < GetRunCount(); ++r) {
        double mass = 0.0;
        double angle = 0.0;
        if (!GetCorrectionWeight(r, plane, mass, angle))
            break;
        sum += polar_deg(mass, angle);
    }
    const BalancerRunEntry* initial = GetEntry(0, plane);
    // A kept trial weight is part of what is mounted. The corrections were worked out with it in
    // place, so the total would be wrong without it.
    if (KeepsTrialWeight(plane) && initial != nullptr && is_defined(initial->correction_mass) &&
        initial->correction_mass != 0.0) {
        const double mass =
            convert_or_none(initial->correction_mass, initial->weight_unit, record_.mass_unit);
        if (is_defined(mass))
            sum += polar_deg(mass, is_defined(initial->correction_angle) ? initial->correction_angle : 0.0);
    }
    c = BalancerCorrection();
    complex_to_polar(sum, c.mass, c.angle);
    const int n = ComponentsOf(plane == 1);
    if (n > 2) {
        c.kind = BalancerCorrection::SplitComponents;
        split_two_components(c.angle, c.mass, n, c.position1, c.position2, c.mass1, c.mass2);
    }
}

double ProjectBalancer::GetMaxAmplitude() const
{
    double maximum = 0.0;
    for (int r = 0; r < GetRunCount(); ++r) {
        for (int p = 0; p < GetPlaneCount(); ++p) {
            double a = 0.0;
            double ph = 0.0;
            double s = 0.0;
            if (GetReadout(r, p, a, ph, s) && is_defined(a))
                maximum = std::max(maximum, a);
        }
    }
    return maximum;
}

// Unlike GetMaxAmplitude, which skips what cannot be read, this fails as soon as one plane has no
// readout. A result of 0 with true means that no amplitude was defined.
bool ProjectBalancer::GetMaxRunAmplitude(int run, double& maximum) const
{
    maximum = 0.0;
    for (int p = 0; p < GetPlaneCount(); ++p) {
        double a = 0.0;
        double ph = 0.0;
        double s = 0.0;
        if (!GetReadout(run, p, a, ph, s))
            return false;
        if (is_defined(a))
            maximum = std::max(maximum, a);
    }
    return true;
}

void ProjectBalancer::FillPolarVectors(BalancerVectorSet& vectors) const
{
    const int planes = GetPlaneCount();
    vectors.Init(planes, record_.amplitude_unit, record_.EffectiveDetection());
    for (int i = 0; i < planes; ++i) {
        for (int r = 0; r < GetRunCount(); ++r) {
            double a = 0.0;
            double ph = 0.0;
            double s = 0.0;
            // Stops at the first incomplete reading instead of skipping it, so the points of a
            // plane belong to consecutive runs starting at run 0.
            if (!GetReadout(r, i, a, ph, s) || !is_defined(a) || !is_defined(ph) || !is_defined(s))
                break;
            const std::complex<double> z = polar_deg(a, ph);
            vectors.AddPoint(i, z.real(), z.imag());
        }
    }
}

// Odd planes are seen from the other side, so 0 and 1 change places: rotation 0 gives 1 for plane
// 1 and stays 0 for plane 0. The value 2 is the same for both.
int ProjectBalancer::GetViewRotation(int plane) const
{
    const int rotation = static_cast<int>(record_.rotation);
    if (plane % 2 == 1 && rotation != 2)
        return rotation == 0 ? 1 : 0;
    return rotation;
}

} // namespace k7700
