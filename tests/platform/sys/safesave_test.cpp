#include "platform/sys/safesave.h"

#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"

#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A file counts as whole when it starts with "OK".
bool whole(const std::string& bytes)
{
    return bytes.rfind("OK", 0) == 0;
}

std::string content_of(const fs::path& file)
{
    return kr7test::read_bytes(file);
}

std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SafeSave : public ::testing::Test
{
  protected:
    std::wstring target() const { return (dir_ / "sensors.json").wstring(); }
    std::string content(const std::string& name) const { return kr7test::read_bytes(dir_ / name); }

    kr7test::TempDir dir_;
};

TEST_F(SafeSave, KeepsThePreviousVersionAndLeavesNoFreshFile)
{
    ASSERT_TRUE(sys::safe_save(target(), "OK one").Ok());
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"sensors.json"});
    ASSERT_TRUE(sys::safe_save(target(), "OK two").Ok());
    ASSERT_TRUE(sys::safe_save(target(), "OK three").Ok());
    EXPECT_EQ(content("sensors.json"), "OK three");
    EXPECT_EQ(content("sensors.json.backup"), "OK two");
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"sensors.json", "sensors.json.backup"}));

    sys::SaveOptions plain;
    plain.keepPrevious = false;
    const std::wstring other = (dir_ / "other").wstring();
    ASSERT_TRUE(sys::safe_save(other, "a", plain).Ok());
    ASSERT_TRUE(sys::safe_save(other, "b", plain).Ok());
    EXPECT_FALSE(fs::exists(dir_ / "other.backup"));
    EXPECT_EQ(content("other"), "b");
}

TEST_F(SafeSave, ARefusedCheckReplacesNothing)
{
    ASSERT_TRUE(sys::safe_save(target(), "OK old").Ok());
    std::string checked;
    sys::SaveOptions options;
    options.verify = [&](const std::wstring& fresh) {
        checked = kr7test::read_bytes(fs::path(fresh));
        return whole(checked);
    };
    const sys::SaveResult result = sys::safe_save(target(), "bad new", options);
    EXPECT_EQ(result.step, sys::SaveStep::Verify);
    // A caller that speaks errno hears of the refusal.
    EXPECT_EQ(result.Errno(), EIO);
    // The check saw what went to the disc, not the caller's buffer.
    EXPECT_EQ(checked, "bad new");
    EXPECT_EQ(content("sensors.json"), "OK old");
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"sensors.json"});
    EXPECT_TRUE(sys::safe_save(target(), "OK new", options).Ok());
    EXPECT_EQ(content("sensors.json"), "OK new");
}

TEST_F(SafeSave, AFullDiscIsAWriteFailureAndTheOldFileStaysWhole)
{
    ASSERT_TRUE(sys::safe_save(target(), "OK old").Ok());
    for (unsigned long room : {0ul, 3ul}) {
        kr7test::FullDisc full(room);
        const sys::SaveResult result = sys::safe_save(target(), "OK a much longer new content");
        EXPECT_EQ(result.step, sys::SaveStep::Write) << room;
        EXPECT_EQ(result.error, ENOSPC) << room;
        EXPECT_EQ(content("sensors.json"), "OK old") << room;
        // The partial fresh file is gone, so it does not keep the disc full.
        EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"sensors.json"}) << room;
    }
    EXPECT_EQ(sys::safe_save((dir_ / "missing" / "x").wstring(), "OK").step, sys::SaveStep::Create);
}

