// Channel parameters: the channel group that swaps channels and moves to one
// board, the checks of a stored group, and the texts of channels, groups and
// recorder channels.

#include "model/param/paramchannel.h"
#include "tests/model/param/param_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace k7700;
using namespace param2test;

// The channels of one measurement over one record.
struct Channels {
    // Parameters point straight at these elements, so the vector must not grow or be reassigned
    // once the constructor has run. Copying a Channels would leave the copy's parameters editing
    // the original's numbers.
    std::vector<uint8_t> numbers;
    std::vector<std::shared_ptr<ParamDstChannel>> params;

    Channels(std::vector<uint8_t> initial, uint8_t maxChannel, uint8_t perBoard) : numbers(std::move(initial))
    {
        params.reserve(numbers.size());
        // Links each channel to the one before it, so channel 3 reaches channel 1 through channel
        // 2. The first gets null, as params.back() on an empty vector is undefined.
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const ChannelDescription description{static_cast<int32_t>(CHANNEL_KIND_A + i), maxChannel,
                                                 perBoard};
            params.push_back(std::make_shared<ParamDstChannel>(&numbers[i], description, nullptr, nullptr,
                                                               i == 0 ? nullptr : params.back(), nullptr,
                                                               static_cast<int32_t>(i + 1)));
        }
    }
};

// Sets one channel of a fresh group and compares every number afterwards, because an edit may
// change channels that were not touched. A maximum of 15 with 4 per board gives boards 0 to 3.
TEST(Param2ChannelGroupTest, ChannelsSwapAndMoveToOneBoard)
{
    struct Case {
        std::vector<uint8_t> start;
        // Zero stands for no board size, and then the group is not divided into boards.
        uint8_t perBoard;
        std::size_t which;
        uint8_t value;
        std::vector<uint8_t> expected;
    };
    // A channel's board is its number divided by perBoard: 5 / 4 = 1, which holds 4 to 7. In the
    // fourth row the group goes from {0, 1} to {4, 5}; the first channel then wants 5, which the
    // second holds, so the second ends on 4.
    const Case cases[] = {
        {{0, 1}, 4, 1, 0, {1, 0}},        // swap
        {{0, 1}, 4, 0, 3, {3, 1}},        // a free channel on the same board
        {{0, 1}, 4, 1, 5, {4, 5}},        // onto board 1: the group moves first
        {{0, 1}, 4, 0, 5, {5, 4}},        // ... then the swap rule applies
        {{4, 6}, 4, 1, 2, {0, 2}},        // back to board 0
        {{0, 1, 2}, 4, 2, 0, {2, 1, 0}},  // three channels
        {{0, 1, 2}, 4, 0, 9, {9, 8, 10}}, // three onto board 2
        {{0, 7}, 0, 1, 0, {7, 0}},        // no board size: one board, swaps only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.which << " -> " << int(c.value));
        Channels group(c.start, 15, c.perBoard);
        group.params[c.which]->SetTyped(c.value);
        EXPECT_EQ(group.numbers, c.expected);
        // Whatever the edit did, the outcome has to be a group that the check of stored values
        // accepts.
        EXPECT_EQ(refusal_of([&] { group.params[0]->CheckCurrent(); }), Refusal::None);
    }
}

// Stored numbers come in unchecked, so a group may break the rules until CheckCurrent finds it.
// With 4 per board, 1 / 4 = 0 and 6 / 4 = 1 are different boards, while 1 and 3 share board 0.
TEST(Param2ChannelGroupTest, AStoredGroupIsCheckedWhenTheCurrentValueIs)
{
    struct Case {
        std::vector<uint8_t> stored;
        Refusal refusal;
    };
    const Case cases[] = {
        {{2, 2}, Refusal::ChannelsNotDifferent},
        {{1, 6}, Refusal::ChannelsNotOnSameBoard},
        {{1, 3}, Refusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.stored[0]) << " " << int(c.stored[1]));
        Channels group(c.stored, 7, 4);
        EXPECT_EQ(refusal_of([&] { group.params[1]->CheckCurrent(); }), c.refusal);
        // A new value is not checked against the group: setting it repairs it.
        EXPECT_EQ(refusal_of([&] { group.params[1]->CheckTyped(0); }), Refusal::None);
    }
    Channels damaged({1, 6}, 7, 4);
    damaged.params[1]->Repair();
    // Corrected to the default 0: the group moves to board 0 (0, 1), then the
    // first channel gives 0 up and takes the corrected channel's 1.
    EXPECT_EQ(damaged.numbers, (std::vector<uint8_t>{1, 0}));
    // Repairing the second channel is enough to leave the first one valid too.
    EXPECT_EQ(refusal_of([&] { damaged.params[0]->CheckCurrent(); }), Refusal::None);
}

