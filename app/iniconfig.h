#pragma once
// The instrument's settings store: reads the settings file into the
// program's settings records, writes them back, keeps named profiles of the
// whole settings, and takes settings files imported from the data disc and
// the program folder. It works on one open settings document (Tools::Config)
// and offers the calls of a classic INI interface: every read names a
// section, a key and a default, every write a section, a key and a value.
//
// Everything runs on the main thread; the store has no lock.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/config.h"
#include "core/base/sensor.h"
#include "core/base/units.h"
#include "model/param/param.h"

class Instrument;
class InstrumentGlobals;
struct RunupGlobals;
struct InstrumentInputSettings;
struct MultiplexerSettings;
struct ModuleGlobals;

// The switches of section "LOG" (the threshold is MainLog's level).
struct LogSettings {
    bool useSendingLogs = false;     // "use sending logs"
    bool logDataHeads = false;       // "log data heads"
    bool logData = false;            // "log data"
    bool logOpcSaves = false;        // "log opc saves"
    bool logDensity = false;         // "log density" (read only)
    bool logLoops = false;           // "log loops"
    int32_t logLoopsFiles = 2;       // "log loops files"
    int32_t logLoopsLines = 1000000; // "log loops lines"
    bool logAlive = true;            // "log alive"
    bool logMurlo = false;           // "log murlo"
};
LogSettings& GlobalLogSettings();

// The screen-layout values of the main window kept in "layout.cfg" of the
// data folder (section "globals"), apart from the profiles. The texts are
// those of the layout metrics, in the order of kLayoutKeys.
struct LayoutValues {
    static constexpr size_t kTextCount = 16;
    // The keys of the texts; the last is read only.
    static const wchar_t* const kKeys[kTextCount];

    int32_t facelift = -1; // layout mode 0, 1, 2; -1: from the screen size
    bool useRightButtons = false;
    std::array<std::wstring, kTextCount> texts;
};
LayoutValues& GlobalLayoutValues();

// The records the store reads into and writes from; the program's globals
// unless a test gives its own.
struct SettingsRecords {
    static SettingsRecords Globals();
    InstrumentGlobals* globals = nullptr;
    RunupGlobals* runup = nullptr;
    InstrumentInputSettings* input = nullptr;
    MultiplexerSettings* multiplexer = nullptr;
    LogSettings* log = nullptr;
    // The channel sections are read and written only with an instrument.
    Instrument* instrument = nullptr;
    LayoutValues* layout = nullptr;
    ModuleGlobals* modules = nullptr;
};

// The display settings of the records (precisions, small numbers, units
// type, phase range, module offset, DC input unit, the multiplexing, the
// default value type, the module and board counts, the units and the date
// format) put in force for every formatter; with them the volume's settings
// of the data disc ("use flash", the update files, the obsolete projects).
void ApplyFormatSettings(const SettingsRecords& records = SettingsRecords::Globals());

class IniConfig
{
  public:
    explicit IniConfig(SettingsRecords records = SettingsRecords::Globals());

    // Files, documents and profiles.
    // Makes the settings file UTF-16 (creating it when missing) and opens it;
    // a file that cannot be made UTF-16 leaves the store without paths: every
    // key reads its default and nothing is written.
    void SetPaths(const std::wstring& settingsFile, const std::wstring& profilesFolder);
    bool OpenDocument(const std::wstring& path);
    // profilesFolder/name.cfg; empty when there is no folder, no name, or the
    // name is no plain file name (see IsValidProfileName).
    std::wstring ProfilePath(const std::wstring& name) const;
    // A profile name becomes a file name: it must not be empty, hold a
    // separator, "..", or a control character.
    static bool IsValidProfileName(const std::wstring& name);
    const std::wstring& ProfilesFolder() const { return profilesDirectory_; }
    void SetProfileName(const std::wstring& name);
    const std::wstring& ProfileName() const { return profileName_; }
    // Loads a profile (an empty name: every setting to its default) and
    // makes it the main settings. False for a name that is refused.
    bool SelectProfile(const std::wstring& name);
    // Writes the settings as the profile `name`: true when the profile file
    // holds them afterwards (false for a refused name or a failed write).
    bool SaveProfileAs(const std::wstring& name);
    bool SaveCurrentProfile();
    void LoadFromFile(const std::wstring& path, bool reset);
    // Merges a file into the settings file and loads it over the values.
    void Import(const std::wstring& path);
    void ReloadIfChanged();

