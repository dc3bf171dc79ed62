#pragma once
// The enumerated parameters: window and averaging, detection and value type,
// data type, sampling, recorder start and manual entry, octave and density,
// component, point and result type, graph axes and lines. Each supplies its
// name, default and static lists; the rest is the behaviour of its base.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/base/datatype.h"
#include "core/base/paramenumtypes.h"
#include "core/base/specwindowparams.h"
#include "model/param/paramenum.h"
#include "model/param/paramnumeric.h"

namespace k7700
{

// ---------------------------------------------------------------- window and averaging

class ParamDstWindow : public ParamDstEnum<SpecWindows>
{
  public:
    // The destination is the window type inside `record`. The format and the
    // record-time source are handed to the shift and length rows.
    ParamDstWindow(SpecWindowParams* record, const DisplayPrecision& subParamFormat,
                   std::function<double()> recordTime);

    CString& GetName(CString& out) const override;
    SpecWindows GetDefault() const override { return SPEC_WIN_HANNING; }
    const std::vector<SpecWindows>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
    // For windows 2 and 3: a new shift and a new length row over the
    // record's fields; otherwise none.
    ParamList GetSubParams() const override;

  protected:
    SpecWindowParams* windowRecord;
    DisplayPrecision format;
    std::function<double()> recordTime;
};

class ParamDstSpecAvg : public ParamDstEnum<SpecAveragingTypes>
{
  public:
    ParamDstSpecAvg(SpecAveragingTypes* destination, bool exponentialAllowed);

    CString& GetName(CString& out) const override;
    SpecAveragingTypes GetDefault() const override { return SPEC_AVG_LINEAR; }
    const std::vector<SpecAveragingTypes>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;

  protected:
    bool exponential;
};

class ParamDstSpecAvgEx : public ParamDstEnum<SpecAveragingTypesEx>
{
  public:
    ParamDstSpecAvgEx(SpecAveragingTypesEx* destination, bool exponentialAllowed);

    CString& GetName(CString& out) const override;
    SpecAveragingTypesEx GetDefault() const override { return SPEC_AVG_EX_LINEAR; }
    const std::vector<SpecAveragingTypesEx>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;

  protected:
    bool exponential;
};

class ParamDstStatAvg : public ParamDstEnum<StatAveragingTypes>
{
  public:
    explicit ParamDstStatAvg(StatAveragingTypes* destination) : ParamDstEnum<StatAveragingTypes>(destination)
    {
    }

    CString& GetName(CString& out) const override;
    StatAveragingTypes GetDefault() const override { return STAT_AVG_LINEAR; }
    const std::vector<StatAveragingTypes>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

// ---------------------------------------------------------------- detection and value type

class ParamDstDetectType : public ParamDstEnum<DetectTypes>
{
  public:
    explicit ParamDstDetectType(DetectTypes* destination) : ParamDstEnum<DetectTypes>(destination) {}

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override; // "detect"
    DetectTypes GetDefault() const override { return DETECT_RMS; }
    const std::vector<DetectTypes>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

class ParamDstDetectTypeZokt : public ParamDstEnum<ZoktDetectType>
{
  public:
    explicit ParamDstDetectTypeZokt(ZoktDetectType* destination) : ParamDstEnum<ZoktDetectType>(destination)
    {
    }

    CString& GetName(CString& out) const override;
    ZoktDetectType GetDefault() const override { return ZOKT_DETECT_RMS; }
    const std::vector<ZoktDetectType>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

class ParamDstValueType : public ParamDstEnum<ValueTypes>
{
  public:
    ParamDstValueType(ValueTypes* destination, bool undefAllowed);

    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override; // "detect"
    ValueTypes GetDefault() const override { return undefined ? VALUE_TYPE_UNDEF : VALUE_TYPE_RMS; }
    const std::vector<ValueTypes>& GetValues() const override;
    const std::vector<ValueTypes>& GetOfferedValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;

  protected:
    bool undefined;
};

// ---------------------------------------------------------------- data type

// Which data types a cell may take: the category keys the tables of
// defaults, offered and valid types (5 density, 6 min/max inner types).
struct DataTypeSetup {
    int32_t category = 2;
    CString infoText;
    bool shortTexts = false;
    // When set, only the types it accepts are offered (what the instrument
    // can measure); the current value stays shown as with any enum row.
    std::function<bool(DataType)> offerable;
};

class ParamDstDataType : public ParamDstEnum<DataType>
{
  public:
    // `mayChange` becomes the first veto callback; it must be callable.
    ParamDstDataType(DataType* destination, const DataTypeSetup& setup, Callback mayChange);

