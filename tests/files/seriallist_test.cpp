// Loading and saving a self-serialising list through its file, its backup
// and its temporary file.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/io/stream.h"
#include "files/seriallist.h"
#include "tests/files/utils_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace fs = std::filesystem;

namespace
{

// A u32 count and that many u32 values. failWriteAfter < 0 writes all;
// otherwise the write fails (with the stream's write code) after that many
// values, as a full disc would.
class NumberList : public utils::SerializableList
{
  public:
    // Fails before `values` is touched when the count cannot be read or is too large, so the list
    // then keeps its old content.
    bool Read(k7700::Stream& stream) override
    {
        uint32_t count = 0;
        if (!stream.Read(&count, 4))
            return false;
        // Compares with the number of whole values left, so a damaged count cannot ask for a huge
        // allocation. A file for three values cut to 9 bytes has 5 left after the count; 5 / 4 = 1
        // is less than 3, and the reading fails.
        if (count > (stream.Size() - stream.Tell()) / 4) {
            // Set by hand, because no stream call has failed at this point.
            stream.error = k7700::STREAM_END_OF_DATA;
            return false;
        }
        values.assign(count, 0);
        return count == 0 || stream.Read(values.data(), count * 4);
    }
    bool Write(k7700::Stream& stream) override
    {
        const auto count = static_cast<uint32_t>(values.size());
        if (!stream.Write(&count, 4))
            return false;
        for (size_t i = 0; i < values.size(); ++i) {
            // Tested before value i is written: with 2, the count and two values are out, 12 bytes
            // in all, when the failure comes. A number not below the size of the list never
            // triggers it.
            if (failWriteAfter >= 0 && static_cast<int>(i) == failWriteAfter) {
                stream.error = k7700::STREAM_WRITE_FAILURE;
                return false;
            }
            if (!stream.Write(&values[i], 4))
                return false;
        }
        return true;
    }

    std::vector<uint32_t> values;
    int failWriteAfter = -1;
};

// Builds the same bytes as NumberList::Write, but without a stream, so the tests can compare files
// with it exactly. An empty list gives the four bytes of a zero count.
std::string Stored(std::vector<uint32_t> values)
{
    std::string bytes(4 + 4 * values.size(), '\0');
    const auto count = static_cast<uint32_t>(values.size());
    memcpy(bytes.data(), &count, 4);
    // The data pointer of an empty vector may be null, which memcpy must not be given even for a
    // length of zero.
    if (!values.empty())
        memcpy(bytes.data() + 4, values.data(), 4 * values.size());
    return bytes;
}

class SerializableListFile : public ::testing::Test
{
  protected:
    fs::path P() const { return dir / "meas_templates"; }
    // This name and the one below must match the side files that the load and save functions
    // derive from P(), or the checks for leftovers would look in the wrong place.
    fs::path Backup() const { return dir / "meas_templates.backup"; }
    fs::path Tmp() const { return dir / "meas_templates.tmp"; }
    void Load(NumberList& list)
    {
        utils::LoadSerializableList(list, P().wstring(), L"Basic measurements", true, false);
    }
    void Save(NumberList& list, bool safe)
    {
        utils::SaveSerializableList(list, P().wstring(), L"Basic measurements", safe);
    }

    // GoogleTest makes a new fixture for each test, so the log, the boxes and the folder start
    // empty every time.
    MainLogCapture log;
    RecordingMessageBox box;
    kr7test::TempDir dir;
};

} // namespace

TEST_F(SerializableListFile, LoadingWithoutFileOrBackupDoesNothing)
{
    NumberList list;
    // A marker: it must still be there afterwards, as nothing was read into the list.
    list.values = {7};
    Load(list);
    EXPECT_EQ(list.values, std::vector<uint32_t>{7});
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(fs::exists(P()));
}

