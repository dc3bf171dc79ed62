/*
 * Plays stored data, a record or a WAV file, through the same block ring as a live source.
 * SignalSourceStored holds the common course: StartTransfer opens the reader, sizes the ring by
 * its block length and starts the thread, whose ReadBlock fetches blocks and rewinds at the end if
 * repeating. The record and WAV classes supply the reader calls; SetModul must have given them
 * their reader first. The record class also notes where reading stopped, for the messages to the
 * user.
 */
#include "engine/sources/signalsourcestored.h"

#include <algorithm>

#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/wavfile.h"
#include "platform/sys/wformat.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"

// ------------------------------------------------ shared

bool SignalSourceStored::IsAcChannelAvailable(int32_t channel)
{
    return channel >= 0 && channel < k7700::RecordHeader::kChannels && header_.channelOn[channel] != 0;
}

bool SignalSourceStored::IsDcChannelAvailable(int32_t channel)
{
    return header_.IsDcChannelOn(channel);
}

bool SignalSourceStored::CanDeliverSampleRate(int32_t rate)
{
    // A quotient made of 2s and 3s passes: from 48000, 8000 gives 6 and is accepted, 9600 gives 5
    // and is not. A rate above the stored one leaves a remainder and fails here.
    if (rate <= 0 || header_.sampleRate <= 0 || header_.sampleRate % rate != 0)
        return false;
    int32_t quotient = header_.sampleRate / rate;
    for (int32_t factor : {2, 3})
        while (quotient % factor == 0)
            quotient /= factor;
    return quotient == 1;
}

bool SignalSourceStored::Connect()
{
    if (!HasReader()) {
        if (listener_)
            listener_->SetError(InstrumentStatus::ERROR_NO_READER, true, L"");
        return false;
    }
    Disconnect();
    return true;
}

bool SignalSourceStored::SetChannels(const k7700::SignalSourceSettings& settings)
{
    // Stored before the check, so the new settings are kept even when it returns false.
    settings_ = settings;
    return CheckChannels(settings);
}

bool SignalSourceStored::StartTransfer(int32_t preRoll)
{
    // The thread must end before the reader it uses is closed. HasReader is asked before
    // OpenReader, which uses the reader without testing it, and the block length is asked once the
    // reader is open.
    StopReading();
    CloseReader();
    if (!HasReader() || !OpenReader(preRoll)) {
        if (listener_)
            listener_->SetError(InstrumentStatus::ERROR_FILE_OPEN, true, L"");
        return false;
    }
    const uint32_t length = ReaderBlockLength();
    AllocBlocks(length, 15 * length, 0, 0);
    if (StartReading())
        return true;
    if (listener_)
        listener_->SetError(InstrumentStatus::ERROR_THREAD, true, L"");
    return false;
}

bool SignalSourceStored::ReadBlock(uint8_t* buffer, uint32_t length)
{
    if (ReadFromReader(buffer, length))
        return true;
    // A read error is no end of the data: the play stops with it.
    if (ReaderFailed()) {
        SetReadError();
        return false;
    }
    // Without repeat, running out of blocks is the normal end. With repeat, one rewind is tried;
    // if even the first block then fails, it counts as a read error, which keeps an empty source
    // from rewinding endlessly.
    if (!IsRepeat()) {
        SetEndOfData();
        return false;
    }
    RewindReader();
    if (ReadFromReader(buffer, length))
        return true;
    SetReadError();
    return false;
}

// ------------------------------------------------ record

SignalSourceRec::~SignalSourceRec()
{
    // The thread calls this class's overrides and uses player_, so it ends before the reader
    // closes and the object goes.
    StopReading();
    CloseReader();
}

bool SignalSourceRec::HasLeadingBlockHeader()
{
    return player_ && player_->IsHeaderFirst();
}

void SignalSourceRec::GetKindText(CString& text)
{
    text = player_ ? player_->GetName() : std::wstring(L"Rec");
}

void SignalSourceRec::GetTimes(uint64_t& start, int32_t& startBias, uint64_t& end, int32_t& endBias)
{
    SignalSource::GetTimes(start, startBias, end, endBias);
    if (!player_ || GlobalSettings().currentTimeInRecords)
        return;
    // The start becomes the record's own time at the play position, while the end keeps the base
    // class's value. Both summands must be in the 100 ns units of a FILETIME.
    const k7700::RecordHeader& header = player_->GetPlayHeader();
    start = sys::filetime_to_u64(header.startTime) + player_->GetPositionTime();
    startBias = header.bias;
}

bool SignalSourceRec::SetModul(ModulSettings* modul)
{
    if (!SignalSource::SetModul(modul) || !modul->recordPlayer)
        return false;
    player_ = modul->recordPlayer;
    header_ = player_->GetPlayHeader();
    name_ = L"Rec";
    return true;
}

void SignalSourceRec::Disconnect()
{
    StopReading();
    CloseReader();
}

bool SignalSourceRec::GetBlock(const uint8_t*& block, uint32_t& length)
{
    if (!TakeBlock(block, length))
        return false;
    // Noted before NextBlock moves on, so DescribeDamagedBlock names the block just handed out.
    // The reading thread may be several blocks ahead; its place is counted separately in
    // readBlock_.
    takenBlock_ = player_->GetPosition();
    player_->NextBlock();
    return true;
}

