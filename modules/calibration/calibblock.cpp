/*
 * Encodes and decodes big-endian fields in a raw block image, moves that image to and from the
 * board's flash, and turns raw board words into physical values and display text. The setters
 * change only the bytes in memory. WriteCalibBlock seals a copy, writes it and uses ReadCalibBlock
 * to fetch it back, so Ok from it means that the flash returned the same bytes.
 */
#include "modules/calibration/calibblock.h"

#include <cmath>
#include <cstring>

#include "engine/sources/signalsourcehw.h"
#include "model/buffer/rawchannelblock.h"
#include "platform/sys/cstring.h"

// ReadFlash and WriteFlash get only a pointer, so the array must have exactly the flash's size.
static_assert(kCalibBlockSize == boardlink::kFlashSize);

int16_t CalibBlock::DcZero(int channel) const
{
    const size_t at = kDcZeroOffset + 2 * static_cast<size_t>(channel);
    // The sign survives through the 16-bit word: bytes FF 38 become 0xFF38, then -200.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]));
}

void CalibBlock::SetDcZero(int channel, int16_t count)
{
    const size_t at = kDcZeroOffset + 2 * static_cast<size_t>(channel);
    const auto word = static_cast<uint16_t>(count);
    bytes[at] = static_cast<uint8_t>(word >> 8);
    bytes[at + 1] = static_cast<uint8_t>(word);
}

void CalibBlock::Seal()
{
    uint8_t x = 0;
    for (size_t i = 0; i < kCheckOffset; ++i)
        x ^= bytes[i];
    bytes[kCheckOffset] = x;
}

float CalibBlock::Float(size_t offset) const
{
    // Widening first keeps a top byte of 0x80 or more out of an int's sign bit.
    const uint32_t word = static_cast<uint32_t>(bytes[offset]) << 24 |
                          static_cast<uint32_t>(bytes[offset + 1]) << 16 |
                          static_cast<uint32_t>(bytes[offset + 2]) << 8 | bytes[offset + 3];
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void CalibBlock::SetFloat(size_t offset, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(word >> (24 - 8 * i));
}

FlashResult ReadCalibBlock(CalibBlock& block)
{
    SignalSourceHw source;
    const bool ok = source.ReadFlash(block.bytes.data());
    source.Disconnect();
    return ok ? FlashResult::Ok : FlashResult::Failed;
}

FlashResult WriteCalibBlock(const CalibBlock& block)
{
    CalibBlock sealed = block;
    sealed.Seal();
    {
        // The inner scope ends this source before ReadCalibBlock opens its own.
        SignalSourceHw source;
        const bool ok = source.WriteFlash(sealed.bytes.data());
        source.Disconnect();
        if (!ok)
            return FlashResult::Failed;
    }
    CalibBlock back;
    if (ReadCalibBlock(back) != FlashResult::Ok)
        return FlashResult::Failed;
    return back.bytes == sealed.bytes ? FlashResult::Ok : FlashResult::VerifyFailed;
}

bool CalibConstant(double reference, double measured, float& constant)
{
    const auto value = static_cast<float>(reference / measured);
    // Tested after narrowing, so a ratio too small for a float, which becomes 0, is refused too;
    // constant then stays as it was.
    if (!std::isfinite(value) || !(value > 0.0f))
        return false;
    constant = value;
    return true;
}

int16_t DcOffsetCount(double volts)
{
    // For example 0.01 V is 10 mV or 13.6 steps, so 13; -0.01 V gives -13.
    const double counts = std::trunc(volts * 1000.0 / CalibBlock::kDcOffsetStepMv);
    return static_cast<int16_t>(static_cast<int32_t>(counts));
}

double BatteryVolts(uint16_t word)
{
    return word / 65536.0 * 8.55;
}

double TemperatureCelsius(uint16_t word)
{
    return word * 0.02 - 273.15;
}

std::wstring TemperatureText(uint16_t word)
{
    k7700::BoardReading reading;
    reading.Set(word, TemperatureCelsius(word));
    return k7700::temperature_text(reading);
}

std::wstring BatteryText(uint16_t word)
{
    k7700::BoardReading reading;
    reading.Set(word, BatteryVolts(word));
    return k7700::voltage_text(reading);
}

double TachoFrequency(uint32_t period)
{
    return period == 0 ? 0.0 : 12582912.0 / period;
}

double ClampStrobo(double hz)
{
    // Written as a negated test so that NaN also ends at the minimum.
    if (!(hz >= kStroboMinHz))
        return kStroboMinHz;
    return hz > kStroboMaxHz ? kStroboMaxHz : hz;
}
