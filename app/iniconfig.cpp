/*
 * Keeps the instrument's settings records and the stored settings text in step: loaders copy keys
 * into the records, correcting some out-of-range values, and savers write the records back.
 * SetPaths opens the settings document, then ImportAtStartUp or Load fills the records; Save fills
 * the whole document before one write. Both directions work on document_, which WithDocument swaps
 * for another file during one job, so the same code serves settings and profiles. Tables of keys
 * with member pointers drive the larger sections. Screen layout and battery levels go to a
 * separate file beside the settings.
 */
#include "app/iniconfig.h"
#include "app/datavolume.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <vector>

#include "core/base/json.h"
#include "core/base/textconv.h"
#include "core/base/units.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentsettings.h"
#include "device/kr7device.h"
#include "device/links/batterychecker.h"
#include "dsp/processors/densityprocessor.h"
#include "engine/measengine.h"
#include "engine/sources/signalsource.h"
#include "files/datadisc.h"
#include "files/moduleglobals.h"
#include "files/runupglobals.h"
#include "files/utilserror.h"
#include "model/param/speedsource.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"

namespace
{

// The section is shared by view_keys, globals_keys, feature_switches and the "record" key, and the
// layout file has a section of the same name.
constexpr const wchar_t* kGlobals = L"globals";
constexpr const wchar_t* kSpecEvaluation = L"SPEC EVALUATION";

// ------------------------------------------------ the keys of "globals"

enum class Form { Bool, Int, IntBelow, Real, Text, Color };

// One key of a settings record: its form, the field it fills, and whether
// its default is always the value in memory (never reset) or it is only
// read (never written).
template <typename Record> struct Key {
    const wchar_t* name;
    // Decides which member pointer below is used: Bool takes flag, Real takes real, Text takes
    // text, and Int, IntBelow and Color share integer. The builders set just the matching one, and
    // read_keys dereferences it without a test.
    Form form;
    // Exclusive upper limit, used for IntBelow alone: a bound of 2 admits 0 and 1. The other forms
    // leave it 0 and are not limited by it.
    int32_t bound = 0;
    bool Record::*flag = nullptr;
    int32_t Record::*integer = nullptr;
    double Record::*real = nullptr;
    std::wstring Record::*text = nullptr;
    // Set by InMemory: even on a reset load, read_keys falls back to the value the record holds,
    // so a profile without the key leaves it as it was.
    bool inMemoryDefault = false;
    // write_key does not look at this; SaveGlobals tests it before calling. A read-only key put
    // into view_keys would still be written, since SaveViewGlobals has no such test.
    bool readOnly = false;
};

using GKey = Key<InstrumentGlobals>;
using G = InstrumentGlobals;

// The builders fill Key by position, so the 0 and the nulls stand for the members before the
// wanted one. Moving a field in Key means changing these initialisers too.
GKey B(const wchar_t* n, bool G::*m)
{
    return {n, Form::Bool, 0, m};
}
GKey I(const wchar_t* n, int32_t G::*m)
{
    return {n, Form::Int, 0, nullptr, m};
}
// A stored value outside the bound becomes 0 and not the default, because GetIntBelow does the
// reading.
GKey IB(const wchar_t* n, int32_t G::*m, int32_t bound)
{
    return {n, Form::IntBelow, bound, nullptr, m};
}
GKey R(const wchar_t* n, double G::*m)
{
    return {n, Form::Real, 0, nullptr, nullptr, m};
}
GKey T(const wchar_t* n, std::wstring G::*m)
{
    return {n, Form::Text, 0, nullptr, nullptr, nullptr, m};
}
GKey C(const wchar_t* n, int32_t G::*m)
{
    return {n, Form::Color, 0, nullptr, m};
}
// Takes and returns the key by value, so the marks nest: InMemory(ReadOnly(B(...))) yields one key
// with both flags set.
template <typename K> K InMemory(K k)
{
    k.inMemoryDefault = true;
    return k;
}
template <typename K> K ReadOnly(K k)
{
    k.readOnly = true;
    return k;
}

// The first half of "globals", in reading order.
const std::vector<GKey>& view_keys()
{
    // Built once at the first call and constant after that, so a pointer to an element, such as
    // the one SaveViewGlobals keeps, stays valid. The csv keys are read with this table but
    // written by SaveGlobals.
    static const std::vector<GKey> keys = {
        R(L"minimal coherence", &G::minimalCoherence),
        B(L"route graph visibility", &G::routeGraphVisibility),
        B(L"small num visible", &G::smallNumVisible),
        B(L"route save", &G::routeSave),
        B(L"route forward", &G::routeForward),
        B(L"check route settings", &G::checkRouteSettings),
        B(L"check off route settings", &G::checkOffRouteSettings),
        I(L"units type", &G::unitsType),
        B(L"stop if icp error", &G::stopIfIcpError),
        I(L"cascade spectra", &G::cascadeSpectra),
        I(L"date format", &G::dateFormat),
        I(L"dc hibernate timeout [min]", &G::dcHibernateTimeout),
        T(L"language", &G::language),
        I(L"frequency unit", &G::frequencyUnit),
        I(L"speed unit", &G::speedUnit),
        R(L"utility freq", &G::utilityFreq),
        IB(L"phase range", &G::phaseRange, 2),
        B(L"show cursor values", &G::showCursorValues),
        B(L"align graphs", &G::alignGraphs),
        B(L"graph grid", &G::graphGrid),
        IB(L"color scheme", &G::colorScheme, 3),
        T(L"color scheme name", &G::colorSchemeName),
        C(L"button text color", &G::buttonTextColor),
        IB(L"cursor type", &G::cursorType, 2),
        IB(L"rec play speed", &G::recPlaySpeed, 2),
        IB(L"rec play start", &G::recPlayStart, 4),
        IB(L"wav encoding", &G::wavEncoding, 2),
        I(L"turn off display after [minutes]", &G::turnOffDisplayAfter),
        B(L"angles counting", &G::anglesCounting),
        IB(L"iso filtering order", &G::isoFilteringOrder, 2),
        B(L"enable touchscreen", &G::enableTouchscreen),
        I(L"ext usb def setup", &G::extUsbDefSetup),
        T(L"csv extension", &G::csvExtension),
        B(L"csv trend files", &G::csvTrendFiles),
        B(L"csv in view unit", &G::csvInViewUnit),
        T(L"dB refs", &G::dbRefs),
    };
    return keys;
}

// The second half of "globals", in reading order.
const std::vector<GKey>& globals_keys()
{
    // The row "floating avg" has a second role when saving: SaveGlobals writes the three csv keys
    // right after it.
    static const std::vector<GKey> keys = {
        I(L"modul offset", &G::modulOffset),
        B(L"dummy", &G::dummy),
        B(L"ask save data", &G::askSaveData),
        B(L"always all channels", &G::alwaysAllChannels),
        B(L"use flash", &G::useFlash),
        B(L"try external flash", &G::tryExternalFlash),
        B(L"show cursor", &G::showCursor),
        B(L"exit button", &G::exitButton),
        I(L"precision graph", &G::precisionGraph),
        I(L"precision status", &G::precisionStatus),
        I(L"precision params", &G::precisionParams),
        R(L"phase stability coef", &G::phaseStabilityCoef),
        I(L"minimum static height", &G::minimumStaticHeight),
        I(L"minimum dynamic height", &G::minimumDynamicHeight),
        I(L"band lines", &G::bandLines),
        R(L"band hz", &G::bandHz),
        T(L"update path", &G::updatePath),
        I(L"obsolete project space", &G::obsoleteProjectSpace),
        I(L"obsolete project days", &G::obsoleteProjectDays),
        I(L"max update files", &G::maxUpdateFiles),
        B(L"export question", &G::exportQuestion),
        I(L"minimal meas count down graph", &G::minimalMeasCountDownGraph),
        I(L"minimal meas count down global", &G::minimalMeasCountDownGlobal),
        R(L"minimal sensor angles difference (sinus)", &G::minimalSensorAnglesDifference),
        I(L"zero env lines", &G::zeroEnvLines),
        B(L"remeasuring", &G::remeasuring),
        B(L"virtual use window", &G::virtualUseWindow),
        ReadOnly(B(L"virtual power off", &G::virtualPowerOff)),
        B(L"virtual use standard bmp", &G::virtualUseStandardBmp),
        T(L"virtual title", &G::virtualTitle),
        B(L"fast multiple channels", &G::fastMultipleChannels),
        B(L"enable speed check", &G::enableSpeedCheck),
        B(L"enable change speed", &G::enableChangeSpeed),
        B(L"txt export", &G::txtExport),
        B(L"txt export online", &G::txtExportOnline),
        T(L"open", &G::open),
        B(L"floating avg", &G::floatingAvg),
        I(L"screenshot on battery", &G::screenshotOnBattery),
        B(L"save icp values", &G::saveIcpValues),
        I(L"num hw boards", &G::numHwBoards),
        B(L"current time in records", &G::currentTimeInRecords),
        InMemory(B(L"view trend instead qr", &G::viewTrendInsteadQr)),
    };
    return keys;
}

// Read after "SPEC EVALUATION"; never written, so they keep what the file holds.
const std::vector<GKey>& feature_switches()
{
    // The in-memory mark makes these survive a reset load: a profile that does not name them
    // leaves the switches as the earlier load set them.
    static const std::vector<GKey> keys = {
        InMemory(ReadOnly(B(L"battery show status", &G::batteryShowStatus))),
        InMemory(ReadOnly(B(L"enable sound card", &G::enableSoundCard))),
        InMemory(ReadOnly(B(L"enable tremix", &G::enableTremix))),
        InMemory(ReadOnly(B(L"log extif", &G::logExtif))),
        InMemory(ReadOnly(I(L"enable murlo", &G::enableMurlo))),
    };
    return keys;
}

const std::vector<GKey>& spec_evaluation_keys()
{
    // These fill the same record as the globals but live in another section, so LoadGlobals and
    // SaveGlobals pass kSpecEvaluation along with this table.
    static const std::vector<GKey> keys = {
        I(L"peak schema", &G::peakSchema),
        I(L"num harms", &G::numHarms),
        I(L"speed detection tolerance [%]", &G::speedDetectionTolerancePercent),
        R(L"speed detection tolerance [Hz]", &G::speedDetectionToleranceHz),
        R(L"fault min speed harm to total coef", &G::faultMinSpeedHarmToTotalCoef),
        R(L"unbal max harm to speed coef", &G::unbalMaxHarmToSpeedCoef),
        R(L"misal paralel min speed2 to speed coef", &G::misalParalelMinSpeed2ToSpeedCoef),
        R(L"bear median mask half size [Hz]", &G::bearMedianMaskHalfSize),
    };
    return keys;
}

// Recognises the key by the field it fills, not by its name. Keys of other forms can be compared
// too, because their unused member pointers are null and null equals none of these three.
bool is_csv_key(const GKey& k)
{
    return k.text == &G::csvExtension || k.flag == &G::csvTrendFiles || k.flag == &G::csvInViewUnit;
}

// --------------------------------------------------------- LOG switches

struct LogKey {
    const wchar_t* name;
    // Exactly one of flag and integer is set in a row; LoadLog and SaveLog take flag when it is
    // not null and dereference integer otherwise.
    bool LogSettings::*flag = nullptr;
    int32_t LogSettings::*integer = nullptr;
    bool readOnly = false;
};

const std::vector<LogKey>& log_keys()
{
    // A row with nullptr in the second place is an integer key. "log density" carries the
    // read-only mark, so SaveLog passes it over and the file keeps its own text.
    static const std::vector<LogKey> keys = {
        {L"use sending logs", &LogSettings::useSendingLogs},
        {L"log data heads", &LogSettings::logDataHeads},
        {L"log data", &LogSettings::logData},
        {L"log opc saves", &LogSettings::logOpcSaves},
        {L"log density", &LogSettings::logDensity, nullptr, true},
        {L"log loops", &LogSettings::logLoops},
        {L"log loops files", nullptr, &LogSettings::logLoopsFiles},
        {L"log loops lines", nullptr, &LogSettings::logLoopsLines},
        {L"log alive", &LogSettings::logAlive},
        {L"log murlo", &LogSettings::logMurlo},
    };
    return keys;
}

// Only reports; the caller puts the replacement in place. Integers arrive as double and %g prints
// six significant digits, so a large number appears rounded in the log: 12345678 shows as
// 1.23457e+07.
void log_corrected(const wchar_t* section, const wchar_t* key, double from, double to)
{
    MainLog.LogFormat(0, L"IniConfig: [%s] %s: %g is out of range, %g is used", section, key, from, to);
}

} // namespace

