/*
 * Puts error codes and status words into display text. Single codes are checked against a range or
 * a few fixed values and fall back to a general text. Status words are matched against tables
 * whose order is the order of importance: MeasStatusText stops at the first matching line,
 * FlagListText goes through all of them, and both write a line with AppendStatusLine. MeasStatus
 * works apart from these, gathering bits and channels through Add and choosing one line from a
 * table of its own in GetText. HResultText asks the system for a message before it makes up one
 * itself.
 */
#include "text/errortexts.h"

#include <iterator>

#include "platform/sys/winerror.h"
#include "text/formatdetail.h"
#include "text/langstore.h"
#include "text/langtexts.h"
#include "text/numberformat.h"

using fmtdetail::TextFn;

namespace
{

// Codes 0 to 33 are looked up. A code added to the InterfaceError section reads as Unknown until
// this count grows with it.
constexpr uint32_t kErrorCodeCount = 34;

} // namespace

void ErrorCodeText(CString& out, int32_t code)
{
    // The cast turns negative codes into very large numbers, -1 into 4294967295, so one comparison
    // refuses both ends of the range.
    if (static_cast<uint32_t>(code) < kErrorCodeCount)
        out = lang::text_at(lang::SectionId::InterfaceError, code);
    else
        out = lang::InterfaceError::Unknown();
}

CString ErrorCodeText(int32_t code)
{
    CString text;
    ErrorCodeText(text, code);
    return text;
}

void ErrorCodeDefaultText(CString& out, int32_t code)
{
    const lang::LanguageSection& section = lang::builtin_section(lang::SectionId::InterfaceError);
    const auto index = static_cast<uint32_t>(code);
    // The limit here is the section's own entry count, not kErrorCodeCount. It must be tested
    // before Entry(index) is read; an entry with an empty default text is treated like a missing
    // one.
    if (index < section.EntryCount() && !section.Entry(index).Default().empty())
        out = section.Entry(index).Default();
    else
        out = L"Unknown error";
}

CString ErrorCodeDefaultText(int32_t code)
{
    CString text;
    ErrorCodeDefaultText(text, code);
    return text;
}

namespace
{

// The per-channel bits of the first to fourth channel of a result.
constexpr uint32_t kSensorFaultBits[4] = {0x4, 0x8, 0x20, 0x4000000};
// The bits of the four positions are not evenly spaced, so they are listed rather than shifted:
// 0x10 is the third position, 0x2000000 the fourth.
constexpr uint32_t kOverloadBits[4] = {0x1, 0x2, 0x10, 0x2000000};

// A line applies when at least one bit of its mask is set. Where channelBits is given, the mask
// must be the union of those four bits, otherwise a fault on one position would not select the
// line.
struct StatusLine {
    uint32_t mask;
    TextFn text;
    const uint32_t* channelBits; // the bits by channel position, or null
};

// In the order of importance: the first line whose bits are set decides.
const StatusLine kStatusLines[] = {
    {0x8000, &lang::Error::Stream, nullptr},
    {0x2000, &lang::Error::NotAvailable, nullptr},
    {0x10000, &lang::Error::EndOfRec, nullptr},
    {0x4 | 0x8 | 0x20 | 0x4000000, &lang::Error::Icp, kSensorFaultBits},
    {0x1 | 0x2 | 0x10 | 0x2000000, &lang::Error::Overload, kOverloadBits},
    {0x100, &lang::Error::HiSpeed, nullptr},
    {0x80, &lang::Error::LoSpeed, nullptr},
    {0x1000, &lang::Error::LineFreqError, nullptr},
    {0x4000, &lang::Error::UnstableLineFreq, nullptr},
    {0x200, &lang::Error::UnstableAmplitude, nullptr},
    {0x400, &lang::Error::UnstablePhase, nullptr},
    {0x800, &lang::Error::UnstableSpeed, nullptr},
    {0x20000, &lang::Error::MachineNotRunning, nullptr},
    {0x40000, &lang::Error::ConditionNotMet, nullptr},
    {0x200000, &lang::Error::SpeedConditionNotMet, nullptr},
    {0x80000, &lang::Error::NoTrig, nullptr},
    {0x400000, &lang::Error::ControllCellError, nullptr},
};

} // namespace

