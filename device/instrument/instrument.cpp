/*
 * Works out which instrument the program runs on and reports that identity as texts. The
 * constructor asks the machine for its processor and model and looks the joined model text up in a
 * small platform table. Boards, OEM prefix, version text and brand arrive later through setters,
 * and the getters read them afresh on each call, so information gathered before they are set lacks
 * them. GetInstrumentInfo collects these texts with the counts that InitCnt sets, and
 * WriteInfoFile stores the result. Two short lists of recently used values are kept here as well.
 */
#include "device/instrument/instrument.h"

#include <cwctype>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentinfo.h"
#include "device/instrument/instrumentsettings.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"

namespace
{

// Codes 2 and 3 are the OEM brands, 5 and 6 the regional brands.
const char* const kBrandNames[Instrument::kBrandCount] = {"None",    "Brenk",   "Partner1", "Partner2",
                                                          "BrenkEx", "Region1", "Region2"};

// The table is built on the first call and lives until the program ends, so the row pointers
// handed out by find_platform_model stay valid.
const std::vector<PlatformModel>& platform_models()
{
    static const std::vector<PlatformModel> models = {
        {{L"acerswitch", L"one"}, L"KR8.01", L"5V/3A"},
        {{L"acerone", L"s1003"}, L"KR8.02", L"5.2V/2A"},
        {{L"umaxvisionbook"}, L"KR8.03", L"12V/2A"},
    };
    return models;
}

std::wstring lower_case(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

} // namespace

const PlatformModel* find_platform_model(const std::wstring& computerModel)
{
    // The key is the model text in lower case without blanks: "Acer One S1003" becomes
    // "acerones1003", which holds both "acerone" and "s1003" and so selects the second row.
    std::wstring key;
    for (wchar_t c : lower_case(computerModel)) {
        if (!std::iswspace(c))
            key += c;
    }
    for (const PlatformModel& row : platform_models()) {
        // Starts true and falls with the first missing word, so a row without key words would
        // match every computer.
        bool all = true;
        for (const std::wstring& word : row.keyWords)
            all = all && key.find(word) != std::wstring::npos;
        if (all)
            return &row;
    }
    return nullptr;
}

// Both settings are kept as pointers, not copied, so objects passed in must outlive the
// instrument. The facts are used only during construction.
Instrument::Instrument(const MachineFacts& facts, const MultiplexerSettings* multiplexer,
                       const InstrumentInputSettings* input)
    : multiplexer_(multiplexer != nullptr ? multiplexer : &GlobalMultiplexerSettings()),
      input_(input != nullptr ? input : &GlobalInputSettings())
{
    if (!facts.ProcessorName(cpuName_)) {
        // Drops anything a failed query may have left in the text.
        cpuName_.clear();
        MainLog.Log(0, L"Instrument: the processor name is not available");
    }
    std::wstring manufacturer;
    std::wstring model;
    if (!facts.ComputerModel(manufacturer, model)) {
        MainLog.Log(0, L"Instrument: the computer model is not available");
        // The processor name found above is kept; model, revision and adapter rating stay empty.
        return;
    }
    // Joined without a separator, which does not disturb the lookup because it removes blanks
    // anyway.
    computerModel_ = manufacturer + model;
    if (const PlatformModel* row = find_platform_model(computerModel_)) {
        platformRevision_ = row->revision;
        powerAdapterRating_ = row->adapter;
    }
}

std::wstring Instrument::GetTypeName(int32_t layoutType)
{
    if (layoutType == 0)
        return L"KR7";
    if (layoutType == 1)
        return L"KR7 II";
    return L"KR8";
}

std::wstring Instrument::GetSerialNumber() const
{
    std::wstring serial;
    for (const BoardIdentity& board : boardIds_) {
        if (!board.serialNumber.empty()) {
            serial = board.serialNumber;
            break;
        }
    }
    // The prefix is added only to a real number, so an instrument without one reports an empty
    // text and not a bare prefix.
    if (!serial.empty() && !oemPrefix_.empty())
        return oemPrefix_ + serial;
    return serial;
}

// Takes the type name of the first board that holds one; the layout type decides only when none
// does.
std::wstring Instrument::GetExportTypeName(int32_t layoutType) const
{
    for (const BoardIdentity& board : boardIds_) {
        if (!board.typeName.empty())
            return board.typeName;
    }
    return GetTypeName(layoutType);
}

void Instrument::GetInstrumentInfo(InstrumentInfo& info, int32_t layoutType) const
{
    info.type = sys::wide_to_utf8(GetTypeName(layoutType));
    info.serialNumber = sys::wide_to_utf8(GetSerialNumber());
    info.firmware = sys::wide_to_utf8(version_);
    info.acChannelsOnBoard = static_cast<int32_t>(acPerModul_);
    info.dcChannelsOnBoard = static_cast<int32_t>(dcPerModul_);
    info.boards = static_cast<int32_t>(boards_);
    // Multiplexer positions per board: 8 modules on 2 boards give 4. The test for 0 boards avoids
    // a division by zero.
    info.mpx = boards_ == 0 ? 0 : static_cast<int32_t>(modules_ / boards_);
    info.cpu = sys::wide_to_utf8(cpuName_);
    info.hwVersion = sys::wide_to_utf8(platformRevision_);
    info.charger = sys::wide_to_utf8(powerAdapterRating_);
}

int Instrument::WriteInfoFile(const std::wstring& directory, int32_t layoutType) const
{
    InstrumentInfo info;
    GetInstrumentInfo(info, layoutType);
    const int error = info.WriteIfChanged(directory);
    if (error != 0)
        MainLog.LogFormat(0, L"Error while writing info file (%d): %s", error,
                          k7700::join_path(directory, L"info").c_str());
    return error;
}

std::string Instrument::GetBrandName() const
{
    // SetBrand refuses codes from kBrandCount up, which keeps this index inside the table.
    return kBrandNames[brand_];
}

std::wstring Instrument::GetBrandText() const
{
    return brand_ == 0 ? std::wstring() : sys::utf8_to_wide(kBrandNames[brand_]);
}

std::wstring Instrument::GetOemProductPrefix() const
{
    if (brand_ == 2)
        return L"P1-";
    if (brand_ == 3)
        return L"P2-";
    return std::wstring();
}

std::wstring Instrument::GetBrandFileSuffix() const
{
    return IsOemBrand() ? L"_oem" : L"";
}

bool Instrument::AllowsRegionalTexts(int32_t layoutType) const
{
    return layoutType < 2 || IsRegionalBrand();
}

bool Instrument::IsLanguageAllowed(const std::wstring& fileName, int32_t layoutType) const
{
    if (layoutType < 2)
        return true;
    // Lower case first, so that "Chinese" and "CHN" are both caught by the search below.
    const std::wstring name = lower_case(fileName);
    if (name.find(L"chn") != std::wstring::npos || name.find(L"chin") != std::wstring::npos)
        return IsRegionalBrand();
    return true;
}

void Instrument::LoadBrand(uint8_t boardsBrand)
{
    MainLog.Log(-1, L"Instruemnt: Loading brand...");
    std::string content;
    if (sys::read_whole_file(k7700::GetBrandFilePath(), content) != 0) {
        SetBrand(boardsBrand);
        return;
    }
    // Once the file has been read the boards' brand no longer counts: content that equals no name,
    // even through a trailing line break, gives code 0.
    uint8_t code = 0;
    for (uint8_t i = 0; i < kBrandCount; ++i) {
        if (content == kBrandNames[i])
            code = i;
    }
    SetBrand(code);
}

void Instrument::SetBrand(uint8_t code)
{
    if (code == brand_ || code >= kBrandCount)
        return;
    brand_ = code;
    MainLog.LogFormat(-1, L"Instruemnt: brand: %hs", kBrandNames[brand_]);
}

bool Instrument::ChangeBrand(uint8_t code, InstrumentGlobals& globals,
                             const std::function<void()>& saveSettings)
{
    // Tests more than SetBrand does, since 0 is refused too; past this point the brand is certain
    // to change.
    if (code == brand_ || code == 0 || code >= kBrandCount)
        return false;
    SetBrand(code);
    // Set before the callback runs, so that the flag is already up to date when the settings are
    // stored.
    globals.oem = IsOemBrand();
    if (saveSettings)
        saveSettings();
    return true;
}

void Instrument::InitCnt(uint32_t boards, uint32_t modules)
{
    MainLog.LogFormat(-1, L"Instrument::InitCnt %d %d", boards, modules);
    // Leaving here preserves the settings held in the existing module records.
    if (boards == boards_ && modules == modules_) {
        MainLog.Log(-1, L"Instrument::InitCnt same as before");
        return;
    }
    // Emptying the vector first makes resize build every record anew; otherwise surviving records
    // would carry their old settings over.
    moduls_.clear();
    modules_ = 0;
    boards_ = boards;
    moduls_.resize(modules);
    modules_ = modules;
    for (uint32_t j = 0; j < modules; ++j) {
        ModulSettings& m = moduls_[j];
        m.modulIndex = j;
        // With 2 boards and 6 modules, module 5 lies on board 1 at position 2. Zero boards put
        // every module at 0, as the division is then impossible.
        m.boardNumber = boards == 0 ? 0 : j % boards;
        m.mpxPosition = boards == 0 ? 0 : j / boards;
    }
    // Comes last because it writes the channel counts into the records just made.
    InitChannelsCnt(4, 4);
}

void Instrument::AddPhaseShiftFrequency(double hz)
{
    // Removing the equal value before the capacity test means that re-adding a listed frequency to
    // a full list drops no other: 10, 20, 30, 40, 50 plus 30 gives 10, 20, 40, 50, 30. Only
    // exactly equal values count as the same.
    std::erase(phaseShift_, hz);
    if (phaseShift_.size() >= kPhaseShiftCapacity)
        phaseShift_.erase(phaseShift_.begin());
    phaseShift_.push_back(hz);
}

void Instrument::AddRecentBearing(const k7700::BearingData& bearing)
{
    // Bearings are the same when their whole data compare equal; as above, this must precede the
    // capacity test.
    std::erase(recentBearings_, bearing);
    if (recentBearings_.size() >= kRecentBearingCapacity)
        recentBearings_.erase(recentBearings_.begin());
    recentBearings_.push_back(bearing);
}

Instrument& GlobalInstrument()
{
    // Built on the first call, so the machine is queried then and not at program start.
    static Instrument instrument{SystemMachineFacts()};
    return instrument;
}
