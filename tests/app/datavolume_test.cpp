/*
 * Drives the start-up work on the data volume: files found there are checked, copied into the
 * instrument's data folder and then removed from the volume. A recording host stands in for the
 * window side and keeps its calls in order, so one comparison shows both which boxes appeared and
 * when. The tests then look at three places: the file on the volume, the instrument's file with
 * its .backup, and the log. A refused or failed import must leave the first two as they were and
 * say why.
 */
#include "app/datavolume.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/fs/filesystem.h"
#include "files/sensorsfiles.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/safesave.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace fs = std::filesystem;

namespace
{

// Sensor libraries as the program writes them (a list of named sensors).
constexpr const char* kLibraryOfOne = "{\"sensors\": [{\"name\": \"A\"}]}\n";
constexpr const char* kLibraryOfTwo = "{\"sensors\": [{\"name\": \"A\"}, {\"name\": \"B\"}]}\n";

// Records what the start-up asked of the window side, as one line each.
class RecordingHost final : public DataVolumeHost
{
  public:
    std::wstring GetVolumeRoot() override { return root; }
    void ShowBusy(const std::wstring& text) override { add(L"busy " + text); }
    void CloseBusy() override { add(L"close busy"); }
    // Joins the detail with " / " and leaves the separator out when there is none, so the expected
    // lines show whether a box carried a detail.
    void MsgOk(const std::wstring& text, const std::wstring& detail) override
    {
        add(L"ok " + text + (detail.empty() ? L"" : L" / " + detail));
    }
    void MsgOkList(const std::wstring& text, const std::vector<std::wstring>& names) override
    {
        std::wstring line = L"list " + text;
        for (const std::wstring& n : names)
            line += L" " + n;
        add(line);
    }
    void CheckVolume(const std::wstring&) override { add(L"check"); }
    void ClearVolume(const std::wstring&) override { add(L"clear"); }
    void AskDateTime() override { add(L"date dialog"); }
    void RunVolumeCommands(const std::wstring&, const std::wstring& pattern) override
    {
        add(L"run " + pattern);
    }
    void SetRemoteFlag(bool present) override { add(present ? L"remote on" : L"remote off"); }

    std::wstring root;
    std::vector<std::wstring> calls;

  private:
    void add(const std::wstring& line) { calls.push_back(line); }
};

// Puts volume and data side by side in one temporary folder, and neither exists until a test
// creates it. The order of the members matters: scoped_ needs clock_, and startup_ is built from
// host_ and dir_, so it comes last.
class DataVolume : public ::testing::Test
{
  protected:
    // The bearing import is installed by a higher layer; here it only
    // records that it ran, and from which root.
    DataVolume()
    {
        // The import is installed for the whole class, not for startup_, so it also serves a
        // second DataVolumeStartup made inside a test. An unexpected root is spelled out in the
        // recorded line, which then fails the comparison of calls.
        DataVolumeStartup::InstallBearingImport([this](const std::wstring& root, DataVolumeHost& host) {
            EXPECT_EQ(&host, &host_);
            host_.calls.push_back(root == host_.root ? L"bearings" : L"bearings from " + root);
        });
    }
    // The installed function holds a pointer to this fixture and would outlive it, so it is taken
    // out before the members go.
    ~DataVolume() override { DataVolumeStartup::InstallBearingImport(nullptr); }

    void put(const fs::path& file, const std::string& content)
    {
        fs::create_directories(file.parent_path());
        kr7test::write_bytes(file, content);
    }
    fs::path volume() const { return dir_ / "volume"; }
    fs::path data() const { return dir_ / "data"; }

    kr7test::TempDir dir_;
    RecordingHost host_;
    // 2024-01-01, later than the build date below.
    sys::FakeClock clock_;
    sys::ScopedClock scoped_{clock_};
    DataVolumeStartup startup_{host_, (dir_ / "data").wstring(), "Aug 31 2023"};
};

} // namespace

