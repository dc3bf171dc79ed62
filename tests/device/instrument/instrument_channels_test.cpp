/*
 * Checks how an instrument made of boards and modules maps global AC, DC and tacho numbers to the
 * records of its modules, where each module takes its signal from, and how dialog edits are
 * compared across channels and copied to them. InitCnt with the numbers of boards and modules
 * comes first, since there is no module record before it. The tests then change modules through
 * the instrument or directly through GetModul and read the result back. Comparing and copying
 * share a table of row states: a row marked as edited selects what is copied, and the copy leaves
 * that row equal.
 */
#include "device/instrument/instrument.h"

#include "core/base/instrumentlimits.h"
#include "device/instrument/instrumentsettings.h"
#include "dsp/parameditstates.h"
#include "platform/sys/codepage.h"
#include "tests/device/instrument/instrument_testutil.h"
#include "tests/device/instrument/testrecords.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace
{

using InstrumentChannelsTest = InstrumentFixture;

// The states as the sensors menu lends them to a dialog: one per row id.
struct DialogStates : ParamEditStates {
    // The row ids used below run from 28 to 105, so they all fit. The table has to have its size
    // before a row is set, marked or compared.
    DialogStates() { Resize(203); }
};
constexpr int32_t kUnset = static_cast<int32_t>(ParamEditState::Unset);
constexpr int32_t kEqual = static_cast<int32_t>(ParamEditState::Equal);
constexpr int32_t kDifferent = static_cast<int32_t>(ParamEditState::Different);

TEST_F(InstrumentChannelsTest, ModulesAreNumberedByBoardAndPosition)
{
    instrument.InitCnt(2, 4);
    // Modules are dealt out to the boards in turn: module j sits on board j % 2 at position j / 2.
    // Module 3, for example, is on board 1 at position 1.
    const uint32_t boards[] = {0, 1, 0, 1};
    const uint32_t positions[] = {0, 0, 1, 1};
    for (uint32_t j = 0; j < 4; ++j) {
        ASSERT_NE(instrument.GetModul(j), nullptr);
        EXPECT_EQ(instrument.GetModul(j)->boardNumber, boards[j]);
        EXPECT_EQ(instrument.GetModul(j)->mpxPosition, positions[j]);
        EXPECT_EQ(instrument.GetModul(j)->modulIndex, j);
    }
    EXPECT_EQ(instrument.GetModul(4), nullptr);

    // The same counts keep the records.
    k7700::Sensor s = k7700::Sensor::Default();
    // 42 differs from the default of 100, so the checks below can tell a kept record from a newly
    // made one.
    s.sensitivity = 42;
    instrument.SetChannel(5, s);
    instrument.InitCnt(2, 4);
    EXPECT_FLOAT_EQ(instrument.GetChannel(5)->sensitivity, 42);
    // The module count stays at four and channel 5 still exists, but a different board count is
    // enough to rebuild the records, which puts the sensitivity back to 100.
    instrument.InitCnt(1, 4);
    EXPECT_FLOAT_EQ(instrument.GetChannel(5)->sensitivity, 100);
}

TEST_F(InstrumentChannelsTest, ChannelCountsFollowTheMultiplexer)
{
    instrument.InitCnt(2, 4);
    // Multiplexed, each of the four modules brings four DC inputs and one tacho: 16 and 4. Without
    // multiplexing they count per board, so two boards give 8 and 2. The AC channels come from the
    // modules, 4 x 4 = 16.
    EXPECT_EQ(instrument.GetAcChannelCount(), 16u);
    EXPECT_EQ(instrument.GetDcChannelCount(), 16u);
    EXPECT_EQ(instrument.GetTachoCount(), 4u);
    mpx.dcAndTachoMultiplexed = false;
    // The detour through two modules makes the next call a real change of counts. Repeating (2, 4)
    // directly would count as unchanged and keep the records.
    instrument.InitCnt(2, 2);
    instrument.InitCnt(2, 4);
    EXPECT_EQ(instrument.GetDcChannelCount(), 8u);
    EXPECT_EQ(instrument.GetTachoCount(), 2u);
    // The limits are read through a free function and not from the instrument, so InitCnt has to
    // have passed its counts on by the time it returns.
    const k7700::InstrumentLimits& limits = k7700::instrument_limits();
    EXPECT_EQ(limits.acChannels, 16);
    EXPECT_EQ(limits.dcChannels, 8);
    EXPECT_EQ(limits.boards, 2);
}

TEST_F(InstrumentChannelsTest, FewerChannelsOnlyOnASingleModule)
{
    instrument.InitCnt(1, 1);
    k7700::Sensor icp = k7700::Sensor::Default();
    icp.icp = true;
    for (uint32_t c = 0; c < 4; ++c)
        instrument.SetChannel(c, icp);
    // Cutting the module to two AC channels also clears the ICP flag on the channels that drop
    // out: sensors 2 and 3 lose it, sensor 1 keeps it.
    instrument.InitChannelsCnt(2, 3);
    EXPECT_EQ(instrument.GetAcPerModul(), 2u);
    EXPECT_EQ(instrument.GetDcPerModul(), 3u);
    EXPECT_EQ(instrument.GetAcChannelCount(), 2u);
    const ModulSettings* m = instrument.GetModul(0);
    EXPECT_TRUE(m->sensors[1].icp);
    EXPECT_FALSE(m->sensors[2].icp);
    EXPECT_FALSE(m->sensors[3].icp);

    instrument.InitCnt(1, 2);
    instrument.InitChannelsCnt(2, 3);
    // With two modules the instrument goes on counting four AC channels per module, so global
    // channel 4 is still the first one of module 1. Only the module's own record takes the smaller
    // numbers.
    EXPECT_EQ(instrument.GetAcPerModul(), 4u);
    EXPECT_EQ(instrument.GetModul(1)->acChannels, 2);
    EXPECT_EQ(instrument.GetModul(1)->dcChannels, 3);
}

TEST_F(InstrumentChannelsTest, GlobalChannelsMapToModules)
{
    instrument.InitCnt(3, 3);
    k7700::Sensor s = k7700::Sensor::Default();
    s.sensitivity = 9;
    // A global channel is split by four: 9 / 4 gives module 2 with remainder 1, its sensors[1].
    // Channel 13 would be module 3, channel 1, which is why the checks below look at sensors[1] of
    // module 0.
    instrument.SetChannel(9, s);
    EXPECT_FLOAT_EQ(instrument.GetModul(2)->sensors[1].sensitivity, 9);
    s.sensitivity = 13;
    instrument.SetChannel(13, s); // module 3 does not exist: nothing
    EXPECT_FLOAT_EQ(instrument.GetModul(0)->sensors[1].sensitivity, 100);
    // Clamped to module 0 for reading, null for the channel record.
    EXPECT_EQ(instrument.GetChannel(13), &instrument.GetModul(0)->sensors[1]);
    EXPECT_EQ(instrument.GetChannelRecord(13), nullptr);

    // A module playing a file has no channel settings of its own yet.
    instrument.GetModul(1)->sourceKind = SOURCE_RECORD;
    EXPECT_EQ(instrument.GetChannel(5), nullptr);
    EXPECT_FALSE(instrument.IsAcChannelAvailable(5));
    // Modules 0 and 2 are still on the board, which is enough for HasHwModul, while the one module
    // playing a record makes IsAllBoard false.
    EXPECT_TRUE(instrument.HasHwModul());
    EXPECT_FALSE(instrument.IsAllBoard());
}

TEST_F(InstrumentChannelsTest, SignalSourcesFromTheSettingsFile)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "KR7.cfg", "[SIGNAL SOURCE 0]\ntype=2\nname=a\n"
                                          "[SIGNAL SOURCE 1]\ntype=5\nid=3\n"
                                          "[SIGNAL SOURCE 2]\ntype=6\n"
                                          "[SIGNAL SOURCE 3]\ntype=x\n"
                                          "[SIGNAL SOURCE 4]\ntype=9\n");
    instrument.InitCnt(1, 6);
    // Module 4 starts with another source, so the check shows that loading really puts it on the
    // board and does not just leave it there.
    instrument.GetModul(4)->SetMathSource();
    Instrument::SignalSourcePlaces places;
    places.settingsFile = (dir / "KR7.cfg").wstring();
    instrument.LoadSignalSources(places);
    // Type 2 gives the demo source with its name, 5 a sound card whose device is the id, and 6
    // maths. A type that is no number (x), the type 9 and the missing section 5 all end at the
    // board.
    const int32_t kinds[] = {SOURCE_DEMO,  SOURCE_SOUND_CARD, SOURCE_MATH,
                             SOURCE_BOARD, SOURCE_BOARD,      SOURCE_BOARD};
    for (uint32_t j = 0; j < 6; ++j)
        EXPECT_EQ(instrument.GetModul(j)->sourceKind, kinds[j]) << j;
    EXPECT_EQ(instrument.GetModul(0)->sourceName, L"a");
    EXPECT_EQ(instrument.GetModul(1)->soundCardDevice, 3);
    // The modules now have different sources, and the kind reported for the whole instrument is
    // that of module 0.
    EXPECT_EQ(instrument.GetSourceKind(), SOURCE_DEMO);
    EXPECT_TRUE(instrument.HasHwModul());

    // Type 8 sets every module; later sections override it (a missing
    // section reads as type 0, the board).
    kr7test::write_bytes(dir / "KR7.cfg", "[SIGNAL SOURCE 0]\ntype=7\n[SIGNAL SOURCE 1]\ntype=8\n");
    instrument.InitCnt(1, 3);
    instrument.LoadSignalSources(places);
    EXPECT_EQ(instrument.GetModul(0)->sourceKind, SOURCE_TREMIX);
    EXPECT_EQ(instrument.GetModul(1)->sourceKind, SOURCE_TREMIX);
    EXPECT_EQ(instrument.GetModul(2)->sourceKind, SOURCE_BOARD);
    EXPECT_FALSE(instrument.IsAllBoard());
}

