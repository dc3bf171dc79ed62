// The parameter list of a data cell: one builder that walks the row table of
// the record's type (paramlist_table.cpp) and makes each row's parameter
// over its field, and the record-level operations built on the list.

#include "model/celltype/paramlist.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/freqtables.h"
#include "core/base/instrumentlimits.h"
#include "model/celltype/paramlist_table.h"
#include "model/param/paramaveraging.h"
#include "model/param/paramchannel.h"
#include "model/param/paramcount.h"
#include "model/param/paramenums.h"
#include "model/param/paramfreq.h"
#include "model/param/paramfreqmisc.h"
#include "model/param/paramlimits.h"
#include "model/param/paramorders.h"
#include "model/param/paramsampling.h"
#include "model/param/paramtrigger.h"
#include "model/param/paramunit.h"
#include "text/channelnames.h"
#include "text/langtexts.h"

namespace k7700
{

namespace
{

using paramlist::Channels;
using paramlist::kNoLink;
using paramlist::Row;
using paramlist::RowSpec;
using paramlist::When;
using Conditions = DataCellTypeParam::ParamsConditions;

// Takes plain numbers, so both the DataType names and bare type numbers can stand in the list. A
// type that isn't listed gives false.
bool is_one_of(int32_t type, std::initializer_list<int32_t> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The data types whose unit may be reached by integration, and those
// measured against the speed.
bool is_integrable_type(int32_t type)
{
    // Both ends of a range count: 5 and 9 pass while 6 to 8 do not, 17 passes while 18 does not.
    // MakeUnit asks with the effective type, and the answer sets both the integration option and
    // the preferred unit.
    return (type >= 1 && type <= 5) || (type >= 9 && type <= 11) || type == 17 ||
           (type >= 19 && type <= 22) || is_one_of(type, {28, 29, 33, 52, 55, 56});
}

// One list being built.
class Builder
{
  public:
    // The conditions must not be null, since the last initializer reads through them. It reads
    // `cond` and not the parameter, which has been moved from by then; this holds only while
    // `cond` is declared before `setFlag`. The effective type is taken once here, so a builder
    // serves one state of the record and a type change needs a new one.
    Builder(DataCellTypeParam& record, std::shared_ptr<Conditions> conditions, DataType dialogType,
            std::shared_ptr<ParamDstAllChannels> allChannels)
        : rec(record), cond(std::move(conditions)), type(dialogType), effective(record.GetEffectiveType()),
          all(std::move(allChannels)), setFlag(cond->typeSet != 0)
    {
    }

    // Walks the table in order and appends to a list that may already hold the type and
    // all-channels rows. A link reads the slot of another row in `made`, so a linked row must
    // stand earlier in the table; a link to a later row finds its slot still empty.
    void AddRows(ParamList& list)
    {
        const std::vector<RowSpec>& rows = paramlist::rows_of(type);
        // Set before the loop because MakeUnit and the BandsPerInterval row look up linked rows
        // through it while they are being made.
        specs = &rows;
        // One slot for each table row, not for each list entry: link indexes count table rows, and
        // skipped rows must keep their empty slot or later links would shift.
        made.assign(rows.size(), nullptr);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowSpec& spec = rows[i];
            if (!IsMade(spec))
                continue;
            // A recorder row expands into several parameters at once, so its slot stays null and a
            // link to it gives null. The same goes for the inner list below.
            if (spec.row == Row::Recorder) {
                AddRecorder(list, spec);
                continue;
            }
            if (spec.row == Row::InnerList) {
                // The inner type gets its own run of ToParamList over the same record, with its
                // own builder and slots. Links therefore cannot cross between the outer and the
                // inner rows.
                ParamList inner = rec.ToParamList(cond, false);
                list.insert(list.end(), inner.begin(), inner.end());
                continue;
            }
            made[i] = Make(spec);
            // A row can be made and still not listed. Its parameter stays in `made`, where later
            // rows can link to it.
            if (made[i] && IsAppended(spec))
                list.push_back(made[i]);
        }
    }

  private:
    // Turns the byte offset of the table row into a pointer into the record. Nothing checks that T
    // is the type of the field at that offset, so the table's row kind and offset must agree with
    // the template argument used in Make. The pointer is good only while the record lives at the
    // same address.
    template <class T> T* Field(const RowSpec& spec) const
    {
        return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&rec) + spec.at);
    }

    // The parameter of a linked row as T, or null.
    template <class T> std::shared_ptr<T> Link(const RowSpec& spec, int which) const
    {
        // `which` is 0 or 1, as the other methods use it; the value found is an index into the
        // table of the same type.
        const int8_t index = spec.links[static_cast<std::size_t>(which)];
        if (index == kNoLink)
            return nullptr;
        // Null comes out in two more cases: the linked row was left out by its condition, or its
        // parameter is of another class than T. Callers pass the result on as it is, so a wrong
        // link shows up as a missing dependency and not as an error.
        return std::dynamic_pointer_cast<T>(made[static_cast<std::size_t>(index)]);
    }

    // The first linked row that was made.
    template <class T> std::shared_ptr<T> FirstLink(const RowSpec& spec) const
    {
        // Link 0 wins when both rows exist. This serves a row that depends on one of two
        // alternative rows, of which the table's conditions may leave out either.
        for (int which = 0; which < 2; ++which) {
            if (auto link = Link<T>(spec, which))
                return link;
        }
        return nullptr;
    }

    // A record without such a field counts as not full, so rows marked NotFull are made for it and
    // rows marked Full are not.
    bool Full() const
    {
        bool full = false;
        return rec.GetFull(full) && full;
    }

