// The primitives of the file layer: paths and names, copies, folders,
// deletions, sizes, the iterator and the progress receiver.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <sys/stat.h>

#include "core/fs/filesystem.h"
#include "platform/sys/winerror.h"
#include "tests/support/fs_testutil.h"

using namespace k7700;
using namespace fstest;

// --------------------------------------------------------------- names

TEST(FsPaths, JoinAndSplit)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        const wchar_t* joined;
    };
    // An empty part adds no slash, so joining with nothing gives the other part unchanged. A slash
    // already at the end of the first part is not recognised: "a/" and "b" give "a//b", so callers
    // pass folders without a trailing slash if they mean to compare the results as text.
    const Case cases[] = {
        {L"", L"b", L"b"}, {L"a", L"", L"a"}, {L"a", L"b", L"a/b"}, {L"a/", L"b", L"a//b"}, {L"", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(join_path(c.a, c.b), c.joined) << c.a << " + " << c.b;
    // The empty second part is dropped together with its slash; otherwise the result would be
    // "a//c/d".
    EXPECT_EQ(join_path4(L"a", L"", L"c", L"d"), L"a/c/d");
    // Unlike join_path, append_path puts the slash even before an empty part: "a" becomes "a/",
    // where join_path leaves "a".
    EXPECT_EQ(append_path(L"a", L""), L"a/");

    // The parent is what stands before the last slash. A bare name has an empty parent, and an
    // entry directly below the root keeps "/" as its parent, so the two cases stay apart.
    EXPECT_EQ(parent_path(L"x/y/z.dat"), L"x/y");
    EXPECT_EQ(parent_path(L"z.dat"), L"");
    EXPECT_EQ(parent_path(L"/z.dat"), L"/");
    EXPECT_EQ(file_name(L"x/y/z.dat"), L"z.dat");
    EXPECT_EQ(file_name(L"z.dat"), L"z.dat");
    // Only the last dot of the last part counts: "rec.2.dat" loses ".dat" and keeps ".2", and the
    // dot in the folder "y.z" must not cut a name that has no extension itself.
    EXPECT_EQ(stem(L"x/y.z/rec.2.dat"), L"rec.2");
    EXPECT_EQ(stem(L"x/y.z/rec"), L"rec");
    EXPECT_EQ(arrow_text(L"a", L"b"), L"a -> b");
}

// The name is cut behind the first "_copy" and whatever follows is dropped, so copying a copy does
// not pile up suffixes: "proj_copy_copy" and "proj_copyX" both give "proj_copy". A different
// result is therefore not guaranteed: the copy name of "proj_copy" may be a name already in use.
TEST(FsPaths, CopyNameKeepsTheFirstCopySuffix)
{
    EXPECT_EQ(copy_name(L"proj"), L"proj_copy");
    EXPECT_EQ(copy_name(L"proj_copy_copy"), L"proj_copy");
    EXPECT_EQ(copy_name(L"proj_copyX"), L"proj_copy");
    // The same cut with a suffix of the caller's choice: the first dot of "a.b.c" ends the result,
    // giving "a.", not "a.b.".
    EXPECT_EQ(with_suffix(L"a.b.c", L"."), L"a.");
}

// Two rules are checked side by side. In this table they differ only for a dot inside the name:
// "rec.01" is a file name but no plain name. Inner blanks pass both, while a leading blank, a
// blank or empty name, separators and control characters fail both.
TEST(FsPaths, NameRules)
{
    struct Case {
        const wchar_t* name;
        bool validName;
        bool validFileName;
    };
    const Case cases[] = {
        {L"rec01", true, true},
        {L"rec.01", false, true},
        {L" .hidden", false, false},
        {L"   ", false, false},
        {L"", false, false},
        {L"a?b", false, false},
        {L"a\"b", false, false},
        {L"a/b", false, false},
        {L"a:b", false, false},
        {L"a b", true, true},
        // A line break or another control character would split the name
        // where it is written a line at a time.
        {L"a\nb", false, false},
        {L"a\rb", false, false},
        {L"a\tb", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_name(c.name), c.validName) << "'" << c.name << "'";
        EXPECT_EQ(is_valid_file_name(c.name), c.validFileName) << "'" << c.name << "'";
    }
    // The length is passed along with the text. A tab counts as blank and so does a text of length
    // 0, so a caller need not test for emptiness first.
    EXPECT_TRUE(is_blank(L" \t", 2));
    EXPECT_TRUE(is_blank(L"", 0));
    EXPECT_TRUE(first_nonblank_is(L"  #x", 4, L'#'));
    // A text of blanks only has no first character to compare, so the answer is false whatever
    // character is asked for.
    EXPECT_FALSE(first_nonblank_is(L"   ", 3, L'#'));
}

TEST(FsTextLines, LineEndsAndTheLastLine)
{
    // LF and CR LF end a line; a last line without an end is still read; a
    // lone CR inside a line stays.
    std::FILE* f = std::tmpfile();
    // ASSERT rather than EXPECT: without a stream the calls below would work on a null pointer.
    ASSERT_NE(f, nullptr);
    // Traced: "a;1" loses CR LF, the LF that follows at once gives an empty line, "b\rc" keeps its
    // inner CR, and "last" ends with the file. That makes four lines, the empty one included.
    const std::string text = "a;1\r\n\nb\rc\nlast";
    std::fwrite(text.data(), 1, text.size(), f);
    // The stream is written and then read, and C requires a repositioning between the two; it also
    // takes the reading back to the first byte.
    std::rewind(f);
    std::vector<std::string> lines;
    std::string line;
    while (k7700::read_text_line(f, line))
        lines.push_back(line);
    std::fclose(f);
    EXPECT_EQ(lines, (std::vector<std::string>{"a;1", "", "b\rc", "last"}));
}

// The result is a whole path with a two-digit number, and asking for it creates nothing: only once
// "scr01" has been put there does the next call give "scr02". Two calls without a file made in
// between would return the same name.
TEST(FsPaths, UniqueNameCountsFromOne)
{
    kr7test::TempDir dir;
    EXPECT_EQ(unique_name(W(dir.path()), L"scr"), W(dir / "scr01"));
    put(dir / "scr01", "x");
    EXPECT_EQ(unique_name(W(dir.path()), L"scr"), W(dir / "scr02"));
}

TEST(FsPaths, ModuleFolders)
{
    EXPECT_EQ(analyser_dir(L"/d"), L"/d/KR7analyser");
    EXPECT_EQ(balancer_dir(L"/d"), L"/d/KR7balancer");
    EXPECT_EQ(recorder_dir(L"/d"), L"/d/KR7recorder");
    EXPECT_EQ(route_dir(L"/d"), L"/d/KR7route");
    EXPECT_EQ(runup_dir(L"/d"), L"/d/KR7runup");
}

// ---------------------------------------------------------------- copies

class FsCopy : public ::testing::Test
{
  protected:
    // Declared before src and dst because both are built from it and members are initialised in
    // the order of their declaration. googletest makes a new fixture object for each test, so no
    // test sees the files of another.
    kr7test::TempDir dir;
    fs::path src = dir / "src.dat";
    fs::path dst = dir / "dst.dat";
};

TEST_F(FsCopy, OntoAnExistingTargetFailsWithFileExists)
{
    put(src, "new");
    put(dst, "old");
    FsError err;
    // The fourth argument decides about an existing target: true refuses it, false, as in the next
    // test, replaces it.
    EXPECT_FALSE(copy_file(&err, W(src), W(dst), true, nullptr));
    EXPECT_EQ(err.error, 80u);
    EXPECT_EQ(err.function, "k7700::copy_file");
    // The error carries both paths in the form of arrow_text, source first, so one text names the
    // whole copy.
    EXPECT_EQ(err.paths, W(src) + L" -> " + W(dst));
    // The form without the flag also refuses an existing target, so a caller who wants to replace
    // has to say so.
    EXPECT_EQ(copy_file_code(W(src), W(dst), nullptr, nullptr), kResultExists);
    EXPECT_EQ(get(dst), "old");
    // Besides the two files nothing may remain: a refused copy must not leave a temporary file
    // behind.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dst.dat", "src.dat"}));
}

TEST_F(FsCopy, CopiesContentAndTimeAndReplacesWhenAllowed)
{
    put(src, std::string(3000, 'a'));
    put(dst, "old");
    // The source is dated back by 30 hours so that a target carrying the time of the copying would
    // be noticed. The time is set after the content, since writing would renew it.
    const auto stamp = fs::last_write_time(src) - std::chrono::hours(30);
    fs::last_write_time(src, stamp);
    RecordingListener listener;
    EXPECT_EQ(copy_file_code(W(src), W(dst), false, &listener, nullptr), kResultOk);
    EXPECT_EQ(get(dst), std::string(3000, 'a'));
    EXPECT_EQ(fs::last_write_time(dst), stamp);
    // On completion the bytes of the file move from current to done, so current is 0 again. Were
    // they left in both, a sum of the two would count the file twice.
    EXPECT_EQ(listener.done.load(), 3000u);
    EXPECT_EQ(listener.current.load(), 0u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dst.dat", "src.dat"}));
}

// A copy that fails half-way leaves neither a partial target nor its
// temporary file, and an existing target keeps its content.
TEST_F(FsCopy, FailureHalfWayLeavesNothingUnderTheTargetName)
{
    // 100 bytes in chunks of 10 make ten data steps; the third one fails, when part of the content
    // has already gone through.
    put(src, std::string(100, 'n'));
    for (bool targetExists : {false, true}) {
        // In the first round there is no target yet; fs::remove answers false for a missing file
        // and raises no error.
        fs::remove(dst);
        if (targetExists)
            put(dst, "old");
        HookScope scope;
        // Counted afresh in each round, so both copies fail at the same chunk.
        int chunks = 0;
        scope.hooks.copyChunk = 10;
        // A hook that returns 0 lets the step go ahead; any other value makes the step fail with
        // that error.
        scope.hooks.beforeStep = [&](FsStep step, const std::wstring&) -> uint32_t {
            // The step is compared first, so the counter moves for data chunks only and other
            // steps do not shift the point of failure.
            return step == FsStep::CopyData && ++chunks == 3 ? sys::ERROR_DISK_FULL : 0;
        };
        FsError err;
        EXPECT_EQ(copy_file_code(W(src), W(dst), false, nullptr, &err), kResultNoSpace);
        EXPECT_EQ(err.error, sys::ERROR_DISK_FULL);
        if (targetExists)
            EXPECT_EQ(get(dst), "old");
        else
            EXPECT_FALSE(fs::exists(dst));
        // With a former target there are two names, source and target; without one only the
        // source. One name more would be a forgotten temporary file.
        EXPECT_EQ(names_in(dir.path()).size(), targetExists ? 2u : 1u);
    }
}

// A power cut during the copy leaves only the ".err" temporary, which the
// next listing removes.
TEST_F(FsCopy, InterruptionLeavesOnlyAnUnvalidatedName)
{
    put(src, std::string(100, 'n'));
    {
        // The object lives only inside these braces, so that the listing further down runs
        // undisturbed.
        CrashAt crash(5);
        EXPECT_THROW(copy_file(nullptr, W(src), W(dst), true, nullptr), SimulatedCrash);
    }
    EXPECT_FALSE(fs::exists(dst));
    // The data is first written under the target's name with ".err" added. The proper name is
    // absent until the copy is complete, so whoever finds a file under it does not find half a
    // file.
    EXPECT_TRUE(fs::exists(dir / "dst.dat.err"));
    DirEntries files;
    // This listing does more than read: it removes the ".err" file from the folder, which is why
    // the plain look at the folder below no longer finds it.
    EXPECT_EQ(list_files(files, W(dir.path()), L"*"), kResultOk);
    EXPECT_EQ(entry_names(files), std::vector<std::string>{"src.dat"});
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"src.dat"});
}