// ------------------------------------------------------------ globals

LogSettings& GlobalLogSettings()
{
    // Made at the first call and shared by the whole program afterwards; SettingsRecords::Globals
    // hands out its address.
    static LogSettings settings;
    return settings;
}

// ReadLayout and SaveLayout pair kKeys[i] with texts[i], so the order here fixes which text is
// which. SaveLayout leaves out the last entry, so a new key that is to be written must not stand
// last.
const wchar_t* const LayoutValues::kKeys[LayoutValues::kTextCount] = {
    L"screen x",
    L"screen y",
    L"screen width",
    L"screen height",
    L"side buttons tops",
    L"bottom buttons lefts",
    L"side buttons height",
    L"bottom buttons width",
    L"bottom buttons height",
    L"left buttons width",
    L"right buttons width",
    L"keyboard pen width",
    L"keyboard x",
    L"keyboard y",
    L"splited keyboard y",
    L"rec preview height",
};

LayoutValues& GlobalLayoutValues()
{
    static LayoutValues values;
    return values;
}

SettingsRecords SettingsRecords::Globals()
{
    // Positional: each address must stand where SettingsRecords declares the matching pointer. An
    // IniConfig built with other records leaves these alone, but its loads still reach shared
    // state such as the dB reference table and the log level.
    return {
        &GlobalSettings(),    &GlobalRunupSettings(), &GlobalInputSettings(), &GlobalMultiplexerSettings(),
        &GlobalLogSettings(), &GlobalInstrument(),    &GlobalLayoutValues(),  &GlobalModuleSettings()};
}

// Copies the loaded records into the one settings value of the formatters. It starts from the
// current value, so a null record leaves its fields as they were, and the new value is set once at
// the end.
void ApplyFormatSettings(const SettingsRecords& records)
{
    FormatSettings format = CurrentFormatSettings();
    if (const InstrumentGlobals* g = records.globals) {
        format.dateFormat = g->dateFormat;
        format.unitsType = g->unitsType;
        // Stored as one byte, as the letters and numbers add it.
        format.moduleOffset = static_cast<uint8_t>(g->modulOffset);
        format.precisionGraph = g->precisionGraph;
        format.precisionStatus = g->precisionStatus;
        format.precisionParams = g->precisionParams;
        format.smallNumVisible = g->smallNumVisible;
        format.phaseRange = g->phaseRange;
        format.frequencyUnitId = g->frequencyUnit;
        format.speedUnitId = g->speedUnit;
        format.defaultValueType = g->graphProperties.valueType;
        // The volume's settings steer the data disc's use and its clearing.
        data_disc_settings().TakeGlobals(*g);
    }
    if (const InstrumentInputSettings* input = records.input)
        format.dcInputInMa = input->dcInputInMilliampere;
    if (const MultiplexerSettings* multiplexer = records.multiplexer)
        format.dcAndTachoMultiplexed = multiplexer->dcAndTachoMultiplexed;
    if (const Instrument* instrument = records.instrument) {
        // A count of 0 is raised to 1, so the formatters are not handed zero modules or boards
        // when an instrument is present. Both sides of max must be unsigned, hence 1u.
        format.moduleCount = static_cast<int32_t>(std::max(1u, instrument->GetModulCount()));
        format.boardCount = static_cast<int32_t>(std::max(1u, instrument->GetBoardCount()));
    }
    SetFormatSettings(format);
}

IniConfig& GlobalConfig()
{
    static IniConfig config;
    return config;
}

// Makes a file ready to be opened as a settings document; true means it can be used. A missing
// file is created holding just the byte order mark, and text without the mark is decoded and
// rewritten with it. False comes from a read error other than the size limit, or from a failed
// write.
bool convert_text_file_to_utf16(const std::wstring& path)
{
    std::string bytes;
    const int err = sys::read_whole_file(path, bytes);
    if (err == ENOENT)
        return sys::replace_whole_file(path, "\xFF\xFE") == 0;
    // A file beyond the size limit is not read here: the document sets it
    // aside and reads its previous version.
    if (err == EFBIG)
        return true;
    if (err != 0)
        return false;
    // Already marked as little-endian UTF-16, so there is nothing to convert. This test stands
    // before the wholeness check, so a marked file is not judged here.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return true;
    // A damaged file stays as it is: the document reads its previous version
    // in its place and keeps it aside.
    if (!Tools::config_bytes_whole(bytes))
        return true;
    // The mark goes in front of the converted text, so the next call on this file takes the early
    // return above and does not convert it twice.
    const std::wstring text = Tools::decode_config_bytes(bytes);
    return sys::replace_whole_file(path, "\xFF\xFE" + sys::wide_to_utf16le(text)) == 0;
}

// Rebuilds the shared reference table from name:value entries separated by semicolons. "a:1; b :
// 2.5" gives a = 1 and b = 2.5, since blanks around both parts are trimmed. The old table is
// dropped first, so an empty text leaves it empty. A name given twice keeps the last value.
void parse_db_refs(const std::wstring& text)
{
    auto& table = k7700::db_reference_table();
    table.clear();
    const auto trim = [](const std::wstring& s) {
        const auto first = s.find_first_not_of(L" \t");
        if (first == std::wstring::npos)
            return std::wstring();
        return s.substr(first, s.find_last_not_of(L" \t") - first + 1);
    };
    size_t start = 0;
    // With <=, a text that ends in a semicolon runs once more with an empty entry, which ends the
    // loop; substr may start at the very end and then gives an empty string.
    while (start <= text.size()) {
        size_t end = text.find(L';', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring entry = text.substr(start, end - start);
        // An empty entry ends the list and is not skipped, and so does a blank name below: in
        // "a:1;;b:2" only a is taken.
        if (entry.empty())
            break;
        const size_t colon = entry.find(L':');
        const std::wstring name = trim(entry.substr(0, colon));
        if (name.empty())
            break;
        const std::wstring valueText =
            colon == std::wstring::npos ? std::wstring() : trim(entry.substr(colon + 1));
        // An entry without a usable number is logged and passed over, and the loop goes on. wcstod
        // stops at the first foreign character, so "5x" counts as 5, while "x", an empty value,
        // "inf" and "nan" are refused.
        wchar_t* stop = nullptr;
        const double value = std::wcstod(valueText.c_str(), &stop);
        if (valueText.empty() || stop == valueText.c_str() || !std::isfinite(value))
            MainLog.LogFormat(0, L"IniConfig: dB reference \"%s\" has no number; skipped", name.c_str());
        else
            table[name] = value;
        start = end + 1;
    }
}

// ------------------------------------------------------------ IniConfig

IniConfig::IniConfig(SettingsRecords records) : records_(records) {}

// Must run before anything is loaded from or saved to the settings file, since it opens the
// document the other methods work on. When the file cannot be used, both paths are cleared and a
// document on an empty path is opened: the program runs on, and Save declines to store.
void IniConfig::SetPaths(const std::wstring& settingsFile, const std::wstring& profilesFolder)
{
    // A power cut during a save may leave the fresh file of that save.
    if (const int stale = sys::remove_stale_replacements(settingsFile))
        MainLog.LogFormat(0, L"IniConfig: removed %d unfinished copies of %s", stale, settingsFile.c_str());
    // The profiles folder shows every file in it as a profile.
    if (!profilesFolder.empty())
        sys::remove_stale_saves(profilesFolder);
    if (convert_text_file_to_utf16(settingsFile)) {
        // Set only after the conversion went through. Save and the layout writers test the paths
        // for empty to know that there is nowhere to write.
        settingsPath_ = settingsFile;
        profilesDirectory_ = profilesFolder;
    } else {
        MainLog.LogFormat(0, L"IniConfig: %s cannot be used; the settings are not stored",
                          settingsFile.c_str());
        settingsPath_.clear();
        profilesDirectory_.clear();
    }
    OpenDocument(settingsPath_);
    // Read and set again, so that the key stands in the document even when the file had none.
    profileName_ = GetString(L"PROFILE", L"name", L"");
    SetString(L"PROFILE", L"name", profileName_);
}

// Replaces document_ and documentPath_ together; SaveDocument and the sections kept for the
// settings file compare documentPath_ with settingsPath_ to tell which file is open. An empty path
// counts as success. The new document is in place even when the result is false, so a caller that
// cares must look at the result.
bool IniConfig::OpenDocument(const std::wstring& path)
{
    documentPath_ = path;
    // The old document is let go before the new one is made. A document saves itself when
    // released, so its text is written before the next one opens, unless another holder, such as
    // WithDocument, keeps it alive.
    document_.reset();
    document_ = std::make_shared<Tools::Config>(path);
    return path.empty() ? true : convert_text_file_to_utf16(path);
}

// Admits a name that can stand as one component of a path: separators and control characters are
// refused, and so is ".." anywhere, so "a..b" fails. A single dot inside, as in "pump.1", passes.
bool IniConfig::IsValidProfileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : name) {
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// An empty result stands for both a missing profiles folder and a refused name. Folder "/p" and
// name "A" give "/p/A.cfg".
std::wstring IniConfig::ProfilePath(const std::wstring& name) const
{
    if (profilesDirectory_.empty() || !IsValidProfileName(name))
        return {};
    return profilesDirectory_ + L"/" + name + L".cfg";
}

// Writes the name into whichever document is open, so it belongs outside WithDocument; inside, it
// would land in the profile and not in the settings file. The name is not checked here;
// SelectProfile does that before the call.
void IniConfig::SetProfileName(const std::wstring& name)
{
    profileName_ = name;
    SetString(L"PROFILE", L"name", name);
}

// Runs work while document_ stands for the file at path, then puts the settings document back.
// work is not run when the file cannot be opened, so a result it should set needs a starting
// value. Calls must not be nested: documentPath_ goes back to the settings path, not to what it
// was.
template <typename Work> void IniConfig::WithDocument(const std::wstring& path, Work work, bool makeMissing)
{
    // This second reference keeps the settings document alive while document_ is replaced; without
    // it, the reset in OpenDocument would release it and it could not be put back.
    std::shared_ptr<Tools::Config> main = document_;
    // The branch that creates nothing: the document is opened on a name with no file behind it,
    // leaving out convert_text_file_to_utf16, which would make a file at once.
    if (!makeMissing && !path.empty() && !k7700::exists(path)) {
        documentPath_ = path;
        document_ = std::make_shared<Tools::Config>(path);
        work();
    } else if (OpenDocument(path)) {
        work();
    }
    document_.reset(); // a profile document saves itself when released
    documentPath_ = settingsPath_;
    document_ = main;
}

// Makes a profile current: its name goes into the settings document, its values are loaded over
// the defaults, and Save then copies the result into the settings file, so the next start has them
// without opening the profile. An empty name loads from a document without a file, which brings
// the defaults back. True means that the name was accepted, not that the save worked.
bool IniConfig::SelectProfile(const std::wstring& name)
{
    if (!name.empty() && !IsValidProfileName(name)) {
        MainLog.LogFormat(0, L"IniConfig: profile name \"%s\" refused", name.c_str());
        return false;
    }
    // The name must be set while the settings document is open, before WithDocument puts the
    // profile in its place.
    SetProfileName(name);
    std::wstring path;
    if (!name.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(sys::wide_to_utf8(profilesDirectory_), ec);
        path = ProfilePath(name);
    }
    WithDocument(path, [&] { Load(true); });
    Save();
    return true;
}

// Writes the present records to a profile file without making it the current profile. The error is
// cleared first, so after a false the caller can tell a refused name (error 0) from a failed write
// (the error number). With no profiles folder the path is empty and Save declines it.
bool IniConfig::SaveProfileAs(const std::wstring& name)
{
    lastSaveError_ = 0;
    if (name.empty())
        return false;
    if (!IsValidProfileName(name)) {
        MainLog.LogFormat(0, L"IniConfig: profile name \"%s\" refused", name.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(sys::wide_to_utf8(profilesDirectory_), ec);
    // A new profile appears only once it is written whole: made empty first,
    // a kill or a full disc before the write would leave an empty profile.
    bool saved = false;
    WithDocument(
        ProfilePath(name), [&] { saved = Save(); }, false);
    return saved;
}

// With no current profile, nothing is written and the result is false with error 0, the same
// answer as for a refused name.
bool IniConfig::SaveCurrentProfile()
{
    lastSaveError_ = 0;
    return !profileName_.empty() && SaveProfileAs(profileName_);
}

// Loads from a file of the caller's choice and leaves the settings document open afterwards. The
// file check comes first because opening a path can create a missing file; a wrong path would then
// leave an empty file behind and, with reset, defaults in the records.
void IniConfig::LoadFromFile(const std::wstring& path, bool reset)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sys::wide_to_utf8(path), ec))
        return;
    WithDocument(path, [&] { Load(reset); });
}

