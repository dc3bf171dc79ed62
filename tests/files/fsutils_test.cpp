// The utility layer's file and folder operations.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/fsutils.h"
#include "files/utilserror.h"
#include "platform/sys/codepage.h"
#include "tests/files/utils_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/save_faults.h"

namespace fs = std::filesystem;
using namespace utils;

namespace
{

// Gives each test its own temporary folder and a capture of the main log. P turns a path below
// that folder into the wide string the utilities take, and Put creates a file there. The
// assertions mostly go to the disc and the log directly, so a result is not judged by the same
// layer that produced it.
class UtilsFiles : public ::testing::Test
{
  protected:
    std::wstring P(const std::string& relative) const { return (dir / relative).wstring(); }
    void Put(const std::string& relative, const std::string& content = "x")
    {
        // Parent folders come first, so one call can lay out a nested file; create_directories
        // accepts folders that are already there.
        fs::create_directories((dir / relative).parent_path());
        kr7test::write_bytes(dir / relative, content);
    }

    MainLogCapture log;
    kr7test::TempDir dir;
};

} // namespace

TEST_F(UtilsFiles, UniquePathNumbersFromTheGivenName)
{
    std::wstring name = L"a";
    // The name goes in and comes back through the same argument, without folder or extension. In
    // an empty folder "a" is free and stays as given, with no number added.
    MakeUniquePath(P(""), name, L".png");
    EXPECT_EQ(name, L"a");

    Put("a.png");
    Put("a_(01).png");
    // Both a.png and a_(01).png are taken, so the count goes on to the first free number, 02.
    name = L"a";
    MakeUniquePath(dir.path().wstring(), name, L".png");
    EXPECT_EQ(name, L"a_(02)");
    name = L"a";
    // The extension belongs to the check: a.png does not block a.jpg.
    MakeUniquePath(dir.path().wstring(), name, L".jpg");
    EXPECT_EQ(name, L"a");

    Put("b.txt");
    // Fills b_(01) to b_(99), padding the numbers below ten with a zero so that they match the
    // names the function tries. With b.txt itself taken too, the next name needs three digits: the
    // padding is a minimum width, not a limit.
    for (int n = 1; n <= 99; ++n)
        Put("b_(" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ").txt");
    name = L"b";
    MakeUniquePath(dir.path().wstring(), name, L".txt");
    EXPECT_EQ(name, L"b_(100)");
}

TEST_F(UtilsFiles, CreateAndDelete)
{
    EXPECT_NO_THROW(CreateDirectory(P("x/y/z")));
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
    // A folder that already exists counts as success, so callers need not look first.
    EXPECT_NO_THROW(CreateDirectory(P("x/y/z")));

    Put("file");
    try {
        // A plain file in the folder's place is an error, unlike an existing folder. Handlers are
        // tried in order, so the abort type stands before UtilsError: a cancellation fails the
        // test instead of being checked as an ordinary error.
        CreateDirectory(P("file"));
        FAIL() << "no error thrown";
    } catch (const UtilsErrorUserAbort&) {
        FAIL() << "not a cancellation";
    } catch (const UtilsError& error) {
        // ASSERT rather than EXPECT, because the next lines index both texts: first the operation
        // with its path, then the reason.
        ASSERT_EQ(error.GetTexts().size(), 2u);
        EXPECT_EQ(error.GetTexts()[0], L"Error while creating directory (" + P("file") + L")");
        EXPECT_EQ(error.GetTexts()[1], L"Item exists");
    }
    // The failure is also logged, once, with the path in narrow characters.
    EXPECT_EQ(log.Count("Error while creating directory (" + (dir / "file").string() + ")"), 1);

    EXPECT_NO_THROW(CreateDirectoryTree(P("t/u/v")));
    EXPECT_TRUE(fs::is_directory(dir / "t/u/v"));
    EXPECT_NO_THROW(CreateDirectoryTree(P("t/u/v")));
    // "file" is a plain file and cannot become a parent folder, so the tree function throws
    // instead of replacing it.
    EXPECT_THROW(CreateDirectoryTree(P("file/sub")), UtilsErrorWinError);

    // Deleting what is not there is no error. Below, "x" goes with a file four levels down, and
    // "file" shows that the same call takes a plain file.
    EXPECT_NO_THROW(DeletePath(P("missing")));
    Put("x/y/z/deep");
    DeletePath(P("x"));
    DeletePath(P("file"));
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "file"));
}

