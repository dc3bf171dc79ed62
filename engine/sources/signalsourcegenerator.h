#pragma once
// The signal source of a module whose source kind is "generator": one
// generator per AC channel, per DC channel and for the tacho input, read
// from a generator file (JSON members "AC1" to "AC4", "DC1" to "DC4" and
// "TACHO", each a generator object), packed into data blocks of the boards'
// layout so that the whole measuring chain runs on synthetic signals.
//
// StartTransfer builds and initialises the generators on the caller's thread
// before the reading thread starts; afterwards only the reading thread
// touches them and the block header. Blocks are not paced: the reading
// thread fills the ring as fast as the consumer empties it.

#include <cstdint>
#include <string>

#include "dsp/hysteresis.h"
#include "engine/generators/generator.h"
#include "engine/sources/signalsourcesynth.h"

class SignalSourceGenerator : public SignalSourceSynth
{
  public:
    SignalSourceGenerator();
    ~SignalSourceGenerator() override;

    void GetKindText(CString& text) override { text = L"GENERATOR"; }
    // The base's settings, and the tacho record's trigger level for the
    // tacho generator.
    bool ApplySettings() override;
    // Loads the module's generator file afresh; false (error 10 to the
    // listener) when there is none or it cannot be loaded.
    bool StartTransfer(int32_t argument) override;

    // Replaces all nine generators; throws GeneratorError.
    void LoadGeneratorFile(const std::wstring& path);
    // Throws GeneratorError when the file cannot be written.
    void SaveGeneratorFile(const std::wstring& path) const;

    // The folder generator files are taken from (the work directory's
    // generators folder unless set); a file name must stay inside it.
    void SetGeneratorFolder(const std::wstring& folder) { folder_ = folder; }

    // A DC value as the 16-bit word of the block header.
    static int16_t DcWord(double value);

  protected:
    bool ReadBlock(uint8_t* buffer, uint32_t length) override;

  private:
    GeneratorPtr ac_[kInputs];
    GeneratorPtr dc_[kInputs];
    GeneratorPtr tacho_;
    SignalAnalysis::Hysteresis tachoLevel_;
    std::wstring folder_;
};