    // First of two gates: decides whether the parameter exists at all. A row refused here is also
    // lost to the rows that link to it, unlike one held back by IsAppended.
    bool IsMade(const RowSpec& spec) const
    {
        // Comes before the switch so that hidden channels drop a channel row whatever its own
        // condition says. Other rows that should vanish with the channels need ChannelsShown.
        if (spec.row == Row::Channel && cond->hideChannels)
            return false;
        const SorvuPointParams& point = rec.params.sorvuPoint;
        switch (spec.when) {
        case When::ChannelsShown:
            return !cond->hideChannels;
        case When::Full:
            return Full();
        case When::NotFull:
            return !Full();
        case When::Zoomed:
            return rec.IsZoomed();
        case When::NotZoomed:
            return !rec.IsZoomed();
        case When::NotZoomedFsSet:
            // Zero counts as not set; the test is for the exact value.
            return !rec.IsZoomed() && rec.params.spec.fs != 0.0f;
        case When::OctRangeZero:
            return rec.params.octave.octRange == 0;
        case When::SeverityFixed:
            return point.bearing_severity.type == 0;
        case When::SeverityBySpeed:
            return point.bearing_severity.type != 0;
        case When::AccelerationLimits:
            return point.diagnostic_type == 1;
        case When::VelocityLimits:
            return point.diagnostic_type != 1;
        case When::ThreePhaseModule:
            // Asks about the instrument and not the record: three phases need three AC channels on
            // one board. ThreePhases below asks for the record's own flag instead.
            return cond->acPerBoard >= 3;
        case When::ThreePhases:
            return rec.params.mcsa.threeChannels;
        // FrequencyZero and Hidden pass here on purpose: the parameter has to exist for links, and
        // IsAppended decides whether it is listed.
        case When::Always:
        case When::FrequencyZero:
        case When::Hidden:
            return true;
        }
        return true;
    }

    // Second gate, asked after the row was made: decides only whether the parameter goes into the
    // list.
    bool IsAppended(const RowSpec& spec) const
    {
        if (spec.when == When::Hidden)
            return false;
        if (spec.when == When::FrequencyZero) {
            // Exactly 0.0: any other value, a NaN too, leaves the row out.
            double frequency = 1.0;
            // A record without a frequency leaves the row out as well, since the failed call ends
            // the test before the comparison.
            return rec.GetFrequency(frequency) && frequency == 0.0;
        }
        return true;
    }

    // --------------------------------------------------------- row arguments

    std::function<double()> Duration() const
    {
        // The callback takes a plain pointer to the record and not `this`: the builder is gone
        // once ToParamList returns, while the parameters live on. Each call reads the record anew,
        // so the duration follows later edits. The record must outlive the parameter.
        DataCellTypeParam* r = &rec;
        return [r] { return r->GetRecordDuration(); };
    }

    FsSource SampleRate() const
    {
        DataCellTypeParam* r = &rec;
        // The cast cuts off a fraction, if there is one, and does not round.
        return [r] { return static_cast<int>(r->GetSampleRate()); };
    }

    // Without an overlap source the answer is yes, even for a time-synchronous record, because
    // that test comes first. With a source, the record must not be time-synchronous and the source
    // value must be 2 or less. The answer is a snapshot: a later change of the source shows only
    // in a newly built list.
    bool OverlapEditable() const
    {
        if (cond->overlapSource == nullptr)
            return true;
        if (rec.IsTimeSynchronous())
            return false;
        return *cond->overlapSource <= 2;
    }

    // The total time is offered only when the conditions carry an overlap source; otherwise
    // `totalTime` keeps the value NumAvgOptions gives it.
    NumAvgOptions AveragingOptions() const
    {
        NumAvgOptions options;
        options.alwaysNumeric = cond->optionA;
        if (cond->overlapSource != nullptr) {
            DataCellTypeParam* r = &rec;
            // Evaluated now and copied into the callback, while duration, count and overlap are
            // read from the record on each call.
            const bool overlapApplies = OverlapEditable();
            options.totalTime = [r, overlapApplies] {
                const double duration = r->GetRecordDuration();
                // Preset to 1 for a record without an average count.
                uint32_t count = 1;
                r->GetAvgnum(count);
                // A stored 0 is raised to 1, or the formula below would subtract a whole record
                // from the total.
                count = std::max<uint32_t>(count, 1);
                // Stays 0 when overlap does not apply, so the records are counted end to end
                // whatever the field holds.
                uint8_t overlap = 0;
                if (overlapApplies)
                    r->GetOverlap(overlap);
                // The first record counts in full, each further one only by its part that does not
                // overlap. With 2 s, 4 averages and 50 % overlap this is 2 + 2 * 0.5 * 3 = 5 s;
                // without overlap it is 8 s.
                return duration + duration * (100.0 - overlap) / 100.0 * (static_cast<double>(count) - 1.0);
            };
        }
        return options;
    }

