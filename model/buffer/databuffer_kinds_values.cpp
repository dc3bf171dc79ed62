// The value classes: a few doubles (or one byte) per record. Their stored
// records are read when the file is opened: the directory keeps the leading
// payload values, so loading one reads nothing from the file.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/base/undef.h"
#include "core/base/units.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "online/valuecondition.h"

namespace k7700
{

namespace
{

using Guard = std::lock_guard<sys::CriticalSection>;

// Sets all three slots, so a reused entry keeps no value of an earlier record. Classes with fewer
// values pass the no-value mark for the rest.
void set_entry_values(ValueEntry& entry, double a, double b, double c)
{
    entry.values[0] = a;
    entry.values[1] = b;
    entry.values[2] = c;
}

// The running range of the readings of one record: the first reading (or
// the first after a range without a value) starts it, a later one widens
// it. A reading without a value (a line that had none) widens nothing: the
// no-value mark is not a reading's size.
void update_range(uint32_t readingsDone, double v, double& minimum, double& maximum)
{
    // Readings 5, 3 and 8 give 5..5, 3..5 and 3..8. If the first reading has no value, the range
    // stays undefined and the next reading starts it afresh; without the second test the no-value
    // mark would take part in the comparison.
    if (readingsDone <= 1 || !is_defined(minimum)) {
        minimum = v;
        maximum = v;
    } else if (is_defined(v)) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
}

// The overall-value record of an ultrasound channel.
DataCellTypeParam ultrasound_child(DetectTypes detect)
{
    DataCellTypeParam type;
    type.dataType = DT_WIDEBAND;
    // The defaults have to come first, as this assignment would overwrite the fields set below.
    type.params = default_params(DT_WIDEBAND);
    WidebandParams& p = type.params.wideband;
    p.detectType = detect;
    p.fmin = 30000.0f;
    p.samples = 65536;
    p.unit = Unit(UNIT_PASCAL, kNoPrefix);
    p.avgnum = 1;
    p.fmax = 50000.0f;
    return type;
}

} // namespace

// ------------------------------------------------------------------ Static

DataBufferStatic::DataBufferStatic()
{
    viewKind = 0;
    viewKinds = {1};
    // The list holds the member's address, not its value, so it follows every change. It is tied
    // to this object: copied into another one, it would still point here.
    channelValues = {&value};
    value = minimum = maximum = undef_value();
}

DataBufferStatic::~DataBufferStatic()
{
    CloseDataFile();
}

// Only the value itself is stored, which is why ReadRecord leaves the range undefined.
int32_t DataBufferStatic::WritePayload(Stream& target)
{
    return WriteValues(target, &value, 1) ? 8 : 0;
}

bool DataBufferStatic::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e)
        return false;
    value = e->StoredValue(0);
    minimum = maximum = undef_value();
    // Works on the loaded copy, and the directory keeps the stored value. FillValueEntry does the
    // same conversion, so a listed record and a loaded one show the same level.
    ConvertLegacyLevel(value, *e);
    return true;
}

void DataBufferStatic::ResetExtra()
{
    value = minimum = maximum = undef_value();
}

// Describes a record from its directory entry without loading it. The live members are not
// touched, so no lock is taken here, unlike in the overload below.
void DataBufferStatic::FillValueEntry(ValueEntry& entry, const DirectoryEntry& e)
{
    DataBuffer::FillValueEntry(entry, e);
    double v = e.StoredValue(0);
    ConvertLegacyLevel(v, e);
    set_entry_values(entry, v, undef_value(), undef_value());
}

void DataBufferStatic::FillValueEntry(ValueEntry& entry)
{
    // Held across both steps, so that no other holder of this lock can change the record between
    // the common fields and the value.
    Guard guard(lock);
    DataBuffer::FillValueEntry(entry);
    set_entry_values(entry, value, undef_value(), undef_value());
}