// An existing ".err" file next to the target is somebody's data until a
// listing removes it: the copy never writes over it.
TEST_F(FsCopy, NeverWritesOverAnExistingUnvalidatedFile)
{
    put(src, "new");
    put(dir / "dst.dat.err", "other");
    // The copy succeeds although the usual temporary name is taken, so it must not depend on that
    // name being free.
    EXPECT_EQ(copy_file_code(W(src), W(dst), nullptr, nullptr), kResultOk);
    EXPECT_EQ(get(dst), "new");
    EXPECT_EQ(get(dir / "dst.dat.err"), "other");
}

TEST_F(FsCopy, CancelledCopyFailsAndLeavesNoFile)
{
    put(src, std::string(100, 'n'));
    HookScope scope;
    // Small chunks give the copy several points at which it can notice the cancel; it stops within
    // the file, with 20 of the 100 bytes reported.
    scope.hooks.copyChunk = 10;
    RecordingListener listener;
    listener.cancelAfter = 3;
    // For a single file a cancel counts as a failure and returns false. copy_dir differs: it
    // returns true when cancelled.
    EXPECT_FALSE(copy_file(nullptr, W(src), W(dst), true, &listener));
    // No error object was passed, so the reason is read from the last error. It has to be read
    // right after the copy, before another call can change it.
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_REQUEST_ABORTED);
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"src.dat"});
    // The progress routine reported the bytes of the file as they went.
    EXPECT_EQ(listener.current.load(), 20u);
}

