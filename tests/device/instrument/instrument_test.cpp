/*
 * Checks the texts, brand and info record an Instrument gives out, with the machine's answers
 * supplied by the test. Each Instrument is built from a MachineFacts source, either the system one
 * pointed at a chosen folder or a struct with settable answers, and its getters are then compared
 * with fixed texts. The brand tests go on from there to the brand file, the saving of a change and
 * the language limits. The last test needs no Instrument: it takes one info file through writing,
 * loading, damage and recovery, and each step relies on the file the step before it left.
 */
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"

#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentinfo.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <json/json.h>

namespace
{

namespace fs = std::filesystem;

// Facts given by the test.
struct FakeFacts : MachineFacts {
    bool ProcessorName(std::wstring& out) const override
    {
        // The text is filled in even when the query reports failure, so a test can show that a
        // failed query's text is dropped.
        out = cpu;
        return cpuKnown;
    }
    bool ComputerModel(std::wstring& m, std::wstring& p) const override
    {
        m = manufacturer;
        p = product;
        return modelKnown;
    }
    bool cpuKnown = true;
    bool modelKnown = true;
    std::wstring cpu = L"cpu";
    std::wstring manufacturer;
    std::wstring product;
};

TEST(InstrumentTest, IdentityFromTheMachineFolders)
{
    const Instrument instrument(SystemMachineFacts(kr7test::fixture("machine").string()));
    // The fixture lists two processors of different models: the last one
    // listed is the instrument's processor.
    EXPECT_EQ(instrument.GetCpuName(), L"Intel(R) Atom(TM) x5-Z8350  CPU @ 1.44GHz");
    // Maker and product stand together without a space, so the key words of a platform model have
    // to be found inside longer words: this text still gives KR8.01.
    EXPECT_EQ(instrument.GetComputerModel(), L"AcerSwitch One SW1-011");
    EXPECT_EQ(instrument.GetPlatformRevision(), L"KR8.01");
    EXPECT_EQ(instrument.GetPowerAdapterRating(), L"5V/3A");
}

TEST(InstrumentTest, FailedQueriesLeaveEmptyTexts)
{
    MainLogCapture log;
    kr7test::TempDir empty;
    const Instrument none(SystemMachineFacts(empty.path().string()));
    EXPECT_EQ(none.GetCpuName(), L"");
    EXPECT_EQ(none.GetComputerModel(), L"");
    EXPECT_EQ(none.GetPlatformRevision(), L"");
    // One line per failed query, although several getters have been called by now.
    EXPECT_EQ(log.Count("processor name is not available"), 1);
    EXPECT_EQ(log.Count("computer model is not available"), 1);

    FakeFacts facts;
    facts.cpuKnown = false;
    // Must not come through, as cpuKnown is false. The model query still succeeds, so the revision
    // is found without a processor name.
    facts.cpu = L"half written";
    facts.manufacturer = L"UMAX";
    facts.product = L"Vision Book 12Wr";
    const Instrument partly(facts);
    EXPECT_EQ(partly.GetCpuName(), L"");
    EXPECT_EQ(partly.GetPlatformRevision(), L"KR8.03");
}

TEST(InstrumentTest, PlatformModelsNeedEveryKeyWord)
{
    // A null revision means that no row may match. "Acer One 10" has two words in common with
    // "Acer One S1003" and still gets none.
    const struct {
        const wchar_t* model;
        const wchar_t* revision;
    } cases[] = {
        {L"ACER Switch ONE", L"KR8.01"},
        {L"Acer One S1003", L"KR8.02"},
        {L"Acer One 10", nullptr},
        {L"UMAX VisionBook 12", L"KR8.03"},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        const PlatformModel* row = find_platform_model(c.model);
        if (c.revision == nullptr) {
            EXPECT_EQ(row, nullptr) << c.model;
        } else {
            // Stops the test here, because the next line dereferences the row.
            ASSERT_NE(row, nullptr) << c.model;
            EXPECT_STREQ(row->revision, c.revision);
        }
    }
}

TEST(InstrumentTest, BrandFileMatchesWholeContentExactly)
{
    // The boards number shows in the result when there is no file: 5 goes in and brand 5 comes
    // out. A single trailing newline is enough to turn brand 1 into 0.
    const struct {
        const char* content; // nullptr: no file
        uint8_t boards;
        uint8_t brand;
    } cases[] = {{"Brenk", 0, 1}, {"Brenk\n", 0, 0}, {"brenk", 0, 0}, {"BrenkEx", 0, 4}, {nullptr, 5, 5}};
    for (const auto& c : cases) {
        // The brand file of the run's data folder.
        kr7test::TempDir work;
        // Has to come before LoadBrand, which looks in the folder set here. A new folder for each
        // case keeps one case's file from being found by the next.
        k7700::InitPaths(work.path().wstring());
        if (c.content != nullptr)
            kr7test::write_bytes(work / "data" / "brand.txt", c.content);
        // The braces matter: with round brackets this line would declare a function instead of an
        // object.
        Instrument instrument{FakeFacts()};
        instrument.LoadBrand(c.boards);
        EXPECT_EQ(instrument.GetBrand(), c.brand) << (c.content ? c.content : "no file");
    }
}

TEST(InstrumentTest, BrandRules)
{
    Instrument instrument{FakeFacts()};
    InstrumentGlobals globals;
    int saves = 0;
    const auto save = [&] { ++saves; };
    instrument.SetBrand(7);
    EXPECT_EQ(instrument.GetBrand(), 0);
    EXPECT_EQ(instrument.GetBrandText(), L"");
    EXPECT_FALSE(instrument.ChangeBrand(0, globals, save));
    EXPECT_FALSE(instrument.ChangeBrand(7, globals, save));
    EXPECT_TRUE(instrument.ChangeBrand(2, globals, save));
    EXPECT_TRUE(globals.oem);
    EXPECT_EQ(instrument.GetBrandFileSuffix(), L"_oem");
    EXPECT_FALSE(instrument.ChangeBrand(2, globals, save));
    EXPECT_TRUE(instrument.ChangeBrand(1, globals, save));
    EXPECT_FALSE(globals.oem);
    EXPECT_EQ(instrument.GetBrandName(), "Brenk");
    EXPECT_EQ(instrument.GetBrandFileSuffix(), L"");
    // Five calls of ChangeBrand, two accepted (to 2, then to 1). A refused call that saved would
    // raise the count.
    EXPECT_EQ(saves, 2);

    // Languages on a newer instrument (layout type 2).
    EXPECT_FALSE(instrument.IsLanguageAllowed(L"Lang_CHINese.txt", 2));
    EXPECT_FALSE(instrument.IsLanguageAllowed(L"chn.lng", 2));
    EXPECT_TRUE(instrument.IsLanguageAllowed(L"german.lng", 2));
    EXPECT_TRUE(instrument.IsLanguageAllowed(L"chinese.lng", 1));
    EXPECT_FALSE(instrument.AllowsRegionalTexts(2));
    EXPECT_TRUE(instrument.AllowsRegionalTexts(0));
    // The same two questions were refused for layout type 2 under brand 1, so the limit depends on
    // brand and layout together.
    instrument.SetBrand(5);
    EXPECT_TRUE(instrument.IsLanguageAllowed(L"chinese.lng", 2));
    EXPECT_TRUE(instrument.AllowsRegionalTexts(2));
}

TEST(InstrumentTest, InfoRecordOfTheInstrument)
{
    FakeFacts facts;
    facts.cpu = L"Prozessor \u00e4";
    facts.manufacturer = L"acer";
    facts.product = L"one s1003";
    Instrument instrument(facts);
    instrument.InitCnt(2, 4);
    instrument.SetVersionText(L"0283");
    // The first board has no texts, so serial number and export type name must come from the
    // second: "P-" and "A123" give "P-A123".
    instrument.SetBoards({{L"", L""}, {L"A123", L"KR7X"}});
    instrument.SetOemProductPrefix(L"P-");
    InstrumentInfo info;
    instrument.GetInstrumentInfo(info, 1);
    EXPECT_EQ(info.type, "KR7 II");
    EXPECT_EQ(info.serialNumber, "P-A123");
    EXPECT_EQ(info.firmware, "0283");
    EXPECT_EQ(info.boards, 2);
    EXPECT_EQ(info.mpx, 2);
    EXPECT_EQ(info.acChannelsOnBoard, 4);
    // The record holds UTF-8, so the one wide character becomes two bytes.
    EXPECT_EQ(info.cpu, "Prozessor \xc3\xa4");
    EXPECT_EQ(info.hwVersion, "KR8.02");
    EXPECT_EQ(info.charger, "5.2V/2A");
    EXPECT_EQ(instrument.GetExportTypeName(1), L"KR7X");

    Instrument bare{FakeFacts()};
    // Reuses the filled record on purpose: mpx 2 and "P-A123" must be overwritten with 0 and an
    // empty text, not left standing.
    bare.GetInstrumentInfo(info, 5);
    EXPECT_EQ(info.type, "KR8");
    EXPECT_EQ(info.mpx, 0);
    EXPECT_EQ(info.serialNumber, "");
}

TEST(InstrumentInfoTest, WrittenOnlyWhenItChanges)
{
    kr7test::TempDir dir;
    InstrumentInfo info;
    info.type = "KR7";
    info.boards = 1;
    ASSERT_EQ(info.WriteIfChanged(dir.path().wstring()), 0);
    const auto first = fs::last_write_time(dir / "info");
    // Moved back an hour so that a rewrite would show even where file times are coarse.
    fs::last_write_time(dir / "info", first - std::chrono::hours(1));
    ASSERT_EQ(info.WriteIfChanged(dir.path().wstring()), 0);
    EXPECT_EQ(fs::last_write_time(dir / "info"), first - std::chrono::hours(1));

    InstrumentInfo back;
    ASSERT_EQ(back.Load((dir / "info").wstring()), 0);
    EXPECT_TRUE(back.Equals(info));

    // Only "About": zero counts, empty hardware texts, and rewritten.
    kr7test::write_bytes(dir / "info", R"({"About":{"Type":"KR7","SN":"","FW":""},"Other":1})");
    // The record still holds boards 1 from the load before, so the 0 below shows that counts
    // absent from the file are reset.
    ASSERT_EQ(back.Load((dir / "info").wstring()), 0);
    EXPECT_EQ(back.type, "KR7");
    EXPECT_EQ(back.boards, 0);
    ASSERT_EQ(info.WriteIfChanged(dir.path().wstring()), 0);
    ASSERT_EQ(back.Load((dir / "info").wstring()), 0);
    EXPECT_EQ(back.boards, 1);

    // A damaged file: the previous version (the "About"-only file the last
    // write replaced) is loaded in its place, the damaged one kept beside it.
    kr7test::write_bytes(dir / "info", "{not json");
    // Success despite the damage. Boards 0 tells the versions apart: the file just overwritten had
    // 1.
    EXPECT_EQ(back.Load((dir / "info").wstring()), 0);
    EXPECT_EQ(back.type, "KR7");
    EXPECT_EQ(back.boards, 0);
    EXPECT_TRUE(fs::exists(dir / ("info" + sys::wide_to_utf8(sys::kDamagedSuffix))));
    // Without a previous version the damage is reported.
    fs::remove(dir / ("info" + sys::wide_to_utf8(sys::kPreviousSuffix)));
    // Damaged anew, so that this load does not depend on what the recovery above left under this
    // name.
    kr7test::write_bytes(dir / "info", "{not json");
    EXPECT_EQ(back.Load((dir / "info").wstring()), 27);
    // A failed load empties the record too; the type was "KR7" before.
    EXPECT_EQ(back.type, "");
    EXPECT_EQ(info.WriteIfChanged((dir / "missing").wstring()), 26);
}

} // namespace