// Merges the file into the open document and reads the records again from the merged text. The
// load runs without reset, so a key that neither holds mostly keeps its value in memory. The
// merged entries reach the settings file with the next save.
void IniConfig::Import(const std::wstring& path)
{
    if (!document_)
        return;
    document_->Merge(path);
    Load(false);
}

// Refreshes the document only; the records keep their values until a Load copies the new text into
// them.
void IniConfig::ReloadIfChanged()
{
    if (document_)
        document_->ReloadIfChanged();
}

namespace
{

// Whether a settings file of the data disc may be taken (the volume's import
// checks): within the size limit of files read whole, readable, not empty,
// and a settings text written whole
// (stray lines, which the reader passes over, let through).
// A refused one stays where it is; the log and `refused` say why.
bool importable_settings(const std::wstring& path, std::vector<std::wstring>& refused, bool onDisc,
                         std::string& bytes)
{
    std::string stored;
    // Empty words mean that the file passed. The bytes read here go back to the caller, which
    // passes them to ImportDoneBefore, so the file is judged and recognised by the same content.
    const std::wstring words = CheckImport(
        path,
        [](const std::string& bytes, std::string&) {
            return Tools::config_bytes_whole(bytes, true) ? std::wstring() : std::wstring(kNotOfItsKind);
        },
        stored, onDisc, &bytes);
    if (words.empty())
        return true;
    // The reasons collect in the order in which the files were tried; ImportAtStartUp clears the
    // list before the first one.
    refused.push_back(words);
    return false;
}

} // namespace

// Needs SetPaths first. The steps build on each other: a full settings file from the disc replaces
// the stored one, Load fills the records, and then two partial files are merged on top. A refused
// file is noted in refusedImports_ and does not stop the rest.
void IniConfig::ImportAtStartUp(const std::wstring& discRoot, const std::wstring& programFolder)
{
    const auto is_file = [](const std::wstring& p) {
        std::error_code ec;
        return !p.empty() && std::filesystem::is_regular_file(sys::wide_to_utf8(p), ec);
    };
    // Whatever stands under the name: what is no file (a folder, a named
    // pipe, a device, a link that leads nowhere) is refused in words by the
    // import's check, not passed over.
    const auto present = [](const std::wstring& p) {
        return !p.empty() && sys::file_kind(p) != sys::FileKind::Missing;
    };

    refusedImports_.clear();
    const std::wstring replacement =
        discRoot.empty() ? std::wstring() : k7700::GetSettingsFilePathIn(discRoot);
    // A disc folder that is the settings folder offers the settings file
    // itself: importing it would delete it.
    std::error_code same;
    // equivalent compares the files behind the paths, so a link or another spelling of the same
    // folder is caught too. Both are tested to be files first, since it reports an error when a
    // path leads nowhere.
    const bool itself =
        is_file(replacement) && is_file(settingsPath_) &&
        std::filesystem::equivalent(sys::wide_to_utf8(replacement), sys::wide_to_utf8(settingsPath_), same);
    if (itself)
        MainLog.LogFormat(-1, L"IniConfig: %s is the settings file itself, not imported",
                          replacement.c_str());
    // A file of a read-only disc, imported once, is not imported again over
    // what the user changed since.
    std::string replacementBytes;
    // The order of the tests matters: importable_settings fills replacementBytes, which
    // ImportDoneBefore needs, and it adds to the refused list, so it must not run for a missing
    // file or for the settings file itself.
    if (!itself && present(replacement) && !settingsPath_.empty() &&
        importable_settings(replacement, refusedImports_, true, replacementBytes) &&
        !ImportDoneBefore(replacement, settingsPath_, replacementBytes)) {
        MainLog.Log(-1, L"importing config");
        // The disc's file is taken as settings text only: its sections and
        // entries replace the document, which is then written the safe way.
        // Every value meets its limits when the settings load below.
        Tools::Config incoming(replacement);
        // A fresh document on the settings path takes the place of the open one and is emptied
        // section by section. Entries are then carried over one at a time, so a section without
        // entries does not come across.
        document_ = std::make_shared<Tools::Config>(settingsPath_);
        for (const std::wstring& section : document_->SectionNames())
            document_->RemoveSection(section);
        for (const std::wstring& section : incoming.SectionNames()) {
            for (const auto& [key, value] : incoming.Section(section)->Entries())
                document_->Set(section, key, value);
        }
        // ImportLeavesDisc runs only after the settings are stored, so a failed save does not
        // count as a finished import.
        if (SaveDocument())
            ImportLeavesDisc(replacement, settingsPath_, replacementBytes);
    }
    // Runs whether or not anything was imported, and with reset, so most keys missing from the
    // file get their defaults. The merges below come after it and load without reset, on top of
    // this state.
    Load(true);
    // The battery's warning levels get their keys in the layout file (the
    // gauge's defaults where the file has none), so that they can be edited.
    std::wstring critical = std::to_wstring(BatteryChecker::kDefaultWarning);
    std::wstring shutdown = std::to_wstring(BatteryChecker::kDefaultShutdown);
    // The strings go in with the defaults and come back with the levels of the file. They are not
    // used further here; what counts is that the keys now stand in the layout file.
    SyncBatteryLevels(critical, shutdown);

    // An empty string stands for a folder that was not given, and present and is_file both answer
    // false for it. hw.ini stands second, so it is merged after the disc's file.
    const std::wstring merged[] = {discRoot.empty() ? std::wstring() : discRoot + L"/kr7ex.cfg",
                                   programFolder.empty() ? std::wstring() : programFolder + L"/hw.ini"};
    for (const std::wstring& path : merged) {
        // An empty "hw.ini" of the program's folder merely adds nothing; an
        // empty file on the disc is refused as every import is.
        std::error_code ec;
        // The address tells the two files apart, which works because path is a reference to the
        // array element; a copy would match neither. ec is tested after file_size, so a size that
        // could not be read does not count as empty.
        const bool emptyHere = &path == &merged[1] && is_file(path) &&
                               std::filesystem::file_size(sys::wide_to_utf8(path), ec) == 0 && !ec;
        const bool onDisc = &path == &merged[0];
        std::string bytes;
        if (!present(path) || emptyHere || !importable_settings(path, refusedImports_, onDisc, bytes))
            continue;
        // Only the disc's file is checked against earlier imports; hw.ini is merged again each
        // time this method runs.
        if (onDisc && ImportDoneBefore(path, settingsPath_, bytes))
            continue;
        MainLog.LogFormat(-1, L"Loading %s", path.c_str());
        Import(path);
        if (onDisc)
            ImportLeavesDisc(path, settingsPath_, bytes);
    }
}

// ------------------------------------------------------- typed accessors

bool IniConfig::GetBool(const std::wstring& section, const std::wstring& key, bool def) const
{
    // With no document the readers answer with the default and the writers do nothing, so callers
    // need no test of their own.
    return document_ ? document_->GetBool(section, key, def) : def;
}

// Stored as words, while the sections written through flag_text hold 1 and 0; GetBool has to read
// both kinds.
void IniConfig::SetBool(const std::wstring& section, const std::wstring& key, bool value)
{
    SetString(section, key, value ? L"on" : L"off");
}

int32_t IniConfig::GetInt(const std::wstring& section, const std::wstring& key, int32_t def) const
{
    return document_ ? document_->GetInt(section, key, def) : def;
}

void IniConfig::SetInt(const std::wstring& section, const std::wstring& key, int32_t value)
{
    if (document_)
        document_->SetInt(section, key, value);
}

// Reads an integer that must lie in 0 to bound - 1. Anything else becomes 0, not the default: with
// bound 3 and default 1, a stored 5 gives 0 and a log line. A default that is itself out of range
// also ends as 0, but silently when the key is missing.
int32_t IniConfig::GetIntBelow(const std::wstring& section, const std::wstring& key, int32_t def,
                               int32_t bound) const
{
    const int32_t value = GetInt(section, key, def);
    if (value >= 0 && value < bound)
        return value;
    if (value != def)
        log_corrected(section.c_str(), key.c_str(), value, 0);
    return 0;
}

uint32_t IniConfig::GetUInt(const std::wstring& section, const std::wstring& key, uint32_t def) const
{
    return document_ ? document_->GetUInt(section, key, def) : def;
}

float IniConfig::GetFloat(const std::wstring& section, const std::wstring& key, float def) const
{
    return document_ ? document_->GetFloat(section, key, def) : def;
}

void IniConfig::SetFloat(const std::wstring& section, const std::wstring& key, float value)
{
    if (document_)
        document_->SetFloat(section, key, value);
}

double IniConfig::GetDouble(const std::wstring& section, const std::wstring& key, double def) const
{
    return document_ ? document_->GetDouble(section, key, def) : def;
}

void IniConfig::SetDouble(const std::wstring& section, const std::wstring& key, double value)
{
    if (document_)
        document_->SetDouble(section, key, value);
}

std::wstring IniConfig::GetString(const std::wstring& section, const std::wstring& key,
                                  const std::wstring& def) const
{
    return document_ ? document_->GetString(section, key, def) : def;
}

void IniConfig::SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    if (document_)
        document_->Set(section, key, value);
}

// Reads "r;g;b" into one integer with red in the lowest byte: "255;128;0" gives 255 + 256 * 128 +
// 0 = 33023. A missing key takes the default silently, a malformed one with a log line.
int32_t IniConfig::GetColor(const std::wstring& section, const std::wstring& key, int32_t def) const
{
    const std::wstring text = GetString(section, key, L"");
    if (text.empty())
        return def;
    int r = 0;
    int g = 0;
    int b = 0;
    // Catches whatever follows the third number: "1;2;3x", or even a trailing space, makes swscanf
    // report 4 conversions, and the test for 3 refuses the text.
    wchar_t extra = 0;
    const auto byte = [](int v) { return v >= 0 && v <= 255; };
    if (std::swscanf(text.c_str(), L"%d;%d;%d%lc", &r, &g, &b, &extra) != 3 || !byte(r) || !byte(g) ||
        !byte(b)) {
        MainLog.LogFormat(0, L"Config: [%s] %s: \"%s\" is not valid, the default is used", section.c_str(),
                          key.c_str(), text.c_str());
        return def;
    }
    return r + 256 * g + 65536 * b;
}

