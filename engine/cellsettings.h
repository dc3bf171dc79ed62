#pragma once
// The processing settings of a measurement cell, read from its data-cell
// type record: what the data processors of the signal analysis need of the
// record (type, rate, lines, averaging, window, detection, record length).

#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/mcaprocessor.h"
#include "model/celltype/datacelltype.h"

class ModulSettings;
struct InstrumentInputSettings;

// The settings of the record's processor; the channel scale stays 1 until
// apply_modul_sensors gives it. The half size of the VFD bearing median
// comes from the instrument's settings (GlobalSettings).
SignalAnalysis::CellSettings cell_settings_of(const k7700::DataCellTypeParam& type);

// The module's trigger as the cell's processors see it: the trigger type
// (0 free run, 1 external, 2 tacho, 3 amplitude, 4 manual, 5 manual
// sequential), a signal flow that runs free only without a trigger, the
// background that an amplitude-triggered module keeps when it asks for one,
// the pretrigger as the frame's trigger position (percent, −100 … 100), and
// whether every frame waits for a trigger of its own (start modes above 2;
// a transient or exponential window on a trigger). The cell's window must
// be set before.
void apply_modul_trigger(SignalAnalysis::CellSettings& cell, const ModulSettings& modul);

// The module's value that every record of its cells carries (the header's
// module value, ReadingHeader::modulValue): the measuring point's value
// with its unit (Instrument::SetPointValue) as a plain number; 0 when its
// unit does not convert into a plain number (any unit but none) or the
// value does not fit a float.
float modul_value(const ModulSettings& modul);

// The unit conversion from the module's channel sensors into the cell's
// unit (the samples reach the processors in the sensor's unit): the first AC
// channel's scale, offset and integration (positive) or differentiation
// (negative) order, the second AC channel's scale. `acPerModul` turns the
// cell's instrument channel numbers into the module's. False, with the
// reasons in `errors`, when the module's pulses per rotation are invalid,
// an order cell runs with a speed multiplier other than 1, a channel has no
// sensor, the sensor's unit does not convert into the cell's within the
// conversions the type allows, or an integration meets a lowest frequency
// below the instrument's limit. A speed cell takes the conversion of its
// tacho's speed (Hz) into its unit, and is refused without one. A Merol
// cell, which has no unit, takes its sensor into the units of its result:
// velocity in mm/s (refused when that needs differentiation) and, where the
// sensor gives it without differentiation, acceleration in g. Without a
// cell unit nothing is converted.
bool apply_modul_sensors(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                         const ModulSettings& modul, uint32_t acPerModul, std::vector<CString>& errors);

// The scaling of a DC channel from its sensor-type record (sensitivity and
// offset in mV, or in mA when the DC inputs measure current, per the
// record's unit): the raw DC value in mV times `scale` plus `offset` is the
// value in `target`. The record's unit converts into the target without
// integration; else a target that a plain number converts into takes the
// raw value as it is; else, with the inputs in mA, the current through the
// input resistor converts from mA. False when none applies, or when the
// record's sensitivity is 0 or not a number (every value would be
// infinite).
bool dc_scale_from_sensor_type(const k7700::Unit& target, const k7700::SensorType& type,
                               const InstrumentInputSettings& inputs, double& scale, double& offset);

// The DC channels' scaling into the cell's unit for the cells measured from
// DC channels (DC values and centre line): the first DC channel's scale and
// offset, the second's `scale2` and `offset2`. `dcPerModul` turns the cell's
// instrument channel numbers into the module's. False, with the reasons in
// `errors`, when a channel has no sensor-type record or its record does not
// scale into the cell's unit. Without a cell unit nothing is scaled.
bool apply_modul_dc_sensors(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                            const ModulSettings& modul, uint32_t dcPerModul,
                            const InstrumentInputSettings& inputs, std::vector<CString>& errors);

// The position angles of the two probes of a two-probe cell (orbits, centre
// line, Smax, filtered orbit, full spectra): the mounting angles of the
// sensors of its two AC channels, or of the sensor-type records of its two
// DC channels when it has two of those. An angle that is not set, or a cell
// without such a pair, leaves the angles undefined (the processor's check
// then refuses the cell). False, with "Missing sensors", when a sensor or
// record of the pair is missing.
bool apply_sensor_angles(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                         const ModulSettings& modul, uint32_t acPerModul, uint32_t dcPerModul,
                         std::vector<CString>& errors);

// The gaps of the displacement probes of time, orbit and filtered-orbit
// cells measured in a displacement or voltage unit: for each of the first
// two AC channels whose sensor has such a unit and names one of the
// module's DC channels (0 to 3), the DC channel and its scaling into the
// cell's unit (CellSettings::dcGaps). The DC channel's sensor-type record
// must have the sensor's unit, sensitivity (not compared when the DC inputs
// measure current) and position, and scale into the cell's unit; when a
// channel fails, neither probe keeps a gap channel and `warnings` gets the
// gap channel warning. A sensor without a DC channel is no failure.
void apply_dc_gaps(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                   const ModulSettings& modul, uint32_t acPerModul, const InstrumentInputSettings& inputs,
                   std::vector<CString>& warnings);

namespace k7700
{
class DataBufferMca;
} // namespace k7700

// The motor's frequencies as the motor-current buffer planned them
// (DataBufferMca::SetMotorFrequencies): the supply, synchronous and rotor
// frequencies, the pole-pass sidebands, the rotor-bar frequencies (when the
// motor has rotor bars), the evaluation flags and the rotor-bar limits of
// the main spectrum's level list (its first two records; −50 and −40 dB
// when missing). Takes the buffer's lock.
SignalAnalysis::MotorFrequencies motor_frequencies_of(k7700::DataBufferMca& buffer);