    // The start-up imports: "KR7.cfg" on the data disc replaces the settings
    // (taken as settings text only, then deleted), the settings load with
    // reset, the battery levels of the layout file are synchronised, then
    // "kr7ex.cfg" of the data disc (deleted) and "hw.ini" of the
    // program folder (kept) are merged and loaded. An empty disc root means
    // the disc is not in use. A disc file that is damaged or beyond the
    // size limit is refused: it stays on the disc, the log says why, and so
    // does RefusedImports for the window's boxes.
    void ImportAtStartUp(const std::wstring& discRoot, const std::wstring& programFolder);
    // The texts of the disc files the last ImportAtStartUp refused, taken
    // once.
    std::vector<std::wstring> TakeRefusedImports() { return std::move(refusedImports_); }

    // The layout file: "layout.cfg" next to the settings file.
    std::shared_ptr<Tools::Config> OpenLayoutDocument() const;
    // Reads the layout (a missing key keeps the text); without a stored
    // mode, 1 on a 1280 x 800 screen and 0 otherwise.
    void ReadLayout(Tools::Config& layout, int32_t screenWidth, int32_t screenHeight);
    void LoadLayout(int32_t screenWidth, int32_t screenHeight);
    // Writes the fifteen written texts.
    void SaveLayout();
    void SetUseRightButtons(bool flag);
    // Reads "BATTERY LEVELS" into the texts (a missing key keeps the text)
    // and writes both back.
    void SyncBatteryLevels(std::wstring& critical, std::wstring& shutdown);

    // Loading and saving.
    void LoadLogSettings();
    void Load(bool reset);
    // Writes every section into the open document: true when its file holds
    // them afterwards, false without a document or when the write failed.
    bool Save();
    void LoadGlobals(bool reset);
    void LoadViewGlobals(bool reset);
    void SaveGlobals();
    void SaveViewGlobals();
    void SaveSpecSettings();
    void SaveRecordSource();
    void SaveRunupGlobals();
    void SaveShortcuts();
    // Section "meas settings" (first module), "meas settings2" ... : the
    // module's user trigger, run-up start, speed source and timing.
    void LoadMeasSettings(bool reset);
    void SaveMeasSettings();
    // Each parameter's value text under its settings key in `section`; a
    // missing or refused text gives the default with reset, else keeps the
    // value.
    void LoadParamList(const std::wstring& section, const k7700::ParamList& list, bool reset);
    void SaveParamList(const std::wstring& section, const k7700::ParamList& list);
    void LoadSensors(bool reset);
    void LoadDcSensors(bool reset);
    void LoadTachoSensors(bool reset);
    void SaveSensors();
    void SaveDcSensors();
    void SaveTachoSensors();
    // Per AC channel: "MACHINE SETTINGS" and "BEARING" sections.
    void LoadMachines(bool reset);
    void SaveMachines();
    void LoadBearings(bool reset);
    void SaveBearings();
    // Kept in the settings file only, never in a profile or another file;
    // a shorter list leaves no sections of its old entries behind.
    void LoadRecentBearings();
    void SaveRecentBearings();
    // The modules' global sections.
    void SaveMerol();
    void SaveUnguo();
    // The six default units of balancing projects.
    void LoadBalancer(bool reset);
    void SaveBalancer();
    void SaveSpeedCheck();
    void SaveWavExport();
    void SaveUltrasound();
    void SaveIrCamera();
    void LoadStethoscope(bool reset);
    void SaveStethoscope();
    void LoadMca(bool reset);
    void SaveMca();
    // Kept in the settings file only, never in a profile or another file.
    void LoadPhaseShiftFrequencies();
    void SavePhaseShiftFrequencies();

