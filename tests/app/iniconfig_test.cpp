/*
 * Checks the settings store, IniConfig, against real files in a temporary folder: what it loads
 * into the records, writes back, corrects, imports at start-up and keeps when a file is damaged or
 * a save fails. A typical test writes a settings file, calls SetPaths and then Load, compares the
 * fields of a Records object, and after a Save reads the file again through a separate
 * Tools::Config. The paths have to be set before a load, because SetPaths picks the document that
 * Load and Save work on. Some settings go on to process-wide state, such as the log switches, the
 * data disc and the number formats; several tests save that state and put it back. Other tests
 * fork a child and kill it during its saves, or let the disc appear full.
 */
#include "app/iniconfig.h"
#include "device/kr7device.h"
#include "engine/sources/signalsource.h"

#include "core/base/units.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentsettings.h"
#include "device/kr7device.h"
#include "dsp/processors/densityprocessor.h"
#include "engine/measengine.h"
#include "engine/sources/signalsource.h"
#include "files/datadisc.h"
#include "files/moduleglobals.h"
#include "files/runupglobals.h"
#include "model/param/speedsource.h"
#include "model/project/balancerrecords.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"
#include "tests/device/instrument/instrument_testutil.h"
#include "tests/files/utils_testutil.h"
#include "tests/support/discovered_instrument.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/save_faults.h"
#include "text/channelnames.h"
#include "text/counttexts.h"
#include "text/fixedformat.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"
#include "text/sensortexts.h"
#include "text/settingstexts.h"
#include "text/unittexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

std::string utf16_file(const std::wstring& text)
{
    // FF FE is the byte order mark of little-endian UTF-16 and has to match the encoding of the
    // text behind it. An empty text gives a file of these two bytes alone, which the store takes
    // as an empty document; a file of no bytes counts as damaged.
    return "\xFF\xFE" + sys::wide_to_utf16le(text);
}

// Records of the test's own, so that no test touches the program's globals.
struct Records {
    // The order of these members matters for the instrument, which is given the addresses of two
    // of them; the other records stand alone. A test that needs untouched defaults makes a second
    // Records instead of clearing this one.
    InstrumentGlobals globals;
    RunupGlobals runup;
    InstrumentInputSettings input;
    MultiplexerSettings multiplexer;
    LogSettings log;
    LayoutValues layout;
    ModuleGlobals modules;
    // The addresses passed here belong to members declared above, so both objects exist before the
    // instrument is constructed and are destroyed after it.
    Instrument instrument{NoMachineFacts(), &multiplexer, &input}; // no modules until a test sets them
    // The list fills SettingsRecords by position, so its order has to follow that type's members.
    // The pointers lead into this object: a store made from them reads and writes these fields
    // directly, and the Records must outlive the store.
    SettingsRecords Pointers()
    {
        return {&globals, &runup, &input, &multiplexer, &log, &instrument, &layout, &modules};
    }
};

// Gives each test an own folder, own records and a store bound to them. The store has no paths at
// first; each test sets them after it has written the file it wants loaded, or sets them with no
// file there to have one created.
class IniConfigTest : public ::testing::Test
{
  protected:
    std::wstring Settings() const { return (dir / "KR7.cfg").wstring(); }
    std::wstring Profiles() const { return (dir / "Profiles").wstring(); }
    void WriteSettings(const std::wstring& text) const
    {
        kr7test::write_bytes(dir / "KR7.cfg", utf16_file(text));
    }
    // Opens the file anew on each call, so it shows what has reached the disc and not what a store
    // holds in memory. The text "<missing>" tells an absent key from one stored with an empty
    // value, such as the profile's name when no profile is chosen.
    std::wstring Stored(const wchar_t* section, const wchar_t* key) const
    {
        Tools::Config doc(Settings());
        return doc.GetString(section, key, L"<missing>");
    }

    // Members are destroyed in reverse order: the store goes first, then the records it points
    // into, and the folder last. Moving the store above the records would let it be built from
    // records that are not yet constructed.
    kr7test::TempDir dir;
    Records r;
    IniConfig store{r.Pointers()};
};

// Starts without a settings file and expects the load with reset and the save after it to write
// the defaults out. It pins the stored text of each value as well as the value, for example six
// decimals for fractions and "on" or "off" for flags.
TEST_F(IniConfigTest, EmptyFileFilledWithEveryDefault)
{
    // Setting the paths alone already creates the file, holding only the byte order mark; the keys
    // arrive with the first save.
    store.SetPaths(Settings(), Profiles());
    EXPECT_EQ(kr7test::read_bytes(dir / "KR7.cfg"), "\xFF\xFE");
    store.Load(true);
    store.Save();

    // Rows with "<missing>" are keys that a save does not add by itself. The test of keys read but
    // never written shows that such a key is honoured and kept once somebody has put it into the
    // file.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"globals", L"route save", L"on"},
        {L"globals", L"route forward", L"off"},
        {L"globals", L"cascade spectra", L"32"},
        {L"globals", L"phase stability coef", L"0.866000"},
        {L"globals", L"button text color", L"255;255;255"},
        {L"globals", L"language", L"ENG"},
        {L"globals", L"record", L"live"},
        {L"globals", L"csv extension", L"csv"},
        {L"globals", L"virtual power off", L"<missing>"},
        {L"globals", L"battery show status", L"<missing>"},
        {L"SPEC EVALUATION", L"bear median mask half size [Hz]", L"500.000000"},
        {L"SPEC SETTINGS", L"detect", L"3"},
        {L"SPEC SETTINGS", L"periodic lines", L"8"},
        {L"SHORTCUTS", L"1", L"26"},
        {L"SHORTCUTS", L"8", L"16"},
        {L"SHORTCUTS", L"9", L"0"},
        {L"RUNUP GLOBALS", L"max readings", L"-1"},
        {L"MULTIPLEXER", L"baud", L"115200"},
        {L"INSTRUMENT", L"dc input resistor[ohm]", L"250.000000"},
        {L"LOG", L"log alive", L"on"},
        {L"LOG", L"log density", L"<missing>"},
        {L"PROFILE", L"name", L""},
        {L"MEROL", L"acc fmin", L"500.000000"},
        {L"SPEED CHECK", L"expected speed hz", L"50.000000"},
        {L"Wav Export", L"range.value", L"1.500000"},
        {L"Ultrasound Sensor", L"sensitivity", L"200.000000"},
        {L"IR CAMERA", L"scale minimum", L"273.150000"},
        {L"MCA", L"line freq", L"-1.000000"},
        {L"MCA SENSOR 4", L"ICP", L"on"},
        {L"BEARING RECENTLY USED 1", L"type", L"<missing>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Stored(c.section, c.key), c.value) << c.section << "/" << c.key;

    // The csv keys follow "floating avg"; the view half ends with "iso filtering order".
    Tools::Config doc(Settings());
    // The neighbours of a key are checked because the order of the keys in the file is fixed by
    // the writer. The document has to stay alive while its entries are looked at.
    const auto& entries = doc.Section(L"globals")->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first == L"floating avg") {
            ASSERT_LT(i + 1, entries.size());
            EXPECT_EQ(entries[i + 1].first, L"csv extension");
        }
    }
    // The key "record" is written after the view half, so it comes last and the view half's own
    // last key is the one before it.
    EXPECT_EQ(entries[entries.size() - 2].first, L"iso filtering order");
    EXPECT_EQ(entries.back().first, L"record");
}

// Every key that Save writes is read back by Load into the same field: a
// document whose every value differs from the default survives a load and a
// save unchanged, but for the keys whose rules correct the changed value.
TEST_F(IniConfigTest, EverySectionRoundTrips)
{
    // The log is shared by the whole test program, and the altered document holds another "LOG"
    // section. The level is put back at the end so that the load below does not change what later
    // tests log.
    const int32_t level = MainLog.GetLevel();
    // A module has to be there before the load and the save, since the sections for channels,
    // bearings and measurement settings belong to discovered boards. Without it those sections
    // would not take part in the round trip.
    kr7test::discover_instrument(r.instrument, 1);
    IniConfig first(r.Pointers());
    first.SetPaths(Settings(), Profiles());
    first.Load(true);
    first.Save();

    // Also the JSON texts, which an appended letter makes unreadable (their
    // own test covers them), and the balancer's detection, written only.
    const std::set<std::wstring> corrected = {
        L"frequency unit", L"speed unit", L"obsolete project space", L"obsolete project days", L"Prefix",
        L"speed source",   L"diameter",   L"amplitude detect type"};
    Tools::Config changed(Settings());
    // Works on the document that the first save produced, so a key newly added to the writer is
    // covered here without a change to the test. "PROFILE" is left out because it names the
    // current profile and is no setting of the records.
    for (const std::wstring& section : changed.SectionNames()) {
        if (section == L"PROFILE")
            continue;
        // This is a copy on purpose: the Set call in the loop changes the same section whose
        // entries are being walked.
        const std::vector<std::pair<std::wstring, std::wstring>> entries =
            changed.Section(section)->Entries();
        for (const auto& [key, value] : entries) {
            std::wstring next;
            // Keys whose rules correct a changed value, and numbers too long
            // to change by their last digit (the largest float).
            if (corrected.count(key) != 0 || value.size() >= 20)
                continue;
            // The form of the text decides the change, and the order of the tests matters. "on"
            // becomes "off"; "255;255;255" becomes "1;2;3"; "0.866000" becomes "1.366000"; "32"
            // becomes "1", while "1" becomes "0"; "ENG" becomes "ENGx". An empty text falls
            // through to the last branch and becomes "x". Each result differs from the default, so
            // a field that is not read back shows up.
            if (value == L"on" || value == L"off")
                next = value == L"on" ? L"off" : L"on";
            else if (std::count(value.begin(), value.end(), L';') == 2)
                next = L"1;2;3";
            else if (value.find(L'.') != std::wstring::npos && value.size() < 20)
                next = sys::wformat(L"%f", std::wcstod(value.c_str(), nullptr) + 0.5);
            else if (!value.empty() && value.find_first_not_of(L"-0123456789") == std::wstring::npos)
                next = value == L"1" ? L"0" : L"1";
            else
                next = value + L"x";
            changed.Set(section, key, next);
        }
    }
    ASSERT_TRUE(changed.Save());

    // The changed file is loaded into records that hold nothing but defaults, so a changed value
    // found there can only have come from the file.
    Records fresh;
    kr7test::discover_instrument(fresh.instrument, 1);
    IniConfig second(fresh.Pointers());
    second.SetPaths(Settings(), Profiles());
    second.Load(true);
    // Emptying the file and setting the paths again parts the store from the document it has just
    // loaded. The changed values compared below must then come from the records in memory;
    // otherwise a key that Load ignores could pass merely by staying in the document.
    kr7test::write_bytes(dir / "KR7.cfg", "");
    second.SetPaths(Settings(), Profiles());
    second.Save();
    Tools::Config back(Settings());
    for (const std::wstring& section : changed.SectionNames()) {
        if (section == L"PROFILE")
            continue;
        for (const auto& [key, value] : changed.Section(section)->Entries())
            EXPECT_EQ(back.GetString(section, key, L"<missing>"), value) << section << "/" << key;
    }
    EXPECT_EQ(fresh.globals.language, L"ENGx");
    // The stored text is "1;2;3", and the first number goes into the lowest byte: 1 + 2 * 256 + 3
    // * 65536 = 197121.
    EXPECT_EQ(fresh.globals.buttonTextColor, 197121);
    // The module sections are among those changed and read back.
    EXPECT_NE(fresh.modules, ModuleGlobals());
    EXPECT_TRUE(fresh.modules.stethoscopeStereo);
    // The default is one pole pair, stored as "1", which the rule for whole numbers above turns
    // into "0".
    EXPECT_EQ(fresh.modules.mca.polePairs, 0);
    // A channel's bearing has an empty type by default, so the appended letter is the whole name.
    EXPECT_EQ(fresh.instrument.GetChannelBearing(0)->data.name, L"x");
    EXPECT_NE(fresh.instrument.GetModul(0)->triggerDefaults, k7700::TriggerParam());
    EXPECT_NE(fresh.globals.balancer, k7700::BalancerRecord::Default());
    MainLog.SetLevel(level);
}