TEST_F(SafeSave, ADamagedFileFallsBackToThePreviousVersionAndSaysSo)
{
    std::vector<std::wstring> told;
    std::vector<std::wstring> keptAs; // as told
    const sys::FallbackNotice notice = [&](const std::wstring& path, const std::wstring& kept) {
        told.push_back(path);
        keptAs.push_back(kept);
    };
    sys::set_fallback_notice(&notice);

    ASSERT_TRUE(sys::safe_save(target(), "OK one").Ok());
    ASSERT_TRUE(sys::safe_save(target(), "OK two").Ok());
    std::string bytes;
    sys::LoadResult result = sys::safe_load(target(), bytes, whole);
    EXPECT_EQ(result.source, sys::LoadSource::Current);
    EXPECT_EQ(bytes, "OK two");
    EXPECT_TRUE(told.empty());

    // Cut to nothing, as an in-place write killed at its start leaves it.
    kr7test::write_bytes(dir_ / "sensors.json", "");
    result = sys::safe_load(target(), bytes, whole);
    EXPECT_EQ(result.source, sys::LoadSource::Previous);
    EXPECT_EQ(bytes, "OK one");
    EXPECT_EQ(told, std::vector<std::wstring>{target()});
    EXPECT_EQ(keptAs, std::vector<std::wstring>{target() + L".damaged"});
    EXPECT_EQ(content("sensors.json"), "OK one");
    EXPECT_EQ(content("sensors.json.backup"), "OK one");
    EXPECT_EQ(content("sensors.json.damaged"), "");

    // Damaged again: the copy kept the first time stays as it was, the new
    // one takes the next free name.
    ASSERT_TRUE(sys::safe_save(target(), "OK three").Ok());
    kr7test::write_bytes(dir_ / "sensors.json", "O");
    result = sys::safe_load(target(), bytes, whole);
    EXPECT_EQ(result.source, sys::LoadSource::Previous);
    EXPECT_EQ(bytes, "OK one");
    EXPECT_EQ(content("sensors.json.damaged"), "");
    EXPECT_EQ(content("sensors.json.damaged1"), "O");
    EXPECT_EQ(keptAs.back(), target() + L".damaged1");
    told.clear();

    // Both damaged: nothing to load, nothing moved.
    fs::remove(dir_ / "sensors.json");
    fs::remove(dir_ / "sensors.json.backup");
    kr7test::write_bytes(dir_ / "sensors.json", "xx");
    kr7test::write_bytes(dir_ / "sensors.json.backup", "yy");
    result = sys::safe_load(target(), bytes, whole);
    EXPECT_EQ(result.source, sys::LoadSource::None);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(content("sensors.json"), "xx");

    result = sys::safe_load((dir_ / "absent").wstring(), bytes, whole);
    EXPECT_EQ(result.source, sys::LoadSource::None);
    EXPECT_EQ(result.error, ENOENT);
    sys::set_fallback_notice(nullptr);

    sys::remove_saved_file(target());
    EXPECT_TRUE(names_in(dir_.path()).empty());
}