// The shared test does the work; this class only supplies the comparison, which reads the value at
// the moment it is called.
bool DataBufferStatic::TestCondition(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags)
{
    return TestValueCondition(ignoreIcpErrors, ignoreOverloads, flags,
                              [this](const ValueCondition& c) { return value_condition_met(c, value); });
}

void DataBufferStatic::UpdateValueRange(double v, uint32_t readingsDone)
{
    // The online range is kept under the same lock that FillValueEntry takes.
    Guard guard(lock);
    update_range(readingsDone, v, minimum, maximum);
}

// --------------------------------------------------------------- Aps, Smax

DataBufferAps::DataBufferAps()
{
    viewKind = 0;
    viewKinds = {7, 9, 10, 11, 12};
    channelValues = {&amplitude, &phase};
    amplitude = phase = minimum = maximum = undef_value();
}

DataBufferAps::~DataBufferAps()
{
    CloseDataFile();
}

int32_t DataBufferAps::WritePayload(Stream& target)
{
    // The phase is written only after the amplitude has succeeded, and 16 is returned only for
    // both. The order must match the slots 0 and 1 in ReadRecord.
    return WriteValues(target, &amplitude, 1) && WriteValues(target, &phase, 1) ? 16 : 0;
}

bool DataBufferAps::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e)
        return false;
    amplitude = e->StoredValue(0);
    phase = e->StoredValue(1);
    minimum = maximum = undef_value();
    return true;
}

void DataBufferAps::ResetExtra()
{
    amplitude = phase = minimum = maximum = undef_value();
}

void DataBufferAps::FillValueEntry(ValueEntry& entry, const DirectoryEntry& e)
{
    DataBuffer::FillValueEntry(entry, e);
    set_entry_values(entry, e.StoredValue(0), e.StoredValue(1), undef_value());
}

void DataBufferAps::FillValueEntry(ValueEntry& entry)
{
    Guard guard(lock);
    DataBuffer::FillValueEntry(entry);
    set_entry_values(entry, amplitude, phase, undef_value());
}

// The phase is in degrees, counted from the x axis: amplitude 2 at 90 gives x near 0 and y = 2. If
// either input has no value, both results have none, so a point is never half defined.
void DataBufferAps::ToCartesian(double amplitudeIn, double phaseIn, double& x, double& y) const
{
    if (is_undef(amplitudeIn) || is_undef(phaseIn)) {
        x = y = undef_value();
        return;
    }
    // Degrees to radians, pi / 180.
    constexpr double r = 0.017453292519943295;
    x = amplitudeIn * std::cos(phaseIn * r);
    y = amplitudeIn * std::sin(phaseIn * r);
}

bool DataBufferAps::TestCondition(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags)
{
    // Conditions are compared with the amplitude; the phase plays no part.
    return TestValueCondition(ignoreIcpErrors, ignoreOverloads, flags,
                              [this](const ValueCondition& c) { return value_condition_met(c, amplitude); });
}

void DataBufferAps::UpdateApsRange(double v, uint32_t readingsDone)
{
    Guard guard(lock);
    update_range(readingsDone, v, minimum, maximum);
}

DataBufferSmax::~DataBufferSmax()
{
    CloseDataFile();
}

// Hands y and x over crosswise, so the phase counts from the y axis: amplitude 2 at 90 gives x = 2
// and y near 0. The handling of missing values is inherited unchanged.
void DataBufferSmax::ToCartesian(double amplitudeIn, double phaseIn, double& x, double& y) const
{
    DataBufferAps::ToCartesian(amplitudeIn, phaseIn, y, x);
}

// -------------------------------------------------------------------- Gaps

DataBufferGaps::DataBufferGaps()
{
    viewKind = 0;
    viewKinds = {4, 5, 2, 3};
    channelValues = {&gap1, &gap2};
    gap1 = gap2 = centreX = centreY = undef_value();
}

