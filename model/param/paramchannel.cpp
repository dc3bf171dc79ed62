/*
 * Implements the channel rows and the rule that keeps the channels of one measurement different
 * and on one board. The first channel built creates a MultiChannel and later ones join it through
 * firstChannel, so construction order sets a member's place in the group. A change runs through
 * the callback registered in the constructor, which may rewrite the other members' stored values
 * too. CheckTyped, by contrast, reports a bad stored group by throwing and repairs nothing.
 * Channels and groups are stored from 0; a channel is shown and saved from 1, a group is shown as
 * a letter but saved as its number.
 */
#include "model/param/paramchannel.h"

#include <algorithm>

#include "core/base/textconv.h"
#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

// The letter of a group: 'A' for 0.
CString group_letter(uint32_t group)
{
    return CString(std::wstring(1, static_cast<wchar_t>(L'A' + group)));
}

struct ChannelKindRow {
    ParamWord name;
    // A fixed key makes GetNameEx ignore the ordinal. Several kinds share a key: ChannelA,
    // FrespInput and ChannelX are all "channel_1".
    const wchar_t* settingsKey; // null: "channel_<ordinal>"
};

// Indexed by ChannelKind.
constexpr ChannelKindRow kChannelKinds[] = {
    {ParamWord::Channel, nullptr},          {ParamWord::ChannelA, L"channel_1"},
    {ParamWord::ChannelB, L"channel_2"},    {ParamWord::FrespInput, L"channel_1"},
    {ParamWord::FrespOutput, L"channel_2"}, {ParamWord::TresholdChannel, nullptr},
    {ParamWord::ChannelX, L"channel_1"},    {ParamWord::ChannelY, L"channel_2"},
    {ParamWord::ChannelZ, L"channel_3"},
};
// Taken from the table, so a row added at its end also widens the range that channel_kind accepts.
constexpr int32_t kChannelKindCount = static_cast<int32_t>(sizeof kChannelKinds / sizeof kChannelKinds[0]);

// Gives null for a kind outside the table, negative ones included. GetName then starts from an
// empty name and GetNameEx falls back to "channel".
const ChannelKindRow* channel_kind(int32_t kind)
{
    return kind >= 0 && kind < kChannelKindCount ? &kChannelKinds[kind] : nullptr;
}

} // namespace

// ---------------------------------------------------------------- group

CString& ParamDstGroup::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Group);
}

VariableList ParamDstGroup::GetAllowedValues() const
{
    return make_variable_range<uint32_t>(0, maxGroup);
}

CString& ParamDstGroup::ValueToText(CString& out, const uint32_t& value) const
{
    return out = group_letter(value);
}

CString& ParamDstGroup::GetValueTextEx(CString& out) const
{
    // Group 2 reads "C" on screen but is written as 2.
    return decimal_text(out, *dst);
}

void ParamDstGroup::CheckTyped(const uint32_t& value) const
{
    // The limit is inclusive and is reported as a letter: with maxGroup 1, a value of 2 throws
    // with "B" as the limit.
    if (value > maxGroup) {
        CString text;
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, maxGroup));
    }
}

// ---------------------------------------------------------------- all channels, number of channels

CString& ParamDstAllChannels::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::AllChannels);
}

CString& ParamDstAllChannels::ValueToText(CString& out, const bool& value) const
{
    return param_word_text(out, value ? ParamWord::AllChannelsYes : ParamWord::AllChannelsNo);
}

CString& ParamDstNumChannels::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::NumberOfChannels);
}

VariableList ParamDstNumChannels::GetAllowedValues() const
{
    return make_variable_range<uint32_t>(1, maxChannels);
}

void ParamDstNumChannels::CheckTyped(const uint32_t& value) const
{
    if (value > maxChannels) {
        CString text;
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, maxChannels));
    }
}

// ---------------------------------------------------------------- channel groups

uint32_t ParamDstChannel::MultiChannel::BoardOf(uint8_t channel) const
{
    // With 4 channels per board, channel 3 is on board 0 and channel 5 on board 1. The zero test
    // also prevents a division by zero.
    return channelsPerBoard != 0 ? channel / channelsPerBoard : 0;
}