// Feeds values that break their rules and checks what each turns into. Some give the default, as
// -5 cascade spectra gives 32; project space 200 is held at 90 and 1 day is raised to 5. A path of
// 300 characters is cut to 259. A value within its limits, such as "trend axe", is taken unchanged
// from the same section as a bad one.
TEST_F(IniConfigTest, ValuesOutOfRangeAreCorrectedAndLogged)
{
    MainLogCapture log;
    // "TRUE" is there to show that flags are read without regard to case; the save further down
    // writes it back as "on".
    WriteSettings(L"[globals]\ncascade spectra=-5\nobsolete project space=200\nobsolete project days=1\n"
                  L"frequency unit=14\nspeed unit=999\ncolor scheme=3\nphase range=2\nroute forward=TRUE\n"
                  L"update path=" +
                  std::wstring(300, L'u') +
                  L"\nprecision graph=lots\nband hz=inf\n"
                  L"[RUNUP GLOBALS]\ntime unit=5\ntrend axe=1\n[SHORTCUTS]\n3=45\n");
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    const InstrumentGlobals& g = r.globals;
    EXPECT_EQ(g.cascadeSpectra, 32);
    EXPECT_EQ(g.obsoleteProjectSpace, 90);
    EXPECT_EQ(g.obsoleteProjectDays, 5);
    EXPECT_EQ(g.frequencyUnit, k7700::UNIT_RPM);
    EXPECT_EQ(g.speedUnit, k7700::UNIT_HZ);
    EXPECT_EQ(g.colorScheme, 0);
    EXPECT_EQ(g.phaseRange, 0);
    EXPECT_TRUE(g.routeForward);
    EXPECT_EQ(g.updatePath, std::wstring(259, L'u'));
    EXPECT_EQ(g.precisionGraph, 3);
    EXPECT_DOUBLE_EQ(g.bandHz, 2.0);
    EXPECT_EQ(r.runup.timeUnit, 0);
    EXPECT_EQ(r.runup.trendAxe, 1);
    // The keys of the shortcuts count from 1 and the array from 0, so key "3" is element 2.
    EXPECT_EQ(g.shortcuts[2], 31u);
    EXPECT_GE(log.Count("out of range"), 6);
    EXPECT_EQ(log.Count("precision graph: \"lots\" is not valid"), 1);

    // The corrected values replace the bad ones in the file as well, so a later start no longer
    // meets them.
    store.Save();
    EXPECT_EQ(Stored(L"globals", L"route forward"), L"on");
    EXPECT_EQ(Stored(L"globals", L"cascade spectra"), L"32");
}

// Load(false) leaves a field alone when its key is missing, and Load(true) gives it the built-in
// default. The file names only the log level, so the fields set by hand below have no key and show
// the difference. Two of them keep their value even with reset.
TEST_F(IniConfigTest, ResetChoosesBetweenDefaultsAndMemory)
{
    WriteSettings(L"[LOG]\nloglevel=0\n");
    store.SetPaths(Settings(), Profiles());
    r.globals.routeSave = false;
    r.globals.viewTrendInsteadQr = true;
    r.runup.maxReadings = 40;
    r.runup.maxMemorySize = 7;
    store.Load(false);
    EXPECT_FALSE(r.globals.routeSave);
    EXPECT_EQ(r.runup.maxMemorySize, 7);
    store.Load(true);
    EXPECT_TRUE(r.globals.routeSave);
    EXPECT_EQ(r.runup.maxMemorySize, 1000);
    // Never reset: the value in memory is their default.
    EXPECT_TRUE(r.globals.viewTrendInsteadQr);
    EXPECT_EQ(r.runup.maxReadings, 40);
}

// Such keys are set by hand in the file. The records are changed before the save to show that the
// memory's value does not reach the file, and that a save does not drop a key it would not write
// itself. The second save repeats the check on a file the store has written.
TEST_F(IniConfigTest, KeysReadButNeverWrittenSurviveSaves)
{
    WriteSettings(L"[globals]\nvirtual power off=on\nbattery show status=on\nenable murlo=2\n"
                  L"[LOG]\nlog density=on\n[LONG TERM AVG]\nreport=4\n[TESTS]\nac cal min=1\n");
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    EXPECT_TRUE(r.globals.virtualPowerOff);
    EXPECT_TRUE(r.globals.batteryShowStatus);
    EXPECT_EQ(r.globals.enableMurlo, 2);
    EXPECT_TRUE(r.log.logDensity);
    EXPECT_TRUE(SignalAnalysis::DataProcessorDensity::GetLogDensity()) << "the density processing reads it";
    // The switch belongs to the class and not to an object, so it would stay on for the tests that
    // follow.
    SignalAnalysis::DataProcessorDensity::SetLogDensity(false);
    EXPECT_EQ(r.modules.longTermAvg.report, 4);
    r.globals.virtualPowerOff = false;
    r.log.logDensity = false;
    store.Save();
    store.Save();
    EXPECT_EQ(Stored(L"globals", L"virtual power off"), L"on");
    EXPECT_EQ(Stored(L"LOG", L"log density"), L"on");
    EXPECT_EQ(Stored(L"LONG TERM AVG", L"report"), L"4");
    EXPECT_EQ(Stored(L"TESTS", L"ac cal min"), L"1");
}

// The engines open the IO boards' "loops.log" as the "LOG" section says.
TEST_F(IniConfigTest, TheLoopsLogSettingsReachTheEngine)
{
    // These settings are shared by all engines of the process; the copy is put back at the end.
    const LoopsLogSettings saved = MeasEngine::GetLoopsLogSettings();
    WriteSettings(L"[LOG]\nlog loops=on\nlog loops files=3\nlog loops lines=500\n");
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    const LoopsLogSettings loops = MeasEngine::GetLoopsLogSettings();
    EXPECT_TRUE(loops.on);
    EXPECT_EQ(loops.files, 3);
    EXPECT_EQ(loops.lines, 500);
    EXPECT_TRUE(loops.directory.empty()) << "the program's log folder";
    MeasEngine::SetLoopsLogSettings(saved);
}

// "log data" turns on the signal sources' raw dump, "log data heads" the
// board's line for every block head; each load sets both, on or off.
TEST_F(IniConfigTest, TheDataLogSwitchesReachTheSourcesAndTheBoardCheck)
{
    // Both directions are needed: a load that could only turn the switches on would pass the first
    // round. Because off comes last, the two process-wide switches are left off for later tests.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        const std::wstring value = on ? L"on" : L"off";
        WriteSettings(L"[LOG]\nlog data=" + value + L"\nlog data heads=" + value + L"\n");
        IniConfig fresh{r.Pointers()};
        fresh.SetPaths(Settings(), Profiles());
        fresh.Load(true);
        EXPECT_EQ(SignalSource::GetLogData(), on);
        EXPECT_EQ(device_loop_settings().logDataHeads.load(), on);
    }
}

// Follows a profile through saving, choosing a new one and going back. Choosing a profile copies
// its values into the records and into the settings file; the store keeps working on the settings
// file, never on the profile's own.
TEST_F(IniConfigTest, ProfilesAreCopiesOfTheSettings)
{
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    r.globals.language = L"FRA";
    store.Save();
    // Saving under a name does not select that profile, which is why the current name is still
    // empty afterwards.
    ASSERT_TRUE(store.SaveProfileAs(L"A"));
    EXPECT_EQ(store.ProfileName(), L"");
    {
        Tools::Config profile((dir / "Profiles" / "A.cfg").wstring());
        Tools::Config main(Settings());
        // The current profile's name is kept by the settings file only.
        std::vector<std::wstring> sections = main.SectionNames();
        std::erase(sections, L"PROFILE");
        EXPECT_EQ(profile.SectionNames(), sections);
        EXPECT_EQ(profile.GetString(L"globals", L"language", L""), L"FRA");
    }

    // A profile that does not exist: created empty, every setting reset.
    ASSERT_TRUE(store.SelectProfile(L"B"));
    // Profile "B" has no keys, so the French setting in memory must give way to the default "ENG"
    // and not leak into the new profile. The settings file is written at the same moment, without
    // a further call to Save.
    EXPECT_TRUE(fs::exists(dir / "Profiles" / "B.cfg"));
    EXPECT_EQ(r.globals.language, L"ENG");
    EXPECT_EQ(Stored(L"PROFILE", L"name"), L"B");
    EXPECT_EQ(Stored(L"globals", L"language"), L"ENG");

    ASSERT_TRUE(store.SelectProfile(L"A"));
    EXPECT_EQ(r.globals.language, L"FRA");
    EXPECT_EQ(Stored(L"globals", L"language"), L"FRA");
    EXPECT_EQ(store.DocumentPath(), Settings());
}