TEST_F(UtilsFiles, DirectoryOrErrorBox)
{
    // Takes the place of the message box from here to the end of the test and keeps what would
    // have been shown.
    RecordingMessageBox box;
    EXPECT_TRUE(CreateDirOrShowError(P("new/one")));
    // The second call finds the folder made by the first and still answers true; neither call may
    // open a box.
    EXPECT_TRUE(CreateDirOrShowError(P("new/one")));
    EXPECT_TRUE(box.shown.empty());
    // The trailing dot makes the name invalid. The failure is reported through the box and a false
    // result, not through an exception, with the path and the reason on two lines of the detail.
    EXPECT_FALSE(CreateDirOrShowError(P("bad.")));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"Directory not created");
    EXPECT_EQ(box.shown[0].detail, P("bad.") + L"\nInvalid Name");
}

TEST_F(UtilsFiles, MoveAndCreationTime)
{
    Put("a", "content");
    Put("b", "old");
    // The target exists and is replaced: "old" is gone afterwards.
    MoveFile(P("a"), P("b"));
    EXPECT_EQ(kr7test::read_bytes(dir / "b"), "content");
    try {
        // The first move took "a" away, so the same source is now missing. The error text names
        // both paths, source first.
        MoveFile(P("a"), P("c"));
        FAIL() << "no error thrown";
    } catch (const UtilsErrorWinError& error) {
        EXPECT_EQ(error.GetTexts()[0], L"Error while moving file (" + P("a") + L", " + P("c") + L")");
        EXPECT_EQ(error.GetTexts()[1], L"The system cannot find the file specified.");
    }

    try {
        // The text after the path tells which step failed. A missing file stops at the opening;
        // the existing file further down gets past it and stops at setting the time.
        SetFileCreationToCurrentTime(P("none"));
        FAIL() << "no error thrown";
    } catch (const UtilsErrorWinError& error) {
        EXPECT_EQ(error.GetTexts()[0],
                  L"SetFileCreationToCurrentTime " + P("none") + L": Error while opening file");
    }
    // The file opens; the creation time itself cannot be set here.
    try {
        SetFileCreationToCurrentTime(P("b"));
        FAIL() << "no error thrown";
    } catch (const UtilsErrorWinError& error) {
        EXPECT_EQ(error.GetTexts()[0],
                  L"SetFileCreationToCurrentTime " + P("b") + L": Error while setting creation time");
    }
}