    // The list selector is fixed at build time, the lowest speed is worked out on each call. Two
    // or more channels with a type set of 0 give selector 0 whatever the type; only after that
    // does the effective type choose between 2 and 1.
    OrdSpecFmaxOptions OrderLowpassOptions() const
    {
        OrdSpecFmaxOptions options;
        if (cond->typeSet == 0 && rec.GetChannelCount() >= 2)
            options.listSelector = 0;
        else
            options.listSelector =
                is_one_of(effective, {DT_ORDER_SPECTRUM, DT_ORDER_TIME, DT_ORDER_ANALYZER}) ? 2 : 1;
        DataCellTypeParam* r = &rec;
        // A shared copy, so the conditions stay alive as long as the callback does. The record is
        // held by plain pointer only.
        std::shared_ptr<Conditions> c = cond;
        options.lowSpeedSource = [r, c] {
            // The lowest speed when the conditions list no speed channel.
            double speed = 0.5;
            if (!c->speedChannels.empty()) {
                const int16_t group = r->GetFirstGroup();
                // A negative group, or one past the end, falls back to the first speed channel.
                // Entry 0 exists because the empty list was ruled out above.
                const std::size_t index =
                    group < 0 || static_cast<std::size_t>(group) >= c->speedChannels.size() ? 0 : group;
                speed = c->speedChannels[index].minSpeedHz;
            }
            // Without a divisor there is no rate-bound speed.
            if (c->speedDivisor == 0)
                return speed;
            // The speed that the sample rate still allows: 2560 * 16 / 65536 = 0.625. Against a
            // channel minimum of 0.5 the result is 0.625, against 1.0 it stays 1.0.
            const double byRate =
                static_cast<double>(r->GetSampleRate()) * r->GetOrderResolution() / c->speedDivisor;
            return std::max(speed, byRate);
        };
        return options;
    }

    // Supplies the order that the resolution can really hit, as a whole multiple of 1 /
    // resolution. A result of 0.0 means there is none to give.
    OrderOptions NearestOrder() const
    {
        DataCellTypeParam* r = &rec;
        OrderOptions options;
        options.nearest = [r] {
            const DataType t = r->GetEffectiveType();
            // Preset to a value other than 0, so only a frequency really read as 0 can pass the
            // test below.
            double frequency = 1.0;
            const float* order = r->GetOrder();
            const uint32_t* resolution = r->GetResolution();
            // Only the two types that carry an order beside a frequency get an answer, and only
            // while the frequency is 0. The null tests come before the pointers are read, and the
            // test for a resolution of 0 guards the division in the return.
            if ((t != DT_APS && t != DT_PHASE_SHIFT) || !r->GetFrequency(frequency) || frequency != 0.0 ||
                order == nullptr || resolution == nullptr || *resolution == 0)
                return 0.0;
            // With resolution 8 and order 1.3, a product rounded to 10 gives 10 / 8 = 1.25.
            return static_cast<double>(round_mul(*resolution, *order)) / static_cast<double>(*resolution);
        };
        return options;
    }

    // The sensor unit of an entry, when the entry exists and its sensor
    // keeps its own unit.
    template <class Entry> static const Unit* SensorUnit(const std::vector<Entry>& list, uint8_t channel)
    {
        // The pointer leads into the list itself, so it is good only while that list lives and is
        // not resized. Null stands for a channel number past the end.
        return channel < list.size() ? &list[channel].unit : nullptr;
    }

    // The table's `arg` chooses the family of units; the linked rows tell which channels' sensors
    // matter. Channel numbers are read while the list is built, so a changed channel affects the
    // sensor units only in a new list.
    std::shared_ptr<Param> MakeUnit(const RowSpec& spec)
    {
        const int32_t kind = spec.arg;
        UnitParamSetup setup;
        setup.unitSystem = cond->unitSystem;
        const bool integrable = is_integrable_type(effective);
        const bool imperial = cond->unitSystem == SYSTEM_IMPERIAL;
        std::vector<uint8_t> channels;
        for (int which = 0; which < 2; ++which) {
            const int8_t link = spec.links[static_cast<std::size_t>(which)];
            // Reads the channel number straight from the record at the linked row's offset and
            // does not ask `made`. That way the unit still knows its sensor when the channel rows
            // are hidden. A linked row must therefore stand over a uint8_t field.
            if (link != kNoLink)
                channels.push_back(*Field<uint8_t>((*specs)[static_cast<std::size_t>(link)]));
        }
        switch (kind) {
        case 1:
            setup.family = 1;
            if (spec.channels == Channels::DcFirstTwice) {
                if (!channels.empty()) {
                    const Unit* dc = SensorUnit(cond->dcChannels, channels.front());
                    // One DC sensor stands for both entries, so the setup has two sensors although
                    // the row has one channel.
                    setup.sensorUnits = {dc, dc};
                }
            } else {
                for (const uint8_t channel : channels) {
                    // A channel past the end, or a sensor that doesn't use its own unit, adds a
                    // null and is not skipped. This keeps the entries in step with the channels.
                    const bool own =
                        channel < cond->acChannels.size() && cond->acChannels[channel].UsesOwnUnit();
                    setup.sensorUnits.push_back(own ? &cond->acChannels[channel].unit : nullptr);
                }
                // The order types may also differentiate (a displacement
                // probe shown in velocity or acceleration).
                setup.allowIntegration = integrable;
                setup.allowDerivation = allows_derivation(effective);
            }
            // Two linked channels, or the doubled DC sensor, prefer displacement: um, or mil in
            // the imperial system. A single channel of an integrable type prefers velocity: mm/s
            // or ips. In the remaining cases the preferred unit stays as UnitParamSetup has it.
            if (spec.links[1] != kNoLink || spec.channels == Channels::DcFirstTwice)
                setup.preferred = imperial ? units::mil : units::um;
            else if (integrable)
                setup.preferred = imperial ? units::ips : units::mm_s;
            break;
        case 2:
            setup.family = 2;
            if (!channels.empty())
                setup.sensorUnits = {SensorUnit(cond->dcChannels, channels.front())};
            // Voltage is allowed, and preferred, for this kind alone; the sensor's unit comes from
            // the DC list without asking whether it uses its own.
            setup.allowVoltage = true;
            setup.preferred = units::mV;
            break;
        case 3:
            setup.family = 3;
            // The speed unit comes from the conditions directly and does not depend on metric or
            // imperial.
            setup.preferred = cond->speedUnit;
            break;
        case 4:
        case 5:
            setup.family = kind;
            // The range test must come before the sensor is read. If a test fails, the sensor list
            // stays empty; it gets no null entry as in kind 1.
            if (!channels.empty() && channels.front() < cond->acChannels.size() &&
                cond->acChannels[channels.front()].UsesOwnUnit())
                setup.sensorUnits = {&cond->acChannels[channels.front()].unit};
            setup.preferred = kind == 4 ? units::Pa : units::gAcc;
            break;
        default:
            setup.family = 0;
            break;
        }
        return std::make_shared<ParamDstUnit>(Field<Unit>(spec), setup);
    }