TEST_F(FsCopy, MissingSourceOrTargetFolder)
{
    FsError err;
    EXPECT_FALSE(copy_file(&err, W(src), W(dst), true, nullptr));
    EXPECT_EQ(err.error, sys::ERROR_FILE_NOT_FOUND);
    // The source exists from here on, so the second failure can only come from the target's
    // missing folder. The copy does not create that folder, and the code for it differs from that
    // of a missing source.
    put(src, "x");
    EXPECT_EQ(copy_file_code(W(src), W(dir / "none" / "dst"), nullptr, &err), kResultPathNotFound);
    EXPECT_EQ(err.error, sys::ERROR_PATH_NOT_FOUND);
}

// Only a file is copied: a named pipe (which a read would wait on for
// ever), a device (which never ends) or a folder as the source fails at
// once, and nothing is left under the target's name.
TEST_F(FsCopy, WhatIsNoFileIsNotCopied)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas of the table cannot capture anything and get
        // the place as their argument.
        void (*make)(const fs::path& at);
        uint32_t error;
    };
    // The device is reached through a symbolic link, so the check has to look at what the link
    // leads to and not at the link. A folder gets an error of its own, apart from the pipe and the
    // device.
    const std::vector<Case> cases{
        {"named_pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         sys::ERROR_BAD_FILE_TYPE},
        {"link_to_an_endless_device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         sys::ERROR_BAD_FILE_TYPE},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }, sys::ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears whatever the round before made, be it pipe, link or folder. A link is
        // removed itself and not followed, and a missing path is no error.
        fs::remove_all(src);
        c.make(src);
        FsError err;
        EXPECT_FALSE(copy_file(&err, W(src), W(dst), false, nullptr));
        EXPECT_EQ(err.error, c.error);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"src.dat"}));
    }
}