// The holder closes what it holds: on TryClose, on a second Set and when it
// goes; an empty holder closes nothing and says so with true.
TEST_F(UtilsFiles, AHandleHolderLeavesNoFileOpen)
{
    Put("a", "x");
    // Counts this process's open descriptors. The directory iterator needs a descriptor of its own
    // while it counts, which is part of every result alike, so the numbers mean something only as
    // differences from `before`.
    const auto open_files = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    // Opens with read sharing, because the double Set below has two handles on this file at once
    // for a moment.
    const auto open = [&] {
        return sys::CreateFileW(P("a").c_str(), sys::GENERIC_READ, sys::FILE_SHARE_READ, nullptr,
                                sys::OPEN_EXISTING, sys::FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const auto before = open_files();
    {
        HandleHolder holder;
        EXPECT_TRUE(holder.TryClose());
        holder.Set(open());
        // With an invalid handle the counts below would say nothing about the holder, so the test
        // stops here.
        ASSERT_NE(holder.Get(), sys::INVALID_HANDLE_VALUE);
        EXPECT_EQ(open_files(), before + 1);
        EXPECT_TRUE(holder.TryClose());
        // After closing, the holder must forget the handle; otherwise a later Set or its
        // destructor would close the same handle twice.
        EXPECT_EQ(holder.Get(), sys::INVALID_HANDLE_VALUE);
        EXPECT_EQ(open_files(), before);

        holder.Set(open());
        // open() runs before Set is entered, so two files are open until Set lets the first one
        // go. A count of before + 2 would mean the first handle leaked.
        holder.Set(open());
        EXPECT_EQ(open_files(), before + 1) << "a second Set closes the first handle";
    }
    EXPECT_EQ(open_files(), before) << "the holder closes its handle when it goes";
}

TEST_F(UtilsFiles, TextLinesInTheAnsiCodePageOrUtf8)
{
    const std::vector<std::wstring> plain{L"gain=2", L"caf\u00E9", L""};
    ASSERT_TRUE(WriteTextLines(P("calib.cfg"), plain));
    EXPECT_EQ(kr7test::read_bytes(dir / "calib.cfg"), "gain=2\r\ncaf\xE9\r\n\r\n");
    // A successful read appends: "kept" stays in front. The CR LF at the end of the file closes
    // the third line and does not start a fourth.
    std::vector<std::wstring> read{L"kept"};
    ASSERT_TRUE(ReadTextLines(P("calib.cfg"), read));
    EXPECT_EQ(read, (std::vector<std::wstring>{L"kept", L"gain=2", L"caf\u00E9", L""}));

    // Omega has no place in the ANSI code page, so the whole file switches to UTF-8, announced by
    // the mark EF BB BF; CE A9 is the letter itself. The reader needs that mark to choose the
    // right decoding.
    const std::vector<std::wstring> greek{L"\u03A9 = 5", L"b"};
    ASSERT_TRUE(WriteTextLines(P("calib.cfg"), greek));
    EXPECT_EQ(kr7test::read_bytes(dir / "calib.cfg"), "\xEF\xBB\xBF\xCE\xA9 = 5\r\nb\r\n");
    // Needed because the read appends to what is in the list.
    read.clear();
    ASSERT_TRUE(ReadTextLines(P("calib.cfg"), read));
    EXPECT_EQ(read, greek);
    EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "calib.cfg"); // no temporary left

    // No lines give a file of zero bytes, without a mark or a line end.
    ASSERT_TRUE(WriteTextLines(P("empty"), {}));
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
    // Missing parent folders are not created; the write answers false.
    EXPECT_FALSE(WriteTextLines(P("no/such/file"), plain));
}

TEST_F(UtilsFiles, AFullDiscKeepsTheTextFileAsItWas)
{
    ASSERT_TRUE(WriteTextLines(P("calib.cfg"), {L"gain=2"}));
    // One turn leaves no room at all, the other a little, so that the write can break off at its
    // start or on the way. `full` goes at the end of each turn, and the checks after the loop run
    // without it.
    for (unsigned long room : {0ul, 3ul}) {
        kr7test::FullDisc full(room);
        EXPECT_FALSE(WriteTextLines(P("calib.cfg"), {L"gain=3", L"offset=1"})) << room;
    }
    // The old text must be whole after both failed writes, neither cut short nor mixed with the
    // new lines.
    EXPECT_EQ(kr7test::read_bytes(dir / "calib.cfg"), "gain=2\r\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // The listing must hold this one name: a temporary file left by a failed write would show up
    // beside it.
    EXPECT_EQ(names, std::vector<std::string>{"calib.cfg"});
}

TEST_F(UtilsFiles, ReadingTextFiles)
{
    // A failed read empties the list, whereas a successful one appends to it. A caller must not
    // expect its old lines to survive a false result.
    std::vector<std::wstring> lines{L"old"};
    EXPECT_FALSE(ReadTextLines(P("none"), lines));
    EXPECT_TRUE(lines.empty());

    // UTF-16 little endian: two bytes of mark and four units of two bytes, a, CR, LF and b, make
    // 10. The length is passed because the text contains zero bytes. The literal is split after FE
    // because "a" is a hex digit and would otherwise be read as part of that escape.
    Put("u16", std::string("\xFF\xFE"
                           "a\0\r\0\n\0b\0",
                           10));
    ASSERT_TRUE(ReadTextLines(P("u16"), lines));
    // The last line counts although no line end follows it.
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"a", L"b"}));

    // Mixes both line ends and finishes with a lone E9, which is not valid UTF-8 and has to be
    // read in the ANSI code page.
    Put("whole", "one\r\ntwo\n\xE9");
    std::wstring text = L"replaced";
    ReadWholeFile(P("whole"), text);
    // The old text is replaced, not extended, and CR LF is reduced to LF.
    EXPECT_EQ(text, L"one\ntwo\n\u00E9");
    try {
        // The same missing file that makes ReadTextLines answer false makes this function throw.
        ReadWholeFile(P("none"), text);
        FAIL() << "no error thrown";
    } catch (const UtilsErrorWinError& error) {
        EXPECT_EQ(error.GetTexts()[0], L"Error while opening file (" + P("none") + L")");
    }
    // Both suffixes go behind the existing extension instead of replacing it.
    EXPECT_EQ(BackupName(L"list.dat"), L"list.dat.backup");
    EXPECT_EQ(TmpName(L"list.dat"), L"list.dat.tmp");
}

