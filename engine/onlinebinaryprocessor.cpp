/*
 * Turns one bit of a word of digital inputs into records of a data buffer. Init checks the
 * buffer's type and prepares one header, which Process reuses for each reading, so the status of
 * one reading decides the mark of the next. The button handlers just leave their state in members,
 * and Process reads it when the next reading arrives.
 */
#include "engine/onlinebinaryprocessor.h"

#include <cfloat>
#include <memory>
#include <mutex>

#include "core/base/filetimes.h"
#include "core/base/recordstatus.h"
#include "core/base/stamptext.h"
#include "core/log/logger.h"
#include "engine/onlinecell.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/paramlist.h"

using k7700::DataBuffer;

namespace
{

// The conditions that held the previous reading back; the first reading
// after them is marked (header byte 81).
constexpr uint32_t kHeldBack = k7700::kStatusConditionNotMet | k7700::kStatusSpeedConditionNotMet;

uint64_t local_now()
{
    sys::FILETIME now{};
    k7700::now_local(now);
    return sys::filetime_to_u64(now);
}

} // namespace

// An empty clock falls back to local time. The stop time given to OnAllReadingsButton has to be on
// the same scale as this clock.
OnlineBinaryDataProcessor::OnlineBinaryDataProcessor(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(local_now))
{
}

int32_t OnlineBinaryDataProcessor::Init(DataBuffer* buffer)
{
    if (buffer == nullptr)
        return kInitMeasSettings;
    k7700::DataCellTypeParam type;
    int32_t id = 0;
    {
        // The type is copied under the buffer's lock, so the checks below run without holding it.
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        type = buffer->GetItem().typeParam;
        id = buffer->GetItem().id;
    }
    // The input-number row bounds the input to those of the boards; the
    // type itself is checked here, not against a list of offered types.
    auto conditions = std::make_shared<k7700::DataCellTypeParam::ParamsConditions>();
    conditions->hideDataType = true;
    if (!type.IsBinaryInput() || !type.CheckParams(conditions, nullptr))
        return kInitMeasSettings;
    uint8_t input = 0;
    type.GetChannel(input);
    buffer_ = buffer;
    buffer->Clear();
    // Input 3 gives the mask 8. The & 31 keeps the shift within the 32 bits of the word.
    inputMask_ = 1u << (input & 31u);
    header_ = k7700::DataRecordHeader{};
    header_.cellId = static_cast<uint32_t>(id);
    header_.speedSource = 13;
    header_.speed = 0.0;
    header_.valueCount = 1;
    header_.payloadSize = 1;
    // Starts as held back, so the very first reading that passes is marked.
    header_.status = k7700::kStatusConditionNotMet;
    header_.proc81 = 1;
    ctrlButton_ = OnlineCellItem::FromBuffer(*buffer).ctrlButton;
    return kInitOk;
}

void OnlineBinaryDataProcessor::LogLine(const wchar_t* format, const sys::FILETIME& time)
{
    if (Logger* log = log_.load())
        log->LogFormat(0, format, FileTimeToTextUtc(time).GetString());
}

void OnlineBinaryDataProcessor::Process(uint32_t inputs, const sys::FILETIME& time, int32_t bias)
{
    if (buffer_ == nullptr)
        return;
    const uint32_t previous = header_.status;
    // Must be read from the old status before it is overwritten. Readings held, held, passed,
    // passed give the marks 0, 0, 1, 0; the held ones are cleared further down.
    header_.proc81 = (previous & kHeldBack) != 0 ? 1 : 0;
    uint32_t status = 0;
    const uint32_t ctrl = ctrlButton_;
    if (buffer_->TestStatusSource(true, true, status)) {
        LogLine(L"%s; blocked by treshold id", time);
    } else if (ctrl != 0 && !oneReading_) {
        // One shared bit is enough: with ctrlButton_ 2 a pressed mask of 3 lets the reading
        // through and a mask of 1 blocks it.
        if ((OnAllReadingsButtonTimeout() & ctrl) == 0) {
            status |= k7700::kStatusBlockedByControl;
            LogLine(L"%s; blocked by control button", time);
        }
    } else if (ctrl == 0) {
        LogLine(L"%s; started", time);
    }
    // Used up by this reading, even when the threshold blocked it or no control button is set.
    oneReading_ = false;
    const uint8_t state = (inputs & inputMask_) != 0 ? 1 : 0;
    header_.status = status;
    header_.time = time;
    header_.firstTime = time;
    header_.proc95 = static_cast<uint32_t>(bias);
    if ((status & kHeldBack) != 0)
        header_.proc81 = 0;

    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    if (auto* binary = dynamic_cast<k7700::DataBufferBinary*>(buffer_))
        binary->state = state;
    buffer_->CommitRecord(header_, true, true);
    // Without a cell the record is still committed, but no value pair is set and nothing is saved.
    if (cell_ == nullptr)
        return;
    // The online record carries the state as a value pair: "on" is the
    // missing-value mark, "off" zero.
    buffer_->complexValues.assign(1, {state != 0 ? DBL_MAX : 0.0, 0.0});
    cell_->CheckSave();
    lastState_ = state;
}

void OnlineBinaryDataProcessor::OnOneReadingButton()
{
    if (Logger* log = log_.load())
        log->Log(0, L"one reading button");
    oneReading_ = true;
}

void OnlineBinaryDataProcessor::OnAllReadingsButton(uint32_t mask, uint64_t stop)
{
    if (ctrlButton_ == 0)
        return;
    // The stop time is stored before the mask, because the timeout check reads them the other way
    // round: whoever sees the new mask also finds its stop time.
    buttonStop_ = stop;
    buttonMask_ = mask;
    Logger* log = log_.load();
    if (log == nullptr)
        return;
    if (mask != 0)
        log->LogFormat(0, L"all readings button %u (until %s)", mask,
                       FileTimeToTextUtc(sys::u64_to_filetime(stop)).GetString());
    else
        log->LogFormat(0, L"all readings button %u", mask);
}

uint32_t OnlineBinaryDataProcessor::OnAllReadingsButtonTimeout()
{
    uint32_t mask = buttonMask_;
    if (mask != 0 && clock_() > buttonStop_) {
        // Only the button seen here ends; a newer one stays.
        if (buttonMask_.compare_exchange_strong(mask, 0u)) {
            if (Logger* log = log_.load())
                log->Log(0, L"all readings button timeout");
            mask = 0;
        }
    }
    // If the exchange failed, mask now holds the newer button's value, which
    // compare_exchange_strong wrote back.
    return mask;
}
