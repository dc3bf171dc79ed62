/*
 * Checks how a MeasEngine turns a set of data buffers into processors on its modules, links and
 * orders them, and passes on speeds, status bits and groups. In the usual path, buffers are made
 * from the items of a fake project, registered with AddMeas, tied together and sorted by
 * EndInitialisation, run on a generated signal and then read through their headers. The order
 * matters: items and project settings are filled in before registration, links and processor order
 * hold after EndInitialisation, and the engine is closed or destroyed before the buffers it was
 * given. Counted log messages serve as evidence of decisions that the resulting objects do not
 * show by themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/base/recordstatus.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "dsp/processors/overallprocessor.h"
#include "engine/measengine.h"
#include "engine/speeddetectiongroup.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/recordplayer.h"
#include "model/project/onlinescript.h"
#include "online/sorvuvaluetree.h"
#include "tests/engine/engine_testutil.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/mainlog_capture.h"
#include "text/channelnames.h"
#include "text/langtexts.h"

namespace
{

using namespace k7700;
using namespace enginetest;

// The unit of the DC inputs' sensors, which DC cells measure in.
const Unit kMillivolts(UNIT_VOLT, 5);

// The buffers of one measurement set, made through fake projects and registered with the engine of a
// one-module generator instrument.
class MeasEngineSet : public ::testing::Test
{
  protected:
    MeasEngineSet()
    {
        // The counts come first, because the next line dereferences module 0. The generator's
        // description has to be in place before the engine is given the instrument.
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640}})");
        engine.SetInstrument(&instrument);
    }
    // Creates a buffer without registering it, so a test can still change its item before AddAll.
    // The fixture owns the buffer, and the returned pointer is good until `buffers` is cleared. A
    // threshold id of 0 means that the cell has none.
    DataBuffer* Make(DataType type, int32_t id, const wchar_t* name, int32_t tresholdId = 0,
                     bool limited = false)
    {
        MeasItem item;
        item.id = id;
        item.name = name;
        item.tresholdId = tresholdId;
        item.typeParam.SetType(type, 0, true);
        // Limits are looked up by item id, so with one shared project a plain buffer of the same
        // id would get them too. The separate project lets id 2 exist both with and without
        // limits.
        if (limited)
            limitedProject.limits[id]["alarm"] = 1;
        buffers.emplace_back(DataBuffer::Create(&item, limited ? &limitedProject : &project));
        return buffers.back().get();
    }
    // Registers every buffer made so far; the code of each.
    std::vector<int32_t> AddAll()
    {
        // AddMeas takes the whole set along with the buffer to add, so the raw pointers are
        // gathered before the first call. A second AddAll in the same test would offer the earlier
        // buffers again.
        std::vector<DataBuffer*> set;
        for (auto& b : buffers)
            set.push_back(b.get());
        std::vector<int32_t> codes;
        for (DataBuffer* b : set) {
            int32_t code = -1;
            engine.AddMeas(b, set, code, errors, warnings);
            codes.push_back(code);
        }
        return codes;
    }

    // Being the first member, the capture is constructed before the other members and destroyed
    // after them.
    MainLogCapture log;
    GeneratorFolder folder;
    // Both settings objects stand before the instrument, which is given their addresses and is
    // therefore destroyed before them.
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    // The projects hold the limits definitions by item id: the limited
    // buffers come from a project of their own.
    buftest::FakeProject project, limitedProject;
    std::vector<std::unique_ptr<DataBuffer>> buffers;
    std::vector<CString> errors, warnings;
    MeasEngine engine; // destroyed first: it holds the buffers
};

// Id 2 belongs to two buffers, one with limits and one without, and id 8 only to a buffer with
// limits. The threshold ids thus cover a buffer naming itself, a usable match, an unknown id, a
// match ruled out by its limits, and no threshold.
TEST_F(MeasEngineSet, BuffersAreLinkedToTheirTresholdBufferWithoutLimits)
{
    DataBuffer* self = Make(DT_IMAGE, 1, L"self", 1);
    DataBuffer* limited = Make(DT_IMAGE, 2, L"limited", 0, true);
    DataBuffer* plain = Make(DT_IMAGE, 2, L"plain");
    DataBuffer* gated = Make(DT_IMAGE, 5, L"gated", 2);
    DataBuffer* missing = Make(DT_IMAGE, 6, L"missing", 9);
    DataBuffer* onlyLimited = Make(DT_IMAGE, 7, L"onlyLimited", 8);
    Make(DT_IMAGE, 8, L"limitedTreshold", 0, true);
    DataBuffer* none = Make(DT_IMAGE, 10, L"none");
    AddAll();
    // With false the lookup accepts a buffer with limits and returns the one made first; with true
    // it passes over such buffers, so id 2 gives the plain one and id 8 gives nothing.
    EXPECT_EQ(engine.GetBufferById(2, false), limited);
    EXPECT_EQ(engine.GetBufferById(2, true), plain);
    EXPECT_EQ(engine.GetBufferById(8, true), nullptr);
    EXPECT_EQ(engine.GetBufferById(99, false), nullptr);

    // A threshold that cannot be found does not make the initialisation fail. The buffer is left
    // without a status source and the miss is logged.
    ASSERT_TRUE(engine.EndInitialisation(errors));
    EXPECT_EQ(self->statusSource, self);
    EXPECT_EQ(gated->statusSource, plain);
    EXPECT_EQ(missing->statusSource, nullptr);
    EXPECT_EQ(onlyLimited->statusSource, nullptr);
    EXPECT_EQ(none->statusSource, nullptr);
    EXPECT_EQ(log.Count("Treshold error: buf(name: missing, opcname: ); could not find treshold id 9"), 1);
    EXPECT_EQ(log.Count("Treshold error: buf(name: onlyLimited, opcname: ); could not find treshold id 8"),
              1);
    // Two links are made: "self" to itself and "gated" to "plain". The buffer with threshold id 0
    // adds neither a link nor an error.
    EXPECT_EQ(log.Count("Treshold: treshold buf("), 2);
    EXPECT_EQ(log.Count(" name: plain, opcname: ); buf("), 1);

    // A gated buffer's reading takes the treshold buffer's condition bits.
    plain->header.status = kStatusMachineNotRunning;
    uint32_t flags = 0;
    EXPECT_TRUE(gated->TestStatusSource(true, true, flags));
    EXPECT_EQ(flags, kStatusMachineNotRunning);

    // Closing drops the links between buffers, including the one from "self" to itself.
    engine.Close();
    for (auto& b : buffers)
        EXPECT_EQ(b->statusSource, nullptr);
}

TEST_F(MeasEngineSet, ATresholdCellIsProcessedBeforeTheCellItGates)
{
    // The gated cell is registered first, so the processors stand as 1, 2 until EndInitialisation
    // turns them into 2, 1. Made the other way round, the cells would already be in order and the
    // test would show no sorting.
    Make(DT_WIDEBAND, 1, L"gated", 2);
    Make(DT_WIDEBAND, 2, L"treshold");
    ASSERT_EQ(AddAll(), (std::vector<int32_t>{kBufferErrorOk, kBufferErrorOk}));
    ASSERT_EQ(engine.ModulCount(), 1u);
    HwModul& modul = *engine.Modul(0);
    ASSERT_EQ(modul.ProcessorCount(), 2u);
    EXPECT_EQ(modul.Processor(0)->Links().id, 1);
    EXPECT_EQ(modul.Processor(0)->Links().tresholdId, 2);
    EXPECT_EQ(modul.Processor(1)->Links().id, 2);
    EXPECT_EQ(modul.Processor(1)->Links().tresholdId, 0);
    ASSERT_TRUE(engine.EndInitialisation(errors));
    EXPECT_EQ(modul.Processor(0)->Links().id, 2);
    EXPECT_EQ(modul.Processor(1)->Links().id, 1);
    EXPECT_EQ(log.Count("Is dependent on 2 (treshold)"), 1);
}

TEST_F(MeasEngineSet, AConditionCellIsProcessedBeforeTheCellsItGates)
{
    // The condition is written into the item after creation but before AddAll. Registration order
    // is 1, 3, 2, so cell 2 has to move ahead of both cells that depend on it.
    Make(DT_WIDEBAND, 1, L"gated")->item.conditionId = 2;
    Make(DT_WIDEBAND, 3, L"other")->item.conditionId = 2;
    Make(DT_WIDEBAND, 2, L"condition");
    ASSERT_EQ(AddAll(), (std::vector<int32_t>(3, kBufferErrorOk)));
    HwModul& modul = *engine.Modul(0);
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_EQ(modul.ProcessorCount(), 3u);
    EXPECT_EQ(modul.Processor(0)->Links().id, 2);
    EXPECT_TRUE(modul.Processor(0)->Links().isConditionSource);
    // The order of the two gated cells between themselves is not checked, only that both come
    // after cell 2 and name it as their condition.
    EXPECT_EQ(modul.Processor(1)->Links().conditionSource, 2);
    EXPECT_FALSE(modul.Processor(1)->Links().isConditionSource);
    EXPECT_EQ(modul.Processor(2)->Links().conditionSource, 2);
    // At least one message is expected for each of the two gated cells; how often the sorting
    // repeats one is left open.
    EXPECT_GE(log.Count("Is dependent on 2 (condition)"), 2);
}

TEST_F(MeasEngineSet, AMeasurementsSpeedIsItsOwnSpeedSourceTimesItsSpeedFactor)
{
    // "geared" has a fixed speed of its own; "module" reads the module's
    // speed, which the generator does not give: it keeps the module's
    // typed speed, unscaled.
    auto fixed = std::make_shared<SpeedSourceValueParam>();
    fixed->value = 12.5;
    // Speed settings are keyed by item id, and their first number is the speed factor. Item 1 has
    // a source of its own, while the null source of item 2 makes it fall back on the module's
    // speed.
    project.speeds[1] = MeasSpeedSettings{2.0, 0.0, 1e9, fixed};
    project.speeds[2] = MeasSpeedSettings{3.0, 0.0, 1e9, nullptr};
    instrument.SetReferenceValue(4.0, 0, 0);
    DataBuffer* geared = Make(DT_WIDEBAND, 1, L"geared");
    DataBuffer* module = Make(DT_WIDEBAND, 2, L"module");
    ASSERT_EQ(AddAll(), (std::vector<int32_t>(2, kBufferErrorOk)));
    ASSERT_TRUE(run_to_end(engine, errors));
    // A speed source is created for one processor only, that of item 1.
    EXPECT_EQ(log.Count("HwModul::EndInitialisation: Creating speed source for processor "), 1);
    EXPECT_EQ(log.Count("(id 1) created"), 1);
    {
        std::lock_guard<sys::CriticalSection> guard(geared->GetLock());
        // The fixed speed 12.5 times the factor 2.0 gives 25.0.
        EXPECT_DOUBLE_EQ(geared->header.speed, 25.0);
    }
    {
        std::lock_guard<sys::CriticalSection> guard(module->GetLock());
        // The factor 3.0 is not applied to the module's typed speed: the result is 4.0 and not
        // 12.0.
        EXPECT_DOUBLE_EQ(module->header.speed, 4.0);
    }
}

// Whatever the processor, a complete reading whose speed lies outside its
// measurement definition's range carries the speed-condition bit; a cell
// without a range in the same run does not.
TEST_F(MeasEngineSet, AReadingOutsideItsSpeedRangeIsMarkedByEveryProcessor)
{
    instrument.GetModul(0)->reference.value = 4.0; // the readings' speed (Hz)
    project.minimumSpeed = 10.0;
    project.maximumSpeed = 100.0;
    // The range from 10 to 100 is tied to item 1. The speed 4.0 lies below it, so "ranged" gets
    // the bit, while "free", being item 2, has no range to fail.
    project.speedRangeId = 1;
    for (DataType type : {DT_WIDEBAND, DT_SPEC, DT_TIME, DT_DC}) {
        SCOPED_TRACE(int(type));
        // The engine starts a new set before the previous round's buffers are destroyed on the
        // next line, so it is not left holding them.
        ASSERT_TRUE(engine.BeginInit(errors));
        buffers.clear();
        DataBuffer* ranged = Make(type, 1, L"ranged");
        DataBuffer* free = Make(type, 2, L"free");
        if (type == DT_DC) // in the unit of the DC inputs' sensors
            for (DataBuffer* dc : {ranged, free})
                dc->item.typeParam.params.speed.unit = kMillivolts;
        ASSERT_EQ(AddAll(), (std::vector<int32_t>(2, kBufferErrorOk))) << last_error(errors);
        ASSERT_TRUE(run_to_end(engine, errors));
        for (auto [buffer, rejected] : {std::pair{ranged, true}, std::pair{free, false}}) {
            std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
            // Without a stored record the header's status would say nothing about a reading, and
            // the check for "free" could pass without a measurement.
            ASSERT_EQ(buffer->hasRecord, 1);
            const uint32_t status = buffer->header.status; // a copy: the header is packed
            EXPECT_EQ((status & kStatusSpeedConditionNotMet) != 0, rejected) << std::hex << status;
        }
        engine.Close();
    }
}

// A module playing a record measures only the inputs the record holds: a
// cell on another input is refused at once, naming that input.
TEST_F(MeasEngineSet, ACellOnAnInputTheRecordLacksIsRefusedNamingIt)
{
    kr7test::TempDir recordFolder;
    RecordHeader header;
    // Channel indexes count from 0 while the names count from 1, so index 1 is AC 2.
    header.channelOn[1] = 1; // AC 2
    header.dcOn[0] = true;   // DC 1
    auto player = std::make_shared<RecordPlayer>();
    ASSERT_TRUE(player->Open(recordFolder.path().wstring(), header));
    instrument.GetModul(0)->SetRecordSource(player, L"rec");
    struct Case {
        const char* name;
        DataType type;
        uint8_t channel;
        int32_t code;
        CString error;
    };
    CString ac, dc;
    // The expected texts are built from the same language messages and channel names that the
    // program uses, so the comparison does not depend on the language in force.
    ac.Format(lang::Messages::RecordNotContainsAcChannel().c_str(), ChannelName(0).GetString());
    dc.Format(lang::Messages::RecordNotContainsDcChannel().c_str(), DcChannelName(2).GetString());
    // The record holds AC index 1 and DC index 0. The table pairs each of them with an index of
    // the same kind that it lacks: AC 0 and DC 2.
    const Case cases[] = {
        {"recorded ac input", DT_WIDEBAND, 1, kBufferErrorOk, CString()},
        {"missing ac input", DT_WIDEBAND, 0, kBufferErrorChannelsSettings, ac},
        {"recorded dc input", DT_DC, 0, kBufferErrorOk, CString()},
        {"missing dc input", DT_DC, 2, kBufferErrorChannelsSettings, dc},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataBuffer* buffer = Make(c.type, id++, L"cell");
        buffer->item.typeParam.SetChannel(&c.channel);
        if (c.type == DT_DC) // in the unit of the DC inputs' sensors
            buffer->item.typeParam.params.speed.unit = kMillivolts;
        // Emptied for each case, so that the single error expected below can only come from this
        // call.
        errors.clear();
        int32_t code = -1;
        // Each buffer is registered as a set of its own, and the code is checked straight after
        // AddMeas: the refusal does not wait for EndInitialisation. A refused cell does not keep
        // later cases from being added to the same engine.
        engine.AddMeas(buffer, {buffer}, code, errors, warnings);
        EXPECT_EQ(code, c.code) << last_error(errors);
        if (c.code == kBufferErrorOk) {
            EXPECT_TRUE(errors.empty()) << last_error(errors);
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(std::wstring(errors[0]), std::wstring(c.error));
        }
    }
}

// The running speed a page hands the modules is the default speed of every
// cell; the point's nominal speed (flag 1) only of Merol cells.
TEST_F(MeasEngineSet, ThePointsNominalSpeedIsTheDefaultSpeedOfMerolCellsAlone)
{
    for (const uint8_t flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        // The speed is set before the new engine receives the instrument, so each flag is tested
        // with modules set up from the current value.
        instrument.SetReferenceValue(4.0, flag, 0);
        MeasEngine local;
        local.SetInstrument(&instrument);
        MeasItem overall, merol;
        overall.id = 1;
        overall.typeParam.SetType(DT_WIDEBAND, 0, true);
        merol.id = 2;
        merol.typeParam.SetType(DT_MEROL, 0, true);
        std::unique_ptr<DataBuffer> a(DataBuffer::Create(&overall, &project));
        std::unique_ptr<DataBuffer> b(DataBuffer::Create(&merol, &project));
        const std::vector<DataBuffer*> set{a.get(), b.get()};
        for (DataBuffer* buffer : set) {
            int32_t code = -1;
            local.AddMeas(buffer, set, code, errors, warnings);
            ASSERT_EQ(code, kBufferErrorOk) << last_error(errors);
        }
        // The Merol cell's processor and its hidden masters; the overall value.
        HwModul& modul = *local.Modul(0);
        int found = 0;
        for (size_t i = 0; i < modul.ProcessorCount(); ++i) {
            const SignalAnalysis::DataProcessor& p = *modul.Processor(i);
            // Hidden masters have other ids and are passed over. The count of 2 at the end proves
            // that neither of the two real cells was missed.
            if (p.Links().id != 1 && p.Links().id != 2)
                continue;
            ++found;
            const bool isMerol = p.Cell().dataType == DT_MEROL;
            // The condition groups as (flag is 0 or the cell is Merol). Flag 0 gives 4.0 for both
            // cells; flag 1 gives 4.0 for the Merol cell and 0.0 for the overall value.
            EXPECT_EQ(p.Cell().defaultSpeed, flag == 0 || isMerol ? 4.0 : 0.0) << p.Cell().dataType;
        }
        EXPECT_EQ(found, 2);
        // The buffers are declared after the engine and so are destroyed before it. Closing here
        // makes the engine let go of them first.
        local.Close();
    }
}

// Every record carries the module's value, the point's value with its unit
// as a plain number: 0 for a value whose unit no plain number converts into.
TEST_F(MeasEngineSet, EveryRecordCarriesThePointsValueAsAPlainNumber)
{
    // The same 0.25 is stored as it is when it has no unit and as 0 when it is in metres. A
    // default value, with nothing set, also gives 0.
    const struct {
        k7700::ValueWithUnit value;
        float stored;
    } cases[] = {
        {k7700::ValueWithUnit(0.25, k7700::units::None), 0.25f},
        {k7700::ValueWithUnit(0.25, k7700::Unit(UNIT_M, kNoPrefix)), 0.0f},
        {k7700::ValueWithUnit(), 0.0f},
    };
    int32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        instrument.SetPointValue(c.value);
        MeasEngine local;
        local.SetInstrument(&instrument);
        MeasItem item;
        item.id = id++;
        item.typeParam.SetType(DT_WIDEBAND, 0, true);
        std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(&item, &project));
        const std::vector<DataBuffer*> set{buffer.get()};
        int32_t code = -1;
        local.AddMeas(buffer.get(), set, code, errors, warnings);
        ASSERT_EQ(code, kBufferErrorOk);
        EXPECT_EQ(local.Modul(0)->Processor(0)->Cell().modulValue, c.stored);
        ASSERT_TRUE(run_to_end(local, errors));
        local.Close();
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        ASSERT_NE(sys::filetime_to_u64(buffer->header.time), 0u); // a reading was stored
        // The start value of -1 matches no case. The bytes are copied because the header is
        // packed, so a float in it need not be aligned for direct access.
        float stored = -1.0f;
        std::memcpy(&stored, buffer->header.proc91, sizeof stored);
        EXPECT_EQ(stored, c.stored);
    }
}

// One cell is made, yet the module ends up with two processors: the speed source brings along one
// that measures its spectrum. That one has to stand at index 0, so that its result exists when the
// cell at index 1 needs the speed.
TEST_F(MeasEngineSet, TheSpectrumASpeedSourceIsBuiltOnGoesFirst)
{
    auto spectrum = std::make_shared<SpeedSourceSpectrumParam>();
    spectrum->channel = 0;
    project.speeds[1] = MeasSpeedSettings{1.0, 0.0, 1e9, spectrum};
    Make(DT_WIDEBAND, 1, L"follows");
    ASSERT_EQ(AddAll(), (std::vector<int32_t>{kBufferErrorOk}));
    HwModul& modul = *engine.Modul(0);
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_EQ(modul.ProcessorCount(), 2u);
    EXPECT_EQ(modul.Processor(1)->Links().id, 1);
    ASSERT_NE(modul.Processor(1)->GetSpeedSource(), nullptr);
    EXPECT_TRUE(modul.Processor(1)->GetSpeedSource()->IsSpectral());
    EXPECT_EQ(modul.Processor(1)->Links().speedSourceInput, modul.Processor(0));
    EXPECT_EQ(log.Count("(speed source)"), 1);
}

TEST_F(MeasEngineSet, MeasurementsOfOneValuePerReadingKeepTheirValueFiles)
{
    DataBuffer* overall = Make(DT_WIDEBAND, 7, L"overall");
    DataBuffer* indexed = Make(DT_WIDEBAND, 9, L"indexed");
    // The file name carries the index plus one in three digits, then the id in five: index 2 with
    // id 9 gives 003_00009.txt. The cell left without an index gets the id alone, 00007.txt.
    indexed->spareIndex = 2;
    Make(DT_SPEC, 8, L"spectrum");
    ASSERT_EQ(AddAll(), (std::vector<int32_t>(3, kBufferErrorOk)));
    ASSERT_TRUE(engine.EndInitialisation(errors));
    // Hides the fixture's generator folder of the same name for the rest of this test.
    kr7test::TempDir folder;
    // A folder that does not exist makes the export fail; the same engine can then be given a good
    // one.
    EXPECT_FALSE(engine.ExportText((folder.path() / "missing").wstring()));
    ASSERT_TRUE(engine.ExportText(folder.path().wstring()));
    // Made at once, empty while the buffers hold no reading; a spectrum
    // keeps none.
    EXPECT_EQ(kr7test::read_bytes(folder.path() / "00007.txt"), "");
    EXPECT_EQ(kr7test::read_bytes(folder.path() / "003_00009.txt"), "");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "00008.txt"));

    ASSERT_TRUE(engine.Start(errors)) << last_error(errors);
    // Waits at least a millisecond per turn, so a stuck run ends the test after some two minutes
    // or more instead of hanging it.
    for (int i = 0; i < 120000 && engine.IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(engine.IsRunning());
    for (auto [buffer, name] : {std::pair{overall, "00007.txt"}, std::pair{indexed, "003_00009.txt"}}) {
        SCOPED_TRACE(name);
        char line[64];
        {
            std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
            ASSERT_EQ(buffer->hasRecord, 1);
            // Rebuilds the expected line: six significant digits, left-aligned and padded to 32
            // characters, then a line feed. The file must equal it exactly, so it holds this one
            // value and nothing before or after it.
            std::snprintf(line, sizeof line, "%-32.6g\n", buffer->GetValueArray(0)[0]);
        }
        EXPECT_GT(std::strtod(line, nullptr), 0.0) << "the generator's tone was measured";
        EXPECT_EQ(kr7test::read_bytes(folder.path() / name), line);
    }
}

TEST_F(MeasEngineSet, TheSorvuTreeBindsThePointsThatHaveASorvuBuffer)
{
    DataBuffer* first = Make(DT_SORVU_POINT, 21, L"first");
    DataBuffer* second = Make(DT_SORVU_POINT, 22, L"second");
    Make(DT_IMAGE, 23, L"picture");
    AddAll();

    OnlineScript script;
    // A script without machines is accepted but leaves no root.
    EXPECT_TRUE(engine.SetSorvuRoot(&script));
    EXPECT_EQ(engine.SorvuRoot(), nullptr) << "no machine";
    // Ids 21 and 22 have Sorvu buffers, 23 has a buffer of another type, and 98 and 99 have none.
    // The name is given in UTF-8, where the bytes c3 a9 are the single character U+00E9 expected
    // in the wide name below.
    script.machineTree.push_back(
        OnlineScriptNode{1,
                         "Pump \xc3\xa9",
                         0,
                         {OnlineScriptNode{2, "Motor", 0, {{21, "p21", 1, {}}, {99, "p99", 1, {}}}},
                          OnlineScriptNode{23, "p23", 1, {}}, OnlineScriptNode{22, "p22", 1, {}},
                          OnlineScriptNode{3, "Gear", 0, {{98, "p98", 1, {}}}}}});
    // The tree is built from the first machine alone, so this one does not show up in the root
    // checked below.
    script.machineTree.push_back(OnlineScriptNode{4, "Second machine", 0, {}});
    EXPECT_TRUE(engine.SetSorvuRoot(&script));
    const std::shared_ptr<SorvuValueNode> root = engine.SorvuRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetId(), 1);
    EXPECT_EQ(root->GetName(), L"Pump \u00e9");
    const auto& children = root->GetChildren();
    // Of the four children in the script, 23 is dropped and the rest keep their order, which moves
    // point 22 up to index 1.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->GetName(), L"Motor");
    ASSERT_EQ(children[0]->GetChildren().size(), 1u);
    auto* point = dynamic_cast<SorvuValuePointNode*>(children[0]->GetChildren()[0].get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetBuffer(), first);
    EXPECT_EQ(point->GetName(), L"p21");
    point = dynamic_cast<SorvuValuePointNode*>(children[1].get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetBuffer(), second);
    // A machine part whose only point has no buffer stays, without children.
    EXPECT_EQ(children[2]->GetId(), 3);
    EXPECT_TRUE(children[2]->GetChildren().empty());
    EXPECT_EQ(log.Count("MeasEngine::CreateSorvuValueNode: error point node id = 99, name = p99 cannot be "
                        "created (nul buf)"),
              1);
    EXPECT_EQ(log.Count("error point node id = 23, name = p23"), 1) << "not a Sorvu buffer";
    EXPECT_EQ(log.Count("MeasEngine::CreateSorvuValueNode: point node id = 21, name = p21 created"), 1);
    EXPECT_EQ(log.Count("MeasEngine::CreateSorvuValueNode: parent node id = 3, name = Gear created"), 1);

    // A null script is a valid way to clear the tree. The local pointer still shares the old root,
    // so this drops the engine's hold on it, not the nodes the test has.
    EXPECT_TRUE(engine.SetSorvuRoot(nullptr));
    EXPECT_EQ(engine.SorvuRoot(), nullptr);
}

// A processor that keeps the groups it is offered.
class GroupTaker : public SignalAnalysis::DataProcessorWideband
{
  public:
    GroupTaker() : DataProcessorWideband(overall_cell()) {}
    // Stores the offered group without joining it or calling the base class, so the test can count
    // offers and compare groups by pointer.
    void AddToTresholdGroup(const std::shared_ptr<SignalAnalysis::ITresholdGroup>& group) override
    {
        tresholds.push_back(group);
    }
    void AddToSpeedDetectionGroup(const std::shared_ptr<SignalAnalysis::SpeedDetectionGroup>& group) override
    {
        speeds.push_back(group);
    }
    std::vector<std::shared_ptr<SignalAnalysis::ITresholdGroup>> tresholds;
    std::vector<std::shared_ptr<SignalAnalysis::SpeedDetectionGroup>> speeds;
};

// A threshold group that has an id and nothing else: members are ignored and the status is 0. That
// is enough to follow one object from the factory to the processors.
class FixedTresholdGroup : public SignalAnalysis::ITresholdGroup
{
  public:
    explicit FixedTresholdGroup(int32_t id) : id_(id) {}
    int32_t GetId() const override { return id_; }
    void AddMember(DataBuffer*) override {}
    void Invalidate() override {}
    uint32_t GetStatus() override { return 0; }

  private:
    int32_t id_;
};

TEST(MeasEngineGroups, ATresholdGroupReachesEveryModuleASpeedGroupOnlyThoseOfItsAddress)
{
    MainLogCapture log;
    GeneratorFolder folder;
    ModulSettings first, second;
    second.mpxPosition = 1;
    folder.Use(first, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})", "a.json");
    folder.Use(second, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})", "b.json");
    MeasEngine engine;
    GroupTaker* takers[3] = {};
    // Two takers go in through the first settings and one through the second, which differ in
    // multiplexer position. A group that reaches just one address must therefore leave the first
    // two takers empty.
    ModulSettings* moduls[3] = {&first, &first, &second};
    for (int i = 0; i < 3; ++i) {
        HwModul* device = engine.GetModul(moduls[i], false, 0);
        ASSERT_NE(device, nullptr);
        auto taker = std::make_unique<GroupTaker>();
        // The raw pointer is taken before the move, since ownership goes to the module. It is used
        // only while the engine is alive.
        takers[i] = taker.get();
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(device->AddMeas(std::move(taker), 0, code, errors));
    }

    // Without a factory there is no threshold group to offer.
    EXPECT_EQ(engine.CreateTresholdGroup(5), nullptr);
    engine.SetTresholdGroupFactory([](int32_t id) { return std::make_shared<FixedTresholdGroup>(id); });
    const auto treshold = engine.CreateTresholdGroup(5);
    ASSERT_NE(treshold, nullptr);
    EXPECT_EQ(treshold->GetId(), 5);
    for (GroupTaker* taker : takers) {
        ASSERT_EQ(taker->tresholds.size(), 1u);
        EXPECT_EQ(taker->tresholds[0], treshold);
    }

    // The second argument is the multiplexer position. Position 1 matches the second settings
    // alone, and because of the two calls the third taker ends up with two groups.
    const auto speed = engine.CreateSpeedDetectionGroup(5, 1);
    const auto other = engine.CreateSpeedDetectionGroup(5, 1);
    ASSERT_NE(speed, nullptr);
    EXPECT_NE(speed, other) << "each call makes a new group";
    EXPECT_EQ(speed->GetMachineId(), 5);
    EXPECT_TRUE(takers[0]->speeds.empty());
    EXPECT_TRUE(takers[1]->speeds.empty());
    ASSERT_EQ(takers[2]->speeds.size(), 2u);
    EXPECT_EQ(takers[2]->speeds[0], speed);
    EXPECT_EQ(log.Count("MeasEngine::CreateSpeedDetectionGroup machine id 5, multiplex 1"), 2);
    // The call made before the factory was set is logged too, so one null result and one real
    // group make two messages.
    EXPECT_EQ(log.Count("MeasEngine::CreateTresholdGroup machine id 5"), 2);
}

TEST_F(MeasEngineSet, TheSpeedGroupFindsTheGeneratorToneInAMeasuredSpectrum)
{
    // The 640 Hz tone lies on line 10 of the 64 Hz lines.
    DataCellTypeParam record;
    record.SetType(DT_SPEC, 0, true);
    const uint8_t channel = 0;
    record.SetChannel(&channel);
    // In the sensor's own unit: the spectrum is the generator's, unintegrated.
    record.SetUnit(&units::gAcc);
    const float fmax = 25600.0f;
    record.SetFmax(&fmax);
    // Dividing 25600 Hz by 400 lines gives the 64 Hz spacing, and 640 / 64 = 10 puts the tone
    // exactly on a line.
    const uint32_t lines = 400;
    record.SetLines(&lines);
    SpecWindowParams window = *record.GetWindow();
    // With a rectangular window, a tone that lies exactly on a line stays in that line instead of
    // spreading into its neighbours.
    window.type = SPEC_WIN_RECTANGULAR;
    record.SetWindow(&window);
    MeasItem item;
    item.id = 31;
    item.typeParam = record;
    // Made directly because Make sets only the data type and this cell needs its whole parameter
    // record. It still goes into `buffers`, where AddAll finds it.
    buffers.emplace_back(DataBuffer::Create(&item, nullptr));
    DataBuffer* spectrum = buffers.back().get();
    ASSERT_EQ(AddAll(), std::vector<int32_t>{kBufferErrorOk});

    const auto group = engine.CreateSpeedDetectionGroup(3, 0);
    group->SetTolerance(2.0);
    EXPECT_TRUE(group->Add(spectrum));
    EXPECT_EQ(group->GetSpeed(), 0.0) << "no reading yet";
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_TRUE(engine.Start(errors));
    for (int i = 0; i < 20000 && engine.IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Ends the run even if the wait above gave up first, so the spectrum no longer changes while
    // the group reads it.
    engine.StopAll();
    ASSERT_TRUE(spectrum->hasRecord);
    // The point's nominal speed, as a Sorvu point stores it with its spectrum.
    {
        std::lock_guard<sys::CriticalSection> guard(spectrum->GetLock());
        spectrum->currentHeader->speed = 641.0;
    }
    // The group has already answered 0.0 once, so it is told that its member has changed before it
    // is asked again.
    group->Invalidate();
    // The tone at 640 is 1.0 away from the nominal 641. A tolerance of 2.0 accepts it and the
    // measured speed wins; the tolerance of 0.5 set next does not.
    EXPECT_NEAR(group->GetSpeed(), 640.0, 0.5);
    // Beyond the tolerance the nominal speed stands.
    group->SetTolerance(0.5);
    EXPECT_DOUBLE_EQ(group->GetSpeed(), 641.0);
    engine.Close();
}

} // namespace