// Inverse of GetColor: 33023 splits into 255, 128 and 0. Bits above the lowest 24 are dropped.
void IniConfig::SetColor(const std::wstring& section, const std::wstring& key, int32_t value)
{
    SetString(section, key,
              sys::wformat(L"%d;%d;%d", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
}

// ------------------------------------------------------------ sections

namespace
{

// Assigns each listed field, from the file or from its default, with the accessor that suits its
// form. Fields that are not in the table stay as they are.
void read_keys(const IniConfig& store, const wchar_t* section, const std::vector<GKey>& keys, G& target,
               const G& defaults)
{
    for (const GKey& k : keys) {
        // For an in-memory key the default is the field's own present value, so a missing key
        // changes nothing. For the others it comes from a fresh record after a reset, or from the
        // copy taken before the load.
        const G& def = k.inMemoryDefault ? target : defaults;
        switch (k.form) {
        case Form::Bool:
            target.*k.flag = store.GetBool(section, k.name, def.*k.flag);
            break;
        case Form::Int:
            target.*k.integer = store.GetInt(section, k.name, def.*k.integer);
            break;
        case Form::IntBelow:
            target.*k.integer = store.GetIntBelow(section, k.name, def.*k.integer, k.bound);
            break;
        case Form::Real:
            target.*k.real = store.GetDouble(section, k.name, def.*k.real);
            break;
        case Form::Text:
            target.*k.text = store.GetString(section, k.name, def.*k.text);
            break;
        case Form::Color:
            target.*k.integer = store.GetColor(section, k.name, def.*k.integer);
            break;
        }
    }
}

// Mirror of read_keys for a single key, so callers can choose the order and leave keys out. An
// IntBelow value is written as it stands, since its limits are applied when it is read.
void write_key(IniConfig& store, const wchar_t* section, const GKey& k, const G& source)
{
    switch (k.form) {
    case Form::Bool:
        store.SetBool(section, k.name, source.*k.flag);
        break;
    case Form::Int:
    case Form::IntBelow:
        store.SetInt(section, k.name, source.*k.integer);
        break;
    case Form::Real:
        store.SetDouble(section, k.name, source.*k.real);
        break;
    case Form::Text:
        store.SetString(section, k.name, source.*k.text);
        break;
    case Form::Color:
        store.SetColor(section, k.name, source.*k.integer);
        break;
    }
}

} // namespace

// A section writer that ends with this call stores the file at once while saveEachSection_ is on.
// Save turns the flag off, so the same writers then only fill the document.
void IniConfig::SaveIfEach()
{
    if (saveEachSection_ && document_)
        SaveDocument();
}

// Writes the open document and records the outcome. A failed save with error number 0 means that
// there was no file to write; lastSaveError_ then keeps what it held, so callers who read it clear
// it beforehand.
bool IniConfig::SaveDocument()
{
    if (!document_)
        return false;
    const bool main = documentPath_ == settingsPath_;
    if (document_->Save()) {
        lastSaveError_ = 0;
        // A good save of the settings file allows the message to be shown again; a profile's save
        // does not, as it says nothing about the settings file.
        if (main)
            saveFailureShown_ = false;
        return true;
    }
    const int err = document_->SaveError();
    if (err == 0)
        return false; // nothing to write to: no failure of the disc
    lastSaveError_ = err;
    // The settings file that could not be written is said once, until a
    // save succeeds again (every section writer saves). A profile's save
    // is told by its caller.
    if (main && reportSaveFailures_ && !saveFailureShown_) {
        // Raised before the message opens, so a save attempted while it is shown would stay quiet.
        saveFailureShown_ = true;
        utils::ShowMessage(lang::Profiles::SettingsNotSaved(), GetWinErrorText(sys::win32_from_errno(err)));
    }
    return false;
}

// Lets the LOG section take effect by itself, without touching the other records.
void IniConfig::LoadLogSettings()
{
    LoadLog();
}

// Copies the whole open document into the records. globals, input, log, runup and multiplexer are
// dereferenced without a test and must be set; instrument and modules may be null, and their
// sections are then passed over. With reset, missing keys mostly fall back to defaults; without
// it, they mostly keep the value in memory.
void IniConfig::Load(bool reset)
{
    LoadGlobals(reset);
    LoadViewGlobals(reset);
    LoadInstrument();
    LoadLog();
    LoadSensors(reset);
    LoadMachines(reset);
    LoadBearings(reset);
    LoadDcSensors(reset);
    LoadTachoSensors(reset);
    LoadMeasSettings(reset);
    // This key has no row in the tables and its default is fixed: a missing key gives "live" even
    // without reset.
    records_.globals->record = GetString(kGlobals, L"record", L"live");
    LoadSpecSettings(reset);
    LoadRunupGlobals(reset);
    LoadRecentBearings();
    LoadModuleSections(reset);
    // The source list offers the sound card and the second instrument as
    // the feature switches say.
    if (records_.instrument != nullptr)
        records_.instrument->SetSourceOptions(records_.globals->enableSoundCard,
                                              records_.globals->enableTremix);
    // The program's own settings steer its formatters (a test's records do not).
    if (records_.globals == &GlobalSettings())
        ApplyFormatSettings(records_);
}

// Fills the open document from the records and writes it once. It serves the settings file and
// profiles alike; the recent bearings and phase-shift frequencies test documentPath_ and skip
// themselves in a profile. Without a path the result is false.
bool IniConfig::Save()
{
    if (documentPath_.empty())
        return false;
    // Switched off while the writers run, since many of them end in SaveIfEach and would each
    // write the file. The earlier value is put back before the final write.
    const bool each = saveEachSection_;
    saveEachSection_ = false;
    SaveGlobals();
    SaveViewGlobals();
    SaveInstrument();
    SaveLog();
    SaveSensors();
    SaveMachines();
    SaveBearings();
    SaveDcSensors();
    SaveTachoSensors();
    SaveMeasSettings();
    SaveRecordSource();
    SaveSpecSettings();
    SaveRunupGlobals();
    SaveRecentBearings();
    SaveMerol();
    SaveUnguo();
    SaveBalancer();
    SaveMultiplexer();
    SavePhaseShiftFrequencies();
    SaveSpeedCheck();
    SaveWavExport();
    SaveUltrasound();
    SaveIrCamera();
    SaveStethoscope();
    SaveShortcuts();
    SaveMca();
    saveEachSection_ = each;
    return SaveDocument();
}

// Loads "globals", the spectrum evaluation and the feature switches, then applies limits. The
// defaults are a separate copy, because read_keys writes into g while it still reads them.
void IniConfig::LoadGlobals(bool reset)
{
    G& g = *records_.globals;
    const G defaults = reset ? G() : g;
    read_keys(*this, kGlobals, globals_keys(), g, defaults);
    read_keys(*this, kSpecEvaluation, spec_evaluation_keys(), g, defaults);
    read_keys(*this, kGlobals, feature_switches(), g, defaults);

    // Forces a field into [low, high] and logs a change: an obsolete project space of 5 becomes
    // 10, and 95 becomes 90. The days have only a lower limit in effect, as the field cannot
    // exceed INT32_MAX.
    const auto clamp = [](int32_t& field, int32_t low, int32_t high, const wchar_t* key) {
        const int32_t was = field;
        field = std::max(low, std::min(high, field));
        if (field != was)
            log_corrected(kGlobals, key, was, field);
    };
    clamp(g.obsoleteProjectSpace, 10, 90, L"obsolete project space");
    clamp(g.obsoleteProjectDays, 5, INT32_MAX, L"obsolete project days");
    // A longer path is cut to 259 characters without a log line; it is not refused.
    if (g.updatePath.size() >= 260)
        g.updatePath.resize(259);
}

// Loads the view half of "globals" and then corrects what the plain readers cannot judge: a
// negative number of spectra becomes 32, while 0 is allowed, and units of the wrong kind are
// replaced.
void IniConfig::LoadViewGlobals(bool reset)
{
    G& g = *records_.globals;
    const G defaults = reset ? G() : g;
    read_keys(*this, kGlobals, view_keys(), g, defaults);

    if (g.cascadeSpectra < 0) {
        log_corrected(kGlobals, L"cascade spectra", g.cascadeSpectra, 32);
        g.cascadeSpectra = 32;
    }
    // Each pair carries a pointer to the field and its key, so one loop body checks both units and
    // corrects the record in place. A refused unit becomes UNIT_HZ.
    for (auto [field, key] :
         {std::pair{&g.frequencyUnit, L"frequency unit"}, std::pair{&g.speedUnit, L"speed unit"}}) {
        if (!k7700::Unit(*field, k7700::kNoPrefix).IsKind7()) {
            log_corrected(kGlobals, key, *field, k7700::UNIT_HZ);
            *field = k7700::UNIT_HZ;
        }
    }
    // The table has to follow the text just loaded; without this call it would still hold the
    // references of the former text.
    parse_db_refs(g.dbRefs);
}

// Departs from the table's order twice: the csv keys are left to SaveGlobals, and the filtering
// order is held back to be written last. A caller that changes a csv setting must therefore save
// through SaveGlobals or Save.
void IniConfig::SaveViewGlobals()
{
    const G& g = *records_.globals;
    const GKey* last = nullptr;
    for (const GKey& k : view_keys()) {
        if (is_csv_key(k))
            continue;
        if (k.integer == &G::isoFilteringOrder) {
            last = &k;
            continue;
        }
        write_key(*this, kGlobals, k, g);
    }
    if (last != nullptr)
        write_key(*this, kGlobals, *last, g);
    SaveIfEach();
}

// Fills the document with the second half of the globals, the csv keys and the spectrum
// evaluation, and updates the layout file on the way. It does not end in SaveIfEach, so called
// alone it leaves the settings file unwritten until a later save.
void IniConfig::SaveGlobals()
{
    const G& g = *records_.globals;
    for (const GKey& k : globals_keys()) {
        if (k.readOnly)
            continue;
        write_key(*this, kGlobals, k, g);
        // Places the csv keys straight after "floating avg". If that row were dropped from the
        // table, the csv keys would no longer be written at all.
        if (k.flag == &G::floatingAvg) {
            for (const GKey& csv : view_keys()) {
                if (is_csv_key(csv))
                    write_key(*this, kGlobals, csv, g);
            }
        }
    }
    SaveLayout();
    for (const GKey& k : spec_evaluation_keys())
        write_key(*this, kSpecEvaluation, k, g);
}

// Sets just this one key, so a change of source can be stored without copying the other globals
// into the document.
void IniConfig::SaveRecordSource()
{
    SetString(kGlobals, L"record", records_.globals->record);
    SaveIfEach();
}

void IniConfig::LoadSpecSettings(bool reset)
{
    LoadParamList(L"SPEC SETTINGS", records_.globals->GetList(), reset);
}

void IniConfig::SaveSpecSettings()
{
    if (!document_)
        return;
    SaveParamList(L"SPEC SETTINGS", records_.globals->GetList());
    SaveIfEach();
}

// Has no reset argument: a missing key keeps the present value, so a profile without this section
// leaves the input settings alone.
void IniConfig::LoadInstrument()
{
    InstrumentInputSettings& s = *records_.input;
    s.dcInputInMilliampere = GetBool(L"INSTRUMENT", L"dc input in mA", s.dcInputInMilliampere);
    s.dcInputResistor = GetDouble(L"INSTRUMENT", L"dc input resistor[ohm]", s.dcInputResistor);
}

void IniConfig::SaveInstrument()
{
    const InstrumentInputSettings& s = *records_.input;
    SetBool(L"INSTRUMENT", L"dc input in mA", s.dcInputInMilliampere);
    SetDouble(L"INSTRUMENT", L"dc input resistor[ohm]", s.dcInputResistor);
}

// Loads the log level and switches, each with its present value as default, and hands some of them
// on. The setters must follow the loop, since they pass on what it has just read.
void IniConfig::LoadLog()
{
    MainLog.SetLevel(GetInt(L"LOG", L"loglevel", MainLog.GetLevel()));
    LogSettings& s = *records_.log;
    for (const LogKey& k : log_keys()) {
        if (k.flag != nullptr)
            s.*k.flag = GetBool(L"LOG", k.name, s.*k.flag);
        else
            s.*k.integer = GetInt(L"LOG", k.name, s.*k.integer);
    }
    SignalAnalysis::DataProcessorDensity::SetLogDensity(s.logDensity);
    // The measuring loop's block-header lines and the sources' raw dump.
    device_loop_settings().logDataHeads = s.logDataHeads;
    SignalSource::SetLogData(s.logData);
    LoopsLogSettings loops;
    loops.on = s.logLoops;
    loops.files = s.logLoopsFiles;
    loops.lines = s.logLoopsLines;
    MeasEngine::SetLoopsLogSettings(loops);
}

// The level comes from MainLog itself and not from the record, so a level changed while the
// program runs is the one that gets stored.
void IniConfig::SaveLog()
{
    SetInt(L"LOG", L"loglevel", MainLog.GetLevel());
    const LogSettings& s = *records_.log;
    for (const LogKey& k : log_keys()) {
        if (k.readOnly)
            continue;
        if (k.flag != nullptr)
            SetBool(L"LOG", k.name, s.*k.flag);
        else
            SetInt(L"LOG", k.name, s.*k.integer);
    }
}

// Resets the record in place and then reads with its own values as defaults, which has the effect
// of the separate defaults copy in LoadGlobals. The time unit must be 0 to 2 and the trend axe 0
// or 1, otherwise they become 0; the other numbers are taken as stored.
void IniConfig::LoadRunupGlobals(bool reset)
{
    RunupGlobals& r = *records_.runup;
    if (reset)
        r.ResetDefaults();
    constexpr const wchar_t* s = L"RUNUP GLOBALS";
    r.maxMemorySize = GetInt(s, L"max memory size", r.maxMemorySize);
    r.timeUnit = GetIntBelow(s, L"time unit", r.timeUnit, 3);
    r.length = GetInt(s, L"length", r.length);
    r.trendAxe = GetIntBelow(s, L"trend axe", r.trendAxe, 2);
    r.onlineTrendMinutes = GetInt(s, L"online trend minutes", r.onlineTrendMinutes);
    r.maxReadings = GetInt(s, L"max readings", r.maxReadings);
}

void IniConfig::SaveRunupGlobals()
{
    const RunupGlobals& r = *records_.runup;
    constexpr const wchar_t* s = L"RUNUP GLOBALS";
    SetInt(s, L"max memory size", r.maxMemorySize);
    SetInt(s, L"time unit", r.timeUnit);
    SetInt(s, L"length", r.length);
    SetInt(s, L"trend axe", r.trendAxe);
    SetInt(s, L"online trend minutes", r.onlineTrendMinutes);
    SetInt(s, L"max readings", r.maxReadings);
    SaveIfEach();
}

// A missing section changes nothing here, even on a reset load, so choosing a profile without it
// keeps the port and baud in use.
void IniConfig::LoadMultiplexer()
{
    MultiplexerSettings& m = *records_.multiplexer;
    m.port = GetInt(L"MULTIPLEXER", L"port", m.port);
    m.baud = GetInt(L"MULTIPLEXER", L"baud", m.baud);
    m.setIcp = GetBool(L"MULTIPLEXER", L"set icp", m.setIcp);
    m.dcAndTachoMultiplexed = GetBool(L"MULTIPLEXER", L"dc and tacho multiplexed", m.dcAndTachoMultiplexed);
}

void IniConfig::SaveMultiplexer()
{
    const MultiplexerSettings& m = *records_.multiplexer;
    SetInt(L"MULTIPLEXER", L"port", m.port);
    SetInt(L"MULTIPLEXER", L"baud", m.baud);
    SetBool(L"MULTIPLEXER", L"set icp", m.setIcp);
    SetBool(L"MULTIPLEXER", L"dc and tacho multiplexed", m.dcAndTachoMultiplexed);
}

// The defaults are restored before the document test, so a reset works without a document too.
// Keys count from 1: table[0] is stored under "1".
void IniConfig::LoadShortcuts(bool reset)
{
    auto& table = records_.globals->shortcuts;
    if (reset)
        table = InstrumentGlobals().shortcuts;
    if (!document_)
        return;
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = document_->GetActionId(L"SHORTCUTS", std::to_wstring(i + 1), table[i]);
}

void IniConfig::SaveShortcuts()
{
    if (!document_)
        return;
    // Selects the section that the SetInCurrent calls below write into; a call that selects
    // another section between them would send the keys elsewhere.
    document_->SetSection(L"SHORTCUTS");
    const auto& table = records_.globals->shortcuts;
    for (size_t i = 0; i < table.size(); ++i)
        document_->SetInCurrent(std::to_wstring(i + 1), std::to_wstring(table[i]));
    SaveIfEach();
}

// ------------------------------------------------------- text and units

void IniConfig::GetText(const std::wstring& section, const std::wstring& key, char* buffer, size_t size,
                        const char* def) const
{
    // An empty stored text counts as missing, so a name saved empty comes back as the default and
    // not as empty.
    const std::wstring text = GetString(section, key, L"");
    if (text.empty()) {
        k7700::copy_text_n(buffer, size, def);
        return;
    }
    // The records hold these names as bytes in the system's ANSI code page, while the document
    // holds wide text; SetText converts the other way.
    k7700::copy_text_n(buffer, size, sys::wide_to_multibyte(sys::CP_ACP, text).c_str());
}

void IniConfig::SetText(const std::wstring& section, const std::wstring& key, const char* text)
{
    SetString(section, key, sys::multibyte_to_wide(sys::CP_ACP, text));
}

// Reads a unit whose keys share a prefix: "speed " leads to "speed UnitId" and "speed Prefix", an
// empty prefix to "UnitId" and "Prefix". The unit's present values are the defaults. A stored
// Prefix outside 0 to kPrefixCount - 1 is replaced by kNoPrefix.
void IniConfig::GetUnit(k7700::Unit& unit, const std::wstring& section, const std::wstring& keyPrefix) const
{
    unit.id = GetInt(section, keyPrefix + L"UnitId", unit.id);
    unit.prefix = GetInt(section, keyPrefix + L"Prefix", unit.prefix);
    unit.codePage = GetInt(section, keyPrefix + L"UserUnit Code Page", unit.codePage);
    if (unit.prefix < 0 || unit.prefix >= k7700::kPrefixCount) {
        log_corrected(section.c_str(), L"Prefix", unit.prefix, k7700::kNoPrefix);
        unit.prefix = k7700::kNoPrefix;
    }
    // The code page must have been read by now, because the name's bytes are made with it. An
    // empty name leaves unit.name as it was.
    const std::wstring user = GetString(section, keyPrefix + L"UserUnit", L"");
    if (user.empty())
        return;
    std::string bytes;
    // The code page comes from the file, so the conversion may fail; the system code page then
    // serves instead, and SetUnit falls back the same way.
    if (!sys::try_wide_to_multibyte(static_cast<unsigned>(unit.codePage), user, bytes))
        bytes = sys::wide_to_multibyte(sys::CP_ACP, user);
    k7700::copy_text_n(unit.name, k7700::Unit::kNameSize, bytes.c_str());
}

// Writes the keys GetUnit reads. The name is stored as wide text together with its code page,
// which loading needs to turn it back into the bytes the unit holds.
void IniConfig::SetUnit(const k7700::Unit& unit, const std::wstring& section, const std::wstring& keyPrefix)
{
    SetInt(section, keyPrefix + L"UnitId", unit.id);
    SetInt(section, keyPrefix + L"Prefix", unit.prefix);
    SetInt(section, keyPrefix + L"UserUnit Code Page", unit.codePage);
    std::wstring user;
    if (!sys::try_multibyte_to_wide(static_cast<unsigned>(unit.codePage), unit.name, user))
        user = sys::multibyte_to_wide(sys::CP_ACP, unit.name);
    SetString(section, keyPrefix + L"UserUnit", user);
}

// ------------------------------------------------------ channel sections

namespace
{

// Joins without a space: numbered(L"sensor", 1) is "sensor1". Callers pass the index plus one, so
// the sections count from 1.
std::wstring numbered(const wchar_t* name, uint32_t number)
{
    return name + std::to_wstring(number);
}

} // namespace

// Reads one sensor section over the values already in sensor, so the caller chooses the defaults
// by what it passes in. Shared by the input channels, the ultrasound sensor and the MCA sensors.
void IniConfig::LoadSensor(const std::wstring& s, k7700::Sensor& sensor) const
{
    sensor.icp = GetBool(s, L"ICP", sensor.icp);
    sensor.sensitivity = GetFloat(s, L"sensitivity", sensor.sensitivity);
    sensor.angle = GetFloat(s, L"angle", sensor.angle);
    // Held in one byte, so only 0 to 255 come through the cast unchanged.
    sensor.option = static_cast<uint8_t>(GetInt(s, L"gap channel", sensor.option));
    // The local buffer is needed because sensor.name is also the default for GetText; writing
    // straight into it would copy the name onto itself. The extra zeroed byte keeps the text
    // terminated.
    char name[k7700::kSensorNameCapacity + 1] = {};
    GetText(s, L"name", name, k7700::kSensorNameCapacity, sensor.name);
    k7700::copy_text_n(sensor.name, k7700::kSensorNameCapacity, name);
    GetUnit(sensor.unit, s, L"");
    sensor.sourceType = GetIntBelow(s, L"source type", sensor.sourceType, 2);
    // The field is signed but stands for a full 32-bit number in the file: -1 in memory is
    // 4294967295 in the text. Reading and writing both pass through uint32_t, so the bits survive
    // the round trip.
    sensor.sourceSn = static_cast<int32_t>(GetUInt(s, L"source_sn", static_cast<uint32_t>(sensor.sourceSn)));
    sensor.sourceChannel =
        static_cast<int32_t>(GetUInt(s, L"source_channel", static_cast<uint32_t>(sensor.sourceChannel)));
    sensor.sourceSensitivity = GetFloat(s, L"source_sensitivity", sensor.sourceSensitivity);
}

void IniConfig::SaveSensor(const std::wstring& s, const k7700::Sensor& sensor)
{
    SetFloat(s, L"sensitivity", sensor.sensitivity);
    SetBool(s, L"ICP", sensor.icp);
    SetFloat(s, L"angle", sensor.angle);
    SetInt(s, L"gap channel", sensor.option);
    SetText(s, L"name", sensor.name);
    SetInt(s, L"source type", sensor.sourceType);
    // Written as unsigned text, as GetUInt in LoadSensor expects; SetInt would put a minus sign
    // before numbers above INT32_MAX.
    SetString(s, L"source_sn", std::to_wstring(static_cast<uint32_t>(sensor.sourceSn)));
    SetString(s, L"source_channel", std::to_wstring(static_cast<uint32_t>(sensor.sourceChannel)));
    SetFloat(s, L"source_sensitivity", sensor.sourceSensitivity);
    SetUnit(sensor.unit, s, L"");
}

void IniConfig::LoadDcSensor(const std::wstring& s, k7700::SensorType& type) const
{
    type.sensitivity = GetFloat(s, L"DCSensitivity", type.sensitivity);
    type.offset = GetFloat(s, L"DCOffset", type.offset);
    type.angle = GetFloat(s, L"angle", type.angle);
    char name[k7700::kSensorNameCapacity + 1] = {};
    GetText(s, L"name", name, k7700::kSensorNameCapacity, type.name);
    k7700::copy_text_n(type.name, k7700::kSensorNameCapacity, name);
    GetUnit(type.unit, s, L"");
}

// Writes the same unit keys as SetUnit with an empty prefix, but puts the unit's name before its
// code page. Its fallback to the system code page is repeated here, so a change to the unit's keys
// has to be made in both places.
void IniConfig::SaveDcSensor(const std::wstring& s, const k7700::SensorType& type)
{
    SetFloat(s, L"DCSensitivity", type.sensitivity);
    SetFloat(s, L"DCOffset", type.offset);
    SetInt(s, L"UnitId", type.unit.id);
    SetInt(s, L"Prefix", type.unit.prefix);
    std::wstring user;
    if (!sys::try_multibyte_to_wide(static_cast<unsigned>(type.unit.codePage), type.unit.name, user))
        user = sys::multibyte_to_wide(sys::CP_ACP, type.unit.name);
    SetString(s, L"UserUnit", user);
    SetInt(s, L"UserUnit Code Page", type.unit.codePage);
    SetFloat(s, L"angle", type.angle);
    SetText(s, L"name", type.name);
}

// An edge other than 0 or 1 becomes 0. The other values are taken as stored, with the caller's
// tacho supplying the defaults.
void IniConfig::LoadTachoSensor(const std::wstring& s, k7700::SensorTacho& tacho) const
{
    tacho.trigThreshold = GetFloat(s, L"trig_th", tacho.trigThreshold);
    tacho.trigEdge = GetIntBelow(s, L"trig_edge", tacho.trigEdge, 2);
    tacho.ppr = GetDouble(s, L"pulses per rotation", tacho.ppr);
    tacho.minSpeedHz = GetDouble(s, L"min speed [hz]", tacho.minSpeedHz);
    tacho.speedCoef = GetDouble(s, L"speed_mul", tacho.speedCoef);
}

// For each AC channel a working copy is made, filled from its section and handed back through
// SetChannel. Channel index 0 belongs to "sensor1".
void IniConfig::LoadSensors(bool reset)
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetAcChannelCount(); ++c) {
        const k7700::Sensor* present = instrument->GetChannel(c);
        // After a reset, or for a channel without a sensor, the defaults are the starting point;
        // otherwise it is the present sensor, so missing keys keep its values.
        k7700::Sensor sensor = reset || present == nullptr ? k7700::Sensor::Default() : *present;
        LoadSensor(numbered(L"sensor", c + 1), sensor);
        instrument->SetChannel(c, sensor);
    }
}