// ------------------------------------------------------------- folders

TEST(FsFolders, CreateDirsResults)
{
    kr7test::TempDir dir;
    fs::create_directory(dir / "a");
    // Folders missing on the way are created and "a", already there, is no obstacle; only an
    // existing last folder gives kResultExists, as the table below shows.
    EXPECT_EQ(create_dirs(W(dir / "a" / "b" / "c")), kResultOk);
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));

    struct Case {
        std::wstring path;
        int code;
    };
    // A name ending in a dot or a blank is refused, and so is an empty path.
    const Case cases[] = {
        {W(dir / "a"), kResultExists},
        {W(dir / "dot."), kResultInvalidName},
        {W(dir / "blank "), kResultInvalidName},
        {L"", kResultInvalidName},
    };
    for (const Case& c : cases)
        EXPECT_EQ(create_dirs(c.path), c.code) << fs::path(c.path);
    // The refusal must come before anything is made, so neither folder may exist, not even under
    // the refused name.
    EXPECT_FALSE(fs::exists(dir / "dot."));
    EXPECT_FALSE(fs::exists(dir / "blank "));
}

TEST(FsFolders, CreateDirVariants)
{
    kr7test::TempDir dir;
    put(dir / "file", "x");
    FsError err;
    // An existing folder is fine for this call, but a file in its place is not: the caller could
    // put nothing into it.
    EXPECT_FALSE(create_dir_inoexist(&err, W(dir / "file")));
    EXPECT_EQ(err.error, 80u);
    EXPECT_EQ(err.function, "k7700::create_dir_inoexist");
    EXPECT_EQ(err.paths, W(dir / "file"));

    EXPECT_TRUE(create_dir_inoexist(nullptr, W(dir / "new")));
    EXPECT_TRUE(create_dir_inoexist(nullptr, W(dir / "new")));
    // The object still holds the failure from above; it is emptied so that the checks below can
    // only see the new one.
    err = FsError();
    // The strict form fails even for an existing folder, with another error than the 80 for a file
    // in the way.
    EXPECT_FALSE(create_dir(&err, W(dir / "new")));
    EXPECT_EQ(err.error, sys::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(err.function, "k7700::create_dir");

    EXPECT_TRUE(ensure_dir(W(dir / "p" / "q")));
    // A file of that name makes ensure_dir_code fail as well: it promises a folder, not merely
    // that the name exists.
    EXPECT_EQ(ensure_dir_code(W(dir / "file")), kResultExists);
    EXPECT_EQ(create_file_new(W(dir / "fresh")), kResultOk);
    EXPECT_EQ(create_file_new(W(dir / "fresh")), kResultExists);
    // New files obey the same rule as folders: no dot at the end of the name.
    EXPECT_EQ(create_file_new(W(dir / "fresh.")), kResultInvalidName);
}

TEST(FsFolders, ClearDirKeepsOnlyTopLevelEntriesOfTheKeptName)
{
    kr7test::TempDir dir;
    put(dir / "keep", "k");
    put(dir / "other", "o");
    // This file has the kept name too, but it lies one level down and goes with its folder. Only
    // names directly in the cleared folder are compared.
    put(dir / "sub" / "keep", "nested");
    FsError err;
    EXPECT_TRUE(clear_dir(&err, W(dir.path()), L"keep", nullptr));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"keep"});
    EXPECT_FALSE(err.IsSet());
    // clear_dir leaves the folder itself in place, whereas delete_dir takes it away with its
    // content.
    EXPECT_TRUE(delete_dir(&err, W(dir.path()), nullptr));
    EXPECT_FALSE(fs::exists(dir.path()));
}

