#pragma once
// The application's global settings record: units, language, display and
// graph options, route behaviour, export, record replay, speed and fault
// evaluation, the shortcut table and a few device options. One instance
// lives for the whole run (GlobalSettings()); the settings store fills it
// from the settings file and writes it back. The comment after each field
// is its key in the settings file.

#include <array>
#include <cstdint>
#include <string>

#include "core/base/graphglobals.h"
#include "device/instrument/graphproperties.h"
#include "model/param/param.h"
#include "model/project/balancerrecords.h"

class InstrumentGlobals : public k7700::GraphPropertiesGlobals
{
  public:
    static constexpr size_t kShortcutCount = 9;

    // k7700::GraphPropertiesGlobals
    bool IsPhaseRange360() const override { return phaseRange == 1; }
    int32_t GetDefaultDetection() const override { return graphProperties.valueType; }
    k7700::Unit GetForceUnit() const override;
    k7700::Unit GetAccelerationUnit() const override;
    // Imperial "ips", else "mm/s".
    k7700::Unit GetVelocityUnit() const override;
    // Imperial "mil", else "µm".
    k7700::Unit GetDisplacementUnit() const override;

    // Imperial "fpm", else "m/min".
    k7700::Unit GetSurfaceSpeedUnit() const;
    // Into 0..360 with "phase range" 1, else into -180..180 (one turn added
    // or taken away).
    double NormalizeAngle(double degrees) const;
    bool IsColorSchemeChanged(int32_t scheme, const std::wstring& name) const;
    // "angles counting", except while the deflection-shape page is open.
    bool GetAnglesCounting(bool deflectionShapePageOpen) const;
    void SetAnglesCounting(bool flag) { anglesCounting = flag; }
    // The batch run of a record from the command line.
    void SetBatchMode();
    bool IsImperial() const { return unitsType == 1; }
    // The start of a new balancing: the default balancing record, its units
    // those of the "units type" when its amplitude unit is none or not one
    // of that system, its angle direction "angles counting". The owner of
    // `out` stays.
    void GetBalancerDefaults(k7700::BalancerRecord& out) const;
    // What a balancing gives back: its six unit choices become those of the
    // default balancing record.
    void SetBalancerUnits(const k7700::BalancerRecord& record);

    // The parameters of the global graph properties, in the order the
    // settings store and the graph-properties dialog use.
    k7700::ParamList GetList() { return graphProperties.ToParamList(); }