// A save that cannot reach the disc says so: the settings file keeps what
// it held, an existing profile too, and a new profile does not appear at
// all (not even empty). The settings file's failure is shown once, with
// its cause, until a save goes through; a profile's is left to its caller,
// which reads the cause.
TEST_F(IniConfigTest, SavesOnAFullDiscReportFailureAndLeaveNoEmptyProfile)
{
    // Both the log capture and the message box recorder have to be in place before the failing
    // saves, so that the texts go to the test instead of to a window.
    MainLogCapture log;
    RecordingMessageBox box;
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    r.globals.language = L"FRA";
    ASSERT_TRUE(store.Save());
    ASSERT_TRUE(store.SaveProfileAs(L"A"));
    r.globals.language = L"DEU";
    {
        // The disc is full only for the life of this object, so the braces mark exactly which
        // saves fail. Two settings saves fail in a row but only one message is expected; the two
        // failing profile saves add none.
        kr7test::FullDisc full(0);
        EXPECT_FALSE(store.Save());
        EXPECT_FALSE(store.Save());
        EXPECT_FALSE(store.SaveProfileAs(L"A"));
        // The cause is read straight after the failed save, as the next successful one sets it
        // back to 0.
        EXPECT_EQ(store.LastSaveError(), ENOSPC);
        EXPECT_FALSE(store.SaveProfileAs(L"B"));
    }
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"Settings not saved");
    EXPECT_EQ(box.shown[0].detail, L"There is not enough space on the disk.");
    EXPECT_FALSE(fs::exists(dir / "Profiles" / "B.cfg"));
    // The profile existed with "FRA" before the attempt with "DEU"; a writer that emptied the file
    // first would have lost it.
    EXPECT_EQ(Tools::Config((dir / "Profiles" / "A.cfg").wstring()).GetString(L"globals", L"language", L""),
              L"FRA");
    EXPECT_EQ(Stored(L"globals", L"language"), L"FRA");
    // Once there is room again, the same saves go through.
    EXPECT_TRUE(store.SaveProfileAs(L"B"));
    EXPECT_EQ(store.LastSaveError(), 0);
    EXPECT_EQ(Tools::Config((dir / "Profiles" / "B.cfg").wstring()).GetString(L"globals", L"language", L""),
              L"DEU");
    // The successful settings save is what allows the next failure to be shown. The profile save
    // above it does not stand in for it in this test.
    ASSERT_TRUE(store.Save());
    // A disc full again is said again; a window that is closing is not
    // asked to say it.
    r.globals.language = L"ITA";
    {
        kr7test::FullDisc full(0);
        EXPECT_FALSE(store.Save());
    }
    EXPECT_EQ(box.shown.size(), 2u);
    ASSERT_TRUE(store.Save());
    r.globals.language = L"ESP";
    // With the reports off the save still returns false, but the number of boxes stays at 2. The
    // reports are turned on again before the count is compared.
    store.SetSaveFailureReports(false);
    {
        kr7test::FullDisc full(0);
        EXPECT_FALSE(store.Save());
    }
    store.SetSaveFailureReports(true);
    EXPECT_EQ(box.shown.size(), 2u);
}

// A profile's name becomes a file name in the profiles folder, with ".cfg" added. "../KR7" would
// therefore lead out of that folder and onto the settings file itself. Such names are refused
// before anything is loaded, written or created: the language stays "FRA" and the folder does not
// come into being.
TEST_F(IniConfigTest, ProfileNamesThatAreNoPlainFileNameAreRefused)
{
    MainLogCapture log;
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    r.globals.language = L"FRA";
    for (const wchar_t* name : {L"../KR7", L"a/b", L"a\\b", L"..", L"x\ny"}) {
        EXPECT_FALSE(store.SaveProfileAs(name)) << name;
        EXPECT_FALSE(store.SelectProfile(name)) << name;
        EXPECT_EQ(store.ProfilePath(name), L"");
    }
    EXPECT_FALSE(store.SaveProfileAs(L""));
    EXPECT_EQ(r.globals.language, L"FRA");
    EXPECT_FALSE(fs::exists(dir / "Profiles"));
    // Five names, each refused once by the save and once by the selection, make ten lines. Asking
    // for the path returns an empty text without a line, and so does the empty name.
    EXPECT_EQ(log.Count("refused"), 10);
    EXPECT_EQ(store.ProfilePath(L"Plant 2"), (dir / "Profiles" / "Plant 2.cfg").wstring());
}

// Runs the start-up import with three files in play: a full replacement and a merge from the disc,
// then a merge from the program's folder. Later files win over earlier ones key by key, and the
// result is already stored in the settings file when the call returns.
TEST_F(IniConfigTest, StartUpTakesTheDiscAndProgramFiles)
{
    MainLogCapture log;
    kr7test::TempDir disc;
    kr7test::TempDir program;
    // The fixtures are copied because the import removes the files it takes from the disc; run on
    // the originals, the test would consume its own input.
    fs::copy(kr7test::fixture("settings/disc"), disc.path());
    fs::copy(kr7test::fixture("settings/program"), program.path());
    WriteSettings(L"[globals]\nlanguage=ENG\nroute save=off\n[MULTIPLEXER]\nset icp=off\n");

    store.SetPaths(Settings(), Profiles());
    store.ImportAtStartUp(disc.path().wstring(), program.path().wstring());

    // "KR7.cfg" replaced the settings: its values, its limits applied.
    EXPECT_EQ(r.globals.unitsType, 1);
    EXPECT_EQ(r.globals.language, L"DEU");
    EXPECT_TRUE(r.globals.routeSave); // not in the disc's file: the default
    EXPECT_EQ(r.globals.precisionGraph, 3);
    EXPECT_EQ(r.globals.obsoleteProjectSpace, 90);
    EXPECT_EQ(r.multiplexer.port, 3);
    EXPECT_TRUE(r.multiplexer.setIcp);
    // "kr7ex.cfg" merged over it, "hw.ini" merged last.
    EXPECT_EQ(r.multiplexer.baud, 9600);
    EXPECT_EQ(r.globals.cascadeSpectra, 32);
    EXPECT_TRUE(r.input.dcInputInMilliampere);
    EXPECT_EQ(Stored(L"MULTIPLEXER", L"baud"), L"9600");
    EXPECT_EQ(Stored(L"SIGNAL SOURCE 0", L"name"), L"demo1");
    // The replacement has no such key, and the old "route save=off" is not carried over into it:
    // the new file takes the place of the old one and is not mixed with it.
    EXPECT_EQ(Stored(L"globals", L"route save"), L"<missing>");

    EXPECT_FALSE(fs::exists(disc / "KR7.cfg"));
    EXPECT_FALSE(fs::exists(disc / "kr7ex.cfg"));
    // The program's file is not used up like the disc's files, since it has to be applied again at
    // the next start.
    EXPECT_TRUE(fs::exists(program / "hw.ini"));
    EXPECT_EQ(log.Count("importing config"), 1);
    EXPECT_EQ(log.Count("Loading "), 2);

    // Without a disc only "hw.ini" is taken, at every start.
    r.input.dcInputInMilliampere = false;
    // The flag was cleared in memory, so finding it on again shows that "hw.ini" was read a second
    // time. The baud rate still comes out as 9600 although the disc's files are gone, because the
    // first import stored it.
    store.ImportAtStartUp(L"", program.path().wstring());
    EXPECT_TRUE(r.input.dcInputInMilliampere);
    EXPECT_EQ(r.multiplexer.baud, 9600);
}

// The start-up gives the layout file the battery's warning levels: the
// gauge's defaults where the keys are missing, a level set by hand kept.
TEST_F(IniConfigTest, StartUpWritesTheBatteryLevelsIntoTheLayoutFile)
{
    // The layout file lies beside the settings file, and the store derives its place from the
    // settings path; no call names it.
    const fs::path layoutFile = fs::path(Settings()).parent_path() / "layout.cfg";
    store.SetPaths(Settings(), Profiles());
    store.ImportAtStartUp(L"", L"");
    {
        Tools::Config layout(layoutFile.wstring());
        EXPECT_EQ(layout.GetString(L"BATTERY LEVELS", L"critical", L""), L"6");
        EXPECT_EQ(layout.GetString(L"BATTERY LEVELS", L"shutdown", L""), L"4");
    }
    Tools::Config edit(layoutFile.wstring());
    edit.Set(L"BATTERY LEVELS", L"critical", L"15");
    edit.Save();
    // On this second start "critical" is already in the file as 15 and must not go back to 6. The
    // untouched "shutdown" stays at 4.
    store.ImportAtStartUp(L"", L"");
    Tools::Config after(layoutFile.wstring());
    EXPECT_EQ(after.GetString(L"BATTERY LEVELS", L"critical", L""), L"15");
    EXPECT_EQ(after.GetString(L"BATTERY LEVELS", L"shutdown", L""), L"4");
}