TEST(FsFolders, CopyDirCountsEveryFileAndRefusesAnExistingTarget)
{
    kr7test::TempDir dir;
    put(dir / "src" / "a", std::string(10, 'a'));
    put(dir / "src" / "s" / "b", std::string(20, 'b'));
    fs::create_directories(dir / "src" / "empty");
    RecordingListener listener;
    // With true the call has to create the target itself and fails if it exists; with false it
    // copies into a folder that is already there.
    EXPECT_TRUE(copy_dir(nullptr, W(dir / "src"), W(dir / "dst"), true, &listener));
    EXPECT_EQ(snapshot(dir / "dst"), snapshot(dir / "src"));
    // Only file bytes count, 10 + 20; the empty folder adds nothing to the progress.
    EXPECT_EQ(listener.done.load(), 30u);

    FsError err;
    EXPECT_FALSE(copy_dir(&err, W(dir / "src"), W(dir / "dst"), true, nullptr));
    // The error names the inner step that failed, here the creation of the target, and not the
    // copy_dir that was called.
    EXPECT_EQ(err.function, "k7700::create_dir");
    // Without creating the target, an existing file inside it stops the copy.
    put(dir / "flat" / "a", "other");
    EXPECT_FALSE(copy_dir(&err, W(dir / "flat"), W(dir / "dst"), false, nullptr));
    EXPECT_EQ(err.paths, W(dir / "flat" / "a") + L" -> " + W(dir / "dst" / "a"));
    EXPECT_EQ(err.function, "k7700::copy_file");
    EXPECT_EQ(err.error, 80u);
    // With a missing source no inner step is at fault, so here the function named is copy_dir
    // itself.
    EXPECT_EQ(copy_dir_code(W(dir / "nothing"), W(dir / "dst"), nullptr, &err), kResultPathNotFound);
    EXPECT_EQ(err.function, "k7700::copy_dir");
}

TEST(FsFolders, CopyDirCancelledHalfWayIsNoFailure)
{
    kr7test::TempDir dir;
    for (int i = 0; i < 6; ++i)
        put(dir / "src" / ("f" + std::to_string(i)), "data");
    RecordingListener listener;
    // The user presses Cancel once two files are done.
    listener.onProgress = [](RecordingListener& l) {
        // Each file holds 4 bytes, so 8 is reached when the second one is complete, and the cancel
        // falls between two files.
        if (l.done.load() >= 8)
            l.cancel = true;
    };
    // True does not mean complete: a caller has to look at the cancel flag as well before it
    // treats the target as a full copy.
    EXPECT_TRUE(copy_dir(nullptr, W(dir / "src"), W(dir / "dst"), true, &listener));
    EXPECT_TRUE(listener.cancel.load());
    // Only the number is checked, since the order in which a folder lists its files is not fixed.
    EXPECT_EQ(names_in(dir / "dst").size(), 2u);
}