    // Section "globals".
    std::wstring record = L"live";              // "record"
    double minimalCoherence = 0;                // "minimal coherence"
    bool routeGraphVisibility = true;           // "route graph visibility"
    bool smallNumVisible = false;               // "small num visible"
    bool routeSave = true;                      // "route save"
    bool routeForward = false;                  // "route forward"
    bool checkRouteSettings = true;             // "check route settings"
    bool checkOffRouteSettings = false;         // "check off route settings"
    int32_t unitsType = 0;                      // "units type": 0 metric, 1 imperial, 2 both
    bool stopIfIcpError = false;                // "stop if icp error"
    int32_t cascadeSpectra = 32;                // "cascade spectra"
    std::wstring language = L"ENG";             // "language"
    int32_t dateFormat = 0;                     // "date format"
    int32_t dcHibernateTimeout = 0;             // "dc hibernate timeout [min]"
    int32_t speedUnit = 13;                     // "speed unit" (unit id)
    int32_t frequencyUnit = 13;                 // "frequency unit" (unit id)
    double utilityFreq = 0;                     // "utility freq" (Hz; 0 or less: undefined)
    int32_t phaseRange = 0;                     // "phase range"
    bool showCursorValues = false;              // "show cursor values"
    bool alignGraphs = false;                   // "align graphs"
    bool graphGrid = true;                      // "graph grid"
    int32_t colorScheme = 0;                    // "color scheme"
    int32_t buttonTextColor = 0xFFFFFF;         // "button text color" (RGB)
    std::wstring colorSchemeName;               // "color scheme name"
    int32_t cursorType = 0;                     // "cursor type"
    int32_t recPlaySpeed = 1;                   // "rec play speed"
    int32_t recPlayStart = 0;                   // "rec play start"
    int32_t wavEncoding = 0;                    // "wav encoding"
    int32_t turnOffDisplayAfter = 5;            // "turn off display after [minutes]"
    bool anglesCounting = false;                // "angles counting"
    int32_t isoFilteringOrder = 1;              // "iso filtering order"
    bool dummy = true;                          // "dummy"
    int32_t modulOffset = 0;                    // "modul offset"
    bool askSaveData = true;                    // "ask save data"
    int32_t bandLines = 3;                      // "band lines"
    double bandHz = 2.0;                        // "band hz"
    bool alwaysAllChannels = false;             // "always all channels"
    bool exitButton = false;                    // "exit button"
    int32_t precisionGraph = 3;                 // "precision graph"
    int32_t precisionStatus = 3;                // "precision status"
    int32_t precisionParams = 3;                // "precision params"
    double phaseStabilityCoef = 0.866;          // "phase stability coef"
    int32_t minimumStaticHeight = 0;            // "minimum static height"
    int32_t minimumDynamicHeight = 0;           // "minimum dynamic height"
    bool showCursor = false;                    // "show cursor"
    std::wstring updatePath;                    // "update path"
    int32_t obsoleteProjectSpace = 50;          // "obsolete project space"
    int32_t obsoleteProjectDays = 30;           // "obsolete project days"
    int32_t maxUpdateFiles = 10;                // "max update files"
    bool useFlash = true;                       // "use flash"
    bool tryExternalFlash = false;              // "try external flash"
    bool exportQuestion = true;                 // "export question"
    int32_t minimalMeasCountDownGraph = 4;      // "minimal meas count down graph"
    int32_t minimalMeasCountDownGlobal = 4;     // "minimal meas count down global"
    double minimalSensorAnglesDifference = 0.5; // "minimal sensor angles difference (sinus)"
    int32_t zeroEnvLines = 3;                   // "zero env lines"
    bool remeasuring = true;                    // "remeasuring"
    bool virtualUseWindow = true;               // "virtual use window"
    bool virtualPowerOff = false;               // "virtual power off"
    bool virtualUseStandardBmp = false;         // "virtual use standard bmp"
    std::wstring virtualTitle;                  // "virtual title"
    bool fastMultipleChannels = false;          // "fast multiple channels"
    bool enableSpeedCheck = false;              // "enable speed check"
    bool enableChangeSpeed = false;             // "enable change speed"
    bool txtExport = false;                     // "txt export"
    bool txtExportOnline = false;               // "txt export online"
    bool floatingAvg = false;                   // "floating avg"
    std::wstring open;                          // "open"
    bool enableTouchscreen = true;              // "enable touchscreen"
    int32_t extUsbDefSetup = 2;                 // "ext usb def setup"
    std::wstring csvExtension = L"csv";         // "csv extension"
    bool csvTrendFiles = false;                 // "csv trend files"
    bool csvInViewUnit = true;                  // "csv in view unit"
    std::wstring dbRefs;                        // "dB refs"
    int32_t screenshotOnBattery = 0;            // "screenshot on battery"
    int32_t numHwBoards = -1;                   // "num hw boards"
    bool currentTimeInRecords = false;          // "current time in records"
    bool batteryShowStatus = false;             // "battery show status"
    bool enableSoundCard = false;               // "enable sound card"
    bool enableTremix = false;                  // "enable tremix"
    bool viewTrendInsteadQr = false;            // "view trend instead qr"
    bool logExtif = false;                      // "log extif"
    int32_t enableMurlo = 0;                    // "enable murlo"
    bool saveIcpValues = false;                 // "save icp values"

    // Section "SPEC EVALUATION".
    int32_t peakSchema = 3;                        // "peak schema"
    int32_t numHarms = 5;                          // "num harms"
    int32_t speedDetectionTolerancePercent = 5;    // "speed detection tolerance [%]"
    double speedDetectionToleranceHz = 2.0;        // "speed detection tolerance [Hz]"
    double faultMinSpeedHarmToTotalCoef = 0;       // "fault min speed harm to total coef"
    double unbalMaxHarmToSpeedCoef = 0.2;          // "unbal max harm to speed coef"
    double misalParalelMinSpeed2ToSpeedCoef = 1.1; // "misal paralel min speed2 to speed coef"
    double bearMedianMaskHalfSize = 500.0;         // "bear median mask half size [Hz]"

    // Kept at run time, not in the settings file: the instrument carries an
    // OEM brand.
    bool oem = false;
    // Kept at run time: the keyboard board's backlight is on.
    bool keyboardBacklight = false;

    // Section "SHORTCUTS": the main-menu action of shortcut keys 1 to 9.
    std::array<uint32_t, kShortcutCount> shortcuts = {26, 0, 0, 0, 0, 0, 0, 16, 0};

    // Section "SPEC SETTINGS".
    InstrumentGlobalGraphProperties graphProperties;

    // Section "BALANCER": the default balancing record; the settings file
    // holds its units.
    k7700::BalancerRecord balancer;
};

// The one global record. Its "angles counting" (off while the
// deflection-shape page is open) is the phase convention of the signal
// analysis, read by the transforms on the measuring thread.
InstrumentGlobals& GlobalSettings();
// Whether the deflection-shape page is the page open; the page switch sets
// it (any thread may read it).
void SetDeflectionShapePageOpen(bool open);
bool IsDeflectionShapePageOpen();

k7700::Unit GetGlobalAccelerationUnit();
k7700::Unit GetGlobalVelocityUnit();
k7700::Unit GetGlobalDisplacementUnit();

// The program's version text: "%02d%02d" of the first two numbers, then
// "%02d" of the third when the third or the fourth is not 0, then "%02d" of
// the fourth when it is not 0.
std::wstring version_text(int major, int minor, int third, int fourth);
// version_text of a "1.2.3[.4]" text; empty when it does not read.
std::wstring version_text_of(const std::string& dotted);
