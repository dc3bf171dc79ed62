/*
 * Produces data blocks from generators instead of a device. StartTransfer loads the module's
 * generator file, gives each generator its sample rate and starts the reading, which calls
 * ReadBlock for block after block. AC and tacho generators advance once per sample frame, DC
 * generators once per block, and an input without a generator yields zeros. The generators are
 * used without a lock, so the reading must be stopped before they are replaced or destroyed.
 */
#include "engine/sources/signalsourcegenerator.h"

#include <cmath>
#include <cstring>

#include "core/base/helpers.h"
#include "core/base/json.h"
#include "core/fs/apppaths.h"
#include "core/log/logger.h"
#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "platform/sys/codepage.h"

namespace
{

// The position in each table is the channel index, and the strings are the member names in the
// file, for loading and saving alike.
const char* const kAcKeys[] = {"AC1", "AC2", "AC3", "AC4"};
const char* const kDcKeys[] = {"DC1", "DC2", "DC3", "DC4"};

} // namespace

SignalSourceGenerator::SignalSourceGenerator() : folder_(k7700::GetGeneratorDir())
{
    name_ = L"GENERATOR";
    MainLog.Log(-1, L"SignalSourceGenerator ctor");
}

SignalSourceGenerator::~SignalSourceGenerator()
{
    MainLog.Log(-1, L"SignalSourceGenerator dtor");
    // ReadBlock uses the generators of this class, so the reading must end before they are
    // destroyed.
    StopReading();
}

bool SignalSourceGenerator::ApplySettings()
{
    SignalSourceSynth::ApplySettings();
    const k7700::SensorTacho* tacho = modul_ ? modul_->GetTachoRecord(0) : nullptr;
    const k7700::SensorTacho& record = tacho ? *tacho : k7700::SensorTacho::Default();
    // The record's threshold is scaled by 1000 to the unit of the generator's samples: 2.5 in the
    // record becomes a level of 2500. Without a module or a tacho record the default record
    // applies.
    tachoLevel_.InitEdge(1000.0 * record.trigThreshold, record.trigEdge != 0);
    return true;
}

bool SignalSourceGenerator::StartTransfer(int32_t)
{
    StopReading();
    const std::wstring name = modul_ ? modul_->sourceName : std::wstring();
    if (name.empty()) {
        MainLog.Log(0, L"SignalSourceGenerator: Error Generator file not entered");
        if (listener_)
            listener_->SetError(InstrumentStatus::ERROR_FILE_OPEN, true, L"");
        return false;
    }
    try {
        GeneratorContext context = GeneratorContext::Default();
        context.folder = folder_;
        context.root = folder_;
        // Inside the try block, so that a refused file name and a file that fails to load end in
        // the same error to the listener.
        LoadGeneratorFile(context.Resolve(name));
    } catch (const GeneratorError&) {
        // Logged when made.
        if (listener_)
            listener_->SetError(InstrumentStatus::ERROR_FILE_OPEN, true, L"");
        return false;
    }
    const double fs = header_.sampleRate;
    // ReadBlock takes one DC sample per block, so DC generators run at the block rate: 65536 Hz
    // with blocks of 1024 samples would give 64 per second. The division is whole-numbered and
    // drops a remainder.
    const double blockRate =
        static_cast<double>(header_.sampleRate / static_cast<int32_t>(DataBlockSamples()));
    for (int i = 0; i < kInputs; ++i) {
        if (ac_[i])
            ac_[i]->Init(fs, nullptr);
        if (dc_[i])
            dc_[i]->Init(blockRate, nullptr);
    }
    if (tacho_)
        tacho_->Init(fs, nullptr);
    PrepareBlocks();
    return StartReading();
}

// Generators are replaced one after another. If one fails, those before it are already new, the
// failing one is empty and those after it are still the old ones. Call it only while no reading
// runs.
void SignalSourceGenerator::LoadGeneratorFile(const std::wstring& path)
{
    GeneratorContext context = GeneratorContext::Default();
    context.folder = folder_;
    context.root = folder_;
    try {
        context = context.Nested(path);
        const Json::Value file = LoadGeneratorJson(path);
        const auto create = [&](const char* key, GeneratorPtr& generator) {
            // Cleared first, so a member that is absent or null leaves the input without a
            // generator rather than with the previous one.
            generator.reset();
            const Json::Value* member = file.isObject() ? k7700::json_find(file, key) : nullptr;
            if (member && !member->isNull())
                generator = CreateGenerator(*member, context);
        };
        for (int i = 0; i < kInputs; ++i)
            create(kAcKeys[i], ac_[i]);
        for (int i = 0; i < kInputs; ++i)
            create(kDcKeys[i], dc_[i]);
        create("TACHO", tacho_);
    } catch (const GeneratorError& error) {
        throw GeneratorError(L"SignalSourceGenerator: Error while loading generator file " + path, error);
    }
}

// Inputs without a generator get no member, which loading turns back into an empty input.
void SignalSourceGenerator::SaveGeneratorFile(const std::wstring& path) const
{
    Json::Value file(Json::objectValue);
    for (int i = 0; i < kInputs; ++i)
        if (ac_[i])
            ac_[i]->WriteJson(file[kAcKeys[i]]);
    for (int i = 0; i < kInputs; ++i)
        if (dc_[i])
            dc_[i]->WriteJson(file[kDcKeys[i]]);
    if (tacho_)
        tacho_->WriteJson(file["TACHO"]);
    const int code = k7700::json_save_file(path, file);
    if (code != 0)
        throw GeneratorError(L"SignalSourceGenerator: Error while writing generator file " + path,
                             GeneratorError(L"Write error (code " + std::to_wstring(code) + L")"));
}

int16_t SignalSourceGenerator::DcWord(double value)
{
    // 24100 corresponds to 32768 counts, cut towards zero: 12050 gives 16384. 24100 itself gives
    // 32768, which wraps to -32768 in the 16-bit word.
    const double scaled = std::trunc(static_cast<double>(static_cast<float>(value)) * 32768.0 / 24100.0);
    // Kept to 16 bits: the low 16 bits of the (range-held) integer.
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0))
        return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(scaled) & 0xFFFF));
}

// Each group holds eight frames of the enabled AC channels, followed by one byte with the tacho
// state of those frames.
bool SignalSourceGenerator::ReadBlock(uint8_t* buffer, uint32_t length)
{
    // A ring block of another size cannot hold this layout.
    if (length != DataBlockLength())
        return false;
    uint8_t* out = buffer;
    for (uint32_t group = 0; group < kBlockGroups; ++group) {
        uint8_t tachoBits = 0;
        for (int frame = 0; frame < 8; ++frame) {
            for (int c = 0; c < kInputs; ++c) {
                // Every generator advances, so each keeps its waveform.
                const double v = ac_[c] ? ac_[c]->NextSample() : 0.0;
                if (!header_.channelOn[c])
                    continue;
                PutAc(out, AcCount(v));
            }
            // Bit number equals frame number: a tacho that is on in frames 0 and 3 gives 1 + 8 =
            // 9.
            if (tacho_ && tachoLevel_.Update(tacho_->NextSample()))
                tachoBits = static_cast<uint8_t>(tachoBits | (1u << frame));
        }
        *out++ = tachoBits;
    }
    // DC values travel in the block header, one word per channel, so they must be set before
    // FinishBlock completes the block.
    for (int c = 0; c < kInputs; ++c) {
        const auto word = static_cast<uint16_t>(DcWord(dc_[c] ? dc_[c]->NextSample() : 0.0));
        k7700::set_block_dc_word(blockHeader_, c, word);
    }
    FinishBlock(out);
    return true;
}
