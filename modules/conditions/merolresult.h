#pragma once
// What the Merol page shows of its buffer's result: the bearing and machine
// values as texts in the display units, six bar counts from the severity
// bytes, the shares of the four fault components, the verdict text and the
// measured speed. Every item has its empty form while the buffer holds no
// result.

#include <array>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacellparams.h"

namespace k7700
{
class DataBufferMerol;
class DataBufferMerolVal;
} // namespace k7700

// The Merol page's measurement: one Merol buffer made from the page's
// measurement definition, the buffer the page hands to the measurement
// engine.
class MerolMeasurement
{
  public:
    // A new buffer for the default cell record with the definition as its
    // parameters and the Merol data type; its inner cells take the channel
    // and the low cut-offs of the definition; cleared.
    void Create(const k7700::MerolParams& definition);
    // The velocity unit of the cell and of its velocity inner cells (the
    // overall velocity, the spectrum and the amplitude-and-phase cell; the
    // acceleration value keeps its unit). Nothing before Create.
    void SetUnit(const k7700::Unit& unit);
    // Forgets the current result. Nothing before Create.
    void Clear();
    // The list becomes the one buffer (empty before Create).
    void GetBuffers(std::vector<k7700::DataBuffer*>& list) const;
    // Null before Create.
    k7700::DataBufferMerol* Buffer() const;

  private:
    k7700::BufferPtr buffer_;
};

class MerolResultView
{
  public:
    // A buffer of the Merol value family: the fault-identification
    // measurement or a Sorvu point, whose result record has the same fields.
    // Not owned; null: no result.
    void SetBuffer(k7700::DataBufferMerolVal* buffer) { buffer_ = buffer; }
    // The display units; the scales from the buffer's acceleration and
    // velocity units to them (a Sorvu point's values are in the units of
    // its acceleration and velocity spectra).
    void SetUnits(const k7700::Unit& acceleration, const k7700::Unit& velocity);

    // "%s %s" of the value and its unit, "- %s" without a value above 0.
    std::wstring BearingValueText() const;
    std::wstring MachineValueText() const;
    // 0..20 each, for the machine, bearing, unbalance, misalignment,
    // looseness and other severities.
    std::array<int, 6> GetBarCounts() const;
    // Percentages of unbalance, misalignment, looseness and other.
    std::array<double, 4> GetShares() const;
    // The verdict, then the fault found and a bearing failure, one a line.
    std::wstring ConditionText() const;
    // The speed of the current record; 0 without a result.
    double GetSpeed() const;
    // The ISO indicator: "over" with the zone border the machine value
    // exceeds (three significant digits, velocity display unit), empty in
    // zone A; the machine group and foundation of the record; the zone
    // number (1 … 4 for A … D, 0 none). Empty or 0 without a result.
    std::wstring IsoLimitText() const;
    std::wstring IsoGroupText() const;
    int IsoMark() const;

    // The bar count of one severity byte.
    static int BarCount(uint8_t severity);

  private:
    bool HasResult() const;
    std::wstring ValueText(size_t offset, double scale, const std::wstring& unit) const;
    // The unit of the acceleration (0) or velocity (1) value of the record.
    const k7700::Unit* SourceUnit(uint32_t index) const;

    k7700::DataBufferMerolVal* buffer_ = nullptr;
    double scaleAcc_ = 1.0;
    double scaleVel_ = 1.0;
    std::wstring unitAcc_;
    std::wstring unitVel_;
};
