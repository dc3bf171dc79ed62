// The crash-safe protocols, the listings that tidy up after interrupted
// operations, the space checks and the data-volume lookup.

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "core/fs/filesystem.h"
#include "platform/sys/winerror.h"
#include "tests/support/fs_testutil.h"

using namespace k7700;
using namespace fstest;

// ------------------------------------------------------------- listings

// A parent folder whose listing is tested, next to a sibling folder with the
// same kind of content. The test runs with the sibling as the working
// folder, so a listing that resolved a name against anything but the listed
// folder would damage the sibling.
class FsListing : public ::testing::Test
{
  protected:
    // Fills both roots alike: a finished folder, one carrying the "error.kr7" marker, one without
    // "script", a plain file and a file with the ".err" suffix. The tests below differ in which of
    // these a listing reports, drops or deletes.
    void SetUp() override
    {
        for (const fs::path& root : {listed, sibling}) {
            put(root / "done" / "script", "s");
            put(root / "marked" / "script", "s");
            put(root / "marked" / "error.kr7", "");
            put(root / "noscript" / "data", "d");
            put(root / "file.dat", "f");
            put(root / "file.dat.err", "partial");
        }
        // Taken once the sibling is filled and before any listing runs, so it is the state
        // TearDown compares with. The working folder belongs to the whole process, so the old one
        // is kept for putting back.
        before = snapshot(sibling);
        saved = fs::current_path();
        fs::current_path(sibling);
    }
    void TearDown() override
    {
        // Must happen before the fixture's members are destroyed, as the working folder still lies
        // inside the temporary folder that goes with them.
        fs::current_path(saved);
        EXPECT_EQ(snapshot(sibling), before) << "a listing touched the sibling folder";
    }

    kr7test::TempDir dir;
    fs::path listed = dir / "listed";
    fs::path sibling = dir / "sibling";
    std::map<std::string, std::string> before;
    fs::path saved;
    DirEntries entries;
};

TEST_F(FsListing, ListDirReportsEverythingAndDeletesNothing)
{
    EXPECT_EQ(list_dir(entries, W(listed), L"*"), kResultOk);
    sort_dir_entries(entries);
    EXPECT_EQ(entry_names(entries),
              (std::vector<std::string>{"done", "file.dat", "file.dat.err", "marked", "noscript"}));
    entries.clear();
    // The pattern has to cover the whole name: "file.dat.err" contains the wanted text but does
    // not match.
    EXPECT_EQ(list_dir(entries, W(listed), L"*.DAT"), kResultOk); // wildcards ignore case
    EXPECT_EQ(entry_names(entries), std::vector<std::string>{"file.dat"});
    EXPECT_TRUE(fs::exists(listed / "marked"));
}

TEST_F(FsListing, SubdirsDeleteMarkedFoldersAndDropThoseWithoutTheRequiredFile)
{
    // "marked" holds a "script" too, so its marker decides over the required file: it is deleted
    // rather than listed.
    EXPECT_EQ(list_subdirs(entries, W(listed), L"script", L"*"), kResultOk);
    EXPECT_EQ(entry_names(entries), std::vector<std::string>{"done"});
    EXPECT_FALSE(fs::exists(listed / "marked"));
    EXPECT_TRUE(fs::exists(listed / "noscript" / "data")); // dropped, not deleted
    EXPECT_TRUE(fs::exists(listed / "file.dat.err"));      // files are not this listing's business

    // With no required file "noscript" comes back. "done" appears once although the vector was not
    // cleared, so the call starts its result afresh.
    EXPECT_EQ(list_subdirs(entries, W(listed), nullptr, L"*"), kResultOk);
    sort_dir_entries(entries);
    EXPECT_EQ(entry_names(entries), (std::vector<std::string>{"done", "noscript"}));
}