    // The sensor of an AC channel of the instrument; null without it.
    ParamDstPhaseChannel::SensorSource AcSensor() const
    {
        // Looks the sensor up at call time, so it answers for whatever channel number is passed
        // then. Holding the shared conditions keeps the list behind the returned pointer alive.
        std::shared_ptr<Conditions> c = cond;
        return [c](uint8_t channel) {
            return channel < c->acChannels.size() ? &c->acChannels[channel] : nullptr;
        };
    }

    // Where the motor's line frequency is detected: the first phase's
    // channel, or what is wrong with it.
    std::function<CString()> LineDetectedFrom() const
    {
        // The text is built on each call from the channel then set in the record, so it follows a
        // change of the first phase. A non-empty problem text takes the place of the normal one.
        DataCellTypeParam* r = &rec;
        ParamDstPhaseChannel::SensorSource sensor = AcSensor();
        return [r, sensor] {
            const uint8_t channel = r->params.mcsa.channel;
            const CString problem = phase_channel_text(sensor(channel));
            if (!problem.IsEmpty())
                return problem;
            return CString(lang::MCADlg::from()) + L" " + ChannelName(channel);
        };
    }

    // The row's `channels` value selects which of the instrument's lists bounds the number; the
    // effective type then selects the parameter class.
    std::shared_ptr<Param> MakeChannel(const RowSpec& spec)
    {
        ChannelDescription description;
        description.kind = spec.arg;
        // Turns a count into the highest channel number: 4 channels give 3. An empty list gives 0,
        // where a plain subtraction would wrap around to a huge value.
        auto bound = [](std::size_t count) { return static_cast<uint8_t>(count > 0 ? count - 1 : 0); };
        switch (spec.channels) {
        case Channels::Dc:
            description.maxChannel = bound(cond->dcChannels.size());
            description.channelsPerBoard = cond->dcPerBoard;
            break;
        case Channels::Speed:
            description.maxChannel = bound(cond->speedChannels.size());
            description.channelsPerBoard = cond->speedPerBoard;
            break;
        case Channels::Binary:
            // Binary channels have a fixed range of 0 to 7; the conditions are not asked.
            description.maxChannel = 7;
            description.channelsPerBoard = 1;
            break;
        // AC and the remaining kinds, DcFirstTwice among them, end up here.
        default:
            description.maxChannel = bound(cond->acChannels.size());
            description.channelsPerBoard = cond->acPerBoard;
            break;
        }
        // The phase channels are not tied to the all-channels parameter, in step with ToParamList,
        // which makes none for this type. They get the sensor lookup instead.
        if (effective == DT_MCSA)
            return std::make_shared<ParamDstPhaseChannel>(Field<uint8_t>(spec), description,
                                                          Link<ParamDstChannel>(spec, 0), AcSensor());
        // `all` is null when ToParamList offered no all-channels row.
        return std::make_shared<ParamDstChannel>(Field<uint8_t>(spec), description, nullptr, all,
                                                 Link<ParamDstChannel>(spec, 0), nullptr, 0);
    }

