#pragma once
// The kinds of file the user keeps, each told by how generation g of it is
// saved into a folder and which generations a load of that folder finds,
// for the kill and full-disc tests of the save protocol (and the tool that
// kills each kind 1,000 times).
//
// `save(dir, g)` answers whether the save reported success. `load(dir)`
// loads as the program does and gives one generation per file of the kind
// (-1 for a file that is missing, damaged or holds no generation); a part
// that mixes two saves holds no generation.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/iniconfig.h"
#include "core/base/json.h"
#include "core/base/loaderror.h"
#include "core/base/recordinfo.h"
#include "core/base/units.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentinfo.h"
#include "device/instrument/instrumentsettings.h"
#include "files/moduleglobals.h"
#include "files/runupglobals.h"
#include "files/sensorsfiles.h"
#include "model/buffer/wavfile.h"
#include "model/project/onlinescript.h"
#include "model/project/project.h"
#include "model/project/projectrecorder.h"
#include "modules/advbalancer/advproject.h"
#include "modules/balancer/projectbalancer.h"
#include "modules/calibration/kpsettings.h"
#include "modules/owx/owx_project.h"
#include "online/notesfile.h"
#include "platform/sys/codepage.h"
#include "text/langstore.h"

namespace savekinds
{

struct SaveKind {
    const char* name;
    std::function<bool(const std::wstring& dir, int g)> save;
    std::function<std::vector<int>(const std::wstring& dir)> load;
    // The files of the kind, one per generation that `load` gives.
    std::vector<std::string> files;
    // Whether its load falls back to the previous version of a damaged file
    // (a reader that takes any bytes as a file has nothing to tell it by:
    // the settings, profiles, notices and language file fall back only from
    // a file of no bytes).
    bool fallsBack = true;
};

// ------------------------------------------------ deflection-shape project

inline bool save_owx(const std::wstring& dir, int g)
{
    try {
        owx::Project project;
        project.SetPath(dir);
        owx::Settings settings = owx::Settings::Default();
        settings.animationFrequency = g;
        settings.selectedDirections.clear();
        for (int i = 0; i <= g % 5; ++i)
            settings.selectedDirections.push_back(static_cast<uint32_t>(g + i));
        project.ApplySettings(settings);
        k7700::MeasOptions options = project.GetDefinition().options;
        options.int9 = g;
        options.int13 = -g;
        project.SetMeasOptions(options);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

inline std::vector<int> load_owx(const std::wstring& dir)
{
    owx::Project project;
    try {
        project.Open(dir);
    } catch (const std::exception&) {
        return {-1, -1};
    }
    const owx::Settings& settings = project.GetSettings();
    const int gs = static_cast<int>(settings.animationFrequency);
    bool list = settings.selectedDirections.size() == static_cast<size_t>(gs % 5 + 1);
    for (size_t i = 0; list && i < settings.selectedDirections.size(); ++i)
        list = settings.selectedDirections[i] == static_cast<uint32_t>(gs + static_cast<int>(i));
    const k7700::MeasOptions& options = project.GetDefinition().options;
    return {list ? gs : -1, options.int13 == -options.int9 ? options.int9 : -1};
}

// --------------------------------------------------------- sensor library

inline k7700::SensorList sensors_of(int g)
{
    k7700::SensorList list;
    for (int i = 0; i <= g % 6; ++i) {
        k7700::SensorEntry entry;
        const std::string name = "g" + std::to_string(g) + " s" + std::to_string(i);
        name.copy(entry.name, name.size());
        entry.sensitivity = static_cast<float>(g) + 0.5f;
        list[name] = entry;
    }
    return list;
}

inline bool save_sensors(const std::wstring& dir, int g)
{
    try {
        utils::WriteSensorsList(dir, sensors_of(g));
        return true;
    } catch (...) { // the files layer's errors are no std::exception
        return false;
    }
}

inline std::vector<int> load_sensors(const std::wstring& dir)
{
    k7700::SensorList list;
    try {
        utils::ReadSensorsList(dir, list);
    } catch (...) {
        return {-1};
    }
    if (list.empty())
        return {-1};
    const int g = static_cast<int>(std::floor(list.begin()->second.sensitivity));
    return {list == sensors_of(g) ? g : -1};
}

// ---------------------------------------------------------- online script

inline k7700::OnlineScript script_of(int g)
{
    k7700::OnlineScript script;
    script.SetCounts(1 + g % 3, g % 4);
    script.name = L"gen " + std::to_wstring(g);
    script.interval = static_cast<uint32_t>(g);
    return script;
}

inline std::wstring script_path(const std::wstring& dir)
{
    return dir + L"/online.script";
}

inline bool save_online_script(const std::wstring& dir, int g)
{
    k7700::OnlineScript script = script_of(g);
    return script.SaveToFile(script_path(dir)) == 0;
}

inline std::vector<int> load_online_script(const std::wstring& dir)
{
    k7700::OnlineScript script;
    if (script.LoadFromFile(script_path(dir)) != 0)
        return {-1};
    const int g = static_cast<int>(script.interval);
    return {script == script_of(g) ? g : -1};
}

// ------------------------------------------ recorder record: header, tail

inline k7700::RecordTail tail_of(int g)
{
    k7700::RecordTail tail;
    tail.record = true;
    for (int k = 0; k < k7700::RecordTail::kGroups; ++k)
        for (int c = 0; c < 4; ++c)
            tail.flags[k][c] = ((g >> (k * 4 + c)) & 1) != 0;
    return tail;
}

inline bool save_record(const std::wstring& dir, int g)
{
    k7700::RecordInfo info = k7700::RecordInfo::Default();
    info.header.sampleRate = 1000 + g;
    info.header.groups = static_cast<uint32_t>(1 + g);
    if (!k7700::ensure_dir(dir + L"/rec"))
        return false;
    if (k7700::ProjectRecorder::WriteHeaderFile(dir, L"rec", info) != 0)
        return false;
    k7700::ProjectRecorder recorder;
    if (recorder.Open(dir, L"rec") != 0)
        return false;
    recorder.EndWrite(tail_of(g));
    return true;
}

inline std::vector<int> load_record(const std::wstring& dir)
{
    k7700::ProjectRecorder recorder;
    if (recorder.Open(dir, L"rec") != 0)
        return {-1, -1};
    const k7700::RecordHeader& header = recorder.GetInfo().header;
    const int gh = header.sampleRate - 1000;
    const k7700::RecordTail& tail = recorder.GetTail();
    // Set bits only: GCC 12 in C++20 with UBSan's shift and bounds checks
    // reads `(flags[k][c] ? 1 : 0) << n` from a wrong index.
    int gt = 0;
    for (int k = 0; k < k7700::RecordTail::kGroups; ++k)
        for (int c = 0; c < 4; ++c)
            if (tail.flags[k][c])
                gt |= 1 << (k * 4 + c);
    return {header.groups == static_cast<uint32_t>(1 + gh) ? gh : -1, tail.record ? gt : -1};
}

// ------------------------------------------------ advanced balancer project

inline bool save_advbalancer(const std::wstring& dir, int g)
{
    k7700::AdvBalancerProject project;
    project.SetTrialWeight(1, 1.0 + g, 0.25 * g);
    return project.SaveAs(dir) == 0;
}

inline std::vector<int> load_advbalancer(const std::wstring& dir)
{
    k7700::AdvBalancerProject project;
    if (project.Load(dir) != 0)
        return {-1};
    const k7700::AdvPolarValue weight = project.GetTrialWeight(1);
    const int g = static_cast<int>(std::lround(weight.magnitude - 1.0));
    return {weight.angle == 0.25 * g ? g : -1};
}

// ------------------------------------------------------- notes of an item

inline k7700::NoteList notes_of(int g)
{
    k7700::NoteList notes;
    for (int i = 0; i <= g % 4; ++i) {
        k7700::Note note;
        note.year = 2000 + g % 50;
        note.minute = i;
        note.text = "gen " + std::to_string(g) + "\nnote " + std::to_string(i);
        notes.push_back(note);
    }
    return notes;
}

inline bool save_notes(const std::wstring& dir, int g)
{
    k7700::NotesWriter writer;
    return writer.Write(dir + L"/notes", notes_of(g));
}

inline std::vector<int> load_notes(const std::wstring& dir)
{
    k7700::NotesReader reader;
    k7700::NoteList notes;
    int g = -1;
    if (!reader.Read(dir + L"/notes", notes) || notes.empty() ||
        std::sscanf(notes.front().text.c_str(), "gen %d", &g) != 1)
        return {-1};
    return {notes == notes_of(g) ? g : -1};
}

// ------------------------------------------------------- instrument info

inline bool save_instrument_info(const std::wstring& dir, int g)
{
    InstrumentInfo info;
    info.type = "KR7";
    info.serialNumber = std::to_string(g);
    info.boards = g;
    return info.WriteIfChanged(dir) == 0;
}

inline std::vector<int> load_instrument_info(const std::wstring& dir)
{
    InstrumentInfo info;
    if (info.Load(dir + L"/info") != 0)
        return {-1};
    return {info.serialNumber == std::to_string(info.boards) ? info.boards : -1};
}

// ------------------------------------------------------- language file

inline constexpr int kLanguageTexts = 60;

inline std::wstring language_text(int g, int i)
{
    return L"gen " + std::to_wstring(g) + L" text " + std::to_wstring(i);
}

// The texts of generation g are the defaults of a section made for it.
inline bool save_language(const std::wstring& dir, int g)
{
    lang::LanguageSection section(L"Texts");
    for (int i = 0; i < kLanguageTexts; ++i)
        section.Register((L"T" + std::to_wstring(i)).c_str(), language_text(g, i).c_str(), nullptr);
    lang::LanguageStore store;
    store.AddSection(section);
    return store.SaveFile(dir + L"/language.lng");
}

inline std::vector<int> load_language(const std::wstring& dir)
{
    lang::LanguageSection section(L"Texts");
    for (int i = 0; i < kLanguageTexts; ++i)
        section.Register((L"T" + std::to_wstring(i)).c_str(), L"", nullptr);
    lang::LanguageStore store;
    store.AddSection(section);
    int g = -1;
    if (!store.LoadFile(dir + L"/language.lng").opened ||
        std::swscanf(section.Entry(0).Text().c_str(), L"gen %d", &g) != 1)
        return {-1};
    for (int i = 0; i < kLanguageTexts; ++i)
        if (section.Entry(static_cast<size_t>(i)).Text() != language_text(g, i))
            return {-1};
    return {g};
}

// ------------------------------------ recorder: record start, blocks, tail

// Generation g is the record "r<g>": its folder and header made as the
// recorder starts a record, the header rewritten with g as the time zone
// bias when writing begins, kRecordBlocks blocks and preview points of a
// pattern of g, then the tail of g.
inline constexpr int kRecordBlocks = 3;

inline std::wstring recording_name(int g)
{
    return L"r" + std::to_wstring(g);
}

inline uint8_t recording_byte(int g, uint64_t block, uint64_t i)
{
    return static_cast<uint8_t>(g * 131 + block * 17 + i * 7);
}

// Writes generation g into the open record: writing begins with g as the
// time zone bias, kRecordBlocks blocks and preview points of a pattern of
// g, then the tail of g.
inline bool write_recording(k7700::ProjectRecorder& recorder, int g)
{
    const k7700::RecordHeader header = recorder.GetInfo().header;
    if (recorder.BeginWrite(header, recorder.GetStartTime(), g) != 0)
        return false;
    const uint64_t size = recorder.GetInfo().header.GetBlockSize();
    std::vector<uint8_t> block(size);
    std::vector<float> point(static_cast<size_t>(recorder.GetPreviewValueCount()), static_cast<float>(g));
    for (int b = 0; b < kRecordBlocks; ++b) {
        for (uint64_t i = 0; i < size; ++i)
            block[i] = recording_byte(g, static_cast<uint64_t>(b), i);
        if (!recorder.WriteData(block.data(), static_cast<uint32_t>(size)) ||
            !recorder.WritePreview(point.data(), static_cast<uint32_t>(point.size())))
            return false;
    }
    return recorder.EndWrite(tail_of(g)) == 0;
}

// Whether the open record holds generation g whole: every whole block of
// g's pattern, and a complete tail only with g's tail, all its blocks and
// points (a clear tail: cut while recording). `complete` tells whether its
// tail was written.
inline bool holds_generation(k7700::ProjectRecorder& recorder, int g, bool& complete)
{
    complete = false;
    const uint64_t blocks = recorder.GetBlockCount();
    const uint64_t size = recorder.GetInfo().header.GetBlockSize();
    std::vector<uint8_t> block(size);
    if (blocks > static_cast<uint64_t>(kRecordBlocks) || (blocks > 0 && recorder.OpenData() != 0))
        return false;
    for (uint64_t b = 0; b < blocks; ++b) {
        if (recorder.ReadData(block.data(), static_cast<uint32_t>(size)) != 0)
            return false;
        for (uint64_t i = 0; i < size; ++i)
            if (block[i] != recording_byte(g, b, i))
                return false;
    }
    recorder.CloseData();
    if (recorder.GetTail() == k7700::RecordTail::Default())
        return true;
    complete = true;
    return recorder.GetTail() == tail_of(g) && blocks == static_cast<uint64_t>(kRecordBlocks) &&
           recorder.GetDataFileSize() == blocks * size &&
           recorder.GetPreviewCount() == static_cast<uint64_t>(kRecordBlocks);
}

inline bool save_recording(const std::wstring& dir, int g)
{
    const std::wstring name = recording_name(g);
    if (k7700::ProjectRecorder::CreateRecordDir(dir, name) != 0)
        return false;
    k7700::ProjectRecorder recorder;
    return recorder.Open(dir, name) == 0 && write_recording(recorder, g);
}

// Whether record `name` of generation g opens whole: its header carries g
// (or, before writing began, no g and no data), every whole block holds the
// pattern of g, and a record with its tail has all its blocks and points.
// `complete` tells whether its tail was written.
inline bool recording_whole(const std::wstring& dir, int g, bool& complete)
{
    complete = false;
    k7700::ProjectRecorder recorder;
    if (recorder.Open(dir, recording_name(g)) != 0)
        return false;
    if (recorder.GetInfo().header.bias != g)
        return recorder.GetBlockCount() == 0; // made, writing not begun
    return holds_generation(recorder, g, complete);
}

// Settles the folder as the recorder does when it opens its project, then
// gives the last complete record. Every folder must be a record that opens
// whole: complete, or cut by a kill while it was made (its whole blocks
// kept, its tail clear); every record an earlier load found complete must
// still be there and complete. -1 otherwise. Records more than two before
// the last complete one are removed afterwards, to keep the folder small
// over a long run.
// Where the kills found the newest record, counted by load_recording.
struct RecordingPhases {
    int halfMade = 0;                // a folder without header (removed on opening)
    int notBegun = 0;                // a header, writing not begun
    int cut[kRecordBlocks + 1] = {}; // writing begun, so many whole blocks
    int complete = 0;                // its tail written
};

inline RecordingPhases& recording_phases()
{
    static RecordingPhases phases;
    return phases;
}

inline std::vector<int> load_recording(const std::wstring& dir)
{
    static std::map<std::wstring, std::set<int>> seenComplete;
    std::set<int>& seen = seenComplete[dir];
    RecordingPhases& phases = recording_phases();
    phases.halfMade += k7700::ProjectRecorder::SettleRecordDirs(dir);
    k7700::DirEntries entries;
    if (k7700::list_subdirs(entries, dir, nullptr, L"*") != 0)
        return {-1};
    std::set<int> present;
    std::set<int> complete;
    for (const sys::WIN32_FIND_DATAW& entry : entries) {
        int g = -1;
        bool done = false;
        if (std::swscanf(entry.cFileName, L"r%d", &g) != 1 || recording_name(g) != entry.cFileName ||
            !recording_whole(dir, g, done))
            return {-1};
        present.insert(g);
        if (done)
            complete.insert(g);
    }
    for (int g : seen)
        if (complete.count(g) == 0)
            return {-1}; // a whole record lost
    const int last = complete.empty() ? -1 : *complete.rbegin();
    if (!present.empty() && *present.rbegin() != last) {
        k7700::ProjectRecorder newest;
        if (newest.Open(dir, recording_name(*present.rbegin())) == 0) {
            if (newest.GetInfo().header.bias != *present.rbegin())
                ++phases.notBegun;
            else
                ++phases.cut[std::min<uint64_t>(newest.GetBlockCount(), kRecordBlocks)];
        }
    } else if (!present.empty()) {
        ++phases.complete;
    }
    seen.clear();
    for (int g : present) {
        if (g < last - 2)
            k7700::ProjectRecorder::DeleteRecord(dir, recording_name(g));
        else if (complete.count(g) != 0)
            seen.insert(g);
    }
    return {last};
}

// ------------------------------------ recorder: one record written again

// Generation g writes the record "rr" again: writing begins with g as the
// time zone bias, kRecordBlocks blocks of the pattern of g, then the tail of
// g (the first save makes the record).
inline bool save_rerecording(const std::wstring& dir, int g)
{
    k7700::ProjectRecorder recorder;
    if (recorder.Open(dir, L"rr") != 0 &&
        (k7700::ProjectRecorder::CreateRecordDir(dir, L"rr") != 0 || recorder.Open(dir, L"rr") != 0))
        return false;
    return write_recording(recorder, g);
}

// The generation of the record "rr" (its header's): every whole block of its
// pattern, and a complete tail only with its own generation's tail, blocks
// and points; a clear tail is a recording cut short (or the old one while
// the new one begins). -1 for anything else, such as a complete tail over
// data another recording emptied, or a header over another recording's
// blocks.
inline std::vector<int> load_rerecording(const std::wstring& dir)
{
    k7700::ProjectRecorder recorder;
    if (recorder.Open(dir, L"rr") != 0)
        return {-1};
    const int g = recorder.GetInfo().header.bias;
    bool complete = false;
    return {holds_generation(recorder, g, complete) ? g : -1};
}

// ------------------------------------------------------ balancer project

inline bool save_balancer(const std::wstring& dir, int g)
{
    k7700::ProjectBalancer project;
    project.GetRecord().rotor_mass = 1.0 + g;
    project.GetRecord().quality_grade = 0.5 * g;
    project.GetRecord().correction_radius1 = 2.0 * g;
    project.ResizePlaneEntries(project.GetPlaneCount());
    project.SetLocation(dir, L"rotor");
    return project.Save() == 0;
}

inline std::vector<int> load_balancer(const std::wstring& dir)
{
    k7700::ProjectBalancer project;
    if (project.Load(dir, L"rotor") != 0)
        return {-1};
    const k7700::BalancerRecord& record = project.GetRecord();
    const int g = static_cast<int>(std::lround(record.rotor_mass - 1.0));
    return {record.quality_grade == 0.5 * g && record.correction_radius1 == 2.0 * g ? g : -1};
}

// -------------------------------------------------- settings and profiles

// The records a settings store reads and writes, without an instrument.
struct SettingsOf {
    InstrumentGlobals globals;
    RunupGlobals runup;
    InstrumentInputSettings input;
    MultiplexerSettings multiplexer;
    LogSettings log;
    LayoutValues layout;
    ModuleGlobals modules;
    SettingsRecords Pointers()
    {
        return {&globals, &runup, &input, &multiplexer, &log, nullptr, &layout, &modules};
    }
};

// A text of generation g whose length changes with g, so saves differ in size.
inline std::wstring settings_text(int g)
{
    return L"gen " + std::to_wstring(g) + L"." + std::wstring(static_cast<size_t>(g % 5) * 400, L'x');
}

inline int settings_generation(const std::wstring& text)
{
    int g = -1;
    if (std::swscanf(text.c_str(), L"gen %d", &g) != 1 || text != settings_text(g))
        return -1;
    return g;
}

inline bool save_settings(const std::wstring& dir, int g)
{
    SettingsOf records;
    records.globals.record = settings_text(g);
    IniConfig store(records.Pointers());
    store.SetPaths(dir + L"/KR7.cfg", dir + L"/Profiles");
    return store.Save();
}

inline std::vector<int> load_settings(const std::wstring& dir)
{
    SettingsOf records;
    IniConfig store(records.Pointers());
    store.SetPaths(dir + L"/KR7.cfg", dir + L"/Profiles");
    store.Load(true);
    return {settings_generation(records.globals.record)};
}

inline bool save_profile(const std::wstring& dir, int g)
{
    SettingsOf records;
    records.globals.record = settings_text(g);
    IniConfig store(records.Pointers());
    store.SetPaths(dir + L"/KR7.cfg", dir + L"/Profiles");
    return store.SaveProfileAs(L"site");
}

inline std::vector<int> load_profile(const std::wstring& dir)
{
    SettingsOf records;
    IniConfig store(records.Pointers());
    store.SetPaths(dir + L"/KR7.cfg", dir + L"/Profiles");
    store.LoadFromFile(store.ProfilePath(L"site"), true);
    return {settings_generation(records.globals.record)};
}

// ---------------------------------------------------------- project info

inline bool save_project_info(const std::wstring& dir, int g)
{
    k7700::ProjectInfo info;
    info.status = static_cast<uint8_t>(g % 8);
    info.root_kind = static_cast<uint32_t>(g);
    return k7700::ProjectAnalyser::WriteInfo(dir, info);
}

inline std::vector<int> load_project_info(const std::wstring& dir)
{
    k7700::ProjectInfo info;
    if (!k7700::ProjectAnalyser::ReadInfo(dir, info))
        return {-1};
    const int g = static_cast<int>(info.root_kind);
    return {info.status == g % 8 ? g : -1};
}

// ------------------------------------------------------------ WAV export

// Generation g is a signal of 64 + g frames.
inline bool save_wav(const std::wstring& dir, int g)
{
    const size_t count = 64 + static_cast<size_t>(g);
    std::vector<double> values(count);
    std::vector<uint8_t> marks(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = static_cast<double>((static_cast<int>(i) + g) % 200 - 100) / 20.0;
        marks[i] = static_cast<uint8_t>(i % 3 == 0);
    }
    return k7700::WriteWavSignal(dir + L"/export.wav", 32768, values.data(), marks.data(), count,
                                 k7700::units::mV, k7700::WavSampleFormat(10.0, 0)) == 0;
}

inline std::vector<int> load_wav(const std::wstring& dir)
{
    k7700::RecordWav wav;
    try {
        wav.Load(dir + L"/export.wav");
    } catch (const k7700::LoadError&) {
        return {-1};
    }
    const k7700::WavHeader& header = wav.GetWavHeader();
    if (header.channels != 2 || header.blockAlign == 0 || header.dataSize % header.blockAlign != 0)
        return {-1};
    return {static_cast<int>(header.dataSize / header.blockAlign) - 64};
}

// ----------------------------------------------------- calibration file

inline bool save_calibration(const std::wstring& dir, int g)
{
    KpSettings settings;
    settings.view.csvPath = settings_text(g);
    return WriteKpConfigFile(dir + L"/calib.cfg", KpConnection(), settings);
}

inline std::vector<int> load_calibration(const std::wstring& dir)
{
    KpConnection connection;
    KpSettings settings;
    settings.view.csvPath.clear();
    ReadKpConfigFile(dir + L"/calib.cfg", connection, settings);
    return {settings_generation(settings.view.csvPath)};
}

// --------------------------------------------------------- notices text

inline std::wstring notices_of(int g)
{
    std::wstring text = L"gen " + std::to_wstring(g);
    for (int i = 0; i <= g % 6; ++i)
        text += L"\r\nline " + std::to_wstring(i) + L" \u00e4\u00f6\u00fc";
    return text;
}

inline bool save_notices(const std::wstring& dir, int g)
{
    return k7700::WriteNoticesText(dir + L"/notices.txt", notices_of(g)) == 0;
}

inline std::vector<int> load_notices(const std::wstring& dir)
{
    std::wstring text;
    int g = -1;
    if (!k7700::ReadNoticesText(dir + L"/notices.txt", text) ||
        std::swscanf(text.c_str(), L"gen %d", &g) != 1)
        return {-1};
    return {text == notices_of(g) ? g : -1};
}

// The fresh files of cut-short saves left anywhere below `dir`.
inline std::vector<std::string> fresh_files(const std::filesystem::path& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

// The check after a kill: the kind loads from `dir` as the program loads
// it, every file holds a generation from `lo` (the last one reported saved)
// to `hi` (the last one begun), and the load left no fresh file of a
// cut-short save. False with the reason in `why`.
inline bool loads_whole(const SaveKind& kind, const std::wstring& dir, int lo, int hi, std::string& why)
{
    const std::vector<int> parts = kind.load(dir);
    for (int g : parts) {
        if (g < lo || g > hi) {
            why = "loaded generations";
            for (int each : parts)
                why += " " + std::to_string(each);
            return false;
        }
    }
    const std::vector<std::string> left = fresh_files(std::filesystem::path(dir));
    if (!left.empty()) {
        why = "fresh file left: " + left.front();
        return false;
    }
    return true;
}

// The number of kills per kind: $KR7_KILLS when set to a positive number,
// else `fallback`.
inline int kills_per_kind(int fallback)
{
    const char* text = std::getenv("KR7_KILLS");
    const int kills = text != nullptr ? std::atoi(text) : 0;
    return kills > 0 ? kills : fallback;
}

// The kinds, in the order of what a user loses most with them.
inline const std::vector<SaveKind>& all()
{
    static const std::vector<SaveKind> kinds = {
        {"deflection-shape project", save_owx, load_owx, {"owx", "script"}},
        {"sensor library", save_sensors, load_sensors, {"sensors.json"}},
        {"recorder record header and tail", save_record, load_record, {"rec/header", "rec/tail"}},
        {"advanced balancer project", save_advbalancer, load_advbalancer, {"script"}},
        {"online script", save_online_script, load_online_script, {"online.script"}},
        {"item notes", save_notes, load_notes, {"notes"}},
        {"instrument info", save_instrument_info, load_instrument_info, {"info"}},
        {"language file", save_language, load_language, {"language.lng"}, false},
        {"recorder record start blocks and tail", save_recording, load_recording, {}, false},
        {"recorder record written again", save_rerecording, load_rerecording, {}, false},
        // The second share starts here.
        {"balancer project", save_balancer, load_balancer, {"rotor"}},
        {"settings", save_settings, load_settings, {"KR7.cfg"}, false},
        {"profiles", save_profile, load_profile, {"Profiles/site.cfg"}, false},
        {"project info", save_project_info, load_project_info, {"info"}},
        {"WAV export", save_wav, load_wav, {"export.wav"}},
        {"calibration file", save_calibration, load_calibration, {"calib.cfg"}},
        {"notices", save_notices, load_notices, {"notices.txt"}, false},
    };
    return kinds;
}

// The kinds in two shares for two test programs: 0 the projects, records,
// libraries and scripts (up to the recorder's records), 1 the rest.
inline std::vector<SaveKind> share(int which)
{
    const std::vector<SaveKind>& kinds = all();
    size_t split = 0;
    while (split < kinds.size() && std::string(kinds[split].name) != "balancer project")
        ++split;
    if (which == 0)
        return {kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(split)};
    return {kinds.begin() + static_cast<std::ptrdiff_t>(split), kinds.end()};
}

} // namespace savekinds