TEST_F(FsListing, EntriesDeleteMarkedFoldersAndUnvalidatedFiles)
{
    // Takes folders and files together, so both kinds of leftover go: the folder with the marker
    // and the file with the suffix. The second check reads the disc itself, as a result that
    // merely hid them would pass the first.
    EXPECT_EQ(list_entries(entries, W(listed), L"*"), kResultOk);
    sort_dir_entries(entries);
    EXPECT_EQ(entry_names(entries), (std::vector<std::string>{"done", "file.dat", "noscript"}));
    EXPECT_EQ(names_in(listed), (std::vector<std::string>{"done", "file.dat", "noscript"}));
}

// A listing deletes nothing but what the program marked as unfinished: the
// sub-folders are left out of the result and stay on the disc.
TEST_F(FsListing, FilesLeaveSubfoldersOnTheDisc)
{
    // The marked folder is removed here as well, although this listing reports no folders; the two
    // unmarked ones stay.
    EXPECT_EQ(list_files(entries, W(listed), L"*"), kResultOk);
    EXPECT_EQ(entry_names(entries), std::vector<std::string>{"file.dat"});
    EXPECT_EQ(names_in(listed), (std::vector<std::string>{"done", "file.dat", "noscript"}));
    EXPECT_EQ(get(listed / "noscript" / "data"), "d");
}

TEST_F(FsListing, MissingFolder)
{
    sys::WIN32_FIND_DATAW kept;
    entries.push_back(kept);
    EXPECT_EQ(list_dir(entries, W(dir / "none"), L"*"), kResultDirMissing);
    EXPECT_EQ(entries.size(), 1u); // list_dir leaves the vector untouched
    EXPECT_EQ(list_subdirs(entries, W(dir / "none"), nullptr, L"*"), kResultDirMissing);
    EXPECT_TRUE(entries.empty());
    entries.push_back(kept);
    EXPECT_EQ(list_entries(entries, W(dir / "none"), L"*"), kResultDirMissing);
    EXPECT_TRUE(entries.empty());
    entries.push_back(kept);
    EXPECT_EQ(list_files(entries, W(dir / "none"), L"*"), kResultDirMissing);
    EXPECT_TRUE(entries.empty());
}

TEST(FsSort, ByUtf16CodeUnitsAndByTime)
{
    DirEntries entries(4);
    const wchar_t* names[] = {L"\xFFFD", L"a", L"\U0001F600", L"B"};
    // The times fall from 100 to 97 along the array, so L"\xFFFD" is the newest and L"B" the
    // oldest, which comes first when sorted by time.
    for (size_t i = 0; i < 4; ++i) {
        std::wcscpy(entries[i].cFileName, names[i]);
        entries[i].ftLastWriteTime = sys::u64_to_filetime(100 - i);
    }
    // Where wchar_t has 32 bits, comparing its values directly would give the opposite order for
    // the last two names, as 0x1F600 is greater than 0xFFFD.
    sort_dir_entries(entries);
    // U+1F600 is D83D DE00 in UTF-16, before U+FFFD.
    EXPECT_EQ(std::wstring(entries[0].cFileName), L"B");
    EXPECT_EQ(std::wstring(entries[1].cFileName), L"a");
    EXPECT_EQ(std::wstring(entries[2].cFileName), L"\U0001F600");
    EXPECT_EQ(std::wstring(entries[3].cFileName), L"\xFFFD");
    sort_dir_entries_by_time(entries);
    EXPECT_EQ(std::wstring(entries[0].cFileName), L"B");
    EXPECT_EQ(std::wstring(entries[3].cFileName), L"\xFFFD");
}

// ------------------------------------------------ markers and safe copies