// A damaged file still in use is copied aside: every copy keeps its own
// name, the same bytes are copied once, and the file itself stays.
TEST_F(SafeSave, ADamagedCopyNeverReplacesOneKeptBefore)
{
    struct Step {
        const char* what;
        std::string bytes;
        std::string keptAs;
    };
    const Step steps[] = {
        {"first damage", "cut", "sensors.json.damaged"},
        {"the same bytes again", "cut", "sensors.json.damaged"},
        {"other bytes", "cut shorter", "sensors.json.damaged1"},
        {"a longer file of the first bytes' start", "cut and more", "sensors.json.damaged2"},
        {"the second bytes again", "cut shorter", "sensors.json.damaged1"},
        {"nothing at all", "", "sensors.json.damaged3"},
    };
    kr7test::write_bytes(dir_ / "sensors.json", "in use");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::wstring keptAs;
        ASSERT_EQ(sys::keep_damaged_copy(target(), step.bytes, &keptAs), 0);
        EXPECT_EQ(fs::path(keptAs).filename().string(), step.keptAs);
        EXPECT_EQ(content(step.keptAs), step.bytes);
    }
    EXPECT_EQ(content("sensors.json"), "in use");
    EXPECT_EQ(content("sensors.json.damaged"), "cut");
    EXPECT_EQ(names_in(dir_.path()),
              (std::vector<std::string>{"sensors.json", "sensors.json.damaged", "sensors.json.damaged1",
                                        "sensors.json.damaged2", "sensors.json.damaged3"}));

    // A file set aside later takes the next free name, not a copy's.
    std::wstring keptAs;
    ASSERT_EQ(sys::set_aside_damaged(target(), &keptAs), 0);
    EXPECT_EQ(fs::path(keptAs).filename().string(), "sensors.json.damaged4");
    EXPECT_EQ(content("sensors.json.damaged4"), "in use");

    // A folder that cannot take the copy: the error, and nothing left behind.
    fs::create_directories(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (::access((dir_ / "locked").c_str(), W_OK) != 0) {
        EXPECT_EQ(sys::keep_damaged_copy((dir_ / "locked" / "x").wstring(), "cut"), EACCES);
        EXPECT_TRUE(names_in(dir_ / "locked").empty());
    }
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

// The file saved last becomes its own previous version as a copy of its
// bytes, never a second name of the same file, whatever stood under the
// previous name before (a second name left by an older version included),
// and nothing left beside the two: damage done to the file in place does
// not reach the copy.
TEST_F(SafeSave, TheCurrentFileBecomesItsOwnPreviousVersionAsACopy)
{
    struct Case {
        const char* what;
        const char* before; // the previous version before, "" for none
        bool sameFile;      // the previous version is a second name of it before
    };
    const Case cases[] = {
        {"no previous version", "", false},
        {"a previous version of other content", "OK old", false},
        {"the previous version is that file already", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kr7test::TempDir dir;
        const fs::path file = dir / "header";
        const fs::path previous = dir / "header.backup";
        kr7test::write_bytes(file, "OK new");
        if (*c.before != 0)
            kr7test::write_bytes(previous, c.before);
        if (c.sameFile)
            fs::create_hard_link(file, previous);

        EXPECT_EQ(sys::keep_as_previous(file.wstring()), 0);
        EXPECT_EQ(content_of(previous), "OK new");
        EXPECT_FALSE(fs::equivalent(file, previous));
        EXPECT_EQ(fs::hard_link_count(file), 1u);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"header", "header.backup"}));
        {
            // Bytes overwritten in place.
            std::fstream inPlace(file, std::ios::in | std::ios::out | std::ios::binary);
            inPlace.seekp(1);
            inPlace.write("XX", 2);
        }
        EXPECT_EQ(content_of(file), "OXXnew");
        EXPECT_EQ(content_of(previous), "OK new");
        kr7test::write_bytes(file, "OK new");
        // A later save replaces the file and leaves the kept version as it was.
        ASSERT_TRUE(sys::safe_save(file.wstring(), "OK newer").Ok());
        EXPECT_EQ(content_of(file), "OK newer");
        EXPECT_EQ(content_of(previous), "OK new");
    }
}

TEST_F(SafeSave, NoPreviousVersionIsKeptOfAMissingFile)
{
    kr7test::write_bytes(dir_ / "sensors.json.backup", "OK old");
    EXPECT_EQ(sys::keep_as_previous(target()), ENOENT);
    EXPECT_EQ(content("sensors.json.backup"), "OK old");
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"sensors.json.backup"});
}

TEST_F(SafeSave, StaleFreshFilesOfEndedProcessesAreRemoved)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string self = std::to_string(::getpid());
    kr7test::write_bytes(dir_ / (".sensors.json.tmp" + dead + "_0"), "half");
    kr7test::write_bytes(dir_ / (".owx.tmp" + dead + "_12"), "half");
    kr7test::write_bytes(dir_ / (".owx.tmp" + self + "_3"), "being written");
    kr7test::write_bytes(dir_ / ".hidden", "user's");
    kr7test::write_bytes(dir_ / "notes.tmp1_2", "user's");
    kr7test::write_bytes(dir_ / ".x.tmpab_1", "user's");
    EXPECT_EQ(sys::remove_stale_saves(dir_.path().wstring()), 2);
    EXPECT_EQ(names_in(dir_.path()),
              (std::vector<std::string>{".hidden", ".owx.tmp" + self + "_3", ".x.tmpab_1", "notes.tmp1_2"}));
}

} // namespace

