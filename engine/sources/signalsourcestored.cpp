#include "engine/sources/signalsourcestored.h"

#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/wavfile.h"
#include "platform/sys/wformat.h"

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
    settings_ = settings;
    return CheckChannels(settings);
}

bool SignalSourceStored::StartTransfer(int32_t preRoll)
{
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
    StopReading();
    CloseReader();
}

bool SignalSourceRec::HasLeadingBlockHeader()
{
    return player_ && player_->IsHeaderFirst();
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
    takenBlock_ = player_->GetPosition();
    player_->NextBlock();
    return true;
}

bool SignalSourceRec::DescribeDamagedBlock(std::wstring& text)
{
    if (!player_)
        return false;
    // The record is the folder of its "data" file.
    std::wstring record = player_->GetDataPath();
    const size_t dataAt = record.find_last_of(L'/');
    record.resize(dataAt == std::wstring::npos ? 0 : dataAt);
    record.erase(0, record.find_last_of(L'/') + 1);
    text = sys::wformat(L"Record \"%s\" is damaged at block %lld of %lld; measured up to the block before it",
                        record.c_str(), static_cast<long long>(takenBlock_ + 1),
                        static_cast<long long>(player_->GetLastBlock() + 1));
    return true;
}

bool SignalSourceRec::OpenReader(int32_t preRoll)
{
    return player_->StartReading(preRoll > 0 ? static_cast<uint32_t>(preRoll) : 0u);
}

void SignalSourceRec::CloseReader()
{
    if (player_)
        player_->StopReading();
}

bool SignalSourceRec::ReadFromReader(uint8_t* buffer, uint32_t length)
{
    return length == player_->GetBlockSize() && player_->ReadBlock(buffer, length);
}

void SignalSourceRec::RewindReader()
{
    player_->RewindData();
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

bool SignalSourceWav::SetModul(ModulSettings* modul)
{
    if (!SignalSource::SetModul(modul) || !modul->wavReader)
        return false;
    wav_ = modul->wavReader;
    header_ = wav_->GetHeader();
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