    // Typed accessors of the open document.
    bool GetBool(const std::wstring& section, const std::wstring& key, bool def) const;
    void SetBool(const std::wstring& section, const std::wstring& key, bool value);
    int32_t GetInt(const std::wstring& section, const std::wstring& key, int32_t def) const;
    void SetInt(const std::wstring& section, const std::wstring& key, int32_t value);
    // A value (the default included) below 0 or not below bound becomes 0.
    int32_t GetIntBelow(const std::wstring& section, const std::wstring& key, int32_t def,
                        int32_t bound) const;
    uint32_t GetUInt(const std::wstring& section, const std::wstring& key, uint32_t def) const;
    float GetFloat(const std::wstring& section, const std::wstring& key, float def) const;
    void SetFloat(const std::wstring& section, const std::wstring& key, float value);
    double GetDouble(const std::wstring& section, const std::wstring& key, double def) const;
    void SetDouble(const std::wstring& section, const std::wstring& key, double value);
    std::wstring GetString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& def) const;
    void SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    // "%d;%d;%d" of the low, middle and high byte.
    int32_t GetColor(const std::wstring& section, const std::wstring& key, int32_t def) const;
    void SetColor(const std::wstring& section, const std::wstring& key, int32_t value);
    // An 8-bit (ANSI) text of at most size - 1 bytes; the default when the
    // key is missing or empty.
    void GetText(const std::wstring& section, const std::wstring& key, char* buffer, size_t size,
                 const char* def) const;
    void SetText(const std::wstring& section, const std::wstring& key, const char* text);
    // keyPrefix + "UnitId", "Prefix", "UserUnit Code Page", "UserUnit"; each
    // missing key keeps the record's value.
    void GetUnit(k7700::Unit& unit, const std::wstring& section, const std::wstring& keyPrefix) const;
    void SetUnit(const k7700::Unit& unit, const std::wstring& section, const std::wstring& keyPrefix);

    const std::wstring& SettingsPath() const { return settingsPath_; }
    const std::wstring& DocumentPath() const { return documentPath_; }
    const std::shared_ptr<Tools::Config>& Document() const { return document_; }

    // The errno of the last settings or profile save that could not write
    // its file (0 when none failed).
    int LastSaveError() const { return lastSaveError_; }
    // A settings file that cannot be written is said in the program's box
    // ("Settings not saved" with the cause) unless this is off (the window
    // that shows it is closing).
    void SetSaveFailureReports(bool on) { reportSaveFailures_ = on; }

  private:
    void SaveIfEach();
    // Saves the open document; a failed save of the settings file is said
    // (see SetSaveFailureReports).
    bool SaveDocument();
    // The keys of an AC sensor, DC sensor or tacho input section; each
    // missing or damaged key keeps the record's value.
    void LoadSensor(const std::wstring& section, k7700::Sensor& sensor) const;
    void SaveSensor(const std::wstring& section, const k7700::Sensor& sensor);
    void LoadDcSensor(const std::wstring& section, k7700::SensorType& type) const;
    void SaveDcSensor(const std::wstring& section, const k7700::SensorType& type);
    void LoadTachoSensor(const std::wstring& section, k7700::SensorTacho& tacho) const;
    // Writes into the document's current section: flags "1"/"0", numbers
    // in decimal.
    void PutCurrent(const std::wstring& section, const std::wstring& key, const std::wstring& text);
    void LoadModuleSections(bool reset);
    void LoadMerol(bool reset);
    void LoadUnguo(bool reset);
    void LoadSpeedCheck(bool reset);
    void LoadWavExport(bool reset);
    void LoadUltrasound(bool reset);
    void LoadIrCamera(bool reset);
    void LoadLongTermAvg();
    void LoadInstrument();
    void LoadLog();
    void LoadSpecSettings(bool reset);
    void LoadRunupGlobals(bool reset);
    void LoadMultiplexer();
    void LoadShortcuts(bool reset);
    void SaveInstrument();
    void SaveLog();
    void SaveMultiplexer();
    // Runs `work` on the document of `path`, then reopens the main one.
    // Runs `work` with `path` as the open document, then goes back to the
    // settings. `makeMissing` false leaves a missing file to the work's own
    // save instead of creating it empty first.
    template <typename Work> void WithDocument(const std::wstring& path, Work work, bool makeMissing = true);

    SettingsRecords records_;
    std::wstring profileName_;
    std::wstring profilesDirectory_;
    std::wstring settingsPath_;
    std::wstring documentPath_;
    std::shared_ptr<Tools::Config> document_;
    bool saveEachSection_ = true;
    int lastSaveError_ = 0;
    std::vector<std::wstring> refusedImports_;
    bool reportSaveFailures_ = true;
    bool saveFailureShown_ = false;
};

// The program's one store.
IniConfig& GlobalConfig();

// Makes a settings file UTF-16LE with FF FE: creates it holding only the
// mark when missing, rewrites an 8-bit file. A damaged file
// (Tools::config_bytes_whole) is left as it is for the document to fall
// back from. True when the file is usable after.
bool convert_text_file_to_utf16(const std::wstring& path);

// Fills the dB reference table from "name:value;name:value": stops at the
// first empty entry or name; an entry whose value is not a number is skipped.
void parse_db_refs(const std::wstring& text);
