/*
 * Keeps the data of a balancing project (settings, measured vectors per run, trial weights and the
 * solver's results), checks it and stores it. The per-run lists share one run index: run 0 comes
 * before the trial weights and trial run n holds its weight at index n - 1. Setters grow the lists
 * on demand and getters return undefined values for whatever is absent, so callers need not ask
 * first. ApplySettings is the way to change settings once runs exist, since it drops runs that no
 * longer fit and converts stored values to new units. The Validate methods only add error and
 * warning flags. Save and Load pass through Write and Read, which must walk the same fields in the
 * same order.
 */
#include "modules/advbalancer/advproject.h"

#include <algorithm>
#include <cmath>

#include "core/base/ampphase.h"
#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/fs/filesystem.h"
#include "core/fs/stagedfile.h"
#include "core/io/block.h"
#include "core/io/countfits.h"
#include "core/io/stream.h"
#include "model/project/balancerrecords.h"
#include "modules/balancer/balancecalc.h"
#include "platform/sys/safesave.h"

namespace k7700
{

namespace
{

bool defined(double x)
{
    return is_defined(x);
}

// ------------------------------------------------------------ stored parts

constexpr uint32_t kVectorBlockSize = 28;
// Both block sizes include the block's own 4-byte length: 4 + 2 * 8 = 20 here, and 4 + 3 * 8 = 28
// for a measured vector.
constexpr uint32_t kPolarBlockSize = 20;
// A residual has no length in front: 4 reserved bytes, 4 of padding and two 8-byte values make 24.
constexpr uint32_t kResidualRecordSize = 24;

// Prefers the stream's own error. The fallback covers a step that failed without setting one, so
// that a failure is not returned as 0.
int code_of(Stream& stream, int fallback)
{
    return stream.error != 0 ? stream.error : fallback;
}

bool write_u32(Stream& s, uint32_t v)
{
    return s.Write(&v, 4);
}

bool read_u32(Stream& s, uint32_t& v)
{
    return s.Read(&v, 4);
}

// Begin is given the full block size in advance, so a field added here must also be added to the
// size constant and to read_vector.
bool write_vector(Stream& s, const AdvMeasuredVector& v)
{
    BlockWriter w;
    return w.Begin(s, kVectorBlockSize) && w.WriteInt64(v.amplitude) && w.WriteInt64(v.phase) &&
           w.WriteInt64(v.speed) && w.End();
}

// The value is reset first, so a failed read cannot leave numbers of an earlier vector in fields
// that were not reached.
bool read_vector(Stream& s, AdvMeasuredVector& v)
{
    v = AdvMeasuredVector();
    BlockReader r;
    return r.Begin(s) && r.ReadInt64(v.amplitude) && r.ReadInt64(v.phase) && r.ReadInt64(v.speed) && r.End();
}

bool write_polar(Stream& s, const AdvPolarValue& v)
{
    BlockWriter w;
    return w.Begin(s, kPolarBlockSize) && w.WriteInt64(v.magnitude) && w.WriteInt64(v.angle) && w.End();
}

bool read_polar(Stream& s, AdvPolarValue& v)
{
    v = AdvPolarValue();
    BlockReader r;
    return r.Begin(s) && r.ReadInt64(v.magnitude) && r.ReadInt64(v.angle) && r.End();
}

// Written field by field without a block around it, unlike the other polar values. The padding
// keeps the two doubles at offsets 8 and 16 of the record.
bool write_residual(Stream& s, const AdvPolarValue& v)
{
    const uint32_t padding = 0;
    return s.Write(&v.reserved, 4) && s.Write(&padding, 4) && s.Write(&v.magnitude, 8) &&
           s.Write(&v.angle, 8);
}

bool read_residual(Stream& s, AdvPolarValue& v)
{
    uint32_t padding = 0;
    return s.Read(&v.reserved, 4) && s.Read(&padding, 4) && s.Read(&v.magnitude, 8) && s.Read(&v.angle, 8);
}

// Length, percent and count take 4 bytes each, then 8 per value: a curve of 3 values takes 12 + 24
// = 36 bytes. write_set uses this for both the curve's block and the enclosing one, so the two
// sizes agree.
uint32_t curve_size(const AdvSensitivityCurve& c)
{
    return 12 + 8 * static_cast<uint32_t>(c.maximum.size());
}

// The outer block's size must be known before its first byte is written, so the curves are
// measured in one pass and written in a second. An empty set is just length and count, 8 bytes.
bool write_set(Stream& s, const AdvSensitivitySet& set)
{
    uint32_t size = 8;
    for (const AdvSensitivityCurve& c : set.curves)
        size += curve_size(c);
    BlockWriter w;
    if (!(w.Begin(s, size) && w.WriteInt32(static_cast<uint32_t>(set.curves.size()))))
        return false;
    for (const AdvSensitivityCurve& c : set.curves) {
        BlockWriter cw;
        if (!(cw.Begin(s, curve_size(c)) && cw.WriteInt32(c.percent) &&
              cw.WriteInt32(static_cast<uint32_t>(c.maximum.size()))))
            return false;
        for (double x : c.maximum) {
            if (!cw.WriteInt64(x))
                return false;
        }
        if (!cw.End())
            return false;
    }
    return w.End();
}

bool read_set(Stream& s, AdvSensitivitySet& set)
{
    set = AdvSensitivitySet();
    BlockReader r;
    uint32_t count = 0;
    // A curve takes at least 12 bytes even without values, so a count that needs more than the
    // stream still holds is refused before anything is read for it.
    if (!(r.Begin(s) && r.ReadInt32(count) && count_fits(s, count, 12, 0)))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        AdvSensitivityCurve c;
        // The curve is a block inside the set's block. It is read with its own reader through
        // ReadNested, which ties it to the outer reader that r.End() closes below.
        const bool ok = r.ReadNested([&] {
            BlockReader cr;
            uint32_t n = 0;
            // The count of values is checked against the remaining bytes before it sizes the list,
            // so a damaged count cannot cause a huge allocation.
            if (!(cr.Begin(s) && cr.ReadInt32(c.percent) && cr.ReadInt32(n) && count_fits(s, n, 8, 0)))
                return false;
            c.maximum.assign(n, undef_value());
            for (double& x : c.maximum) {
                if (!cr.ReadInt64(x))
                    return false;
            }
            return cr.End();
        });
        if (!ok)
            return false;
        set.curves.push_back(std::move(c));
    }
    return r.End();
}

// Writes the lists at the lengths they have, each with its own count, without normalizing them
// first. The order of fields must stay that of read_settings.
bool write_settings(Stream& s, const AdvBalancerSettings& st)
{
    const uint32_t c = static_cast<uint32_t>(st.pointChannels.size());
    const uint32_t rCount = static_cast<uint32_t>(st.removeTrialWeight.size());
    const uint32_t k = static_cast<uint32_t>(st.keepTrialWeight.size());
    BlockWriter w;
    // The fixed 153 bytes are the block length, ten other 4-byte fields and counts, the one-byte
    // angle flag and 108 bytes for the three units. Per-point channels add 4 bytes each and the
    // two flag lists 1 byte each: 2 channels and 2 + 2 flags give 165.
    if (!(w.Begin(s, 153 + 4 * c + rCount + k) && w.WriteInt32(st.planeCount) &&
          w.WriteInt32(st.pointCount) && w.WriteInt32(c)))
        return false;
    for (int32_t channel : st.pointChannels) {
        if (!w.WriteInt32(channel))
            return false;
    }
    // The units write themselves straight to the stream and not through the block writer, yet
    // their bytes count in the size announced above.
    if (!(st.amplitudeUnit.Save(s) && w.WriteInt32(st.detection) && st.massUnit.Save(s) &&
          st.speedUnit.Save(s) && w.WriteInt32(st.measMode) && w.WriteInt32(st.averages) &&
          w.WriteInt32(st.resolution) && w.WriteInt32(rCount)))
        return false;
    for (uint8_t flag : st.removeTrialWeight) {
        if (!w.WriteByte(flag))
            return false;
    }
    if (!(w.WriteByte(st.anglesAgainstRotation) && w.WriteInt32(k)))
        return false;
    for (uint8_t flag : st.keepTrialWeight) {
        if (!w.WriteByte(flag))
            return false;
    }
    return w.WriteInt32(st.sampling) && w.End();
}

// A per-plane or per-point list of the settings block: at most `limit`
// entries, and no more than the stream still holds.
template <typename T, typename ReadOne>
bool read_list(BlockReader& r, Stream& s, std::vector<T>& list, uint64_t bytes, uint32_t limit,
               ReadOne readOne)
{
    list.clear();
    uint32_t count = 0;
    if (!r.ReadInt32(count))
        return false;
    // The limit is checked apart from the stream's length, because a large file could hold more
    // entries than there can be planes or points.
    if (count > limit) {
        s.error = STREAM_BLOCK_OVERRUN;
        return false;
    }
    if (!count_fits(s, count, bytes, 0))
        return false;
    list.assign(count, T());
    for (T& item : list) {
        if (!readOne(item))
            return false;
    }
    return true;
}

// Fills the settings in place and may leave them half filled on failure. Read therefore passes it
// the settings of a temporary project.
bool read_settings(Stream& s, AdvBalancerSettings& st)
{
    st = AdvBalancerSettings();
    BlockReader r;
    bool against = false;
    if (!(r.Begin(s) && r.ReadInt32(st.planeCount) && r.ReadInt32(st.pointCount)))
        return false;
    // The counts size the per-plane and per-point lists at the first edit
    // (Normalize) and every table of the solver: a damaged count is refused
    // here rather than allocated.
    if (st.planeCount > AdvBalancerSettings::kMaxPlanes || st.pointCount > AdvBalancerSettings::kMaxPoints) {
        s.error = STREAM_BLOCK_OVERRUN;
        return false;
    }
    constexpr uint32_t planes = AdvBalancerSettings::kMaxPlanes;
    if (!(read_list(r, s, st.pointChannels, 4, AdvBalancerSettings::kMaxPoints,
                    [&](int32_t& v) { return r.ReadInt32(v); }) &&
          read_unit_in_block(r, st.amplitudeUnit) && r.ReadInt32(st.detection) &&
          read_unit_in_block(r, st.massUnit) && read_unit_in_block(r, st.speedUnit) &&
          r.ReadInt32(st.measMode) && r.ReadInt32(st.averages) && r.ReadInt32(st.resolution) &&
          read_list(r, s, st.removeTrialWeight, 1, planes, [&](uint8_t& v) { return r.ReadByte(v); }) &&
          r.ReadBool(against)))
        return false;
    // The flag is brought to exactly 0 or 1, as the setter stores it, because operator!= compares
    // it as a number.
    st.anglesAgainstRotation = against ? 1 : 0;
    return read_list(r, s, st.keepTrialWeight, 1, planes, [&](uint8_t& v) { return r.ReadByte(v); }) &&
           r.ReadInt32(st.sampling) && r.End();
}

// A table: a count, then each element through `one`.
template <typename T, typename One> bool write_table(Stream& s, const std::vector<T>& list, One one)
{
    if (!write_u32(s, static_cast<uint32_t>(list.size())))
        return false;
    for (const T& item : list) {
        if (!one(item))
            return false;
    }
    return true;
}

// The `bytes` argument is the least size of one element in the stream. It is 4 for nested tables
// and for blocks, as both begin with a 4-byte count or length, and only serves to refuse
// impossible counts before the allocation.
template <typename T, typename One> bool read_table(Stream& s, std::vector<T>& list, uint64_t bytes, One one)
{
    list.clear();
    uint32_t count = 0;
    if (!read_u32(s, count) || !count_fits(s, count, bytes, 0))
        return false;
    list.assign(count, T());
    for (T& item : list) {
        if (!one(item))
            return false;
    }
    return true;
}

// Two missing values count as equal here. A plain == would make a project with unmeasured points
// differ from its own copy.
bool same(double a, double b)
{
    return is_equal_or_nan(a, b);
}

// The four-iterator form of std::equal also compares the lengths, so lists of different size are
// unequal and neither is read past its end. The `reserved` word of a polar value is stored but not
// compared.
bool same_polars(const AdvBalancerProject::Polars& a, const AdvBalancerProject::Polars& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AdvPolarValue& x, const AdvPolarValue& y) {
                          return same(x.magnitude, y.magnitude) && same(x.angle, y.angle);
                      });
}