// A channel without a sensor is left out, and a section it already had stays in the document.
void IniConfig::SaveSensors()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetAcChannelCount(); ++c) {
        if (const k7700::Sensor* sensor = instrument->GetChannel(c))
            SaveSensor(numbered(L"sensor", c + 1), *sensor);
    }
    SaveIfEach();
}

// Follows the course of LoadSensors, but with sections "sensorDC1" and up, so that AC and DC
// channels of the same number do not share keys.
void IniConfig::LoadDcSensors(bool reset)
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetDcChannelCount(); ++c) {
        const k7700::SensorType* present = instrument->GetDcChannel(c);
        k7700::SensorType type = reset || present == nullptr ? k7700::SensorType::Default() : *present;
        LoadDcSensor(numbered(L"sensorDC", c + 1), type);
        instrument->SetDcChannel(c, type);
    }
}

void IniConfig::SaveDcSensors()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetDcChannelCount(); ++c) {
        if (const k7700::SensorType* type = instrument->GetDcChannel(c))
            SaveDcSensor(numbered(L"sensorDC", c + 1), *type);
    }
    SaveIfEach();
}

void IniConfig::LoadTachoSensors(bool reset)
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetTachoCount(); ++c) {
        const k7700::SensorTacho* present = instrument->GetTacho(c);
        k7700::SensorTacho tacho = reset || present == nullptr ? k7700::SensorTacho::Default() : *present;
        LoadTachoSensor(numbered(L"tacho sensor", c + 1), tacho);
        instrument->SetTacho(c, tacho);
    }
}

