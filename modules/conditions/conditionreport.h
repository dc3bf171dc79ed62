#pragma once
// The machine condition report: the condition values of one machine (a
// value set of the whole machine and one per measuring point, each current
// and reference) turned into plain-language text: the machine's mechanical
// condition with advice, the detected faults with recommended repairs, the
// condition of every bearing and, where reference values exist, how much
// the values have changed. Every sentence is a language text of section
// Advisor.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "modules/conditions/conditioninput.h"
#include "online/sorvupoint.h"

namespace SignalAnalysis
{

class SorvuAnalyzerInterpreter
{
  public:
    // `threshold`: the smallest change in percent that is reported; both
    // arguments must outlive the interpreter.
    SorvuAnalyzerInterpreter(const k7700::SorvuReportInput& input, const int* threshold);

    std::wstring Interpret();

    int PointDirection(uint32_t pointId) const;
    bool IsReferencePoint(uint32_t pointId) const;
    std::wstring PointName(uint32_t pointId) const;
    // The first record with the highest record value.
    static const k7700::SorvuPointRecord*
    HighestRecord(const std::vector<const k7700::SorvuPointRecord*>& records);

    // The band limits of the section being written, from a record's warning
    // limit W and danger limit D.
    struct ConditionBands {
        double warning = 0.0;
        double danger = 0.0;
        double approachWarning = 0.0; // W - 0.2 W
        double aboveWarning = 0.0;    // W + (D - W) / 3
        double approachDanger = 0.0;  // D - (D - W) / 3
        double aboveDanger = 0.0;     // D + 0.3 D
        double extreme = 0.0;         // 2 D
    };

    // One comparison of a current with a reference record; an empty name
    // leaves "{name}" in the text.
    struct ChangePair {
        std::wstring name;
        const k7700::SorvuPointRecord* current;
        const k7700::SorvuPointRecord* reference;
    };
    // Percent against the reference and against the last measurement,
    // extreme against the reference and against the last measurement.
    using ChangeTexts = std::array<const std::wstring*, 4>;

  private:
    struct FaultEntry {
        double severity;
        std::function<std::wstring()> build;
    };

    void SetBands(const k7700::SorvuPointRecord& record);
    int Level(double value) const;
    std::wstring AdviceText(const k7700::SorvuPointRecord& record) const;
    std::wstring SeverityText(const k7700::SorvuPointRecord& record) const;
    std::wstring DescribeMachine(const k7700::SorvuValueSet& current, const k7700::SorvuValueSet& reference);
    std::wstring DescribeBearing(const k7700::SorvuPointReport& point);
    std::wstring DescribeFault(const std::wstring& name, const std::wstring& advice,
                               const k7700::SorvuPointRecord& headline,
                               const k7700::SorvuPointRecord* namePoint) const;
    std::wstring DescribeChanges(const std::vector<ChangePair>& pairs, const ChangeTexts& texts) const;
    std::wstring FaultText(const std::wstring& name, const std::wstring& advice,
                           const k7700::SorvuPointRecord& headline, const k7700::SorvuPointRecord* namePoint,
                           const std::vector<ChangePair>& pairs) const;

    const k7700::SorvuReportInput& input_;
    const int* threshold_;
    ConditionBands bands_;
    const k7700::SorvuValueSet* current_ = nullptr;
    const k7700::SorvuValueSet* reference_ = nullptr;
    unsigned count_ = 0; // bearings at or above their approach-warning band
    ChangeTexts machineTexts_;
    ChangeTexts bearingTexts_;
    ChangeTexts severityTexts_;
};

} // namespace SignalAnalysis

namespace k7700
{

class SorvuValueNode;

// The condition report the online monitoring asks for: the input gathered
// below the node `nodeId` of the point-value tree under `root` (the first
// in pre-order), worded with the change threshold of 50 %, as UTF-8. Empty
// when no node has that id.
std::string SorvuReportText(const SorvuValueNode& root, uint32_t nodeId);

} // namespace k7700
