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

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/base/recordinfo.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrumentinfo.h"
#include "files/sensorsfiles.h"
#include "model/project/onlinescript.h"
#include "model/project/projectrecorder.h"
#include "modules/advbalancer/advproject.h"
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
    // (a reader that takes any bytes as a file has nothing to tell it by).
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

// The kinds, in the order of what a user loses most with them.
inline const std::vector<SaveKind>& all()
{
    static const std::vector<SaveKind> kinds = {
        {"deflection-shape project", save_owx, load_owx, {"owx", "script"}},
        {"sensor library", save_sensors, load_sensors, {"sensors.json"}},
        {"recorder record header and tail", save_record, load_record, {"rec/header", "rec/tail"}},
        {"advanced balancer project", save_advbalancer, load_advbalancer, {"script"}},
        {"online script", save_online_script, load_online_script, {"online.script"}},
        {"notes", save_notes, load_notes, {"notes"}},
        {"instrument info", save_instrument_info, load_instrument_info, {"info"}},
        {"language file", save_language, load_language, {"language.lng"}, false},
    };
    return kinds;
}

} // namespace savekinds