TEST(FsSafeFiles, SuffixOperations)
{
    kr7test::TempDir dir;
    put(dir / "a", "1");
    put(dir / "a.err", "old");
    std::wstring marked;
    // The stale "a.err" is replaced, not a reason to fail, and the new path comes back through the
    // second argument.
    EXPECT_EQ(mark_file(W(dir / "a"), marked, L".err"), kResultOk);
    EXPECT_EQ(marked, W(dir / "a.err"));
    EXPECT_EQ(get(dir / "a.err"), "1");
    EXPECT_EQ(unmark_file(W(dir / "a.err"), L".err"), kResultOk);
    EXPECT_EQ(get(dir / "a"), "1");
    EXPECT_TRUE(has_suffix(L"x.err", L".err"));
    // An empty suffix fits any text. Below, "err" is shorter than ".err" and must be refused
    // without reading before its start.
    EXPECT_TRUE(has_suffix(L"x", L""));
    EXPECT_FALSE(has_suffix(L"err", L".err"));

    put(dir / "b.err", "x");
    // The name given already carries the suffix. The empty folder checked below shows that neither
    // this call nor the next leaves a marked file behind.
    EXPECT_EQ(delete_file_safe(W(dir / "b.err"), nullptr), kResultOk);
    RecordingListener listener;
    EXPECT_EQ(delete_file_safe(W(dir / "a"), &listener), kResultOk);
    EXPECT_EQ(listener.done.load(), 1u);
    EXPECT_TRUE(names_in(dir.path()).empty());

    put(dir / "c.err", "validated");
    // Takes the final name and finds the marked file itself. The repeated call has nothing left to
    // rename and still succeeds, so validation may be run twice.
    EXPECT_EQ(validate_file(W(dir / "c")), kResultOk);
    EXPECT_EQ(get(dir / "c"), "validated");
    EXPECT_EQ(validate_file(W(dir / "c")), kResultOk);
}

TEST(FsSafeFiles, FolderMarkers)
{
    kr7test::TempDir dir;
    // Missing parents are made on the way, but the marker goes into the last folder alone; "new"
    // holds nothing but "proj".
    EXPECT_EQ(prepare_dir(W(dir / "new" / "proj"), nullptr), kResultOk);
    EXPECT_EQ(names_in(dir / "new" / "proj"), std::vector<std::string>{"error.kr7"});
    EXPECT_EQ(names_in(dir / "new"), std::vector<std::string>{"proj"});

    put(dir / "old" / "a", "1");
    put(dir / "old" / "s" / "b", "2");
    // An existing folder loses its old content, sub-folders included, and keeps just the marker.
    // Validation then takes the marker away, which leaves it empty.
    EXPECT_EQ(prepare_dir(W(dir / "old"), nullptr), kResultOk);
    EXPECT_EQ(names_in(dir / "old"), std::vector<std::string>{"error.kr7"});
    EXPECT_EQ(validate_dir(W(dir / "old")), kResultOk);
    EXPECT_TRUE(names_in(dir / "old").empty());
    // Unlike validate_file with nothing to rename, a missing folder is an error here. The next
    // line refuses a name ending in a dot, which Windows does not support.
    EXPECT_EQ(validate_dir(W(dir / "none")), kResultContainingDirMissing);
    EXPECT_EQ(prepare_dir(W(dir / "bad."), nullptr), kResultInvalidName);

    EXPECT_EQ(touch_file(W(dir.path()), L"t"), kResultOk);
    // The folder is not created on demand; a missing one makes the call fail.
    EXPECT_EQ(touch_file(W(dir / "none"), L"t"), kResultOpenFailure);
    // A link in the marker's place, leading nowhere yet: no file is made
    // where it leads, and a folder holding one is not prepared.
    fs::create_directories(dir / "linked");
    fs::create_symlink(dir / "elsewhere" / "error.kr7", dir / "linked" / "error.kr7");
    // Made after the link, so that the place it leads to is now usable. Without this folder an
    // open that followed the link would fail anyway, and the checks below would prove nothing.
    fs::create_directories(dir / "elsewhere");
    EXPECT_EQ(touch_file(W(dir / "linked"), L"error.kr7"), kResultOpenFailure);
    EXPECT_NE(prepare_dir(W(dir / "linked"), nullptr), kResultOk);
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "error.kr7"));

    put(dir / "tree" / "x" / "y", "1");
    EXPECT_EQ(delete_path(W(dir / "tree"), nullptr), kResultOk);
    EXPECT_FALSE(fs::exists(dir / "tree"));
    // Deleting what is already gone counts as success, so a deletion can be repeated.
    EXPECT_EQ(delete_path(W(dir / "tree"), nullptr), kResultOk);
}

