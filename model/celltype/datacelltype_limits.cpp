// The limits check of a data-cell type record: the checks of the
// instrument's limits (core/base/instrumentlimits.h) applied to the fields
// of the record's effective type. Every check of a type runs, also after one
// has failed, so that report mode lists every violation and repair mode
// repairs every value.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/base/freqtables.h"
#include "core/base/instrumentlimits.h"
#include "model/celltype/datacelltype.h"

namespace k7700
{

namespace
{

// One check run: the record's per-type parameters, their defaults, the
// context and the limits, and the common result.
class LimitsRun
{
  public:
    // The run keeps references to the record, the context and the limits, so it must not outlive
    // them. The type must be the effective type of the record, because it selects the defaults
    // that repairs draw on.
    LimitsRun(DataCellParams& params, int32_t type, LimitCheckContext& context,
              const InstrumentLimits& limits)
        : p(params), d(default_params(type)), ctx(context), lim(limits)
    {
    }

    // The default of a field of the record's parameters.
    template <class T> const T* Def(const T* field) const
    {
        // The field's byte distance from the start of p is applied to d, so a field 12 bytes into
        // the record yields the address 12 bytes into the defaults. The pointer must therefore
        // point into p itself; a local copy would give a meaningless address.
        const auto offset = reinterpret_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&p);
        // The result keeps the caller's type T, so a field viewed through a cast has its default
        // read through the same view.
        return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&d) + offset);
    }

    // The check has already run when its result arrives as an argument, so an earlier failure
    // never skips a later check. Once ok is false it stays false for the rest of the run.
    void Add(bool passed) { ok = ok && passed; }

    // One channel number below the instrument's count for the type.
    void Channel(int type, uint8_t* channel)
    {
        // A null count means the limits set no channel count for this type, and then any number
        // passes. A count of 4 admits channels 0 to 3.
        const uint8_t* count = lim.GetChannelCount(type);
        if (count == nullptr || *channel < *count)
            return;
        Add(ctx.Fail(channel, Def(channel), LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_CHANNEL1)));
    }

    void Channels(int type, uint8_t* first, uint8_t* second)
    {
        // Both channels go into one check together with both defaults, rather than through two
        // calls of Channel.
        Add(lim.CheckTwoChannels(type, first, second, Def(first), Def(second), ctx));
    }

    void Fmin(int type, float* fmin) { Add(lim.CheckFmin(type, fmin, Def(fmin), ctx)); }

    void Fmax(int type, float* fmax, const float* linked, bool extended)
    {
        // The linked pointer gives the check the record's sampling rate field. Types whose range
        // is not tied to such a field pass null.
        Add(lim.CheckFmax(type, fmax, Def(fmax), ctx, linked, extended));
    }

    void Pair(int32_t code, int32_t code2, float* first, float* second)
    {
        // The two codes name the fields in the violation. Callers run this after the checks of the
        // single values, so it compares the values those checks left behind.
        Add(check_less(code, code2, first, second, ctx, Def(first), Def(second)));
    }

    void Samples(int type, uint32_t* samples, const bool* triggered)
    {
        // The record holds the count unsigned while the limits take it signed. Def is given the
        // cast pointer, so value and default have the same type.
        auto* value = reinterpret_cast<int32_t*>(samples);
        // A null trigger pointer stands for a record without a trigger flag and counts as not
        // triggered. The null test must come before the dereference.
        Add(lim.CheckSamples(type, value, Def(value), ctx, triggered != nullptr && *triggered));
    }

    // The upper frequency is passed by value at the moment of the call, so calling this after Fmax
    // hands over the value Fmax has left.
    void Fs(int type, float* fs, float fmax) { Add(lim.CheckSamplingFreq(type, fs, Def(fs), ctx, fmax)); }

    void Lines(int type, uint32_t* lines)
    {
        auto* value = reinterpret_cast<int32_t*>(lines);
        Add(lim.CheckLines(type, value, Def(value), ctx));
    }

    void Overlap(int type, uint8_t* overlap) { Add(lim.CheckOverlap(type, overlap, Def(overlap), ctx)); }
    void UnitOf(int type, Unit* unit) { Add(lim.CheckUnit(type, unit, ctx)); }

    void Detect(DetectTypes* detect)
    {
        // The enum is viewed as a 32-bit word, because the limits work on the number and may have
        // to write another one back.
        auto* value = reinterpret_cast<uint32_t*>(detect);
        Add(lim.CheckDetect(value, Def(value), ctx));
    }

    void Resolution(uint32_t* value) { Add(lim.CheckResolution(value, Def(value), ctx)); }
    // The records are packed, so a double field may lie off its alignment:
    // it is checked (and repaired) in an aligned copy.
    void Frequency(double* field)
    {
        double value = 0.0;
        double fallback = 0.0;
        // Both the value and its default are copied bytewise, since a double read through a
        // misaligned pointer is undefined behaviour.
        std::memcpy(&value, field, sizeof value);
        std::memcpy(&fallback, Def(field), sizeof fallback);
        Add(lim.CheckFrequency(&value, &fallback, ctx));
        // The copy goes back whether or not the check passed. Without this step a repair would
        // change the local variable and be lost to the record.
        std::memcpy(field, &value, sizeof value);
    }
    void Order(float* value) { Add(lim.CheckOrder(value, Def(value), ctx)); }

    // Window checks get the FFT size of the line count and the sampling
    // rate of the upper frequency; without lines a transient or
    // exponential window fails.
    void Window(SpecWindowParams* window, const uint32_t* lines, float fmax, bool second)
    {
        // The line count is read through the pointer at call time, so Lines should run first. A
        // null pointer gives size 0, the case of a record whose window is checked without lines.
        const int32_t size = lines != nullptr ? fft_size_for_lines(static_cast<int>(*lines)) : 0;
        const auto rate = static_cast<float>(fs_for_fmax(fmax));
        Add(second ? lim.CheckSecondWindow(window, size, rate, ctx)
                   : lim.CheckWindow(window, size, rate, ctx));
    }

    // Starts true, so a type that runs no checks counts as passed.
    bool ok = true;
    // The live record: repairs are written straight into it, while d is only read.
    DataCellParams& p;
    const DataCellParams& d;
    LimitCheckContext& ctx;
    const InstrumentLimits& lim;
};