TEST(Param2ChannelTest, RangeTextsAndVisibility)
{
    uint8_t channel = 0;
    ParamDstChannel p(&channel, ChannelDescription{CHANNEL_KIND_CHANNEL, 3, 4}, nullptr, nullptr, nullptr,
                      nullptr, 0);

    // Values count from 0 and texts from 1. With a maximum of 3 the value 4 is the first one
    // refused, and the limit "4" is the text of the allowed value 3, not the refused number.
    const Outcome out = outcome_of([&] { p.CheckTyped(4); });
    EXPECT_EQ(out.refusal, Refusal::MustBeLessOrEq);
    EXPECT_EQ(out.limit, L"4");
    EXPECT_EQ(list_values<uint8_t>(p.GetAllowedValues(), 255), (std::vector<uint8_t>{0, 1, 2, 3}));

    struct TextCase {
        const wchar_t* text;
        Refusal refusal;
        uint8_t value;
    };
    // Conversion alone does not apply the maximum of 3: "256" becomes 255, the largest uint8_t.
    // The texts "0" and "257" would give -1 and 256, which do not fit.
    const TextCase texts[] = {
        {L"1", Refusal::None, 0},          {L"256", Refusal::None, 255},     {L"0", Refusal::InvalidText, 0},
        {L"257", Refusal::InvalidText, 0}, {L"A1", Refusal::InvalidText, 0},
    };
    for (const TextCase& t : texts) {
        SCOPED_TRACE(testing::Message() << t.text);
        // Stays 0 when the conversion is refused, which is what the refused rows expect.
        uint8_t value = 0;
        EXPECT_EQ(refusal_of([&] { value = p.TextToValue(CString(t.text)); }), t.refusal);
        EXPECT_EQ(value, t.value);
    }

    // A maximum of 0 leaves channel 0 as the sole choice, so the parameter hides itself. Ordinal 0
    // keeps a number out of the settings key.
    uint8_t lone = 0;
    ParamDstChannel single(&lone, ChannelDescription{CHANNEL_KIND_CHANNEL, 0, 4}, nullptr, nullptr, nullptr,
                           nullptr, 0);
    EXPECT_FALSE(single.IsVisible());
    EXPECT_EQ(settings_key(single), L"channel");
    EXPECT_EQ(key_of(single), L"ch");
}

TEST(Param2ChannelTest, NamesFollowTheNumberOfChannelsAndTheGroup)
{
    // The parameters hold pointers to these locals, so a direct write further down changes what
    // they report without any call.
    uint32_t count = 1;
    uint32_t groupValue = 0;
    bool all = false;
    uint8_t first = 0;
    uint8_t second = 1;
    auto numChannels = std::make_shared<ParamDstNumChannels>(&count, 4);
    auto group = std::make_shared<ParamDstGroup>(&groupValue, 3);
    auto allChannels = std::make_shared<ParamDstAllChannels>(&all);
    auto ch1 = std::make_shared<ParamDstChannel>(&first, ChannelDescription{CHANNEL_KIND_CHANNEL, 7, 4},
                                                 group, allChannels, nullptr, numChannels, 1);
    ParamDstChannel ch2(&second, ChannelDescription{CHANNEL_KIND_CHANNEL, 7, 4}, group, allChannels, ch1,
                        numChannels, 2);

    // The name leaves the number out while the count is 1, even though this channel's ordinal is
    // 2.
    EXPECT_EQ(name_of(ch2), L"Channel");
    EXPECT_FALSE(ch2.IsVisible()) << "the second channel while there is one";
    numChannels->SetTyped(2);
    EXPECT_EQ(name_of(ch2), L"Channel 2");
    EXPECT_TRUE(ch2.IsVisible());
    EXPECT_EQ(settings_key(ch2), L"channel_2");

    // Group value 2 is the third letter, C, and second still holds 1, shown as 2, hence C2.
    groupValue = 2;
    EXPECT_EQ(value_text(ch2), L"C2");
    EXPECT_EQ(settings_text(ch2), L"2") << "no group letter in the settings store";
    // The settings text counts from 1 as well, so "3" is stored as 2.
    ch2.SetTextEx2(CString(L"3"));
    EXPECT_EQ(second, 2);

    EXPECT_TRUE(ch2.IsEditable());
    all = true;
    EXPECT_FALSE(ch2.IsEditable());
}