// A settings file on the disc that is damaged or beyond the size limit
// replaces and merges nothing, stays on the disc, and the log says so; a
// whole one replaces the settings and keeps them as their previous version.
TEST_F(IniConfigTest, StartUpRefusesADamagedOrOversizedSettingsFileOfTheDisc)
{
    // One refused file per case. The content is either the bytes to write or a marker for
    // something that bytes cannot express; the cause is the middle part of the expected message.
    struct Case {
        const char* name;
        const char* file;
        std::string content; // kSparse: a sparse file of 2 GB
        const wchar_t* cause;
    };
    // Serves as a marker only and is never written: the loop compares the content with it and
    // makes an empty file that is then stretched.
    const std::string kSparse = "sparse";
    const std::vector<Case> cases{
        {"replacement_cut_inside_a_line", "KR7.cfg", "[globals]\r\nlanguage=DEU\r\ncascade spec",
         L"damaged or not of its kind"},
        {"replacement_beyond_the_size_limit", "KR7.cfg", kSparse, L"larger than 67108864 bytes"},
        {"replacement_of_no_bytes", "KR7.cfg", "", L"empty"},
        {"merge_cut_inside_a_line", "kr7ex.cfg", "[globals]\r\ncascade spectra=32\r\nlangu",
         L"damaged or not of its kind"},
        {"merge_beyond_the_size_limit", "kr7ex.cfg", kSparse, L"larger than 67108864 bytes"},
        {"merge_of_no_bytes", "kr7ex.cfg", "", L"empty"},
        // What is no file under the name: refused in words, not passed over.
        {"replacement_that_is_a_named_pipe", "KR7.cfg", "<fifo>", L"it is a named pipe (FIFO), not a file"},
        {"replacement_that_is_a_folder", "KR7.cfg", "<folder>", L"it is a folder, not a file"},
        {"replacement_that_is_a_link_to_a_device", "KR7.cfg", "<device>", L"it is a device, not a file"},
        {"replacement_that_is_a_dangling_link", "KR7.cfg", "<dangling>",
         L"it is a link that leads nowhere, not a file"},
        {"merge_that_is_a_named_pipe", "kr7ex.cfg", "<fifo>", L"it is a named pipe (FIFO), not a file"},
        {"merge_that_is_a_folder", "kr7ex.cfg", "<folder>", L"it is a folder, not a file"},
        {"merge_that_is_a_link_to_a_device", "kr7ex.cfg", "<device>", L"it is a device, not a file"},
        {"merge_that_is_a_dangling_link", "kr7ex.cfg", "<dangling>",
         L"it is a link that leads nowhere, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kr7test::TempDir disc;
        const fs::path file = disc / c.file;
        // The markers in angle brackets stand for things that are not regular files. They have no
        // content of their own to measure afterwards, so the size check is left out for them.
        const bool noFile = c.content.starts_with("<");
        if (c.content == "<fifo>")
            ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
        else if (c.content == "<folder>")
            fs::create_directory(file);
        else if (c.content == "<device>")
            fs::create_symlink("/dev/null", file);
        else if (c.content == "<dangling>")
            fs::create_symlink(disc / "gone", file);
        else
            kr7test::write_bytes(file, c.content == kSparse ? std::string() : c.content);
        // Stretching the file sets its length to 2147483648 bytes, far above the limit of
        // 67108864, without writing that much data. The refusal has to come from the size.
        if (c.content == kSparse)
            fs::resize_file(file, uint64_t{2} << 30);
        // Asks about the entry itself and does not follow a link. For the links to a device or to
        // nowhere the type is "symlink", so the later comparison notices if the import removed or
        // replaced the link.
        const fs::file_type type = fs::symlink_status(file).type();
        WriteSettings(L"[globals]\nlanguage=ENG\ncascade spectra=16\n");
        MainLogCapture log;
        store.SetPaths(Settings(), Profiles());
        store.ImportAtStartUp(disc.path().wstring(), L"");
        EXPECT_EQ(r.globals.language, L"ENG");
        EXPECT_EQ(r.globals.cascadeSpectra, 16);
        EXPECT_EQ(Stored(L"globals", L"language"), L"ENG");
        // Left where it is, as it was.
        ASSERT_EQ(fs::symlink_status(file).type(), type);
        if (!noFile)
            EXPECT_EQ(fs::file_size(file), c.content == kSparse ? uint64_t{2} << 30 : c.content.size());
        const std::wstring refused =
            file.wstring() + L" was not imported: " + c.cause + L". It stays on KR7_DISC.";
        EXPECT_EQ(log.Count(sys::wide_to_utf8(refused)), 1);
        // Taking the list also empties it, so each refusal is handed out once; the next call
        // therefore has to return nothing.
        EXPECT_EQ(store.TakeRefusedImports(), std::vector<std::wstring>{refused});
        EXPECT_TRUE(store.TakeRefusedImports().empty());
        EXPECT_EQ(log.Count("importing config"), 0);
    }

    // The counter-case: the settings file still holds "ENG" from the last round above, so that is
    // the language expected in the backup once the disc's "DEU" has replaced it.
    kr7test::TempDir disc;
    kr7test::write_bytes(disc / "KR7.cfg", "[globals]\r\nlanguage=DEU\r\n");
    store.SetPaths(Settings(), Profiles());
    store.ImportAtStartUp(disc.path().wstring(), L"");
    EXPECT_EQ(r.globals.language, L"DEU");
    EXPECT_FALSE(fs::exists(disc / "KR7.cfg"));
    Tools::Config previous(Settings() + L".backup");
    EXPECT_EQ(previous.GetString(L"globals", L"language", L"<missing>"), L"ENG");

    // An empty "hw.ini" of the program's folder adds nothing and is no
    // refused import of the disc.
    kr7test::TempDir program;
    kr7test::write_bytes(program / "hw.ini", "");
    store.ImportAtStartUp(L"", program.path().wstring());
    EXPECT_TRUE(store.TakeRefusedImports().empty());
    EXPECT_EQ(r.globals.language, L"DEU");
    // A damaged one is refused where it is, not said to be on the disc.
    kr7test::write_bytes(program / "hw.ini", std::string("\0\xff\x01garbage\0", 11));
    store.ImportAtStartUp(L"", program.path().wstring());
    EXPECT_EQ(store.TakeRefusedImports(),
              std::vector<std::wstring>{(program / "hw.ini").wstring() + L" was not imported: " +
                                        L"damaged or not of its kind."});
    EXPECT_EQ(r.globals.language, L"DEU");
}

// An imported file is removed from the disc's folder afterwards. If that folder is the one the
// settings live in, importing "KR7.cfg" would mean replacing the file with itself and then
// deleting it, so the store has to notice and leave it alone.
TEST_F(IniConfigTest, ADiscFolderThatIsTheSettingsFolderKeepsTheSettings)
{
    MainLogCapture log;
    WriteSettings(L"[globals]\nlanguage=DEU\ncascade spectra=16\n");
    store.SetPaths(Settings(), Profiles());
    store.ImportAtStartUp(fs::path(Settings()).parent_path().wstring(), L"");
    EXPECT_TRUE(fs::exists(Settings()));
    EXPECT_EQ(r.globals.language, L"DEU");
    EXPECT_EQ(r.globals.cascadeSpectra, 16);
    EXPECT_EQ(log.Count("importing config"), 0);
    EXPECT_EQ(log.Count("is the settings file itself, not imported"), 1);
}

// The start-up's settings: a damaged file beside a customised previous
// version loads that version, is kept aside, and the saves after it never
// put the defaults in the previous version's place.
TEST_F(IniConfigTest, DamagedSettingsBesideTheirPreviousVersionLoadThatVersion)
{
    const std::string customised = utf16_file(L"[globals]\r\nlanguage=DEU\r\ncascade spectra=16\r\n");
    std::string random(300, '\0');
    // The bytes come from a fixed formula, so each run sees the same "random" file and a failure
    // can be repeated.
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2246822519u) >> 11);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"cut to nothing", ""}, {"random", random}, {"garbage", "%%%% not a settings file %%%%\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the round before left; an old backup or damaged copy could otherwise satisfy
        // the checks of this round.
        for (const char* name : {"KR7.cfg", "KR7.cfg.backup", "KR7.cfg.damaged"})
            fs::remove(dir / name);
        kr7test::write_bytes(dir / "KR7.cfg", c.bytes);
        kr7test::write_bytes(dir / "KR7.cfg.backup", customised);
        Records fresh;
        IniConfig config(fresh.Pointers());
        config.SetPaths(Settings(), Profiles());
        config.Load(true);
        EXPECT_EQ(fresh.globals.language, L"DEU");
        EXPECT_EQ(fresh.globals.cascadeSpectra, 16);
        // The copy set aside holds the damaged bytes unchanged, including the case of no bytes at
        // all, so nothing of the user's file is thrown away.
        EXPECT_EQ(kr7test::read_bytes(dir / "KR7.cfg.damaged"), c.bytes);
        // Two saves are needed because a save turns the file it replaces into the previous
        // version. The first must not put the damaged file or the defaults there, and the second
        // moves the first save's content there, which must also be "DEU".
        for (int save = 0; save < 2; ++save) {
            config.Save();
            Tools::Config previous((dir / "KR7.cfg.backup").wstring());
            EXPECT_EQ(previous.GetString(L"globals", L"language", L""), L"DEU");
        }
    }
}

