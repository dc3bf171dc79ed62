// The parameter list of a data cell: which rows every data type gets, that
// the rows edit the record's own fields (a list saved from one record and
// loaded into another gives the same record back), the record checks and
// their messages, the reactions of the type and manual-entry rows, and the
// links between rows.

#include <gtest/gtest.h>

#include "core/io/stream.h"
#include "model/celltype/paramlist.h"
#include "model/param/paramchannel.h"
#include "model/param/paramenums.h"
#include "model/param/paramfreqmisc.h"
#include "model/param/paramnumeric.h"
#include "model/param/paramsampling.h"
#include "model/param/paramtrigger.h"
#include "platform/sys/codepage.h"

using namespace k7700;
using Conditions = DataCellTypeParam::ParamsConditions;

namespace
{

// Two boards of four AC and four DC channels, two speed inputs.
std::shared_ptr<Conditions> two_boards()
{
    auto c = std::make_shared<Conditions>();
    c->acChannels.assign(8, Sensor::Default());
    c->dcChannels.assign(8, SensorType::Default());
    c->speedChannels.assign(2, SensorTacho::Default());
    c->typeSet = 7;
    c->speedDivisor = 4194304;
    c->groupCount = 2;
    return c;
}

// A record of the type as the type row makes it: the type's defaults, then
// every row repaired for the conditions.
DataCellTypeParam record_of(int type)
{
    DataCellTypeParam record;
    EXPECT_FALSE(record.OnTypeChanging(static_cast<DataType>(type), two_boards(), true));
    return record;
}

std::string names(const ParamList& list)
{
    std::string out;
    for (const auto& param : list) {
        CString name;
        param->GetName(name);
        if (!out.empty())
            out += "|";
        out += sys::wide_to_utf8(name.GetString());
    }
    return out;
}

// Sets every row that takes a choice to a value other than its current one,
// leaving the rows that change which rows exist (type, manual entry, zoom,
// full spectrum, severity kind, three phases) alone.
void change_values(const ParamList& list)
{
    for (const auto& param : list) {
        if (dynamic_cast<ParamDstDataType*>(param.get()) || dynamic_cast<ParamDstManualEntry*>(param.get()) ||
            dynamic_cast<ParamDstZoomSpectrum*>(param.get()) ||
            dynamic_cast<ParamDstFullSpectrum*>(param.get()) ||
            dynamic_cast<ParamDstSeverityType*>(param.get()) ||
            dynamic_cast<ParamDstStartOfRec*>(param.get()) || dynamic_cast<ParamDstOctRange*>(param.get()) ||
            dynamic_cast<ParamDstThreePhases*>(param.get()))
            continue;
        VariableList allowed;
        try {
            allowed = param->GetAllowedValues();
        } catch (const Exceptions::Exception&) {
            continue;
        }
        for (auto it = allowed.rbegin(); it != allowed.rend(); ++it) {
            if ((*it)->IsUser() || param->Equals(**it) || !param->IsValid(**it))
                continue;
            try {
                param->Set(**it);
            } catch (const Exceptions::Exception&) {
            }
            break;
        }
    }
}

std::vector<uint8_t> stored_form(DataCellTypeParam record)
{
    std::vector<uint8_t> out;
    out.reserve(512); // the stream grows a vector that has storage
    StreamMem stream;
    stream.AttachVector(&out);
    EXPECT_TRUE(record.Write(stream));
    return out;
}

std::vector<uint8_t> saved(const ParamList& list)
{
    std::vector<uint8_t> out;
    out.reserve(512); // the stream grows a vector that has storage
    StreamMem stream;
    stream.AttachVector(&out);
    for (const auto& param : list)
        EXPECT_TRUE(param->Save(stream));
    return out;
}

} // namespace