bool same_sets(const AdvSensitivitySet& a, const AdvSensitivitySet& b)
{
    return std::equal(a.curves.begin(), a.curves.end(), b.curves.begin(), b.curves.end(),
                      [](const AdvSensitivityCurve& x, const AdvSensitivityCurve& y) {
                          // A stored NaN percent reads back as the same NaN.
                          return same(x.percent, y.percent) &&
                                 std::equal(x.maximum.begin(), x.maximum.end(), y.maximum.begin(),
                                            y.maximum.end(), same);
                      });
}

} // namespace

AdvMeasuredVector::AdvMeasuredVector() : amplitude(undef_value()), phase(undef_value()), speed(undef_value())
{
}

AdvPolarValue::AdvPolarValue() : magnitude(undef_value()), angle(undef_value()) {}

std::complex<double> AdvPolarValue::ToComplex() const
{
    double xy[2];
    polar_to_xy(xy, magnitude, angle);
    return {xy[0], xy[1]};
}

// ================================================================= settings

void AdvBalancerSettings::Normalize()
{
    // Every plane needs at least one point: 3 planes with 2 points become 3 points. The count is
    // raised before pointChannels is sized from it. Existing list entries are kept and surplus
    // ones cut; new points get channel 0, and new planes get a trial weight that is removed and
    // not kept.
    pointCount = std::max(pointCount, planeCount);
    pointChannels.resize(pointCount, 0);
    removeTrialWeight.resize(planeCount, 1);
    keepTrialWeight.resize(planeCount, 0);
}

