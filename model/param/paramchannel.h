#pragma once
// Which input channels a measurement uses and how they are grouped on the
// measurement boards: a channel choice, the switch "all channels", the
// number of channels, the on/off switch of one recorder channel and the
// board group.
//
// The channel parameters of one measurement share a MultiChannel: changing
// one channel onto another's number swaps the two, and choosing a channel on
// another board moves the whole group onto that board, so the group stays on
// one board with different channels.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/param/paramnumeric.h"

namespace k7700
{

// The board group; 0 is A.
class ParamDstGroup : public ParamDstUInt32Common
{
  public:
    ParamDstGroup(uint32_t* destination, uint32_t maxGroupValue)
        : ParamDstUInt32Common(destination), maxGroup(maxGroupValue)
    {
    }

    bool IsVisible() const override { return maxGroup != 0 || *dst != 0; }
    CString& GetName(CString& out) const override;
    uint32_t GetDefault() const override { return 0; }
    VariableList GetAllowedValues() const override;                           // 0 to maxGroup
    CString& ValueToText(CString& out, const uint32_t& value) const override; // the letter
    // The number, for the settings store.
    CString& GetValueTextEx(CString& out) const override;
    void CheckTyped(const uint32_t& value) const override;

  protected:
    uint32_t maxGroup;
};

class ParamDstAllChannels : public ParamDstBoolYesNo
{
  public:
    using ParamDstBoolYesNo::ParamDstBoolYesNo;
    CString& GetName(CString& out) const override;
    // The all-channels choice's own yes and no.
    CString& ValueToText(CString& out, const bool& value) const override;
    bool GetDefault() const override { return false; }
};

class ParamDstNumChannels : public ParamDstUInt32Common
{
  public:
    ParamDstNumChannels(uint32_t* destination, uint32_t maxChannelsValue)
        : ParamDstUInt32Common(destination), maxChannels(maxChannelsValue)
    {
    }

    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override { return out = L"number_of_channels"; }
    uint32_t GetDefault() const override { return 1; }
    VariableList GetAllowedValues() const override; // 1 to maxChannels
    void CheckTyped(const uint32_t& value) const override;

  protected:
    uint32_t maxChannels;
};

// Which channel of the measurement a channel parameter is; it decides the
// name and the settings key.
enum ChannelKind : int32_t {
    CHANNEL_KIND_CHANNEL = 0,
    CHANNEL_KIND_A = 1,
    CHANNEL_KIND_B = 2,
    CHANNEL_KIND_FRESP_INPUT = 3,
    CHANNEL_KIND_FRESP_OUTPUT = 4,
    CHANNEL_KIND_TRESHOLD = 5,
    CHANNEL_KIND_X = 6,
    CHANNEL_KIND_Y = 7,
    CHANNEL_KIND_Z = 8,
};

struct ChannelDescription {
    int32_t kind = CHANNEL_KIND_CHANNEL;
    uint8_t maxChannel = 0;       // the channel count less one
    uint8_t channelsPerBoard = 4; // used when this channel starts a group
};

// A channel number, 0-based, shown from 1.
class ParamDstChannel : public ParamDstTemplate<uint8_t>
{
  public:
    // The channels of one measurement: the destinations of the member
    // parameters (fields of the owner's record), in order of construction.
    class MultiChannel
    {
      public:
        explicit MultiChannel(uint8_t perBoard) : channelsPerBoard(perBoard) {}

        void Add(uint8_t* channel) { members.push_back(channel); }
        // Runs before the new channel `value` of the member at `channel` is
        // stored: moves the group onto the new channel's board when a member
        // is elsewhere, swaps with a member that holds the new channel, then
        // stores it. Never vetoes.
        bool OnChange(uint8_t* channel, uint8_t value);

        // The checks of the stored group: throw ChannelsNotDifferent or
        // ChannelsNotOnSameBoard.
        void CheckGroup() const;

        const std::vector<uint8_t*>& GetMembers() const { return members; }
        uint8_t GetChannelsPerBoard() const { return channelsPerBoard; }

      private:
        // Board of a channel; a board size of 0 counts as one board.
        uint32_t BoardOf(uint8_t channel) const;

        std::vector<uint8_t*> members;
        uint8_t channelsPerBoard;
    };

    // `firstChannel` (may be null): the first channel of the same
    // measurement, whose group this channel joins; without it the channel
    // starts a group of its own. `ordinal`: 1-based position among the
    // measurement's channels, 0 when not numbered.
    ParamDstChannel(uint8_t* destination, const ChannelDescription& description,
                    std::shared_ptr<ParamDstGroup> group, std::shared_ptr<ParamDstTemplate<bool>> allChannels,
                    std::shared_ptr<ParamDstChannel> firstChannel,
                    std::shared_ptr<ParamDstTemplate<uint32_t>> numChannels, int32_t ordinal);

    bool IsVisible() const override;
    bool IsEditable() const override;
    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"ch"; }
    CString& GetNameEx(CString& out) const override;
    VariableList GetAllowedValues() const override; // 0 to maxChannel
    // "A3": the group's letter while the group is shown, then the channel
    // from 1.
    CString& ValueToText(CString& out, const uint8_t& value) const override;
    uint8_t TextToValue(const CString& text) const override;
    // The channel from 1 without a group letter, for the settings store.
    CString& GetValueTextEx(CString& out) const override;
    uint8_t GetDefault() const override { return 0; }
    void CheckTyped(const uint8_t& value) const override;

    const std::shared_ptr<MultiChannel>& GetMultiChannel() const { return multiChannel; }

  protected:
    int32_t kind;
    uint8_t maxChannel;
    uint8_t channelsPerBoard;
    std::shared_ptr<ParamDstGroup> group;
    std::shared_ptr<ParamDstTemplate<bool>> allChannels;
    std::shared_ptr<ParamDstChannel> firstChannel;
    std::shared_ptr<MultiChannel> multiChannel;
    std::shared_ptr<ParamDstTemplate<uint32_t>> numChannels;
    int32_t ordinal;
};

// One channel of the recorder, on or off.
enum RecordChannelKind : int32_t {
    RECORD_CHANNEL_AC = 0,
    RECORD_CHANNEL_DC = 1,
    RECORD_CHANNEL_SPEED = 2,
};

struct RecordChannelDescription {
    int32_t kind = RECORD_CHANNEL_AC;
    uint8_t index = 0;
    bool numbered = false;
};

class ParamDstRecordChannel : public ParamDstBoolOnOff
{
  public:
    ParamDstRecordChannel(bool* destination, const RecordChannelDescription& description,
                          std::shared_ptr<ParamDstGroup> group);

    // "AC A3": the kind, the group's letter while shown, the channel from 1
    // when numbered.
    CString& GetName(CString& out) const override;
    bool GetDefault() const override { return false; }

  protected:
    int32_t kind;
    uint8_t index;
    bool numbered;
    std::shared_ptr<ParamDstGroup> group;
};

} // namespace k7700