TEST_F(DataVolume, ImportFileMovesCopiesAndRefusesAnEmptyFile)
{
    put(volume() / "icons.json", "{}");
    put(volume() / "empty.json", "");
    put(data() / "empty.json", "instrument copy");
    MainLogCapture log;
    startup_.ImportFile(volume().wstring(), L"icons.json", data().wstring());
    startup_.ImportFile(volume().wstring(), L"empty.json", data().wstring());
    // A name that is not on the volume is passed over without a box or an error, so host_.calls
    // ends up with two lines for three imports.
    startup_.ImportFile(volume().wstring(), L"missing.json", data().wstring());
    EXPECT_EQ(kr7test::read_bytes(data() / "icons.json"), "{}");
    EXPECT_FALSE(fs::exists(volume() / "icons.json"));
    // A zero-length file (what a copy cut short leaves) replaces nothing
    // and stays on the volume.
    EXPECT_EQ(kr7test::read_bytes(data() / "empty.json"), "instrument copy");
    EXPECT_TRUE(fs::exists(volume() / "empty.json"));
    const std::wstring why =
        (volume() / "empty.json").wstring() + L" was not imported: empty. It stays on KR7_DISC.";
    EXPECT_EQ(host_.calls, (std::vector<std::wstring>{L"ok Import OK / icons.json", L"ok Error / " + why}));
    EXPECT_EQ(log.Count(sys::wide_to_utf8(why)), 1);
}

TEST_F(DataVolume, FailedCopiesStayOnTheVolume)
{
    put(volume() / "a.col", "red");
    put(volume() / "b.col", "blue");
    put(volume() / "sensors.json", kLibraryOfOne);
    // The disc refuses the writes of two of the files.
    const std::vector<std::string> refused{"/colors/.b.col.tmp", "/sensors/.sensors.json.tmp"};
    const sys::SaveWriteHook hook = [&](int fd, const char* bytes, unsigned long count) -> long {
        // The hook is given a descriptor and no name, so the path is looked up through the link
        // that Linux keeps under /proc/self/fd.
        const std::string file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
        for (const std::string& r : refused) {
            if (file.find(r) != std::string::npos) {
                // The hook stands in for write, so it reports failure the same way: -1 with the
                // reason in errno, here a full disc.
                errno = ENOSPC;
                return -1;
            }
        }
        return ::write(fd, bytes, count);
    };
    sys::set_save_write_hook(&hook);
    startup_.ImportFiles(volume().wstring(), L".col", (data() / "colors").wstring());
    startup_.ImportFile(volume().wstring(), L"sensors.json", (data() / "sensors").wstring());
    // The hook is a local object that was handed over by address, so it has to be taken out before
    // the test returns.
    sys::set_save_write_hook(nullptr);

    EXPECT_EQ(kr7test::read_bytes(data() / "colors" / "a.col"), "red");
    EXPECT_FALSE(fs::exists(volume() / "a.col"));
    EXPECT_EQ(kr7test::read_bytes(volume() / "b.col"), "blue");
    EXPECT_EQ(kr7test::read_bytes(volume() / "sensors.json"), kLibraryOfOne);
    EXPECT_FALSE(fs::exists(data() / "sensors" / "sensors.json"));
    // One failure does not stop the others: b.col gets its own error box, and the closing list
    // names a.col alone. The boxes are compared by their beginnings, because the reason that
    // follows is left open. The size is asserted first, as the lines below index into the list.
    ASSERT_EQ(host_.calls.size(), 3u);
    EXPECT_EQ(host_.calls[0].rfind(L"ok Error while importing file b.col / Could not copy file\n", 0), 0u);
    EXPECT_EQ(host_.calls[1], L"list Import OK a.col");
    EXPECT_EQ(host_.calls[2].rfind(L"ok Error / Could not copy file\n", 0), 0u);
}

