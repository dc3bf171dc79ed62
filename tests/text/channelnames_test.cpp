// Channel names and numbers under the instrument's module and board counts,
// the module offset and the multiplexer flag; tacho inputs and captions.

#include "core/base/datatype.h"
#include "tests/text/fmt_support.h"
#include "text/channelnames.h"
#include "text/settingstexts.h"
#include "text/triggertexts.h"

namespace
{

class FmtChannels : public fmttest::FmtSettings
{
  protected:
    // Sets all four fields on each call, so a test can change the set-up midway without keeping
    // any of them from the call before.
    void Instrument(int modules, int boards, uint8_t offset, bool multiplexed)
    {
        FormatSettings s;
        s.moduleCount = modules;
        s.boardCount = boards;
        s.moduleOffset = offset;
        s.dcAndTachoMultiplexed = multiplexed;
        Apply(s);
    }
};

// One instrument set-up and the names it gives.
struct NameCase {
    int modules, boards;
    uint8_t offset;
    bool multiplexed;
    // Decides which of the two indexes below counts: the Modul kinds use both, the Global kinds
    // only the channel and Tacho only the module. The rows leave the unused index at 0.
    enum Kind { Modul, ModulShort, ModulDc, ModulDcShort, Global, GlobalDc, Tacho } kind;
    int channel, module;
    const wchar_t* expected;
};

// Calls the one name function that belongs to the row's kind, which lets a single table and a
// single loop cover all seven.
CString NameOf(const NameCase& c)
{
    switch (c.kind) {
    case NameCase::Modul:
        return ModulChannelName(c.channel, c.module);
    case NameCase::ModulShort:
        return ModulChannelShortName(c.channel, c.module);
    case NameCase::ModulDc:
        return ModulDcChannelName(c.channel, c.module);
    case NameCase::ModulDcShort:
        return ModulDcChannelShortName(c.channel, c.module);
    case NameCase::Global:
        return ChannelName(c.channel);
    case NameCase::GlobalDc:
        return DcChannelName(c.channel);
    case NameCase::Tacho:
        return TachoInputName(c.module);
    }
    // Each Kind returns inside the switch, so only a value outside the enum gets here.
    return {};
}

// Indexes count from 0 and names from 1, with four channels to a module. Module 1, channel 0 gives
// 1 * 4 + 0 + 1 = 5 and the letter B, so "AC B5"; a module offset of 1 moves global channel 0 to
// the same number. A letter appears only when the count that applies is not one. For DC that count
// is the boards, or the modules when multiplexed, which is why two modules with one board give "DC
// 5" and one module with two boards gives "DC B5".
const NameCase kNames[] = {
    // One module: no letter; the module-local form has no blank.
    {1, 1, 0, false, NameCase::Global, 0, 0, L"AC 1"},
    {1, 1, 0, false, NameCase::Modul, 0, 0, L"AC1"},
    {1, 1, 0, false, NameCase::ModulShort, 2, 0, L"3"},
    // Two modules: numbers count on, letters name the module.
    {2, 2, 0, false, NameCase::Global, 4, 0, L"AC B5"},
    {2, 2, 0, false, NameCase::Global, 5, 0, L"AC B6"},
    {2, 2, 0, false, NameCase::Modul, 0, 1, L"AC B5"},
    {2, 2, 0, false, NameCase::ModulShort, 3, 0, L"A4"},
    // The offset shifts numbers and letters.
    {1, 1, 1, false, NameCase::Global, 0, 0, L"AC 5"},
    {1, 1, 1, false, NameCase::Modul, 0, 0, L"AC5"},
    {2, 2, 1, false, NameCase::Global, 0, 0, L"AC B5"},
    {2, 2, 1, false, NameCase::Modul, 0, 0, L"AC B5"},
    // DC names count the boards unless DC and tacho inputs are multiplexed;
    // the one-module form ignores the module index.
    {2, 1, 0, false, NameCase::ModulDc, 0, 1, L"DC1"},
    {2, 1, 0, true, NameCase::ModulDc, 0, 1, L"DC B5"},
    {2, 1, 0, true, NameCase::ModulDcShort, 1, 1, L"B6"},
    {2, 1, 0, false, NameCase::GlobalDc, 4, 0, L"DC 5"},
    {1, 2, 0, false, NameCase::GlobalDc, 4, 0, L"DC B5"},
    // A negative count is many (compared unsigned).
    {-1, 1, 0, false, NameCase::Global, 0, 0, L"AC A1"},
    // Tacho inputs: one per module (or board), by number or by letter.
    {2, 2, 0, false, NameCase::Tacho, 0, 1, L"Tacho / External B"},
    {1, 1, 0, false, NameCase::Tacho, 0, 1, L"Tacho / External 2"},
    {2, 1, 0, false, NameCase::Tacho, 0, 1, L"Tacho / External 2"},
    {2, 1, 0, true, NameCase::Tacho, 0, 1, L"Tacho / External B"},
    {1, 1, 2, false, NameCase::Tacho, 0, 0, L"Tacho / External 3"},
};

TEST_F(FmtChannels, NamesFollowModulesBoardsAndOffset)
{
    for (const NameCase& c : kNames) {
        Instrument(c.modules, c.boards, c.offset, c.multiplexed);
        // A mismatch does not end the loop, so the printed fields are what tells the failing row.
        // The offset is cast because a uint8_t would print as a character.
        EXPECT_EQ(NameOf(c), c.expected)
            << "modules " << c.modules << " boards " << c.boards << " offset " << int(c.offset) << " kind "
            << c.kind << " channel " << c.channel << " module " << c.module;
    }
}

TEST_F(FmtChannels, IntoFormsReplaceTheCallersText)
{
    Instrument(2, 2, 0, false);
    // Starting from other text shows that the result is neither appended nor left out. The second
    // call reuses the same string, so the "AC B5" of the first must vanish too.
    CString out = L"old";
    ModulChannelName(out, 0, 1);
    EXPECT_EQ(out, L"AC B5");
    ChannelName(out, 0);
    EXPECT_EQ(out, L"AC A1");
}

TEST_F(FmtChannels, NumberTextsArePaddedAndOffset)
{
    const uint8_t c0 = 0, c3 = 3;
    EXPECT_EQ(ChannelNumberText(&c3, 2), L"04");
    EXPECT_EQ(DcChannelNumberText(&c0, 3), L"001");
    EXPECT_EQ(TachoChannelNumberText(&c0, 2), L"01");
    EXPECT_EQ(ChannelNumberText(nullptr, 2), L"???");
    // One module of offset shifts each kind by its own number of inputs per module. Index 0
    // becomes 0 + 8 + 1 = 9 for binary inputs, 0 + 4 + 1 = 5 for channels and 0 + 1 + 1 = 2 for
    // tacho inputs.
    Instrument(1, 1, 1, false);
    EXPECT_EQ(BinaryInputNumberText(&c0, 1), L"9");
    EXPECT_EQ(ChannelNumberText(&c0, 1), L"5");
    EXPECT_EQ(TachoChannelNumberText(&c0, 1), L"2");
}

TEST_F(FmtChannels, TypedNumbersFollowTheKindOfInput)
{
    const uint8_t c1 = 1;
    Instrument(1, 1, 1, false);
    struct Case {
        int type;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {k7700::DT_BINARY_INPUT, L"10"},    {k7700::DT_SPEED, L"03"}, {k7700::DT_DC, L"06"},
        {k7700::DT_CENTER_LINE, L"06"},     {k7700::DT_SPEC, L"06"},  {k7700::DT_WIDEBAND, L"06"},
        {k7700::DT_IR_TEMPERATURE, L"???"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedChannelNumberText(&c1, c.type, 2), c.expected) << c.type;
}

TEST_F(FmtChannels, MeasurementChannelsAndOffSwitch)
{
    const uint8_t c0 = 0, c1 = 1;
    EXPECT_EQ(MeasChannelsText(&c0, &c1, k7700::DT_ORBIT, 2, L"-"), L"01-02");
    EXPECT_EQ(MeasChannelsText(&c0, nullptr, k7700::DT_SPEC, 2, L"-"), L"01");
    EXPECT_EQ(MeasChannelsText(nullptr, &c1, k7700::DT_ORBIT, 2, L"-"), L"");
    // Density and min/max take the type passed second, while a spectrum keeps its own.
    EXPECT_EQ(EffectiveDataType(k7700::DT_DENSITY, k7700::DT_DC), k7700::DT_DC);
    EXPECT_EQ(EffectiveDataType(k7700::DT_MIN_MAX, k7700::DT_SPEED), k7700::DT_SPEED);
    EXPECT_EQ(EffectiveDataType(k7700::DT_SPEC, k7700::DT_DC), k7700::DT_SPEC);

    const int32_t off = -1, two = 2;
    EXPECT_EQ(ChannelOrOffText(&off), L"off");
    EXPECT_EQ(ChannelOrOffText(&two), L"3");
    EXPECT_EQ(ChannelOrOffText(nullptr), L"???");
    EXPECT_EQ(LetterText(2), L"C");
}

TEST_F(FmtChannels, GapChannelsAndBoardLettersCarryTheOffset)
{
    Instrument(1, 1, 1, false);
    // 255 marks an undefined gap channel and must be caught before the offset is added; a real
    // index 2 becomes 2 + 4 + 1 = 7.
    const uint8_t two = 2, undef = 255;
    EXPECT_EQ(DcGapChannelText(&two), L"7");
    EXPECT_EQ(DcGapChannelText(&undef), L"undef");
    // Back to no offset, so board index 1 is simply the second letter.
    Instrument(1, 1, 0, false);
    const uint16_t board = 1;
    EXPECT_EQ(BoardLetterText(&board), L"B");
    EXPECT_EQ(BoardLetterText(nullptr), L"???");
}

TEST_F(FmtChannels, CaptionsFollowTheMeasurementType)
{
    struct Case {
        int type;
        bool twoChannels;
        const wchar_t* first;
        const wchar_t* second;
    };
    // The first caption depends on the type and on the two-channel flag: a spectrum changes with
    // the flag, an orbit is "Channel A" even without it, and an overall value stays "Channel" even
    // with it. The second caption takes no flag, so it reads "Channel B" even where the first is
    // plain "Channel".
    const Case cases[] = {
        {k7700::DT_ORBIT, false, L"Channel A", L"Channel B"},
        {k7700::DT_PHASE_SHIFT, false, L"Channel A", L"Channel B"},
        {k7700::DT_SPEC, false, L"Channel", L"Channel B"},
        {k7700::DT_SPEC, true, L"Channel A", L"Channel B"},
        {k7700::DT_ORDER_SPECTRUM, true, L"Channel A", L"Channel B"},
        {k7700::DT_FRESP, false, L"Input", L"Output"},
        {k7700::DT_MCSA, false, L"Phase 1", L"Phase 2"},
        {k7700::DT_WIDEBAND, true, L"Channel", L"Channel B"},
    };
    for (const Case& c : cases) {
        CString first, second;
        FirstChannelCaption(first, c.type, c.twoChannels);
        SecondChannelCaption(second, c.type);
        EXPECT_EQ(first, c.first) << c.type;
        EXPECT_EQ(second, c.second) << c.type;
    }
    // A type with no third channel leaves the caller's text as it was, so a caller that reuses a
    // string must clear it first.
    CString third = L"kept";
    ThirdChannelCaption(third, k7700::DT_SPEC);
    EXPECT_EQ(third, L"kept");
    ThirdChannelCaption(third, k7700::DT_MCSA);
    EXPECT_EQ(third, L"Phase 3");
}

} // namespace