// Here no previous version lies beside the file, so the store must get along with what can still
// be read. Whole lines before the cut are kept, and a file without a readable line gives the
// defaults. In each case the next save leaves a file that reads back correctly.
TEST_F(IniConfigTest, DamagedFilesLoadWithDefaults)
{
    // Each character takes two bytes. Cutting 14 bytes removes the seven characters " hz=5",
    // carriage return and line feed, so the last line ends as "band" with no value. Cutting one
    // byte leaves half a character at the end. In both cases the language and the spectra stand
    // before the cut.
    const std::string whole = utf16_file(L"[globals]\r\nlanguage=DEU\r\ncascade spectra=16\r\nband hz=5\r\n");
    // The text contains a zero byte, so its length has to be taken from the array and not by
    // searching for the end; the -1 leaves out the terminator.
    const char garbage[] = "\x80\x81[glob\0als]\nlanguage=\xff\xfe\n";
    const struct {
        const char* name;
        std::string bytes;
        const wchar_t* language;
        int32_t cascade;
    } cases[] = {
        {"cut inside a value", whole.substr(0, whole.size() - 14), L"DEU", 16},
        {"cut inside a unit", whole.substr(0, whole.size() - 1), L"DEU", 16},
        {"8-bit garbage", std::string(garbage, sizeof garbage - 1), L"ENG", 32},
        {"utf-16 without text", std::string("\xFF\xFE\x00\xD8\x00\xD8", 6), L"ENG", 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kr7test::write_bytes(dir / "KR7.cfg", c.bytes);
        Records fresh;
        IniConfig damaged(fresh.Pointers());
        damaged.SetPaths(Settings(), Profiles());
        damaged.Load(true);
        EXPECT_EQ(fresh.globals.language, c.language);
        EXPECT_EQ(fresh.globals.cascadeSpectra, c.cascade);
        // The file is whole again after the next save.
        damaged.Save();
        Tools::Config again(Settings());
        EXPECT_EQ(again.GetString(L"globals", L"language", L""), c.language);
    }
}

// Covers the sections for AC sensors, DC sensors and tacho inputs. Channels count from 0 in the
// calls and from 1 in the section names, so channel 6 is "sensor7" and tacho 1 is "tacho sensor2".
// With two boards there are eight channels and two tachos, which is why "sensor9" and "tacho
// sensor3" must not exist.
TEST_F(IniConfigTest, ChannelSectionsRoundTrip)
{
    Instrument& instrument = r.instrument;
    kr7test::discover_instrument(instrument, 1, 2);
    IniConfig channels(r.Pointers());
    channels.SetPaths(Settings(), Profiles());
    channels.Load(true);

    k7700::Sensor sensor(false, 12.5f, k7700::Unit(k7700::UNIT_USER, k7700::kNoPrefix));
    // The name is held in an 8-bit code page and becomes UTF-16 in the file. The literal is split
    // before the last letter because a hexadecimal escape takes in every following hex digit, and
    // "e" is one.
    std::strcpy(sensor.name, "Gr\xFC\xDF"
                             "e");
    std::strcpy(sensor.unit.name, "bar\xB2");
    sensor.option = 2;
    sensor.sourceSn = 77;
    instrument.SetChannel(6, sensor);
    k7700::SensorType type = k7700::SensorType::Default();
    type.offset = -2;
    instrument.SetDcChannel(7, type);
    k7700::SensorTacho tacho = k7700::SensorTacho::Default();
    tacho.ppr = 3;
    tacho.trigEdge = 1;
    instrument.SetTacho(1, tacho);
    channels.Save();

    EXPECT_EQ(Stored(L"sensor8", L"ICP"), L"on");
    EXPECT_EQ(Stored(L"sensor7", L"name"), L"Gr\u00fc\u00dfe");
    EXPECT_EQ(Stored(L"sensor7", L"UserUnit"), L"bar\u00b2");
    EXPECT_EQ(Stored(L"sensor9", L"ICP"), L"<missing>");
    EXPECT_EQ(Stored(L"sensorDC8", L"DCOffset"), L"-2.000000");
    EXPECT_EQ(Stored(L"tacho sensor2", L"pulses per rotation"), L"3.000000");
    EXPECT_EQ(Stored(L"tacho sensor3", L"trig_edge"), L"<missing>");

    // Discovering one board and then two again gives the second board fresh settings, so the
    // values compared below must come from the file and not from what was set above.
    kr7test::discover_instrument(instrument, 1);
    kr7test::discover_instrument(instrument, 1, 2);
    channels.Load(true);
    const k7700::Sensor* back = instrument.GetChannel(6);
    EXPECT_EQ(*back, sensor);
    EXPECT_EQ(*instrument.GetDcChannel(7), type);
    EXPECT_EQ(*instrument.GetTacho(1), tacho);

    // Damaged values: each its default; the others as stored.
    Tools::Config doc(Settings());
    doc.Set(L"tacho sensor2", L"trig_edge", L"5");
    doc.Set(L"sensor7", L"sensitivity", L"lots");
    doc.Set(L"sensor7", L"Prefix", L"99");
    doc.Save();
    // The file was rewritten through another document, so the store has to take up the new content
    // first; Load by itself would work from the document it already holds.
    channels.ReloadIfChanged();
    channels.Load(true);
    EXPECT_EQ(instrument.GetTacho(1)->trigEdge, 0);
    EXPECT_FLOAT_EQ(instrument.GetChannel(6)->sensitivity, 100);
    EXPECT_EQ(instrument.GetChannel(6)->unit.prefix, k7700::kNoPrefix);
    EXPECT_EQ(std::string(instrument.GetChannel(6)->name), sensor.name);

    // Without DC and tacho multiplexing, one board has one tacho input:
    // only "tacho sensor1" is read.
    r.multiplexer.dcAndTachoMultiplexed = false;
    Tools::Config edit(Settings());
    edit.Set(L"MULTIPLEXER", L"dc and tacho multiplexed", L"off");
    edit.Set(L"tacho sensor1", L"pulses per rotation", L"5");
    // This value is a bait: the second board's tacho must keep the 3 it had in memory, which shows
    // that "tacho sensor2" was not read.
    edit.Set(L"tacho sensor2", L"pulses per rotation", L"9");
    edit.Save();
    channels.ReloadIfChanged();
    channels.Load(true);
    EXPECT_EQ(instrument.GetTachoCount(), 1u);
    EXPECT_DOUBLE_EQ(instrument.GetTacho(0)->ppr, 5);
    EXPECT_DOUBLE_EQ(instrument.GetModul(1)->tacho.ppr, 3);
}

// As with the sensors, channel 7 is stored in "MACHINE SETTINGS8" and channel 5 in "BEARING6".
// Channels that were never set get a section too, with the source 2 that stands for no bearing,
// but only up to the eighth.
TEST_F(IniConfigTest, MachineAndBearingSectionsPerAcChannel)
{
    Instrument& instrument = r.instrument;
    kr7test::discover_instrument(instrument, 1, 2);
    IniConfig store2(r.Pointers());
    store2.SetPaths(Settings(), Profiles());
    store2.Load(true);

    k7700::MachineClass machine;
    machine.group = 3;
    machine.flexible = 1;
    instrument.SetChannelMachine(7, machine);
    k7700::Bearing bearing;
    bearing.source = k7700::BEARING_DATABASE;
    bearing.outer_rotates = 1;
    bearing.data.number = 12;
    bearing.data.flags = k7700::BearingData::kUseGivenFactors;
    bearing.data.SetName(L"6205-2RS \u00e9");
    bearing.data.balls = 9;
    bearing.data.bpfi = 5.4152;
    instrument.SetChannelBearing(5, bearing);
    store2.Save();

    EXPECT_EQ(Stored(L"MACHINE SETTINGS8", L"group"), L"3");
    EXPECT_EQ(Stored(L"MACHINE SETTINGS9", L"group"), L"<missing>");
    EXPECT_EQ(Stored(L"BEARING6", L"rot out"), L"1");
    EXPECT_EQ(Stored(L"BEARING6", L"type"), L"6205-2RS \u00e9");
    EXPECT_EQ(Stored(L"BEARING8", L"source"), L"2");
    EXPECT_EQ(Stored(L"BEARING9", L"source"), L"<missing>");

    kr7test::discover_instrument(instrument, 1);
    kr7test::discover_instrument(instrument, 1, 2);
    store2.Load(true);
    EXPECT_EQ(instrument.GetChannelMachine(7)->Pack(), machine.Pack());
    EXPECT_EQ(*instrument.GetChannelBearing(5), bearing);

    // Damaged or missing values: each its rule; the others as stored.
    Tools::Config doc(Settings());
    doc.Set(L"MACHINE SETTINGS8", L"group", L"7");
    doc.Set(L"BEARING6", L"source", L"3");
    doc.Set(L"BEARING6", L"Nb", L"many");
    // Eighty letters are more than a bearing's name can hold; the load cuts the text at
    // kNameLength instead of rejecting it.
    doc.Set(L"BEARING6", L"type", std::wstring(80, L'b'));
    doc.Set(L"BEARING6", L"rot out", L"on");
    doc.Save();
    store2.ReloadIfChanged();
    {
        MainLogCapture log;
        store2.Load(true);
        EXPECT_GE(log.Count("out of range"), 2);
    }
    EXPECT_EQ(instrument.GetChannelMachine(7)->group, 0);
    EXPECT_EQ(instrument.GetChannelMachine(7)->flexible, 1);
    const k7700::Bearing* damaged = instrument.GetChannelBearing(5);
    // A source outside its range reads 0, whereas a missing one reads 2, as the sparse section
    // below shows. The two cases must not be merged.
    EXPECT_EQ(damaged->source, 0);
    EXPECT_DOUBLE_EQ(damaged->data.balls, 1.0);
    EXPECT_DOUBLE_EQ(damaged->data.bpfi, 5.4152);
    EXPECT_EQ(damaged->data.name, std::wstring(k7700::BearingData::kNameLength, L'b'));
    EXPECT_EQ(damaged->outer_rotates, 1);

    // A sparse section: a missing source reads 2 (none); without reset a
    // missing type clears the channel's type, another missing key keeps the
    // value in memory.
    WriteSettings(L"[BEARING1]\nident=4\n");
    k7700::Bearing named;
    named.source = k7700::BEARING_DATABASE;
    named.data.SetName(L"kept?");
    named.data.bsf = 2.5;
    instrument.SetChannelBearing(0, named);
    IniConfig sparse(r.Pointers());
    sparse.SetPaths(Settings(), Profiles());
    sparse.Load(false);
    const k7700::Bearing* back = instrument.GetChannelBearing(0);
    EXPECT_EQ(back->source, k7700::BEARING_NONE);
    EXPECT_EQ(back->data.number, 4u);
    EXPECT_EQ(back->data.name, L"");
    EXPECT_DOUBLE_EQ(back->data.bsf, 2.5);
}

// Builds a list entry whose ratio is fixed, so that the stored text "0.400000" can be checked; the
// other fields keep their defaults.
k7700::BearingData recent(const wchar_t* name, double balls)
{
    k7700::BearingData data;
    data.SetName(name);
    data.balls = balls;
    data.ftf = 0.4;
    return data;
}

// The list of recent bearings belongs to the instrument and is kept in numbered sections, the
// oldest first. Adding a type that is already there moves it to the end, and adding to a full list
// drops the first entry.
TEST_F(IniConfigTest, RecentBearingsStayInTheSettingsFile)
{
    WriteSettings(L"[BEARING RECENTLY USED 1]\ntype=A\nNb=8\n[BEARING RECENTLY USED 2]\ntype=\nNb=9\n"
                  L"[BEARING RECENTLY USED 3]\ntype=B\nident=x\n[BEARING RECENTLY USED 4]\ntype=A\nNb=8\n");
    Instrument& instrument = r.instrument;
    IniConfig withList(r.Pointers());
    withList.SetPaths(Settings(), Profiles());
    withList.Load(true);
    // The empty type is skipped, the repeated A moves to the end; missing
    // and damaged keys read 0.
    const auto& list = instrument.GetRecentBearings();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, L"B");
    EXPECT_EQ(list[0].number, 0u);
    EXPECT_DOUBLE_EQ(list[0].balls, 0);
    EXPECT_EQ(list[1].name, L"A");
    EXPECT_DOUBLE_EQ(list[1].balls, 8);

    // The reference taken above leads to the instrument's own list, so it follows the clearing and
    // the additions below. Twelve additions to a list of ten push out R1 and R2; R3 becomes the
    // first entry and R12 is stored in section 10.
    instrument.ClearRecentBearings();
    for (int i = 1; i <= 12; ++i)
        instrument.AddRecentBearing(recent((L"R" + std::to_wstring(i)).c_str(), i));
    ASSERT_EQ(list.size(), Instrument::kRecentBearingCapacity);
    EXPECT_EQ(list.front().name, L"R3");
    withList.Save();
    EXPECT_EQ(Stored(L"BEARING RECENTLY USED 10", L"type"), L"R12");
    EXPECT_EQ(Stored(L"BEARING RECENTLY USED 1", L"FTF"), L"0.400000");

    ASSERT_TRUE(withList.SaveProfileAs(L"P"));
    Tools::Config profile((dir / "Profiles" / "P.cfg").wstring());
    // Profiles leave this list out, so changing the profile does not change which bearings were
    // used last.
    EXPECT_EQ(profile.Section(L"BEARING RECENTLY USED 1"), nullptr);

    // A shorter list leaves only its own sections.
    instrument.ClearRecentBearings();
    for (const wchar_t* name : {L"X", L"Y", L"Z"})
        instrument.AddRecentBearing(recent(name, 3));
    // The save has to remove the sections 4 to 10 of the longer list; left in place, they would
    // come back at the next load.
    withList.Save();
    Tools::Config doc(Settings());
    EXPECT_NE(doc.Section(L"BEARING RECENTLY USED 3"), nullptr);
    EXPECT_EQ(doc.Section(L"BEARING RECENTLY USED 4"), nullptr);
    EXPECT_EQ(doc.Section(L"BEARING RECENTLY USED 10"), nullptr);
    instrument.ClearRecentBearings();
    withList.Load(true);
    EXPECT_EQ(instrument.GetRecentBearings(),
              (std::vector{recent(L"X", 3), recent(L"Y", 3), recent(L"Z", 3)}));
}