namespace
{

TEST(SaveProtocolNames, AreToldFromTheUsersNames)
{
    const struct {
        const wchar_t* name;
        bool protocol;
    } cases[] = {
        {L"rotor.backup", true},
        {L"rotor.damaged", true},
        {L"rotor.damaged12", true},
        {L"rotor.damaged1x", false},
        {L".damaged1", false}, // nothing before the suffix
        {L".rotor.tmp1234_0", true},
        {L".rotor.with.dots.tmp77_12", true},
        {L"rotor", false},
        {L"rotor.cfg", false},
        {L".backup", false}, // nothing before the suffix
        {L"rotor.backup.cfg", false},
        {L".rotor.tmp", false},
        {L".rotor.tmp12", false},
        {L".rotor.tmp12_", false},
        {L".rotor.tmpx_1", false},
        {L"rotor.tmp12_1", false}, // not hidden
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys::is_save_protocol_name(c.name), c.protocol) << sys::wide_to_utf8(c.name);
}

TEST_F(SafeSave, ARenameTakesThePreviousVersionAlong)
{
    ASSERT_TRUE(sys::safe_save(target(), "OK one").Ok());
    ASSERT_TRUE(sys::safe_save(target(), "OK two").Ok());
    const std::wstring renamed = (dir_ / "renamed").wstring();
    ASSERT_EQ(sys::rename_saved_file(target(), renamed), 0);
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"renamed", "renamed.backup"}));
    EXPECT_EQ(content("renamed.backup"), "OK one");

    // A file without a previous version; a missing one fails with its errno.
    ASSERT_TRUE(sys::safe_save(target(), "OK three").Ok());
    ASSERT_EQ(sys::rename_saved_file(target(), (dir_ / "third").wstring()), 0);
    EXPECT_EQ(content("third"), "OK three");
    EXPECT_FALSE(fs::exists(dir_ / "third.backup"));
    EXPECT_EQ(sys::rename_saved_file(target(), (dir_ / "fourth").wstring()), ENOENT);
}

} // namespace