TEST(FsSafeFiles, CopyFileSafeReplacesWithoutLeftovers)
{
    kr7test::TempDir dir;
    put(dir / "src", "new");
    put(dir / "dst", "old");
    EXPECT_EQ(copy_file_safe(W(dir / "src"), W(dir / "dst"), nullptr), kResultOk);
    EXPECT_EQ(get(dir / "dst"), "new");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dst", "src"}));

    // A missing source must fail with the target's content intact and no companion file left
    // beside it.
    EXPECT_EQ(copy_file_safe(W(dir / "none"), W(dir / "dst"), nullptr), kResultFailure);
    EXPECT_EQ(get(dir / "dst"), "new");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dst", "src"}));

    EXPECT_EQ(copy_file_safe(W(dir / "src"), W(dir / "fresh"), nullptr), kResultOk);
    EXPECT_EQ(get(dir / "fresh"), "new");
}

TEST(FsSafeFiles, CleanupSettlesEachLeftover)
{
    // The flags say which of "f", "f.tmp" and "f.bck" exist at the start. Each file holds its own
    // kind as text, so the content of "f" afterwards tells which one was chosen.
    struct Case {
        const char* name;
        bool dst, tmp, bck;
        const char* result; // content of dst afterwards
    };
    // The order of preference is target, backup, temporary. With "f.bck" and "f.tmp" but no "f",
    // the old content wins; the temporary file takes the name when it is alone.
    const Case cases[] = {
        {"target and both companions", true, true, true, "dst"},
        {"backup only", false, false, true, "bck"},
        {"backup and temporary", false, true, true, "bck"},
        {"temporary only", false, true, false, "tmp"},
    };
    for (const Case& c : cases) {
        // A new folder per case, so files of one case cannot decide the next.
        kr7test::TempDir dir;
        if (c.dst)
            put(dir / "f", "dst");
        if (c.tmp)
            put(dir / "f.tmp", "tmp");
        if (c.bck)
            put(dir / "f.bck", "bck");
        cleanup_safe_copy(W(dir / "f"));
        EXPECT_EQ(get(dir / "f"), c.result) << c.name;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f"}) << c.name;
    }
}

