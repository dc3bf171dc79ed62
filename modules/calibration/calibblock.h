#pragma once
// The calibration block of the first measuring board's flash (528 bytes,
// numbers big-endian) with the fields the test screens read and write, its
// read, write and read-back over a temporary board source, and the value
// conversions and texts of the statistics test screens.

#include <array>
#include <cstdint>
#include <string>

constexpr size_t kCalibBlockSize = 528;

class CalibBlock
{
  public:
    static constexpr size_t kAcOffset = 10;
    static constexpr size_t kDcOffset = 50;
    static constexpr size_t kDcZeroOffset = 66;
    static constexpr size_t kBatteryOffset = 75;
    static constexpr size_t kCheckOffset = 527;
    // One DC offset count in millivolts.
    static constexpr double kDcOffsetStepMv = 0.7354736328125;

    std::array<uint8_t, kCalibBlockSize> bytes{};

    // Channels 0..3.
    float Ac(int channel) const { return Float(kAcOffset + 4 * static_cast<size_t>(channel)); }
    void SetAc(int channel, float value) { SetFloat(kAcOffset + 4 * static_cast<size_t>(channel), value); }
    float Dc(int channel) const { return Float(kDcOffset + 4 * static_cast<size_t>(channel)); }
    void SetDc(int channel, float value) { SetFloat(kDcOffset + 4 * static_cast<size_t>(channel), value); }
    int16_t DcZero(int channel) const;
    void SetDcZero(int channel, int16_t count);
    float Battery() const { return Float(kBatteryOffset); }
    void SetBattery(float value) { SetFloat(kBatteryOffset, value); }
    // The XOR of bytes 0..526 into byte 527.
    void Seal();

  private:
    float Float(size_t offset) const;
    void SetFloat(size_t offset, float value);
};

enum class FlashResult {
    Ok,
    Failed,       // the board refused or the exchange failed
    VerifyFailed, // written, but the read-back differs
};

// Through a temporary source on the first board.
FlashResult ReadCalibBlock(CalibBlock& block);
// Seals a copy of the block, writes it, reads it back through a new source
// and compares all bytes. The caller's block is not changed.
FlashResult WriteCalibBlock(const CalibBlock& block);

// A calibration constant reference / measured, in single precision; false
// (nothing to store) when it is not a finite positive number, as a measured
// value of 0 or below, or no value, would give.
bool CalibConstant(double reference, double measured, float& constant);
// Outside [minimum, maximum] earns a warning; the user decides.
inline bool OutsideLimits(double value, double minimum, double maximum)
{
    return value < minimum || value > maximum;
}
// Volts into offset counts, truncated toward zero and kept in 16 bits.
int16_t DcOffsetCount(double volts);

// Statistics words of the board.
double BatteryVolts(uint16_t word);
double TemperatureCelsius(uint16_t word);
// "%.1f °C", or the board's error codes naming the word; "%.2f V" of the
// battery voltage: the board readings' texts (k7700::temperature_text,
// k7700::voltage_text) of the statistics words.
std::wstring TemperatureText(uint16_t word);
std::wstring BatteryText(uint16_t word);
// 12582912 / period in Hz, 0 without a period.
double TachoFrequency(uint32_t period);

// The stroboscope's frequency is kept within these.
constexpr double kStroboMinHz = 1.0;
constexpr double kStroboMaxHz = 111.0;
double ClampStrobo(double hz);