// Changes at least one field in most module sections, then checks the stored text, the reload into
// fresh records and the treatment of damaged values.
TEST_F(IniConfigTest, ModuleSectionsRoundTripAndKeepTheirLimits)
{
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    ModuleGlobals& m = r.modules;
    m.merol.channel = 3;
    m.merol.accCoef = 2.5f;
    m.unguoChannel = 2;
    m.speedCheck.use = true;
    m.speedCheck.expected = 24.75;
    m.wavExport.channels = {0.5, 2, 4, 8};
    m.wavExport.mixer = true;
    m.ultrasound.dbMax = 90;
    m.ultrasound.sensor.sensitivity = 150;
    m.irCamera.unit = 11;
    m.irCamera.isUserScale = true;
    m.stethoscopeStereo = true;
    m.mca.threeChannels = false;
    m.mca.channels = {4, 5, 6};
    m.mca.rotorBars = 28;
    m.mca.sensors[3].icp = false;
    // A copy, since the name above it is a reference to the live record and the comparison needs
    // the state as it was at the save.
    const ModuleGlobals saved = m;
    store.Save();

    // The current sections hold flags as 1 and 0; the others on and off.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } stored[] = {
        {L"MEROL", L"channel", L"3"},
        {L"MEROL", L"acc coef", L"2.500000"},
        {L"SPEED CHECK", L"use", L"1"},
        {L"Wav Export", L"ac4", L"8.000000"},
        {L"Wav Export", L"mixer", L"1"},
        {L"ULTRASOUND", L"db min", L"0"},
        {L"Ultrasound Sensor", L"ICP", L"off"},
        {L"Ultrasound Sensor", L"UnitId", L"20"},
        {L"IR CAMERA", L"unit", L"11"},
        {L"STETHOSCOPE", L"stereo", L"1"},
        {L"MCA", L"3 ch", L"0"},
        {L"MCA", L"ch3", L"6"},
        {L"MCA SENSOR 4", L"ICP", L"off"},
        {L"LONG TERM AVG", L"report", L"<missing>"},
    };
    for (const auto& c : stored)
        EXPECT_EQ(Stored(c.section, c.key), c.value) << c.section << "/" << c.key;

    Records fresh;
    IniConfig second(fresh.Pointers());
    second.SetPaths(Settings(), Profiles());
    second.Load(true);
    EXPECT_EQ(fresh.modules, saved);

    // Damaged values: each the built-in default with reset, the rest as stored.
    Tools::Config doc(Settings());
    // Each damaged value stands beside a stored good one in the same section or record. "fmin"
    // goes to 10 while the channel stays 3, and 70000 pole pairs give 1 while the 28 rotor bars
    // stay. "stereo=on" is no damage: flags are read in both spellings, whichever one the section
    // is written in.
    doc.Set(L"MEROL", L"fmin", L"abc");
    doc.Set(L"IR CAMERA", L"emissivity", L"1e300");
    doc.Set(L"MCA", L"pole pairs", L"70000");
    doc.Set(L"SPEED CHECK", L"use", L"maybe");
    doc.Set(L"Ultrasound Sensor", L"Prefix", L"99");
    doc.Set(L"STETHOSCOPE", L"stereo", L"on");
    doc.Save();
    second.ReloadIfChanged();
    second.Load(true);
    const ModuleGlobals& back = fresh.modules;
    EXPECT_FLOAT_EQ(back.merol.fmin, 10);
    EXPECT_EQ(back.merol.channel, 3);
    EXPECT_FLOAT_EQ(back.irCamera.emissivity, 0.95f);
    EXPECT_TRUE(back.irCamera.isUserScale);
    EXPECT_EQ(back.mca.polePairs, 1);
    EXPECT_EQ(back.mca.rotorBars, 28);
    EXPECT_FALSE(back.speedCheck.use);
    EXPECT_EQ(back.ultrasound.sensor.unit.prefix, k7700::kNoPrefix);
    EXPECT_FLOAT_EQ(back.ultrasound.sensor.sensitivity, 150);
    EXPECT_TRUE(back.stethoscopeStereo);
}

// The file has none of the "MCA", "Wav Export" and "IR CAMERA" sections, so the values in memory
// decide the result. Without reset they all stay. With reset they take their defaults, apart from
// the sensors and the long-term averages.
TEST_F(IniConfigTest, ModuleSectionsResetOnlyWithReset)
{
    WriteSettings(L"[LOG]\nloglevel=0\n[LONG TERM AVG]\ncreate trend=on\ninterval2 [sec]=60\n");
    store.SetPaths(Settings(), Profiles());
    ModuleGlobals& m = r.modules;
    m.mca.threeChannels = false;
    m.mca.channels = {7, 7, 7};
    m.mca.lineFreq = 50;
    m.mca.sensors[0].sensitivity = 10;
    // A single channel is set on purpose: the reset has to restore the number of channels, four,
    // as well as their factor 1.0.
    m.wavExport.channels = {3};
    m.irCamera.unit = 12;
    m.longTermAvg.report = 2;
    const ModuleGlobals before = m;

    store.Load(false);
    EXPECT_EQ(m.mca, before.mca);
    EXPECT_EQ(m.wavExport, before.wavExport);
    EXPECT_EQ(m.irCamera.unit, 12);

    store.Load(true);
    McaSettings mcaDefaults;
    mcaDefaults.sensors = before.mca.sensors; // the sensors are never reset
    EXPECT_EQ(m.mca, mcaDefaults);
    EXPECT_EQ(m.wavExport.channels, std::vector<double>(4, 1.0));
    EXPECT_EQ(m.irCamera.unit, 10);
    // "LONG TERM AVG" is read over the values in memory, never reset.
    EXPECT_EQ(m.longTermAvg.report, 2);
    EXPECT_TRUE(m.longTermAvg.createTrend);
    // Only the second interval is in the file, and its key counts from 1, so it lands in element 1
    // as 60. The other three stay at 1 hour, 6 days and 21 days in seconds.
    EXPECT_EQ(m.longTermAvg.intervals, (std::array<uint32_t, 4>{3600, 60, 518400, 1814400}));
}

// Every module has its own "meas settings" section: the first without a
// number, the others numbered from 2.
TEST_F(IniConfigTest, MeasSettingsPerModuleRoundTrip)
{
    kr7test::discover_instrument(r.instrument, 1, 2);
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    // Only the second module is changed; the first keeps its defaults, so the checks on the two
    // sections show that neither writes into the other's.
    ModulSettings& second = *r.instrument.GetModul(1);
    second.triggerDefaults.source = k7700::TRIGGER_TACHO;
    second.triggerDefaults.startOnTrigger = 1;
    second.triggerDefaults.pretrigger = 25;
    second.triggerDefaults.channel = 3;
    second.triggerDefaults.runupStart = k7700::RUNUP_TIME_OR_SPEED;
    second.triggerDefaults.speedChange = 2.5f;
    second.triggerDefaults.levelTacho = 1;
    second.settlingProlongation = 7;
    second.pointSettings.settling_prolongation = 7;
    second.pointSettings.meas_settings.neg_averaging = true;
    auto dc = std::make_unique<k7700::SpeedSourceDcParam>();
    dc->channel = 5;
    // The parameter is handed over to the module's settings, and dc is null from here on; its
    // channel has to be set before this line.
    second.pointSettings.speed_source = std::move(dc);
    second.pointSettings.mpx_interval = 30;
    second.pointSettings.wait_trig_timeout = 12;
    second.pointSettings.diameter.Set(0.25, k7700::units::m);
    store.Save();

    EXPECT_EQ(Stored(L"meas settings", L"trig"), L"0");
    EXPECT_EQ(Stored(L"meas settings1", L"trig"), L"<missing>");
    EXPECT_EQ(Stored(L"meas settings2", L"trig"), L"4");
    EXPECT_EQ(Stored(L"meas settings2", L"use ampl tacho"), L"on");
    EXPECT_EQ(Stored(L"meas settings2", L"speed source"), L"{\"channel\":5,\"type\":\"dc\"}");
    EXPECT_EQ(Stored(L"meas settings3", L"trig"), L"<missing>");
    // The writer puts the plain wait before the multiplexed one.
    Tools::Config doc(Settings());
    std::vector<std::wstring> keys;
    for (const auto& entry : doc.Section(L"meas settings2")->Entries())
        keys.push_back(entry.first);
    // Gives a key's position in the section, so that two positions can be compared; a key that is
    // not there gives the number of keys.
    const auto at = [&](const wchar_t* key) {
        return std::find(keys.begin(), keys.end(), key) - keys.begin();
    };
    EXPECT_LT(at(L"wait trig timeout [seconds]"), at(L"mpx wait trig timeout [seconds]"));
    EXPECT_LT(at(L"mpx wait trig timeout [seconds]"), at(L"diameter"));

    Records fresh;
    kr7test::discover_instrument(fresh.instrument, 1, 2);
    IniConfig other(fresh.Pointers());
    other.SetPaths(Settings(), Profiles());
    other.Load(true);
    const ModulSettings& back = *fresh.instrument.GetModul(1);
    EXPECT_EQ(back.triggerDefaults, second.triggerDefaults);
    EXPECT_EQ(back.settlingProlongation, 7u);
    EXPECT_EQ(back.pointSettings.settling_prolongation, 7u);
    EXPECT_EQ(back.pointSettings, second.pointSettings);
}

// Each case loads over a module whose speed source is DC channel 9.
TEST_F(IniConfigTest, MeasSettingsSpeedSourceForms)
{
    const struct {
        const wchar_t* stored;    // "speed source"
        const wchar_t* dcChannel; // "speed source dc channel", or null
        int kind;                 // the kind loaded; -1 none
        int32_t channel;          // of a DC source
        const wchar_t* written;   // "speed source" after a save, or null
    } cases[] = {
        // The numeric form: a kind; a DC source takes its channel from the
        // extra key, else from the DC source before; the written JSON form
        // no longer needs the extra key.
        {L"2", L"6", k7700::SPEED_SOURCE_DC, 6, L"{\"channel\":6,\"type\":\"dc\"}"},
        {L"2", nullptr, k7700::SPEED_SOURCE_DC, 9, L"{\"channel\":9,\"type\":\"dc\"}"},
        {L"7abc", L"6", k7700::SPEED_SOURCE_TACHO, 0, nullptr},
        {L"{\"type\":\"dc\",\"channel\":3}", L"6", k7700::SPEED_SOURCE_DC, 3, nullptr},
        // A type the program does not know leaves no speed source.
        {L"{\"type\":\"warp drive\"}", nullptr, -1, 0, L"null"},
        // Empty: the source before stays.
        {L"", nullptr, k7700::SPEED_SOURCE_DC, 9, nullptr},
    };
    // Each round starts from fresh records and a fresh file, so the only source in memory is the
    // DC source of channel 9 put there below.
    for (const auto& c : cases) {
        std::wstring text = L"[meas settings]\nspeed source=" + std::wstring(c.stored) + L"\n";
        if (c.dcChannel != nullptr)
            text += L"speed source dc channel=" + std::wstring(c.dcChannel) + L"\n";
        WriteSettings(text);
        Records fresh;
        kr7test::discover_instrument(fresh.instrument, 1);
        ModulSettings& m = *fresh.instrument.GetModul(0);
        auto before = std::make_unique<k7700::SpeedSourceDcParam>();
        before->channel = 9;
        m.pointSettings.speed_source = std::move(before);
        IniConfig one(fresh.Pointers());
        one.SetPaths(Settings(), Profiles());
        // Loaded without reset, so that the source of channel 9 is still there to be kept or to
        // lend its channel. The second row depends on it: kind "2" with no channel key gives
        // channel 9.
        one.Load(false);
        const k7700::SpeedSourceParam* set = m.pointSettings.speed_source.get();
        if (c.kind == -1) {
            EXPECT_EQ(set, nullptr) << c.stored;
        } else {
            ASSERT_NE(set, nullptr) << c.stored;
            EXPECT_EQ(set->GetKind(), c.kind) << c.stored;
            // The channel column counts for DC sources only; for the tacho row its 0 is not looked
            // at.
            if (const auto* dc = dynamic_cast<const k7700::SpeedSourceDcParam*>(set)) {
                EXPECT_EQ(dc->channel, c.channel) << c.stored;
            }
        }
        if (c.written != nullptr) {
            one.Save();
            EXPECT_EQ(Stored(L"meas settings", L"speed source"), c.written) << c.stored;
        }
    }
}