TEST(FsFolders, DeleteHelpers)
{
    kr7test::TempDir dir;
    // A missing folder has a code of its own, while a missing entry in an existing folder is a
    // success: what was to be gone is gone.
    EXPECT_EQ(delete_in(W(dir / "missing"), L"x"), kResultContainingDirMissing);
    EXPECT_EQ(delete_in(W(dir.path()), L"x"), kResultOk);
    put(dir / "x", "1");
    EXPECT_EQ(delete_in(W(dir.path()), L"x"), kResultOk);
    EXPECT_FALSE(fs::exists(dir / "x"));

    put(dir / "full" / "f", "1");
    fs::create_directories(dir / "empty");
    // A folder with content is left alone and this is still kResultOk, so the code alone does not
    // tell whether the folder was removed.
    EXPECT_EQ(delete_dir_if_empty(W(dir / "full")), kResultOk);
    EXPECT_EQ(delete_dir_if_empty(W(dir / "empty")), kResultOk);
    EXPECT_TRUE(fs::exists(dir / "full"));
    EXPECT_FALSE(fs::exists(dir / "empty"));

    RecordingListener listener;
    EXPECT_EQ(delete_any(W(dir / "full"), &listener), kResultOk);
    EXPECT_EQ(listener.done.load(), 1u);
    // The folder is already gone and the call succeeds again; delete_any may be repeated.
    EXPECT_EQ(delete_any(W(dir / "full"), &listener), kResultOk);
    // The form for one file is stricter than delete_any and fails for a missing path.
    EXPECT_EQ(delete_file_code(W(dir / "full"), nullptr), kResultFailure);
    EXPECT_EQ(require_path(W(dir / "full")), kResultPathNotFound);
}

// Deleting a folder that holds a link to another folder removes the link,
// never what it leads to.
TEST(FsFolders, DeletionNeverFollowsALink)
{
    kr7test::TempDir dir;
    put(dir / "elsewhere" / "precious", "keep me");
    put(dir / "victim" / "own", "x");
    fs::create_directory_symlink(dir / "elsewhere", dir / "victim" / "link");
    EXPECT_EQ(delete_any(W(dir / "victim"), nullptr), kResultOk);
    EXPECT_FALSE(fs::exists(dir / "victim"));
    // The content is compared, not just the name, so a file emptied through the link would be
    // noticed too.
    EXPECT_EQ(get(dir / "elsewhere" / "precious"), "keep me");
}

TEST(FsFolders, SizesAndQueries)
{
    kr7test::TempDir dir;
    put(dir / "t" / "a", std::string(7, 'a'));
    put(dir / "t" / "s" / "b", std::string(5, 'b'));
    // The starting value shows that the size is added to the caller's number and does not replace
    // it: 100 + 7 + 5 = 112. A caller who wants the size alone sets 0 first.
    uint64_t sum = 100;
    EXPECT_TRUE(sum_dir_size(nullptr, W(dir / "t"), sum));
    EXPECT_EQ(sum, 112u);
    sum = 0;
    add_path_size(sum, W(dir / "t" / "a"));
    // A missing path adds nothing and reports nothing, whereas sum_dir_size below returns false
    // for a missing folder.
    add_path_size(sum, W(dir / "none"));
    EXPECT_EQ(sum, 7u);
    FsError err;
    EXPECT_FALSE(sum_dir_size(&err, W(dir / "none"), sum));
    EXPECT_EQ(err.function, "k7700::sum_dir_size");

    EXPECT_TRUE(is_dir(W(dir / "t")));
    EXPECT_TRUE(is_file(W(dir / "t" / "a")));
    EXPECT_FALSE(is_file(W(dir / "none")));
    EXPECT_TRUE(exists_in(W(dir / "t"), L"s"));
    // A missing folder counts as empty, so true is no proof that the folder exists.
    EXPECT_TRUE(is_dir_empty(W(dir / "none")));
    EXPECT_FALSE(is_dir_empty(W(dir / "t")));
    // 0 stands for a missing file as well as for an empty one; who needs the difference asks
    // is_file.
    EXPECT_EQ(file_size(W(dir / "none")), 0u);
}