// An import replaces the instrument's file the safe way and keeps the one
// it replaced as its previous version.
TEST_F(DataVolume, AnImportKeepsTheReplacedFileAsItsPreviousVersion)
{
    put(data() / "sensors" / "sensors.json", kLibraryOfOne);
    put(data() / "colors" / "a.col", "red");
    put(volume() / "sensors.json", kLibraryOfTwo);
    put(volume() / "a.col", "green");
    startup_.ImportFile(volume().wstring(), L"sensors.json", (data() / "sensors").wstring());
    startup_.ImportFiles(volume().wstring(), L".col", (data() / "colors").wstring());
    EXPECT_EQ(kr7test::read_bytes(data() / "sensors" / "sensors.json"), kLibraryOfTwo);
    EXPECT_EQ(kr7test::read_bytes(data() / "sensors" / "sensors.json.backup"), kLibraryOfOne);
    EXPECT_EQ(kr7test::read_bytes(data() / "colors" / "a.col"), "green");
    EXPECT_EQ(kr7test::read_bytes(data() / "colors" / "a.col.backup"), "red");
    // The previous version is a file of its own, not a second name.
    for (const char* file : {"sensors/sensors.json", "colors/a.col"}) {
        const fs::path current = data() / file;
        // With a hard link in place of a copy, a later write in place to the current file would
        // change the backup too. A link count of 1 rules out any further name as well.
        EXPECT_FALSE(fs::equivalent(current, current.string() + ".backup")) << file;
        EXPECT_EQ(fs::hard_link_count(current.string() + ".backup"), 1u) << file;
    }
    EXPECT_FALSE(fs::exists(volume() / "sensors.json"));
    EXPECT_FALSE(fs::exists(volume() / "a.col"));
    EXPECT_EQ(host_.calls,
              (std::vector<std::wstring>{L"ok Import OK / sensors.json", L"list Import OK a.col"}));
}

