#pragma once
// The instrument the program runs on: its identity (type, processor,
// computer model with the platform revision and power-adapter rating that
// belong to it, serial number, brand) and its board and module counts.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/instrument/machinefacts.h"

struct InstrumentInfo;
class InstrumentGlobals;

class Instrument
{
  public:
    static constexpr uint8_t kBrandCount = 7;

    // What the board discovery learnt of one attached board.
    struct BoardIdentity {
        std::wstring serialNumber; // empty when the board holds none
        std::wstring typeName;     // empty when the board holds none
    };

    // Identifies the platform from the machine. A failed processor or model
    // query is logged and leaves its texts empty; construction completes.
    explicit Instrument(const MachineFacts& facts);

    // "KR7", "KR7 II" or "KR8" for the layout type 0, 1 or any other.
    static std::wstring GetTypeName(int32_t layoutType);

    // The first board's serial number (else the first held one), behind
    // the OEM product prefix when one is set; empty without boards.
    std::wstring GetSerialNumber() const;
    std::wstring GetExportTypeName(int32_t layoutType) const;
    void GetInstrumentInfo(InstrumentInfo& info, int32_t layoutType) const;

    uint8_t GetBrand() const { return brand_; }
    std::string GetBrandName() const;
    std::wstring GetBrandText() const; // empty for brand 0
    bool IsOemBrand() const { return brand_ == 2 || brand_ == 3; }
    bool IsRegionalBrand() const { return brand_ == 5 || brand_ == 6; }
    std::wstring GetBrandFileSuffix() const;
    bool AllowsRegionalTexts(int32_t layoutType) const;
    bool IsLanguageAllowed(const std::wstring& fileName, int32_t layoutType) const;

    // The brand named by "brand.txt" of the data folder (its whole content,
    // exactly), else the boards' brand when the file is missing.
    void LoadBrand(const std::wstring& dataFolder, uint8_t boardsBrand);
    void SetBrand(uint8_t code);
    // False for the present brand, 0, or 7 and above; else sets it, the OEM
    // flag of the global settings, and stores the settings.
    bool ChangeBrand(uint8_t code, InstrumentGlobals& globals, const std::function<void()>& saveSettings);

    // The board discovery's counts: modules = boards x multiplexer positions.
    void InitCnt(uint32_t boards, uint32_t modules);
    uint32_t GetModulCount() const { return modules_; }
    uint32_t GetBoardCount() const { return boards_; }
    uint32_t GetAcPerModul() const { return acPerModul_; }
    uint32_t GetDcPerModul() const { return dcPerModul_; }

    void SetBoards(std::vector<BoardIdentity> boards) { boardIds_ = std::move(boards); }
    void SetOemProductPrefix(const std::wstring& prefix) { oemPrefix_ = prefix; }
    void SetVersionText(const std::wstring& text) { version_ = text; }

    const std::wstring& GetCpuName() const { return cpuName_; }
    const std::wstring& GetComputerModel() const { return computerModel_; }
    const std::wstring& GetPlatformRevision() const { return platformRevision_; }
    const std::wstring& GetPowerAdapterRating() const { return powerAdapterRating_; }

  private:
    uint8_t brand_ = 0;
    std::wstring cpuName_;
    std::wstring computerModel_;
    std::wstring platformRevision_;
    std::wstring powerAdapterRating_;
    std::vector<BoardIdentity> boardIds_;
    std::wstring oemPrefix_;
    std::wstring version_;
    uint32_t modules_ = 0;
    uint32_t boards_ = 0;
    uint32_t acPerModul_ = 4;
    uint32_t dcPerModul_ = 4;
};

// A row of the platform models: key words that must all occur in the
// computer model (lower case, blanks removed), and what that platform is.
struct PlatformModel {
    std::vector<std::wstring> keyWords;
    const wchar_t* revision;
    const wchar_t* adapter;
};
// The first matching row; null when none matches.
const PlatformModel* find_platform_model(const std::wstring& computerModel);