// A failure while the new file takes the target's name puts the old one back.
TEST(FsSafeFiles, CopyFileSafeNeverLosesTheTarget)
{
    kr7test::TempDir dir;
    put(dir / "src", "new");
    put(dir / "dst", "old");
    HookScope scope;
    // The hook sees a rename as "from -> to". Matching "dst.tmp -> " fails the step that brings
    // the new file in and lets other renames pass, including the one that puts the old file back.
    // Zero lets a step go on, an error code makes it fail.
    scope.hooks.beforeStep = [&](FsStep step, const std::wstring& path) -> uint32_t {
        return step == FsStep::Rename && path.find(L"dst.tmp -> ") != std::wstring::npos
                   ? sys::ERROR_ACCESS_DENIED
                   : 0;
    };
    EXPECT_EQ(copy_file_safe(W(dir / "src"), W(dir / "dst"), nullptr), kResultFailure);
    EXPECT_EQ(get(dir / "dst"), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dst", "src"}));
}

// ---------------------------------------- interruption at every step

// A folder copied over an older version: after a power cut at any step and
// the next listing of the parent, the target is the old version untouched,
// the complete new one, or gone; the source is untouched.
TEST(FsCrash, FolderCopyIsCompleteOrGone)
{
    kr7test::TempDir dir;
    const fs::path src = dir / "src";
    const fs::path target = dir / "out" / "proj";
    std::map<std::string, std::string> source, oldVersion;
    // Clears away whatever an earlier run left, so it can be run again and give the same start.
    // "stale" exists in the old version alone: a mixture of old and new would match neither
    // snapshot.
    auto setup = [&] {
        fs::remove_all(dir / "out");
        fs::remove_all(src);
        put(src / "script", "script data");
        put(src / "rec" / "r1", std::string(9, '1'));
        put(src / "rec" / "r2", std::string(5, '2'));
        put(target / "script", "old version");
        put(target / "stale", "old");
        source = snapshot(src);
        oldVersion = snapshot(target);
    };
    // The order is the protection: the marker is set before the first file arrives and removed
    // after the last, so a folder cut off in between still carries it. An ASSERT inside leaves
    // just this lambda, not the test.
    auto operation = [&] {
        // Copier's folder protocol, step by step.
        ASSERT_EQ(prepare_dir(W(target), nullptr), kResultOk);
        ASSERT_EQ(copy_dir_code(W(src), W(target), nullptr, nullptr), kResultOk);
        ASSERT_EQ(validate_dir(W(target)), kResultOk);
    };
    const int steps = for_each_crash_point(setup, operation, [&](int step) {
        EXPECT_EQ(snapshot(src), source) << "step " << step;
        DirEntries entries;
        // Does the tidying as well as the listing, so it has to run before the target is looked
        // at: a half-copied folder may still stand there until this call removes it.
        EXPECT_EQ(list_subdirs(entries, W(dir / "out"), nullptr, L"*"), kResultOk);
        if (fs::exists(target)) {
            const auto now = snapshot(target);
            EXPECT_TRUE(now == source || now == oldVersion) << "step " << step;
            EXPECT_EQ(entry_names(entries), std::vector<std::string>{"proj"});
        } else {
            EXPECT_TRUE(entries.empty()) << "step " << step;
        }
        // Counts what is really in the parent folder, so a leftover under another name is noticed
        // too.
        EXPECT_EQ(names_in(dir / "out").size(), fs::exists(target) ? 1u : 0u) << "step " << step;
    });
    // Guards against a loop that meets hardly any step, in which case the checks above would pass
    // without having tested much.
    EXPECT_GT(steps, 10);
}

// The file protocol of the copy processes: after a power cut at any step and
// the next listing, the target holds the old content, the new content, or is
// absent; never a part of either.
TEST(FsCrash, FileCopyNeverLeavesAPartialTarget)
{
    kr7test::TempDir dir;
    const fs::path src = dir / "src.dat";
    const fs::path dst = dir / "out" / "rec.dat";
    // Differs from the 11 characters of the old content in both length and letters, so a part of
    // either, or a mixture, is recognised.
    const std::string fresh(23, 'n');
    auto setup = [&] {
        fs::remove_all(dir / "out");
        put(src, fresh);
        put(dst, "old old old");
    };
    auto operation = [&] {
        // The old file goes before the new one is written. A cut in between leaves no complete
        // target, which is why an absent one is accepted below; copy_file_safe is held to more.
        ASSERT_EQ(delete_file_safe(W(dst), nullptr), kResultOk);
        ASSERT_EQ(copy_file_code(W(src), W(dst), nullptr, nullptr), kResultOk);
        ASSERT_EQ(validate_file(W(dst)), kResultOk);
    };
    for_each_crash_point(setup, operation, [&](int step) {
        EXPECT_EQ(get(src), fresh);
        DirEntries entries;
        EXPECT_EQ(list_files(entries, W(dir / "out"), L"*"), kResultOk);
        if (fs::exists(dst)) {
            const std::string content = get(dst);
            EXPECT_TRUE(content == fresh || content == "old old old") << "step " << step << ": " << content;
        }
        // The folder holds the target or nothing, so an unfinished file must have been removed by
        // the listing.
        EXPECT_EQ(names_in(dir / "out").size(), fs::exists(dst) ? 1u : 0u) << "step " << step;
        // For a negative step the old content or an absent target is not good enough: the new
        // content has to be there.
        if (step < 0) {
            EXPECT_EQ(get(dst), fresh);
        }
    });
}

// copy_file_safe: after a power cut at any step and the settling of the next
// run, the target holds exactly the old or the new content.
TEST(FsCrash, SafeCopyKeepsOldOrNew)
{
    kr7test::TempDir dir;
    const fs::path src = dir / "src";
    const fs::path dst = dir / "out" / "list.dat";
    auto setup = [&] {
        fs::remove_all(dir / "out");
        put(src, std::string(17, 'n'));
        put(dst, "old content");
    };
    auto operation = [&] { ASSERT_EQ(copy_file_safe(W(src), W(dst), nullptr), kResultOk); };
    for_each_crash_point(setup, operation, [&](int step) {
        // Right after the cut, the old content is still somewhere complete.
        const bool oldThere = get(dst) == "old content" || get(dir / "out" / "list.dat.bck") == "old content";
        const bool newThere = get(dst) == std::string(17, 'n');
        EXPECT_TRUE(oldThere || newThere) << "step " << step;
        // Settles ".bck" and ".tmp" first; the target must exist afterwards, whereas the plain
        // file copy may leave none. The last check allows no companion file to remain.
        cleanup_safe_copy(W(dst));
        DirEntries entries;
        list_files(entries, W(dir / "out"), L"*");
        const std::string content = get(dst);
        EXPECT_TRUE(content == "old content" || content == std::string(17, 'n')) << "step " << step;
        EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{"list.dat"}) << "step " << step;
    });
}