// Spectrum and drive-bearing spectrum.
void check_spec(LimitsRun& r, int type, SpecParams& s)
{
    r.Channel(type, &s.channel);
    // Lines comes before the window checks because they derive the FFT size from this count.
    r.Lines(type, &s.lines);
    r.Overlap(type, &s.overlap);
    r.UnitOf(type, &s.unit);
    r.Window(&s.window, &s.lines, s.fmax, false);
    // The second window counts only for a full spectrum; otherwise its contents are not checked.
    if (s.full)
        r.Window(&s.window2, &s.lines, s.fmax, true);
    // Only a zoomed spectrum that is not full takes the other branch. With both flags set, the
    // ordinary range from fmin to fmax is checked and fcenter is not.
    if (!s.truezoom || s.full) {
        r.Fmin(type, &s.fmin);
        r.Fmax(type, &s.fmax, nullptr, true);
        r.Pair(LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX, &s.fmin, &s.fmax);
    } else {
        r.Add(r.lim.CheckCenterFreq(&s.fcenter, r.Def(&s.fcenter), r.ctx));
        // In zoom mode fmax is checked as the zoom range around the centre frequency, and fmin is
        // not looked at.
        r.Add(r.lim.CheckZoomRange(&s.fmax, r.Def(&s.fmax), r.ctx));
    }
}

