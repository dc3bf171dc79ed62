#pragma once
// The older record format: before the buffer classes existed a record was a
// flat block of packed little-endian fields whose layout depended only on
// the data type. Data files of older projects hold records in this form, and
// the online data exchange sends a current record in it. n is the record's
// value count (`count`):
//
//   class           data types                              payload bytes
//   Static          1 6 12 15 17 20 21 50 51 53             8    value
//   Static2         27                                      16   two values
//   Aps             10 33                                   16   amplitude, phase
//   Gaps            16                                      16   two gaps
//   PhaseShift      24                                      24   three values
//   Binary          18                                      1    state byte
//   Merol           23                                      79   result record
//   Mca             32                                      56   result record
//   Orda            9                                       176  11 x (amplitude, phase)
//   FOrbit          28                                      352  11 x (amp A, phase A, amp B, phase B)
//   Time            2 7 14 47 48                            9n   n x (status byte, value)
//   Orbit           3                                       18n  n x (status, x), n x (status, y)
//   Spec            4 13 29 49 54                           8n   n values
//   Fresp           11                                      24n  n x (real, imaginary, coherence)
//   Octave          19                                      8n + 24  three leading values, n bands
//   Ceps            22                                      8n   n values
//   Bytes           34 52                                   the record as the current class writes it
//
// Type 48 takes the time layout, as the older writer gave it. Type 35
// (MinMax) takes the layout of its inner type; every other type has no
// older form.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/io/stream.h"

namespace k7700
{

class DataBufferOld
{
  public:
    // The object of the data type's layout, or null for a type without one.
    static std::unique_ptr<DataBufferOld> Create(int32_t type, int32_t innerType);

    virtual ~DataBufferOld() = default;
    DataBufferOld(const DataBufferOld&) = delete;
    DataBufferOld& operator=(const DataBufferOld&) = delete;

    // Room for n values. Count-dependent layouts take count n and replace
    // their array (contents dropped) only when n exceeds the capacity; fixed
    // layouts only accept n = 1.
    virtual void Allocate(uint32_t n);
    // Count-dependent layouts give their array back (capacity and count 0).
    virtual void Free() {}
    virtual uint8_t* Data() = 0;
    const uint8_t* Data() const { return const_cast<DataBufferOld*>(this)->Data(); }
    // Payload bytes of the current count.
    virtual int32_t ByteSize() const = 0;

    // Reads ByteSize bytes from the stream's position into Data; false when
    // the stream ends early.
    bool Read(Stream& stream);

    // Packed fields of the payload at a byte offset (little-endian); the
    // offset plus the field must lie inside ByteSize.
    double DoubleAt(uint32_t offset) const;
    void SetDoubleAt(uint32_t offset, double value);
    uint8_t ByteAt(uint32_t offset) const { return Data()[offset]; }
    void SetByteAt(uint32_t offset, uint8_t value) { Data()[offset] = value; }

    uint32_t capacity = 0; // values the payload has room for
    uint32_t count = 0;    // values of the record

  protected:
    DataBufferOld(uint32_t initialCapacity, uint32_t initialCount)
        : capacity(initialCapacity), count(initialCount)
    {
    }
};

// ------------------------------------------------------- fixed payloads

template <uint32_t Bytes> class DataBufferOldFixed : public DataBufferOld
{
  public:
    uint8_t* Data() override { return payload.data(); }
    int32_t ByteSize() const override { return static_cast<int32_t>(Bytes); }

    std::array<uint8_t, Bytes> payload{};

  protected:
    DataBufferOldFixed(uint32_t initialCapacity = 1, uint32_t initialCount = 1)
        : DataBufferOld(initialCapacity, initialCount)
    {
    }
};

class DataBufferOldStatic : public DataBufferOldFixed<8>
{
};
class DataBufferOldStatic2 : public DataBufferOldFixed<16>
{
};
class DataBufferOldAps : public DataBufferOldFixed<16>
{
};
class DataBufferOldGaps : public DataBufferOldFixed<16>
{
};
class DataBufferOldPhaseShift : public DataBufferOldFixed<24>
{
};
class DataBufferOldBinary : public DataBufferOldFixed<1>
{
};

// The 79-byte result record; made with a DBL_MAX (no value) at offset 70.
class DataBufferOldMerol : public DataBufferOldFixed<79>
{
  public:
    DataBufferOldMerol();
};

class DataBufferOldMca : public DataBufferOldFixed<56>
{
};

// The eleven orders: always 11 values, Allocate changes nothing.
class DataBufferOldOrda : public DataBufferOldFixed<176>
{
  public:
    DataBufferOldOrda() : DataBufferOldFixed(11, 11) {}
    void Allocate(uint32_t) override {}
};

class DataBufferOldFOrbit : public DataBufferOldFixed<352>
{
  public:
    DataBufferOldFOrbit() : DataBufferOldFixed(11, 11) {}
    void Allocate(uint32_t) override {}
};

// The record as the current class serializes it (Density, Sorvu point).
class DataBufferOldBytes : public DataBufferOld
{
  public:
    DataBufferOldBytes() : DataBufferOld(1, 1) {}
    uint8_t* Data() override { return bytes.data(); }
    int32_t ByteSize() const override { return static_cast<int32_t>(bytes.size()); }

    std::vector<uint8_t> bytes;
};

// ----------------------------------------------- count-dependent payloads

// ByteSize = bytesPerValue * count + leadingBytes.
class DataBufferOldArray : public DataBufferOld
{
  public:
    void Allocate(uint32_t n) override;
    void Free() override;
    uint8_t* Data() override { return array.data(); }
    int32_t ByteSize() const override;

    std::vector<uint8_t> array; // capacity * bytesPerValue + leadingBytes

  protected:
    DataBufferOldArray(uint32_t bytesPerValue, uint32_t leadingBytes)
        : DataBufferOld(0, 0), array(leadingBytes, 0), bytesPerValue_(bytesPerValue),
          leadingBytes_(leadingBytes)
    {
    }

  private:
    uint32_t bytesPerValue_;
    uint32_t leadingBytes_;
};

class DataBufferOldTime : public DataBufferOldArray
{
  public:
    DataBufferOldTime() : DataBufferOldArray(9, 0) {}
};

// The second block's status bytes repeat the first block's on writing.
class DataBufferOldOrbit : public DataBufferOldArray
{
  public:
    DataBufferOldOrbit() : DataBufferOldArray(18, 0) {}
};

class DataBufferOldSpec : public DataBufferOldArray
{
  public:
    DataBufferOldSpec() : DataBufferOldArray(8, 0) {}
};

class DataBufferOldFresp : public DataBufferOldArray
{
  public:
    DataBufferOldFresp() : DataBufferOldArray(24, 0) {}
};

class DataBufferOldOctave : public DataBufferOldArray
{
  public:
    DataBufferOldOctave() : DataBufferOldArray(8, 24) {}
};

class DataBufferOldCeps : public DataBufferOldArray
{
  public:
    DataBufferOldCeps() : DataBufferOldArray(8, 0) {}
};

} // namespace k7700
