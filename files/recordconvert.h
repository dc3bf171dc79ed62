#pragma once
// Conversions of recorder records, run as long processes behind the
// progress dialog:
// - RecConverter turns a record of the older single-file layout into a
//   record folder in place: the folder is built under "<name>_tmpNN" with
//   the marker "error.kr7", the old file is kept as "<name>_backNN" and the
//   folder then takes the record's name.
// - RecordConverter exports records as WAV files of the system's flavour,
//   one file per record, with the channels, scale and tacho channel of the
//   WAV export settings.
//
// Both read blocks of the boards' raw layout. A block header counts as
// valid with its signature and check byte, and also when only its first
// byte is 0 with a check byte that fits the full signature: that is how a
// recording marks the first block after it was prepared again, and such a
// block still holds good samples.
//
// Result codes: 0 done or cancelled, 13 nothing converted, 14 temporary
// folder not made, 22 damaged data or failed conversion, 23 size or free
// space, 24 write error, 26 file not created; codes of the recorder project
// pass through.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/fs/longprocess.h"

namespace k7700
{

constexpr int kConvertNothing = 13;
constexpr int kConvertNoTempDir = 14;
constexpr int kConvertDamaged = 22;
constexpr int kConvertNoRoom = 23;
constexpr int kConvertWriteError = 24;
constexpr int kConvertNotCreated = 26;

// The marker of a folder that is being filled.
inline constexpr const wchar_t* kUnfinishedMarker = L"error.kr7";

// A block header with signature and check byte, or one whose first byte was
// cleared after the check byte was computed (the restart mark).
bool is_record_block_header(const uint8_t* header);

class RecConverter : public LongProcess
{
  public:
    // The old file is directory/name.
    RecConverter(const std::wstring& directory, const std::wstring& name, ILongProcessListener* listener);
    // 0 done or cancelled, 14 no temporary folder, 22 conversion failed.
    // On 22 the old file is where it was; a temporary folder that still
    // holds its marker is the remains of a failed conversion.
    int Run() override;

  private:
    bool Convert(const std::wstring& tmp);

    std::wstring directory_;
    std::wstring name_;
};

// The WAV export settings.
struct WavExportSettings {
    // Full scale: mode 0 with value > 0 fixed (value in V), mode 1 the
    // boards' raw scale, anything else found from the record's peak.
    int mode = 2;
    double value = 0.0;
    bool sum = false;   // one channel: the sum of the selected channels
    bool tacho = false; // a mark channel of the tacho pulses
    // Per AC channel; 0 leaves the channel out, a missing entry is 1.
    std::vector<double> factors;
    int encoding = 0; // 1 PCM 16 bit, anything else PCM 24 bit
};

class RecordConverter : public LongProcess
{
  public:
    // `names` (records in recordDirectory) belongs to the caller.
    RecordConverter(const std::wstring& recordDirectory, const std::wstring& outputDirectory,
                    const std::vector<std::wstring>* names, const WavExportSettings& settings,
                    ILongProcessListener* listener);
    // 0 done or cancelled, 13 no record with data, else the code of the
    // record that failed.
    int Run() override;

    // Asked with the record's name when its WAV file exists; true replaces
    // it. Without it an existing file is kept and the record skipped.
    std::function<bool(const std::wstring& name)> askOverwrite;
    // Some sample was beyond the full scale.
    bool IsClipped() const { return clipped_; }
    // The records not exported because their WAV file stands and the user
    // kept it (or nobody was asked).
    const std::vector<std::wstring>& Kept() const { return kept_; }

  private:
    int ConvertRecord(const std::wstring& name);

    std::wstring recordDirectory_;
    std::wstring outputDirectory_;
    const std::vector<std::wstring>* names_;
    WavExportSettings settings_;
    bool clipped_ = false;
    std::vector<std::wstring> kept_;
};

} // namespace k7700