// Works in three steps whose order matters: move the group, swap, store. Take members 0 and 1 with
// 4 per board. Setting the first to 1 needs no move, so the second gets 0 and the result is 1 and
// 0. Setting the first to 5 moves them to 4 and 5, then the second gets the freed 4 and the result
// is 5 and 4.
bool ParamDstChannel::MultiChannel::OnChange(uint8_t* channel, uint8_t value)
{
    const uint32_t board = BoardOf(value);
    const bool elsewhere = std::any_of(members.begin(), members.end(),
                                       [&](const uint8_t* member) { return BoardOf(*member) != board; });
    if (elsewhere) {
        // Members take consecutive channels from the start of the new board in order of
        // construction, dropping their earlier arrangement. With a board size of 0 this is not
        // reached, since BoardOf then gives 0 for every channel.
        for (std::size_t i = 0; i < members.size(); ++i)
            *members[i] = static_cast<uint8_t>(board * channelsPerBoard + i);
    }
    // Without a move this is the old channel, so the two swap.
    const uint8_t freed = *channel;
    // Must run before the new value is stored; otherwise the changed member would match as well
    // and be set back to the freed channel.
    for (uint8_t* member : members) {
        if (*member == value)
            *member = freed;
    }
    *channel = value;
    return true;
}

// Equal channels are looked for before boards are compared. With 4 per board, 2 and 2 throws
// ChannelsNotDifferent, while 3 and 4 throws ChannelsNotOnSameBoard although the numbers are
// neighbours.
void ParamDstChannel::MultiChannel::CheckGroup() const
{
    for (std::size_t i = 0; i < members.size(); ++i) {
        for (std::size_t j = i + 1; j < members.size(); ++j) {
            if (*members[i] == *members[j])
                throw Exceptions::ChannelsNotDifferent();
        }
    }
    // front() below needs at least one member.
    if (members.empty())
        return;
    const uint32_t board = BoardOf(*members.front());
    for (const uint8_t* member : members) {
        if (BoardOf(*member) != board)
            throw Exceptions::ChannelsNotOnSameBoard();
    }
}

// ---------------------------------------------------------------- channel

ParamDstChannel::ParamDstChannel(uint8_t* destination, const ChannelDescription& description,
                                 std::shared_ptr<ParamDstGroup> groupParam,
                                 std::shared_ptr<ParamDstTemplate<bool>> allChannelsParam,
                                 std::shared_ptr<ParamDstChannel> first,
                                 std::shared_ptr<ParamDstTemplate<uint32_t>> numChannelsParam,
                                 int32_t ordinalValue)
    : ParamDstTemplate<uint8_t>(destination), kind(description.kind), maxChannel(description.maxChannel),
      channelsPerBoard(description.channelsPerBoard), group(std::move(groupParam)),
      allChannels(std::move(allChannelsParam)), firstChannel(std::move(first)),
      numChannels(std::move(numChannelsParam)), ordinal(ordinalValue)
{
    // Follows the chain to the channel that started the group, so any channel of the group can be
    // passed as `first`. The description's channelsPerBoard has no effect on the group for a
    // channel that joins.
    if (firstChannel) {
        const ParamDstChannel* root = firstChannel.get();
        while (root->firstChannel)
            root = root->firstChannel.get();
        multiChannel = root->multiChannel;
    } else {
        multiChannel = std::make_shared<MultiChannel>(channelsPerBoard);
    }
    // The group must be set by now. The position gained here is the member's offset from the start
    // of the board when OnChange moves the group.
    multiChannel->Add(dst);
    // The group object is shared, so the callback keeps it alive; the
    // destinations belong to the record, which outlives the parameters.
    AddMayChangeCallback([group = multiChannel, channel = dst](const uint8_t& value, const uint8_t&) {
        return group->OnChange(channel, value);
    });
}

bool ParamDstChannel::IsVisible() const
{
    // With a single possible channel there is nothing to choose, but a stored channel other than 0
    // keeps the row in view.
    if (maxChannel == 0 && *dst == 0)
        return false;
    // A channel numbered 3 is hidden while the count is 2. Testing ordinal <= 0 first keeps a
    // negative ordinal from turning into a huge unsigned number in the cast.
    return !numChannels || ordinal <= 0 || numChannels->GetValue() >= static_cast<uint32_t>(ordinal);
}