    // Maps a row kind to its parameter class and the type of its field. Each Field type here must
    // match what the table's offset points at, and each Link type must match the class made for
    // the linked row. Null means there is nothing to list, and AddRows checks for it.
    std::shared_ptr<Param> Make(const RowSpec& spec)
    {
        const DisplayPrecision& format = cond->numberFormat;
        const FreqDisplayUnit& freq = cond->frequencyDisplay;
        const bool optA = cond->optionA;
        switch (spec.row) {
        case Row::Channel:
            return MakeChannel(spec);
        case Row::Unit:
            return MakeUnit(spec);
        case Row::DetectType:
            return std::make_shared<ParamDstDetectType>(Field<DetectTypes>(spec));
        case Row::Component:
            return std::make_shared<ParamDstComponent>(Field<Component>(spec),
                                                       Link<ParamDstDetectType>(spec, 0));
        // The two sorts of band limits depend on different things: Highpass, HighpassEnv and
        // HighpassZokt link to a unit, the lowpass rows with a link to a float parameter. A link
        // of the wrong sort comes out as null.
        case Row::Highpass:
            return std::make_shared<ParamDstHighpass>(Field<float>(spec), format, freq, optA,
                                                      Link<ParamDstTemplate<Unit>>(spec, 0));
        case Row::HighpassEnv:
            return std::make_shared<ParamDstHighpassEnv>(Field<float>(spec), format, freq, optA,
                                                         Link<ParamDstTemplate<Unit>>(spec, 0));
        case Row::HighpassZokt:
            return std::make_shared<ParamDstHighpassZokt>(Field<float>(spec), format, freq, optA,
                                                          Link<ParamDstTemplate<Unit>>(spec, 0));
        case Row::HighpassVfd:
            return std::make_shared<ParamDstHighpassVfdBearing>(Field<float>(spec), format, freq, optA,
                                                                nullptr);
        case Row::Lowpass:
            return std::make_shared<ParamDstLowpass>(Field<float>(spec), format, freq, optA,
                                                     Link<ParamDstTemplate<float>>(spec, 0), cond->optionC);
        // The sample rate goes in as a callback, not as a number, so the row sees the rate of the
        // record as it is when asked.
        case Row::LowpassEnv:
            return std::make_shared<ParamDstLowpassEnv>(Field<float>(spec), format, freq, optA,
                                                        Link<ParamDstTemplate<float>>(spec, 0), cond->optionC,
                                                        SampleRate());
        case Row::LowpassVfd:
            return std::make_shared<ParamDstLowpassVfdBearing>(
                Field<float>(spec), format, freq, optA, Link<ParamDstTemplate<float>>(spec, 0), SampleRate());
        case Row::LowpassOrdSpec:
            return std::make_shared<ParamDstLowpassOrdSpec>(Field<float>(spec), format, freq, optA,
                                                            cond->orderDisplay, OrderLowpassOptions());
        case Row::Range:
            return std::make_shared<ParamDstRange>(Field<float>(spec), format, freq, optA,
                                                   Link<ParamDstTemplate<float>>(spec, 0), SampleRate());
        case Row::RangeEnv:
            return std::make_shared<ParamDstRangeEnv>(Field<float>(spec), format, freq, optA, nullptr);
        case Row::RangeTolerateUser:
            return std::make_shared<ParamDstRangeTolerateUser>(
                Field<float>(spec), format, freq, optA, Link<ParamDstTemplate<float>>(spec, 0), SampleRate());
        // The two sample rate rows take their option from the table's `arg`, where the band limits
        // take it from the conditions.
        case Row::Fs:
            return std::make_shared<ParamDstFs>(Field<float>(spec), format, freq, spec.arg != 0,
                                                Link<ParamDstTemplate<float>>(spec, 0));
        case Row::FsZokt:
            return std::make_shared<ParamDstFsZokt>(Field<float>(spec), format, freq, spec.arg != 0);
        case Row::CenterFreq: {
            DataCellTypeParam* r = &rec;
            return std::make_shared<ParamDstCenterFreq>(Field<float>(spec), format, freq,
                                                        [r] { return r->GetZoomCenter(); });
        }
        case Row::ZoomSpectrum:
            return std::make_shared<ParamDstZoomSpectrum>(Field<bool>(spec), setFlag);
        case Row::FullSpectrum:
            return std::make_shared<ParamDstFullSpectrum>(Field<bool>(spec), setFlag);
        case Row::Window:
            return std::make_shared<ParamDstWindow>(Field<SpecWindowParams>(spec), format, Duration());
        // Depends on the first of its linked float rows that was made. The duration comes as a
        // callback because it can change with other fields of the record.
        case Row::Lines: {
            LinesOptions options;
            options.listSelector = setFlag ? 1 : 0;
            options.durationSource = Duration();
            return std::make_shared<ParamDstLines>(Field<int32_t>(spec), options,
                                                   FirstLink<ParamDstTemplate<float>>(spec));
        }
        case Row::LinesOrdSpec:
            return std::make_shared<ParamDstLinesOrdSpec>(Field<int32_t>(spec));
        case Row::TrigControl:
            return std::make_shared<ParamDstTrigControl>(Field<bool>(spec), setFlag);
        case Row::NumSamples: {
            NumSamplesOptions options;
            options.listSelector = setFlag ? 1 : 0;
            options.durationSource = Duration();
            // A value of the user's own needs a nonzero type set and an effective type outside
            // this list.
            options.userValue = setFlag && !is_one_of(effective, {2, 3, 7, 8, 14, 17, 33});
            return std::make_shared<ParamDstNumSamples>(Field<int32_t>(spec), options,
                                                        Link<ParamDstTemplate<bool>>(spec, 0));
        }
        case Row::StatAvg:
            return std::make_shared<ParamDstStatAvg>(Field<StatAveragingTypes>(spec));
        case Row::SpecAvg:
            return std::make_shared<ParamDstSpecAvg>(Field<SpecAveragingTypes>(spec), cond->specAvgOption);
        case Row::SpecAvgEx:
            return std::make_shared<ParamDstSpecAvgEx>(Field<SpecAveragingTypesEx>(spec),
                                                       cond->specAvgOption);
        // The options carry the total time callback from AveragingOptions; the link makes the
        // count aware of the trigger control row, if that was made.
        case Row::NumAvg:
            return std::make_shared<ParamDstNumAvg>(Field<uint32_t>(spec), AveragingOptions(),
                                                    Link<ParamDstTrigControl>(spec, 0));
        case Row::Overlap:
            return std::make_shared<ParamDstOverlap>(Field<uint8_t>(spec), OverlapEditable());
        case Row::Frequency:
            return std::make_shared<ParamDstFrequency>(Field<double>(spec), format, freq);
        case Row::Order:
            return std::make_shared<ParamDstOrder>(Field<float>(spec), format, NearestOrder());
        case Row::Orders:
            return std::make_shared<ParamDstOrders>(Field<OrdersParam>(spec));
        case Row::NumOrders: {
            DataCellTypeParam* r = &rec;
            NumOrdersOptions options;
            options.revolutions = [r] { return r->GetOrderResolution(); };
            return std::make_shared<ParamDstNumOrders>(Field<float>(spec), format, options,
                                                       Link<ParamDstTemplate<int32_t>>(spec, 0));
        }
        // The order step is handed over after construction, again as a callback into the record,
        // so the row reads the current step. ResolutionOrders does the same.
        case Row::ResolutionAps: {
            auto row = std::make_shared<ParamDstResolutionAps>(Field<uint32_t>(spec),
                                                               Link<ParamDstUFloatTempl<float>>(spec, 0),
                                                               Link<ParamDstFrequency>(spec, 1));
            row->SetStepSource([r = &rec] { return r->GetOrderStep(); });
            return row;
        }
        case Row::ResolutionOrders: {
            auto row = std::make_shared<ParamDstResolutionOrders>(
                Field<uint32_t>(spec), Link<ParamDstTemplate<OrdersParam>>(spec, 0));
            row->SetStepSource([r = &rec] { return r->GetOrderStep(); });
            return row;
        }
        case Row::FrespResult:
            return std::make_shared<ParamDstFrespResult>(Field<FrespResult>(spec));
        case Row::OctResolution:
            return std::make_shared<ParamDstOctResolution>(Field<OctResolutions>(spec));
        // Passes an address inside the conditions and no copy, so the conditions must live for as
        // long as the parameter uses it.
        case Row::OctRange:
            return std::make_shared<ParamDstOctRange>(Field<OctRanges>(spec), &cond->frequencyDisplay);
        case Row::OctWeighting:
            return std::make_shared<ParamDstOctWeighting>(Field<OctWeightings>(spec));
        case Row::Time:
            return std::make_shared<ParamDstTime>(Field<int32_t>(spec));
        case Row::MachineId:
            return std::make_shared<ParamDstMachineId>(Field<uint32_t>(spec));
        case Row::MachinePartId:
            return std::make_shared<ParamDstMachinePartId>(Field<uint32_t>(spec));
        case Row::PointDirection:
            return std::make_shared<ParamDstPointDirection>(Field<PointDirection>(spec));
        case Row::Warning:
            return std::make_shared<ParamDstWarning>(Field<double>(spec), format);
        case Row::Danger:
            return std::make_shared<ParamDstDanger>(Field<double>(spec), format);
        case Row::Ref100:
            return std::make_shared<ParamDstRef100>(Field<double>(spec), format);
        case Row::SeverityType:
            return std::make_shared<ParamDstSeverityType>(Field<SeverityType>(spec));
        case Row::Multiplier64:
            return std::make_shared<ParamDstMultiplier64>(Field<double>(spec), format);
        case Row::Treshold:
            // Stored in g or mm/s, shown in the units of the conditions.
            if (spec.arg != 0)
                return std::make_shared<ParamDstTreshold>(Field<float>(spec), format, units::gAcc,
                                                          cond->accelerationUnit);
            return std::make_shared<ParamDstTreshold>(Field<float>(spec), format, units::mm_s,
                                                      cond->velocityUnit);
        case Row::VelFmin:
            return std::make_shared<ParamDstVelFmin>(Field<float>(spec), format, freq, optA, nullptr);
        case Row::AccFmin:
            return std::make_shared<ParamDstAccFmin>(Field<float>(spec), format, freq, optA, nullptr);
        case Row::VelLimitsMultiplier:
            return std::make_shared<ParamDstVelLimitsMultiplier>(Field<float>(spec), format);
        case Row::AccLimitsMultiplier:
            return std::make_shared<ParamDstAccLimitsMultiplier>(Field<float>(spec), format);
        case Row::DurationSeconds:
            return std::make_shared<ParamDstDurationSeconds>(Field<uint32_t>(spec));
        case Row::DensityInterval:
            return std::make_shared<ParamDstDensityInterval>(Field<DensityInterval>(spec));
        // Reads the interval from the record through the linked row's offset, not through its
        // parameter. The link is used as an index without a test for kNoLink, so the table must
        // give this row a link 0.
        case Row::BandsPerInterval:
            return std::make_shared<ParamDstBandsPerInterval>(
                Field<uint32_t>(spec),
                Field<const DensityInterval>((*specs)[static_cast<std::size_t>(spec.links[0])]));
        case Row::ThreePhases:
            return std::make_shared<ParamDstThreePhases>(Field<bool>(spec));
        case Row::Poles:
            return std::make_shared<ParamDstPoles>(Field<uint16_t>(spec));
        case Row::RotorBars:
            return std::make_shared<ParamDstRotorBars>(Field<uint16_t>(spec));
        case Row::LineFrequency:
            return std::make_shared<ParamDstLineFrequency>(Field<float>(spec), LineDetectedFrom());
        case Row::SpeedFrequency:
            return std::make_shared<ParamDstSpeedFrequency>(Field<float>(spec));
        // AddRows handles these two before it calls Make; they stand here so that the switch names
        // them.
        case Row::Recorder:
        case Row::InnerList:
            break;
        }
        return nullptr;
    }