// The lists are compared with their lengths, so settings before and after Normalize can differ
// even if the user changed nothing.
bool AdvBalancerSettings::operator!=(const AdvBalancerSettings& o) const
{
    return !(planeCount == o.planeCount && pointCount == o.pointCount && pointChannels == o.pointChannels &&
             amplitudeUnit == o.amplitudeUnit && detection == o.detection && massUnit == o.massUnit &&
             speedUnit == o.speedUnit && measMode == o.measMode && averages == o.averages &&
             resolution == o.resolution && removeTrialWeight == o.removeTrialWeight &&
             anglesAgainstRotation == o.anglesAgainstRotation && keepTrialWeight == o.keepTrialWeight &&
             sampling == o.sampling);
}

// Takes over only the fields both balancers have; planes, points, channels, averages and
// resolution stay as they are. The units are merely assigned, so values already recorded are not
// converted as they are in ApplySettings.
void AdvBalancerSettings::FromBalancerRecord(const BalancerRecord& r)
{
    amplitudeUnit = r.amplitude_unit;
    detection = r.detection;
    speedUnit = r.speed_unit;
    massUnit = r.mass_unit;
    anglesAgainstRotation = r.angles_against_rotation;
    sampling = r.sampling;
}

void AdvBalancerSettings::ToBalancerRecord(BalancerRecord& r) const
{
    r.amplitude_unit = amplitudeUnit;
    r.detection = detection;
    r.speed_unit = speedUnit;
    r.mass_unit = massUnit;
    r.angles_against_rotation = anglesAgainstRotation;
    r.sampling = sampling;
}

// ================================================================== project

AdvBalancerProject::AdvBalancerProject() : corrections_(2), residuals_(2) {}

// The settings are taken as they come, without Normalize. The setters below normalize before they
// index a list, and the getters check the list's length.
AdvBalancerProject::AdvBalancerProject(const AdvBalancerSettings& settings) : AdvBalancerProject()
{
    settings_ = settings;
}

// Normalize comes first because the channel list may still be shorter than pointCount. A point
// beyond the count is ignored.
void AdvBalancerProject::SetPointChannel(uint32_t point, int32_t channel)
{
    settings_.Normalize();
    if (point < settings_.pointChannels.size())
        settings_.pointChannels[point] = channel;
}

// The plane is counted from 1 here, like the trial runs, whereas SetKeepTrialWeight counts from 0.
// Plane 1 changes entry 0, and number 0 is ignored.
void AdvBalancerProject::SetRemoveTrialWeight(uint32_t planeNumber, bool flag)
{
    settings_.Normalize();
    if (planeNumber >= 1 && planeNumber <= settings_.removeTrialWeight.size())
        settings_.removeTrialWeight[planeNumber - 1] = flag ? 1 : 0;
}

void AdvBalancerProject::SetKeepTrialWeight(uint32_t planeIndex, bool flag)
{
    settings_.Normalize();
    if (planeIndex < settings_.keepTrialWeight.size())
        settings_.keepTrialWeight[planeIndex] = flag ? 1 : 0;
}

// Ignored once a run exists, because its phases were recorded with the present direction and are
// not converted. ApplySettings holds on to the direction as well.
void AdvBalancerProject::SetAnglesAgainstRotation(bool flag)
{
    if (runs_.empty())
        settings_.anglesAgainstRotation = flag ? 1 : 0;
}

void AdvBalancerProject::SetTrialWeight(uint32_t trialRun, double mass, double angle)
{
    if (!IsTrialRun(trialRun))
        return;
    // Weights may arrive out of order: setting that of trial run 3 first leaves those of runs 1
    // and 2 undefined, not zero.
    if (trialWeights_.size() < trialRun)
        trialWeights_.resize(trialRun);
    trialWeights_[trialRun - 1] = AdvPolarValue(mass, angle);
}

// Grows the lists as far as needed, without an upper bound, and fills gaps with undefined vectors.
// Flags and results already stored are left alone, so the caller has to validate and solve again.
void AdvBalancerProject::SetMeasuredVector(uint32_t run, uint32_t point, const AdvMeasuredVector& vector)
{
    if (runs_.size() <= run)
        runs_.resize(run + 1);
    if (runs_[run].size() <= point)
        runs_[run].resize(point + 1);
    runs_[run][point] = vector;
}