// Every data type: the list of its default record builds and passes its own
// check; values changed through the list, saved row by row and loaded into
// the list of a fresh record of the same type give the same record back, so
// every row edits its own field of the record.
TEST(ParamList, EveryTypeRoundTripsThroughItsRows)
{
    auto conditions = two_boards();
    conditions->hideDataType = true; // not every type is in one offered set
    for (int type = 0; type <= 56; ++type) {
        SCOPED_TRACE(type);
        DataCellTypeParam changed = record_of(type);
        const DataCellTypeParam defaults = changed;
        std::vector<CString> messages;
        EXPECT_TRUE(defaults.CheckParams(conditions, &messages))
            << (messages.empty() ? "" : sys::wide_to_utf8(messages[0].GetString()));

        change_values(changed.ToParamList(conditions, true));
        const std::vector<uint8_t> bytes = saved(changed.ToParamList(conditions, true));

        DataCellTypeParam loaded = record_of(type);
        const ParamList rows = loaded.ToParamList(conditions, true);
        StreamMem stream;
        stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        for (const auto& param : rows)
            ASSERT_TRUE(param->Load(stream));
        EXPECT_EQ(stream.Tell(), static_cast<int64_t>(bytes.size()));
        EXPECT_TRUE(loaded.Equals(changed));
        if (is_known_effective_type(changed.GetEffectiveType())) {
            EXPECT_EQ(stored_form(loaded), stored_form(changed));
        }
    }
}

// The changes above must reach the record for the round trip to prove
// anything: a few types whose rows all take choices change visibly.
TEST(ParamList, ChangingValuesThroughTheRowsChangesTheRecord)
{
    auto conditions = two_boards();
    for (const int type : {DT_WIDEBAND, DT_SPEC, DT_ORDERS, DT_OCTAVE_SPECTRUM, DT_RECORD, DT_DENSITY}) {
        SCOPED_TRACE(type);
        DataCellTypeParam record = record_of(type);
        const DataCellTypeParam before = record;
        change_values(record.ToParamList(conditions, true));
        EXPECT_FALSE(record.Equals(before));
    }
}

// A record with three invalid values: every message in list order with a
// message list, false at the first without; the const form leaves the
// record as it was.
TEST(ParamList, CheckCollectsEveryMessageInListOrder)
{
    DataCellTypeParam record = record_of(DT_WIDEBAND);
    record.params.wideband.channel = 9; // two boards of four: 0 to 7
    record.params.wideband.samples = 3; // not a sample count of the list
    record.params.wideband.avgnum = 10000000;
    const DataCellTypeParam before = record;

    std::vector<CString> messages;
    const DataCellTypeParam& constant = record;
    EXPECT_FALSE(constant.CheckParams(two_boards(), &messages));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(sys::wide_to_utf8(messages[0].GetString()), "Channel: must be less or equal to 8");
    EXPECT_EQ(sys::wide_to_utf8(messages[1].GetString()), "Samples: must be greater or equal to 64");
    EXPECT_EQ(sys::wide_to_utf8(messages[2].GetString()), "Avg: must be less than 10000000");
    EXPECT_FALSE(constant.CheckParams(two_boards(), nullptr));
    EXPECT_EQ(stored_form(record), stored_form(before));

    EXPECT_TRUE(record_of(DT_WIDEBAND).CheckParams(two_boards(), nullptr));
}

