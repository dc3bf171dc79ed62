#pragma once
// The "Export to wav" job: the current time signal of a data buffer as one
// WAV file of the system's flavour, or the current orbit as two ("_A" and
// "_B" before the extension). Each file has the signal scaled so that the
// chosen full scale is the largest count, and a mark channel at full
// positive scale on the samples whose mark bit is set.
//
// The buffer's current record is copied under the buffer's lock and written
// after it is released; each file is replaced whole or not at all. A failed
// write asks the user ("Writing error" with the system's text); an orbit's
// second file is then not written.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "files/processor.h"
#include "model/buffer/wavfile.h"

namespace k7700
{
class DataBuffer;
}

class WavConvertor : public Processor
{
  public:
    WavConvertor() = default;
    ~WavConvertor() override;

    // The buffer (not owned), the file and the sample format. Throws
    // std::invalid_argument for an encoding other than 0 and 1.
    void Init(k7700::DataBuffer* buffer, const std::wstring& path, double fullScale, int encoding);
    // The buffer holds a current record of a signal (time or orbit).
    static bool CanExport(k7700::DataBuffer* buffer);
    // The larger magnitude of the current signal's extremes; 0 without a
    // buffer.
    static double GetDefaultFullScale(k7700::DataBuffer* buffer);
    // `path` with `suffix` before the file name's last "." (appended when the
    // name has none or begins with it).
    static std::wstring SuffixedPath(const std::wstring& path, const wchar_t* suffix);

    void Run() override;

  private:
    // The current record, copied under the buffer's lock.
    struct Signal {
        int32_t dataType = 0;
        int32_t sampleRate = 0;
        k7700::Unit unit;
        std::vector<double> first;
        std::vector<double> second; // the orbit's second signal
        std::vector<uint8_t> marks;
    };
    bool TakeSignal(Signal& signal) const;
    void WriteOrbit(const Signal& signal);
    bool WriteFile(const std::wstring& path, const std::vector<double>& values, const Signal& signal);

    k7700::DataBuffer* buffer_ = nullptr;
    std::wstring path_;
    k7700::WavSampleFormat format_{k7700::kBoardFullScale, 0};
};