std::wstring SignalSourceRec::StopText(const wchar_t* what, const wchar_t* where, int64_t block,
                                       const std::wstring& cause) const
{
    // The record is the folder of its "data" file.
    std::wstring record = player_->GetDataPath();
    // "/r/Rec5/data" is cut to "/r/Rec5" and then to "Rec5". Without a slash in the path the name
    // ends up empty.
    const size_t dataAt = record.find_last_of(L'/');
    record.resize(dataAt == std::wstring::npos ? 0 : dataAt);
    record.erase(0, record.find_last_of(L'/') + 1);
    // Stopped at the first block, nothing of the record was played.
    return sys::wformat(L"Record \"%s\" %s %s block %lld of %lld%s; %s", record.c_str(), what, where,
                        static_cast<long long>(block + 1),
                        static_cast<long long>(std::max(player_->GetLastBlock(), block) + 1),
                        cause.empty() ? L"" : (L" (" + cause + L")").c_str(),
                        block == 0 ? L"nothing was measured" : L"measured up to the block before it");
}

bool SignalSourceRec::DescribeDamagedBlock(std::wstring& text)
{
    if (!player_)
        return false;
    text = StopText(L"is damaged", L"at", takenBlock_, std::wstring());
    return true;
}

bool SignalSourceRec::DescribeReadFailure(std::wstring& text)
{
    const int error = readFailure_;
    if (!player_ || error == 0)
        return false;
    text = StopText(L"could not be read", L"at", failedBlock_,
                    sys::system_error_text(sys::win32_from_errno(error)));
    return true;
}

bool SignalSourceRec::DescribeShortData(std::wstring& text)
{
    // ReadFromReader stores just two kinds of end, so whatever is not InsideBlock here is Cut. A
    // value of 0 means no short end was found.
    const auto end = static_cast<k7700::RecordPlayer::DataEnd>(shortEnd_.load());
    if (!player_ || shortEnd_ == 0)
        return false;
    text = end == k7700::RecordPlayer::DataEnd::InsideBlock
               ? StopText(L"is shorter than its header says: its data end", L"inside", shortBlock_, {})
               : StopText(L"is shorter than when its play began: its data end", L"before", shortBlock_, {});
    return true;
}

bool SignalSourceRec::OpenReader(int32_t preRoll)
{
    // Marks of an earlier play must not describe this one. A negative pre-roll counts as none, and
    // the block count starts from the player's position, as the play need not begin at block 0.
    readFailure_ = 0;
    shortEnd_ = 0;
    if (!player_->StartReading(preRoll > 0 ? static_cast<uint32_t>(preRoll) : 0u))
        return false;
    readBlock_ = player_->GetPosition();
    return true;
}

void SignalSourceRec::CloseReader()
{
    if (player_)
        player_->StopReading();
}

bool SignalSourceRec::ReadFromReader(uint8_t* buffer, uint32_t length)
{
    if (length != player_->GetBlockSize())
        return false;
    if (player_->ReadBlock(buffer, length)) {
        ++readBlock_;
        return true;
    }
    if (const int error = player_->ReadError(); error != 0) {
        // The block is stored before the mark, because DescribeReadFailure tests the mark and then
        // uses the block. The short-end pair below keeps the same order. An ordinary end of data
        // sets neither mark.
        failedBlock_ = readBlock_;
        readFailure_ = error;
    } else if (const auto end = player_->GetDataEnd();
               end == k7700::RecordPlayer::DataEnd::Cut || end == k7700::RecordPlayer::DataEnd::InsideBlock) {
        // The record ends short of where it should: damaged at its end.
        shortBlock_ = readBlock_;
        shortEnd_ = static_cast<int>(end);
    }
    return false;
}

void SignalSourceRec::RewindReader()
{
    player_->RewindData();
    // Keeps reported block numbers relative to the record, not to the total played over several
    // repeats.
    readBlock_ = 0;
}

uint32_t SignalSourceRec::ReaderBlockLength() const
{
    return static_cast<uint32_t>(player_->GetBlockSize());
}

// ------------------------------------------------ WAV

SignalSourceWav::~SignalSourceWav()
{
    StopReading();
}

void SignalSourceWav::GetKindText(CString& text)
{
    text = wav_ ? wav_->GetFileName() : std::wstring(L"Wav");
}

void SignalSourceWav::GetTimes(uint64_t& start, int32_t& startBias, uint64_t& end, int32_t& endBias)
{
    SignalSource::GetTimes(start, startBias, end, endBias);
    if (!wav_)
        return;
    // Unlike for a record, the play position is not added: the start stays the header's start
    // time.
    start = sys::filetime_to_u64(header_.startTime);
    startBias = header_.bias;
}

bool SignalSourceWav::SetModul(ModulSettings* modul)
{
    if (!SignalSource::SetModul(modul) || !modul->wavReader)
        return false;
    wav_ = modul->wavReader;
    header_ = wav_->GetHeader();
    // The module's sensors replace those from the file; a channel without one keeps what the
    // file's header gave.
    for (int c = 0; c < k7700::RecordHeader::kChannels; ++c)
        if (const k7700::Sensor* sensor = modul->GetSensor(static_cast<uint32_t>(c)))
            header_.sensors[c] = *sensor;
    name_ = L"Wav";
    return true;
}

bool SignalSourceWav::OpenReader(int32_t)
{
    return wav_->Restart();
}

bool SignalSourceWav::ReadFromReader(uint8_t* buffer, uint32_t length)
{
    // The size is compared first because the reader's ReadBlock is not told the buffer's length.
    return length == wav_->BlockSize() && wav_->ReadBlock(buffer);
}

void SignalSourceWav::RewindReader()
{
    wav_->Rewind();
}

uint32_t SignalSourceWav::ReaderBlockLength() const
{
    return static_cast<uint32_t>(wav_->BlockSize());
}
