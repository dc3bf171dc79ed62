/*
 * Rewrites a project of an older version as a current file and swaps it in under the project's
 * name. Run checks the version word, writes the new version to a temporary file and lets
 * ConvertRecords copy the settings, the plane entries and the runs in that order. The project's
 * own file is only read until the new one is complete and closed. Two moves then do the swap, and
 * a failure of the second one moves the first back.
 */
#include "modules/balancer/balancerconverter.h"

#include <cstring>

#include "core/fs/filesystem.h"
#include "core/io/stream.h"
#include "model/project/balancerrecords.h"
#include "model/project/scriptconverter.h"

namespace k7700
{

namespace
{

constexpr int kConversionFailed = 22;
constexpr uint32_t kNewVersion = 4;
constexpr uint32_t kNewestOldVersion = 2;

template <typename T> T field(const uint8_t* bytes, size_t offset)
{
    // Many offsets in the old records, such as 50 and 119, are not multiples of four, so the bytes
    // are copied out instead of being read through a cast pointer.
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// An older unit pair (id, prefix index): no name, last word 0.
Unit old_unit(const uint8_t* bytes, size_t offset)
{
    Unit unit;
    ConvertOldUnit(bytes + offset, unit);
    return unit;
}

// Old detection codes: 2 peak, 3 peak-peak, anything else RMS (the older
// scripts' code conversion).
uint32_t old_detection(int32_t code)
{
    return ConvertOldCode(static_cast<uint32_t>(code));
}

} // namespace

BalancerConverter::BalancerConverter(const std::wstring& folder, const std::wstring& name,
                                     ILongProcessListener* listener)
    : LongProcess(listener), folder_(folder), name_(name)
{
}

bool BalancerConverter::ConvertRecords(Stream& source, Stream& target)
{
    uint8_t old[kOldRecordSize];
    if (!source.Read(old, sizeof old))
        return false;
    // What the old record does not supply keeps its default value.
    BalancerRecord record = BalancerRecord::Default();
    record.rotor_kind = field<int32_t>(old, 50);
    const uint32_t rotation = field<uint32_t>(old, 54);
    const uint32_t look = field<uint32_t>(old, 58);
    // Out-of-range codes fall back to 0 and do not fail the conversion: a rotation of 5 or a look
    // of 2 becomes 0. An unknown rotor kind, tested below, does end it.
    record.rotation = rotation >= 3 ? 0 : rotation;
    record.look = look >= 2 ? 0 : look;
    record.amplitude_unit = old_unit(old, 62);
    record.detection = old_detection(field<int32_t>(old, 70));
    record.speed_unit = old_unit(old, 74);
    record.mass_unit = old_unit(old, 86);
    record.meas_mode = field<uint32_t>(old, 98);
    record.averages = old[110];
    record.balancing_speed = field<float>(old, 119);
    record.components1 = old[123];
    if (record.rotor_kind < 0 || record.rotor_kind > 3)
        return false;
    if (!record.Write(target))
        return false;
    // The 4 bytes are the version word that Run has already read. With six runs the progress adds
    // up to 4 + 155 + 6 * 128 = 927, the size of the file that Run gave to Reset.
    if (listener_ != nullptr) {
        listener_->AddDone(4);
        listener_->AddDone(kOldRecordSize);
    }
    // The plane entries must lie between the record and the runs. Plane p is given point p.
    for (int p = 0; p < record.GetPlaneCount(); ++p) {
        BalancerPlaneEntry plane;
        plane.point = static_cast<uint8_t>(p);
        if (!plane.Write(target))
            return false;
    }
    uint8_t run[kOldRunSize];
    // A trailing partial record is dropped.
    while (source.Read(run, sizeof run)) {
        BalancerRunEntry e = BalancerRunEntry::Default();
        e.errors = run[0];
        e.entered = run[1] != 0;
        e.time = field<sys::FILETIME>(run, 2);
        e.later_correction = field<uint32_t>(run, 10);
        e.run_kind = field<uint32_t>(run, 14);
        e.plane_index = run[18];
        e.point = run[19];
        e.reading_amplitude_unit = old_unit(run, 20);
        e.reading_detection = old_detection(field<int32_t>(run, 28));
        e.reading_speed_unit = old_unit(run, 32);
        e.weight_unit = old_unit(run, 44);
        e.amplitude = field<double>(run, 56);
        e.phase = field<double>(run, 64);
        e.speed = field<double>(run, 72);
        e.correction_mass = field<double>(run, 80);
        e.correction_angle = field<double>(run, 88);
        if (!e.Write(target))
            return false;
        if (listener_ != nullptr)
            listener_->AddDone(kOldRunSize);
        // Leaving the loop still returns true, so Run has to ask Cancelled itself to tell a
        // cut-off file from a full one.
        if (Cancelled())
            break;
    }
    return true;
}

int BalancerConverter::Run()
{
    const std::wstring source = join_path(folder_, name_);
    const std::wstring temporary = unique_name(folder_, with_suffix(name_, L"_tmp")) + kUnvalidatedSuffix;
    if (listener_ != nullptr) {
        listener_->Reset(file_size(source));
        listener_->OnProgress();
    }
    bool converted = false;
    {
        StreamFile in;
        uint32_t version = 0;
        // Version 3 and the current version 4 are refused as well as unknown ones. The tests run
        // before the temporary file is opened, so a refused source leaves no new file.
        if (!in.OpenRead(source) || !in.Read(&version, sizeof version) || version > kNewestOldVersion)
            return kConversionFailed;
        StreamFile out;
        if (!out.OpenTruncate(temporary))
            return kConversionFailed;
        converted = out.Write(&kNewVersion, sizeof kNewVersion) && ConvertRecords(in, out);
        // Closing can be the step at which a write fails, so its result counts too. The block ends
        // here so that both files are closed before they are moved.
        if (!out.Close())
            converted = false;
    }
    // Tested before the result of the conversion, so cancelling gives 0 even when a write failed
    // as well.
    if (Cancelled()) {
        delete_file(nullptr, temporary);
        return 0;
    }
    if (!converted)
        return kConversionFailed;
    const std::wstring backup = unique_name(folder_, with_suffix(name_, L"_back"));
    if (!move_file(nullptr, source, backup))
        return kConversionFailed; // the old file stays; the new one lies beside it
    if (!move_file(nullptr, temporary, source)) {
        // Put the old file back so the project keeps a file under its name.
        move_file(nullptr, backup, source);
        return kConversionFailed;
    }
    return 0;
}

} // namespace k7700