// Replaces all solutions of one run. The outer index of each list passed in is the solution, so
// the three should describe the same solutions in the same order.
void AdvBalancerProject::SetResults(uint32_t run, const std::vector<Polars>& corrections,
                                    const std::vector<Polars>& residuals,
                                    const std::vector<AdvSensitivitySet>& sensitivities)
{
    if (corrections_.size() <= run)
        corrections_.resize(run + 1);
    if (residuals_.size() <= run)
        residuals_.resize(run + 1);
    if (sensitivities_.size() <= run)
        sensitivities_.resize(run + 1);
    corrections_[run] = corrections;
    residuals_[run] = residuals;
    sensitivities_[run] = sensitivities;
}

// Keeps runs 0 to run - 1 and the trial weights that belong to them: TruncateRuns(2) leaves runs 0
// and 1 and the weight of trial run 1. The flags are not stored per run, so dropping a run clears
// them all and the remaining runs need validating again.
void AdvBalancerProject::TruncateRuns(uint32_t run)
{
    if (runs_.size() > run) {
        runs_.resize(run);
        ClearFlags();
    }
    if (corrections_.size() > run)
        corrections_.resize(run);
    if (residuals_.size() > run)
        residuals_.resize(run);
    if (sensitivities_.size() > run)
        sensitivities_.resize(run);
    // One weight fewer than runs is kept, since run 0 has none. The test for run >= 1 keeps run -
    // 1 from wrapping around; with run 0 the weights stay.
    if (run >= 1 && trialWeights_.size() > run - 1)
        trialWeights_.resize(run - 1);
}

void AdvBalancerProject::ClearRuns()
{
    runs_.clear();
    trialWeights_.clear();
    corrections_.clear();
    residuals_.clear();
    sensitivities_.clear();
    ClearFlags();
}

// Empties the run's entries but does not erase them, so the results of later runs keep their
// index.
void AdvBalancerProject::ClearResults(uint32_t run)
{
    if (run < corrections_.size())
        corrections_[run].clear();
    if (run < residuals_.size())
        residuals_[run].clear();
    if (run < sensitivities_.size())
        sensitivities_[run].clear();
}

// Stored amplitudes stand in detection type 3, and this factor brings them to type 1 or 2 for the
// caller. A setting of 0 means the caller's default applies; type 3 and other codes give 1.
double AdvBalancerProject::DetectionFactor(uint32_t defaultDetection) const
{
    const uint32_t d = settings_.detection != 0 ? settings_.detection : defaultDetection;
    return d == 1 || d == 2 ? detect_type_factor(3, static_cast<int>(d)) : 1.0;
}

// Gives the amplitude as stored, without the detection factor. The checks and conversions use this
// form, so their outcome does not depend on the chosen detection.
AdvMeasuredVector AdvBalancerProject::GetMeasuredVectorRaw(uint32_t run, uint32_t point) const
{
    if (run >= runs_.size() || point >= runs_[run].size())
        return AdvMeasuredVector();
    return runs_[run][point];
}

// The factor is applied to a copy; writing the result back with SetMeasuredVector would apply it a
// second time at the next read.
AdvMeasuredVector AdvBalancerProject::GetMeasuredVector(uint32_t run, uint32_t point,
                                                        uint32_t defaultDetection) const
{
    AdvMeasuredVector v = GetMeasuredVectorRaw(run, point);
    if (defined(v.amplitude))
        v.amplitude *= DetectionFactor(defaultDetection);
    return v;
}

// The -1 for an unknown point is negative like a channel that is not assigned, which
// NextGroupStart never counts as a conflict.
int32_t AdvBalancerProject::GetPointChannel(uint32_t point) const
{
    return point < settings_.pointChannels.size() ? settings_.pointChannels[point] : -1;
}

// Searches run by run and point by point, so the earliest run with a speed sets the reference that
// CheckSpeed holds the other runs against.
double AdvBalancerProject::FirstDefinedSpeed() const
{
    for (const Vectors& run : runs_) {
        for (const AdvMeasuredVector& v : run) {
            if (defined(v.speed))
                return v.speed;
        }
    }
    return undef_value();
}

// A missing angle reads as 0 while a missing mass stays undefined, so callers can tell "no weight
// entered" by the magnitude alone. The stored value keeps its undefined angle.
AdvPolarValue AdvBalancerProject::GetTrialWeight(uint32_t trialRun) const
{
    if (trialRun < 1 || trialRun > trialWeights_.size())
        return AdvPolarValue(undef_value(), 0.0);
    AdvPolarValue v = trialWeights_[trialRun - 1];
    if (!defined(v.angle))
        v.angle = 0.0;
    return v;
}

AdvPolarValue AdvBalancerProject::GetCorrectionWeight(uint32_t run, uint32_t solution, uint32_t plane) const
{
    const Polars list = GetCorrectionWeights(run, solution);
    return plane < list.size() ? list[plane] : AdvPolarValue();
}

AdvBalancerProject::Polars AdvBalancerProject::GetCorrectionWeights(uint32_t run, uint32_t solution) const
{
    if (run >= corrections_.size() || solution >= corrections_[run].size())
        return {};
    return corrections_[run][solution];
}

// An absent residual has angle 0 with an undefined magnitude, whereas an absent correction weight
// is undefined in both parts. Only the magnitude depends on the detection.
AdvPolarValue AdvBalancerProject::GetResidual(uint32_t run, uint32_t solution, uint32_t point,
                                              uint32_t defaultDetection) const
{
    const Polars list = GetResiduals(run, solution);
    if (point >= list.size())
        return AdvPolarValue(undef_value(), 0.0);
    AdvPolarValue v = list[point];
    if (defined(v.magnitude))
        v.magnitude *= DetectionFactor(defaultDetection);
    return v;
}

AdvBalancerProject::Polars AdvBalancerProject::GetResiduals(uint32_t run, uint32_t solution) const
{
    if (run >= residuals_.size() || solution >= residuals_[run].size())
        return {};
    return residuals_[run][solution];
}

// The curve values are amplitudes and take the detection factor like measured ones; the percent of
// a curve is left alone.
AdvSensitivitySet AdvBalancerProject::GetSensitivity(uint32_t run, uint32_t solution,
                                                     uint32_t defaultDetection) const
{
    if (run >= sensitivities_.size() || solution >= sensitivities_[run].size())
        return {};
    AdvSensitivitySet set = sensitivities_[run][solution];
    const double factor = DetectionFactor(defaultDetection);
    for (AdvSensitivityCurve& c : set.curves) {
        for (double& x : c.maximum) {
            if (defined(x))
                x *= factor;
        }
    }
    return set;
}