// With no count or group present, the kind picks the name and the ordinal the key. The unknown
// kind 9 loses both: its name is empty and its key has no number in spite of ordinal 1.
TEST(Param2ChannelTest, KindsNameTheChannelAndItsSettingsKey)
{
    struct Case {
        int32_t kind;
        int32_t ordinal;
        const wchar_t* name;
        const wchar_t* key;
    };
    const Case cases[] = {
        {CHANNEL_KIND_CHANNEL, 3, L"Channel", L"channel_3"},
        {CHANNEL_KIND_A, 1, L"Channel A", L"channel_1"},
        {CHANNEL_KIND_B, 2, L"Channel B", L"channel_2"},
        {CHANNEL_KIND_FRESP_INPUT, 1, L"Input", L"channel_1"},
        {CHANNEL_KIND_FRESP_OUTPUT, 2, L"Output", L"channel_2"},
        {CHANNEL_KIND_TRESHOLD, 0, L"Ampl Trig Channel", L"channel"},
        {CHANNEL_KIND_Z, 3, L"Channel Z", L"channel_3"},
        {9, 1, L"", L"channel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        uint8_t channel = 0;
        ParamDstChannel p(&channel, ChannelDescription{c.kind, 7, 4}, nullptr, nullptr, nullptr, nullptr,
                          c.ordinal);
        EXPECT_EQ(name_of(p), c.name);
        EXPECT_EQ(settings_key(p), c.key);
    }
}

TEST(Param2ChannelTest, GroupsCountsAndRecorderChannels)
{
    uint32_t groupValue = 0;
    auto hidden = std::make_shared<ParamDstGroup>(&groupValue, 0);
    EXPECT_FALSE(hidden->IsVisible());
    // A maximum of 0 offers a single group and hides the parameter, but a stored value beyond that
    // maximum brings it back into view.
    groupValue = 2;
    EXPECT_TRUE(hidden->IsVisible());
    EXPECT_EQ(value_text(*hidden), L"C");
    EXPECT_EQ(settings_text(*hidden), L"2");
    const Outcome out = outcome_of([&] { hidden->CheckTyped(1); });
    EXPECT_EQ(out.refusal, Refusal::MustBeLessOrEq);
    // The limit is worded like a value, so the maximum 0 reads A.
    EXPECT_EQ(out.limit, L"A");

    uint32_t count = 1;
    ParamDstNumChannels channels(&count, 3);
    // Counts start at 1, so a maximum of 3 gives three entries and 0 is not among them.
    EXPECT_EQ(list_values<uint32_t>(channels.GetAllowedValues(), 0), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(refusal_of([&] { channels.CheckTyped(4); }), Refusal::MustBeLessOrEq);
    EXPECT_EQ(settings_key(channels), L"number_of_channels");

    bool on = false;
    uint32_t board = 1;
    auto shown = std::make_shared<ParamDstGroup>(&board, 3);
    // Group 1 gives the letter B and channel 2 the number 3. Without a group the number follows
    // the kind directly, as in DC1, and with the last setting false no number appears.
    EXPECT_EQ(name_of(ParamDstRecordChannel(&on, {RECORD_CHANNEL_AC, 2, true}, shown)), L"AC B3");
    EXPECT_EQ(name_of(ParamDstRecordChannel(&on, {RECORD_CHANNEL_DC, 0, true}, nullptr)), L"DC1");
    EXPECT_EQ(name_of(ParamDstRecordChannel(&on, {RECORD_CHANNEL_SPEED, 0, false}, nullptr)), L"Speed");
}

} // namespace