// An interrupted deletion never leaves a folder that looks whole but lacks
// part of its content: after the next listing it is intact, gone, or empty.
TEST(FsCrash, FolderDeletionIsFinishedByTheNextListing)
{
    kr7test::TempDir dir;
    const fs::path victim = dir / "out" / "proj";
    std::map<std::string, std::string> original;
    auto setup = [&] {
        fs::remove_all(dir / "out");
        put(victim / "script", "s");
        put(victim / "a", "1");
        put(victim / "sub" / "b", "2");
        // A neighbour without a marker. The listing that finishes the deletion must leave it
        // alone.
        put(dir / "out" / "other" / "script", "keep");
        original = snapshot(victim);
    };
    auto operation = [&] { ASSERT_EQ(delete_path_safe(W(victim), nullptr), kResultOk); };
    // The listing does the finishing, so its result is not examined; the snapshot after it counts.
    // An empty one is accepted beside the original, and a folder with some of its files missing
    // matches neither.
    for_each_crash_point(setup, operation, [&](int step) {
        DirEntries entries;
        list_subdirs(entries, W(dir / "out"), nullptr, L"*");
        const auto now = snapshot(victim);
        EXPECT_TRUE(now.empty() || now == original) << "step " << step;
        EXPECT_EQ(get(dir / "out" / "other" / "script"), "keep");
    });
}

// ---------------------------------------------------------- space checks

class FsSpace : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The hook reads the members at each call, so a test may change freeBytes or readable
        // after SetUp and affect the next check. It fills in the sizes even when it reports
        // failure, so a caller has to heed the returned value.
        scope.hooks.diskSpace = [this](const std::wstring& d, uint64_t& f, uint64_t& t) {
            asked = d;
            f = freeBytes;
            t = freeBytes * 2;
            return readable;
        };
        put(dir / "src.dat", std::string(1000, 'x'));
        fs::create_directory(dir / "target");
    }

    HookScope scope;
    kr7test::TempDir dir;
    uint64_t freeBytes = 0;
    bool readable = true;
    std::wstring asked;
};