// Counts by the correction weights alone; residuals and sensitivities are not consulted.
uint32_t AdvBalancerProject::GetSolutionCount(uint32_t run) const
{
    return run < corrections_.size() ? static_cast<uint32_t>(corrections_[run].size()) : 0;
}

// Needs amplitude and phase at every configured point. With a point count of 0 the loop finds
// nothing missing and the answer is true.
bool AdvBalancerProject::IsRunMeasured(uint32_t run) const
{
    for (uint32_t i = 0; i < GetPointCount(); ++i) {
        const AdvMeasuredVector v = GetMeasuredVectorRaw(run, i);
        if (!defined(v.amplitude) || !defined(v.phase))
            return false;
    }
    return true;
}

bool AdvBalancerProject::HasAllAmplitudes(uint32_t run) const
{
    for (uint32_t i = 0; i < GetPointCount(); ++i) {
        if (!defined(GetMeasuredVectorRaw(run, i).amplitude))
            return false;
    }
    return true;
}

// Looks at solution 0 only; further solutions do not matter for whether a run is complete.
bool AdvBalancerProject::HasCorrectionWeights(uint32_t run) const
{
    for (uint32_t p = 0; p < GetPlaneCount(); ++p) {
        const AdvPolarValue w = GetCorrectionWeight(run, 0, p);
        if (!defined(w.magnitude) || !defined(w.angle))
            return false;
    }
    return true;
}

// Runs before the last trial run need only their vectors, as there is nothing to solve yet. With 2
// planes, runs 0 and 1 are complete once measured, while run 2 and later ones also need correction
// weights.
bool AdvBalancerProject::IsRunComplete(uint32_t run) const
{
    return IsRunMeasured(run) && (run < GetPlaneCount() || HasCorrectionWeights(run));
}

// A plane without a stored flag counts as removed, the same default that Normalize fills in.
bool AdvBalancerProject::IsTrialWeightLeftOn(uint32_t planeIndex) const
{
    return planeIndex < settings_.removeTrialWeight.size() && settings_.removeTrialWeight[planeIndex] == 0;
}

// The keep flag has no effect on the last plane, because no trial run follows it: with 2 planes
// only the flag of plane index 0 is looked at. A weight left on for good stays in either case.
bool AdvBalancerProject::StaysForNextTrials(uint32_t planeIndex) const
{
    return IsTrialWeightLeftOn(planeIndex) ||
           (planeIndex + 1 < GetPlaneCount() && planeIndex < settings_.keepTrialWeight.size() &&
            settings_.keepTrialWeight[planeIndex] == 1);
}

bool AdvBalancerProject::IsTrialWeightRemoved(uint32_t trialRun) const
{
    if (trialRun < 1 || trialRun > settings_.removeTrialWeight.size())
        return true;
    return settings_.removeTrialWeight[trialRun - 1] != 0;
}

// The points are from up to but not including `to`, as GetGroupOfPoint returns them. For an empty
// range this gives false and AllVectorsDefined gives true.
bool AdvBalancerProject::AnyVectorDefined(uint32_t run, uint32_t from, uint32_t to) const
{
    for (uint32_t i = from; i < to; ++i) {
        const AdvMeasuredVector v = GetMeasuredVectorRaw(run, i);
        if (defined(v.amplitude) && defined(v.phase))
            return true;
    }
    return false;
}

bool AdvBalancerProject::AllVectorsDefined(uint32_t run, uint32_t from, uint32_t to) const
{
    for (uint32_t i = from; i < to; ++i) {
        const AdvMeasuredVector v = GetMeasuredVectorRaw(run, i);
        if (!defined(v.amplitude) || !defined(v.phase))
            return false;
    }
    return true;
}

bool AdvBalancerProject::RunsWouldBeDropped(const AdvBalancerSettings& s) const
{
    return HasRuns() && (s.planeCount != settings_.planeCount || s.pointCount != settings_.pointCount);
}

// Wraps the new settings in a temporary project so that both sides are judged by the same rules,
// not by raw flags: a keep flag that has no effect is no change. The result counts from 1, so it
// is also the number of the plane's trial run; -1 means no change.
int AdvBalancerProject::FirstChangedPlane(const AdvBalancerSettings& s) const
{
    const AdvBalancerProject other(s);
    for (uint32_t i = 0; i < GetPlaneCount(); ++i) {
        if (IsTrialWeightLeftOn(i) != other.IsTrialWeightLeftOn(i) ||
            StaysForNextTrials(i) != other.StaysForNextTrials(i))
            return static_cast<int>(i) + 1;
    }
    return -1;
}

// A group is the longest stretch of consecutive points in which no channel occurs twice, so it can
// be measured at once. With channels 0, 1, 0, 1 the group from point 0 ends at 2, since point 2
// needs channel 0 again. Negative channels never conflict: 0, -1, -1, 1 is one group of four.
uint32_t AdvBalancerProject::NextGroupStart(uint32_t first) const
{
    const std::vector<int32_t>& channels = settings_.pointChannels;
    for (size_t i = first + 1; i < channels.size(); ++i) {
        for (size_t j = first; j < i; ++j) {
            if (channels[j] >= 0 && channels[j] == channels[i])
                return static_cast<uint32_t>(i);
        }
    }
    return static_cast<uint32_t>(channels.size());
}

// Groups are not stored but found by walking from point 0. With channels 0, 1, 0, 1, point 3 gives
// first 2 and end 4. A point past the list ends up with the last group.
void AdvBalancerProject::GetGroupOfPoint(uint32_t point, uint32_t& first, uint32_t& end) const
{
    const uint32_t count = static_cast<uint32_t>(settings_.pointChannels.size());
    first = 0;
    end = NextGroupStart(0);
    while (point >= end && end < count) {
        first = end;
        end = NextGroupStart(first);
    }
}