// The checks of one effective type; false when the type has no checks of
// its own and is not a known type without them.
bool check_type(LimitsRun& r, int type)
{
    DataCellParams& p = r.p;
    switch (type) {
    case DT_WIDEBAND: {
        WidebandParams& w = p.wideband;
        r.Detect(&w.detectType);
        r.Fmin(type, &w.fmin);
        r.Fmax(type, &w.fmax, &w.fs, true);
        // The order of the two limits is tested after each has been checked alone, so in repair
        // mode the comparison sees repaired values.
        r.Pair(LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX, &w.fmin, &w.fmax);
        // Fs follows Fmax and Pair because it judges the rate against the final upper frequency.
        r.Fs(type, &w.fs, w.fmax);
        r.Channel(type, &w.channel);
        r.Samples(type, &w.samples, &w.triggerControl);
        r.UnitOf(type, &w.unit);
        return true;
    }
    case DT_TIME: {
        TimeParams& t = p.time;
        r.Fmin(type, &t.fmin);
        r.Fmax(type, &t.fmax, &t.fs, true);
        r.Pair(LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX, &t.fmin, &t.fmax);
        r.Fs(type, &t.fs, t.fmax);
        r.Channel(type, &t.channel);
        r.Samples(type, &t.samples, &t.triggerControl);
        r.UnitOf(type, &t.unit);
        return true;
    }
    case DT_ORBIT: {
        OrbitParams& o = p.orbit;
        r.Fmin(type, &o.fmin);
        // Fmax is called here with the extended argument off, where the overall value and the time
        // signal pass it on.
        r.Fmax(type, &o.fmax, &o.fs, false);
        r.Pair(LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX, &o.fmin, &o.fmax);
        r.Fs(type, &o.fs, o.fmax);
        r.Channels(type, &o.channel, &o.channel2);
        r.Samples(type, &o.samples, &o.triggerControl);
        r.UnitOf(type, &o.unit);
        return true;
    }
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC:
        check_spec(r, type, p.spec);
        return true;
    case 5: {
        Type5Params& t = p.type5;
        r.Fmin(type, &t.fmin);
        // This record has no sampling rate field, so no linked pointer is given.
        r.Fmax(type, &t.fmax, nullptr, false);
        r.Pair(LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX, &t.fmin, &t.fmax);
        r.Channels(type, &t.channel, &t.channel2);
        r.Lines(type, &t.lines);
        r.Overlap(type, &t.overlap);
        r.UnitOf(type, &t.unit);
        // The window comes last, after both the line count and the upper frequency it depends on
        // have been checked.
        r.Window(&t.window, &t.lines, t.fmax, false);
        return true;
    }
    case DT_SPEED:
        r.Channel(type, &p.speed.channel);
        r.UnitOf(type, &p.speed.unit);
        return true;
    case DT_ZOKT_TIME:
    case 8: {
        // Types 7 and 8 share the head of their records.
        Type8Params& z = p.type8;
        // These records have no upper frequency. The lower frequency and the sampling rate have
        // checks of their own, and there is no pair to compare.
        r.Add(r.lim.CheckZoktFmin(type, &z.fmin, r.Def(&z.fmin), r.ctx));
        r.Add(r.lim.CheckZoktSampling(type, &z.fs, r.Def(&z.fs), r.ctx));
        // Only type 8 has a second channel. For type 7 the channel2 member of this view is no
        // field of its record and must not be checked or repaired.
        if (type == 8)
            r.Channels(type, &z.channel, &z.channel2);
        else
            r.Channel(type, &z.channel);
        r.Samples(type, &z.samples, nullptr);
        r.UnitOf(type, &z.unit);
        return true;
    }
    case DT_ORDERS: {
        OrdaParams& o = p.orda;
        r.Fmax(type, &o.fmax, nullptr, true);
        r.Channel(type, &o.channel);
        r.UnitOf(type, &o.unit);
        r.Resolution(&o.orderResolution);
        return true;
    }
    case DT_APS: {
        ApsParams& a = p.aps;
        r.Fmax(type, &a.fmax, nullptr, true);
        r.Channel(type, &a.channel);
        r.UnitOf(type, &a.unit);
        r.Order(&a.order);
        r.Resolution(&a.apsResolution);
        // The double goes through the aligned copy in Frequency; passing its address directly to
        // the limits would lose that protection.
        r.Frequency(&a.frequency);
        return true;
    }
    case DT_FRESP: {
        FrespParams& f = p.fresp;
        r.Fmax(type, &f.fmax, nullptr, false);
        r.Channels(type, &f.channel, &f.channel2);
        r.Lines(type, &f.lines);
        r.Overlap(type, &f.overlap);
        // One cast pointer serves both the value and its default, so the two cannot be read as
        // different types.
        auto* result = reinterpret_cast<uint32_t*>(&f.frespResult);
        r.Add(r.lim.CheckResultType(result, r.Def(result), r.ctx));
        r.Window(&f.window, &f.lines, f.fmax, false);
        // Both windows are checked in every case here, unlike in the spectrum, where the second
        // depends on the full flag.
        r.Window(&f.window2, &f.lines, f.fmax, true);
        return true;
    }
    case DT_DEMOD_WIDEBAND: {
        DemodWidebandParams& w = p.demodWideband;
        r.Detect(&w.detectType);
        r.Add(r.lim.CheckDemodFmin(type, &w.fmin, r.Def(&w.fmin), r.ctx));
        r.Add(r.lim.CheckDemodFmax(type, &w.fmax, r.Def(&w.fmax), r.ctx));
        // The demodulation codes make a violation name the demodulation limits rather than the
        // plain fmin and fmax.
        r.Pair(LIMIT_PARAM_DEMOD_FMIN, LIMIT_PARAM_DEMOD_FMAX, &w.fmin, &w.fmax);
        r.Channel(type, &w.channel);
        r.Samples(type, &w.samples, nullptr);
        r.UnitOf(type, &w.unit);
        return true;
    }
    case DT_DEMOD_SPEC: {
        DemodSpecParams& s = p.demodSpec;
        // The envelope value is stored as a word and checked as the float
        // it holds.
        auto* envValue = reinterpret_cast<float*>(&s.envValue);
        r.Add(r.lim.CheckDemodFmin(type, &s.fmin, r.Def(&s.fmin), r.ctx));
        r.Add(r.lim.CheckDemodFmax(type, &s.fmax, r.Def(&s.fmax), r.ctx));
        r.Pair(LIMIT_PARAM_DEMOD_FMIN, LIMIT_PARAM_DEMOD_FMAX, &s.fmin, &s.fmax);
        r.Add(r.lim.CheckDemodBandFmin(type, envValue, r.Def(envValue), r.ctx));
        r.Add(r.lim.CheckDemodRange(type, &s.envRange, r.Def(&s.envRange), r.ctx));
        // The envelope band must also be in order. Both ends are compared as floats, which is why
        // envValue had to be viewed as one.
        r.Pair(LIMIT_PARAM_DEMOD_BAND_FMIN, LIMIT_PARAM_DEMOD_RANGE, envValue, &s.envRange);
        // The envelope range may equal the upper frequency but not exceed it: 1000 with a range of
        // 1600 fails.
        if (s.fmax < s.envRange) {
            LimitViolation v(VIOLATION_LESS_THAN, LIMIT_PARAM_DEMOD_FMAX, LIMIT_PARAM_DEMOD_RANGE);
            // Repairing restores both fields, 25600 and 1600 in the catalogue, since either could
            // be the wrong one. It neither reports nor counts as a failure.
            if (r.ctx.repair) {
                s.fmax = *r.Def(&s.fmax);
                s.envRange = *r.Def(&s.envRange);
            } else {
                r.ctx.Report(v);
                r.Add(false);
            }
        }
        r.Channel(type, &s.channel);
        r.Lines(type, &s.lines);
        r.UnitOf(type, &s.unit);
        // The window's sampling rate is derived from the envelope range, not from fmax as in the
        // other spectra.
        r.Window(&s.window, &s.lines, s.envRange, false);
        r.Overlap(type, &s.overlap);
        return true;
    }
    case DT_DEMOD_TIME: {
        DemodTimeParams& t = p.demodTime;
        r.Add(r.lim.CheckDemodFmin(type, &t.fmin, r.Def(&t.fmin), r.ctx));
        r.Add(r.lim.CheckDemodFmax(type, &t.fmax, r.Def(&t.fmax), r.ctx));
        r.Pair(LIMIT_PARAM_DEMOD_FMIN, LIMIT_PARAM_DEMOD_FMAX, &t.fmin, &t.fmax);
        r.Channel(type, &t.channel);
        r.Samples(type, &t.samples, nullptr);
        r.UnitOf(type, &t.unit);
        return true;
    }
    case DT_DC:
        // The DC record is read through the speed record. The catalogue lists the same fields in
        // the same order for both, and this case relies on that.
        r.Channel(type, &p.speed.channel);
        r.UnitOf(type, &p.speed.unit);
        return true;
    case DT_CENTER_LINE:
        r.Channels(type, &p.centerLine.channel, &p.centerLine.channel2);
        r.UnitOf(type, &p.centerLine.unit);
        return true;
    case DT_SMAX:
    case DT_COMPLEX_SMAX: {
        SmaxParams& s = p.smax;
        r.Fmin(type, &s.fmin);
        r.Fmax(type, &s.fmax, &s.fs, false);
        r.Pair(LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX, &s.fmin, &s.fmax);
        r.Fs(type, &s.fs, s.fmax);
        r.Channels(type, &s.channel, &s.channel2);
        r.Samples(type, &s.samples, &s.triggerControl);
        r.UnitOf(type, &s.unit);
        return true;
    }
    case DT_BINARY_INPUT:
        r.Channel(type, &p.binaryInput.channel);
        return true;
    case DT_OCTAVE_SPECTRUM:
    case DT_SOUND_LEVEL:
    case DT_EQ_SOUND_LEVEL:
        // The channel and the unit lie at the same places in all three.
        r.Channel(type, &p.octave.channel);
        // The equivalent sound level has no octRange but has a time word ahead of the unit, which
        // is why the unit still falls at the same place.
        r.UnitOf(type, type == DT_EQ_SOUND_LEVEL ? &p.eqSoundLevel.unit : &p.octave.unit);
        return true;
    case DT_CEPSTRUM: {
        CepstrumParams& c = p.cepstrum;
        r.Fmin(type, &c.fmin);
        r.Fmax(type, &c.fmax, nullptr, false);
        r.Pair(LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX, &c.fmin, &c.fmax);
        r.Channel(type, &c.channel);
        r.Lines(type, &c.lines);
        r.Overlap(type, &c.overlap);
        r.UnitOf(type, &c.unit);
        r.Window(&c.window, &c.lines, c.fmax, false);
        return true;
    }
    case DT_MEROL: {
        MerolParams& m = p.merol;
        r.Channel(type, &m.channel);
        r.Add(r.lim.CheckVelFmin(&m.velFmin, r.Def(&m.velFmin), r.ctx));
        r.Add(r.lim.CheckVelLimitsMultiplier(&m.velLimitsMultiplier, r.Def(&m.velLimitsMultiplier), r.ctx));
        r.Add(r.lim.CheckAccFmin(&m.accFmin, r.Def(&m.accFmin), r.ctx));
        r.Add(r.lim.CheckAccLimitsMultiplier(&m.accLimitsMultiplier, r.Def(&m.accLimitsMultiplier), r.ctx));
        return true;
    }
    case DT_PHASE_SHIFT: {
        PhaseShiftParams& s = p.phaseShift;
        r.Fmax(type, &s.fmax, nullptr, true);
        r.Channels(type, &s.channel, &s.channel2);
        r.Frequency(&s.frequency);
        // The order is checked only while the frequency is above it. With the catalogue's
        // defaults, frequency 0.0 and order 1.0, the check is skipped.
        if (s.frequency > s.order)
            r.Order(&s.order);
        r.Resolution(&s.apsResolution);
        return true;
    }
    case DT_RECORD:
        // The two recorder parts check themselves and need only the context; the instrument's
        // limits are not consulted.
        r.Add(p.recorder.signalSource.CheckLimits(r.ctx));
        r.Add(p.recorder.recordSettings.CheckLimits(r.ctx, kMaxRecordPretrigger));
        return true;
    // These types are known but have nothing to check. They must be listed, because falling to the
    // default case would have them treated as invalid.
    case DT_ULTRASOUND:
    case DT_IR_CAMERA:
    case DT_IMAGE:
    case DT_ZOKT_DEMOD_TIME:
    case DT_ZOKT_SPEC:
    case DT_ZOKT_DEMOD_SPEC:
    case DT_ZOKT_WIDEBAND:
    case DT_ZOKT_DEMOD_WIDEBAND:
        return true;
    case DT_FILTERED_ORBIT: {
        FilteredOrbitParams& o = p.filteredOrbit;
        r.Fmax(type, &o.fmax, nullptr, false);
        // Each channel is checked on its own against the count, not as a pair through Channels.
        r.Channel(type, &o.channel);
        r.Channel(type, &o.channel2);
        r.UnitOf(type, &o.unit);
        r.Resolution(&o.orderResolution);
        return true;
    }
    case DT_ORDER_SPECTRUM: {
        OrderSpectrumParams& o = p.orderSpectrum;
        // The signed view of the line count is kept in a variable because two checks and their
        // defaults use it.
        auto* lines = reinterpret_cast<int32_t*>(&o.lines);
        r.Fmax(type, &o.fmax, nullptr, false);
        r.Channel(type, &o.channel);
        r.UnitOf(type, &o.unit);
        r.Add(r.lim.CheckLines(type, lines, r.Def(lines), r.ctx));
        r.Add(r.lim.CheckOrders(&o.numOrders, r.Def(&o.numOrders), r.ctx));
        // Lines and orders are checked together only after each has passed through its own check,
        // since a valid count of one may not suit the other.
        r.Add(r.lim.CheckLinesForOrders(LIMIT_PARAM_ORDERS, LIMIT_PARAM_LINES, &o.numOrders, lines, r.ctx,
                                        r.Def(&o.numOrders), r.Def(lines)));
        // No line count is given, so the FFT size is 0 and a transient or exponential window fails
        // for this type.
        r.Window(&o.window, nullptr, o.fmax, false);
        return true;
    }
    case DT_MCSA: {
        McsaParams& m = p.mcsa;
        // With three channels they are checked as a group; otherwise only the first matters and
        // the other two are left alone.
        if (m.threeChannels)
            r.Add(r.lim.CheckThreeChannels(type, &m.channel, &m.channel2, &m.channel3, r.ctx));
        else
            r.Channel(type, &m.channel);
        r.Add(r.lim.CheckPoles(&m.mcsaCount1, r.Def(&m.mcsaCount1), r.ctx));
        r.Add(r.lim.CheckRotorBars(&m.mcsaCount2, r.Def(&m.mcsaCount2), r.ctx));
        r.Add(r.lim.CheckLineFrequency(m.mcsaValue1, r.Def(&m.mcsaValue1), r.ctx));
        r.Add(r.lim.CheckSpeedFrequency(m.mcsaValue2, r.Def(&m.mcsaValue2), r.ctx));
        return true;
    }
    case DT_VFD_BEARING: {
        // Checked with the limits of an overall value.
        VfdBearingParams& v = p.vfdBearing;
        r.Fmin(DT_WIDEBAND, &v.fmin);
        r.Fmax(DT_WIDEBAND, &v.fmax, nullptr, true);
        r.Pair(LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX, &v.fmin, &v.fmax);
        r.Channel(DT_WIDEBAND, &v.channel);
        r.UnitOf(DT_WIDEBAND, &v.unit);
        return true;
    }
    case DT_ORDER_TIME: {
        OrderTimeParams& o = p.orderTime;
        r.Fmax(type, &o.fmax, nullptr, false);
        r.Channel(type, &o.channel);
        r.UnitOf(type, &o.unit);
        r.Resolution(&o.apsResolution);
        r.Frequency(&o.frequency);
        return true;
    }
    case DT_ORDER_ANALYZER: {
        OrderAnalyzerParams& o = p.orderAnalyzer;
        r.Fmax(type, &o.fmax, nullptr, false);
        r.Channel(type, &o.channel);
        r.Resolution(&o.apsResolution);
        r.Frequency(&o.frequency);
        return true;
    }
    // False means that the type is unknown here, not that a value failed; CheckLimits treats the
    // two differently.
    default:
        return false;
    }
}

} // namespace