bool ParamDstChannel::IsEditable() const
{
    // While "all channels" is on, the single choice is locked; its stored value is kept.
    return !(allChannels && allChannels->GetValue());
}

CString& ParamDstChannel::GetName(CString& out) const
{
    const ChannelKindRow* row = channel_kind(kind);
    out = row != nullptr ? param_word(row->name).GetText() : CString();
    // The ordinal appears only while more than one channel is in use, so the name changes with the
    // count. The settings key from GetNameEx does not depend on the count.
    if (numChannels && numChannels->GetValue() > 1 && ordinal != 0)
        out += CString(L" ") + CString(decimal_text(ordinal));
    return out;
}

CString& ParamDstChannel::GetNameEx(CString& out) const
{
    const ChannelKindRow* row = channel_kind(kind);
    if (row == nullptr)
        return out = L"channel";
    if (row->settingsKey != nullptr)
        return out = row->settingsKey;
    if (ordinal == 0)
        return out = L"channel";
    return out = CString(L"channel_") + CString(decimal_text(ordinal));
}

VariableList ParamDstChannel::GetAllowedValues() const
{
    return make_variable_range<uint8_t>(0, maxChannel);
}

CString& ParamDstChannel::ValueToText(CString& out, const uint8_t& value) const
{
    out = CString();
    // The letter follows the group's own visibility: group 0 and channel 2 give "A3" while the
    // group is shown and "3" otherwise.
    if (group && group->IsVisible())
        out = group_letter(group->GetValue());
    out += CString(decimal_text(static_cast<uint32_t>(value) + 1));
    return out;
}

uint8_t ParamDstChannel::TextToValue(const CString& text) const
{
    // Kept in 64 bits until the range is checked, so that "0", which becomes -1, and "257", which
    // becomes 256, are refused instead of wrapping in the cast. The tighter limit maxChannel is
    // left to CheckTyped.
    const int64_t shown = convert_text_or_invalid(this, [&] { return cstring_to_int(text); });
    const int64_t channel = shown - 1;
    if (channel < 0 || channel > 255)
        throw Exceptions::InvalidText(this);
    return static_cast<uint8_t>(channel);
}

CString& ParamDstChannel::GetValueTextEx(CString& out) const
{
    return decimal_text(out, static_cast<uint32_t>(*dst) + 1);
}

void ParamDstChannel::CheckTyped(const uint8_t& value) const
{
    // The group is checked when the stored value is checked; a change goes
    // through OnChange, which keeps the group consistent.
    if (value == *dst && multiChannel)
        multiChannel->CheckGroup();
    // Comes after the group check, so a stored channel that breaks both rules is reported as a
    // group error. The limit is shown from 1: maxChannel 3 reads as 4.
    if (value > maxChannel) {
        CString text;
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, maxChannel));
    }
}

// ---------------------------------------------------------------- recorder channel

ParamDstRecordChannel::ParamDstRecordChannel(bool* destination, const RecordChannelDescription& description,
                                             std::shared_ptr<ParamDstGroup> groupParam)
    : ParamDstBoolOnOff(destination), kind(description.kind), index(description.index),
      numbered(description.numbered), group(std::move(groupParam))
{
}

// Builds the name from left to right: the kind's word, then a space and the group letter, then the
// number directly behind it. Index 2 in a shown group 0 ends in "A3".
CString& ParamDstRecordChannel::GetName(CString& out) const
{
    switch (kind) {
    case RECORD_CHANNEL_AC:
        param_word_text(out, ParamWord::MenuSensorsAc);
        break;
    case RECORD_CHANNEL_DC:
        param_word_text(out, ParamWord::MenuSensorsDc);
        break;
    case RECORD_CHANNEL_SPEED:
        param_word_text(out, ParamWord::Speed);
        break;
    // An unknown kind only empties the first part; the group letter and number are still added
    // below.
    default:
        out = CString();
        break;
    }
    if (group && group->IsVisible())
        out += CString(L" ") + group_letter(group->GetValue());
    if (numbered)
        out += CString(decimal_text(static_cast<uint32_t>(index) + 1));
    return out;
}

} // namespace k7700