    // The recorder parameters build their own rows; only their limits come from the conditions.
    void AddRecorder(ParamList& list, const RowSpec& spec)
    {
        RecorderLimits limits;
        cond->GetRecorderLimits(limits);
        // Set after the limits were fetched, so that the fetch cannot overwrite it.
        limits.minutesRows = true;
        ParamList rows = Field<RecorderParams>(spec)->ToParamList(limits);
        list.insert(list.end(), rows.begin(), rows.end());
    }

    // The record being described, not a copy: the parameters edit its fields in place.
    DataCellTypeParam& rec;
    std::shared_ptr<Conditions> cond;
    // Chooses the row table: the record's own type, or the inner type for an inner list.
    // `effective` chooses options within the rows.
    DataType type;
    DataType effective;
    std::shared_ptr<ParamDstAllChannels> all;
    bool setFlag;
    // Null until AddRows has set it, so the Make methods can't be used before that.
    const std::vector<RowSpec>* specs = nullptr;
    // Parallel to the table: null for a row that was left out, not yet reached or expanded into
    // several.
    std::vector<std::shared_ptr<Param>> made;
};

// Repair never throws; every row of the list gets its turn.
void repair_all(const ParamList& list)
{
    // Works in list order, so a row linked to an earlier one meets its repaired value. Parameters
    // made only for links are not in the list and are not repaired here.
    for (const auto& param : list)
        param->Repair();
}

} // namespace

