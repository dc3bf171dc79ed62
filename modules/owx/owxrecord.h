#pragma once
// Records of the deflection-shape project: one measured result of one
// direction, made of the 131-byte record header, the data-cell type record,
// one sensor record per channel and a few equally long arrays of doubles.
// IRecord is what the project reads, writes and evaluates; Record owns its
// data (a record loaded from the project's data file), a Binder (owxbinder.h)
// presents the live buffer of the running measurement.
//
// Shapes: orders (9) and amplitude and phase (10): 1 channel, 2 arrays
// (amplitudes, phases in degrees); FRF (11): 2 channels, 3 arrays (real
// part, imaginary part, the third result).

#include <cstdint>
#include <vector>

#include "core/base/sensor.h"
#include "core/io/datarecordheader.h"
#include "model/celltype/datacelltype.h"

namespace owx
{

class IRecord
{
  public:
    virtual ~IRecord() = default;

    virtual unsigned GetChannelCount() const = 0;
    virtual unsigned GetArrayCount() const = 0;
    virtual k7700::DataRecordHeader& GetHeader() = 0;
    virtual const k7700::DataRecordHeader& GetHeader() const = 0;
    virtual k7700::DataCellTypeParam& GetTypeParam() = 0;
    virtual const k7700::DataCellTypeParam& GetTypeParam() const = 0;
    // A stored record throws std::out_of_range for a channel it does not
    // have; a live record (owxbinder.h) answers with channel 0.
    virtual k7700::Sensor& GetSensor(unsigned i) = 0;
    virtual const k7700::Sensor& GetSensor(unsigned i) const = 0;
    virtual unsigned GetValueCount() const = 0;
    // Null for an array the record does not have.
    virtual const double* GetArray(unsigned i) const = 0;
    virtual double* GetArrayForWrite(unsigned i) = 0;
    // Called after a record was loaded into the object; `flag` is bit 0 of
    // the header byte at 103.
    virtual void Commit(bool flag) = 0;
};

class Record : public IRecord
{
  public:
    // `channels` sensors (defaults) and `arrays` arrays of `values` zeros.
    Record(unsigned channels, unsigned arrays, unsigned values);

    unsigned GetChannelCount() const override { return static_cast<unsigned>(sensors_.size()); }
    unsigned GetArrayCount() const override { return static_cast<unsigned>(arrays_.size()); }
    k7700::DataRecordHeader& GetHeader() override { return header_; }
    const k7700::DataRecordHeader& GetHeader() const override { return header_; }
    k7700::DataCellTypeParam& GetTypeParam() override { return typeParam_; }
    const k7700::DataCellTypeParam& GetTypeParam() const override { return typeParam_; }
    k7700::Sensor& GetSensor(unsigned i) override { return sensors_.at(i); }
    const k7700::Sensor& GetSensor(unsigned i) const override { return sensors_.at(i); }
    unsigned GetValueCount() const override;
    const double* GetArray(unsigned i) const override;
    double* GetArrayForWrite(unsigned i) override;
    void Commit(bool) override {}

  private:
    k7700::DataRecordHeader header_;
    k7700::DataCellTypeParam typeParam_;
    std::vector<k7700::Sensor> sensors_;
    std::vector<std::vector<double>> arrays_;
};

// A record of an FRF project.
class RecordFresp : public Record
{
  public:
    explicit RecordFresp(unsigned values) : Record(2, 3, values) {}
};

// A record of an orders or amplitude-and-phase project.
class RecordOrda : public Record
{
  public:
    explicit RecordOrda(unsigned values) : Record(1, 2, values) {}
};

// sqrt(((n - 1) average^2 + value^2) / n): the running RMS average over n.
double AverageRms(double average, double value, uint32_t n);
// ((n - 1) average + value) / n.
double AverageLinear(double average, double value, uint32_t n);
// Flips the sign bit of every value (0 becomes -0).
void NegateValues(double* first, double* last);
// Every phase (degrees) turned by 180: -180 when above 0, else +180.
void ShiftPhase180(double* first, double* last);

} // namespace owx