// Puts wrong numbers beside one good value, "RunupTime=2.5", and two texts that break off inside
// their JSON. The good value is taken, the others leave the defaults, and the unreadable speed
// source gets a log line of its own.
TEST_F(IniConfigTest, DamagedMeasSettingsKeepDefaultsAndLog)
{
    MainLogCapture log;
    WriteSettings(L"[meas settings]\ntrig=9\npretrig=300\ntreshold_chanel=4\nRunupMode=-1\nRunupTime=2.5\n"
                  L"route trig mode=3\nmpx interval [seconds]=-5\ndiameter={broken\n"
                  L"speed source={\"type\":\n");
    kr7test::discover_instrument(r.instrument, 1);
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    const ModulSettings defaults;
    const ModulSettings& m = *r.instrument.GetModul(0);
    EXPECT_EQ(m.triggerDefaults.source, defaults.triggerDefaults.source);
    EXPECT_EQ(m.triggerDefaults.pretrigger, defaults.triggerDefaults.pretrigger);
    EXPECT_EQ(m.triggerDefaults.channel, defaults.triggerDefaults.channel);
    EXPECT_EQ(m.triggerDefaults.runupStart, defaults.triggerDefaults.runupStart);
    EXPECT_FLOAT_EQ(m.triggerDefaults.timeChange, 2.5f);
    EXPECT_EQ(m.pointSettings.route_trig_mode, 0);
    EXPECT_EQ(m.pointSettings.mpx_interval, defaults.pointSettings.mpx_interval);
    EXPECT_EQ(m.pointSettings.diameter, defaults.pointSettings.diameter);
    EXPECT_GE(log.Count("out of range"), 5);
    EXPECT_EQ(log.Count("names no speed source"), 1);
}

// The balancer's six units under their prefixes; the detection is written
// after the amplitude unit and never read.
TEST_F(IniConfigTest, BalancerUnitsRoundTripAndReset)
{
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    k7700::BalancerRecord& b = r.globals.balancer;
    b.SetUnits(true);
    // The value 2 is set so that it can be told from the 0 a fresh record has: it must turn up in
    // the file but not in the records loaded from it.
    b.detection = 2;
    std::strcpy(b.unbalance_unit.name, "oz\xB7in");
    b.unbalance_unit.id = k7700::UNIT_USER;
    store.Save();
    EXPECT_EQ(Stored(L"BALANCER", L"amplitude UnitId"), std::to_wstring(k7700::UNIT_IPS));
    EXPECT_EQ(Stored(L"BALANCER", L"amplitude detect type"), L"2");
    EXPECT_EQ(Stored(L"BALANCER", L"unbalance UserUnit"), L"oz\u00b7in");
    Tools::Config doc(Settings());
    const auto& entries = doc.Section(L"BALANCER")->Entries();
    ASSERT_GE(entries.size(), 5u);
    // The amplitude unit takes the first four keys, so the detection is the fifth and the speed
    // unit begins at the sixth.
    EXPECT_EQ(entries[4].first, L"amplitude detect type");
    EXPECT_EQ(entries[5].first, L"speed UnitId");

    Records fresh;
    // A unit that differs from both the default and the stored one, so the comparison below holds
    // only if the load has really replaced it.
    fresh.globals.balancer.amplitude_unit = k7700::units::V;
    IniConfig other(fresh.Pointers());
    other.SetPaths(Settings(), Profiles());
    other.Load(false);
    for (auto unit : {&k7700::BalancerRecord::amplitude_unit, &k7700::BalancerRecord::speed_unit,
                      &k7700::BalancerRecord::mass_unit, &k7700::BalancerRecord::rotor_mass_unit,
                      &k7700::BalancerRecord::radius_unit, &k7700::BalancerRecord::unbalance_unit})
        EXPECT_EQ(fresh.globals.balancer.*unit, b.*unit);
    EXPECT_EQ(fresh.globals.balancer.detection, 0u);

    // A profile without the section: reset gives the built-in units, a
    // load without reset keeps those in memory.
    WriteSettings(L"[PROFILE]\nname=\n");
    other.SetPaths(Settings(), Profiles());
    other.Load(false);
    // The unit read earlier, ips, stays because the section is missing and nothing is reset; the
    // next load with reset turns it into mm/s.
    EXPECT_EQ(fresh.globals.balancer.amplitude_unit, k7700::units::ips);
    other.Load(true);
    EXPECT_EQ(fresh.globals.balancer.amplitude_unit, k7700::units::mm_s);
    EXPECT_EQ(fresh.globals.balancer.unbalance_unit, k7700::BalancerRecord::Default().unbalance_unit);
}