// Stored records from the settings, the command line, or, without boards,
// the "record" setting and then the records folder.
TEST_F(InstrumentChannelsTest, SignalSourcesFallBackToAStoredRecord)
{
    MainLogCapture log;
    TestRecords records;
    // This record exists but cannot be played. A fallback must pass over it, so where the table
    // accepts any record, the check below allows just "one" and "two".
    ASSERT_EQ(records.MakeEmpty(L"empty"), 0);
    ASSERT_EQ(records.Make(L"one"), 0);
    ASSERT_EQ(records.Make(L"two"), 0);
    kr7test::TempDir dir;
    const struct {
        const char* what;
        const char* settings;
        const wchar_t* commandLine;
        const wchar_t* record;
        bool boards;
        int32_t kind;        // of module 0 after
        const wchar_t* name; // the source name after; null: any record
    } cases[] = {
        {"no boards: a playable record of the folder", "", L"", L"live", false, SOURCE_RECORD, nullptr},
        {"no boards: the record setting", "", L"", L"two", false, SOURCE_RECORD, L"two"},
        {"no boards, the setting not playable", "", L"", L"empty", false, SOURCE_RECORD, nullptr},
        {"the setting compares case-sensitively", "", L"", L"Live", false, SOURCE_RECORD, nullptr},
        {"boards found", "", L"", L"two", true, SOURCE_BOARD, L""},
        {"a module off the board", "[SIGNAL SOURCE 0]\ntype=2\nname=d\n", L"", L"two", false, SOURCE_DEMO,
         L"d"},
        {"the command line before the settings", "[SIGNAL SOURCE 0]\ntype=2\nname=d\n", L"one", L"live", true,
         SOURCE_RECORD, L"one"},
        {"a record in the settings", "[SIGNAL SOURCE 0]\ntype=1\nname=two\n", L"", L"live", true,
         SOURCE_RECORD, L"two"},
        {"a settings name that is a path", "[SIGNAL SOURCE 0]\ntype=1\nname=../one\n", L"", L"live", true,
         SOURCE_BOARD, L""},
        {"a setting that is a path", "", L"", L"../two", false, SOURCE_RECORD, nullptr},
        // Never a WAV source without its file: the board, or without one a
        // stored record.
        {"a WAV file that does not load", "[SIGNAL SOURCE 0]\ntype=4\nname=none.wav\n", L"", L"live", true,
         SOURCE_BOARD, L""},
        {"no boards, a WAV file that does not load", "[SIGNAL SOURCE 0]\ntype=4\nname=none.wav\n", L"",
         L"two", false, SOURCE_RECORD, L"two"},
    };
    instrument.InitCnt(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the settings file. Empty settings have no section, which leaves the
        // module on the board until the fallback to a stored record is considered.
        kr7test::write_bytes(dir / "KR7.cfg", c.settings);
        Instrument::SignalSourcePlaces places;
        places.settingsFile = (dir / "KR7.cfg").wstring();
        places.recordsFolder = records.Folder();
        places.commandLineRecord = c.commandLine;
        places.record = c.record;
        places.boardsFound = c.boards;
        // The instrument is shared by all cases. Starting each from maths ensures that the source
        // found afterwards was set by this load and is not left over from the case before.
        instrument.GetModul(0)->SetMathSource();
        const std::vector<std::wstring> unplayable = instrument.LoadSignalSources(places);
        // The WAV file the settings name, for the user's box.
        EXPECT_EQ(unplayable, std::string(c.settings).find("type=4") != std::string::npos
                                  ? std::vector<std::wstring>{L"The WAV file \"none.wav\" cannot be opened."}
                                  : std::vector<std::wstring>{});
        const ModulSettings& m = *instrument.GetModul(0);
        EXPECT_EQ(m.sourceKind, c.kind);
        if (c.name != nullptr) {
            EXPECT_EQ(m.sourceName, c.name);
        } else {
            EXPECT_TRUE(m.sourceName == L"one" || m.sourceName == L"two") << sys::wide_to_utf8(m.sourceName);
        }
        // A player exists exactly when the module ends as a record source, so a load that gives up
        // on a record must not leave one behind.
        EXPECT_EQ(m.recordPlayer != nullptr, c.kind == SOURCE_RECORD);
        EXPECT_EQ(instrument.HasRecModul(), c.kind == SOURCE_RECORD);
        EXPECT_EQ(instrument.HasRecordOrWavModul(), c.kind == SOURCE_RECORD || c.kind == SOURCE_WAV);
    }
    // Two cases give a path where a name is expected, "../one" in the settings file and "../two"
    // as the record setting. Each has to be refused with a message, even though records with those
    // last parts exist.
    EXPECT_GE(log.Count("is no record name"), 2);
    // One message for each of the two WAV cases. The text names the board in both, although
    // without boards the module then goes on to play the record "two".
    EXPECT_EQ(log.Count("Instrument: the WAV file \"none.wav\" cannot be opened; the board is the source"),
              2);
}

