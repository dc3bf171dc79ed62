#pragma once
// The abscissa of a measured record point by point, for the exporters: how
// many points, the abscissa value and text of point i, and the name and
// unit of the abscissa. Time and frequency axes with a constant step,
// octave bands and order numbers.

#include <memory>
#include <vector>

#include "model/param/ordersparam.h"
#include "platform/sys/cstring.h"

namespace k7700
{
class DataBuffer;
}

class AxeNotes
{
  public:
    AxeNotes(unsigned count_, const CString& name_, const CString& unit_)
        : count(count_), name(name_), unit(unit_)
    {
    }
    virtual ~AxeNotes() = default;

    virtual bool IsValidIndex(unsigned i) const = 0;
    virtual double ValueAt(unsigned i) const = 0;
    virtual CString TextAt(unsigned i) const = 0;

    const unsigned count; // number of points
    const CString name;   // "t", "f", "n", "q" or empty
    const CString unit;   // "s", "Hz" or empty
};

// first + i * step, written with 6 significant digits.
class AxeNotesCommon : public AxeNotes
{
  public:
    AxeNotesCommon(unsigned count_, const CString& name_, const CString& unit_, double first_, double step_)
        : AxeNotes(count_, name_, unit_), first(first_), step(step_)
    {
    }
    bool IsValidIndex(unsigned i) const override { return i < count; }
    double ValueAt(unsigned i) const override { return first + i * step; }
    CString TextAt(unsigned i) const override;

    const double first;
    const double step;
};

// The centre frequencies of octave bands, written as band texts.
class AxeNotesOctave : public AxeNotes
{
  public:
    // `centres` holds the centre frequency (Hz) of each band, ascending; the
    // note has one point per band given, at most `count`.
    AxeNotesOctave(unsigned count_, const CString& name_, const CString& unit_, std::vector<double> centres_,
                   int bandsPerOctave_);
    bool IsValidIndex(unsigned i) const override { return i < count; }
    double ValueAt(unsigned i) const override { return centres[i]; }
    CString TextAt(unsigned i) const override;

    const int bandsPerOctave;
    const std::vector<double> centres;
};

// Order numbers 0 (the half order, "1/2") to count - 1; point 0 exists only
// with the half order.
class AxeNotesOrda : public AxeNotes
{
  public:
    AxeNotesOrda(unsigned count_, const CString& name_, const CString& unit_, uint8_t halfOrder_)
        : AxeNotes(count_, name_, unit_), halfOrder(halfOrder_)
    {
    }
    bool IsValidIndex(unsigned i) const override { return i < count && (halfOrder != 0 || i != 0); }
    double ValueAt(unsigned i) const override { return i; }
    CString TextAt(unsigned i) const override;

    const uint8_t halfOrder;
};

// Abscissa kinds of a buffer.
enum AbscissaKind : int {
    kAbscissaNone = 0,
    kAbscissaTime = 1,
    kAbscissaFrequency = 2,
    kAbscissaOrders = 3,
    kAbscissaOctave = 4,
    kAbscissaQuefrency = 5,
};

// What the abscissa notes read of a data buffer and its descriptor.
struct AbscissaSource {
    int kind = kAbscissaNone;
    unsigned pointCount = 0;
    double firstX = 0.0; // abscissa of the first point
    double deltaX = 1.0; // abscissa step of one point
    // The orders parameter (a default record when the type has none).
    k7700::OrdersParam orders;
    // Octave bands: the band count, the bands per octave and the centre
    // frequency of each band for the descriptor's sampling frequency.
    unsigned bandCount = 0;
    int bandsPerOctave = 1;
    std::vector<double> bandCentres;
};

// The notes for a buffer's abscissa kind.
std::unique_ptr<AxeNotes> CreateAxeNotes(const AbscissaSource& source);

// The abscissa kind of a buffer's current record, by the data type of its
// descriptor: time signals and orbits, spectra and frequency responses, the
// order buffers, octave spectra and cepstra; kAbscissaNone for every other
// type and for density results (whose records have no abscissa of their
// inner type). Takes the buffer's lock.
int GetAbscissaKind(k7700::DataBuffer& buffer);

// The notes of a buffer's current record: the kind by GetAbscissaKind, the
// point (or band) count from the record, first abscissa and step, orders
// parameter, and for octave bands the centres of the descriptor's frequency
// range and resolution. Takes the buffer's lock.
std::unique_ptr<AxeNotes> CreateAxeNotes(k7700::DataBuffer& buffer);
