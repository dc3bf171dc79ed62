/*
 * Checks how a SourcePlaylist feeds module 0 of an instrument from a list of records and WAV
 * files. Next moves to the following entry and makes it the module's source, SetSkip holds back
 * one such step, and Select jumps to an entry. Contains looks from the current entry on, so
 * entries already passed no longer count.
 */
#include "device/instrument/sourceplaylist.h"

#include "tests/device/instrument/instrument_testutil.h"
#include "tests/device/instrument/testrecords.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

namespace
{

class SourcePlaylistTest : public InstrumentFixture
{
  protected:
    SourcePlaylistTest()
    {
        instrument.InitCnt(1, 1);
        EXPECT_EQ(records.Make(L"alpha"), 0);
        // A capital Z comes before a small a by character code, so the order alpha, Zed expected
        // from ListRecords shows that case is ignored.
        EXPECT_EQ(records.Make(L"Zed"), 0);
        EXPECT_EQ(records.MakeEmpty(L"empty"), 0);
    }
    const ModulSettings& Modul() { return *instrument.GetModul(0); }

    MainLogCapture log;
    TestRecords records;
};

TEST_F(SourcePlaylistTest, EntriesBecomeTheSourceOneAfterTheOther)
{
    SourcePlaylist list(instrument, records.Folder(),
                        {{SOURCE_RECORD, L"alpha"}, {SOURCE_WAV, L"missing.wav"}, {SOURCE_RECORD, L"Zed"}});
    EXPECT_TRUE(list.Contains(SOURCE_RECORD, L"alpha"));
    EXPECT_FALSE(list.Contains(SOURCE_WAV, L"alpha"));
    ASSERT_TRUE(list.Next());
    EXPECT_EQ(Modul().sourceKind, SOURCE_RECORD);
    EXPECT_EQ(Modul().sourceName, L"alpha");

    // The stop key: the measurement that ends does not advance the list,
    // the one after does.
    list.SetSkip();
    // The skip uses up this call: it returns false with the index still 0, and the next call
    // advances.
    EXPECT_FALSE(list.Next());
    EXPECT_EQ(list.GetIndex(), 0);
    // A WAV file that does not load leaves the source, and the list goes on.
    EXPECT_TRUE(list.Next());
    EXPECT_EQ(Modul().sourceName, L"alpha");
    EXPECT_FALSE(list.Contains(SOURCE_RECORD, L"alpha"));
    EXPECT_TRUE(list.Contains(SOURCE_RECORD, L"Zed"));
    EXPECT_TRUE(list.Next());
    EXPECT_EQ(Modul().sourceName, L"Zed");
    EXPECT_FALSE(list.IsFinished());
    EXPECT_FALSE(list.Next());
    EXPECT_TRUE(list.IsFinished());
    EXPECT_FALSE(list.Contains(SOURCE_RECORD, L"Zed"));

    // Back to the first entry; indexes outside the list are refused.
    list.SetSkip();
    // A pending skip does not hold Select back, even after the list has finished.
    EXPECT_TRUE(list.Select(0));
    EXPECT_EQ(Modul().sourceName, L"alpha");
    EXPECT_FALSE(list.Select(3));
    EXPECT_FALSE(list.Select(-1));
    EXPECT_EQ(Modul().sourceName, L"alpha");
}

TEST_F(SourcePlaylistTest, AnEmptyListChangesNothing)
{
    // A source set beforehand, to show that an empty list leaves it in place.
    instrument.GetModul(0)->SetDemoSource(L"d");
    SourcePlaylist list(instrument, records.Folder(), {});
    EXPECT_FALSE(list.Next());
    EXPECT_TRUE(list.IsFinished());
    EXPECT_EQ(Modul().sourceKind, SOURCE_DEMO);
}

TEST_F(SourcePlaylistTest, ListRecordsGivesThePlayableOnesSortedIgnoringCase)
{
    const std::vector<CString> names = SourcePlaylist::ListRecords(records.Folder());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], CString(L"alpha"));
    EXPECT_EQ(names[1], CString(L"Zed"));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(SourcePlaylist::ListRecords(records.Folder() + L"/none").empty());
}

} // namespace
