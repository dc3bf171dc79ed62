// The rows of every data type's parameter list, in list order. A link names
// an earlier row of the same table by its index.

#include "model/celltype/paramlist_table.h"

#include <cstddef>
#include <map>

#include "model/celltype/datacelltype.h"

namespace k7700::paramlist
{

namespace
{

// The offset of a field of the record.
#define AT(field) static_cast<uint16_t>(offsetof(DataCellTypeParam, field))

using L = std::array<int8_t, 2>;
// Says that a row follows no other row. It has to be spelled out when a later field such as the
// condition is given, because a RowSpec is filled by position and the links come before the
// condition.
constexpr L none{kNoLink, kNoLink};
// Builds the link pair of a row. to(3) gives {3, kNoLink} and to(0, 1) links to two rows. The
// position within the pair is kept, so to(kNoLink, 3) leaves the first slot empty and fills the
// second. Indexes are int8_t, which caps a linkable row at 127.
constexpr L to(int8_t a, int8_t b = kNoLink)
{
    return {a, b};
}

// The role of a channel row.
constexpr int8_t kSingle = 0;
// In these tables a kFirst row stands at index 0 and is paired with a kSecond row that links back
// to it. Channels without such a pairing use kSingle, even when a type has several, as the
// motor-current phases do.
constexpr int8_t kFirst = 1;
// The partner of a kFirst row. It edits channel2 and carries to(0), so moving the first channel
// away from index 0 means changing this link too.
constexpr int8_t kSecond = 2;
// Used with kOutput by the frequency response, where the two channels are not interchangeable:
// channel is the input and channel2 the output.
constexpr int8_t kInput = 3;
constexpr int8_t kOutput = 4;

using R = Row;
using W = When;
using C = Channels;

// clang-format off
std::map<int32_t, std::vector<RowSpec>> make_tables()
{
    // Each entry reads: row kind, field offset, a number whose meaning depends on the kind (the
    // role, for a channel row), channel source, links, condition. Trailing fields left out take
    // the defaults of RowSpec. Links are plain indexes, so inserting, removing or moving a row
    // means renumbering the links to the rows behind it in that table.
    std::map<int32_t, std::vector<RowSpec>> t;

    // The links form a chain that skips the detector row: channel 0, unit 1, high-pass 3, low-pass
    // 4, sampling rate 5. The sample count, row 7, hangs on the trigger control, row 6, instead.
    // The averaging rows stand alone.
    t[DT_WIDEBAND] = {
        {R::Channel, AT(params.wideband.channel), kSingle},
        {R::Unit, AT(params.wideband.unit), 1, C::Ac, to(0)},
        {R::DetectType, AT(params.wideband.detectType)},
        {R::Highpass, AT(params.wideband.fmin), 0, C::Ac, to(1)},
        {R::Lowpass, AT(params.wideband.fmax), 0, C::Ac, to(3)},
        {R::Fs, AT(params.wideband.fs), 0, C::Ac, to(4)},
        {R::TrigControl, AT(params.wideband.triggerControl)},
        {R::NumSamples, AT(params.wideband.samples), 0, C::Ac, to(6)},
        {R::StatAvg, AT(params.wideband.statAvgType)},
        {R::NumAvg, AT(params.wideband.avgnum)},
    };
    // Without a detector row the filter chain is unbroken, rows 0 to 4. Both the sample count and
    // the number of averages link to the trigger control, row 5, whereas the wideband table leaves
    // its number of averages unlinked.
    t[DT_TIME] = {
        {R::Channel, AT(params.time.channel), kSingle},
        {R::Unit, AT(params.time.unit), 1, C::Ac, to(0)},
        {R::Highpass, AT(params.time.fmin), 0, C::Ac, to(1)},
        {R::Lowpass, AT(params.time.fmax), 0, C::Ac, to(2)},
        {R::Fs, AT(params.time.fs), 1, C::Ac, to(3)},
        {R::TrigControl, AT(params.time.triggerControl)},
        {R::NumSamples, AT(params.time.samples), 0, C::Ac, to(5)},
        {R::NumAvg, AT(params.time.avgnum), 0, C::Ac, to(5)},
    };
    // The unit links to both channels, rows 0 and 1, since one unit serves the pair. The second
    // channel shifts the rest by one against the time signal: the filters are rows 3 and 4, and
    // the trigger control is row 6.
    t[DT_ORBIT] = {
        {R::Channel, AT(params.orbit.channel), kFirst},
        {R::Channel, AT(params.orbit.channel2), kSecond, C::Ac, to(0)},
        {R::Unit, AT(params.orbit.unit), 1, C::Ac, to(0, 1)},
        {R::Highpass, AT(params.orbit.fmin), 0, C::Ac, to(2)},
        {R::Lowpass, AT(params.orbit.fmax), 0, C::Ac, to(3)},
        {R::Fs, AT(params.orbit.fs), 1, C::Ac, to(4)},
        {R::TrigControl, AT(params.orbit.triggerControl)},
        {R::NumSamples, AT(params.orbit.samples), 0, C::Ac, to(6)},
        {R::NumAvg, AT(params.orbit.avgnum), 0, C::Ac, to(6)},
    };
    // Spectrum and drive-bearing spectrum: the head rows of both.
    const std::vector<RowSpec> specHead = {
        {R::Channel, AT(params.spec.channel), kFirst, C::Ac, none, W::Full},
        {R::Window, AT(params.spec.window), 0, C::Ac, none, W::Full},
        {R::Channel, AT(params.spec.channel2), kSecond, C::Ac, to(0), W::Full},
        {R::Window, AT(params.spec.window2), 0, C::Ac, none, W::Full},
        {R::Channel, AT(params.spec.channel), kSingle, C::Ac, none, W::NotFull},
        {R::Window, AT(params.spec.window), 0, C::Ac, none, W::NotFull},
        {R::Unit, AT(params.spec.unit), 1, C::Ac, to(4)},
        {R::ZoomSpectrum, AT(params.spec.truezoom), 0, C::Ac, none, W::NotFull},
        {R::CenterFreq, AT(params.spec.fcenter), 0, C::Ac, none, W::Zoomed},
        {R::Range, AT(params.spec.fmax), 0, C::Ac, none, W::Zoomed},
    };
    // These rows carry no links, so they can be appended behind a table of any length without
    // renumbering. A link added here would have to hold for both spectrum types.
    const std::vector<RowSpec> specTail = {
        {R::SpecAvgEx, AT(params.spec.avgtype)},
        {R::NumAvg, AT(params.spec.avgnum)},
        {R::Overlap, AT(params.spec.overlap)},
    };
    // Copies the ten head rows, which take indexes 0 to 9, so the first row appended below is
    // index 10. The head lists channel and window twice over the same fields, under the opposite
    // conditions Full and NotFull; both variants keep their index whichever one applies.
    t[DT_SPEC] = specHead;
    // The high-pass is row 10 and follows the unit, row 6; the user-tolerant range is row 11 and
    // follows the high-pass; the sampling rate is row 12 and follows the range. They are the
    // unzoomed counterpart of the centre frequency and range in rows 8 and 9, and both range rows
    // edit the same fmax field.
    t[DT_SPEC].insert(t[DT_SPEC].end(), {
        {R::Highpass, AT(params.spec.fmin), 0, C::Ac, to(6), W::NotZoomed},
        {R::RangeTolerateUser, AT(params.spec.fmax), 0, C::Ac, to(10), W::NotZoomed},
        {R::Fs, AT(params.spec.fs), 1, C::Ac, to(11), W::NotZoomedFsSet},
        {R::Lines, AT(params.spec.lines), 0, C::Ac, to(9, 10)},
    });
    // Lands at indexes 14 to 16, behind the ten head rows and the four rows above.
    t[DT_SPEC].insert(t[DT_SPEC].end(), specTail.begin(), specTail.end());
    // The switch for the full spectrum comes last, at index 17, although rows near the top depend
    // on that state. It belongs to this type alone of the two that share the head.
    t[DT_SPEC].push_back({R::FullSpectrum, AT(params.spec.full)});
    // Starts from the same head and edits the same params.spec fields as the plain spectrum, so a
    // change to specHead alters both types and shifts the links of both.
    t[DT_VFD_BEARING_SPEC] = specHead;
    // Unlike in the plain spectrum, the high-pass at index 10 has no link to the unit. The
    // low-pass, row 11, follows it, and the sampling rate, row 12, follows the low-pass. The line
    // count links to both upper limits, row 9 for the zoomed case and row 11 for the unzoomed one.
    t[DT_VFD_BEARING_SPEC].insert(t[DT_VFD_BEARING_SPEC].end(), {
        {R::HighpassVfd, AT(params.spec.fmin), 0, C::Ac, none, W::NotZoomed},
        {R::LowpassVfd, AT(params.spec.fmax), 0, C::Ac, to(10), W::NotZoomed},
        {R::Fs, AT(params.spec.fs), 1, C::Ac, to(11), W::NotZoomed},
        {R::Lines, AT(params.spec.lines), 0, C::Ac, to(9, 11)},
    });
    // Four rows were added to the head here as well, so the tail again takes indexes 14 to 16.
    t[DT_VFD_BEARING_SPEC].insert(t[DT_VFD_BEARING_SPEC].end(), specTail.begin(), specTail.end());

    // The channel row draws on the speed inputs instead of the default source, and the unit does
    // not link to it, so the choice of input leaves the unit row alone.
    t[DT_SPEED] = {
        {R::Channel, AT(params.speed.channel), kSingle, C::Speed},
        {R::Unit, AT(params.speed.unit), 3},
        {R::StatAvg, AT(params.speed.statAvgType)},
        {R::NumAvg, AT(params.speed.avgnum)},
    };
    // The plain and the demodulated type share one set of fields and one layout; the kind of
    // high-pass row is the sole difference. A change to the rows below therefore reaches both
    // types.
    for (const auto& [type, highpass] : {std::pair{DT_ZOKT_TIME, R::HighpassZokt},
                                         std::pair{DT_ZOKT_DEMOD_TIME, R::HighpassEnv}}) {
        // The high-pass follows the unit, which follows the channel. The sampling rate and sample
        // count have no links, in contrast to the time signal above, where the rate follows the
        // low-pass.
        t[type] = {
            {R::Channel, AT(params.zoktTime.channel), kSingle},
            {R::Unit, AT(params.zoktTime.unit), 1, C::Ac, to(0)},
            {highpass, AT(params.zoktTime.fmin), 0, C::Ac, to(1)},
            {R::FsZokt, AT(params.zoktTime.fs), 0},
            {R::NumSamples, AT(params.zoktTime.samples)},
        };
    }
    // Pairs the two spectrum types in the same way, over params.zoktSpec.
    for (const auto& [type, highpass] : {std::pair{DT_ZOKT_SPEC, R::HighpassZokt},
                                         std::pair{DT_ZOKT_DEMOD_SPEC, R::HighpassEnv}}) {
        // The window at index 1 pushes the unit to row 2, so the high-pass links to 2 here and not
        // to 1 as in the time table. The line count follows the sampling rate, row 4, as there is
        // no range row to follow.
        t[type] = {
            {R::Channel, AT(params.zoktSpec.channel), kSingle},
            {R::Window, AT(params.zoktSpec.window)},
            {R::Unit, AT(params.zoktSpec.unit), 1, C::Ac, to(0)},
            {highpass, AT(params.zoktSpec.fmin), 0, C::Ac, to(2)},
            {R::FsZokt, AT(params.zoktSpec.fs), 1},
            {R::Lines, AT(params.zoktSpec.lines), 0, C::Ac, to(4)},
            {R::SpecAvg, AT(params.zoktSpec.avgtype)},
            {R::NumAvg, AT(params.zoktSpec.avgnum)},
            {R::Overlap, AT(params.zoktSpec.overlap)},
        };
    }
    // Pairs the two wideband types, over params.zoktWideband.
    for (const auto& [type, highpass] : {std::pair{DT_ZOKT_WIDEBAND, R::HighpassZokt},
                                         std::pair{DT_ZOKT_DEMOD_WIDEBAND, R::HighpassEnv}}) {
        // The detector row sits between the unit and the high-pass, so the high-pass, row 3, links
        // back over it to row 1.
        t[type] = {
            {R::Channel, AT(params.zoktWideband.channel), kSingle},
            {R::Unit, AT(params.zoktWideband.unit), 1, C::Ac, to(0)},
            {R::DetectType, AT(params.zoktWideband.detectType)},
            {highpass, AT(params.zoktWideband.fmin), 0, C::Ac, to(1)},
            {R::FsZokt, AT(params.zoktWideband.fs), 0},
            {R::NumSamples, AT(params.zoktWideband.samples)},
            {R::StatAvg, AT(params.zoktWideband.statAvgType)},
            {R::NumAvg, AT(params.zoktWideband.avgnum)},
        };
    }
    // The resolution closes the list and follows the order count, row 3, not the averaging rows
    // directly before it. The low-pass has no link to the unit.
    t[DT_ORDERS] = {
        {R::Channel, AT(params.orda.channel), kSingle},
        {R::Unit, AT(params.orda.unit), 1, C::Ac, to(0)},
        {R::LowpassOrdSpec, AT(params.orda.fmax)},
        {R::Orders, AT(params.orda.orders)},
        {R::SpecAvg, AT(params.orda.avgtype)},
        {R::NumAvg, AT(params.orda.avgnum)},
        {R::ResolutionOrders, AT(params.orda.orderResolution), 0, C::Ac, to(3)},
    };
    // The layout of the orders table with a second channel at index 1. That moves the order count
    // from row 3 to row 4, which the resolution's link reflects, and the unit follows both
    // channels.
    t[DT_FILTERED_ORBIT] = {
        {R::Channel, AT(params.filteredOrbit.channel), kFirst},
        {R::Channel, AT(params.filteredOrbit.channel2), kSecond, C::Ac, to(0)},
        {R::Unit, AT(params.filteredOrbit.unit), 1, C::Ac, to(0, 1)},
        {R::LowpassOrdSpec, AT(params.filteredOrbit.fmax)},
        {R::Orders, AT(params.filteredOrbit.orders)},
        {R::SpecAvg, AT(params.filteredOrbit.avgtype)},
        {R::NumAvg, AT(params.filteredOrbit.avgnum)},
        {R::ResolutionOrders, AT(params.filteredOrbit.orderResolution), 0, C::Ac, to(4)},
    };
    // The order row is made on the condition FrequencyZero, so a set frequency takes its place.
    // The resolution links to both, order first (row 6) and frequency second (row 5); the tables
    // with this resolution row keep that slot order.
    t[DT_APS] = {
        {R::Channel, AT(params.aps.channel), kSingle},
        {R::Unit, AT(params.aps.unit), 1, C::Ac, to(0)},
        {R::LowpassOrdSpec, AT(params.aps.fmax)},
        {R::SpecAvg, AT(params.aps.avgtype)},
        {R::NumAvg, AT(params.aps.avgnum)},
        {R::Frequency, AT(params.aps.frequency)},
        {R::Order, AT(params.aps.order), 0, C::Ac, none, W::FrequencyZero},
        {R::ResolutionAps, AT(params.aps.apsResolution), 0, C::Ac, to(6, 5)},
    };
    // Has neither a unit nor an averaging type, so order and frequency are rows 5 and 4, again
    // linked in the sequence order, then frequency.
    t[DT_PHASE_SHIFT] = {
        {R::Channel, AT(params.phaseShift.channel), kFirst},
        {R::Channel, AT(params.phaseShift.channel2), kSecond, C::Ac, to(0)},
        {R::LowpassOrdSpec, AT(params.phaseShift.fmax)},
        {R::NumAvg, AT(params.phaseShift.avgnum)},
        {R::Frequency, AT(params.phaseShift.frequency)},
        {R::Order, AT(params.phaseShift.order), 0, C::Ac, none, W::FrequencyZero},
        {R::ResolutionAps, AT(params.phaseShift.apsResolution), 0, C::Ac, to(5, 4)},
    };
    // There is no order row, so the first link slot of the resolution stays empty and the
    // frequency, row 3, keeps the second slot. Writing to(3) would put the frequency into the
    // order's place.
    t[DT_ORDER_TIME] = {
        {R::Channel, AT(params.orderTime.channel), kSingle},
        {R::Unit, AT(params.orderTime.unit), 1, C::Ac, to(0)},
        {R::LowpassOrdSpec, AT(params.orderTime.fmax)},
        {R::Frequency, AT(params.orderTime.frequency)},
        {R::ResolutionAps, AT(params.orderTime.apsResolution), 0, C::Ac, to(kNoLink, 3)},
    };
    // As for the order time signal, but without a unit row, which moves the frequency to index 2.
    t[DT_ORDER_ANALYZER] = {
        {R::Channel, AT(params.orderAnalyzer.channel), kSingle},
        {R::LowpassOrdSpec, AT(params.orderAnalyzer.fmax)},
        {R::Frequency, AT(params.orderAnalyzer.frequency)},
        {R::ResolutionAps, AT(params.orderAnalyzer.apsResolution), 0, C::Ac, to(kNoLink, 2)},
    };
    // Rows 0 to 2 and rows 3 and 4 are alternatives under Full and NotFull. Unlike the spectrum
    // there is just one window row for the pair of channels. The unit names row 3, the single
    // channel, and the number of orders follows the line count, row 7.
    t[DT_ORDER_SPECTRUM] = {
        {R::Channel, AT(params.orderSpectrum.channel), kFirst, C::Ac, none, W::Full},
        {R::Window, AT(params.orderSpectrum.window), 0, C::Ac, none, W::Full},
        {R::Channel, AT(params.orderSpectrum.channel2), kSecond, C::Ac, to(0), W::Full},
        {R::Channel, AT(params.orderSpectrum.channel), kSingle, C::Ac, none, W::NotFull},
        {R::Window, AT(params.orderSpectrum.window), 0, C::Ac, none, W::NotFull},
        {R::Unit, AT(params.orderSpectrum.unit), 1, C::Ac, to(3)},
        {R::LowpassOrdSpec, AT(params.orderSpectrum.fmax)},
        {R::LinesOrdSpec, AT(params.orderSpectrum.lines)},
        {R::NumOrders, AT(params.orderSpectrum.numOrders), 0, C::Ac, to(7)},
        {R::SpecAvg, AT(params.orderSpectrum.avgtype)},
        {R::NumAvg, AT(params.orderSpectrum.avgnum)},
        {R::FullSpectrum, AT(params.orderSpectrum.full)},
    };
    // Each window row goes with the channel before it and carries the condition ChannelsShown. The
    // line count follows the range, row 5. No unit row is listed.
    t[DT_FRESP] = {
        {R::Channel, AT(params.fresp.channel), kInput},
        {R::Window, AT(params.fresp.window), 0, C::Ac, none, W::ChannelsShown},
        {R::Channel, AT(params.fresp.channel2), kOutput, C::Ac, to(0)},
        {R::Window, AT(params.fresp.window2), 0, C::Ac, none, W::ChannelsShown},
        {R::FrespResult, AT(params.fresp.frespResult)},
        {R::Range, AT(params.fresp.fmax)},
        {R::Lines, AT(params.fresp.lines), 0, C::Ac, to(5)},
        {R::NumAvg, AT(params.fresp.avgnum)},
        {R::Overlap, AT(params.fresp.overlap)},
    };
    // The component row follows the detector, row 2. The envelope filters form their own chain
    // from the unit: high-pass 4 follows row 1, low-pass 5 follows row 4.
    t[DT_DEMOD_WIDEBAND] = {
        {R::Channel, AT(params.demodWideband.channel), kSingle},
        {R::Unit, AT(params.demodWideband.unit), 5, C::Ac, to(0)},
        {R::DetectType, AT(params.demodWideband.detectType)},
        {R::Component, AT(params.demodWideband.component), 0, C::Ac, to(2)},
        {R::HighpassEnv, AT(params.demodWideband.fmin), 0, C::Ac, to(1)},
        {R::LowpassEnv, AT(params.demodWideband.fmax), 0, C::Ac, to(4)},
        {R::NumSamples, AT(params.demodWideband.samples)},
        {R::StatAvg, AT(params.demodWideband.statAvgType)},
        {R::NumAvg, AT(params.demodWideband.avgnum)},
    };
    // Two separate chains: unit 2, high-pass 3 and low-pass 4 for the envelope filter, and range 5
    // with line count 6 for the spectrum. The range has no link to the filter, so the line count
    // depends on the range alone.
    t[DT_DEMOD_SPEC] = {
        {R::Channel, AT(params.demodSpec.channel), kSingle},
        {R::Window, AT(params.demodSpec.window)},
        {R::Unit, AT(params.demodSpec.unit), 5, C::Ac, to(0)},
        {R::HighpassEnv, AT(params.demodSpec.fmin), 0, C::Ac, to(2)},
        {R::LowpassEnv, AT(params.demodSpec.fmax), 0, C::Ac, to(3)},
        {R::RangeEnv, AT(params.demodSpec.envRange)},
        {R::Lines, AT(params.demodSpec.lines), 0, C::Ac, to(5)},
        {R::SpecAvg, AT(params.demodSpec.avgtype)},
        {R::NumAvg, AT(params.demodSpec.avgnum)},
        {R::Overlap, AT(params.demodSpec.overlap)},
    };
    // The same filter chain one index lower than in the demodulated spectrum, since no window row
    // comes before the unit.
    t[DT_DEMOD_TIME] = {
        {R::Channel, AT(params.demodTime.channel), kSingle},
        {R::Unit, AT(params.demodTime.unit), 5, C::Ac, to(0)},
        {R::HighpassEnv, AT(params.demodTime.fmin), 0, C::Ac, to(1)},
        {R::LowpassEnv, AT(params.demodTime.fmax), 0, C::Ac, to(2)},
        {R::NumSamples, AT(params.demodTime.samples)},
    };
    // Edits the params.speed fields, shared with the speed type, but takes channels from the DC
    // inputs. Unlike the speed table it links the unit to the channel. A change to the layout of
    // params.speed affects both types.
    t[DT_DC] = {
        {R::Channel, AT(params.speed.channel), kSingle, C::Dc},
        {R::Unit, AT(params.speed.unit), 2, C::Dc, to(0)},
        {R::StatAvg, AT(params.speed.statAvgType)},
        {R::NumAvg, AT(params.speed.avgnum)},
    };
    // The unit links to the first channel alone, where the orbit links it to both, and uses the
    // DcFirstTwice source.
    t[DT_CENTER_LINE] = {
        {R::Channel, AT(params.centerLine.channel), kFirst},
        {R::Channel, AT(params.centerLine.channel2), kSecond, C::Ac, to(0)},
        {R::Unit, AT(params.centerLine.unit), 1, C::DcFirstTwice, to(0)},
        {R::NumAvg, AT(params.centerLine.avgnum)},
    };
    // Both types store their averaging choice in the same field, smax.avgType, but the row that
    // edits it differs: statistical averaging for one, spectrum averaging for the other.
    for (const auto& [type, averaging] : {std::pair{DT_SMAX, R::StatAvg}, std::pair{DT_COMPLEX_SMAX, R::SpecAvg}}) {
        // Follows the orbit's layout up to the sample count, except that the unit links to the
        // first channel only. The number of averages is not tied to the trigger control, row 6;
        // the sample count is.
        t[type] = {
            {R::Channel, AT(params.smax.channel), kFirst},
            {R::Channel, AT(params.smax.channel2), kSecond, C::Ac, to(0)},
            {R::Unit, AT(params.smax.unit), 1, C::Ac, to(0)},
            {R::Highpass, AT(params.smax.fmin), 0, C::Ac, to(2)},
            {R::Lowpass, AT(params.smax.fmax), 0, C::Ac, to(3)},
            {R::Fs, AT(params.smax.fs), 1, C::Ac, to(4)},
            {R::TrigControl, AT(params.smax.triggerControl)},
            {R::NumSamples, AT(params.smax.samples), 0, C::Ac, to(6)},
            {averaging, AT(params.smax.avgType)},
            {R::NumAvg, AT(params.smax.avgnum)},
        };
    }
    // The channel is the one thing to choose, and it comes from the binary inputs.
    t[DT_BINARY_INPUT] = {{R::Channel, AT(params.binaryInput.channel), kSingle, C::Binary}};
    // The weighting row is made on the condition OctRangeZero, so it depends on the field edited
    // by the row just above it, though it has no link to that row.
    t[DT_OCTAVE_SPECTRUM] = {
        {R::Channel, AT(params.octave.channel), kSingle},
        {R::Unit, AT(params.octave.unit), 1, C::Ac, to(0)},
        {R::OctResolution, AT(params.octave.octResolution)},
        {R::OctRange, AT(params.octave.octRange)},
        {R::OctWeighting, AT(params.octave.octWeighting), 0, C::Ac, none, W::OctRangeZero},
        {R::SpecAvg, AT(params.octave.avgtype)},
        {R::NumAvg, AT(params.octave.avgnum)},
    };
    // Edits the params.octave fields shared with the octave spectrum. Without a range row here,
    // the weighting is listed unconditionally.
    t[DT_SOUND_LEVEL] = {
        {R::Channel, AT(params.octave.channel), kSingle},
        {R::Unit, AT(params.octave.unit), 4, C::Ac, to(0)},
        {R::OctWeighting, AT(params.octave.octWeighting)},
        {R::SpecAvg, AT(params.octave.avgtype)},
        {R::NumAvg, AT(params.octave.avgnum)},
    };
    // The sound level rows plus a time row, over a record part of its own, so values set for the
    // plain sound level are not shared with this type.
    t[DT_EQ_SOUND_LEVEL] = {
        {R::Channel, AT(params.eqSoundLevel.channel), kSingle},
        {R::Unit, AT(params.eqSoundLevel.unit), 4, C::Ac, to(0)},
        {R::Time, AT(params.eqSoundLevel.time)},
        {R::OctWeighting, AT(params.eqSoundLevel.octWeighting)},
        {R::SpecAvg, AT(params.eqSoundLevel.avgtype)},
        {R::NumAvg, AT(params.eqSoundLevel.avgnum)},
    };
    // One unbroken chain after the window: unit 2, high-pass 3, range 4, line count 5, each linked
    // to the row before it, and the unit linked to the channel, row 0.
    t[DT_CEPSTRUM] = {
        {R::Channel, AT(params.cepstrum.channel), kSingle},
        {R::Window, AT(params.cepstrum.window)},
        {R::Unit, AT(params.cepstrum.unit), 1, C::Ac, to(0)},
        {R::Highpass, AT(params.cepstrum.fmin), 0, C::Ac, to(2)},
        {R::Range, AT(params.cepstrum.fmax), 0, C::Ac, to(3)},
        {R::Lines, AT(params.cepstrum.lines), 0, C::Ac, to(4)},
        {R::NumAvg, AT(params.cepstrum.avgnum)},
        {R::Overlap, AT(params.cepstrum.overlap)},
    };
    // The velocity and acceleration limits are independent pairs of lower frequency and
    // multiplier. No row links to another, so their order can change without renumbering.
    t[DT_MEROL] = {
        {R::Channel, AT(params.merol.channel), kSingle},
        {R::VelFmin, AT(params.merol.velFmin)},
        {R::VelLimitsMultiplier, AT(params.merol.velLimitsMultiplier)},
        {R::AccFmin, AT(params.merol.accFmin)},
        {R::AccLimitsMultiplier, AT(params.merol.accLimitsMultiplier)},
    };
    // The high-pass has no link to the unit, as in the drive-bearing spectrum; the low-pass
    // follows the high-pass, row 2.
    t[DT_VFD_BEARING] = {
        {R::Channel, AT(params.vfdBearing.channel), kSingle},
        {R::Unit, AT(params.vfdBearing.unit), 5, C::Ac, to(0)},
        {R::HighpassVfd, AT(params.vfdBearing.fmin)},
        {R::LowpassVfd, AT(params.vfdBearing.fmax), 0, C::Ac, to(2)},
        {R::StatAvg, AT(params.vfdBearing.statAvgType)},
        {R::NumAvg, AT(params.vfdBearing.avgnum)},
    };
    // The unit of a monitoring point is not offered: the high-pass row only
    // follows it.
    t[DT_SORVU_POINT] = {
        {R::MachineId, AT(params.sorvuPoint.machine_id)},
        {R::MachinePartId, AT(params.sorvuPoint.machine_part_id)},
        {R::Channel, AT(params.sorvuPoint.channel), kSingle},
        {R::PointDirection, AT(params.sorvuPoint.direction)},
        {R::Unit, AT(params.sorvuPoint.vel_spec.unit), 1, C::Ac, to(2), W::Hidden},
        {R::Highpass, AT(params.sorvuPoint.vel_spec.fmin), 0, C::Ac, to(4)},
        {R::RangeTolerateUser, AT(params.sorvuPoint.vel_spec.fmax), 0, C::Ac, to(5)},
        {R::Warning, AT(params.sorvuPoint.machine_severity.warning)},
        {R::Danger, AT(params.sorvuPoint.machine_severity.danger)},
        {R::Ref100, AT(params.sorvuPoint.machine_severity.ref100)},
        {R::SeverityType, AT(params.sorvuPoint.bearing_severity.type)},
        {R::Warning, AT(params.sorvuPoint.bearing_severity.warning), 0, C::Ac, none, W::SeverityFixed},
        {R::Danger, AT(params.sorvuPoint.bearing_severity.danger), 0, C::Ac, none, W::SeverityFixed},
        {R::Ref100, AT(params.sorvuPoint.bearing_severity.ref100), 0, C::Ac, none, W::SeverityFixed},
        {R::Multiplier64, AT(params.sorvuPoint.bearing_severity.multiplier), 0, C::Ac, none, W::SeverityBySpeed},
        {R::Treshold, AT(params.sorvuPoint.acc_th), 1, C::Ac, none, W::AccelerationLimits},
        {R::Treshold, AT(params.sorvuPoint.vel_th), 0, C::Ac, none, W::VelocityLimits},
    };
    // The motor-current rows: its phases, then the motor.
    t[DT_MCSA] = {
        {R::ThreePhases, AT(params.mcsa.threeChannels), 0, C::Ac, none, W::ThreePhaseModule},
        {R::Channel, AT(params.mcsa.channel), kSingle},
        {R::Channel, AT(params.mcsa.channel2), kSingle, C::Ac, to(1), W::ThreePhases},
        {R::Channel, AT(params.mcsa.channel3), kSingle, C::Ac, to(1), W::ThreePhases},
        {R::Poles, AT(params.mcsa.mcsaCount1)},
        {R::RotorBars, AT(params.mcsa.mcsaCount2)},
        {R::LineFrequency, AT(params.mcsa.mcsaValue1)},
        {R::SpeedFrequency, AT(params.mcsa.mcsaValue2)},
    };
    // A single row that points at the whole recorder part of the record rather than at one value.
    t[DT_RECORD] = {{R::Recorder, AT(params.recorder)}};
    // The first rows edit the extension part of the record and the last one points at innerType,
    // the type being evaluated. The bands per interval follow the interval, row 1.
    t[DT_DENSITY] = {
        {R::DurationSeconds, AT(extension.density.duration)},
        {R::DensityInterval, AT(extension.density.densityInterval)},
        {R::BandsPerInterval, AT(extension.density.bandsPerInterval), 0, C::Ac, to(1)},
        {R::InnerList, AT(innerType)},
    };
    // The same wrapping of an inner type as the density, with the duration as its sole setting of
    // its own.
    t[DT_MIN_MAX] = {
        {R::DurationSeconds, AT(extension.minMax.duration)},
        {R::InnerList, AT(innerType)},
    };
    return t;
}
// clang-format on

#undef AT

} // namespace

// Looks up the table of a data type. The reference stays usable after the call because it points
// into static storage, so callers need not copy the rows.
const std::vector<RowSpec>& rows_of(int32_t dialogType)
{
    // Built once, on the first call; initialisation of a function-local static is thread-safe. The
    // map is deliberately kept on the heap and not deleted, so its rows remain valid even while
    // other static objects are destroyed at exit. Nothing changes it afterwards, so concurrent
    // reads need no lock.
    static const auto* tables = new std::map<int32_t, std::vector<RowSpec>>(make_tables());
    // Static because a reference to it is returned; a local vector would be gone when the function
    // ends.
    static const std::vector<RowSpec> empty;
    // Uses find because the map is const and subscripting would insert an entry for an unknown
    // type.
    const auto found = tables->find(dialogType);
    // A type without a table is not an error: it yields no rows, and the caller cannot tell it
    // from a table that is empty.
    return found != tables->end() ? found->second : empty;
}

} // namespace k7700::paramlist
