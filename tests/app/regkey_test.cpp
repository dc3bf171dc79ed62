// The key store's keys: key files found below the store folder, values
// checked and read back as the bytes written, the multi-string block, and
// the failures thrown with their texts.

#include "app/regkey.h"

#include "files/utilserror.h"

#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Gives each test a store folder of its own with one key file in it. The folder is a static
// setting of RegKey, so it is shared by all keys opened during the test.
class KeyStore : public ::testing::Test
{
  protected:
    KeyStore()
    {
        // The root name and the subkey's parts become folders below the store, and the last part
        // becomes a file ending in .key. This is why open() finds the file written next.
        RegKey::SetStoreFolder(fstest::W(store_.path()));
        fstest::put(store_.path() / "HKEY_LOCAL_MACHINE" / "SOFTWARE" / "FontLink" / "SystemLink.key",
                    "[values]\r\nTahoma=hex:41,00,00,00,00,00\r\nEmpty=hex:\r\n");
    }
    // Runs before the members are destroyed, so the setting no longer points at the temporary
    // folder when that is deleted.
    ~KeyStore() override { RegKey::SetStoreFolder(L""); }

    RegKey open()
    {
        return RegKey(L"FontLink", L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\FontLink\\SystemLink",
                      RegKey::KEY_QUERY_VALUE | RegKey::KEY_SET_VALUE);
    }

    MainLogCapture log_;
    kr7test::TempDir store_;
};

std::vector<uint8_t> utf16(std::initializer_list<char16_t> units)
{
    // Low byte first: the unit 0x0041 becomes 41 00, whatever the byte order of the machine.
    std::vector<uint8_t> bytes;
    for (char16_t u : units) {
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
}

TEST(MultiStringBlock, DropsEmptyLinesAndEndsWithTwoZeros)
{
    // An empty line has to go because an empty string marks the end of the block, which would cut
    // off "B" in the first case. An empty text gives a single zero unit, as there is no string to
    // terminate.
    const struct {
        const wchar_t* text;
        std::vector<uint8_t> block;
    } cases[] = {
        {L"A\n\nB", utf16({u'A', 0, u'B', 0, 0})},
        {L"", utf16({0})},
        {L"Ab\n", utf16({u'A', u'b', 0, 0})},
        {L"ARIALUNI.TTF, Arial Unicode MS",
         [] {
             std::vector<uint8_t> b;
             for (char c : std::string("ARIALUNI.TTF, Arial Unicode MS")) {
                 b.push_back(static_cast<uint8_t>(c));
                 b.push_back(0);
             }
             // Four zero bytes are two zero units: one ends the string, one ends the block.
             b.insert(b.end(), {0, 0, 0, 0});
             return b;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegKey::MultiStringBlock(c.text), c.block) << std::string(c.text, c.text + wcslen(c.text));
}

TEST_F(KeyStore, OpensAnExistingKeyAndAnswersForItsValues)
{
    RegKey key = open();
    EXPECT_EQ(log_.Count("RegKey FontLink: opened"), 1);
    EXPECT_TRUE(key.ValueExists(L"Tahoma"));
    EXPECT_FALSE(key.ValueExists(L"Arial"));
    // A value that is not found is an ordinary answer, logged but not thrown; QueryValue on such a
    // name does throw.
    EXPECT_EQ(log_.Count("RegKey FontLink: Arial value doesn't exist"), 1);
    std::vector<uint8_t> data;
    EXPECT_EQ(key.QueryValue(data, L"Tahoma"), (std::vector<uint8_t>{0x41, 0, 0, 0, 0, 0}));
}

TEST_F(KeyStore, AWrittenMultiStringReadsBackAsItsBlock)
{
    {
        // The inner scope destroys this key first, so the value is read back through a newly
        // opened one.
        RegKey key = open();
        key.WriteMultiString(L"Arial", L"ARIALUNI.TTF, Arial Unicode MS");
    }
    RegKey again = open();
    EXPECT_TRUE(again.ValueExists(L"Arial"));
    std::vector<uint8_t> data;
    EXPECT_EQ(again.QueryValue(data, L"Arial"), RegKey::MultiStringBlock(L"ARIALUNI.TTF, Arial Unicode MS"));
    // The other values stay.
    EXPECT_TRUE(again.ValueExists(L"Tahoma"));
    EXPECT_EQ(
        log_.Count("RegKey FontLink: written multistring value ARIALUNI.TTF, Arial Unicode MS to Arial"), 1);
}

TEST_F(KeyStore, FailuresAreThrownWithTheirTexts)
{
    try {
        // A constructor that cannot open its key throws, so no half-open RegKey object exists.
        RegKey missing(L"Port", L"HKEY_LOCAL_MACHINE", L"SYSTEM\\None", RegKey::KEY_READ);
        FAIL() << "a missing key opened";
    } catch (const utils::UtilsError& e) {
        EXPECT_NE(e.GetText(L"\n").find(L"RegKey Port: error while opening"), std::wstring::npos);
    }
    // A subkey that climbs out of the store is no key.
    EXPECT_THROW(RegKey(L"Out", L"HKEY_LOCAL_MACHINE",
                        L"..\\..\\HKEY_LOCAL_MACHINE\\SOFTWARE\\FontLink\\SystemLink", RegKey::KEY_READ),
                 utils::UtilsError);

    RegKey key = open();
    std::vector<uint8_t> data{1, 2};
    // "Empty" is present in the file but has no bytes after "hex:". Reading it fails just like
    // reading a name that is not there.
    for (const wchar_t* name : {L"Empty", L"Missing"}) {
        try {
            key.QueryValue(data, name);
            FAIL() << "no error for an empty or missing value";
        } catch (const utils::UtilsError& e) {
            EXPECT_NE(e.GetText(L"\n").find(L"error while queyring value"), std::wstring::npos);
        }
    }
    // A failed query leaves the caller's vector as it was.
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2}));
}

} // namespace