namespace
{

// The line's text with the channels whose bits are set.
void AppendStatusLine(CString& out, const StatusLine& line, uint32_t status,
                      const std::vector<uint8_t>* channels)
{
    out += line.text();
    if (line.channelBits == nullptr || channels == nullptr)
        return;
    // The first channel follows a blank, later ones a comma. With sensor-fault bits 0x4 and 0x20
    // and channels {0, 1, 4}, positions 0 and 2 match and " 1, 5" is added.
    const wchar_t* separator = L" ";
    // Stops at the shorter of the four bits and the channel list, so a set bit beyond the end of
    // the list adds no number.
    for (size_t i = 0; i < 4 && i < channels->size(); ++i) {
        if ((status & line.channelBits[i]) == 0)
            continue;
        out.AppendFormat(L"%s%d", separator, (*channels)[i] + 1);
        separator = L", ";
    }
}

} // namespace

void MeasStatusText(CString& out, uint32_t status, const std::vector<uint8_t>* channels)
{
    // AppendStatusLine only appends, so old content has to go first.
    out.Empty();
    if (status == 0)
        return;
    // A status of 0x8001 gives the stream text alone; the overload in bit 0x1 is not mentioned.
    for (const StatusLine& line : kStatusLines) {
        if ((status & line.mask) == 0)
            continue;
        AppendStatusLine(out, line, status, channels);
        return;
    }
    // Reached when the word is not 0 but matches no line, for example 0x40.
    out = MissingValueText();
}

CString FlagListText(uint32_t status, const std::vector<uint8_t>* channels)
{
    CString out;
    // Bits without a line add nothing, so 0x40 gives an empty text here. 0x180 gives the
    // high-speed text before the low-speed one, following the table and not the bit values.
    for (const StatusLine& line : kStatusLines) {
        if ((status & line.mask) == 0)
            continue;
        if (!out.IsEmpty())
            out += L", ";
        AppendStatusLine(out, line, status, channels);
    }
    return out;
}

CString MeasStatusText(uint32_t status, const std::vector<uint8_t>* channels)
{
    CString text;
    MeasStatusText(text, status, channels);
    return text;
}

namespace
{

// Selects which of the two channel lists of MeasStatus GetText writes after the words.
enum class Channels { None, Icp, Overload };

struct MeasStatusLine {
    uint32_t mask;
    TextFn text;
    Channels channels;
};

// Add and the table below share these masks, so the bits that record a channel are the same ones
// that select the line naming it. They hold the same bits as kSensorFaultBits and kOverloadBits
// and have to change with them.
constexpr uint32_t kIcpMask = 0x4 | 0x8 | 0x20 | 0x4000000;
constexpr uint32_t kOverloadMask = 0x1 | 0x2 | 0x10 | 0x2000000;

// The balancer's order of importance, which differs from that of
// MeasStatusText: low speed before high speed, line frequency error last.
const MeasStatusLine kMeasStatusLines[] = {
    {0x8000, &lang::Error::Stream, Channels::None},
    {0x10000, &lang::Error::EndOfRec, Channels::None},
    {kIcpMask, &lang::Error::Icp, Channels::Icp},
    {kOverloadMask, &lang::Error::Overload, Channels::Overload},
    {0x80, &lang::Error::LoSpeed, Channels::None},
    {0x100, &lang::Error::HiSpeed, Channels::None},
    {0x4000, &lang::Error::UnstableLineFreq, Channels::None},
    {0x200, &lang::Error::UnstableAmplitude, Channels::None},
    {0x400, &lang::Error::UnstablePhase, Channels::None},
    {0x800, &lang::Error::UnstableSpeed, Channels::None},
    {0x1000, &lang::Error::LineFreqError, Channels::None},
};

// Keeps the order and any repeated channels of the list. The cast widens the byte before 1 is
// added, so 255 gives 256.
std::wstring ChannelList(const std::vector<uint8_t>& channels)
{
    std::wstring list;
    for (const uint8_t c : channels) {
        if (!list.empty())
            list += L", ";
        list += std::to_wstring(static_cast<int>(c) + 1);
    }
    return list;
}

} // namespace