// A text file beyond the size limit of whole reads: refused as a read
// failure, set aside at once, never read into memory.
TEST_F(UtilsFiles, ATextFileBeyondTheSizeLimitIsSetAsideUnread)
{
    // Both readers meet a file of the same name in the same folder. The first turn leaves
    // huge.txt.damaged behind, so the second one has to find another free name, huge.txt.damaged1.
    for (const bool lines : {true, false}) {
        SCOPED_TRACE(lines ? "ReadTextLines" : "ReadWholeFile");
        Put("huge.txt", "");
        // Extends the empty file to 2 GiB without writing any data.
        fs::resize_file(dir / "huge.txt", uint64_t{2} << 30);
        std::vector<std::wstring> read{L"old"};
        std::wstring text = L"old";
        if (lines) {
            EXPECT_FALSE(ReadTextLines(P("huge.txt"), read));
            // The two readers differ on failure: the line list is emptied, while the whole text
            // keeps its old content.
            EXPECT_TRUE(read.empty());
        } else {
            try {
                ReadWholeFile(P("huge.txt"), text);
                FAIL() << "no error thrown";
            } catch (const UtilsErrorWinError& error) {
                EXPECT_EQ(error.GetTexts()[0], L"Error while reading file (" + P("huge.txt") + L")");
            }
            EXPECT_EQ(text, L"old");
        }
        EXPECT_FALSE(fs::exists(dir / "huge.txt"));
        // The full size shows that the file was renamed as it stood, not shortened.
        EXPECT_EQ(fs::file_size(dir / (lines ? "huge.txt.damaged" : "huge.txt.damaged1")), uint64_t{2} << 30);
    }
}