bool DataCellTypeParam::CheckLimits(LimitCheckContext* context, const InstrumentLimits* limits)
{
    // A manual entry passes before either pointer is looked at, so both may be null for it.
    if (IsManualEntry())
        return true;
    // Missing limits are a failure, reported when there is a context to report to. A missing
    // context fails silently just below.
    if (limits == nullptr) {
        if (context != nullptr)
            context->Report(LimitViolation(0, 0));
        return false;
    }
    if (context == nullptr)
        return false;

    // Results of the outer type are collected here, because the run for the inner type cannot be
    // built until that type is settled.
    bool common = true;
    if (dataType == DT_DENSITY || dataType == DT_MIN_MAX) {
        // The flag is taken before SetType may change the record, so the extension checked below
        // is still that of the type the record came in with.
        const bool density = dataType == DT_DENSITY;
        static const std::vector<int32_t> densityInner = {1, 6, 12, 15, 17, 20, 21, 26, 53};
        static const std::vector<int32_t> minMaxInner = {4, 9, 13, 29, 54};
        const std::vector<int32_t>& allowed = density ? densityInner : minMaxInner;
        if (std::find(allowed.begin(), allowed.end(), static_cast<int32_t>(innerType)) == allowed.end()) {
            // Repairing replaces the inner type with one from the matching list's kind: an overall
            // value for density, a spectrum for min/max. Without repair the violation is reported
            // and the record stays as it is.
            if (context->repair)
                SetType(density ? DT_WIDEBAND : DT_SPEC, static_cast<int32_t>(context->unitSystem), false);
            else
                context->Report(LimitViolation(VIOLATION_INVALID, 2));
            common = false;
        }
        if (density) {
            // The limits take defaults by pointer, so the fallback values of 5 bands and 3600 are
            // held in locals for the calls.
            const uint32_t bands = 5;
            const uint32_t duration = 3600;
            // The call stands to the left of the && so that it runs even when common is already
            // false. With the operands swapped, a bad inner type would hide this violation.
            common = limits->CheckBandsPerInterval(&extension.density.bandsPerInterval, &bands, *context) &&
                     common;
            common = limits->CheckDuration(LIMIT_PARAM_DURATION, &extension.density.duration, &duration,
                                           *context) &&
                     common;
        } else {
            const uint32_t duration = 3600;
            common = limits->CheckDuration(LIMIT_PARAM_DURATION, &extension.minMax.duration, &duration,
                                           *context) &&
                     common;
        }
    }

    // The effective type must be read after the inner type may have been repaired; otherwise the
    // checks and defaults would belong to the old type.
    const DataType type = GetEffectiveType();
    LimitsRun run(params, type, *context, *limits);
    if (!check_type(run, type)) {
        // No checks for this type: repairing puts the default record in.
        if (context->repair) {
            *this = Default();
            // The whole record has been replaced by a default one, so the earlier results no
            // longer describe it and are dropped.
            return true;
        }
        context->Report(LimitViolation(VIOLATION_INVALID, 1));
        return false;
    }
    // Both parts must pass: the outer type's extension and the fields of the effective type.
    return common && run.ok;
}

} // namespace k7700