    CString& GetName(CString& out) const override;
    CString& GetInfoText(CString& out) const override { return out = info; }
    CString& GetKey(CString& out) const override; // "type"
    // The category's; UnknownConstrain for a category without one.
    DataType GetDefault() const override;
    const std::vector<DataType>& GetValues() const override;
    const std::vector<DataType>& GetOfferedValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;

    int32_t GetCategory() const { return category; }

  protected:
    int32_t category;
    CString info;
    bool shortTexts;
    std::function<bool(DataType)> offerable;
    mutable std::vector<DataType> offered;
};

// The full (language) and short (English-only) texts of the data types,
// indexed by the value; 57 entries each.
const std::vector<const LangText*>& data_type_texts();
const std::vector<const LangText*>& data_type_short_texts();

// ---------------------------------------------------------------- sampling, recorder start, manual entry

class ParamDstSampling : public ParamDstEnum<Sampling>
{
  public:
    ParamDstSampling(Sampling* destination, bool fastAllowed);

    // Shown while fast sampling is allowed or (wrongly) held.
    bool IsVisible() const override { return fast || *dst == SAMPLING_FAST; }
    CString& GetName(CString& out) const override;
    Sampling GetDefault() const override { return SAMPLING_STANDARD; }
    const std::vector<Sampling>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
    void CheckTyped(const Sampling& value) const override;

  protected:
    bool fast;
};

class ParamDstStartOfRec : public ParamDstEnum<KR7_RecorderTrigger>
{
  public:
    explicit ParamDstStartOfRec(KR7_RecorderTrigger* destination)
        : ParamDstEnum<KR7_RecorderTrigger>(destination)
    {
    }

    CString& GetName(CString& out) const override;
    KR7_RecorderTrigger GetDefault() const override { return KR7_REC_TRIGGER_FREERUN; }
    const std::vector<KR7_RecorderTrigger>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

// Whether a cell's value is typed in by hand: subtype 1000 ("yes") or 0
// ("no"). The settings store keeps the subtype's number.
class ParamDstManualEntry : public ParamDstTemplate<KR7_Subtype>
{
  public:
    // `changed` becomes the first change callback; it must be callable.
    ParamDstManualEntry(KR7_Subtype* destination, Callback changed);

    CString& GetName(CString& out) const override;
    // 1000, then 0; the current value is never added.
    VariableList GetAllowedValues() const override;
    // "yes" for 1000, "no" for every other value.
    CString& ValueToText(CString& out, const KR7_Subtype& value) const override;
    // A dialog offers only the list: typed text is never accepted.
    KR7_Subtype TextToValue(const CString& text) const override;
    void CheckTyped(const KR7_Subtype& value) const override;
    KR7_Subtype GetDefault() const override { return KR7_SUBTYPE_MEASURED; }
    // The subtype in decimal, and back (TextConversionError for no number).
    CString& GetValueTextEx(CString& out) const override;
    void SetTextEx2(const CString& text) override;
};

// ---------------------------------------------------------------- octave and density

class ParamDstOctResolution : public ParamDstEnum<OctResolutions>
{
  public:
    explicit ParamDstOctResolution(OctResolutions* destination) : ParamDstEnum<OctResolutions>(destination) {}

    CString& GetName(CString& out) const override;
    OctResolutions GetDefault() const override { return OCT_RES_1_1; }
    const std::vector<OctResolutions>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

class ParamDstOctWeighting : public ParamDstEnum<OctWeightings>
{
  public:
    explicit ParamDstOctWeighting(OctWeightings* destination) : ParamDstEnum<OctWeightings>(destination) {}

    CString& GetName(CString& out) const override;
    OctWeightings GetDefault() const override { return OCT_WEIGHTING_NONE; }
    const std::vector<OctWeightings>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

// Each value a span "lower-upper" in the display frequency unit. The scale
// belongs to the measurement's conditions, outlives the parameter and is read
// at every call.
class ParamDstOctRange : public ParamDstEnum2<OctRanges>
{
  public:
    ParamDstOctRange(OctRanges* destination, const FreqDisplayUnit* frequencyScale);