TEST_F(FsSpace, ReserveIsStrict)
{
    const std::wstring src = W(dir / "src.dat");
    const std::wstring target = W(dir / "target");
    freeBytes = 0;
    // Passes with no free byte at all: the reserve is not demanded when there is nothing to copy,
    // whether the source is missing or empty.
    EXPECT_TRUE(enough_space(W(dir / "none"), target)); // nothing to copy
    put(dir / "empty", "");
    EXPECT_TRUE(enough_space(W(dir / "empty"), target));
    // Free space must exceed size plus reserve. For 1000 bytes, exactly 1000 + kSpaceReserve is
    // refused and one byte more is enough.
    freeBytes = 1000 + kSpaceReserve;
    EXPECT_FALSE(enough_space(src, target));
    freeBytes = 1000 + kSpaceReserve + 1;
    EXPECT_TRUE(enough_space(src, target));
    EXPECT_EQ(asked, target);
    // The same limit without a file: with ten bytes above the reserve, 9 fit and 10 do not.
    freeBytes = kSpaceReserve + 10;
    EXPECT_TRUE(has_space(9, target));
    EXPECT_FALSE(has_space(10, target));
}

TEST_F(FsSpace, UnreadableFreeSpaceIsNotEnough)
{
    // Far more than needed, so a refusal can come from the failed query alone.
    freeBytes = 1ull << 50;
    readable = false;
    EXPECT_FALSE(enough_space(W(dir / "src.dat"), W(dir / "target")));
    EXPECT_FALSE(has_space(1, W(dir / "target")));
    uint64_t f = 7;
    // The total size may be left out by passing null.
    EXPECT_FALSE(free_space(W(dir / "target"), &f, nullptr));
}

TEST_F(FsSpace, AskedOfTheFolderOfTheTarget)
{
    freeBytes = 1ull << 40;
    EXPECT_TRUE(has_space(10, W(dir / "src.dat"))); // an existing file: its folder
    EXPECT_EQ(asked, W(dir.path()));
    // Neither "not" nor "yet" exists, so the question climbs to "target". This allows the check
    // before the target folder has been made.
    EXPECT_TRUE(has_space(10, W(dir / "target" / "not" / "yet"))); // the nearest existing folder
    EXPECT_EQ(asked, W(dir / "target"));
}

TEST(FsFat32, LimitIsFourMillionBytesShortOfFourGigabytes)
{
    kr7test::TempDir dir;
    fs::create_directories(dir / "tree" / "sub");
    put(dir / "tree" / "small", "x");
    std::filesystem::resize_file(dir / "tree" / "small", 0);
    put(dir / "tree" / "sub" / "big", "");
    // Sets the length without writing the bytes, so a file system with sparse files needs hardly
    // any space for it. One byte below the limit passes, the limit itself does not, and the file
    // is found one folder down.
    std::filesystem::resize_file(dir / "tree" / "sub" / "big", kFat32FileLimit - 1);
    EXPECT_TRUE(fits_fat32(W(dir / "tree")));
    std::filesystem::resize_file(dir / "tree" / "sub" / "big", kFat32FileLimit);
    EXPECT_FALSE(fits_fat32(W(dir / "tree")));
    EXPECT_FALSE(fits_fat32(W(dir / "tree" / "sub" / "big")));
    // A missing path holds no file that is too large, so it fits.
    EXPECT_TRUE(fits_fat32(W(dir / "none")));
}

// ---------------------------------------------------------- data volume