// The cursor is the start of the group to come. With channels 0, 1, 0, 1 and cursor 2 it gives
// first 2, cursor 4 and false; the next call finds the list used up, returns to first 0 with
// cursor 2 and gives true, which tells the caller that a round is complete.
bool AdvBalancerProject::NextGroup(uint32_t& first, uint32_t& cursor) const
{
    if (cursor < settings_.pointChannels.size()) {
        first = cursor;
        cursor = NextGroupStart(cursor);
        return false;
    }
    first = 0;
    cursor = NextGroupStart(0);
    return true;
}

bool AdvBalancerProject::NeedsSeveralGroups() const
{
    return NextGroupStart(0) < settings_.pointChannels.size();
}

// Works on its own copy of the settings and assigns it last, since every step compares old with
// new. Runs that no longer fit are dropped before the conversions, so these see only what remains.
// A unit that cannot be converted is put back to the old one and reported in the result; the other
// changes still apply.
AdvBalancerProject::ApplyResult AdvBalancerProject::ApplySettings(AdvBalancerSettings s)
{
    ApplyResult result;
    s.Normalize();
    // The incoming direction of angles is discarded even when there are no runs;
    // SetAnglesAgainstRotation is what changes it.
    s.anglesAgainstRotation = settings_.anglesAgainstRotation;
    if (RunsWouldBeDropped(s)) {
        ClearRuns();
    } else if (GetPlaneCount() > 0) {
        const int changed = FirstChangedPlane(s);
        // The trial run of the changed plane remains valid, because its weight was on the rotor
        // either way; only later runs depend on whether it stayed. A change at plane 1 gives
        // TruncateRuns(2), which keeps runs 0 and 1.
        if (changed > 0)
            TruncateRuns(static_cast<uint32_t>(changed) + 1);
    }

    double factor = 1.0;
    // Speeds must be converted before amplitudes: the integration below takes the stored speeds to
    // be in s.speedUnit. If the conversion fails, the old unit is restored in s, so that still
    // holds.
    if (s.speedUnit != settings_.speedUnit) {
        if (unit_factor(&settings_.speedUnit, &s.speedUnit, factor)) {
            for (Vectors& run : runs_) {
                for (AdvMeasuredVector& v : run) {
                    if (defined(v.speed))
                        v.speed *= factor;
                }
            }
        } else {
            s.speedUnit = settings_.speedUnit;
            result.speedUnitAdopted = false;
        }
    }
    // Masses occur in the trial weights and the corrections. Residuals are amplitudes and are
    // handled with the amplitude unit.
    if (s.massUnit != settings_.massUnit) {
        if (unit_factor(&settings_.massUnit, &s.massUnit, factor)) {
            auto scale = [&](AdvPolarValue& w) {
                if (defined(w.magnitude))
                    w.magnitude *= factor;
            };
            std::for_each(trialWeights_.begin(), trialWeights_.end(), scale);
            for (auto& run : corrections_) {
                for (Polars& solution : run)
                    std::for_each(solution.begin(), solution.end(), scale);
            }
        } else {
            s.massUnit = settings_.massUnit;
            result.massUnitAdopted = false;
        }
    }
    if (s.amplitudeUnit != settings_.amplitudeUnit) {
        double offset = 0.0;
        int n = 0;
        // Besides the factor this yields n, the integration order between the two quantities, for
        // instance between velocity and displacement. That step depends on frequency, so a factor
        // alone is not enough.
        if (!unit_conversion_ex(&settings_.amplitudeUnit, &s.amplitudeUnit, factor, offset, n)) {
            s.amplitudeUnit = settings_.amplitudeUnit;
            result.amplitudeUnitAdopted = false;
        } else {
            double toHz = 1.0;
            if (s.speedUnit != units::Hz && !unit_factor(&s.speedUnit, &units::Hz, toHz))
                toHz = 1.0;
            const bool against = settings_.anglesAgainstRotation != 0;
            // Residuals and sensitivities carry no speed of their own, so that of the measured
            // vector with the same run and point is used.
            auto speedOf = [&](size_t run, size_t point) {
                return GetMeasuredVectorRaw(static_cast<uint32_t>(run), static_cast<uint32_t>(point)).speed;
            };
            // Converts one amplitude (and phase) at a speed; false when the
            // integration cannot be made (no usable speed).
            auto convert = [&](double& amplitude, double& phase, double speed, bool withPhase) {
                // The angular frequency in rad/s: 1500 rpm is 25 Hz with toHz 1/60, which gives
                // about 157.1. An undefined speed is passed on as undefined, and
                // integrate_amp_phase decides whether it can do without.
                const double w = defined(speed) ? speed * 2.0 * M_PI * toHz : undef_value();
                if (!integrate_amp_phase(&amplitude, &phase, w, n, withPhase && against))
                    return false;
                if (defined(amplitude))
                    amplitude *= factor;
                return true;
            };
            // The conversion runs on copies, because a single point without a usable speed makes
            // it fail as a whole. Otherwise some values would stand in the new unit and some in
            // the old.
            std::vector<Vectors> runs = runs_;
            std::vector<std::vector<Polars>> residuals = residuals_;
            std::vector<std::vector<AdvSensitivitySet>> sensitivities = sensitivities_;
            bool ok = true;
            for (size_t r = 0; ok && r < runs.size(); ++r) {
                for (AdvMeasuredVector& v : runs[r]) {
                    // The break leaves only this run; ok being false then ends the outer loop and
                    // skips the two loops that follow.
                    if (!(ok = convert(v.amplitude, v.phase, v.speed, true)))
                        break;
                }
            }
            for (size_t r = 0; ok && r < residuals.size(); ++r) {
                for (Polars& solution : residuals[r]) {
                    for (size_t i = 0; ok && i < solution.size(); ++i)
                        ok = convert(solution[i].magnitude, solution[i].angle, speedOf(r, i), true);
                }
            }
            for (size_t r = 0; ok && r < sensitivities.size(); ++r) {
                for (AdvSensitivitySet& set : sensitivities[r]) {
                    for (AdvSensitivityCurve& c : set.curves) {
                        for (size_t i = 0; ok && i < c.maximum.size(); ++i) {
                            // A sensitivity value has no phase, so a placeholder is passed and the
                            // direction of angles is left out.
                            double dummy = undef_value();
                            ok = convert(c.maximum[i], dummy, speedOf(r, i), false);
                        }
                    }
                }
            }
            if (ok) {
                runs_ = std::move(runs);
                residuals_ = std::move(residuals);
                sensitivities_ = std::move(sensitivities);
            } else {
                // The copies are dropped and the old unit stays. Speed and mass conversions made
                // above remain in force, as they do not depend on this one.
                s.amplitudeUnit = settings_.amplitudeUnit;
                result.amplitudeConverted = false;
            }
        }
    }
    // Comes last because the steps above read the old units and direction from settings_.
    settings_ = s;
    return result;
}