// The counterpart of LoadTachoSensor has no helper of its own, so the key names here must be kept
// equal to the ones read there.
void IniConfig::SaveTachoSensors()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetTachoCount(); ++c) {
        const k7700::SensorTacho* tacho = instrument->GetTacho(c);
        if (tacho == nullptr)
            continue;
        const std::wstring s = numbered(L"tacho sensor", c + 1);
        SetFloat(s, L"trig_th", tacho->trigThreshold);
        SetInt(s, L"trig_edge", tacho->trigEdge);
        SetDouble(s, L"pulses per rotation", tacho->ppr);
        SetDouble(s, L"min speed [hz]", tacho->minSpeedHz);
        SetDouble(s, L"speed_mul", tacho->speedCoef);
    }
    SaveIfEach();
}

// ------------------------------------------------------------ layout file

std::shared_ptr<Tools::Config> IniConfig::OpenLayoutDocument() const
{
    // With no settings path the layout document has no file either. Otherwise layout.cfg lies in
    // the folder of the settings file, even while a profile is open, because settingsPath_ is used
    // and not documentPath_. Each call opens a new document.
    if (settingsPath_.empty())
        return std::make_shared<Tools::Config>(L"");
    return std::make_shared<Tools::Config>(
        k7700::join_path(k7700::parent_path(settingsPath_), L"layout.cfg"));
}

// Fills the layout record from an open document. The section is selected first because
// GetInCurrent reads from the selected one, while GetInt and GetBool name theirs.
void IniConfig::ReadLayout(Tools::Config& layout, int32_t screenWidth, int32_t screenHeight)
{
    LayoutValues* values = records_.layout;
    if (values == nullptr)
        return;
    layout.SetSection(kGlobals);
    values->facelift = layout.GetInt(kGlobals, L"facelift", -1);
    values->useRightButtons = layout.GetBool(kGlobals, L"use right buttons", false);
    // -1 means that the file makes no choice, and the screen decides: 1280 by 800 gives 1, another
    // size gives 0. A stored 0 or 1 holds whatever the screen is.
    if (values->facelift == -1)
        values->facelift = screenWidth == 1280 && screenHeight == 800 ? 1 : 0;
    for (size_t i = 0; i < LayoutValues::kTextCount; ++i)
        layout.GetInCurrent(LayoutValues::kKeys[i], values->texts[i]);
}

// The inner block releases the reading document before SaveLayout opens its own on the same file.
// Saving right after loading puts the layout texts into the file, where they can be edited.
void IniConfig::LoadLayout(int32_t screenWidth, int32_t screenHeight)
{
    {
        std::shared_ptr<Tools::Config> layout = OpenLayoutDocument();
        ReadLayout(*layout, screenWidth, screenHeight);
    }
    SaveLayout();
}

// SaveGlobals calls this too, so saving a profile also updates the layout beside the settings
// file. There is no call to Save: the document writes itself when it is released at the end.
void IniConfig::SaveLayout()
{
    const LayoutValues* values = records_.layout;
    if (values == nullptr || settingsPath_.empty())
        return;
    std::shared_ptr<Tools::Config> layout = OpenLayoutDocument();
    layout->SetSection(kGlobals);
    // Stops one short of the end, so the last key stays as the file has it. The facelift and
    // right-button keys are not written here either.
    for (size_t i = 0; i + 1 < LayoutValues::kTextCount; ++i)
        layout->SetInCurrent(LayoutValues::kKeys[i], values->texts[i]);
}

// The record changes at once, even when there is no file to write to. In the layout file only this
// key is set, as 1 or 0, which ReadLayout reads back as a bool.
void IniConfig::SetUseRightButtons(bool flag)
{
    if (records_.layout != nullptr)
        records_.layout->useRightButtons = flag;
    if (documentPath_.empty())
        return;
    std::shared_ptr<Tools::Config> layout = OpenLayoutDocument();
    layout->SetSection(kGlobals);
    layout->SetByteInCurrent(L"use right buttons", flag ? 1 : 0);
}

// Both strings come in with defaults and go out with the levels of the file. Reading has to come
// before writing; the other way round, the defaults would overwrite levels edited by hand. Without
// a settings path the strings stay as given.
void IniConfig::SyncBatteryLevels(std::wstring& critical, std::wstring& shutdown)
{
    if (settingsPath_.empty())
        return;
    std::shared_ptr<Tools::Config> layout = OpenLayoutDocument();
    layout->SetSection(L"BATTERY LEVELS");
    layout->GetInCurrent(L"critical", critical);
    layout->GetInCurrent(L"shutdown", shutdown);
    layout->SetInCurrent(L"critical", critical);
    layout->SetInCurrent(L"shutdown", shutdown);
}

// ---------------------------------------------- phase-shift frequencies

void IniConfig::LoadPhaseShiftFrequencies()
{
    Instrument* instrument = records_.instrument;
    // These frequencies belong to the settings file. While a profile is open the two paths differ,
    // and the guard returns before the list is cleared, so the instrument keeps it.
    if (instrument == nullptr || documentPath_.empty() || documentPath_ != settingsPath_)
        return;
    instrument->ClearPhaseShiftFrequencies();
    for (size_t i = 1; i <= Instrument::kPhaseShiftCapacity; ++i) {
        // 0 stands for a missing key, so gaps are passed over: with keys 1 and 3 present, two
        // frequencies are added. The next save numbers the list from 1 again.
        const double hz = GetDouble(L"PHASE SHIFT FREQUENCIES", std::to_wstring(i), 0);
        if (hz != 0)
            instrument->AddPhaseShiftFrequency(hz);
    }
}

void IniConfig::SavePhaseShiftFrequencies()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr || !document_ || documentPath_.empty() || documentPath_ != settingsPath_)
        return;
    // The section is removed first: after a list shrinks from five entries to three, keys 4 and 5
    // would otherwise stay and come back at the next load.
    document_->RemoveSection(L"PHASE SHIFT FREQUENCIES");
    const std::vector<double>& list = instrument->GetPhaseShiftFrequencies();
    for (size_t i = 0; i < list.size(); ++i)
        SetDouble(L"PHASE SHIFT FREQUENCIES", std::to_wstring(i + 1), list[i]);
}

// ------------------------------------------------------- module sections

namespace
{

std::wstring flag_text(bool flag)
{
    return flag ? L"1" : L"0";
}

// Writes six decimals: 0.5 becomes "0.500000", and a magnitude below 0.0000005 is stored as zero.
std::wstring real_text(double value)
{
    return sys::wformat(L"%f", value);
}

// LoadLongTermAvg indexes this by the position of the interval, so the record must not have more
// intervals than there are names here.
const wchar_t* const kLongTermIntervals[] = {L"interval1 [sec]", L"interval2 [sec]", L"interval3 [sec]",
                                             L"interval4 [sec]"};

} // namespace

// Selects the section at each call, so a writer may alternate between sections. The selection
// stays changed afterwards, which matters to code that uses SetInCurrent directly.
void IniConfig::PutCurrent(const std::wstring& section, const std::wstring& key, const std::wstring& text)
{
    if (!document_)
        return;
    document_->SetSection(section);
    document_->SetInCurrent(key, text);
}

// The multiplexer and the long-term averaging take no reset flag and keep their values where the
// file has no keys. The phase-shift list is rebuilt, and only while the settings file is open.
void IniConfig::LoadModuleSections(bool reset)
{
    LoadMerol(reset);
    LoadUnguo(reset);
    LoadBalancer(reset);
    LoadMultiplexer();
    LoadPhaseShiftFrequencies();
    LoadSpeedCheck(reset);
    LoadWavExport(reset);
    LoadUltrasound(reset);
    LoadIrCamera(reset);
    LoadStethoscope(reset);
    LoadShortcuts(reset);
    LoadMca(reset);
    LoadLongTermAvg();
}

// The module loaders share one pattern: nothing happens without a modules record, a reset puts
// defaults into the record, and then each key is read with the record's value as its default. A
// missing key thus gives the default after a reset and the present value otherwise.
void IniConfig::LoadMerol(bool reset)
{
    if (records_.modules == nullptr)
        return;
    MerolSettings& m = records_.modules->merol;
    if (reset)
        m = MerolSettings();
    constexpr const wchar_t* s = L"MEROL";
    m.channel = static_cast<uint8_t>(GetInt(s, L"channel", m.channel));
    m.fmin = GetFloat(s, L"fmin", m.fmin);
    m.velCoef = GetFloat(s, L"vel coef", m.velCoef);
    m.accFmin = GetFloat(s, L"acc fmin", m.accFmin);
    m.accCoef = GetFloat(s, L"acc coef", m.accCoef);
}

void IniConfig::SaveMerol()
{
    if (records_.modules == nullptr)
        return;
    const MerolSettings& m = records_.modules->merol;
    constexpr const wchar_t* s = L"MEROL";
    SetInt(s, L"channel", m.channel);
    SetFloat(s, L"fmin", m.fmin);
    SetFloat(s, L"vel coef", m.velCoef);
    SetFloat(s, L"acc fmin", m.accFmin);
    SetFloat(s, L"acc coef", m.accCoef);
    SaveIfEach();
}

void IniConfig::LoadUnguo(bool reset)
{
    if (records_.modules == nullptr)
        return;
    // A reference, so the reset and the read below both act on the record itself.
    uint8_t& channel = records_.modules->unguoChannel;
    if (reset)
        channel = 0;
    channel = static_cast<uint8_t>(GetInt(L"UNGUO", L"channel", channel));
}

void IniConfig::SaveUnguo()
{
    if (records_.modules == nullptr)
        return;
    SetInt(L"UNGUO", L"channel", records_.modules->unguoChannel);
    SaveIfEach();
}

// The reset values come from SpeedCheckSettings::Default() and not from an empty object, as they
// do for MEROL.
void IniConfig::LoadSpeedCheck(bool reset)
{
    if (records_.modules == nullptr)
        return;
    SpeedCheckSettings& c = records_.modules->speedCheck;
    if (reset)
        c = SpeedCheckSettings::Default();
    constexpr const wchar_t* s = L"SPEED CHECK";
    c.use = GetBool(s, L"use", c.use);
    c.channel = static_cast<uint8_t>(GetInt(s, L"channel", c.channel));
    c.expected = GetDouble(s, L"expected speed hz", c.expected);
    c.tolerance = GetInt(s, L"tolerance percent", c.tolerance);
    c.resolution = GetDouble(s, L"resolution hz", c.resolution);
}

// Real numbers go out with six decimals and the flag as 1 or 0, in contrast to the typed setters;
// LoadSpeedCheck reads them by the same key names.
void IniConfig::SaveSpeedCheck()
{
    if (records_.modules == nullptr)
        return;
    const SpeedCheckSettings& c = records_.modules->speedCheck;
    constexpr const wchar_t* s = L"SPEED CHECK";
    PutCurrent(s, L"use", flag_text(c.use));
    PutCurrent(s, L"channel", std::to_wstring(c.channel));
    PutCurrent(s, L"expected speed hz", real_text(c.expected));
    PutCurrent(s, L"tolerance percent", std::to_wstring(c.tolerance));
    PutCurrent(s, L"resolution hz", real_text(c.resolution));
    SaveIfEach();
}

// One key for each channel in the record, "ac1" for channels[0] onwards. The channel entries are
// real numbers, not flags.
void IniConfig::LoadWavExport(bool reset)
{
    if (records_.modules == nullptr)
        return;
    WavExportSettings& w = records_.modules->wavExport;
    if (reset)
        w = WavExportSettings();
    constexpr const wchar_t* s = L"Wav Export";
    for (size_t i = 0; i < w.channels.size(); ++i)
        w.channels[i] = GetDouble(s, L"ac" + std::to_wstring(i + 1), w.channels[i]);
    w.rangeType = GetInt(s, L"range.type", w.rangeType);
    w.rangeValue = GetDouble(s, L"range.value", w.rangeValue);
    w.mixer = GetBool(s, L"mixer", w.mixer);
    w.tacho = GetBool(s, L"tacho", w.tacho);
}