TEST(FsFolders, IteratorDeliversEveryEntryOnce)
{
    kr7test::TempDir dir;
    std::set<std::wstring> expected;
    for (int i = 0; i < 5; ++i) {
        put(dir / ("f" + std::to_string(i)), "x");
        expected.insert(L"f" + std::to_wstring(i));
    }
    fs::create_directory(dir / "d");
    expected.insert(L"d");
    // A multiset keeps repeated names. Compared as a set it shows that no entry is missing or
    // foreign, and the equal sizes show that none came twice.
    std::multiset<std::wstring> seen;
    DirIterator it(W(dir.path()));
    // Next has to be called before the first entry can be read; it moves to an entry and tells
    // whether there is one.
    while (it.Next()) {
        seen.insert(it.GetName());
        EXPECT_EQ(it.GetPath(), join_path(W(dir.path()), it.GetName()));
        EXPECT_EQ(it.IsDirectory(), it.NameIs(L"d"));
        EXPECT_EQ(it.IsFile(), !it.NameIs(L"d"));
    }
    // Next returns false both at the end and on an error, so only Failed after the loop tells a
    // complete listing from a broken one.
    EXPECT_FALSE(it.Failed());
    EXPECT_EQ(std::set<std::wstring>(seen.begin(), seen.end()), expected);
    EXPECT_EQ(seen.size(), expected.size());

    DirIterator missing(W(dir / "none"));
    EXPECT_FALSE(missing.Next());
    EXPECT_TRUE(missing.Failed());
}

// -------------------------------------------------------- progress receiver

TEST(FsListener, CountersAndNotifications)
{
    RecordingListener listener;
    listener.cancel = true;
    // Reset sets the total without notifying and leaves the cancel flag as it was. Clearing the
    // flag would lose a cancel given just before the run began.
    listener.Reset(200);
    EXPECT_TRUE(listener.cancel.load()) << "a cancel given before the reset is the run's";
    EXPECT_EQ(listener.calls, 0);
    listener.AddDone(50);
    EXPECT_EQ(listener.calls, 1);
    listener.SetDone(50); // the same value notifies nothing
    EXPECT_EQ(listener.calls, 1);
    listener.SetDone(70);
    EXPECT_EQ(listener.calls, 2);
    // The total grows to 300 without a notification; only changes of the done value have notified
    // here.
    listener.AddTotal(100);
    EXPECT_EQ(listener.calls, 2);
    listener.current = 20;
    EXPECT_EQ(listener.Percent(), 30); // (70 + 20) x 100 / 300
    // With a total of 0 the percentage is 0; the division must not take place.
    listener.Reset(0);
    EXPECT_EQ(listener.Percent(), 0);
}

TEST(FsErrors, WinErrorCodes)
{
    struct Case {
        uint32_t error;
        int code;
    };
    // The argument 24 is the code for errors without one of their own: 5 and 2 return it, while 80
    // and 183, file exists and already exists, both become 9.
    const Case cases[] = {{3, 11}, {80, 9}, {183, 9}, {112, 23}, {123, 12}, {5, 24}, {2, 24}};
    for (const Case& c : cases) {
        // win_error_code takes no error as an argument but reads the last one, so it has to be set
        // immediately before.
        sys::SetLastError(c.error);
        EXPECT_EQ(win_error_code(24), c.code) << c.error;
    }
}

TEST(FsFiles, TextModeFiles)
{
    kr7test::TempDir dir;
    std::FILE* out = open_write(W(dir / "t.txt"));
    ASSERT_NE(out, nullptr);
    std::fputs("line\n", out);
    close_file(out);
    std::FILE* in = open_read(W(dir / "t.txt"));
    ASSERT_NE(in, nullptr);
    char buffer[16] = {};
    EXPECT_NE(std::fgets(buffer, sizeof buffer, in), nullptr);
    EXPECT_STREQ(buffer, "line\n");
    close_file(in);
    EXPECT_EQ(open_read(W(dir / "none")), nullptr);
    // A null stream is accepted, so a caller may close without checking whether the opening
    // succeeded.
    close_file(nullptr);
}