// A WAV file goes to module 0; the other modules are file-played without
// a reader; any other source drops the reader and closes a record.
TEST_F(InstrumentChannelsTest, WavAndRecordSourcesAreReleased)
{
    instrument.InitCnt(1, 2);
    TestRecords records;
    ASSERT_EQ(records.Make(L"one"), 0);
    ASSERT_TRUE(instrument.OpenRecSource(records.Folder(), L"one", 1));
    // A weak pointer watches the player without owning it. A shared copy here would keep the
    // player alive, and it could never be seen to expire.
    std::weak_ptr<k7700::RecordPlayer> player = instrument.GetModul(0)->recordPlayer;
    ASSERT_FALSE(player.expired());

    auto wav = std::make_shared<k7700::RecordWav>();
    EXPECT_TRUE(instrument.SetWavSource(wav));
    EXPECT_TRUE(player.expired());
    EXPECT_EQ(instrument.GetModul(0)->wavReader, wav);
    EXPECT_EQ(instrument.GetModul(1)->sourceKind, SOURCE_WAV);
    EXPECT_EQ(instrument.GetModul(1)->wavReader, nullptr);
    // The two owners are the local variable and module 0. A reference kept anywhere else would
    // raise the count, and after CloseSources just the local one may remain.
    EXPECT_EQ(wav.use_count(), 2);
    instrument.CloseSources();
    EXPECT_EQ(wav.use_count(), 1);
    EXPECT_TRUE(instrument.IsAllBoard());
}

