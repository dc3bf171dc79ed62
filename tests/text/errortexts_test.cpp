// Error and status texts: the priority of the status word's conditions with
// the channels concerned, core error codes (translated and built-in),
// device errors and system result codes.

#include "tests/text/fmt_support.h"
#include "text/errortexts.h"
#include "text/valuetexts.h"

#include <vector>

namespace
{

class FmtStatus : public fmttest::FmtSettings
{
};

struct StatusCase {
    uint32_t status;
    std::vector<uint8_t> channels;
    bool withChannels;
    const wchar_t* expected;
};

const StatusCase kStatusCases[] = {
    {0, {}, false, L""},
    {0x8000 | 0x1, {0}, true, L"Stream error"}, // the stream error outranks the overload
    {0x2000 | 0x10000, {}, false, L"Not available"},
    {0x10000 | 0x4, {0}, true, L"End of Record"},
    {0x4 | 0x1, {0}, true, L"ICP error 1"}, // the sensor fault outranks the overload
    {0x1, {2}, true, L"overload 3"},
    {0x1 | 0x2, {0, 1}, true, L"overload 1, 2"},
    {0x4 | 0x20, {0, 1, 2}, true, L"ICP error 1, 3"},
    {0x4, {}, false, L"ICP error"},
    {0x2000000 | 0x10, {5, 6, 7, 8}, true, L"overload 8, 9"}, // third and fourth position
    {0x2, {4}, true, L"overload"},                            // no list entry at the second position
    {0x100 | 0x80, {}, false, L"High speed"},
    {0x80 | 0x1000, {}, false, L"Low speed"},
    {0x1000 | 0x4000, {}, false, L"Line frequency error"},
    {0x4000 | 0x200, {}, false, L"Unstable line frequency"},
    {0x200 | 0x400, {}, false, L"Unstable amplitude"},
    {0x400 | 0x800, {}, false, L"Unstable phase"},
    {0x800 | 0x20000, {}, false, L"Unstable speed"},
    {0x20000 | 0x40000, {}, false, L"Machine not running"},
    {0x40000 | 0x200000, {}, false, L"Condition not met"},
    {0x200000 | 0x80000, {}, false, L"Speed condition not met"},
    {0x80000 | 0x400000, {}, false, L"No trigger"},
    {0x400000, {}, false, L"Control cell error"},
    {0x1000000, {}, false, L"???"},
};

TEST_F(FmtStatus, TheMostImportantConditionDecides)
{
    for (const StatusCase& c : kStatusCases) {
        EXPECT_EQ(MeasStatusText(c.status, c.withChannels ? &c.channels : nullptr), c.expected)
            << std::hex << c.status;
    }
    EXPECT_EQ(StatusWordText(0x1), L"overload");
    const uint32_t word = 0x100;
    EXPECT_EQ(ResultStatusText(&word), L"High speed");
    EXPECT_EQ(ResultStatusText(nullptr), L"???");
}

TEST_F(FmtStatus, StatusTextsFollowTheLanguage)
{
    LoadLanguage(L"[Error]\r\nOverload=Ueberlast\r\n");
    const std::vector<uint8_t> channels = {0, 1};
    EXPECT_EQ(MeasStatusText(0x2, &channels), L"Ueberlast 2");
}

TEST_F(FmtStatus, CoreErrorCodes)
{
    EXPECT_EQ(ErrorCodeText(0), L"No Error");
    EXPECT_EQ(ErrorCodeText(9), L"Item exists");
    EXPECT_EQ(ErrorCodeText(33), L"The project is locked");
    EXPECT_EQ(ErrorCodeText(34), L"Unknown Error");
    EXPECT_EQ(ErrorCodeText(-1), L"Unknown Error");
    EXPECT_EQ(ErrorCodeDefaultText(26), L"File could not be opened");
    EXPECT_EQ(ErrorCodeDefaultText(40), L"Unknown error");
    EXPECT_EQ(ErrorCodeDefaultText(-1), L"Unknown error");

    LoadLanguage(L"[InterfaceError]\r\nFileDescriptor=Soubor nelze otevrit\r\n");
    EXPECT_EQ(ErrorCodeText(26), L"Soubor nelze otevrit");
    EXPECT_EQ(ErrorCodeDefaultText(26), L"File could not be opened");
}

TEST_F(FmtStatus, DeviceErrors)
{
    struct Case {
        int code;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {4, L"Setup Error"},
        {17, L"Device Initialisation (1)"},
        {19, L"Memory Error"},
        {20, L"Unknown Error"},
        {99, L"Unknown Error"},
        {3, L"Device Initialisation (2)"},
        {-5, L"Device Initialisation (2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceErrorText(c.code), c.expected) << c.code;
}

TEST_F(FmtStatus, SystemResultCodes)
{
    EXPECT_EQ(HResultText(0x80040205u), L"IDispatch error #5");
    EXPECT_EQ(HResultText(0x80001234u), L"Unknown error 0x80001234");
    // A Win32 code, plain or wrapped as a result code, has the system's text.
    const CString plain = HResultText(5);
    EXPECT_FALSE(plain.IsEmpty());
    EXPECT_EQ(plain.Find(L"Unknown error"), -1);
    EXPECT_EQ(HResultText(0x80070005u), plain);
    EXPECT_NE(plain.Right(1), L"\n");
}

} // namespace