// The rows a record offers follow its type and the settings that decide
// rows (full spectrum, zoom, sampling frequency, reference frequency, octave
// range, severity kind, limits kind, manual entry) and the conditions.
TEST(ParamList, RowsFollowTheRecordAndTheConditions)
{
    struct Case {
        const char* what;
        int type;
        void (*setup)(DataCellTypeParam&, Conditions&);
        const char* rows;
    };
    static bool allChannels = false;
    const Case cases[] = {
        {"overall", DT_WIDEBAND, nullptr,
         "Type|Channel|Unit|Detect Type|Band fmin|Band fmax|Sampling Freq|Trigger "
         "Control|Samples|Averaging|Avg"},
        {"full spectrum", DT_SPEC, [](DataCellTypeParam& r, Conditions&) { r.params.spec.full = true; },
         "Type|Channel A|Window|Channel B|Window|Unit|Band fmin|Range|Lines|Averaging|Avg|Overlap|Full "
         "Spectrum"},
        {"zoom", DT_SPEC, [](DataCellTypeParam& r, Conditions&) { r.params.spec.truezoom = true; },
         "Type|Channel|Window|Unit|Zoom Spectrum|Center Freq|Range|Lines|Averaging|Avg|Overlap|Full "
         "Spectrum"},
        {"spectrum with fs", DT_SPEC, [](DataCellTypeParam& r, Conditions&) { r.params.spec.fs = 65536.0f; },
         "Type|Channel|Window|Unit|Zoom Spectrum|Band fmin|Range|Sampling Freq|Lines|Averaging|Avg|Overlap|"
         "Full Spectrum"},
        {"drive-bearing spectrum", DT_VFD_BEARING_SPEC, nullptr,
         "Type|Channel|Window|Unit|Zoom Spectrum|Band fmin|Band fmax|Sampling "
         "Freq|Lines|Averaging|Avg|Overlap"},
        {"aps at the speed", DT_APS, nullptr,
         "Type|Channel|Unit|Fmax|Averaging|Avg|Frequency|Order|Resolution"},
        {"aps at a frequency", DT_APS,
         [](DataCellTypeParam& r, Conditions&) { r.params.aps.frequency = 25.0; },
         "Type|Channel|Unit|Fmax|Averaging|Avg|Frequency [???]|Resolution"},
        {"octave range 1", DT_OCTAVE_SPECTRUM,
         [](DataCellTypeParam& r, Conditions&) { r.params.octave.octRange = static_cast<OctRanges>(1); },
         "Type|Channel|Unit|Resolution|Frequency Range [???]|Averaging|Avg"},
        {"sorvu point by speed, in g", DT_SORVU_POINT,
         [](DataCellTypeParam& r, Conditions&) {
             r.params.sorvuPoint.bearing_severity.type = 1;
             r.params.sorvuPoint.diagnostic_type = 1;
         },
         "Type|Machine Id|Machine Part Id|Channel|Point Direction|Band fmin|Range|Warning|Danger|Ref100|"
         "Severity Type|Multiplier|Threshold [g]"},
        {"density", DT_DENSITY, nullptr,
         "Type|Duration [hh:mm]|Interval|Bands per Octave|Subtype|Channel|Unit|Detect Type|Band fmin|Band "
         "fmax|"
         "Sampling Freq|Trigger Control|Samples|Averaging|Avg"},
        {"manual entry", DT_WIDEBAND,
         [](DataCellTypeParam& r, Conditions&) { r.subtype = KR7_SUBTYPE_MANUAL_ENTRY; },
         "Type|Manual Entry|Unit"},
        {"manual entry, type hidden", DT_WIDEBAND,
         [](DataCellTypeParam& r, Conditions& c) {
             r.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
             c.hideDataType = true;
         },
         "Manual Entry|Unit"},
        {"dc", DT_DC, nullptr, "Type|Manual Entry|Channel|Unit|Averaging|Avg"},
        {"frf, channels hidden", DT_FRESP, [](DataCellTypeParam&, Conditions& c) { c.hideChannels = true; },
         "Type|Result Type|Range|Lines|Avg|Overlap"},
        {"order spectrum, channels hidden", DT_ORDER_SPECTRUM,
         [](DataCellTypeParam&, Conditions& c) { c.hideChannels = true; },
         "Type|Window|Unit|Fmax|Lines|Orders|Averaging|Avg|Full Spectrum"},
        {"all channels", DT_ORBIT, [](DataCellTypeParam&, Conditions& c) { c.allChannels = &allChannels; },
         "Type|All Channels|Channel A|Channel B|Unit|Band fmin|Band fmax|Sampling Freq|Trigger "
         "Control|Samples|Avg"},
        {"speed with one input", DT_SPEED,
         [](DataCellTypeParam&, Conditions& c) {
             c.allChannels = &allChannels;
             c.speedChannels.resize(1);
         },
         "Type|Channel|Unit|Averaging|Avg"},
        {"speed with two inputs", DT_SPEED,
         [](DataCellTypeParam&, Conditions& c) { c.allChannels = &allChannels; },
         "Type|All Channels|Channel|Unit|Averaging|Avg"},
        {"motor current", DT_MCSA, [](DataCellTypeParam&, Conditions& c) { c.allChannels = &allChannels; },
         "Type|3 Phases|Channel|Channel|Channel|Poles|Rotor Bars|Line Frequency [Hz]|Speed Frequency [Hz]"},
        {"motor current, one phase", DT_MCSA,
         [](DataCellTypeParam& r, Conditions&) { r.params.mcsa.threeChannels = false; },
         "Type|3 Phases|Channel|Poles|Rotor Bars|Line Frequency [Hz]|Speed Frequency [Hz]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataCellTypeParam record = record_of(c.type);
        auto conditions = two_boards();
        if (c.setup != nullptr)
            c.setup(record, *conditions);
        EXPECT_EQ(names(record.ToParamList(conditions, true)), c.rows);
    }
}

// The inner list of a Density or MinMax record offers the inner types of
// its own set, and picking one changes only the inner type.
TEST(ParamList, TypeRowsChangeTheTypeWithItsDefaults)
{
    auto conditions = two_boards();
    DataCellTypeParam record = record_of(DT_WIDEBAND);
    ParamList list = record.ToParamList(conditions, true);
    auto typeRow = std::dynamic_pointer_cast<ParamDstDataType>(list.front());
    ASSERT_TRUE(typeRow);
    typeRow->Set(VariableTemplate<DataType>(DT_DEMOD_SPEC));
    EXPECT_EQ(record.dataType, DT_DEMOD_SPEC);
    EXPECT_TRUE(record.CheckParams(conditions, nullptr));

    DataCellTypeParam density = record_of(DT_DENSITY);
    list = density.ToParamList(conditions, true);
    std::vector<std::shared_ptr<ParamDstDataType>> typeRows;
    for (const auto& param : list) {
        if (auto row = std::dynamic_pointer_cast<ParamDstDataType>(param))
            typeRows.push_back(row);
    }
    ASSERT_EQ(typeRows.size(), 2u);
    EXPECT_EQ(typeRows[1]->GetCategory(), 5);
    EXPECT_EQ(
        std::dynamic_pointer_cast<ParamDstDataType>(record_of(DT_MIN_MAX).ToParamList(conditions, true)[2])
            ->GetCategory(),
        6);
    typeRows[1]->Set(VariableTemplate<DataType>(DT_DC));
    EXPECT_EQ(density.dataType, DT_DENSITY);
    EXPECT_EQ(density.innerType, DT_DC);
    EXPECT_EQ(
        names(density.ToParamList(conditions, true)),
        "Type|Duration [hh:mm]|Interval|Bands per Octave|Subtype|Manual Entry|Channel|Unit|Averaging|Avg");
}

// Switching a value to manual entry repairs the rows of the new list: a
// unit that no longer fits is put back to one that does.
TEST(ParamList, ManualEntryRowRepairsTheNewList)
{
    auto conditions = two_boards();
    DataCellTypeParam record = record_of(DT_DC);
    ParamList list = record.ToParamList(conditions, true);
    auto manual = std::dynamic_pointer_cast<ParamDstManualEntry>(list[1]);
    ASSERT_TRUE(manual);
    manual->Set(VariableTemplate<KR7_Subtype>(KR7_SUBTYPE_MANUAL_ENTRY));
    EXPECT_EQ(record.subtype, KR7_SUBTYPE_MANUAL_ENTRY);
    EXPECT_EQ(names(record.ToParamList(conditions, true)), "Type|Manual Entry|Unit");
    EXPECT_TRUE(record.CheckParams(conditions, nullptr));
}

// Linked rows follow each other: the sampling frequency follows the range
// it depends on, the band keeps its lower limit below its upper one, and an
// order spectrum keeps four lines per order.
TEST(ParamList, LinkedRowsFollowEachOther)
{
    auto conditions = two_boards();
    auto row = [](const ParamList& list, const char* name) -> std::shared_ptr<Param> {
        for (const auto& param : list) {
            CString text;
            if (sys::wide_to_utf8(param->GetName(text).GetString()) == name)
                return param;
        }
        return nullptr;
    };

    // Overall: switching the low-pass off makes its sampling frequency
    // explicit; the high-pass cannot pass the low-pass.
    DataCellTypeParam overall = record_of(DT_WIDEBAND);
    ParamList list = overall.ToParamList(conditions, true);
    ASSERT_TRUE(row(list, "Band fmax") && row(list, "Band fmin") && row(list, "Sampling Freq"));
    EXPECT_FALSE(row(list, "Sampling Freq")->IsEditable());
    EXPECT_THROW(row(list, "Band fmin")->Set(VariableTemplate<float>(5000.0f)), Exceptions::MustBeLess);
    EXPECT_EQ(overall.params.wideband.fmin, 10.0f);
    row(list, "Band fmax")->Set(VariableTemplate<float>(0.0f));
    EXPECT_NE(overall.params.wideband.fs, 0.0f);
    EXPECT_TRUE(row(list, "Sampling Freq")->IsEditable());

    // Spectrum with a sampling frequency: a range beyond it resets the rate
    // to "by fmax"; a lower rate brings the range down.
    DataCellTypeParam spectrum = record_of(DT_SPEC);
    spectrum.params.spec.fs = 8192.0f;
    list = spectrum.ToParamList(conditions, true);
    ASSERT_TRUE(row(list, "Range") && row(list, "Sampling Freq"));
    row(list, "Sampling Freq")->Set(VariableTemplate<float>(2048.0f));
    EXPECT_LT(spectrum.params.spec.fmax, 1600.0f);
    row(list, "Range")->Set(VariableTemplate<float>(25600.0f));
    EXPECT_EQ(spectrum.params.spec.fs, 0.0f);

    // Order spectrum: fewer lines bring the orders down to a quarter of them.
    DataCellTypeParam orders = record_of(DT_ORDER_SPECTRUM);
    list = orders.ToParamList(conditions, true);
    ASSERT_TRUE(row(list, "Lines"));
    ASSERT_TRUE(row(list, "Orders"));
    row(list, "Orders")->Set(VariableTemplate<float>(1000.0f));
    EXPECT_GE(static_cast<float>(orders.params.orderSpectrum.lines), 4000.0f);
    int32_t fewest = INT32_MAX;
    for (const auto& count : row(list, "Lines")->GetAllowedValues())
        fewest = std::min(fewest, *variable_value<int32_t>(*count));
    row(list, "Lines")->Set(VariableTemplate<int32_t>(fewest));
    EXPECT_EQ(orders.params.orderSpectrum.lines, static_cast<uint32_t>(fewest));
    EXPECT_LE(orders.params.orderSpectrum.numOrders * 4.0f, static_cast<float>(fewest));
}

// The unit row offers what the sensor on the measured channel reaches: every
// AC type may integrate where its data allow it, and the order types may
// also differentiate, so a displacement probe on an order cell reads in
// velocity or acceleration as well.
TEST(ParamList, TheUnitRowOffersWhatTheSensorReaches)
{
    struct Case {
        const char* name;
        int type;
        Unit sensor;
        bool velocity;     // mm/s offered
        bool acceleration; // g offered
    };
    const Case cases[] = {
        {"orders, probe", DT_ORDERS, units::um, true, true},
        {"amplitude and phase, probe", DT_APS, units::um, true, true},
        {"filtered orbit, probe", DT_FILTERED_ORBIT, units::um, true, true},
        {"order spectrum, probe", DT_ORDER_SPECTRUM, units::um, true, true},
        {"overall, probe", DT_WIDEBAND, units::um, false, false},
        {"spectrum, probe", DT_SPEC, units::um, false, false},
        {"spectrum, accelerometer", DT_SPEC, units::gAcc, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto conditions = two_boards();
        for (Sensor& sensor : conditions->acChannels)
            sensor.unit = c.sensor;
        DataCellTypeParam record = record_of(c.type);
        std::shared_ptr<Param> unitRow;
        for (const auto& param : record.ToParamList(conditions, true)) {
            CString key;
            if (param->GetKey(key) == L"eu")
                unitRow = param;
        }
        ASSERT_TRUE(unitRow);
        auto offered = [&](const Unit& unit) {
            for (const auto& value : unitRow->GetAllowedValues()) {
                const Unit* entry = variable_value<Unit>(*value);
                if (entry != nullptr && *entry == unit)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(offered(c.sensor));
        EXPECT_EQ(offered(units::mm_s), c.velocity);
        EXPECT_EQ(offered(units::gAcc), c.acceleration);
    }
}

TEST(ParamList, StandardBandsAndOctaveFractions)
{
    struct Case {
        const char* what;
        Unit unit;
        float fmin;
        float fmax;
        DetectTypes detect;
        bool standard;
    };
    const Case cases[] = {
        {"velocity 10-1000", units::mm_s, 10.0f, 1000.0f, DETECT_RMS, true},
        {"velocity 2-1000", units::mm_s, 2.0f, 1000.0f, DETECT_SCALED_PP, true},
        {"velocity 10-2000", units::mm_s, 10.0f, 2000.0f, DETECT_RMS, false},
        {"true peak", units::mm_s, 10.0f, 1000.0f, DETECT_TRUE_0P, false},
        {"acceleration 500-20000", units::gAcc, 500.0f, 20000.0f, DETECT_SCALED_0P, true},
        {"acceleration 400-20000", units::gAcc, 400.0f, 20000.0f, DETECT_RMS, false},
        {"displacement", units::um, 10.0f, 1000.0f, DETECT_RMS, false},
    };
    for (const Case& c : cases) {
        DataCellTypeParam record = record_of(DT_WIDEBAND);
        record.params.wideband.unit = c.unit;
        record.params.wideband.fmin = c.fmin;
        record.params.wideband.fmax = c.fmax;
        record.params.wideband.detectType = c.detect;
        EXPECT_EQ(record.IsStandardBand(), c.standard) << c.what;
        if (c.standard) {
            DataCellTypeParam wrapped = record;
            wrapped.dataType = DT_DENSITY;
            wrapped.innerType = DT_WIDEBAND;
            EXPECT_FALSE(wrapped.IsStandardBand()) << c.what;
        }
    }
    const std::pair<int32_t, int32_t> bands[] = {{0, 1}, {1, 3}, {2, 12}, {3, 24}, {4, 1}, {-1, 1}};
    for (const auto& [code, count] : bands) {
        OctaveSpectrumParams octave{};
        octave.octResolution = static_cast<OctResolutions>(code);
        EqSoundLevelParams level{};
        level.octResolution = static_cast<OctResolutions>(code);
        EXPECT_EQ(octave.octave_fraction_bands(), count) << code;
        EXPECT_EQ(level.octave_fraction_bands(), count) << code;
    }
}

TEST(ParamList, ParametersAreFoundByKey)
{
    DataCellTypeParam record = record_of(DT_ORBIT);
    const ParamList list = record.ToParamList(two_boards(), true);
    EXPECT_EQ(find_params_by_key(list, L"ch").size(), 2u);
    ASSERT_TRUE(find_param_by_key(list, L"type"));
    EXPECT_EQ(find_param_by_key(list, L"type"), list.front());
    EXPECT_FALSE(find_param_by_key(list, L"nothing"));
    // The order-limited low-pass is never found by key.
    DataCellTypeParam orders = record_of(DT_ORDERS);
    EXPECT_FALSE(find_param_by_key(orders.ToParamList(two_boards(), true), L"Bmax"));
}

// The resolution row offers the multiples of the record's order step: the
// order of an amplitude-and-phase record referred to the speed, 1 for one
// referred to a frequency, half orders for an orders record that has them.
TEST(ParamList, TheResolutionRowFollowsTheRecordsOrderStep)
{
    auto conditions = two_boards();
    auto first_resolutions = [&](DataCellTypeParam& record) {
        std::vector<uint32_t> out;
        for (const auto& param : record.ToParamList(conditions, true)) {
            if (dynamic_cast<ParamDstResolution*>(param.get()) == nullptr)
                continue;
            for (const auto& value : param->GetAllowedValues())
                if (!value->IsUser() && out.size() < 3)
                    out.push_back(*variable_value<uint32_t>(*value));
        }
        return out;
    };
    struct Case {
        const char* name;
        int type;
        float order;
        double frequency;
        uint8_t halfOrders;
        std::vector<uint32_t> first;
    };
    const Case cases[] = {
        {"order 1/3 of the speed", DT_APS, 1.0f / 3.0f, 0.0, 0, {12, 24, 60}},
        {"order 1/3 beside a frequency", DT_APS, 1.0f / 3.0f, 50.0, 0, {4, 8, 16}},
        {"whole orders", DT_ORDERS, 0.0f, 0.0, 0, {4, 8, 16}},
        {"half orders", DT_ORDERS, 0.0f, 0.0, 1, {8, 16, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataCellTypeParam record = record_of(c.type);
        if (c.type == DT_APS) {
            record.params.aps.order = c.order;
            record.params.aps.frequency = c.frequency;
        } else {
            record.params.orda.orders.halfOrder = c.halfOrders;
        }
        EXPECT_EQ(first_resolutions(record), c.first);
    }
}
