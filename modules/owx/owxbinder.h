#pragma once
// Live records of the deflection-shape page: adapters that present the data
// buffer of the running measurement through IRecord, so the project stores
// and loads it like a record of its own, plus what the page needs of the
// live result (clear, unit, detection, 180 degree phase shift, the FRF
// reference spectrum). The buffer is shared with the measurement engine and
// outlives the binder while the engine holds it; the operations that change
// values do so under the buffer's lock.

#include <memory>

#include "model/buffer/databuffer_kinds.h"
#include "modules/owx/owxrecord.h"

namespace owx
{

class Project;

class Binder : public IRecord
{
  public:
    ~Binder() override;

    unsigned GetChannelCount() const override { return static_cast<unsigned>(channelCount_); }
    unsigned GetArrayCount() const override { return static_cast<unsigned>(arrayCount_); }
    // The buffer's current record header and type record.
    k7700::DataRecordHeader& GetHeader() override { return *buffer_->currentHeader; }
    const k7700::DataRecordHeader& GetHeader() const override { return *buffer_->currentHeader; }
    k7700::DataCellTypeParam& GetTypeParam() override { return buffer_->item.typeParam; }
    const k7700::DataCellTypeParam& GetTypeParam() const override { return buffer_->item.typeParam; }
    // Channel i of the live record, the list grown to it; a channel past
    // the record's count gives channel 0.
    k7700::Sensor& GetSensor(unsigned i) override;
    // The buffer's channel i, or the default sensor past its list.
    const k7700::Sensor& GetSensor(unsigned i) const override;
    // The value count of the type record.
    unsigned GetValueCount() const override;
    // Rebuilds the buffer's views: their units with the flag, then the
    // program's graph settings.
    void Commit(bool flag) override;

    // Zeroes the result arrays.
    virtual void ClearArrays() = 0;
    // The type record's unit; without one, the sensors' common unit; else
    // the empty unit.
    virtual k7700::Unit GetUnit() const;
    // The item's detection type, or the program's default.
    virtual int32_t GetDetectType() const;
    // Turns the live result by 180 degrees.
    virtual void ShiftPhase() = 0;
    // The reference channel's spectrum (FRF); null for the other kinds.
    virtual const double* GetReferenceSpectrum() const { return nullptr; }
    // The same store sized to GetValueCount (FRF); null for the others.
    virtual double* PrepareReferenceSpectrum() { return nullptr; }

    const std::shared_ptr<k7700::DataBuffer>& GetBuffer() const { return buffer_; }

  protected:
    Binder(std::shared_ptr<k7700::DataBuffer> buffer, int32_t channels, int32_t arrays);

    int32_t channelCount_;
    int32_t arrayCount_;
    std::shared_ptr<k7700::DataBuffer> buffer_;
};

// An FRF buffer: arrays 0, 1, 2 are its real part, imaginary part and
// coherence; the reference spectrum is its excitation spectrum.
class BinderFresp : public Binder
{
  public:
    // Throws InvalidArgument for a buffer that is not a frequency response.
    explicit BinderFresp(std::shared_ptr<k7700::DataBuffer> buffer);

    const double* GetArray(unsigned i) const override;
    double* GetArrayForWrite(unsigned i) override;
    // Also sizes the buffer's derived views to the value count; the
    // reference spectrum belongs to the measurement and is kept.
    void Commit(bool flag) override;
    void ClearArrays() override;
    // Negates the real and the imaginary part.
    void ShiftPhase() override;
    const double* GetReferenceSpectrum() const override;
    double* PrepareReferenceSpectrum() override;

  private:
    k7700::Signal* Node(unsigned i) const;

    k7700::DataBufferFresp* fresp_;
};

// An orders buffer: its 11 order amplitudes and 11 phases.
class BinderOrda : public Binder
{
  public:
    // Throws InvalidArgument for a buffer that is not an orders buffer.
    explicit BinderOrda(std::shared_ptr<k7700::DataBuffer> buffer);

    unsigned GetValueCount() const override { return k7700::DataBufferOrda::kOrders; }
    const double* GetArray(unsigned i) const override;
    double* GetArrayForWrite(unsigned i) override;
    void ClearArrays() override;
    void ShiftPhase() override;

  private:
    k7700::DataBufferOrda* orda_;
};

// An amplitude-and-phase buffer: its one amplitude and one phase.
class BinderAps : public Binder
{
  public:
    // Throws InvalidArgument for a buffer that is not an amplitude-and-phase
    // buffer.
    explicit BinderAps(std::shared_ptr<k7700::DataBuffer> buffer);

    unsigned GetValueCount() const override { return 1; }
    const double* GetArray(unsigned i) const override;
    double* GetArrayForWrite(unsigned i) override;
    void ClearArrays() override;
    void ShiftPhase() override;

  private:
    k7700::DataBufferAps* aps_;
};

// The live record of a measurement of the project's item: a new buffer for
// the item behind the binder of its data type (9, 10, 11); null for another
// type or when no buffer is made for the item.
std::unique_ptr<Binder> CreateBinder(const Project& project);

} // namespace owx
