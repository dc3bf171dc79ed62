// The frequency-response buffers and their signal networks.

#include <mutex>

#include "core/base/freqtables.h"
#include "core/base/recordstatus.h"
#include "core/base/unitconv.h"
#include "model/buffer/databuffer_kinds.h"

namespace k7700
{

// ----------------------------------------------------------------- Fresp

DataBufferFresp::DataBufferFresp()
{
    viewState2.band = -1;
}

// viewState2 is declared by this class, so the base copy cannot carry it over and it needs a step
// of its own.
void DataBufferFresp::CopyViewSettings(const DataBuffer* other)
{
    DataBuffer::CopyViewSettings(other);
    CopyFromSameType(*this, other, &DataBufferFresp::viewState2);
}

// Writes re, im and coh as three consecutive blocks of n doubles, the order in which ReadRecord
// reads them back. The result is the byte count, three times eight per value: 401 values give
// 9624. Zero means failure, but an empty record gives zero too.
int32_t DataBufferFresp::WritePayload(Stream& target)
{
    const uint32_t n = CurrentValueCount();
    const std::vector<double>* parts[3] = {&re.FindValues(0), &im.FindValues(0), &coh.FindValues(0)};
    // All three lengths are checked before the first write, so a node that is too short leaves the
    // stream untouched.
    for (const std::vector<double>* p : parts)
        if (p->size() < n)
            return 0;
    for (const std::vector<double>* p : parts)
        if (!WriteValues(target, p->data(), n))
            return 0;
    return static_cast<int32_t>(24 * n);
}

bool DataBufferFresp::ReadRecord(uint32_t index)
{
    const DirectoryEntry* e = EntryAt(index);
    if (!e || !SeekPayload(*e))
        return false;
    // The rotation flag of the stored header ends up as the lead sign of the phase view.
    BuildSignals(e->header.IsAgainstRotation());
    const uint32_t n = e->header.valueCount;
    for (Signal* node : {&re, &im, &coh})
        if (!ReadValues(node->ResizeValues(n, 0), n))
            return false;
    // Must follow the reading loop, because the lengths set here are derived from the number of
    // values in re.
    PrepareTimeSignals();
    return true;
}

// Amplitude and phase are reached through pointers that the subclass constructors set, so this one
// list serves both Frf and Pas.
void DataBufferFresp::GetSignals(std::vector<Signal*>& out)
{
    out = {&re, &im, amplNode_, phaseNode_, &coh};
}

// Mode 6 gives the two time signals and mode 7 the input and output spectra; any other mode gives
// the five response curves. coh has no display node, so it is handed out as it is.
void DataBufferFresp::GetDisplaySignals(std::vector<Signal*>& out)
{
    switch (item.frespView.viewMode) {
    case 6:
        out = {&tin, &tout};
        break;
    case 7:
        out = {ainView_, aoutView_};
        break;
    default:
        out = {reView_, imView_, amplView_, phaseView_, &coh};
        break;
    }
}

void DataBufferFresp::GetSignalViews(std::vector<const double*>& out)
{
    out = {re.GetData(0), im.GetData(0), coh.GetData(0)};
}

TransformAmplDisplayUnit* DataBufferFresp::GetAmplDisplay()
{
    amplDisplay_->Prepare();
    return amplDisplay_;
}

// The order of the channels does not matter: force on either one and vibration on the other is a
// pair. Two vibration sensors, or a missing sensor, are not.
bool DataBufferFresp::IsImpactPair(const Sensor* a, const Sensor* b)
{
    if (!a || !b)
        return false;
    const Unit ua = a->GetUnit();
    const Unit ub = b->GetUnit();
    // A vibration sensor of any of the three related quantities.
    auto vibration = [](const Unit& u) { return units_convertible(&u, &units::gAcc, true, true); };
    auto force = [](const Unit& u) { return u.GetQuantityClass() == QUANTITY_FORCE; };
    return (vibration(ua) && force(ub)) || (force(ua) && vibration(ub));
}

// The sensors of the current record take precedence over the buffer's own. A channel past the end
// gives null, which unit_of and IsImpactPair both accept. The pointer leads into the vector, so it
// must not be kept across a change of the list.
const Sensor* DataBufferFresp::SensorAt(size_t channel) const
{
    const Sensors* s = currentSensors ? currentSensors : &sensors;
    return channel < s->sensors.size() ? &s->sensors[channel] : nullptr;
}

bool DataBufferFresp::HasImpactSensors() const
{
    return IsImpactPair(SensorAt(0), SensorAt(1));
}

void DataBufferFresp::PrepareTimeSignals()
{
    const size_t n = re.FindValues(0).size();
    int lines = 0;
    int blockSize = 0;
    // There is one value more than there are lines: 401 values stand for 400 lines. An empty
    // record passes 0 instead of -1. The block size that comes back is the length of both time
    // signals.
    round_lines(n > 0 ? static_cast<int>(n) - 1 : 0, &lines, &blockSize);
    tin.ClearValues(static_cast<size_t>(blockSize), 0);
    tout.ClearValues(static_cast<size_t>(blockSize), 0);
    ain.ClearValues(n, 0);
    // In Pas this pointer leads to ain again, which is then just cleared a second time.
    aoutSized_->ClearValues(n, 0);
}

// A detection set in the record's own view wins, then the fallback from the settings, then 3. With
// 0 in the record and 2 in the settings the result is 2; with 0 in both it is 3.
int32_t DataBufferFresp::DisplayDetection(const FrespDisplaySettings& settings) const
{
    if (item.frespView.detection != 0)
        return item.frespView.detection;
    return settings.fallbackDetection != 0 ? settings.fallbackDetection : 3;
}

void DataBufferFresp::SetAbscissae()
{
    const DataCellTypeParam& type = currentType ? *currentType : item.typeParam;
    auto f = std::make_shared<SignalAbscissa>();
    f->first = type.GetSpectrumStart();
    f->step = type.GetDeltaX();
    f->name = L"f";
    f->unit = units::Hz;
    re.SetAbscissa(f);
    // im and ain have one value per value of re, so they take their axis from it.
    im.SetAbscissaSource(&re);
    ain.SetAbscissaSource(&re);
    auto t = std::make_shared<SignalAbscissa>();
    t->first = 0.0;
    // The axis is in milliseconds, hence the factor: a period of 0.0005 s gives steps of 0.5.
    t->step = type.GetSamplingPeriod() * 1000.0;
    t->name = L"t";
    t->unit = units::ms;
    tin.SetAbscissa(t);
    tout.SetAbscissaSource(&tin);
}

namespace
{

Unit unit_of(const Sensor* s)
{
    // A missing sensor has no unit.
    return s ? s->GetUnit() : units::None;
}

} // namespace

// ------------------------------------------------------------------- Frf

DataBufferFrf::DataBufferFrf()
{
    // The base class works only through these pointers, so they have to be set before any of its
    // signal methods is called.
    amplNode_ = &amplPhase.output1;
    phaseNode_ = &amplPhase.output2;
    aoutNode_ = &aout;
    aoutValues_ = &aout;
    aoutSized_ = &aout;
    reView_ = &cartesian.output1;
    imView_ = &cartesian.output2;
    amplView_ = &amplDisplay.output;
    phaseView_ = &phaseView.output;
    ainView_ = &excitationDisplay.output;
    aoutView_ = &responseSpectrumDisplay.output;
    amplDisplay_ = &amplDisplay;
    phaseViewTransform_ = &phaseView;
}

DataBufferFrf::~DataBufferFrf()
{
    // Closed here while this class is still whole: once the base destructor runs, virtual calls no
    // longer reach its overrides.
    CloseDataFile();
}

void DataBufferFrf::BuildSignals(bool leadSign)
{
    const Unit u0 = unit_of(SensorAt(0));
    const Unit u1 = unit_of(SensorAt(1));
    re.SetUnit(std::make_shared<SignalUnitFrf>(u0, u1, 0));
    im.SetUnitSource(&re);
    tin.SetUnit(std::make_shared<SignalUnitCommon>(u0));
    tout.SetUnit(std::make_shared<SignalUnitCommon>(u1));
    ain.SetUnitSource(&tin);
    aout.SetUnitSource(&tout);
    SetAbscissae();
    // aout is a node of its own here, unlike in Pas, so the shared SetAbscissae leaves its axis to
    // this line.
    aout.SetAbscissaSource(&re);
    phaseView.SetLeadSign(leadSign);
}

void DataBufferFrf::ApplyDisplaySettings(const FrespDisplaySettings& settings)
{
    // The stored kind counts only for a force and vibration pair; other sensor pairs are shown as
    // kind 0.
    const int kind = HasImpactSensors() ? item.frespView.kind : 0;
    // The measured units come from the unit BuildSignals gave to re, so that call has to come
    // first.
    const SignalUnitPtr& measured = re.GetUnit();
    std::pair<Unit, Unit> shown;
    frf_unit_pair(shown, kind, measured->GetInputUnit(), measured->GetOutputUnit(), settings);
    const Unit& in = shown.first;
    const Unit& out = shown.second;
    const int32_t scale = item.frespView.amplScale;
    responseView.SetOutputUnit(std::make_shared<SignalUnitFrf>(in, out, 0));
    excitationView.SetOutputUnit(std::make_shared<SignalUnitAmpl>(in, 3, 0, 1.0));
    responseSpectrumView.SetOutputUnit(std::make_shared<SignalUnitAmpl>(out, 3, 0, 1.0));
    phaseView.SetRange360(settings.phase360);
    amplDisplay.SetOutputUnit(std::make_shared<SignalUnitFrf>(in, out, scale));
    // Detection and amplitude scale go to the display nodes only; the view nodes above keep fixed
    // arguments whatever the user selects.
    const int32_t d = DisplayDetection(settings);
    excitationDisplay.SetOutputUnit(std::make_shared<SignalUnitAmpl>(in, d, scale, in.GetScale()));
    responseSpectrumDisplay.SetOutputUnit(std::make_shared<SignalUnitAmpl>(out, d, scale, out.GetScale()));
}

// ------------------------------------------------------------------- Pas

DataBufferPas::DataBufferPas()
{
    amplPhase.output1.SetName(L"Aout");
    amplNode_ = &amplPhase.output1;
    phaseNode_ = &amplPhase.output2;
    aoutNode_ = &ain; // the excitation spectrum stands in
    // There is no separate response spectrum to point to, so code using this pointer must allow
    // for null.
    aoutValues_ = nullptr;
    aoutSized_ = &ain;
    reView_ = &cartesian.output1;
    imView_ = &cartesian.output2;
    amplView_ = &amplDisplay.output;
    phaseView_ = &phaseView.output;
    ainView_ = &excitationDisplay.output;
    // The amplitude curve doubles as the output spectrum, so display mode 7 shows the same node as
    // the amplitude view.
    aoutView_ = &amplDisplay.output;
    amplDisplay_ = &amplDisplay;
    phaseViewTransform_ = &phaseView;
}

DataBufferPas::~DataBufferPas()
{
    CloseDataFile();
}

void DataBufferPas::BuildSignals(bool leadSign)
{
    tin.SetUnit(std::make_shared<SignalUnitCommon>(unit_of(SensorAt(0))));
    tout.SetUnit(std::make_shared<SignalUnitCommon>(unit_of(SensorAt(1))));
    ain.SetUnitSource(&tin);
    // The amplitude carries the unit of the second channel alone, not a ratio of both channels as
    // in Frf.
    amplDisplay.output.SetUnitSource(&tout);
    SetAbscissae();
    phaseView.SetLeadSign(leadSign);
}

void DataBufferPas::ApplyDisplaySettings(const FrespDisplaySettings& settings)
{
    // Both units are dereferenced unchecked; BuildSignals must have set them before.
    const Unit uin = tin.GetUnit()->GetUnit();
    const Unit uout = tout.GetUnit()->GetUnit();
    excitationView.SetOutputUnit(std::make_shared<SignalUnitAmpl>(uin, 3, 0, 1.0));
    responseView.SetOutputUnit(std::make_shared<SignalUnitAmpl>(uout, 3, 0, 1.0));
    phaseView.SetRange360(settings.phase360);
    const int32_t d = DisplayDetection(settings);
    const int32_t scale = item.frespView.amplScale;
    excitationDisplay.SetOutputUnit(std::make_shared<SignalUnitAmpl>(uin, d, scale, uin.GetScale()));
    amplDisplay.SetOutputUnit(std::make_shared<SignalUnitAmpl>(uout, d, scale, uout.GetScale()));
}

} // namespace k7700