void MeasStatus::Add(uint32_t bits, uint8_t channel)
{
    status |= bits;
    // Tests the bits of this call, not the collected status, so a channel is listed only for its
    // own faults. One call with 0x5 puts the channel in both lists, and a second call with the
    // same channel lists it again.
    if (bits & kIcpMask)
        icpChannels.push_back(channel);
    if (bits & kOverloadMask)
        overloadChannels.push_back(channel);
}

std::wstring MeasStatus::GetText() const
{
    // The channel numbers come from the lists filled by Add, not from the bits. Conditions that
    // have no line in this table, such as 0x2000, give an empty text even though status is not 0.
    for (const MeasStatusLine& line : kMeasStatusLines) {
        if ((status & line.mask) == 0)
            continue;
        std::wstring text = line.text();
        if (line.channels == Channels::Icp)
            text += L" " + ChannelList(icpChannels);
        else if (line.channels == Channels::Overload)
            text += L" " + ChannelList(overloadChannels);
        return text;
    }
    return {};
}

std::wstring BearingDbErrorText(int32_t code)
{
    static const TextFn kTexts[] = {
        &lang::BearingDatabaseError::E1, &lang::BearingDatabaseError::E2, &lang::BearingDatabaseError::E3,
        &lang::BearingDatabaseError::E4, &lang::BearingDatabaseError::E5, &lang::BearingDatabaseError::E6,
        &lang::BearingDatabaseError::E7, &lang::BearingDatabaseError::E8, &lang::BearingDatabaseError::E9,
    };
    // The range follows the table size, so a text added at the end becomes reachable without a
    // change here; an unknown code uses entry 0.
    const bool known = code >= 0 && code < static_cast<int32_t>(std::size(kTexts));
    return kTexts[known ? code : 0]();
}

void DeviceErrorText(CString& out, int32_t code)
{
    // The codes with their own text are tested before the general range. What is left below 20,
    // including 0, 18 and negative codes, gets the ending "(2)"; 17 alone gets "(1)".
    if (code == 4)
        out = lang::Error::SetupError();
    else if (code == 17)
        out.Format(L"%s (1)", lang::DeviceMsg::Init().c_str());
    else if (code == 19)
        out = lang::Error::Memory();
    else if (code >= 20)
        out = lang::Error::Unknown();
    else
        out.Format(L"%s (2)", lang::DeviceMsg::Init().c_str());
}

CString DeviceErrorText(int32_t code)
{
    CString text;
    DeviceErrorText(text, code);
    return text;
}

CString HResultText(uint32_t code)
{
    std::wstring system = sys::system_error_text(code);
    // A Win32 code wrapped as a result code (facility 7) has the Win32 text.
    if (system.empty() && (code & 0xFFFF0000u) == 0x80070000u)
        system = sys::system_error_text(code & 0xFFFFu);
    if (!system.empty()) {
        CString text(system);
        // The line feed must go first: from a message ending in "\r\n", the other order would find
        // no "\r" at the end and leave it there.
        fmtdetail::TrimOne(text, L'\n');
        fmtdetail::TrimOne(text, L'\r');
        return text;
    }
    CString text;
    // The number counts from 0x80040200: 0x80040201 has the low part 513 and gives #1. 0x80040200
    // itself falls outside and is written in hexadecimal.
    if (code >= 0x80040201u && code <= 0x8004FFFFu)
        text.Format(L"IDispatch error #%d", static_cast<int>(code & 0xFFFFu) - 512);
    else
        text.Format(L"Unknown error 0x%0lX", static_cast<unsigned long>(code));
    return text;
}