// A fake volume table: by-label links to fake device nodes and a mount table
// that mounts them, in the order given.
class FsVolume : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fs::create_directories(dir / "by-label");
        fs::create_directories(dir / "dev");
        VolumeSources sources;
        sources.mountInfo = W(dir / "mountinfo");
        sources.byLabel = W(dir / "by-label");
        set_volume_sources(sources);
        // The variable would take precedence over the label search, so a value set on the machine
        // must not reach these tests. It is kept for TearDown.
        if (const char* value = std::getenv("KR7_DATA_DISC"))
            savedEnv = value;
        unsetenv("KR7_DATA_DISC");
    }
    void TearDown() override
    {
        // The sources are set through a free function and outlive the fixture; the default ones go
        // back so that later tests do not read a deleted folder.
        set_volume_sources(VolumeSources());
        if (!savedEnv.empty())
            setenv("KR7_DATA_DISC", savedEnv.c_str(), 1);
    }
    // A device with a label (the link name, escaped as udev does) mounted at
    // dir/mnt/<mount>.
    void AddVolume(const std::string& device, const std::string& linkName, const std::string& mount)
    {
        put(dir / "dev" / device, "");
        // A relative target, resolved from "by-label", so it reaches the fake node in "dev".
        fs::create_symlink("../dev/" + device, dir / "by-label" / linkName);
        fs::create_directories(dir / "mnt" / mount);
        // A line in the form of /proc/self/mountinfo: the mount point is the fifth field, and
        // after the lone dash come the file system type and the device. That device path is what
        // ties the mount to the label's link.
        table += "36 25 8:" + std::to_string(++minor) + " / " + (dir / "mnt" / mount).string() +
                 " rw,relatime shared:1 - vfat " + (dir / "dev" / device).string() + " rw\n";
        // The whole table is written again, so the order of the calls is the order of the mounts.
        put(dir / "mountinfo", table);
    }

    kr7test::TempDir dir;
    // Begins with a mount that belongs to no labelled device and must be passed over.
    std::string table = "22 1 0:21 / /proc rw - proc proc rw\n";
    int minor = 0;
    std::string savedEnv;
};

TEST_F(FsVolume, ExactLabelWinsOverAnEarlierPrefixMatch)
{
    // Mounted first and sharing the start "KR" with the wanted label, so a search that took the
    // first acceptable volume would return this one.
    AddVolume("sdb1", "KR7_DISC", "first");
    AddVolume("sdc1", "KRx_DISC", "second");
    EXPECT_EQ(find_data_disc(), W(dir / "mnt" / "second"));
    EXPECT_EQ(find_volume(L"KR7_DISC", 2), W(dir / "mnt" / "first"));
    // "KR9_XXXX" shares its start with both volumes, yet with 0 as second argument that is not
    // enough.
    EXPECT_EQ(find_volume(L"KR9_XXXX", 0), L"");
}

TEST_F(FsVolume, PrefixOfTheLabelWhenNoExactOne)
{
    // An unrelated volume comes first, so falling back to the start of the label must not mean
    // taking whatever is mounted.
    AddVolume("sda1", "SYSTEM", "sys");
    AddVolume("sdb1", "KR7_DISC", "data");
    EXPECT_EQ(find_data_disc(), W(dir / "mnt" / "data"));
}

TEST_F(FsVolume, EscapedLabelsAndUnmountedDevices)
{
    // A labelled device that is not mounted is not a volume.
    put(dir / "dev" / "sdd1", "");
    fs::create_symlink("../dev/sdd1", dir / "by-label" / "KRx_DISC");
    // The label matches exactly, but no mount table has been written yet, so this also covers a
    // table that cannot be read.
    EXPECT_EQ(find_data_disc(), L"");
    // udev writes a space in a label as \x20 in the link's name. The search uses the plain label,
    // so the name has to be decoded before comparing.
    AddVolume("sde1", "MY\\x20DISC", "spaced");
    EXPECT_EQ(find_volume(L"MY DISC", 0), W(dir / "mnt" / "spaced"));
}

TEST_F(FsVolume, FolderFromTheEnvironment)
{
    // A volume with the exact label is mounted throughout, so both results below show the variable
    // deciding: an existing folder is taken, and a missing one gives an empty path instead of
    // falling back to the volume.
    AddVolume("sdb1", "KRx_DISC", "data");
    fs::create_directory(dir / "named");
    setenv("KR7_DATA_DISC", (dir / "named").c_str(), 1);
    EXPECT_EQ(find_data_disc(), W(dir / "named"));
    setenv("KR7_DATA_DISC", (dir / "gone").c_str(), 1);
    EXPECT_EQ(find_data_disc(), L"");
    // TearDown puts back a saved value but does not remove one, so the test clears its own.
    unsetenv("KR7_DATA_DISC");
}