// =================================================================== checks

void AdvBalancerProject::CheckSpeed(uint32_t run)
{
    // A run not recorded yet has no speeds to check; CheckVectors is what reports its missing
    // values.
    if (run >= runs_.size())
        return;
    const double ref = FirstDefinedSpeed();
    if (!defined(ref))
        return;
    // A reference that is too low is an error in itself, and the comparison with it is skipped.
    if (ref < BalancerCheckLimits::kMinSpeedHz) {
        errors_ |= kSpeedError;
        return;
    }
    // The band lies around the reference on both sides: with a reference of 25 and a tolerance of
    // 4 percent, speeds from 24 to 26 would pass. One point outside is enough for the flag.
    const double tol = ref * BalancerCheckLimits::kSpeedTolerancePercent / 100.0;
    for (const AdvMeasuredVector& v : runs_[run]) {
        if (defined(v.speed) && (v.speed > ref + tol || v.speed < ref - tol)) {
            errors_ |= kUnacceptableSpeed;
            return;
        }
    }
}

// An amplitude without a phase counts as an unstable phase, not as a missing value. Without an
// amplitude the point is missing whatever its phase, and ignoreMissing lets a run still being
// measured pass without that flag.
void AdvBalancerProject::CheckVectors(uint32_t run, bool ignoreMissing)
{
    for (uint32_t i = 0; i < GetPointCount(); ++i) {
        const AdvMeasuredVector v = GetMeasuredVectorRaw(run, i);
        if (defined(v.amplitude)) {
            if (!defined(v.phase))
                errors_ |= kUnstablePhase;
            if (v.amplitude <= 0.0)
                errors_ |= kAmplitudeError;
        } else if (!ignoreMissing) {
            errors_ |= kUndefinedValues;
        }
    }
}

void AdvBalancerProject::CheckTrialWeight(uint32_t run)
{
    if (!IsTrialRun(run))
        return;
    if (!defined(GetTrialWeight(run).magnitude))
        errors_ |= kTrialNotDefined;
    if (run >= runs_.size())
        return;
    // Finds the run to compare with: the latest earlier trial run whose weight was left on,
    // otherwise run 0. With removal flags 0, 1, 1, trial run 3 is compared with run 1, as the
    // weight of plane 1 is on the rotor in both. For trial run 1 the loop does not execute and q
    // stays 0.
    uint32_t q = 0;
    for (uint32_t j = run - 1; j >= 1; --j) {
        if (j - 1 < settings_.removeTrialWeight.size() && settings_.removeTrialWeight[j - 1] == 0) {
            q = j;
            break;
        }
    }
    if (q >= runs_.size())
        return;
    // The effect is the largest relative change of the vector over the points, so one point that
    // responds clearly is enough. A change from 10 to 12 at the same phase gives 0.2.
    double e = 0.0;
    for (size_t i = 0; i < runs_[run].size() && i < runs_[q].size(); ++i) {
        const AdvMeasuredVector& vr = runs_[run][i];
        const AdvMeasuredVector& vq = runs_[q][i];
        // With an undefined vector in either run no verdict is given; that gap is the concern of
        // CheckVectors.
        if (!defined(vr.amplitude) || !defined(vr.phase) || !defined(vq.amplitude) || !defined(vq.phase))
            return;
        const std::complex<double> cr = AdvPolarValue(vr.amplitude, vr.phase).ToComplex();
        const std::complex<double> cq = AdvPolarValue(vq.amplitude, vq.phase).ToComplex();
        e = std::max(e, std::abs(cr - cq) / std::abs(cq));
    }
    // The error limit is tested first, so a run gets either the error or the warning for low
    // effect, not both.
    if (e < BalancerCheckLimits::kTrialEffectError)
        errors_ |= kTrialLowEffect;
    else if (e < BalancerCheckLimits::kTrialEffectWarning)
        warnings_ |= kTrialLowEffect;
}

// Only sets flags and never clears them, so flags from earlier calls remain until ClearFlags,
// TruncateRuns or ClearRuns resets them.
void AdvBalancerProject::ValidateRun(uint32_t run, bool ignoreMissing)
{
    CheckSpeed(run);
    CheckVectors(run, ignoreMissing);
    CheckTrialWeight(run);
}

// Checks run 0 and all trial runs, since every solution rests on them, and then the target alone.
// With 2 planes and target 5 these are runs 0, 1, 2 and 5; runs 3 and 4 are passed over. Runs not
// recorded yet raise the flag for undefined values.
void AdvBalancerProject::ValidateUpTo(uint32_t target)
{
    for (uint32_t run = 0; run <= GetPlaneCount(); ++run)
        ValidateRun(run, false);
    if (target > GetPlaneCount())
        ValidateRun(target, false);
}

// ================================================================= the file

std::wstring AdvBalancerProject::GetScriptPath() const
{
    return join_path(path_, kScriptName);
}

// Tables are written even when empty, as a count of 0, because Read expects each of them. The
// project's path is not part of the file.
int AdvBalancerProject::Write(Stream& s) const
{
    const uint32_t version = kFileVersion;
    auto polars = [&](const Polars& list) {
        return write_table(s, list, [&](const auto& v) { return write_polar(s, v); });
    };
    auto residuals = [&](const Polars& list) {
        return write_table(s, list, [&](const auto& v) { return write_residual(s, v); });
    };
    const bool ok =
        write_u32(s, version) && write_settings(s, settings_) && write_u32(s, errors_) &&
        write_u32(s, warnings_) &&
        write_table(s, runs_,
                    [&](const Vectors& run) {
                        return write_table(s, run, [&](const auto& v) { return write_vector(s, v); });
                    }) &&
        write_table(s, trialWeights_, [&](const auto& v) { return write_polar(s, v); }) &&
        write_table(s, corrections_, [&](const auto& run) { return write_table(s, run, polars); }) &&
        write_table(s, residuals_, [&](const auto& run) { return write_table(s, run, residuals); }) &&
        write_table(s, sensitivities_, [&](const auto& run) {
            return write_table(s, run, [&](const auto& set) { return write_set(s, set); });
        });
    return ok ? 0 : code_of(s, STREAM_WRITE_FAILURE);
}