DataBufferGaps::~DataBufferGaps()
{
    CloseDataFile();
}

// The centre is not stored; OnRecordLoaded derives it again from the two gaps.
int32_t DataBufferGaps::WritePayload(Stream& target)
{
    return WriteValues(target, &gap1, 1) && WriteValues(target, &gap2, 1) ? 16 : 0;
}

bool DataBufferGaps::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e)
        return false;
    gap1 = e->StoredValue(0);
    gap2 = e->StoredValue(1);
    return true;
}

// Needs the gaps from ReadRecord and a current sensor set, which is dereferenced without a check.
void DataBufferGaps::OnRecordLoaded()
{
    CentreLine(angles, *currentSensors, gap1, gap2, centreX, centreY);
}

// Turns two probe gaps into the x and y of the shaft centre. The result has no value when a gap is
// missing, an angle is not usable or the probes stand too nearly in line.
void DataBufferGaps::CentreLine(AnglePair& pair, const Sensors& s, double g1, double g2, double& x, double& y)
{
    // The third float of a sensor-type record is the probe's mounting angle
    // (FLT_MAX: not set, which is no valid angle).
    auto angle = [&s](uint32_t i) {
        // A probe without a sensor-type record gets the default angle and so passes through the
        // same check as the others.
        return i < s.sensorTypes.size() ? s.sensorTypes[i].angle : SensorType::Default().angle;
    };
    // An invalid angle leaves the pair on the angles it had: then they
    // differ from the record's.
    pair.Set(angle(0), angle(1));
    // Comparing the angles after Set shows whether it accepted them. The limit on sinDiff keeps
    // the divisor well away from zero, where small gap errors would grow into large shifts; as the
    // sine of the angle between the probes, 0.5 means at least 30 degrees apart.
    const bool usable = pair.angleA == angle(0) && pair.angleB == angle(1) && std::fabs(pair.sinDiff) >= 0.5;
    if (!usable || !is_defined(g1) || !is_defined(g2)) {
        x = y = undef_value();
        return;
    }
    // Solves g1 = x sinA + y cosA and g2 = x sinB + y cosB, with sinDiff as the sine of B - A. For
    // probes at 0 and 90 degrees this comes down to x = g2 and y = g1.
    x = (g2 * pair.cosA - g1 * pair.cosB) / pair.sinDiff;
    y = (g1 * pair.sinB - g2 * pair.sinA) / pair.sinDiff;
}

void DataBufferGaps::FillValueEntry(ValueEntry& entry, const DirectoryEntry& e)
{
    DataBuffer::FillValueEntry(entry, e);
    set_entry_values(entry, e.StoredValue(0), e.StoredValue(1), undef_value());
}

void DataBufferGaps::FillValueEntry(ValueEntry& entry)
{
    Guard guard(lock);
    DataBuffer::FillValueEntry(entry);
    set_entry_values(entry, gap1, gap2, undef_value());
}

// -------------------------------------------------------------- PhaseShift

DataBufferPhaseShift::DataBufferPhaseShift()
{
    viewKind = 0;
    viewKinds = {8, 9, 18, 13, 14};
    channelValues = {&values[0], &values[1], &values[2]};
    // In a constructor this virtual call reaches this class's own version, never one of a derived
    // class.
    ResetExtra();
}

DataBufferPhaseShift::~DataBufferPhaseShift()
{
    CloseDataFile();
}

int32_t DataBufferPhaseShift::WritePayload(Stream& target)
{
    // The three values lie side by side in one array, so a single write covers all 24 bytes.
    return WriteValues(target, values, 3) ? 24 : 0;
}

bool DataBufferPhaseShift::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e)
        return false;
    for (size_t i = 0; i < 3; ++i)
        values[i] = e->StoredValue(i);
    return true;
}

void DataBufferPhaseShift::ResetExtra()
{
    values[0] = values[1] = values[2] = undef_value();
}