    CString& GetName(CString& out) const override; // "Frequency Range [unit]"
    OctRanges GetDefault() const override { return OCT_RANGE_16_16000; }
    const std::vector<OctRanges>& GetValues() const override;
    CString& ValueToText(CString& out, const OctRanges& value) const override;

  protected:
    const FreqDisplayUnit* scale;
};

class ParamDstDensityInterval : public ParamDstEnum3<DensityInterval>
{
  public:
    explicit ParamDstDensityInterval(DensityInterval* destination)
        : ParamDstEnum3<DensityInterval>(destination)
    {
    }

    CString& GetName(CString& out) const override;
    DensityInterval GetDefault() const override { return DENSITY_INTERVAL_OCTAVE; }
    const std::vector<DensityInterval>& GetValues() const override;
    const std::map<DensityInterval, const LangText*>& GetTexts() const override;
};

// ---------------------------------------------------------------- component, point, result type

// Shown only while the linked detection is RMS; the component keeps the
// detection parameter alive.
class ParamDstComponent : public ParamDstEnum<Component>
{
  public:
    ParamDstComponent(Component* destination, std::shared_ptr<ParamDstDetectType> detectParam);

    bool IsVisible() const override;
    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override;    // "component"
    CString& GetNameEx(CString& out) const override; // "component"
    Component GetDefault() const override { return COMPONENT_AC_DC; }
    const std::vector<Component>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;

  protected:
    std::shared_ptr<ParamDstDetectType> detect;
};

class ParamDstPointDirection : public ParamDstEnum<PointDirection>
{
  public:
    explicit ParamDstPointDirection(PointDirection* destination) : ParamDstEnum<PointDirection>(destination)
    {
    }

    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override; // "point direction"
    PointDirection GetDefault() const override { return POINT_DIRECTION_RADIAL; }
    const std::vector<PointDirection>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

class ParamDstSeverityType : public ParamDstEnum<SeverityType>
{
  public:
    explicit ParamDstSeverityType(SeverityType* destination) : ParamDstEnum<SeverityType>(destination) {}

    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override; // "severity_type"
    SeverityType GetDefault() const override { return SEVERITY_ABSOLUTE; }
    const std::vector<SeverityType>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

class ParamDstFrespResult : public ParamDstEnum<FrespResult>
{
  public:
    explicit ParamDstFrespResult(FrespResult* destination) : ParamDstEnum<FrespResult>(destination) {}

    CString& GetName(CString& out) const override;
    FrespResult GetDefault() const override { return FRESP_RESULT_H1; }
    const std::vector<FrespResult>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

class ParamDstAutocor : public ParamDstEnum<Autocorr>
{
  public:
    explicit ParamDstAutocor(Autocorr* destination) : ParamDstEnum<Autocorr>(destination) {}

    CString& GetName(CString& out) const override;
    Autocorr GetDefault() const override { return AUTOCORR_NONE; }
    const std::vector<Autocorr>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

// ---------------------------------------------------------------- graph axes and lines

// The scale of a graph axis; the subclasses choose name, key and values.
class ParamDstAxeMetrics : public ParamDstEnum<AxeMetrics>
{
  public:
    using ParamDstEnum<AxeMetrics>::ParamDstEnum;

    AxeMetrics GetDefault() const override { return AXE_LIN; }
    const std::vector<const LangText*>& GetTexts() const override;
};

class ParamDstAxeX : public ParamDstAxeMetrics
{
  public:
    explicit ParamDstAxeX(AxeMetrics* destination) : ParamDstAxeMetrics(destination) {}

    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override; // "metric x"
    const std::vector<AxeMetrics>& GetValues() const override;
};

class ParamDstAxeY : public ParamDstAxeMetrics
{
  public:
    explicit ParamDstAxeY(AxeMetrics* destination) : ParamDstAxeMetrics(destination) {}

    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override; // "metric y"
    const std::vector<AxeMetrics>& GetValues() const override;
};

class ParamDstGraphLines : public ParamDstEnum<GraphLines>
{
  public:
    explicit ParamDstGraphLines(GraphLines* destination) : ParamDstEnum<GraphLines>(destination) {}

    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override; // "graph lines"
    GraphLines GetDefault() const override { return GRAPH_LINES_CONTINUOUS; }
    const std::vector<GraphLines>& GetValues() const override;
    const std::vector<const LangText*>& GetTexts() const override;
};

} // namespace k7700