TEST_F(UtilsFiles, Housekeeping)
{
    fs::create_directories(dir / "log" / "empty");
    fs::create_directories(dir / "log" / "nested" / "inner");
    Put("log/withdata/a.log", "data");
    Put("log/zerofile/z.log", "");
    // "nested" holds nothing but an empty folder and still stays, and a file of zero bytes is
    // enough to keep "zerofile".
    RemoveEmptySubdirectories(P("log"));
    EXPECT_FALSE(fs::exists(dir / "log" / "empty"));
    EXPECT_TRUE(fs::exists(dir / "log" / "nested" / "inner")); // only the first level is looked at
    EXPECT_TRUE(fs::exists(dir / "log" / "withdata"));
    EXPECT_TRUE(fs::exists(dir / "log" / "zerofile"));

    // An unfinished record: a folder "tmp" beside what a recording makes.
    Put("rec/done/data");
    // Two shapes of an unfinished record: an empty "tmp" beside the data, and a "tmp" that itself
    // holds data. Both record folders must go as a whole, not just their "tmp".
    Put("rec/unfinished/data");
    fs::create_directories(dir / "rec" / "unfinished" / "tmp");
    Put("rec/unfinished2/tmp/data");
    Put("rec/plain.txt");
    // Not the program's: a note named "tmp", a "tmp" beside a user's file.
    Put("rec/noted/data", "blocks");
    Put("rec/noted/tmp", "a note");
    Put("rec/mixed/data", "blocks");
    Put("rec/mixed/mine.txt", "mine");
    fs::create_directories(dir / "rec" / "mixed" / "tmp");
    DeleteTmpDirectories(P("rec"));
    EXPECT_TRUE(fs::exists(dir / "rec" / "done" / "data"));
    EXPECT_TRUE(fs::exists(dir / "rec" / "plain.txt"));
    EXPECT_FALSE(fs::exists(dir / "rec" / "unfinished"));
    EXPECT_FALSE(fs::exists(dir / "rec" / "unfinished2"));
    EXPECT_EQ(log.Count("Deleting tmp directory " + (dir / "rec" / "unfinished").string() + "...OK"), 1);
    // Counted over the whole log: two deletions, for the two unfinished records, and none for the
    // other folders.
    EXPECT_EQ(log.Count("...OK"), 2);
    // A folder that is spared keeps its data and gets one log line saying why, so a leftover "tmp"
    // does not go unnoticed.
    for (const char* kept : {"noted", "mixed"}) {
        EXPECT_EQ(kr7test::read_bytes(dir / "rec" / kept / "data"), "blocks") << kept;
        EXPECT_EQ(log.Count("Tmp entry in " + (dir / "rec" / kept).string() +
                            ": not an unfinished record; left as it is"),
                  1)
            << kept;
    }
}

// The skin import copies a picture of the disc's skin folder only when the
// instrument's copy differs from it, and refuses what no other import
// would read: a file beyond the limit of whole reads, a pipe.
TEST_F(UtilsFiles, SkinImportCopiesAPictureOnlyWhenItChanged)
{
    Put("disc/SKIN1/logo.bmp", "the logo");
    Put("disc/SKIN1/keys/ok.bmp", "a key");
    // Neither "data" nor "Bmp" exists yet, so the first import has to create the target. It takes
    // the content of SKIN1 and keeps subfolders such as "keys".
    const fs::path skin = dir / "data" / "Bmp";
    ASSERT_TRUE(ImportSkinFolder(P("disc"), skin.wstring()));
    // The two values cover both ways of copying: a replaced file gets a new inode, a file
    // rewritten in place a new modification time.
    struct Stamp {
        ino_t inode;
        timespec written;
    };
    const auto stamp = [](const fs::path& path) {
        struct stat st {
        };
        // lstat describes the entry itself, so a link put in the picture's place would not pass
        // for the picture.
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return Stamp{st.st_ino, st.st_mtim};
    };
    const Stamp logo = stamp(skin / "logo.bmp");
    const Stamp key = stamp(skin / "keys" / "ok.bmp");

    // The next start: nothing changed, nothing copied.
    ASSERT_TRUE(ImportSkinFolder(P("disc"), skin.wstring()));
    for (const auto& [path, before] :
         {std::pair{skin / "logo.bmp", logo}, std::pair{skin / "keys" / "ok.bmp", key}}) {
        const Stamp now = stamp(path);
        EXPECT_EQ(now.inode, before.inode) << path;
        // timespec has no comparison operator, so seconds and nanoseconds are compared one by one.
        EXPECT_EQ(now.written.tv_sec, before.written.tv_sec) << path;
        EXPECT_EQ(now.written.tv_nsec, before.written.tv_nsec) << path;
    }

    // A new picture of the skin is copied; the unchanged key stays as it was.
    Put("disc/SKIN1/logo.bmp", "the new logo");
    ASSERT_TRUE(ImportSkinFolder(P("disc"), skin.wstring()));
    EXPECT_EQ(kr7test::read_bytes(skin / "logo.bmp"), "the new logo");
    // One changed picture must not cause the whole folder to be copied again.
    EXPECT_EQ(stamp(skin / "keys" / "ok.bmp").inode, key.inode);
}

