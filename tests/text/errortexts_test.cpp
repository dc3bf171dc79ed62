// Error and status texts: the priority of the status word's conditions with
// the channels concerned, the balancer's status with its channel lists,
// bearing-database errors, core error codes (translated and built-in),
// device errors and system result codes.

#include "tests/text/fmt_support.h"
#include "text/errortexts.h"
#include "text/valuetexts.h"

#include <vector>

namespace
{

// Turns status words and error numbers into messages and compares them with literal texts, first
// in English and then with loaded translations. A status word may hold several conditions at once:
// MeasStatusText and MeasStatus::GetText pick one by rank, while FlagListText lists the named
// ones. MeasStatusText looks channels up by position in a list, whereas MeasStatus collects them
// call by call through Add before GetText is asked. Entries absent from a loaded translation keep
// their English text.
class FmtStatus : public fmttest::FmtSettings
{
};

// One row for both table tests, the one that picks a condition and the one that lists them.
struct StatusCase {
    uint32_t status;
    // Zero-based channel numbers, found by the position that the status bit stands for. Texts
    // count from 1: with {2}, the first overload bit gives overload 3.
    std::vector<uint8_t> channels;
    // When false, a null pointer is passed in place of the list, and the words appear without
    // channel numbers.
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
    // StatusWordText takes no channel list, so the overload carries no number.
    EXPECT_EQ(StatusWordText(0x1), L"overload");
    const uint32_t word = 0x100;
    EXPECT_EQ(ResultStatusText(&word), L"High speed");
    EXPECT_EQ(ResultStatusText(nullptr), L"???");
}

// Every named condition of the word, most important first, each sensor
// fault or overload with its channels; unnamed bits are left out.
TEST_F(FmtStatus, TheFlagListNamesEveryConditionOfTheWord)
{
    const StatusCase cases[] = {
        {0, {}, false, L""},
        {0x800, {}, false, L"Unstable speed"},
        {0x80 | 0x800 | 0x1000, {}, false, L"Low speed, Line frequency error, Unstable speed"},
        {0x8000 | 0x10000 | 0x2000, {}, false, L"Stream error, Not available, End of Record"},
        {0x4 | 0x20 | 0x2 | 0x100, {0, 1, 2}, true, L"ICP error 1, 3, overload 2, High speed"},
        {0x4 | 0x2000000, {}, false, L"ICP error, overload"},
        {0x20000 | 0x40000 | 0x80000 | 0x200000 | 0x400000,
         {},
         false,
         L"Machine not running, Condition not met, Speed condition not met, No trigger, Control cell error"},
        {0x40 | 0x100000 | 0x1000000 | 0x80000000, {}, false, L""}, // bits without a name
        {0x40 | 0x4000, {}, false, L"Unstable line frequency"},
        {0x800 | 0x4000 | 0x1, {0, 1, 2, 3}, true, L"overload 1, Unstable line frequency, Unstable speed"},
        {0x8 | 0x2 | 0x10, {0, 1, 2, 3}, true, L"ICP error 2, overload 2, 3"},
    };
    for (const StatusCase& c : cases)
        EXPECT_EQ(FlagListText(c.status, c.withChannels ? &c.channels : nullptr), c.expected)
            << std::hex << c.status;
}

TEST_F(FmtStatus, StatusTextsFollowTheLanguage)
{
    LoadLanguage(L"[Error]\r\nOverload=Ueberlast\r\n");
    const std::vector<uint8_t> channels = {0, 1};
    // 0x2 is the second position, which holds channel 1, shown as 2. The translation replaces the
    // word and leaves the number in place.
    EXPECT_EQ(MeasStatusText(0x2, &channels), L"Ueberlast 2");
}

TEST_F(FmtStatus, BearingDatabaseErrors)
{
    struct Case {
        int32_t code;
        const wchar_t* text;
    };
    // Code 0 and the codes 9 and -1, on either side of the known ones, share the text for an
    // unknown error.
    for (const Case& c :
         {Case{0, L"Unknown error in bearing database"}, Case{1, L"Bearing database could not be found"},
          Case{4, L"Unvalid bearing database file"}, Case{5, L"Uncompatible bearing database file"},
          Case{8, L"Verification error (reading)"}, Case{9, L"Unknown error in bearing database"},
          Case{-1, L"Unknown error in bearing database"}}) {
        EXPECT_EQ(BearingDbErrorText(c.code), c.text) << c.code;
    }
}

TEST_F(FmtStatus, MeasStatusWithChannels)
{
    // The arguments of one Add call: status bits and the channel they were measured on.
    struct Add {
        uint32_t bits;
        uint8_t channel;
    };
    struct Case {
        const char* name;
        std::vector<Add> adds;
        const wchar_t* text;
    };
    // The channel comes from the Add call, not from the bit's position: 8 added with channel 2
    // gives 3. Channels keep the order in which they were added, repeats included, hence overload
    // 1, 4, 1. The ranking differs from MeasStatusText: low speed goes before high speed, and
    // unstable speed before the line frequency error. Unknown bits give an empty text.
    const Case cases[] = {
        {"nothing", {}, L""},
        {"icp channels", {{4, 0}, {8, 2}}, L"ICP error 1, 3"},
        {"stream wins", {{4, 0}, {8, 2}, {0x8000, 1}}, L"Stream error"},
        {"end of record before icp", {{0x10000, 0}, {32, 1}}, L"End of Record"},
        {"icp before overload", {{1, 0}, {0x4000000, 5}}, L"ICP error 6"},
        {"overload channels", {{1, 0}, {16, 3}, {0x2000000, 0}}, L"overload 1, 4, 1"},
        {"both kinds in one add", {{4 | 2, 7}}, L"ICP error 8"},
        {"low speed", {{0x80 | 0x100, 0}}, L"Low speed"},
        {"high speed", {{0x100 | 0x200, 0}}, L"High speed"},
        {"unstable line frequency", {{0x4000 | 0x200, 0}}, L"Unstable line frequency"},
        {"unstable amplitude", {{0x200 | 0x400, 0}}, L"Unstable amplitude"},
        {"unstable phase", {{0x400 | 0x800, 0}}, L"Unstable phase"},
        {"unstable speed", {{0x800 | 0x1000, 0}}, L"Unstable speed"},
        {"line frequency error", {{0x1000, 0}}, L"Line frequency error"},
        {"unknown bits", {{0x40, 0}}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, because Add accumulates bits and channels.
        MeasStatus status;
        for (const Add& a : c.adds)
            status.Add(a.bits, a.channel);
        EXPECT_EQ(status.GetText(), c.text);
    }

    MeasStatus both;
    // The text would name just the sensor fault, so the fields are checked directly: both bits are
    // kept, 4 | 2 = 6, and the channel goes into both lists.
    both.Add(4 | 2, 7);
    EXPECT_EQ(both.status, 6u);
    EXPECT_EQ(both.icpChannels, std::vector<uint8_t>{7});
    EXPECT_EQ(both.overloadChannels, std::vector<uint8_t>{7});
}

TEST_F(FmtStatus, BearingDatabaseErrorsFollowTheLanguage)
{
    // Entry numbers are one above the codes: E2 belongs to code 1 and E9 to code 8. E1 serves the
    // unknown codes 9 and -1.
    LoadLanguage(L"[BearingDatabaseError]\r\nE1=Neznama chyba databaze\r\nE2=Databaze nenalezena\r\n"
                 L"E9=Chyba overeni (cteni)\r\n");
    EXPECT_EQ(BearingDbErrorText(1), L"Databaze nenalezena");
    EXPECT_EQ(BearingDbErrorText(8), L"Chyba overeni (cteni)");
    EXPECT_EQ(BearingDbErrorText(9), L"Neznama chyba databaze");
    EXPECT_EQ(BearingDbErrorText(-1), L"Neznama chyba databaze");
    // Code 2 would need an entry E3, which is not loaded, so the built-in text remains.
    EXPECT_EQ(BearingDbErrorText(2), L"Could not read from bearing database"); // not translated
}

// MeasStatus and MeasStatusText name every condition they share with the
// same word, the built-in one and a translated one alike; a sensor fault or
// overload on the first channel lists it the same way.
TEST_F(FmtStatus, MeasStatusAgreesWithMeasStatusText)
{
    // The bits are compared one at a time because the rankings differ for combinations: 0x80 |
    // 0x100 is low speed in MeasStatus and high speed in MeasStatusText.
    const uint32_t shared[] = {0x8000, 0x10000, 0x4, 0x1, 0x80, 0x100, 0x4000, 0x200, 0x400, 0x800, 0x1000};
    const std::vector<uint8_t> firstChannel = {0};
    // A lambda, so the same comparison can run before and after the translation is loaded.
    const auto expectAgreement = [&] {
        for (const uint32_t bit : shared) {
            MeasStatus status;
            status.Add(bit, 0);
            EXPECT_EQ(status.GetText(), MeasStatusText(bit, &firstChannel).str()) << std::hex << bit;
            // Two empty texts would also agree, so this makes sure there is a word at all.
            EXPECT_FALSE(status.GetText().empty()) << std::hex << bit;
        }
    };
    expectAgreement();

    LoadLanguage(L"[Error]\r\nStream=Chyba proudu\r\nEndOfRec=Konec zaznamu\r\nIcp=Chyba ICP\r\n"
                 L"Overload=pretizeni\r\nLoSpeed=Nizke otacky\r\nHiSpeed=Vysoke otacky\r\n"
                 L"UnstableLineFreq=Nestabilni sit\r\nUnstableAmplitude=Nestabilni amplituda\r\n"
                 L"UnstablePhase=Nestabilni faze\r\nUnstableSpeed=Nestabilni otacky\r\n"
                 L"LineFreqError=Chyba site\r\n");
    expectAgreement();

    MeasStatus status;
    status.Add(4, 0);
    status.Add(8, 2);
    EXPECT_EQ(status.GetText(), L"Chyba ICP 1, 3");
    // Added after a text was already read: GetText works from the bits gathered so far, and the
    // stream error now hides the sensor fault.
    status.Add(0x8000, 1);
    EXPECT_EQ(status.GetText(), L"Chyba proudu");
    MeasStatus speed;
    speed.Add(0x80 | 0x100, 0);
    EXPECT_EQ(speed.GetText(), L"Nizke otacky");
}

TEST_F(FmtStatus, CoreErrorCodes)
{
    // 33 still has a text of its own, while 34 and -1 are unknown. The two functions spell the
    // unknown text with a different capital, Unknown Error and Unknown error, and the comparison
    // is exact.
    EXPECT_EQ(ErrorCodeText(0), L"No Error");
    EXPECT_EQ(ErrorCodeText(9), L"Item exists");
    EXPECT_EQ(ErrorCodeText(33), L"The project is locked");
    EXPECT_EQ(ErrorCodeText(34), L"Unknown Error");
    EXPECT_EQ(ErrorCodeText(-1), L"Unknown Error");
    EXPECT_EQ(ErrorCodeDefaultText(26), L"File could not be opened");
    EXPECT_EQ(ErrorCodeDefaultText(40), L"Unknown error");
    EXPECT_EQ(ErrorCodeDefaultText(-1), L"Unknown error");

    LoadLanguage(L"[InterfaceError]\r\nFileDescriptor=Soubor nelze otevrit\r\n");
    // A translation changes ErrorCodeText, while ErrorCodeDefaultText keeps the built-in English.
    EXPECT_EQ(ErrorCodeText(26), L"Soubor nelze otevrit");
    EXPECT_EQ(ErrorCodeDefaultText(26), L"File could not be opened");
}

TEST_F(FmtStatus, DeviceErrors)
{
    struct Case {
        int code;
        const wchar_t* expected;
    };
    // 3 and -5, both below the setup error 4, share the second initialisation text, while 17 has
    // the first. 20 and 99 lie above the memory error 19 and are unknown.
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
    // The number is the distance from 0x80040200, the start of the range used for IDispatch
    // errors: 0x205 - 0x200 = 5.
    EXPECT_EQ(HResultText(0x80040205u), L"IDispatch error #5");
    EXPECT_EQ(HResultText(0x80001234u), L"Unknown error 0x80001234");
    // A Win32 code, plain or wrapped as a result code, has the system's text.
    const CString plain = HResultText(5);
    // The wording comes from the system and may depend on its language, so the checks compare
    // properties and equality instead of a literal.
    EXPECT_FALSE(plain.IsEmpty());
    EXPECT_EQ(plain.Find(L"Unknown error"), -1);
    // 0x80070005 is Win32 code 5 wrapped as a result code: facility 7 with the code in the low 16
    // bits.
    EXPECT_EQ(HResultText(0x80070005u), plain);
    // System messages usually end in a line break, which must be gone before the text is shown.
    EXPECT_NE(plain.Right(1), L"\n");
}

} // namespace