// A fresh folder under /dev/shm, removed again; an empty path when there is none.
struct MemoryDir {
    // mkdtemp writes the final name over the six X's, so the name has to be a writable array and
    // not a pointer to a literal. When the call fails the path stays empty, and the test falls
    // back to its ordinary folder.
    MemoryDir()
    {
        char name[] = "/dev/shm/kr7test-XXXXXX";
        if (::mkdtemp(name) != nullptr)
            path = name;
    }
    ~MemoryDir()
    {
        // The error code keeps remove_all from throwing, which a destructor must not do. The check
        // for an empty path leaves the system alone when no folder was made.
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
    fs::path path;
};

// A child saves the settings in a loop, alternating between two states; it
// is killed at random moments. Whatever the moment, the file holds one of
// the two documents whole.
TEST_F(IniConfigTest, SavesKilledAtRandomMomentsLeaveOldOrNew)
{
    // A folder in memory when the system has one: a killed process, unlike a
    // power cut, does not depend on the flushes, which would only slow the
    // rounds down.
    MemoryDir memory;
    const fs::path folder = memory.path.empty() ? dir.path() : memory.path;
    const std::wstring settings = (folder / "KR7.cfg").wstring();
    MainLogCapture log;
    // The two states differ in a short text, two numbers and one long text. The 2000 letters make
    // the files differ in length as well, so a file cut short or mixed from both cannot equal
    // either of them.
    const auto apply = [](Records& rec, bool second) {
        rec.globals.language = second ? L"DEU" : L"ENG";
        rec.globals.cascadeSpectra = second ? 16 : 32;
        rec.globals.record = second ? std::wstring(2000, L'r') : L"live"; // a longer write
        rec.runup.length = second ? 5 : 0;
    };
    std::string states[2];
    for (int s = 0; s < 2; ++s) {
        Records rec;
        apply(rec, s == 1);
        IniConfig writer(rec.Pointers());
        writer.SetPaths(settings, Profiles());
        writer.Save();
        // The exact bytes of each state are kept as the reference for all rounds. The second state
        // is written over the first in the same file, just as the child does it.
        states[s] = kr7test::read_bytes(folder / "KR7.cfg");
    }
    ASSERT_NE(states[0], states[1]);

    std::mt19937 random(20261213);
    int seen[2] = {0, 0};
    for (int round = 0; round < 200; ++round) {
        int ready[2];
        // The pipe tells the parent when the child has finished its first save. Without it a kill
        // could strike before the child has written at all, and the round would test nothing.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            Records rec;
            IniConfig writer(rec.Pointers());
            writer.SetPaths(settings, Profiles());
            writer.Load(true);
            // Begins with the state the file does not hold, so the first save already changes the
            // file. After that the loop switches with every save and only ends when the process is
            // killed.
            bool second = rec.globals.language != L"DEU";
            for (bool signalled = false;; second = !second) {
                apply(rec, second);
                writer.Save();
                if (!signalled) {
                    // The byte is sent once; if the write fails, the next turn of the loop tries
                    // again, so the parent is not left waiting.
                    signalled = ::write(ready[1], "x", 1) == 1;
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own writing end, so if the child dies early the read returns 0
        // and the test fails here instead of hanging.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1); // the first save is done
        ::close(ready[0]);
        // Up to 2 milliseconds of extra running time, drawn from a generator with a fixed seed.
        // The pauses repeat from run to run, though the point in a save that the kill hits does
        // not.
        std::uniform_int_distribution<int> pause(0, 2000);
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is read, or a save still running could change it
        // between the checks.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const std::string now = kr7test::read_bytes(folder / "KR7.cfg");
        const int which = now == states[0] ? 0 : now == states[1] ? 1 : -1;
        ASSERT_NE(which, -1) << "round " << round << ": a file of " << now.size() << " bytes";
        ++seen[which];

        // Equal bytes are not the whole check: a new store has to start normally from the file,
        // whatever unfinished copies the killed saves have left beside it.
        Records loaded;
        IniConfig reader(loaded.Pointers());
        reader.SetPaths(settings, Profiles());
        reader.Load(true);
        EXPECT_EQ(loaded.globals.cascadeSpectra, which == 1 ? 16 : 32);
        EXPECT_EQ(loaded.runup.length, which == 1 ? 5 : 0);
    }
    // Both states must have turned up over the 200 rounds. If one never did, the kills would all
    // have hit the same side of the switch and would say little about the moment of replacement.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // The unfinished copies of killed saves are gone after the last start.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".KR7.cfg.tmp"), std::string::npos);
}

// Each display setting of the settings file, loaded and put in force,
// changes what its formatter shows; without it the same call shows the
// default form.
TEST_F(IniConfigTest, EachDisplaySettingChangesWhatItsFormatterShows)
{
    const k7700::Unit mm_s = k7700::units::mm_s, ips = k7700::units::ips;
    const uint16_t board = 0;
    const struct {
        const wchar_t* settings; // the settings file's lines
        // A function and not a ready text, because the formatter has to run after the round's
        // settings are in force. The captured units and the board number live until the end of the
        // test.
        std::function<CString()> shown;
        const wchar_t* byDefault;
        const wchar_t* withSetting;
    } cases[] = {
        {L"[globals]\r\nphase range=1\r\n", [] { return FormatSignedOneDecimal(-90.0); }, L"-90.0",
         L"+270.0"},
        {L"[globals]\r\nsmall num visible=on\r\n", [] { return FormatNumberDefault(0.00012); }, L"0.000",
         L"120e-06"},
        {L"[globals]\r\nunits type=1\r\n", [&] { return UnitBySystemText(mm_s, ips); }, L"mm/s", L"ips"},
        {L"[globals]\r\nprecision graph=5\r\n", [] { return FormatNumberDefault(1.2345678); }, L"1.23",
         L"1.2346"},
        {L"[globals]\r\nprecision status=5\r\n", [] { return StatusNumberText(1.2345678); }, L"1.23",
         L"1.2346"},
        {L"[globals]\r\nmodul offset=2\r\n", [&] { return BoardLetterText(&board); }, L"A", L"C"},
        {L"[INSTRUMENT]\r\ndc input in mA=on\r\n", [] { return DcSensitivityHeaderText(L"bar"); },
         L"Sensitivity [mV / bar]", L"Sensitivity [mA / bar]"},
        {L"[SPEC SETTINGS]\r\ndetect=1\r\n", [] { return ValueTypeText(0); }, L"RMS", L"0-P"},
    };
    // The formatters read settings shared by the whole process; this object holds the ones found
    // here and puts them back when the test ends.
    ScopedFormatSettings restore(CurrentFormatSettings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // The same call is made first with an empty settings file and then with the one line
        // added, so a difference can only come from that line. For the phase, -90 becomes -90 +
        // 360 = 270; for the board letter, board 0 moves two places from A to C.
        for (const bool with : {false, true}) {
            Records records;
            IniConfig config{records.Pointers()};
            WriteSettings(with ? c.settings : L"");
            config.SetPaths(Settings(), Profiles());
            config.Load(true);
            // Load only fills the records; this call passes them on to the formatters, and without
            // it both rounds would show the same text.
            ApplyFormatSettings(records.Pointers());
            EXPECT_EQ(c.shown().str(), with ? c.withSetting : c.byDefault);
        }
    }
}

// The volume's settings reach the data disc: its use, where the update
// files lie, how many are kept and when a project counts as obsolete
// (bounded as read).
TEST_F(IniConfigTest, TheVolumeSettingsReachTheDataDisc)
{
    const DataDiscSettings saved = data_disc_settings();
    Records records;
    IniConfig config{records.Pointers()};
    WriteSettings(L"[globals]\r\nuse flash=off\r\nupdate path=/media/updates\r\nmax update files=0\r\n"
                  L"obsolete project space=95\r\nobsolete project days=12\r\n");
    config.SetPaths(Settings(), Profiles());
    config.Load(true);
    ApplyFormatSettings(records.Pointers());
    // A copy of what arrived, so that the shared settings can be put back before the checks are
    // made.
    const DataDiscSettings taken = data_disc_settings();
    data_disc_settings() = saved;
    EXPECT_FALSE(taken.useFlash);
    EXPECT_EQ(taken.updatePath, L"/media/updates");
    // Zero is a value like any other here and is not replaced by a default, while the project
    // space of 95 in the same file is brought down to 90.
    EXPECT_EQ(taken.maxUpdateFiles, 0);
    EXPECT_EQ(taken.obsoleteProjectSpace, 90);
    EXPECT_EQ(taken.obsoleteProjectDays, 12);
}

// The feature switches of the settings file decide which other sources the
// source list offers besides the boards.
TEST_F(IniConfigTest, FeatureSwitchesOfferTheSoundCardAndTheSecondInstrument)
{
    // The rows cover all four combinations, so a switch that also turned on the other source would
    // be noticed.
    const struct {
        const wchar_t* settings;
        bool soundCard, tremix;
    } cases[] = {
        {L"", false, false},
        {L"[globals]\r\nenable sound card=on\r\n", true, false},
        {L"[globals]\r\nenable tremix=on\r\n", false, true},
        {L"[globals]\r\nenable sound card=on\r\nenable tremix=on\r\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Records records;
        IniConfig config{records.Pointers()};
        WriteSettings(c.settings);
        config.SetPaths(Settings(), Profiles());
        config.Load(true);
        EXPECT_EQ(records.instrument.OffersSoundCard(), c.soundCard);
        EXPECT_EQ(records.instrument.OffersTremix(), c.tremix);
    }
}

// The layout has its own file beside the settings, and neither profiles nor the settings file take
// part in it, although both files have a section "globals". The display mode follows from the
// screen size unless the file names one: 1280 by 800 gives mode 1.
TEST_F(IniConfigTest, LayoutFileBelongsToTheInstrument)
{
    store.SetPaths(Settings(), Profiles());
    store.Load(true);
    store.LoadLayout(1280, 800);
    EXPECT_EQ(r.layout.facelift, 1);
    std::wstring critical = L"7";
    std::wstring shutdown = L"3";
    // The two texts are passed in and may be changed. Where the file has no level the given one is
    // written to it; where it has one, the file wins and the caller's text is replaced, as with
    // the "5" further down.
    store.SyncBatteryLevels(critical, shutdown);
    {
        Tools::Config layout((dir / "layout.cfg").wstring());
        EXPECT_EQ(layout.Section(L"globals")->Entries().size(), 15u);
        EXPECT_EQ(layout.GetString(L"BATTERY LEVELS", L"critical", L""), L"7");
    }

    // A mode set by hand is used and kept; the read-only text is read only.
    Tools::Config edit((dir / "layout.cfg").wstring());
    edit.Set(L"globals", L"facelift", L"2");
    edit.Set(L"globals", L"screen width", L"1024");
    edit.Set(L"globals", L"rec preview height", L"120");
    edit.Set(L"BATTERY LEVELS", L"shutdown", L"5");
    edit.Save();
    store.LoadLayout(1280, 800);
    EXPECT_EQ(r.layout.facelift, 2);
    EXPECT_EQ(r.layout.texts[2], L"1024");
    EXPECT_EQ(r.layout.texts[15], L"120");
    store.SyncBatteryLevels(critical, shutdown);
    EXPECT_EQ(shutdown, L"5");
    // One text that is only read and one that is also written are changed together: after the save
    // "rec preview height" is still 120, while "screen x" has become 4.
    r.layout.texts[15] = L"999";
    r.layout.texts[0] = L"4";
    store.SetUseRightButtons(true);
    store.SelectProfile(L"P");
    store.Save();
    Tools::Config after((dir / "layout.cfg").wstring());
    EXPECT_EQ(after.GetString(L"globals", L"facelift", L""), L"2");
    EXPECT_EQ(after.GetString(L"globals", L"rec preview height", L""), L"120");
    EXPECT_EQ(after.GetString(L"globals", L"screen x", L""), L"4");
    EXPECT_EQ(after.GetString(L"globals", L"use right buttons", L""), L"1");
    Tools::Config settings(Settings());
    EXPECT_EQ(settings.GetString(L"globals", L"screen x", L"<missing>"), L"<missing>");

    // Without a stored mode, any other screen gives mode 0. (An empty
    // document as the program writes it: a file of no bytes at all is one cut
    // short, which gives way to its previous version.)
    kr7test::write_bytes(dir / "layout.cfg", "\xFF\xFE");
    store.LoadLayout(1920, 1080);
    EXPECT_EQ(r.layout.facelift, 0);
}

TEST_F(IniConfigTest, PhaseShiftFrequenciesStayInTheSettingsFile)
{
    // The 0 and the "x" are no frequencies and are skipped. The 50 appears twice, and the repeated
    // one moves to the end, which leaves 25 and then 50.
    WriteSettings(L"[PHASE SHIFT FREQUENCIES]\n1=50\n2=0\n3=25\n4=50\n5=x\n");
    const Instrument& instrument = r.instrument;
    IniConfig withList(r.Pointers());
    withList.SetPaths(Settings(), Profiles());
    withList.Load(true);
    EXPECT_EQ(instrument.GetPhaseShiftFrequencies(), (std::vector<double>{25, 50}));

    for (double hz : {10.0, 20.0, 30.0, 25.0, 40.0})
        r.instrument.AddPhaseShiftFrequency(hz);
    // The list holds five. After 10, 20 and 30 it is 25, 50, 10, 20, 30; adding 25 again moves it
    // to the end, and adding 40 then pushes out the 50 at the front.
    EXPECT_EQ(instrument.GetPhaseShiftFrequencies(), (std::vector<double>{10, 20, 30, 25, 40}));
    withList.Save();
    EXPECT_EQ(Stored(L"PHASE SHIFT FREQUENCIES", L"5"), L"40.000000");

    ASSERT_TRUE(withList.SaveProfileAs(L"A"));
    Tools::Config profile((dir / "Profiles" / "A.cfg").wstring());
    EXPECT_EQ(profile.Section(L"PHASE SHIFT FREQUENCIES"), nullptr);

    // A shorter list leaves no old keys behind.
    r.instrument.ClearPhaseShiftFrequencies();
    r.instrument.AddPhaseShiftFrequency(60);
    withList.Save();
    EXPECT_EQ(Stored(L"PHASE SHIFT FREQUENCIES", L"1"), L"60.000000");
    // The keys are numbered from 1, so the one frequency left fills only key "1"; the keys "2" to
    // "5" of the longer list must be gone from the file.
    EXPECT_EQ(Stored(L"PHASE SHIFT FREQUENCIES", L"2"), L"<missing>");
}

TEST_F(IniConfigTest, DbReferenceList)
{
    // The second "a" replaces the first, and the blanks around 2.5 do not matter. The entry whose
    // value is no number is not taken, and neither is "c:3" behind the empty entry, so two names
    // remain.
    parse_db_refs(L"a:1;b: 2.5 ;a:3;bad:x;;c:3");
    const auto& table = k7700::db_reference_table();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_DOUBLE_EQ(table.at(L"a"), 3);
    EXPECT_DOUBLE_EQ(table.at(L"b"), 2.5);
    // An empty text clears the table instead of leaving it as it was. It also leaves the shared
    // table empty for the tests that follow.
    parse_db_refs(L"");
    EXPECT_TRUE(k7700::db_reference_table().empty());
}

} // namespace