// Puts the list together from top to bottom: type, manual entry, all channels, then the table
// rows. The parameters and callbacks point into this record, so it must neither move nor die while
// the list is in use. `conditions` must not be null. With `outer` clear, the list describes the
// inner type.
ParamList DataCellTypeParam::ToParamList(std::shared_ptr<ParamsConditions> conditions, bool outer)
{
    const DataType dialogType = outer ? dataType : innerType;
    ParamList list;

    // Hiding applies to the outer type only; an inner list shows its type row regardless.
    if (!(outer && conditions->hideDataType)) {
        DataTypeSetup setup;
        if (outer) {
            setup.category = conditions->typeSet;
            setup.infoText = conditions->typeSetText;
            setup.shortTexts = conditions->typeSetOption;
        } else {
            setup.category = dataType == DT_DENSITY ? 5 : 6;
        }
        setup.offerable = conditions->typeSupported;
        DataType* field = outer ? &dataType : &innerType;
        // Captures the record by plain pointer and the conditions by shared pointer, so the
        // conditions stay alive with the type row.
        auto callback = [this, conditions, outer](const DataType& value, const DataType&) {
            return OnTypeChanging(value, conditions, outer);
        };
        list.push_back(std::make_shared<ParamDstDataType>(field, setup, callback));
    }

    // A DC record gets this row even when it was measured, so that it can be switched to manual
    // entry. A measured one goes on to the rows below, a manual one ends at the return.
    if (IsManualEntry() || dialogType == DT_DC) {
        auto callback = [this, conditions](const KR7_Subtype&, const KR7_Subtype&) {
            return OnSubtypeChanging(conditions);
        };
        list.push_back(std::make_shared<ParamDstManualEntry>(&subtype, callback));
        if (IsManualEntry()) {
            // A record without a unit gets no unit row; the list then ends with the manual entry.
            if (Unit* unit = GetUnit()) {
                UnitParamSetup setup;
                setup.family = 0;
                setup.unitSystem = conditions->unitSystem;
                list.push_back(std::make_shared<ParamDstUnit>(unit, setup));
            }
            return list;
        }
    }

    // Below the manual entry: a value typed in by hand is no measurement of
    // every channel.
    std::shared_ptr<ParamDstAllChannels> allChannels;
    const DataType effective = GetEffectiveType();
    // The row needs a target in the conditions, visible channels and a record that has a channel.
    // Speed is left out when there is at most one speed channel, since there is nothing to choose
    // from.
    if (conditions->allChannels != nullptr && !conditions->hideChannels && GetChannel() != nullptr &&
        effective != DT_MCSA && !(dialogType == DT_SPEED && conditions->speedChannels.size() <= 1)) {
        // Made before the builder, because MakeChannel hands it to the channel parameters; this
        // also places it above them.
        allChannels = std::make_shared<ParamDstAllChannels>(conditions->allChannels);
        list.push_back(allChannels);
    }

    Builder builder(*this, conditions, dialogType, allChannels);
    builder.AddRows(list);
    return list;
}

// The type must be set first: the rows depend on it, so a list built earlier would repair the
// fields of the former type. A fresh list then brings each listed field into its limits. It
// returns false after storing the type through SetType, while OnSubtypeChanging stores nothing and
// returns true.
bool DataCellTypeParam::OnTypeChanging(DataType newType, std::shared_ptr<ParamsConditions> conditions,
                                       bool outer)
{
    SetType(newType, conditions->unitSystem, outer);
    repair_all(ToParamList(conditions, outer));
    return false;
}

// Repairs through the outer list even when the change concerns only the subtype. The list follows
// the record as it stands at the call, so a manual entry has just its few rows repaired.
bool DataCellTypeParam::OnSubtypeChanging(std::shared_ptr<ParamsConditions> conditions)
{
    repair_all(ToParamList(conditions, true));
    return true;
}

// Not const, because the list needs writable fields of this record.
bool DataCellTypeParam::CheckParams(std::shared_ptr<ParamsConditions> conditions,
                                    std::vector<CString>* messages)
{
    return check_param_rows(ToParamList(std::move(conditions), true), messages);
}

bool DataCellTypeParam::CheckParams(std::shared_ptr<ParamsConditions> conditions,
                                    std::vector<CString>* messages) const
{
    // The list needs a writable record, so the check runs on a copy and whatever it changes there
    // is dropped. The copy isn't const, so the call below picks the other overload and does not
    // recurse.
    DataCellTypeParam copy = *this;
    return copy.CheckParams(std::move(conditions), messages);
}