void IniConfig::SaveWavExport()
{
    if (records_.modules == nullptr)
        return;
    const WavExportSettings& w = records_.modules->wavExport;
    constexpr const wchar_t* s = L"Wav Export";
    for (size_t i = 0; i < w.channels.size(); ++i)
        PutCurrent(s, L"ac" + std::to_wstring(i + 1), real_text(w.channels[i]));
    PutCurrent(s, L"range.type", std::to_wstring(w.rangeType));
    PutCurrent(s, L"range.value", real_text(w.rangeValue));
    PutCurrent(s, L"mixer", flag_text(w.mixer));
    PutCurrent(s, L"tacho", flag_text(w.tacho));
    SaveIfEach();
}

// The sensor has a section of its own, in the same form as an input channel. A reset replaces the
// whole record, so the sensor returns to its defaults together with the dB limits, unlike the MCA
// sensors.
void IniConfig::LoadUltrasound(bool reset)
{
    if (records_.modules == nullptr)
        return;
    UltrasoundSettings& u = records_.modules->ultrasound;
    if (reset)
        u = UltrasoundSettings();
    u.dbMin = GetInt(L"ULTRASOUND", L"db min", u.dbMin);
    u.dbMax = GetInt(L"ULTRASOUND", L"db max", u.dbMax);
    LoadSensor(L"Ultrasound Sensor", u.sensor);
}

void IniConfig::SaveUltrasound()
{
    if (records_.modules == nullptr)
        return;
    const UltrasoundSettings& u = records_.modules->ultrasound;
    PutCurrent(L"ULTRASOUND", L"db min", std::to_wstring(u.dbMin));
    PutCurrent(L"ULTRASOUND", L"db max", std::to_wstring(u.dbMax));
    SaveSensor(L"Ultrasound Sensor", u.sensor);
    SaveIfEach();
}

void IniConfig::LoadIrCamera(bool reset)
{
    if (records_.modules == nullptr)
        return;
    IrCameraSettings& c = records_.modules->irCamera;
    if (reset)
        c = IrCameraSettings();
    constexpr const wchar_t* s = L"IR CAMERA";
    c.unit = GetInt(s, L"unit", c.unit);
    c.emissivity = GetFloat(s, L"emissivity", c.emissivity);
    c.colorSpectrum = GetInt(s, L"color spectrum", c.colorSpectrum);
    c.isUserScale = GetBool(s, L"is user scale", c.isUserScale);
    c.scaleMinimum = GetDouble(s, L"scale minimum", c.scaleMinimum);
    c.scaleMaximum = GetDouble(s, L"scale maximum", c.scaleMaximum);
}

void IniConfig::SaveIrCamera()
{
    if (records_.modules == nullptr)
        return;
    const IrCameraSettings& c = records_.modules->irCamera;
    constexpr const wchar_t* s = L"IR CAMERA";
    PutCurrent(s, L"unit", std::to_wstring(c.unit));
    PutCurrent(s, L"emissivity", real_text(c.emissivity));
    PutCurrent(s, L"color spectrum", std::to_wstring(c.colorSpectrum));
    PutCurrent(s, L"is user scale", flag_text(c.isUserScale));
    PutCurrent(s, L"scale minimum", real_text(c.scaleMinimum));
    PutCurrent(s, L"scale maximum", real_text(c.scaleMaximum));
    SaveIfEach();
}

void IniConfig::LoadStethoscope(bool reset)
{
    if (records_.modules == nullptr)
        return;
    bool& stereo = records_.modules->stethoscopeStereo;
    if (reset)
        stereo = false;
    stereo = GetBool(L"STETHOSCOPE", L"stereo", stereo);
}

void IniConfig::SaveStethoscope()
{
    if (records_.modules == nullptr)
        return;
    PutCurrent(L"STETHOSCOPE", L"stereo", flag_text(records_.modules->stethoscopeStereo));
    SaveIfEach();
}

// Fills the MCA record and its sensors, each from its own section, "MCA SENSOR 1" upwards. A
// profile without these sections leaves the sensors as they are, whether or not the load resets.
void IniConfig::LoadMca(bool reset)
{
    if (records_.modules == nullptr)
        return;
    McaSettings& m = records_.modules->mca;
    if (reset) {
        // The sensors are never reset: their defaults are the present ones.
        const auto sensors = m.sensors;
        // This assignment replaces the whole record, which is why the sensors are copied out
        // before it and put back after it.
        m = McaSettings();
        m.sensors = sensors;
    }
    constexpr const wchar_t* s = L"MCA";
    m.threeChannels = GetBool(s, L"3 ch", m.threeChannels);
    for (size_t i = 0; i < m.channels.size(); ++i)
        m.channels[i] = static_cast<uint8_t>(GetInt(s, L"ch" + std::to_wstring(i + 1), m.channels[i]));
    // GetUShort has no wrapper among the accessors above, so the document is tested here; without
    // one, both counts keep their values.
    if (document_) {
        m.polePairs = document_->GetUShort(s, L"pole pairs", m.polePairs);
        m.rotorBars = document_->GetUShort(s, L"rotor bars", m.rotorBars);
    }
    m.lineFreq = GetFloat(s, L"line freq", m.lineFreq);
    m.speedFreq = GetFloat(s, L"speed freq", m.speedFreq);
    for (size_t i = 0; i < m.sensors.size(); ++i)
        LoadSensor(L"MCA SENSOR " + std::to_wstring(i + 1), m.sensors[i]);
}

// PutCurrent selects its section anew at each call, so it can be mixed with SaveSensor, which
// writes other sections.
void IniConfig::SaveMca()
{
    if (records_.modules == nullptr)
        return;
    const McaSettings& m = records_.modules->mca;
    constexpr const wchar_t* s = L"MCA";
    PutCurrent(s, L"3 ch", flag_text(m.threeChannels));
    for (size_t i = 0; i < m.channels.size(); ++i)
        PutCurrent(s, L"ch" + std::to_wstring(i + 1), std::to_wstring(m.channels[i]));
    PutCurrent(s, L"pole pairs", std::to_wstring(m.polePairs));
    PutCurrent(s, L"rotor bars", std::to_wstring(m.rotorBars));
    PutCurrent(s, L"line freq", real_text(m.lineFreq));
    PutCurrent(s, L"speed freq", real_text(m.speedFreq));
    for (size_t i = 0; i < m.sensors.size(); ++i)
        SaveSensor(L"MCA SENSOR " + std::to_wstring(i + 1), m.sensors[i]);
    SaveIfEach();
}

// Save has no writer for this section: the intervals are set by editing the file, and changes made
// to the record in memory are not stored by it.
void IniConfig::LoadLongTermAvg()
{
    if (records_.modules == nullptr)
        return;
    LongTermAvgSettings& l = records_.modules->longTermAvg;
    constexpr const wchar_t* s = L"LONG TERM AVG";
    l.report = GetInt(s, L"report", l.report);
    l.createTrend = GetBool(s, L"create trend", l.createTrend);
    for (size_t i = 0; i < l.intervals.size(); ++i)
        l.intervals[i] = GetUInt(s, kLongTermIntervals[i], l.intervals[i]);
}

// ------------------------------------------------ machines and bearings

namespace
{

// The geometry and factor keys of a bearing section, in writing order.
struct BearingReal {
    const wchar_t* key;
    double k7700::BearingData::*field;
};
// Shared by the channel bearings and the recent ones, for reading and writing, so a row added here
// takes part in all four methods.
constexpr BearingReal kBearingReals[] = {
    {L"Nb", &k7700::BearingData::balls},          {L"Bd", &k7700::BearingData::ball_diameter},
    {L"Pd", &k7700::BearingData::pitch_diameter}, {L"Ca", &k7700::BearingData::contact_angle},
    {L"FTF", &k7700::BearingData::ftf},           {L"BSF", &k7700::BearingData::bsf},
    {L"BPFO", &k7700::BearingData::bpfo},         {L"BPFI", &k7700::BearingData::bpfi},
};

std::wstring recent_bearing_section(size_t number)
{
    return L"BEARING RECENTLY USED " + std::to_wstring(number);
}

} // namespace

// The group must be 0 to 4 and the foundation 0 or 1; other values become 0, so the casts to one
// byte lose nothing.
void IniConfig::LoadMachines(bool reset)
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetAcChannelCount(); ++c) {
        const std::wstring s = numbered(L"MACHINE SETTINGS", c + 1);
        const k7700::MachineClass* present = instrument->GetChannelMachine(c);
        k7700::MachineClass machine = reset || present == nullptr ? k7700::MachineClass() : *present;
        machine.group = static_cast<uint8_t>(GetIntBelow(s, L"group", machine.group, 5));
        machine.flexible = static_cast<uint8_t>(GetIntBelow(s, L"foundation", machine.flexible, 2));
        instrument->SetChannelMachine(c, machine);
    }
}

void IniConfig::SaveMachines()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetAcChannelCount(); ++c) {
        const k7700::MachineClass* machine = instrument->GetChannelMachine(c);
        if (machine == nullptr)
            continue;
        const std::wstring s = numbered(L"MACHINE SETTINGS", c + 1);
        SetInt(s, L"group", machine->group);
        SetInt(s, L"foundation", machine->flexible);
    }
    SaveIfEach();
}

// Each AC channel's bearing is copied, filled from its section and handed back. On reset, or where
// the channel has none, an empty bearing is the starting point.
void IniConfig::LoadBearings(bool reset)
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetAcChannelCount(); ++c) {
        const std::wstring s = numbered(L"BEARING", c + 1);
        const k7700::Bearing* present = instrument->GetChannelBearing(c);
        k7700::Bearing bearing = reset || present == nullptr ? k7700::Bearing() : *present;
        // The default is BEARING_NONE even without reset, and the type below defaults to an empty
        // text. A channel without a section therefore ends with no source and no name, while its
        // numbers keep their starting values.
        bearing.source = static_cast<uint8_t>(GetIntBelow(s, L"source", k7700::BEARING_NONE, 3));
        // The number and the flags are unsigned in memory but stored as signed integers:
        // 4294967295 stands in the file as -1. The casts on reading and writing undo each other.
        bearing.data.number =
            static_cast<uint32_t>(GetInt(s, L"ident", static_cast<int32_t>(bearing.data.number)));
        bearing.data.SetName(GetString(s, L"type", L""));
        bearing.outer_rotates = GetBool(s, L"rot out", bearing.outer_rotates != 0) ? 1 : 0;
        bearing.data.flags =
            static_cast<uint32_t>(GetInt(s, L"flags", static_cast<int32_t>(bearing.data.flags)));
        for (const BearingReal& r : kBearingReals)
            bearing.data.*r.field = GetDouble(s, r.key, bearing.data.*r.field);
        instrument->SetChannelBearing(c, bearing);
    }
}

void IniConfig::SaveBearings()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t c = 0; c < instrument->GetAcChannelCount(); ++c) {
        const k7700::Bearing* bearing = instrument->GetChannelBearing(c);
        if (bearing == nullptr)
            continue;
        const std::wstring s = numbered(L"BEARING", c + 1);
        SetInt(s, L"source", bearing->source);
        SetInt(s, L"ident", static_cast<int32_t>(bearing->data.number));
        SetString(s, L"type", bearing->data.name);
        SetString(s, L"rot out", bearing->outer_rotates != 0 ? L"1" : L"0");
        SetInt(s, L"flags", static_cast<int32_t>(bearing->data.flags));
        for (const BearingReal& r : kBearingReals)
            SetDouble(s, r.key, bearing->data.*r.field);
    }
    SaveIfEach();
}

// Rebuilds the list from the settings file alone; with a profile open the guard returns before the
// list is cleared, so switching profiles does not lose it.
void IniConfig::LoadRecentBearings()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr || documentPath_.empty() || documentPath_ != settingsPath_)
        return;
    instrument->ClearRecentBearings();
    for (size_t i = 1; i <= Instrument::kRecentBearingCapacity; ++i) {
        const std::wstring s = recent_bearing_section(i);
        const std::wstring type = GetString(s, L"type", L"");
        // The type marks a slot as used: without it the rest of the section is not read, and the
        // loop goes on to the next slot.
        if (type.empty())
            continue;
        k7700::BearingData data;
        data.SetName(type);
        data.number = static_cast<uint32_t>(GetInt(s, L"ident", 0));
        data.flags = static_cast<uint32_t>(GetInt(s, L"flags", 0));
        for (const BearingReal& r : kBearingReals)
            data.*r.field = GetDouble(s, r.key, 0);
        instrument->AddRecentBearing(data);
    }
}