namespace
{

// A regular file of `size` bytes that holds nothing but a hole.
void make_sparse(const fs::path& file, uint64_t size)
{
    kr7test::write_bytes(file, "");
    fs::resize_file(file, size);
}

uint64_t allocated(const fs::path& file)
{
    struct stat st {
    };
    return ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

// Every reader of the load protocol, over a file beyond the size limit:
// whether it asked its check about the oversized file, what it read, its
// errno.
struct OversizeReader {
    const char* name;
    // Reads `path`; the bytes read, the errno, and whether `whole` was asked
    // about a file beyond the limit.
    void (*read)(const std::wstring& path, std::string& bytes, int& error, bool& askedOversized);
};

bool oversized(const std::wstring& file)
{
    return fs::file_size(sys::wide_to_utf8(file)) > sys::kWholeFileLimit;
}

const OversizeReader kOversizeReaders[] = {
    {"safe_load",
     [](const std::wstring& path, std::string& bytes, int& error, bool& asked) {
         const sys::LoadResult r = sys::safe_load(path, bytes, [&](const std::string& read) {
             asked = asked || read.size() > sys::kWholeFileLimit;
             return whole(read);
         });
         error = r.error;
     }},
    {"safe_load_path",
     [](const std::wstring& path, std::string& bytes, int& error, bool& asked) {
         const sys::LoadResult r = sys::safe_load_path(path, [&](const std::wstring& file) {
             asked = asked || oversized(file);
             std::string read;
             if (sys::read_whole_file(file, read, sys::kNoSizeLimit) != 0 || !whole(read))
                 return false;
             bytes = read;
             return true;
         });
         error = r.error;
     }},
    {"read_kept_file", [](const std::wstring& path, std::string& bytes, int& error,
                          bool&) { error = sys::read_kept_file(path, bytes, whole); }},
};

} // namespace

// Overwrites bytes of `file` in place (the same file, as a partial
// overwrite or a bad sector damages it).
void damage_in_place(const fs::path& file, const std::string& bytes)
{
    std::fstream inPlace(file, std::ios::in | std::ios::out | std::ios::binary);
    inPlace.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether `a` and `b` are two files, each of one name.
void expect_two_files(const fs::path& a, const fs::path& b)
{
    EXPECT_FALSE(fs::equivalent(a, b));
    EXPECT_EQ(fs::hard_link_count(a), 1u);
    EXPECT_EQ(fs::hard_link_count(b), 1u);
}

// A file damaged in place, rescued, and damaged in place again: every
// rescue puts back a copy of the previous version, whose own bytes are never
// touched, so the second rescue opens from them too, for each reader of the
// load protocol. A previous version that cannot be copied (a full disc) is
// moved into place: one whole file rather than two names of one.
TEST_F(SafeSave, ARescuePutsBackACopyAndThePreviousVersionStaysItsOwnFile)
{
    for (const OversizeReader& reader : kOversizeReaders) {
        SCOPED_TRACE(reader.name);
        kr7test::TempDir dir;
        const fs::path file = dir / "header";
        const fs::path previous = dir / "header.backup";
        ASSERT_TRUE(sys::safe_save(file.wstring(), "OK one").Ok());
        ASSERT_TRUE(sys::safe_save(file.wstring(), "OK two").Ok());
        struct Round {
            const char* damage;
            const char* keptAs;
        };
        for (const Round& round : {Round{"XX", "header.damaged"}, Round{"YY", "header.damaged1"}}) {
            SCOPED_TRACE(round.damage);
            damage_in_place(file, round.damage);
            std::string bytes;
            int error = -1;
            bool asked = false;
            reader.read(file.wstring(), bytes, error, asked);
            EXPECT_EQ(error, 0);
            EXPECT_EQ(bytes, "OK one");
            EXPECT_EQ(content_of(file), "OK one");
            EXPECT_EQ(content_of(previous), "OK one");
            EXPECT_EQ(content_of(dir / round.keptAs).substr(0, 2), round.damage);
            expect_two_files(file, previous);
            EXPECT_EQ(fs::hard_link_count(dir / round.keptAs), 1u);
        }
        EXPECT_EQ(names_in(dir.path()),
                  (std::vector<std::string>{"header", "header.backup", "header.damaged", "header.damaged1"}));
    }

    kr7test::TempDir dir;
    const fs::path file = dir / "header";
    kr7test::write_bytes(dir / "header.backup", "OK one");
    kr7test::write_bytes(file, "XX");
    std::string bytes;
    {
        kr7test::FullDisc full(0);
        EXPECT_EQ(sys::safe_load(file.wstring(), bytes, whole).source, sys::LoadSource::Previous);
    }
    EXPECT_EQ(bytes, "OK one");
    EXPECT_EQ(content_of(file), "OK one");
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"header", "header.damaged"}));
}

// A process killed at each step of a rescue that it tells (the copy forced
// to the disc before it takes the name, the folder after): the name holds a
// file at every moment, and the next load finishes the rescue with one
// damaged copy kept and the two files apart.
TEST_F(SafeSave, ARescueKilledAtAnyStepLeavesAFileUnderTheName)
{
    for (int killAt = 0; killAt < 2; ++killAt) {
        SCOPED_TRACE(killAt);
        kr7test::TempDir dir;
        const fs::path file = dir / "header";
        kr7test::write_bytes(dir / "header.backup", "OK one");
        kr7test::write_bytes(file, "XX damaged");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int told = 0;
            const sys::SaveFlushHook hook = [&](const std::wstring&) {
                if (told++ == killAt)
                    ::raise(SIGKILL);
            };
            sys::set_save_flush_hook(&hook);
            std::string bytes;
            (void)sys::safe_load(file.wstring(), bytes, whole);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(fs::exists(file));
        const std::string left = content_of(file);
        EXPECT_TRUE(left == "OK one" || left == "XX damaged") << left;

        std::string bytes;
        EXPECT_NE(sys::safe_load(file.wstring(), bytes, whole).source, sys::LoadSource::None);
        EXPECT_EQ(bytes, "OK one");
        expect_two_files(file, dir / "header.backup");
        EXPECT_EQ(content_of(dir / "header.damaged"), "XX damaged");
        EXPECT_EQ(names_in(dir.path()),
                  (std::vector<std::string>{"header", "header.backup", "header.damaged"}));
    }
}