// Asks for the record's own type, not the effective one: a density or min/max record is never a
// standard band, even with a wideband inside.
bool DataCellTypeParam::IsStandardBand() const
{
    if (dataType != DT_WIDEBAND)
        return false;
    const WidebandParams& w = params.wideband;
    if (w.detectType != DETECT_RMS && w.detectType != DETECT_SCALED_0P && w.detectType != DETECT_SCALED_PP)
        return false;
    switch (w.unit.GetQuantityClass()) {
    case QUANTITY_VELOCITY:
        // The lower limit may be less than 10, but the upper one must be exactly 1000: 2 to 1000
        // passes, 10 to 3200 does not.
        return w.fmin <= 10.0f && w.fmax == 1000.0f;
    case QUANTITY_ACCELERATION:
        // Both limits are minimums here: 500 to 16000 and 1000 to 20000 pass, 500 to 12800 does
        // not.
        return w.fmin >= 500.0f && w.fmax >= 16000.0f;
    default:
        return false;
    }
}

// Returns the matches in list order, or an empty vector. The results share ownership with the
// list, but they still point into the record.
std::vector<std::shared_ptr<Param>> find_params_by_key(const ParamList& list, const CString& key)
{
    std::vector<std::shared_ptr<Param>> found;
    CString text;
    for (const auto& param : list) {
        // The key is asked only of applicable parameters, and visibility only once the key fits.
        // `text` is a buffer reused for each key.
        if (param->IsApplicable() && param->GetKey(text) == key && param->IsVisible())
            found.push_back(param);
    }
    return found;
}

// Same tests as above, but it stops at the first match; with several, the order of the list
// decides. Null when nothing matches.
std::shared_ptr<Param> find_param_by_key(const ParamList& list, const CString& key)
{
    CString text;
    for (const auto& param : list) {
        if (param->IsApplicable() && param->GetKey(text) == key && param->IsVisible())
            return param;
    }
    return nullptr;
}

// Identifies a parameter by the address of its field. It must therefore have been built over this
// very record: one built over a copy has other addresses and gives 0.
int32_t param_row_id(const DataCellTypeParam& record, const Param& param)
{
    const void* field = param.GetField();
    // The upper limit of the order types is a parameter of its own ("Fmax").
    if (field == nullptr || field == record.GetOrderFmax())
        return 0;
    // May be null for a type without a window, hence the tests before the member addresses are
    // taken in the table. The second window is treated alike.
    const SpecWindowParams* window = record.GetWindow();
    const SpecWindowParams* window2 = record.GetWindow2();
    // The row of each field, as the record's accessors reach it; a field the
    // record's type lacks is null and matches nothing.
    const std::pair<int32_t, const void*> rows[] = {
        {1, &record.dataType},
        {2, record.dataType == DT_DENSITY || record.dataType == DT_MIN_MAX ? &record.innerType : nullptr},
        {3, record.GetDuration()},
        {5, record.GetDetectType()},
        {7, record.GetChannel()},
        {8, record.GetChannel2()},
        {9, record.GetChannel3()},
        {11, record.GetFmin()},
        {12, record.GetZoktFmin()},
        {13, record.GetEnvFmin()},
        {15, record.GetFmax()},
        {16, record.GetEnvFmax()},
        {17, record.GetEnvRange()},
        {18, record.GetZoomFlag()},
        {19, record.GetCenterFreq()},
        {20, record.GetZoktFs()},
        {21, record.GetSamples()},
        {22, record.GetLines()},
        {23, record.GetSpecAvgType()},
        {24, record.GetSpecAvgTypeEx()},
        {25, record.GetStatAvgType()},
        {26, record.GetAvgnum()},
        {27, record.GetOverlap()},
        {28, record.GetUnit()},
        {29, record.GetOrders()},
        {30, record.GetNumOrders()},
        {31, record.GetOrder()},
        {32, record.GetResolution()},
        {33, record.GetFrespResult()},
        {34, window != nullptr ? &window->type : nullptr},
        {35, window != nullptr ? &window->shift_ms : nullptr},
        {36, window != nullptr ? &window->length_ms : nullptr},
        {37, window2 != nullptr ? &window2->type : nullptr},
        {38, window2 != nullptr ? &window2->shift_ms : nullptr},
        {39, window2 != nullptr ? &window2->length_ms : nullptr},
        {40, record.GetTriggerControl()},
        {41, &record.subtype},
        {43, record.GetOctResolution()},
        {44, record.GetOctRange()},
        {45, record.GetOctWeighting()},
        {46, record.GetTime()},
        {47, record.GetFrequency()},
        {48, record.GetFull()},
        {51, record.GetMcsaCount1()},
        {52, record.GetMcsaCount2()},
        {53, record.GetMcsaValue1()},
        {54, record.GetMcsaValue2()},
        {55, record.GetMcsaThreeChannels()},
        {56, record.GetVelFmin()},
        {57, record.GetAccFmin()},
        {58, record.GetVelLimitsMultiplier()},
        {59, record.GetAccLimitsMultiplier()},
        {60, record.GetDensityInterval()},
        {61, record.GetDensityBands()},
        {62, record.GetFs()},
    };
    // The first match wins. Were GetZoktFs and GetFs to lead to the same field, the result would
    // be 20 and not 62, so the order of the table matters. Types are not compared, so a struct and
    // its first member count as the same field.
    for (const auto& [row, at] : rows)
        if (at != nullptr && at == field)
            return row;
    // No row has the number 0, so callers can tell an unknown field from a found one.
    return 0;
}

} // namespace k7700