// Stores the list in sections numbered from 1, and only while the settings file is the open
// document, so profiles carry no recent bearings.
void IniConfig::SaveRecentBearings()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr || !document_ || documentPath_.empty() || documentPath_ != settingsPath_)
        return;
    const std::vector<k7700::BearingData>& list = instrument->GetRecentBearings();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::wstring s = recent_bearing_section(i + 1);
        SetString(s, L"type", list[i].name);
        SetInt(s, L"ident", static_cast<int32_t>(list[i].number));
        SetInt(s, L"flags", static_cast<int32_t>(list[i].flags));
        for (const BearingReal& r : kBearingReals)
            SetDouble(s, r.key, list[i].*r.field);
    }
    // Slots beyond the list are removed, or entries of a longer list saved earlier would return at
    // the next load. With three entries, the sections from 4 up to the capacity go.
    for (size_t i = list.size() + 1; i <= Instrument::kRecentBearingCapacity; ++i)
        document_->RemoveSection(recent_bearing_section(i));
    SaveIfEach();
}

// ------------------------------------------- module measurement settings

namespace
{

// "meas settings" for the first module, "meas settings2" ... for the others.
std::wstring meas_settings_section(uint32_t modul)
{
    return modul == 0 ? std::wstring(L"meas settings") : numbered(L"meas settings", modul + 1);
}

// An integer key whose value must lie in [low, high]; otherwise the
// default stays, with a log line.
int32_t get_int_in(const IniConfig& store, const std::wstring& section, const wchar_t* key, int32_t def,
                   int32_t low, int32_t high)
{
    // Unlike GetIntBelow, a refused value does not become 0: with limits -100 and 100 and default
    // -10, a stored 150 gives -10. The default itself is returned even if it lies outside the
    // limits.
    const int32_t value = store.GetInt(section, key, def);
    if (value >= low && value <= high)
        return value;
    log_corrected(section.c_str(), key, value, def);
    return def;
}

} // namespace

// LoadParams works on the selected section, so the selection has to come right before it;
// SaveParamList does the same for writing.
void IniConfig::LoadParamList(const std::wstring& section, const k7700::ParamList& list, bool reset)
{
    if (!document_)
        return;
    document_->SetSection(section);
    document_->LoadParams(list, reset);
}

void IniConfig::SaveParamList(const std::wstring& section, const k7700::ParamList& list)
{
    if (!document_)
        return;
    document_->SetSection(section);
    document_->SaveParams(list);
}

// Reads each module's settings into local copies and puts them back together at the end. The
// copies start from a fresh ModulSettings on reset and from the module's own values otherwise,
// which decides what a missing key gives.
void IniConfig::LoadMeasSettings(bool reset)
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    const ModulSettings fresh;
    for (uint32_t j = 0; j < instrument->GetModulCount(); ++j) {
        ModulSettings& m = *instrument->GetModul(j);
        const std::wstring s = meas_settings_section(j);
        k7700::TriggerParam t = reset ? fresh.triggerDefaults : m.triggerDefaults;
        k7700::MeasPointSettings p = reset ? fresh.pointSettings : m.pointSettings;
        uint32_t settling = reset ? fresh.settlingProlongation : m.settlingProlongation;

        t.source = get_int_in(*this, s, L"trig", t.source, k7700::TRIGGER_FREE_RUN,
                              k7700::TRIGGER_MANUAL_SEQUENTIAL);
        t.startOnTrigger = GetInt(s, L"TrigMode", t.startOnTrigger);
        // The limits lie within int8_t, which holds -128 to 127, so the cast loses nothing.
        t.pretrigger = static_cast<int8_t>(get_int_in(*this, s, L"pretrig", t.pretrigger, -100, 100));
        t.level = GetFloat(s, L"treshold_level", t.level);
        t.channel = static_cast<uint8_t>(
            get_int_in(*this, s, L"treshold_chanel", t.channel, 0, int32_t(ModulSettings::kChannels) - 1));
        t.levelTacho = GetBool(s, L"use ampl tacho", t.levelTacho != 0) ? 1 : 0;
        t.hysteresis = GetFloat(s, L"ampl tacho hysteresis", t.hysteresis);
        t.runupStart =
            get_int_in(*this, s, L"RunupMode", t.runupStart, k7700::RUNUP_ASAP, k7700::RUNUP_ASAP_ALL);
        t.speedChange = GetFloat(s, L"RunupSpeed", t.speedChange);
        t.timeChange = GetFloat(s, L"RunupTime", t.timeChange);
        t.runupMinSpeed = GetFloat(s, L"runup min speed [Hz]", t.runupMinSpeed);
        t.runupMaxSpeed = GetFloat(s, L"runup max speed [Hz]", t.runupMaxSpeed);
        p.meas_settings.neg_averaging = GetBool(s, L"neg averaging", p.meas_settings.neg_averaging);
        settling = GetUInt(s, L"settling prolongation", settling);

        // Two forms are accepted: a plain number names the kind of source, and other text is read
        // as typed JSON, the form SaveMeasSettings writes. An empty text keeps the starting
        // source.
        const std::wstring source = GetString(s, L"speed source", L"");
        if (!source.empty()) {
            wchar_t* end = nullptr;
            const long kind = std::wcstol(source.c_str(), &end, 10);
            // wcstol moves end only when it found a number, so a text that begins with a brace
            // goes to the JSON branch.
            if (end != source.c_str()) {
                // The channel of the present DC source serves as the default for a new one. It
                // must be read before p.speed_source is replaced below, because dc points into
                // that object.
                const auto* dc = dynamic_cast<const k7700::SpeedSourceDcParam*>(p.speed_source.get());
                auto set = k7700::SpeedSourceParam::Create(static_cast<int>(kind));
                // The cast gives null for a source of another kind, and also when Create returned
                // nothing, so the channel key is read for a DC source alone.
                if (auto* made = dynamic_cast<k7700::SpeedSourceDcParam*>(set.get()))
                    made->channel = GetInt(s, L"speed source dc channel", dc != nullptr ? dc->channel : 0);
                p.speed_source = std::move(set);
            } else {
                Json::Value json;
                k7700::json_parse(sys::wide_to_utf8(source), json);
                if (!k7700::ReadTypedJson(json, p.speed_source))
                    MainLog.LogFormat(0, L"IniConfig: [%s] speed source: \"%s\" names no speed source",
                                      s.c_str(), source.c_str());
            }
        }
        p.save_stream_speed = GetBool(s, L"save stream speed", p.save_stream_speed);
        p.route_trig_mode = static_cast<uint8_t>(GetIntBelow(s, L"route trig mode", p.route_trig_mode, 3));
        // The lower limit of 0 matters for the cast to unsigned: a stored -1 would otherwise
        // become 4294967295 seconds.
        p.mpx_interval = static_cast<uint32_t>(
            get_int_in(*this, s, L"mpx interval [seconds]", int32_t(p.mpx_interval), 0, INT32_MAX));
        p.wait_trig_timeout = static_cast<uint32_t>(
            get_int_in(*this, s, L"wait trig timeout [seconds]", int32_t(p.wait_trig_timeout), 0, INT32_MAX));
        p.mpx_wait_trig_timeout = static_cast<uint32_t>(get_int_in(
            *this, s, L"mpx wait trig timeout [seconds]", int32_t(p.mpx_wait_trig_timeout), 0, INT32_MAX));
        // Taken only when the text parses to a JSON object; a missing key or other text leaves the
        // starting diameter.
        const std::wstring diameter = GetString(s, L"diameter", L"");
        if (!diameter.empty()) {
            Json::Value json;
            k7700::json_parse(sys::wide_to_utf8(diameter), json);
            if (json.isObject())
                p.diameter.FromJson(json);
        }

        // The prolongation is held both in the module and in its point settings; assigning one
        // value to both keeps them equal.
        p.settling_prolongation = settling;
        m.settlingProlongation = settling;
        m.triggerDefaults = t;
        m.pointSettings = std::move(p);
    }
}

// Writes each module's section with the keys LoadMeasSettings reads. The speed source goes out as
// typed JSON, so a source loaded from a plain number is stored in the JSON form from then on.
void IniConfig::SaveMeasSettings()
{
    Instrument* instrument = records_.instrument;
    if (instrument == nullptr)
        return;
    for (uint32_t j = 0; j < instrument->GetModulCount(); ++j) {
        const ModulSettings& m = *instrument->GetModul(j);
        const std::wstring s = meas_settings_section(j);
        const k7700::TriggerParam& t = m.triggerDefaults;
        const k7700::MeasPointSettings& p = m.pointSettings;
        SetInt(s, L"trig", t.source);
        SetInt(s, L"TrigMode", t.startOnTrigger);
        SetInt(s, L"pretrig", t.pretrigger);
        SetFloat(s, L"treshold_level", t.level);
        SetInt(s, L"treshold_chanel", t.channel);
        SetBool(s, L"use ampl tacho", t.levelTacho != 0);
        SetFloat(s, L"ampl tacho hysteresis", t.hysteresis);
        SetInt(s, L"RunupMode", t.runupStart);
        SetFloat(s, L"RunupSpeed", t.speedChange);
        SetFloat(s, L"RunupTime", t.timeChange);
        SetFloat(s, L"runup min speed [Hz]", t.runupMinSpeed);
        SetFloat(s, L"runup max speed [Hz]", t.runupMaxSpeed);
        SetBool(s, L"neg averaging", p.meas_settings.neg_averaging);
        // Written as unsigned text for GetUInt; SetInt takes a signed number and would store
        // values above INT32_MAX as negative.
        SetString(s, L"settling prolongation", std::to_wstring(m.settlingProlongation));
        SetString(s, L"speed source",
                  sys::utf8_to_wide(k7700::json_to_string(k7700::WriteTypedJson(p.speed_source.get()))));
        SetBool(s, L"save stream speed", p.save_stream_speed);
        SetInt(s, L"route trig mode", p.route_trig_mode);
        SetInt(s, L"mpx interval [seconds]", static_cast<int32_t>(p.mpx_interval));
        SetInt(s, L"wait trig timeout [seconds]", static_cast<int32_t>(p.wait_trig_timeout));
        SetInt(s, L"mpx wait trig timeout [seconds]", static_cast<int32_t>(p.mpx_wait_trig_timeout));
        Json::Value diameter;
        p.diameter.ToJson(diameter);
        SetString(s, L"diameter", sys::utf8_to_wide(k7700::json_to_string(diameter)));
    }
    SaveIfEach();
}

// ---------------------------------------------------------------- balancer

namespace
{

struct BalancerUnit {
    // Ends in a space because GetUnit and SetUnit append the key name directly: "rotor mass "
    // leads to "rotor mass UnitId".
    const wchar_t* prefix;
    k7700::Unit k7700::BalancerRecord::*unit;
};
// In the order they are read; the writer puts "amplitude detect type"
// after the first.
constexpr BalancerUnit kBalancerUnits[] = {
    {L"amplitude ", &k7700::BalancerRecord::amplitude_unit},
    {L"speed ", &k7700::BalancerRecord::speed_unit},
    {L"mass ", &k7700::BalancerRecord::mass_unit},
    {L"rotor mass ", &k7700::BalancerRecord::rotor_mass_unit},
    {L"radius ", &k7700::BalancerRecord::radius_unit},
    {L"unbalance ", &k7700::BalancerRecord::unbalance_unit},
};

} // namespace

// Only the units are read from the file; the other fields of the record change just on a reset,
// when the default record replaces them.
void IniConfig::LoadBalancer(bool reset)
{
    k7700::BalancerRecord& b = records_.globals->balancer;
    if (reset) {
        // owner is a pointer held by the record and not a setting. The default record would
        // overwrite it, so it is kept aside and put back.
        void* owner = b.owner;
        b = k7700::BalancerRecord::Default();
        b.owner = owner;
    }
    for (const BalancerUnit& u : kBalancerUnits)
        GetUnit(b.*u.unit, L"BALANCER", u.prefix);
}

// Runs over the same table as LoadBalancer, so both use the same key names. Comparing the member
// pointer finds the amplitude row, after which the detection is set.
void IniConfig::SaveBalancer()
{
    const k7700::BalancerRecord& b = records_.globals->balancer;
    for (const BalancerUnit& u : kBalancerUnits) {
        SetUnit(b.*u.unit, L"BALANCER", u.prefix);
        if (u.unit == &k7700::BalancerRecord::amplitude_unit)
            SetString(L"BALANCER", L"amplitude detect type", std::to_wstring(b.detection));
    }
    SaveIfEach();
}