// A file beyond the limit of whole reads is set aside unread, told once,
// and its previous version takes its place where there is a whole one; an
// oversized previous version goes aside as well. What was set aside before
// stays.
TEST_F(SafeSave, AFileBeyondTheSizeLimitIsSetAsideUnreadAndThePreviousVersionUsed)
{
    enum class Previous { None, Whole, Oversized };
    for (const OversizeReader& reader : kOversizeReaders) {
        for (const Previous previous : {Previous::None, Previous::Whole, Previous::Oversized}) {
            SCOPED_TRACE(std::string(reader.name) + " previous " +
                         std::to_string(static_cast<int>(previous)));
            kr7test::TempDir dir;
            const fs::path file = dir / "KR7.cfg";
            make_sparse(file, uint64_t{2} << 30);
            kr7test::write_bytes(dir / "KR7.cfg.damaged", "OK kept before");
            if (previous == Previous::Whole)
                kr7test::write_bytes(dir / "KR7.cfg.backup", "OK previous");
            if (previous == Previous::Oversized)
                make_sparse(dir / "KR7.cfg.backup", sys::kWholeFileLimit + 1);

            std::vector<std::wstring> oversizeTold;
            std::vector<std::wstring> fallbackTold;
            const sys::OversizeNotice oversize = [&](const std::wstring& path, const std::wstring& keptAs,
                                                     uint64_t) {
                oversizeTold.push_back(path + L" " + keptAs);
            };
            const sys::FallbackNotice fallback = [&](const std::wstring& path, const std::wstring&) {
                fallbackTold.push_back(path);
            };
            sys::set_oversize_notice(&oversize);
            sys::set_fallback_notice(&fallback);
            std::string bytes;
            int error = -1;
            bool asked = false;
            reader.read(file.wstring(), bytes, error, asked);
            sys::set_oversize_notice(nullptr);
            sys::set_fallback_notice(nullptr);

            EXPECT_FALSE(asked);
            EXPECT_EQ(kr7test::read_bytes(dir / "KR7.cfg.damaged"), "OK kept before");
            ASSERT_TRUE(fs::exists(dir / "KR7.cfg.damaged1"));
            EXPECT_EQ(fs::file_size(dir / "KR7.cfg.damaged1"), uint64_t{2} << 30);
            EXPECT_LT(allocated(dir / "KR7.cfg.damaged1"), uint64_t{1} << 20);
            std::vector<std::wstring> expectedTold{file.wstring() + L" " +
                                                   (dir / "KR7.cfg.damaged1").wstring()};
            if (previous == Previous::Whole) {
                EXPECT_EQ(error, 0);
                EXPECT_EQ(bytes, "OK previous");
                EXPECT_EQ(content_of(file), "OK previous");
                EXPECT_EQ(fallbackTold, std::vector<std::wstring>{file.wstring()});
            } else {
                EXPECT_EQ(error, EFBIG);
                EXPECT_TRUE(bytes.empty());
                EXPECT_FALSE(fs::exists(file));
                EXPECT_TRUE(fallbackTold.empty());
            }
            if (previous == Previous::Oversized) {
                EXPECT_FALSE(fs::exists(dir / "KR7.cfg.backup"));
                EXPECT_EQ(fs::file_size(dir / "KR7.cfg.backup.damaged"), sys::kWholeFileLimit + 1);
                expectedTold.push_back((dir / "KR7.cfg.backup").wstring() + L" " +
                                       (dir / "KR7.cfg.backup.damaged").wstring());
            }
            EXPECT_EQ(oversizeTold, expectedTold);
        }
    }
}

// A data file read in pieces passes no limit: it is read, not set aside.
TEST_F(SafeSave, ADataFileOfTheLoadProtocolHasNoSizeLimit)
{
    make_sparse(dir_ / "record.wav", sys::kWholeFileLimit + 1);
    int asked = 0;
    const sys::LoadResult result = sys::safe_load_path(
        (dir_ / "record.wav").wstring(), [&](const std::wstring&) { return ++asked > 0; }, sys::kNoSizeLimit);
    EXPECT_EQ(result.source, sys::LoadSource::Current);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"record.wav"});
}