void DataBufferPhaseShift::FillValueEntry(ValueEntry& entry, const DirectoryEntry& e)
{
    DataBuffer::FillValueEntry(entry, e);
    set_entry_values(entry, e.StoredValue(0), e.StoredValue(1), e.StoredValue(2));
}

void DataBufferPhaseShift::FillValueEntry(ValueEntry& entry)
{
    Guard guard(lock);
    DataBuffer::FillValueEntry(entry);
    set_entry_values(entry, values[0], values[1], values[2]);
}

// -------------------------------------------------------------- Ultrasound

DataBufferUltrasound::DataBufferUltrasound()
{
    viewKind = 0;
    viewKinds = {17, 19};
    channelValues = {&value1, &value2};
    value1 = value2 = undef_value();
    // The two children differ in their detection type alone; band, sample count and unit are the
    // same.
    ReplaceChild(inner[0], ultrasound_child(static_cast<DetectTypes>(1)), 0);
    ReplaceChild(inner[1], ultrasound_child(static_cast<DetectTypes>(3)), 0);
}

DataBufferUltrasound::~DataBufferUltrasound()
{
    CloseDataFile();
}

// Only the two values go into the record; the child buffers are not part of it.
int32_t DataBufferUltrasound::WritePayload(Stream& target)
{
    return WriteValues(target, &value1, 1) && WriteValues(target, &value2, 1) ? 16 : 0;
}

bool DataBufferUltrasound::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e)
        return false;
    value1 = e->StoredValue(0);
    value2 = e->StoredValue(1);
    return true;
}

// The children hold data of their own and are cleared along with the values. A slot may be empty,
// hence the test.
void DataBufferUltrasound::ResetExtra()
{
    value1 = value2 = undef_value();
    for (BufferPtr& child : inner) {
        if (child)
            child->Clear();
    }
}

void DataBufferUltrasound::FillValueEntry(ValueEntry& entry, const DirectoryEntry& e)
{
    DataBuffer::FillValueEntry(entry, e);
    set_entry_values(entry, e.StoredValue(0), e.StoredValue(1), undef_value());
}

void DataBufferUltrasound::FillValueEntry(ValueEntry& entry)
{
    Guard guard(lock);
    DataBuffer::FillValueEntry(entry);
    set_entry_values(entry, value1, value2, undef_value());
}

// ------------------------------------------------------------------ Binary

DataBufferBinary::DataBufferBinary()
{
    viewKind = 0;
    // The state is a byte, so it is registered in the status list and not in channelValues, which
    // takes doubles.
    channelStatus = {&state};
}

DataBufferBinary::~DataBufferBinary()
{
    CloseDataFile();
}

int32_t DataBufferBinary::WritePayload(Stream& target)
{
    return target.Write(&state, 1) ? 1 : 0;
}

bool DataBufferBinary::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e)
        return false;
    // The payload is a single byte, too short for a double, so the directory keeps it in a field
    // of its own and StoredValue is not used.
    state = e->binaryState;
    return true;
}

// Same shared test as for the other value classes, but with the comparison made for a state byte.
bool DataBufferBinary::TestCondition(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags)
{
    return TestValueCondition(ignoreIcpErrors, ignoreOverloads, flags,
                              [this](const ValueCondition& c) { return binary_condition_met(c, state); });
}

void DataBufferBinary::FillValueEntry(ValueEntry& entry, const DirectoryEntry& e)
{
    DataBuffer::FillValueEntry(entry, e);
    // The byte is widened to a double to fit the entry: state 1 is listed as 1.0.
    set_entry_values(entry, e.binaryState, undef_value(), undef_value());
}

void DataBufferBinary::FillValueEntry(ValueEntry& entry)
{
    Guard guard(lock);
    DataBuffer::FillValueEntry(entry);
    set_entry_values(entry, state, undef_value(), undef_value());
}

} // namespace k7700
