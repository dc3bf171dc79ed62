/*
 * Carries the input words of one board to the binary-input processors of a measurement and links
 * those processors to their online cells. AddBinaryBuffer fills the list, AttachCells asks the
 * interface for a cell per processor, and after AttachHealth the board's callback ends in
 * OnInputs, which passes each word to every processor in the order of adding. One recursive lock
 * covers the list, the relays and the loops.
 */
#include "engine/onlineioboard.h"

#include <algorithm>

#include "core/base/textconv.h"
#include "core/log/logger.h"
#include "engine/onlinebinaryprocessor.h"
#include "engine/onlinecell.h"
#include "engine/onlineinterface.h"
#include "model/buffer/databuffer.h"

OnlineIoBoard::OnlineIoBoard(std::unique_ptr<OnlineIO> board) : board_(std::move(board)) {}

OnlineIoBoard::~OnlineIoBoard()
{
    // The callback runs on the captured `this`, and the members declared after board_ are
    // destroyed before it, so the callbacks have to end here. lock_ must not be held meanwhile: a
    // callback waiting for it could not finish.
    board_->StopAndWait();
}

void OnlineIoBoard::AttachHealth(OnlineIO::HealthCheck health)
{
    // Every sample goes to every processor: no buffer of a measurement is
    // kept out of the binary inputs.
    board_->Attach(std::move(health), [this](uint32_t word, bool /*processAll*/, const sys::FILETIME& time,
                                             int32_t bias) { OnInputs(word, time, bias); });
}

bool OnlineIoBoard::AddBinaryBuffer(k7700::DataBuffer* buffer, int32_t& errorCode,
                                    std::vector<CString>& errors)
{
    // Prepared outside the lock and listed only after Init succeeded, so OnInputs meets no
    // half-made processor.
    auto processor = std::make_unique<OnlineBinaryDataProcessor>();
    errorCode = processor->Init(buffer);
    if (errorCode != OnlineBinaryDataProcessor::kInitOk) {
        errors.push_back(CString(k7700::buffer_error_text(errorCode).c_str()));
        return false;
    }
    std::lock_guard guard(lock_);
    processors_.push_back(std::move(processor));
    return true;
}

size_t OnlineIoBoard::BinaryCount()
{
    std::lock_guard guard(lock_);
    return processors_.size();
}

OnlineBinaryDataProcessor* OnlineIoBoard::ProcessorOf(const k7700::DataBuffer* buffer)
{
    std::lock_guard guard(lock_);
    for (const std::unique_ptr<OnlineBinaryDataProcessor>& p : processors_)
        if (p->Buffer() == buffer)
            return p.get();
    return nullptr;
}

void OnlineIoBoard::AttachCells(OnlineInterface* online, const ItemLookup& item)
{
    if (online == nullptr)
        return;
    std::lock_guard guard(lock_);
    for (const std::unique_ptr<OnlineBinaryDataProcessor>& p : processors_) {
        k7700::DataBuffer& buffer = *p->Buffer();
        OnlineCellItem settings;
        if (!item || !item(buffer.GetItem().id, settings))
            settings = OnlineCellItem::FromBuffer(buffer);
        OnlineCell* cell =
            online->CreateCell(&buffer, p.get(), k7700::to_utf8(buffer.GetItem().name), settings);
        // A processor that gets no cell stays in the list and goes on receiving inputs.
        if (cell == nullptr)
            continue;
        p->SetControlButton(settings.ctrlButton);
        p->SetCell(cell);
        p->SetLog(cell->GetDetailLog());
    }
}

void OnlineIoBoard::DetachCells()
{
    // OnInputs holds this lock for its whole loop, so once it is taken here no processor is in the
    // middle of a sample with its old cell.
    std::lock_guard guard(lock_);
    for (const std::unique_ptr<OnlineBinaryDataProcessor>& p : processors_) {
        p->SetCell(nullptr);
        p->SetLog(nullptr);
    }
}

bool OnlineIoBoard::SetRelays(const std::vector<k7700::RelayAlarmSetting>& relays)
{
    std::lock_guard guard(lock_);
    relays_ = relays;
    return true;
}

bool OnlineIoBoard::SetLoops(const std::vector<k7700::CurrentLoopSetting>& loops, Logger* loopsLog)
{
    // 128 loops pass, 129 are refused; loopsLog_ then keeps its old value too.
    if (loops.size() > kMaxLoops) {
        MainLog.LogFormat(0, L"%s error: could not add %d loops", board_->Name().c_str(),
                          static_cast<int>(loops.size()));
        return false;
    }
    std::lock_guard guard(lock_);
    loops_ = loops;
    loopsLog_ = loopsLog;
    return true;
}

std::vector<k7700::RelayAlarmSetting> OnlineIoBoard::Relays()
{
    std::lock_guard guard(lock_);
    return relays_;
}

std::vector<k7700::CurrentLoopSetting> OnlineIoBoard::Loops()
{
    std::lock_guard guard(lock_);
    return loops_;
}

Logger* OnlineIoBoard::LoopsLog()
{
    std::lock_guard guard(lock_);
    return loopsLog_;
}

void OnlineIoBoard::OnInputs(uint32_t word, const sys::FILETIME& time, int32_t bias)
{
    std::lock_guard guard(lock_);
    for (const std::unique_ptr<OnlineBinaryDataProcessor>& p : processors_)
        p->Process(word, time, bias);
}