// A file the import refuses replaces nothing, stays on the volume as it
// was, and the box and the log say why; the instrument's file and its
// previous version are untouched.
TEST_F(DataVolume, ARefusedImportReplacesNothingAndStaysOnTheVolume)
{
    struct Case {
        const char* name;
        const char* file;
        std::string content; // kSparse: a sparse file beyond the size limit
        const wchar_t* cause;
    };
    // A marker and not real content: cases that carry it get a file of 2 GiB, too large to hold in
    // a string here.
    const std::string kSparse = "sparse";
    // The first 30 characters of the library end just after the opening quote of the second
    // sensor's first key, so the text does not parse. Other cases parse but break a rule of the
    // library, and their cause names the sensor, counted from 1: the number 7 as the second name
    // gives "sensor 2". 1e39 is a valid number in JSON but lies beyond the largest float, about
    // 3.4e38, so it is refused like an infinity.
    const std::vector<Case> cases{
        {"library_cut_short", "sensors.json", std::string(kLibraryOfTwo).substr(0, 30),
         L"damaged or not of its kind"},
        {"json_but_no_library", "sensors.json", "[]", L"damaged or not of its kind (no list \"sensors\")"},
        {"library_without_its_list", "sensors.json", "{\"sensors\": {}}",
         L"damaged or not of its kind (no list \"sensors\")"},
        {"library_of_no_bytes", "sensors.json", std::string(), L"empty"},
        {"library_beyond_the_size_limit", "sensors.json", kSparse, L"larger than 67108864 bytes"},
        {"name_that_is_a_number", "sensors.json", "{\"sensors\": [{\"name\": \"A\"}, {\"name\": 7}]}",
         L"damaged or not of its kind (sensor 2: its name is not text)"},
        {"name_that_is_a_list", "sensors.json", "{\"sensors\": [{\"name\": [\"A\"]}]}",
         L"damaged or not of its kind (sensor 1: its name is not text)"},
        {"entry_that_is_no_object", "sensors.json", "{\"sensors\": [\"A\"]}",
         L"damaged or not of its kind (sensor 1: not an object)"},
        {"sensitivity_nan", "sensors.json", "{\"sensors\": [{\"name\": \"A\", \"sensitivity\": NaN}]}",
         L"damaged or not of its kind (sensor 1: its sensitivity is not a finite number)"},
        {"offset_minus_infinity", "sensors.json", "{\"sensors\": [{\"name\": \"A\", \"offset\": -Infinity}]}",
         L"damaged or not of its kind (sensor 1: its offset is not a finite number)"},
        {"sensitivity_beyond_a_float", "sensors.json",
         "{\"sensors\": [{\"name\": \"A\", \"sensitivity\": 1e39}]}",
         L"damaged or not of its kind (sensor 1: its sensitivity is not a finite number)"},
        {"source_sensitivity_infinity_text", "sensors.json",
         "{\"sensors\": [{\"name\": \"A\", \"source_sensitivity\": \"Infinity\"}]}",
         L"damaged or not of its kind (sensor 1: its source_sensitivity is not a finite number)"},
        {"icons_that_do_not_parse", "icons.json", "{\"icons\": [", L"damaged or not of its kind"},
        {"model_that_does_not_parse", "plate.model", "{\"nodes\": [1, 2", L"damaged or not of its kind"},
        {"colours_beyond_the_size_limit", "b.col", kSparse, L"larger than 67108864 bytes"},
        {"colours_of_no_bytes", "b.col", std::string(), L"empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the whole temporary folder, so no file of an earlier case can satisfy a later
        // check; put creates the folders again.
        fs::remove_all(dir_.path());
        host_.calls.clear();
        const std::string extension = fs::path(c.file).extension().string();
        // The extension decides the way in: colours and models are imported by ImportFiles, which
        // takes every match, the others by ImportFile under their exact name. The two word their
        // error boxes differently.
        const bool many = extension == ".col" || extension == ".model";
        const fs::path folder = data() / (many ? "many" : "target");
        // The text is no valid library, and it need not be: it has to come through unchanged, so
        // any recognisable content will do.
        put(folder / c.file, "the instrument's own");
        put(folder / (std::string(c.file) + ".backup"), "its previous version");
        const fs::path source = volume() / c.file;
        put(source, c.content == kSparse ? std::string() : c.content);
        // Stretches the empty file to 2 GiB without writing data, far above the limit of 67108864
        // bytes (64 MiB) named in the message.
        if (c.content == kSparse)
            fs::resize_file(source, uint64_t{2} << 30);
        MainLogCapture log;
        if (many)
            startup_.ImportFiles(volume().wstring(), sys::utf8_to_wide(extension), folder.wstring());
        else
            startup_.ImportFile(volume().wstring(), sys::utf8_to_wide(c.file), folder.wstring());

        EXPECT_EQ(kr7test::read_bytes(folder / c.file), "the instrument's own");
        EXPECT_EQ(kr7test::read_bytes(folder / (std::string(c.file) + ".backup")), "its previous version");
        ASSERT_TRUE(fs::exists(source));
        // For the large file the size is compared, since reading 2 GiB back into memory would be
        // slow and show no more.
        if (c.content == kSparse)
            EXPECT_EQ(fs::file_size(source), uint64_t{2} << 30);
        else
            EXPECT_EQ(kr7test::read_bytes(source), c.content);
        const std::wstring why =
            source.wstring() + L" was not imported: " + c.cause + L". It stays on KR7_DISC.";
        const std::wstring box =
            many ? L"ok Error while importing file " + sys::utf8_to_wide(c.file) + L" / " + why
                 : L"ok Error / " + why;
        // One box and nothing else: when ImportFiles has taken no file at all, the list of
        // imported names does not appear.
        EXPECT_EQ(host_.calls, std::vector<std::wstring>{box});
        EXPECT_EQ(log.Count(sys::wide_to_utf8(why)), 1);
    }
}

// What stands under an import name and is no file (a named pipe, a folder,
// a link to a device, a link that leads nowhere) is refused at once, in the
// words of every refused import, in the log and in a box, and is left on
// the volume as it was; the instrument's file stays.
TEST_F(DataVolume, WhatIsNoFileUnderAnImportNameIsRefusedInWords)
{
    struct Kind {
        const char* name;
        void (*make)(const fs::path& at, const fs::path& volume);
        const wchar_t* cause;
    };
    // Opening a pipe for reading normally waits until someone writes to it, and /dev/zero never
    // ends, so an import that simply opened and read these would hang the start-up. The dangling
    // link must not pass as a missing file either, because that would skip it without a word.
    const std::vector<Kind> kinds{
        {"named_pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         L"it is a named pipe (FIFO), not a file"},
        {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
         L"it is a folder, not a file"},
        {"link_to_a_device", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
         L"it is a device, not a file"},
        {"dangling_link", [](const fs::path& at, const fs::path& v) { fs::create_symlink(v / "gone", at); },
         L"it is a link that leads nowhere, not a file"},
    };
    for (const Kind& kind : kinds) {
        // The five names cover three ways in: ImportFile for sensors.json, ImportBackground for
        // bg.jpg, and ImportFiles for the rest. Twenty combinations run, each with fresh folders.
        for (const char* file : {"sensors.json", "bg.jpg", "a.col", "plate.model", "probe.lin"}) {
            SCOPED_TRACE(std::string(kind.name) + " " + file);
            fs::remove_all(dir_.path());
            host_.calls.clear();
            const std::string extension = fs::path(file).extension().string();
            const bool many = extension == ".col" || extension == ".model" || extension == ".lin";
            const bool background = std::string(file) == "bg.jpg";
            const fs::path folder = data() / "target";
            // The background picture has a fixed name directly in the data folder, unlike the
            // others, which keep their own name in the target folder.
            const fs::path own = background ? data() / "KR7-desktop.jpg" : folder / file;
            put(own, "the instrument's own");
            const fs::path source = volume() / file;
            fs::create_directories(volume());
            kind.make(source, volume());
            // symlink_status looks at the link itself. Plain status would follow it, and the later
            // comparison could not tell a link that was kept from one that was replaced.
            const fs::file_type type = fs::symlink_status(source).type();
            MainLogCapture log;
            if (background)
                startup_.ImportBackground(volume().wstring());
            else if (many)
                startup_.ImportFiles(volume().wstring(), sys::utf8_to_wide(extension), folder.wstring());
            else
                startup_.ImportFile(volume().wstring(), sys::utf8_to_wide(file), folder.wstring());

            EXPECT_EQ(kr7test::read_bytes(own), "the instrument's own");
            // A refusal has to come before anything is saved: a backup here would mean that the
            // instrument's file had already been touched.
            EXPECT_FALSE(fs::exists(own.string() + ".backup"));
            EXPECT_EQ(fs::symlink_status(source).type(), type);
            const std::wstring why =
                source.wstring() + L" was not imported: " + kind.cause + L". It stays on KR7_DISC.";
            // The middle part of the message is the same for the three ways in; just the title of
            // the box differs, and the many-file import adds the name to it.
            const std::wstring box =
                many         ? L"ok Error while importing file " + sys::utf8_to_wide(file) + L" / " + why
                : background ? L"ok Copy bg1 error / " + why
                             : L"ok Error / " + why;
            EXPECT_EQ(host_.calls, std::vector<std::wstring>{box});
            EXPECT_EQ(log.Count(sys::wide_to_utf8(why)), 1);
        }
    }
}

// An import replaces the instrument's file, never one a link leads to: the
// link in the instrument's folder gives way to a file of its own, and the
// file it led to (outside the work folder) stays as it was, with nothing
// written beside it.
TEST_F(DataVolume, AnImportReplacesALinkNotTheFileItLeadsTo)
{
    kr7test::TempDir outside;
    kr7test::write_bytes(outside / "sensors.json", kLibraryOfOne);
    const fs::path own = data() / "sensors" / "sensors.json";
    fs::create_directories(own.parent_path());
    // From here on, opening the instrument's path leads to the file in the other folder. A save
    // that followed the link would overwrite that file and leave its temporary file or backup
    // there.
    fs::create_symlink(outside / "sensors.json", own);
    put(volume() / "sensors.json", kLibraryOfTwo);
    startup_.ImportFile(volume().wstring(), L"sensors.json", own.parent_path().wstring());

    EXPECT_EQ(kr7test::read_bytes(outside / "sensors.json"), kLibraryOfOne);
    std::vector<fs::path> beside;
    // Lists the folder instead of asking for known names, so a leftover under any name is noticed.
    for (const auto& entry : fs::directory_iterator(outside.path()))
        beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<fs::path>{"sensors.json"});
    EXPECT_FALSE(fs::is_symlink(own));
    EXPECT_EQ(kr7test::read_bytes(own), kLibraryOfTwo);
    // symlink_status makes this stricter than a plain exists: a backup that was a dangling link
    // would be found too. The link that gave way is not kept as a previous version, in contrast to
    // a regular file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(own.string() + ".backup")));
    EXPECT_FALSE(fs::exists(volume() / "sensors.json"));
    EXPECT_EQ(host_.calls, std::vector<std::wstring>{L"ok Import OK / sensors.json"});
}

// What the program writes, it imports: a library saved empty ("sensors" is
// null) and one saved with entries, taken from the volume and read again.
TEST_F(DataVolume, ALibraryTheProgramWroteIsImported)
{
    k7700::SensorEntry probe;
    std::strcpy(probe.name, "Probe");
    probe.sensitivity = 10.2f;
    // The first list is empty and the second has one sensor. The empty one matters because it is
    // written with null in place of a list, which the check must accept although it refuses an
    // object there.
    const std::vector<k7700::SensorList> lists{{}, {{"Probe", probe}}};
    for (const k7700::SensorList& written : lists) {
        SCOPED_TRACE(written.size());
        fs::remove_all(dir_.path());
        host_.calls.clear();
        const fs::path sensors = data() / "sensors";
        put(sensors / "sensors.json", kLibraryOfOne);
        utils::WriteSensorsList(volume().wstring(), written);
        // The exported bytes are kept before the import, which removes the file from the volume.
        // The import has to copy them exactly and not write the library anew from what it parsed.
        const std::string exported = kr7test::read_bytes(volume() / "sensors.json");

        startup_.ImportFile(volume().wstring(), L"sensors.json", sensors.wstring());
        EXPECT_EQ(host_.calls, std::vector<std::wstring>{L"ok Import OK / sensors.json"});
        EXPECT_FALSE(fs::exists(volume() / "sensors.json"));
        EXPECT_EQ(kr7test::read_bytes(sensors / "sensors.json"), exported);
        EXPECT_EQ(kr7test::read_bytes(sensors / "sensors.json.backup"), kLibraryOfOne);
        k7700::SensorList read;
        // Reading the imported file back compares the entries themselves, so a sensitivity of 10.2
        // must survive the way through text.
        utils::ReadSensorsList(sensors.wstring(), read);
        EXPECT_EQ(read, written);
    }
}

TEST_F(DataVolume, WholeSequence)
{
    host_.root = volume().wstring();
    put(volume() / "kr7calibrationon", "");
    put(volume() / "remote.bat", "x");
    put(volume() / "meas_templates", "T");
    MainLogCapture log;
    EXPECT_TRUE(startup_.ProcessDataVolume());
    // Checking and clearing run under the busy box, which closes before the rest. remote.bat on
    // the volume turns the remote flag on; the next test has no such file and records it as off.
    // The bearing import follows, then the file import, and the commands of the volume come last,
    // so they find the imports done.
    EXPECT_EQ(host_.calls,
              (std::vector<std::wstring>{L"busy Checking KR7_DISC", L"check", L"clear", L"close busy",
                                         L"remote on", L"bearings", L"ok Import OK / meas_templates",
                                         L"run OnStartup*.bat", L"run OnStartup*.cmd"}));
    for (const char* dir : {"KR7analyser", "KR7balancer", "KR7route", "KR7runup"})
        EXPECT_TRUE(fs::is_directory(volume() / dir)) << dir;
    EXPECT_TRUE(fs::exists(volume() / "kr7ver"));
    EXPECT_EQ(kr7test::read_bytes(data() / "KR7template" / "meas_templates"), "T");
    EXPECT_EQ(log.Count("Imports from KR7_DISC..."), 1);
}

TEST_F(DataVolume, ClockBeforeTheBuildYearAsksForTheDate)
{
    host_.root = volume().wstring();
    fs::create_directories(volume());
    // The fake clock stands at 2024-01-01, so a build date in 2026 makes the time look wrong. The
    // fixture's own startup_, built for 2023, accepts the same clock.
    DataVolumeStartup later(host_, data().wstring(), "Aug 31 2026");
    MainLogCapture log;
    // false reports the wrong date and does not mean that the work stopped: after the date dialog
    // the sequence goes on with the remote flag, the bearings and both command patterns.
    EXPECT_FALSE(later.ProcessDataVolume());
    EXPECT_EQ(log.Count("date/time not set correctly 2024/1/1"), 1);
    const std::vector<std::wstring> expected{L"busy Checking KR7_DISC",
                                             L"check",
                                             L"clear",
                                             L"close busy",
                                             L"ok Enter date and time",
                                             L"date dialog",
                                             L"remote off",
                                             L"bearings",
                                             L"run OnStartup*.bat",
                                             L"run OnStartup*.cmd"};
    EXPECT_EQ(host_.calls, expected);
}

TEST_F(DataVolume, NoVolumeNoWork)
{
    // The host's root was never set, so there is no volume: not even the busy box appears, and
    // false comes back.
    EXPECT_FALSE(startup_.ProcessDataVolume());
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(DataVolume, TheBackgroundPictureBecomesTheDesktopPicture)
{
    put(volume() / "bg.jpg", "jpeg");
    fs::create_directories(data());
    startup_.ImportBackground(volume().wstring());
    EXPECT_EQ(kr7test::read_bytes(data() / "KR7-desktop.jpg"), "jpeg");
    EXPECT_FALSE(fs::exists(volume() / "bg.jpg"));
    EXPECT_EQ(host_.calls, std::vector<std::wstring>{L"ok Bg imported"});

    // A copy that fails keeps the picture on the volume.
    host_.calls.clear();
    put(volume() / "bg.jpg", "jpeg 2");
    // Without the data folder the copy has no place to go. The picture must stay on the volume,
    // since removing it after a failed copy would lose it.
    fs::remove_all(data());
    startup_.ImportBackground(volume().wstring());
    EXPECT_TRUE(fs::exists(volume() / "bg.jpg"));
    ASSERT_EQ(host_.calls.size(), 1u);
    EXPECT_EQ(host_.calls[0].rfind(L"ok Copy bg1 error", 0), 0u);

    // One beyond the size limit of files read whole stays on the volume too,
    // and the desktop picture is not touched.
    host_.calls.clear();
    fs::create_directories(data());
    put(data() / "KR7-desktop.jpg", "jpeg");
    // bg.jpg is still there from the failed copy and is now grown beyond the limit. The desktop
    // picture is put back first, so the check can show that a refusal leaves an existing one
    // alone.
    fs::resize_file(volume() / "bg.jpg", uint64_t{2} << 30);
    startup_.ImportBackground(volume().wstring());
    EXPECT_EQ(fs::file_size(volume() / "bg.jpg"), uint64_t{2} << 30);
    EXPECT_EQ(kr7test::read_bytes(data() / "KR7-desktop.jpg"), "jpeg");
    ASSERT_EQ(host_.calls.size(), 1u);
    EXPECT_EQ(host_.calls[0].rfind(L"ok Copy bg1 error", 0), 0u);
}