TEST_F(SerializableListFile, LoadsTheFileAndLogsIt)
{
    kr7test::write_bytes(P(), Stored({1, 2, 3}));
    // Holds another list than the file, so the values show which of the two was read.
    kr7test::write_bytes(Backup(), Stored({9}));
    NumberList list;
    Load(list);
    EXPECT_EQ(list.values, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(log.Count("Loading " + P().string() + "..."), 1);
    EXPECT_EQ(log.Count(P().string() + " loaded"), 1);
    EXPECT_TRUE(fs::exists(Backup())); // a good file leaves the backup alone
}

TEST_F(SerializableListFile, DamagedFileFallsBackToTheBackupWhichBecomesTheFile)
{
    kr7test::write_bytes(P(), Stored({1, 2, 3}).substr(0, 9)); // cut inside the values
    kr7test::write_bytes(Backup(), Stored({4, 5}));
    NumberList list;
    Load(list);

    EXPECT_EQ(list.values, (std::vector<uint32_t>{4, 5}));
    ASSERT_EQ(box.shown.size(), 2u);
    // 38 is the length of the compared text: 19 characters, the line break and 18 more. What
    // follows it is left unchecked.
    EXPECT_EQ(box.shown[0].text.substr(0, 38), L"Error while loading\nBasic measurements");
    EXPECT_EQ(box.shown[1].text, L"Loading backup");
    EXPECT_EQ(box.shown[1].detail, L"Basic measurements");
    // The backup's bytes now stand under the file's own name and the backup is gone, so a second
    // load would find a good file.
    EXPECT_EQ(kr7test::read_bytes(P()), Stored({4, 5}));
    EXPECT_FALSE(fs::exists(Backup()));
}

TEST_F(SerializableListFile, DamagedBackupReportsTheBackupAndKeepsWhatWasRead)
{
    // A single byte is too short for the count. There is no main file, so the backup notice comes
    // first and the error after it.
    kr7test::write_bytes(Backup(), "\x01");
    NumberList list;
    list.values = {7};
    Load(list);
    EXPECT_EQ(list.values, std::vector<uint32_t>{7});
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, L"Loading backup");
    EXPECT_EQ(box.shown[1].text.substr(0, 38), L"Error while loading\nBasic measurements");
}

TEST_F(SerializableListFile, SavingLeavesExactlyTheNewListAndNoSideFiles)
{
    struct Case {
        const char* name;
        bool existing; // P holds a longer list before the save
        bool safe;
    };
    for (const Case& c : {Case{"first safe save", false, true}, Case{"safe over longer", true, true},
                          Case{"plain over longer", true, false}}) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so each starts by clearing the file; removing a missing one
        // is no error.
        fs::remove(P());
        if (c.existing)
            kr7test::write_bytes(P(), Stored({1, 2, 3, 4, 5, 6}));
        NumberList list;
        list.values = {8, 9};
        Save(list, c.safe);
        // The whole file is compared: 12 new bytes over 28 old ones must leave no old values at
        // the end.
        EXPECT_EQ(kr7test::read_bytes(P()), Stored({8, 9}));
        EXPECT_FALSE(fs::exists(Backup()));
        EXPECT_FALSE(fs::exists(Tmp()));
    }
    EXPECT_TRUE(box.shown.empty());
    // One line for each of the three cases, as the log runs on through the loop.
    EXPECT_EQ(log.Count(P().string() + " saved"), 3);
}

TEST_F(SerializableListFile, SafeSaveOverAStaleLongerBackupLeavesNoTail)
{
    kr7test::write_bytes(P(), Stored({1}));
    // 36 bytes, against 8 for the new list: writing into it without cutting it would leave old
    // values behind the new ones.
    kr7test::write_bytes(Backup(), Stored({1, 2, 3, 4, 5, 6, 7, 8}));
    NumberList list;
    list.values = {2};
    Save(list, true);
    EXPECT_EQ(kr7test::read_bytes(P()), Stored({2}));
}

TEST_F(SerializableListFile, FailedSafeSaveLeavesTheFileWholeAndShowsTheError)
{
    kr7test::write_bytes(P(), Stored({1, 2, 3}));
    NumberList list;
    list.values = {4, 5, 6, 7};
    list.failWriteAfter = 2;
    Save(list, true);

    EXPECT_EQ(kr7test::read_bytes(P()), Stored({1, 2, 3}));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"Error while saving\nBasic measurements");

    // The next load still reads the old list, not the partial backup.
    NumberList reread;
    Load(reread);
    EXPECT_EQ(reread.values, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(SerializableListFile, UnopenableTargetIsReported)
{
    fs::create_directories(P()); // a folder where the file should be
    NumberList list;
    list.values = {1};
    Save(list, false);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"Error while saving\nBasic measurements");
    // The failed save must not have replaced the folder with a file.
    EXPECT_TRUE(fs::is_directory(P()));
}