// Reads into a temporary project and moves it over only when everything has been read. This object
// is reset at the start, so after a failure it is empty rather than unchanged. A successful read
// leaves the path empty too; Load sets it.
int AdvBalancerProject::Read(Stream& s)
{
    *this = AdvBalancerProject();
    uint32_t version = 0;
    if (!read_u32(s, version))
        return code_of(s, STREAM_END_OF_DATA);
    // Only the current version is accepted, and nothing after the version number is read for
    // another one.
    if (version != kFileVersion)
        return 3;
    AdvBalancerProject p;
    auto polars = [&](Polars& list) {
        return read_table(s, list, 4, [&](auto& v) { return read_polar(s, v); });
    };
    auto residuals = [&](Polars& list) {
        // Residuals have a fixed size, so their count can be checked against the full 24 bytes
        // instead of the minimum of 4.
        return read_table(s, list, kResidualRecordSize, [&](auto& v) { return read_residual(s, v); });
    };
    if (!read_settings(s, p.settings_))
        return code_of(s, STREAM_BLOCK_OVERRUN);
    // Every table is always written: one that cannot be read whole means the
    // file was cut off or damaged, and is reported rather than taken as a
    // shorter project.
    const bool ok =
        read_u32(s, p.errors_) && read_u32(s, p.warnings_) &&
        read_table(s, p.runs_, 4,
                   [&](Vectors& run) {
                       return read_table(s, run, 4, [&](auto& v) { return read_vector(s, v); });
                   }) &&
        read_table(s, p.trialWeights_, 4, [&](auto& v) { return read_polar(s, v); }) &&
        read_table(s, p.corrections_, 4, [&](auto& run) { return read_table(s, run, 4, polars); }) &&
        read_table(s, p.residuals_, 4, [&](auto& run) { return read_table(s, run, 4, residuals); }) &&
        read_table(s, p.sensitivities_, 4, [&](auto& run) {
            return read_table(s, run, 4, [&](auto& set) { return read_set(s, set); });
        });
    if (!ok) {
        // A table that runs into the end of the data gets the same code as a damaged one, and a
        // failure without a stream error does not come out as 0.
        const int code = s.error == 0 || s.error == STREAM_END_OF_DATA ? STREAM_BLOCK_OVERRUN : s.error;
        return code;
    }
    *this = std::move(p);
    return 0;
}

int AdvBalancerProject::Save()
{
    if (path_.empty())
        return 18;
    // The fresh script must read back as a project before it replaces the
    // previous one, which stays as its backup.
    return save_staged(
        GetScriptPath(), [this](Stream& stream) { return Write(stream); },
        [](const std::wstring& fresh) {
            // The check reads into a separate project so that the one being saved is not touched.
            // It proves that the file can be parsed, not that each value equals the one in memory.
            AdvBalancerProject probe;
            StreamFileBuffered file;
            if (!file.OpenRead(fresh))
                return code_of(file, STREAM_OPEN_FAILURE);
            return probe.Read(file);
        });
}

int AdvBalancerProject::SaveAs(const std::wstring& path)
{
    // The page makes the folder before the first save; an existing one is
    // used as it is.
    if (!exists(path)) {
        if (const int code = create_dirs(path); code != 0)
            return code;
    }
    // Set before saving because Save takes the folder from it. It stays set if the save fails, so
    // a later Save tries the same folder.
    path_ = path;
    return Save();
}

int AdvBalancerProject::Load(const std::wstring& path)
{
    *this = AdvBalancerProject();
    // Saves that were cut short left their fresh files here; a damaged
    // script gives way to its previous version.
    sys::remove_stale_saves(path);
    // The path comes from the argument because path_ has just been reset. The reading step may run
    // again on the previous version of the script, which works because Read starts from an empty
    // project each time.
    const int code = load_file_safely(join_path(path, kScriptName), [this](const std::wstring& script) {
        StreamFileBuffered file;
        if (!file.OpenRead(script))
            return code_of(file, STREAM_OPEN_FAILURE);
        return Read(file);
    });
    if (code != 0) {
        *this = AdvBalancerProject();
        // After a failed load the project is empty and has no path, so a Save that follows returns
        // 18 instead of overwriting the script that could not be read.
        return code;
    }
    path_ = path;
    return 0;
}

// The path counts too, so the same project saved under another folder is not equal. Missing values
// are equal to each other through same(), and the flags take part, so validating a project can
// make it differ from its saved state.
bool AdvBalancerProject::operator==(const AdvBalancerProject& o) const
{
    auto sameVectors = [](const Vectors& a, const Vectors& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const AdvMeasuredVector& x, const AdvMeasuredVector& y) {
                              return same(x.amplitude, y.amplitude) && same(x.phase, y.phase) &&
                                     same(x.speed, y.speed);
                          });
    };
    auto sameRuns = [](const auto& a, const auto& b, auto eq) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), eq);
    };
    auto sameSolutions = [&](const std::vector<Polars>& a, const std::vector<Polars>& b) {
        return sameRuns(a, b, same_polars);
    };
    auto sameSets = [&](const std::vector<AdvSensitivitySet>& a, const std::vector<AdvSensitivitySet>& b) {
        return sameRuns(a, b, same_sets);
    };
    return path_ == o.path_ && settings_ == o.settings_ && errors_ == o.errors_ && warnings_ == o.warnings_ &&
           sameRuns(runs_, o.runs_, sameVectors) && same_polars(trialWeights_, o.trialWeights_) &&
           sameRuns(corrections_, o.corrections_, sameSolutions) &&
           sameRuns(residuals_, o.residuals_, sameSolutions) &&
           sameRuns(sensitivities_, o.sensitivities_, sameSets);
}

} // namespace k7700