// The name of the current source for each kind, and which record plays.
TEST_F(InstrumentChannelsTest, TheCurrentSourceIsNamedByItsKind)
{
    instrument.InitCnt(1, 2);
    auto wav = std::make_shared<k7700::RecordWav>();
    const struct {
        const char* what;
        // Switches the whole instrument to the source of the case. It is called in the loop, so
        // each source replaces that of the previous case and nothing is reset in between.
        std::function<void()> select;
        int32_t kind;
        const wchar_t* name;
    } cases[] = {
        {"boards", [&] { instrument.CloseSources(); }, SOURCE_BOARD, L"Live"},
        {"demo", [&] { instrument.SetAllDemo(L"pump.dmo"); }, SOURCE_DEMO, L"pump.dmo"},
        {"generator", [&] { instrument.SetAllGenerator(L"sine.json"); }, SOURCE_GENERATOR, L"sine.json"},
        {"WAV file", [&] { instrument.SetWavSource(wav, L"bearing.wav"); }, SOURCE_WAV, L"bearing.wav"},
        {"WAV without reader", [&] { instrument.SetWavSource(nullptr, L"gone.wav"); }, SOURCE_WAV, L"???"},
        {"sound card", [&] { instrument.SetAllSoundCard(); }, SOURCE_SOUND_CARD, L"Sound Card"},
        {"maths", [&] { instrument.SetAllMath(); }, SOURCE_MATH, L"Math"},
        {"second instrument", [&] { instrument.SetAllTremix(); }, SOURCE_TREMIX, L"Tremix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.select();
        // Starts at a value that none of the cases expects, so the call has to write the kind
        // itself.
        int32_t kind = -1;
        EXPECT_EQ(instrument.GetRecSourcePath(&kind), c.name);
        EXPECT_EQ(kind, c.kind);
    }

    TestRecords records;
    ASSERT_EQ(records.Make(L"one"), 0);
    ASSERT_EQ(records.Make(L"two"), 0);
    ASSERT_TRUE(instrument.OpenRecSource(records.Folder(), L"one", 1));
    int32_t kind = -1;
    EXPECT_EQ(instrument.GetRecSourcePath(&kind), L"one");
    EXPECT_EQ(kind, SOURCE_RECORD);
    EXPECT_TRUE(instrument.IsCurrentRecSource(records.Folder(), L"one"));
    EXPECT_FALSE(instrument.IsCurrentRecSource(records.Folder(), L"two"));
    // The folder counts as well as the name: a record called "one" in another folder is not the
    // one being played. After CloseSources even the right pair no longer matches.
    EXPECT_FALSE(instrument.IsCurrentRecSource(records.Folder() + L"/other", L"one"));
    instrument.CloseSources();
    EXPECT_FALSE(instrument.IsCurrentRecSource(records.Folder(), L"one"));
}

// Two modules on one board, the second playing a WAV file.
// The instrument-wide accessors over the modules: the first record any
// channel or input gives skips a module that plays a file without its reader;
// a module beyond the count reads module 0's point settings but gives no
// channel record of a cell; without modules there is nothing at all.
TEST_F(InstrumentChannelsTest, FirstRecordsPointSettingsAndCellRecordsKeepTheirRanges)
{
    const auto cell = [](k7700::DataType type, uint8_t channel) {
        k7700::DataCellTypeParam c;
        c.SetType(type, 0, true);
        c.SetChannel(&channel);
        return c;
    };
    // Channel 5 is module 1, channel 1. Channel 13 would be in module 3, beyond the three modules
    // created below, and the DC cell has no AC channel at all.
    const k7700::DataCellTypeParam onChannel5 = cell(k7700::DT_SPEC, 5);
    const k7700::DataCellTypeParam onChannel13 = cell(k7700::DT_SPEC, 13);
    const k7700::DataCellTypeParam onDc1 = cell(k7700::DT_DC, 1);
    using Get = std::function<const void*()>;
    // Looks the module up at each call. The table below is built before InitCnt creates the
    // modules, so a pointer taken at that point would be null.
    const auto modul = [&](uint32_t j) { return instrument.GetModul(j); };
    const struct {
        const char* what;
        // The getters return pointers to different record types. As const void* they fit one table
        // and are compared by address, which proves that the instrument's own record comes back
        // and not an equal copy.
        Get get;
        Get expected; // with three modules, the first playing a record without its player
    } cases[] = {
        {"first sensor", [&] { return instrument.GetFirstSensor(); }, [&] { return &modul(1)->sensors[0]; }},
        {"first sensor type", [&] { return instrument.GetFirstSensorType(); },
         [&] { return &modul(1)->sensorTypes[0]; }},
        {"first tacho", [&] { return instrument.GetFirstTacho(); }, [&] { return &modul(1)->tacho; }},
        {"point settings of module 2", [&] { return instrument.GetModulPointSettings(2); },
         [&] { return &modul(2)->pointSettings; }},
        {"point settings beyond the count", [&] { return instrument.GetModulPointSettings(3); },
         [&] { return &modul(0)->pointSettings; }},
        {"channel record of a cell on channel 5", [&] { return instrument.GetCellChannelRecord(onChannel5); },
         [&] { return &modul(1)->channels[1]; }},
        {"channel record of a cell beyond the count",
         [&] { return instrument.GetCellChannelRecord(onChannel13); }, [] { return nullptr; }},
        {"channel record of a cell without AC channel",
         [&] { return instrument.GetCellChannelRecord(onDc1); }, [] { return nullptr; }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.get(), nullptr) << c.what << " without modules";
    instrument.InitCnt(1, 3);
    // Module 0 now gives no records, so the first sensor, sensor type and tacho have to come from
    // module 1.
    modul(0)->sourceKind = SOURCE_RECORD;
    for (const auto& c : cases)
        EXPECT_EQ(c.get(), c.expected()) << c.what;

    // Every AC channel takes the sensor as its source gives it: the module
    // playing a record without its player takes nothing.
    k7700::Sensor sensor = k7700::Sensor::Default();
    // The value has to differ from the default, or module 0 would compare equal without having
    // taken anything and the check for inequality would fail.
    sensor.sensitivity = 42.0f;
    instrument.SetAllChannels(sensor);
    for (uint32_t c = 0; c < 4; ++c) {
        EXPECT_NE(modul(0)->sensors[c], sensor) << c;
        EXPECT_EQ(modul(1)->sensors[c], sensor) << c;
        EXPECT_EQ(modul(2)->sensors[c], sensor) << c;
    }
    // Only played modules without readers: no first record of any kind.
    for (uint32_t j = 1; j < 3; ++j)
        modul(j)->SetWavSource(nullptr);
    // Module 0 still plays a record without its player, and modules 1 and 2 now play a WAV file
    // without a reader, so the search runs past the last module and gives null.
    EXPECT_EQ(instrument.GetFirstSensor(), nullptr);
    EXPECT_EQ(instrument.GetFirstSensorType(), nullptr);
    EXPECT_EQ(instrument.GetFirstTacho(), nullptr);
}

TEST_F(InstrumentChannelsTest, ChannelsOfFilePlayedModulesComeFromTheFile)
{
    instrument.InitCnt(1, 2);
    // No reader is given, yet the channels of module 1 count as coming from a file: the answer
    // depends on the kind of source and not on whether a file is open.
    instrument.GetModul(1)->SetWavSource(nullptr);
    using Query = bool (Instrument::*)(uint32_t) const;
    const struct {
        const char* what;
        bool multiplexed; // "dc and tacho multiplexed"
        Query query;
        uint32_t number;
        bool fromFile;
    } cases[] = {
        {"AC of module 0", true, &Instrument::IsAcChannelFromFile, 3, false},
        {"AC of module 1", true, &Instrument::IsAcChannelFromFile, 4, true},
        {"AC beyond the count", true, &Instrument::IsAcChannelFromFile, 8, false},
        {"DC of module 1", true, &Instrument::IsDcChannelFromFile, 7, true},
        {"DC beyond the board's", false, &Instrument::IsDcChannelFromFile, 7, false},
        {"tacho of module 1", true, &Instrument::IsTachoFromFile, 1, true},
        {"tacho beyond the board's", false, &Instrument::IsTachoFromFile, 1, false},
    };
    for (const auto& c : cases) {
        // The flag takes effect at the next query, without another InitCnt. Multiplexed, DC 7 is
        // input 3 of module 1 and tacho 1 belongs to module 1. Without multiplexing the single
        // board has DC inputs 0 to 3 and tacho 0, so both numbers are out of range.
        mpx.dcAndTachoMultiplexed = c.multiplexed;
        EXPECT_EQ((instrument.*c.query)(c.number), c.fromFile) << c.what;
    }

    // The device is chosen before the switch to the sound card, and the switch has to keep it:
    // module 1 reads 2, while module 0, which was given none, reads -1. Module 2 does not exist,
    // so device 5 goes nowhere.
    instrument.SetSoundCardDevice(1, 2);
    instrument.SetSoundCardDevice(2, 5);
    instrument.SetAllSoundCard();
    EXPECT_EQ(instrument.GetModul(1)->sourceKind, SOURCE_SOUND_CARD);
    EXPECT_EQ(instrument.GetModul(1)->soundCardDevice, 2);
    EXPECT_EQ(instrument.GetModul(0)->soundCardDevice, -1);
    instrument.SetAllMath();
    EXPECT_EQ(instrument.GetSourceKind(), SOURCE_MATH);
    instrument.SetAllTremix();
    EXPECT_EQ(instrument.GetModul(1)->sourceKind, SOURCE_TREMIX);
    EXPECT_FALSE(instrument.IsAcChannelFromFile(4));
}

TEST_F(InstrumentChannelsTest, BearingsComparedAndCopiedToEveryChannel)
{
    instrument.InitCnt(1, 2);
    k7700::Bearing rotating;
    rotating.outer_rotates = 1;
    instrument.SetChannelBearing(3, rotating);
    // Another bearing (one of the database) with nine balls.
    k7700::Bearing nineBalls;
    nineBalls.source = k7700::BEARING_DATABASE;
    nineBalls.data.balls = 9;
    nineBalls.data.SetName(L"N");
    instrument.SetChannelBearing(5, nineBalls);

    DialogStates states;
    instrument.CompareBearings(states);
    // Row 96 stands for which bearing it is, 97 for outer_rotates and 98 for the balls. Channel 3
    // differs from the others in 97, channel 5 in 96 and 98. Row 102 is not part of the comparison
    // and stays unset.
    const std::pair<int32_t, int32_t> compared[] = {
        {96, kDifferent}, {97, kDifferent}, {98, kDifferent}, {99, kEqual}, {101, kEqual}, {102, kUnset},
    };
    for (const auto& [code, state] : compared)
        EXPECT_EQ(states.Get(code), state) << code;

    k7700::Bearing entered;
    entered.source = k7700::BEARING_DATABASE;
    entered.outer_rotates = 1;
    entered.data.SetName(L"6204");
    entered.data.balls = 7;
    // The copy differs in its source and its ball count, so 7 or 12 balls on a channel tell whose
    // data arrived there.
    k7700::Bearing database = entered;
    database.source = k7700::BEARING_ENTERED;
    database.data.balls = 12;
    // Applied in turn to all eight channels.
    const struct {
        const char* name;
        const k7700::Bearing* from;
        int32_t code;
        uint8_t source;
        const wchar_t* name5;
        double balls5;
    } cases[] = {
        {"entered: source and data", &entered, 96, k7700::BEARING_DATABASE, L"6204", 7},
        {"database: the source only", &database, 96, k7700::BEARING_ENTERED, L"6204", 7},
        {"balls only", &database, 98, k7700::BEARING_ENTERED, L"6204", 12},
    };
    // Each case builds on the one before. With BEARING_DATABASE, row 96 copies the source and the
    // data, giving 7 balls. With BEARING_ENTERED it copies the source alone, so 6204 and 7 stay.
    // Row 98 then brings the 12 balls and nothing else.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogStates apply;
        apply.MarkEdited(c.code);
        instrument.ApplyBearingToAll(*c.from, apply);
        for (uint32_t ch = 0; ch < 8; ++ch) {
            const k7700::Bearing* b = instrument.GetChannelBearing(ch);
            EXPECT_EQ(b->source, c.source) << ch;
            EXPECT_EQ(b->data.name, c.name5) << ch;
            EXPECT_DOUBLE_EQ(b->data.balls, c.balls5) << ch;
            EXPECT_EQ(b->outer_rotates, ch == 3 ? 1 : 0) << ch; // code 97 never changed
        }
        // Copying sets the whole group of rows to equal, even 97, where channel 3 still differs. A
        // comparison into a fresh table, as done after the loop, shows that difference again.
        for (int32_t code = 96; code <= 105; ++code)
            EXPECT_EQ(apply.Get(code), kEqual) << code;
    }
    DialogStates after;
    instrument.CompareBearings(after);
    EXPECT_EQ(after.Get(98), kEqual);
    EXPECT_EQ(after.Get(97), kDifferent);
    // Channel 8 is one past the two modules. A bearing beyond the count is null, unlike
    // GetChannel, which falls back to module 0.
    EXPECT_EQ(instrument.GetChannelBearing(8), nullptr);
}

// The bearing row compares which bearing a channel has, not its geometry:
// another number of balls leaves it equal and marks the balls row; another
// bearing from the database marks it.
TEST_F(InstrumentChannelsTest, TheBearingRowComparesWhichBearingAndTheGeometryRowsTheValues)
{
    instrument.InitCnt(1, 2);
    // Source and name keep their defaults, so the ball count alone sets channel 4 apart from the
    // others.
    k7700::Bearing moreBalls;
    moreBalls.data.balls = 9;
    instrument.SetChannelBearing(4, moreBalls);
    DialogStates geometry;
    instrument.CompareBearings(geometry);
    EXPECT_EQ(geometry.Get(96), kEqual);
    EXPECT_EQ(geometry.Get(98), kDifferent);

    k7700::Bearing listed;
    listed.source = k7700::BEARING_DATABASE;
    listed.data.SetName(L"6204");
    instrument.SetChannelBearing(6, listed);
    DialogStates other;
    instrument.CompareBearings(other);
    EXPECT_EQ(other.Get(96), kDifferent);
}

TEST_F(InstrumentChannelsTest, PulsesPerRotationMustBeAWholeCount)
{
    instrument.InitCnt(1, 2);
    const struct {
        // Zero is accepted; a fraction or a negative number is not. 4294967296 is 2 to the power
        // of 32, one more than an unsigned 32-bit count can hold.
        double ppr;
        bool invalid;
    } cases[] = {{2.0, false}, {2.5, true}, {-1, true}, {4294967296.0, true}, {0, false}};
    for (const auto& c : cases) {
        k7700::SensorTacho t = k7700::SensorTacho::Default();
        t.ppr = c.ppr;
        // Only tacho 1 is changed, so one bad input is enough for the whole instrument. The valid
        // last case follows invalid ones and shows that the result is worked out anew at each
        // call.
        instrument.SetTacho(1, t);
        EXPECT_EQ(instrument.AnyPulsesPerRotationInvalid(), c.invalid) << c.ppr;
    }
}

TEST_F(InstrumentChannelsTest, ComparisonMarksEveryCode)
{
    instrument.InitCnt(1, 1);
    DialogStates states;
    // The four channels agree on row 68, but it starts out as different. A comparison can turn a
    // row to different and never back to equal, so a fresh table is needed to see the current
    // state alone.
    states.Set(68, ParamEditState::Different);
    k7700::Sensor a = k7700::Sensor::Default();
    a.sensitivity = 100;
    k7700::Sensor b = a;
    b.sensitivity = 10;
    instrument.SetChannel(0, a);
    instrument.SetChannel(1, b);
    instrument.SetChannel(2, a);
    instrument.SetChannel(3, a);
    instrument.CompareSensors(states);
    // Channel 1 has a sensitivity of 10 against 100 on the others, which is row 72. Row 73 belongs
    // to the DC inputs, so comparing the AC sensors leaves it unset.
    EXPECT_EQ(states.Get(72), kDifferent);
    EXPECT_EQ(states.Get(71), kEqual);
    EXPECT_EQ(states.Get(28), kEqual);
    EXPECT_EQ(states.Get(68), kDifferent); // once differed, stays
    EXPECT_EQ(states.Get(73), kUnset);

    DialogStates tachoStates;
    instrument.CompareTachos(tachoStates); // a single input: nothing compared
    EXPECT_EQ(tachoStates.Get(77), kUnset);
}

TEST_F(InstrumentChannelsTest, CopyToAllWritesOnlyChangedSettings)
{
    instrument.InitCnt(2, 2);
    for (uint32_t c = 0; c < 8; ++c) {
        k7700::Sensor s = k7700::Sensor::Default();
        s.sensitivity = c < 4 ? 100.0f : 10.0f;
        std::snprintf(s.name, sizeof s.name, "ch%u", c);
        instrument.SetChannel(c, s);
    }
    // The template differs from the channels in sensitivity, ICP and name, but only row 72 is
    // marked. The 50 has to reach all eight channels, while their ICP flags and their own names
    // stay.
    k7700::Sensor from = k7700::Sensor::Default();
    from.sensitivity = 50;
    from.icp = false;
    std::strcpy(from.name, "template");
    DialogStates states;
    states.MarkEdited(72);
    instrument.ApplySensorToAll(from, states);
    for (uint32_t c = 0; c < 8; ++c) {
        const k7700::Sensor* s = instrument.GetChannel(c);
        EXPECT_FLOAT_EQ(s->sensitivity, 50) << c;
        EXPECT_TRUE(s->icp) << c;
        EXPECT_EQ(std::string(s->name), "ch" + std::to_string(c));
    }

    // DC, tacho and channel records, one changed code each.
    k7700::SensorType type = k7700::SensorType::Default();
    // Each of the next three templates carries one value whose row is marked (offset 3, ppr 4,
    // flexible 1) and one whose row is not (sensitivity 7, speedCoef 2, group 3). The second value
    // must not arrive, so the checks expect it unchanged.
    type.offset = 3;
    type.sensitivity = 7;
    DialogStates dcStates;
    dcStates.MarkEdited(73);
    instrument.ApplySensorTypeToAll(type, dcStates);
    k7700::SensorTacho tacho = k7700::SensorTacho::Default();
    tacho.ppr = 4;
    tacho.speedCoef = 2;
    DialogStates tachoStates;
    tachoStates.MarkEdited(77);
    instrument.ApplyTachoToAll(tacho, tachoStates);
    DialogStates flagStates;
    flagStates.MarkEdited(95);
    k7700::MachineClass iso;
    iso.group = 3;
    iso.flexible = 1;
    instrument.ApplyChannelRecordToAll(iso, flagStates);
    for (uint32_t c = 0; c < 8; ++c) {
        EXPECT_FLOAT_EQ(instrument.GetDcChannel(c)->offset, 3);
        EXPECT_FLOAT_EQ(instrument.GetDcChannel(c)->sensitivity, 1);
        EXPECT_EQ(instrument.GetChannelMachine(c)->flexible, 1);
        EXPECT_EQ(instrument.GetChannelMachine(c)->group, 0);
    }
    for (uint32_t t = 0; t < 2; ++t) {
        EXPECT_DOUBLE_EQ(instrument.GetTacho(t)->ppr, 4);
        EXPECT_DOUBLE_EQ(instrument.GetTacho(t)->speedCoef, 1);
    }
    EXPECT_EQ(flagStates.Get(95), kEqual);

    DialogStates after;
    instrument.CompareSensors(after);
    EXPECT_EQ(after.Get(72), kEqual);
    // Row 68 covers the names, which still run from ch0 to ch7 because the copy left them alone.
    EXPECT_EQ(after.Get(68), kDifferent);
}

// The rows of the AC point dialog that reach every channel: the machine
// group and foundation, and the wireless axis.
TEST_F(InstrumentChannelsTest, MachineClassesAndTheWirelessAxisAreCopiedByTheirCodes)
{
    instrument.InitCnt(2, 2);
    for (uint32_t c = 0; c < 8; ++c) {
        k7700::MachineClass m;
        m.group = static_cast<uint8_t>(c < 4 ? 1 : 3);
        instrument.SetChannelMachine(c, m);
    }
    DialogStates compared;
    instrument.CompareChannelRecords(compared);
    EXPECT_EQ(compared.Get(94), kDifferent);
    EXPECT_EQ(compared.Get(95), kEqual);

    struct Case {
        int32_t code;
        uint8_t low, high, flexible; // groups of channels 0-3 and 4-7
    };
    // Row 94 copies the group alone: both halves become 2 and flexible stays 0. Row 95 copies
    // flexible alone: the groups stay 1 and 3.
    for (const Case c : {Case{94, 2, 2, 0}, Case{95, 1, 3, 1}}) {
        SCOPED_TRACE(c.code);
        // Puts the groups back to 1 and 3 and flexible to its default, since the previous case has
        // overwritten the machine classes of all channels.
        for (uint32_t ch = 0; ch < 8; ++ch) {
            k7700::MachineClass m;
            m.group = static_cast<uint8_t>(ch < 4 ? 1 : 3);
            instrument.SetChannelMachine(ch, m);
        }
        k7700::MachineClass from;
        from.group = 2;
        from.flexible = 1;
        DialogStates states;
        states.MarkEdited(c.code);
        instrument.ApplyChannelRecordToAll(from, states);
        for (uint32_t ch = 0; ch < 8; ++ch) {
            EXPECT_EQ(instrument.GetChannelMachine(ch)->group, ch < 4 ? c.low : c.high) << ch;
            EXPECT_EQ(instrument.GetChannelMachine(ch)->flexible, c.flexible) << ch;
        }
        EXPECT_EQ(states.Get(c.code), kEqual);
    }

    k7700::Sensor wireless = k7700::Sensor::Default();
    wireless.sourceChannel = 2;
    DialogStates axis;
    axis.MarkEdited(70);
    instrument.ApplySensorToAll(wireless, axis);
    for (uint32_t ch = 0; ch < 8; ++ch)
        EXPECT_EQ(instrument.GetChannel(ch)->sourceChannel, 2) << ch;
}

TEST_F(InstrumentChannelsTest, VelocityChannelOfAModule)
{
    instrument.InitCnt(1, 1);
    const k7700::Sensor probe(false, 8.0f, k7700::Unit(k7700::UNIT_M, 6));
    const k7700::Sensor accelerometer(true, 100.0f, k7700::Unit(k7700::UNIT_G, k7700::kNoPrefix));
    const k7700::Sensor clamp(false, 10.0f, k7700::Unit(k7700::UNIT_AMPERE, k7700::kNoPrefix));
    for (uint32_t c = 0; c < 4; ++c)
        instrument.SetChannel(c, clamp);
    // Neither displacement nor acceleration is measured on any of the four channels, so no
    // velocity can be derived. The search reports this by throwing, not by returning a channel
    // number.
    EXPECT_THROW(instrument.FindVelocityChannelInModul(0), std::runtime_error);
    instrument.SetChannel(0, probe);
    EXPECT_EQ(instrument.FindVelocityChannelInModul(3), 0u);
    // The kind of sensor counts before the position: the displacement probe on channel 0 was
    // accepted while it was the sole candidate, but the accelerometer on channel 2 is preferred as
    // soon as it is there.
    instrument.SetChannel(2, accelerometer);
    EXPECT_EQ(instrument.FindVelocityChannelInModul(3), 2u);
    int integrations = -9;
    int displacement = -9;
    ASSERT_TRUE(instrument.GetChannelVelocityKind(2, integrations, displacement));
    // Acceleration integrated once gives velocity, and the displacement flag stays 0 for an
    // accelerometer. Channel 1 still has the clamp, which measures current, so the call for it
    // returns false.
    EXPECT_EQ(integrations, 1);
    EXPECT_EQ(displacement, 0);
    EXPECT_FALSE(instrument.GetChannelVelocityKind(1, integrations, displacement));

    EXPECT_TRUE(instrument.GetDefaultDcUnit().Is(k7700::UNIT_VOLT, 5));
    // The unit follows this setting at the next call, with no new InitCnt; the base unit changes
    // from volt to ampere and the prefix stays the same.
    input.dcInputInMilliampere = true;
    EXPECT_TRUE(instrument.GetDefaultDcUnit().Is(k7700::UNIT_AMPERE, 5));
}

} // namespace