TEST_F(UtilsFiles, SkinImportRefusesAFileBeyondTheLimitAndAPipe)
{
    Put("disc/SKIN1/logo.bmp", "the logo");
    Put("disc/SKIN1/huge.bmp", "");
    fs::resize_file(dir / "disc" / "SKIN1" / "huge.bmp", uint64_t{2} << 30); // sparse: no real disc
    // Opening a pipe for reading waits for a writer, and none comes here: an import that opened it
    // in the ordinary way would hang.
    ASSERT_EQ(::mkfifo((dir / "disc" / "SKIN1" / "pipe.bmp").c_str(), 0600), 0);
    const fs::path skin = dir / "data" / "Bmp";
    std::vector<std::wstring> refusals;
    // Refused files do not fail the import: the result stays true, the good picture arrives, and
    // the refusals come back through the optional list.
    EXPECT_TRUE(ImportSkinFolder(P("disc"), skin.wstring(), &refusals));
    EXPECT_EQ(kr7test::read_bytes(skin / "logo.bmp"), "the logo");
    // symlink_status does not follow links, so even a dangling link under this name would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(skin / "huge.bmp")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(skin / "pipe.bmp")));
    const std::wstring huge = P("disc/SKIN1/huge.bmp");
    // Compared as a whole list, so the order counts too: huge.bmp before pipe.bmp. The limit of
    // 67108864 bytes is 64 MiB, far below the 2 GiB of the file.
    EXPECT_EQ(refusals, (std::vector<std::wstring>{
                            huge + L" was not imported: larger than 67108864 bytes. It stays on KR7_DISC.",
                            P("disc/SKIN1/pipe.bmp") +
                                L" was not imported: it is a named pipe (FIFO), not a file. It stays on "
                                L"KR7_DISC."}));
    EXPECT_EQ(log.Count(sys::wide_to_utf8(refusals[0])), 1);
    // The file on the disc stays as it was, still sparse.
    struct stat st {
    };
    ASSERT_EQ(::stat((dir / "disc" / "SKIN1" / "huge.bmp").c_str(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), uint64_t{2} << 30);
    // st_blocks counts units of 512 bytes really in use. The size is still 2 GiB, but less than 1
    // MiB is occupied; a file written out in full would occupy all of it.
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t{1} << 20);
}

TEST_F(UtilsFiles, PeerAddress)
{
    const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(unconnected, 0);
    // A socket without a peer gives a placeholder and a log line, not an exception.
    EXPECT_EQ(GetPeerAddress(unconnected), L"???");
    EXPECT_EQ(log.Count("Error while getting socket ip address / 0x2749"), 1); // WSAENOTCONN
    ::close(unconnected);

    // A loopback connection on this machine.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one at bind. getsockname writes it back into
    // `address`, which connect then uses.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes a loopback connection from the backlog, so the test needs neither
    // accept nor a second thread.
    ASSERT_EQ(::listen(server, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The address comes without the port.
    EXPECT_EQ(GetPeerAddress(client), L"127.0.0.1");
    ::close(client);
    ::close(server);
}
