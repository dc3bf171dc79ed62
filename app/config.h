#pragma once
// The settings document: one INI-style settings file held in memory, its
// sections and their entries in the order of first appearance, with typed
// lookups that fall back to the caller's default, change tracking, merging of
// a second file, and whole-file writing.
//
// Files are read as UTF-16LE after FF FE, UTF-16BE after FE FF, UTF-8 after
// EF BB BF, and as 8-bit text in the ANSI code page otherwise; they are
// written as UTF-16LE with FF FE and CR LF line ends. A write replaces the
// file through a fresh file and a rename (sys::replace_kept_file), so a
// power cut leaves the old or the new document, never a part; the replaced
// file stays as the previous version, read when the file is found empty.
//
// Section names and keys are compared code unit by code unit. The document
// has no lock: its owners use it from one thread.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/param/param.h"

namespace Tools
{

class ConfigSection
{
  public:
    const std::vector<std::pair<std::wstring, std::wstring>>& Entries() const { return entries_; }
    const std::wstring* Find(const std::wstring& key) const;
    // True when the stored text changed (a new key always changes it).
    bool Assign(const std::wstring& key, const std::wstring& value);

  private:
    std::vector<std::pair<std::wstring, std::wstring>> entries_;
    std::map<std::wstring, uint32_t> keyIndex_;
};

class Config
{
  public:
    // Reads the file; a missing or unreadable file gives an empty document.
    explicit Config(std::wstring path);
    // Saves when something changed.
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    const std::wstring& Path() const { return path_; }
    bool IsDirty() const { return dirty_; }

    // Reads the file again when it changed on disc since it was last read or
    // written. Entries in the file take its values; entries only in memory
    // stay. A value changed in memory and not yet saved is kept (and stays
    // to be saved); when the file held another value for it, a log line
    // names what the file's value was. True when the file was read.
    bool ReloadIfChanged();
    // Adds the other file's sections and entries (its values win) and saves.
    void Merge(const std::wstring& path);
    // Writes the whole document when it changed; true when the file holds
    // the document afterwards.
    bool Save();
    // The errno of the last Save that failed to write the file; 0 after one
    // that wrote it.
    int SaveError() const { return saveError_; }

    // Lookups: the caller's default for a missing section or key, an empty
    // value, or a value that does not convert (logged).
    const std::wstring* Find(const std::wstring& section, const std::wstring& key) const;
    std::wstring GetString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& def) const;
    int32_t GetInt(const std::wstring& section, const std::wstring& key, int32_t def) const;
    uint32_t GetUInt(const std::wstring& section, const std::wstring& key, uint32_t def) const;
    uint16_t GetUShort(const std::wstring& section, const std::wstring& key, uint16_t def) const;
    // The low byte of the value read as a 32-bit integer.
    uint8_t GetByte(const std::wstring& section, const std::wstring& key, uint8_t def) const;
    float GetFloat(const std::wstring& section, const std::wstring& key, float def) const;
    double GetDouble(const std::wstring& section, const std::wstring& key, double def) const;
    // "1", "on", "true" and "0", "off", "false" in any letter case.
    bool GetBool(const std::wstring& section, const std::wstring& key, bool def) const;
    // A main-menu action id: values above 31 become 31.
    uint32_t GetActionId(const std::wstring& section, const std::wstring& key, uint32_t def) const;

    // Changes: each stores the text only when it differs from the stored one.
    void Set(const std::wstring& section, const std::wstring& key, const std::wstring& text);
    void SetInt(const std::wstring& section, const std::wstring& key, int32_t value);
    void SetUInt(const std::wstring& section, const std::wstring& key, uint32_t value);
    // "%f": six decimals.
    void SetFloat(const std::wstring& section, const std::wstring& key, float value);
    void SetDouble(const std::wstring& section, const std::wstring& key, double value);
    void RemoveSection(const std::wstring& name);

    void SetSection(const std::wstring& name) { currentSection_ = name; }
    // A missing key leaves `text` as it is.
    void GetInCurrent(const std::wstring& key, std::wstring& text) const;
    void SetInCurrent(const std::wstring& key, const std::wstring& text);
    void SetByteInCurrent(const std::wstring& key, uint8_t value);
    void SetUShortInCurrent(const std::wstring& key, uint16_t value);

    // Each parameter's value text under its settings key in the current
    // section. Loading: a missing, empty or refused text sets the default
    // when `resetOnFailure`, else keeps the value; a refusal never leaves.
    void LoadParams(const k7700::ParamList& list, bool resetOnFailure);
    void SaveParams(const k7700::ParamList& list);

    std::vector<std::wstring> SectionNames() const;
    const ConfigSection* Section(const std::wstring& name) const;

    // The document as written: the text without the mark.
    std::wstring ToText() const;

  private:
    // What the last read or write found of the file: whether it exists,
    // its change time in nanoseconds, its size and its inode.
    struct FileStamp {
        bool known = false;
        bool exists = false;
        int64_t changed = 0;
        int64_t size = 0;
        uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::wstring& path);

    // Reads the file at 'path' over the sections in memory; with 'replace' the
    // sections are emptied first, but only once the file has been read whole.
    // False when the file could not be read (the sections are then untouched).
    bool ReadFile(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>* changed,
                  bool replace = false);
    ConfigSection& SectionFor(const std::wstring& name);
    bool Store(const std::wstring& section, const std::wstring& key, const std::wstring& text);

    std::vector<std::pair<std::wstring, ConfigSection>> sections_;
    std::map<std::wstring, uint32_t> sectionIndex_;
    std::wstring path_;
    std::wstring currentSection_;
    FileStamp stamp_;
    bool dirty_ = false;
    int saveError_ = 0;
    // Changes not yet in the file: entries set and sections removed.
    std::set<std::pair<std::wstring, std::wstring>> pending_;
    std::set<std::wstring> pendingRemovals_;
};

// Splits a settings text into trimmed, non-empty lines (at line feeds).
std::vector<std::wstring> config_lines(const std::wstring& text);
// The text of a settings file's bytes, by its mark (see above).
std::wstring decode_config_bytes(const std::string& bytes);
// Whether a settings file's bytes can be a whole settings file: not empty,
// a UTF-16 file of whole characters, no control characters in its text, a
// section among its lines (when it has any) and a last line that is a
// section or an entry. A file cut to nothing, cut inside a character or its
// last line, or overwritten by other bytes is not.
// With `strayBytes`, control characters are let through (a file made by
// hand or by another program, whose stray lines the reader passes over).
bool config_bytes_whole(const std::string& bytes, bool strayBytes = false);

} // namespace Tools
