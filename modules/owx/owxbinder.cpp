/*
 * Puts the record interface over a live measurement buffer, with one class for each of three data
 * types. CreateBinder makes the buffer from the project's item and picks the class; the base class
 * serves sensors, unit and views, while the subclasses map array numbers to the buffer's own
 * storage. Array pointers lead straight into the shared buffer, so writing through them changes
 * the live result. The typed pointers in the subclasses own nothing and rely on the base's shared
 * pointer to keep the buffer alive.
 */
#include "modules/owx/owxbinder.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/base/measoptions.h"
#include "device/instrument/instrumentglobals.h"
#include "model/buffer/frespdisplay.h"
#include "model/project/projectbufferlink.h"
#include "modules/owx/owx_project.h"

namespace owx
{
namespace
{

using BufferGuard = std::lock_guard<sys::CriticalSection>;

// The buffer as its class, or InvalidArgument.
template <typename Kind> Kind* Checked(const std::shared_ptr<k7700::DataBuffer>& buffer)
{
    // A buffer of the wrong class ends the construction here, so the typed pointer kept by a
    // finished binder is not null and its methods use it unchecked.
    auto* kind = dynamic_cast<Kind*>(buffer.get());
    if (kind == nullptr)
        throw Exception(InvalidArgument);
    return kind;
}

} // namespace

Binder::Binder(std::shared_ptr<k7700::DataBuffer> buffer, int32_t channels, int32_t arrays)
    : channelCount_(channels), arrayCount_(arrays), buffer_(std::move(buffer))
{
    // The subclasses read buffer_ in their own initializers, which run after this body, so a null
    // buffer is refused before they touch it.
    if (buffer_ == nullptr)
        throw Exception(InvalidArgument);
}

Binder::~Binder() = default;

k7700::Sensor& Binder::GetSensor(unsigned i)
{
    std::vector<k7700::Sensor>& list = buffer_->sensors.sensors;
    // With 2 channels, index 5 is answered by channel 0, while index 1 grows a list of one sensor
    // to two. Growing can move the list, so a reference kept from an earlier call may no longer be
    // valid.
    if (i >= GetChannelCount())
        i = 0;
    if (list.size() < i + 1)
        list.resize(i + 1, k7700::Sensor::Default());
    return list[i];
}

const k7700::Sensor& Binder::GetSensor(unsigned i) const
{
    return buffer_->GetSensor(i);
}

unsigned Binder::GetValueCount() const
{
    return GetTypeParam().GetValueCount();
}

void Binder::Commit(bool flag)
{
    // BinderFresp::Commit calls this with the lock already held, so the lock must be one that its
    // owning thread can take again.
    BufferGuard guard(buffer_->GetLock());
    buffer_->BuildSignals(flag);
    buffer_->ApplyDisplaySettings(k7700::fresp_display_settings(GlobalSettings()));
}

k7700::Unit Binder::GetUnit() const
{
    if (const k7700::Unit* unit = GetTypeParam().GetUnit())
        return *unit;
    // In this const method the const GetSensor is chosen, so asking for the unit does not grow the
    // sensor list. One differing channel is enough for the empty unit; with a single channel the
    // loop does not run and that channel's unit is the answer.
    const k7700::Unit first = GetSensor(0).GetUnit();
    for (unsigned i = 1; i < GetChannelCount(); ++i)
        if (!(GetSensor(i).GetUnit() == first))
            return k7700::Unit();
    return first;
}

int32_t Binder::GetDetectType() const
{
    return k7700::detect_type_or_default(buffer_->GetItem().options, GlobalSettings().GetDefaultDetection());
}

// ------------------------------------------------------------------- FRF

BinderFresp::BinderFresp(std::shared_ptr<k7700::DataBuffer> buffer)
    : Binder(std::move(buffer), 2, 3), fresp_(Checked<k7700::DataBufferFresp>(buffer_))
{
    // The three arrays and the excitation spectrum all get the type record's value count, so they
    // have equal lengths from the start.
    const unsigned n = GetValueCount();
    BufferGuard guard(buffer_->GetLock());
    buffer_->Allocate(n);
    for (unsigned i = 0; i < 3; ++i)
        Node(i)->ResizeValues(n, 0);
    fresp_->ain.ResizeValues(n, 0);
}

k7700::Signal* BinderFresp::Node(unsigned i) const
{
    // An index past 2 gives null, which the array getters pass on as "no such array". The loops in
    // this class stay within 0 to 2 and use the result unchecked.
    switch (i) {
    case 0:
        return &fresp_->re;
    case 1:
        return &fresp_->im;
    case 2:
        return &fresp_->coh;
    default:
        return nullptr;
    }
}

const double* BinderFresp::GetArray(unsigned i) const
{
    const k7700::Signal* node = Node(i);
    return node != nullptr ? node->GetData(0) : nullptr;
}

double* BinderFresp::GetArrayForWrite(unsigned i)
{
    k7700::Signal* node = Node(i);
    return node != nullptr ? node->ResizeValues(GetValueCount(), 0) : nullptr;
}

void BinderFresp::Commit(bool flag)
{
    BufferGuard guard(buffer_->GetLock());
    Binder::Commit(flag);
    // Sizing the derived views clears them; the excitation spectrum is the
    // measurement's reference and stays what it was.
    const std::vector<double> reference = fresp_->ain.FindValues(0);
    fresp_->PrepareTimeSignals();
    // The lengths can differ, hence the smaller one: of 801 saved values, 401 go into 401 places,
    // and a shorter saved list leaves the tail as PrepareTimeSignals made it.
    std::vector<double>& sized = fresp_->ain.WriteValues(0);
    std::copy_n(reference.begin(), std::min(reference.size(), sized.size()), sized.begin());
}

void BinderFresp::ClearArrays()
{
    const unsigned n = GetValueCount();
    BufferGuard guard(buffer_->GetLock());
    for (unsigned i = 0; i < 3; ++i)
        Node(i)->ClearValues(n, 0);
}

void BinderFresp::ShiftPhase()
{
    BufferGuard guard(buffer_->GetLock());
    // Negating both parts is a turn by 180 degrees: 3 + 4i becomes -3 - 4i, still of magnitude 5.
    // The loop stops before node 2, since coherence has no phase to turn.
    for (unsigned i = 0; i < 2; ++i) {
        std::vector<double>& values = Node(i)->WriteValues(0);
        NegateValues(values.data(), values.data() + values.size());
    }
}

const double* BinderFresp::GetReferenceSpectrum() const
{
    return fresp_->ain.GetData(0);
}

double* BinderFresp::PrepareReferenceSpectrum()
{
    BufferGuard guard(buffer_->GetLock());
    return fresp_->ain.ResizeValues(GetValueCount(), 0);
}

// ---------------------------------------------------------------- orders

BinderOrda::BinderOrda(std::shared_ptr<k7700::DataBuffer> buffer)
    : Binder(std::move(buffer), 1, 2), orda_(Checked<k7700::DataBufferOrda>(buffer_))
{
}

const double* BinderOrda::GetArray(unsigned i) const
{
    return i == 0 ? orda_->amplitudes : i == 1 ? orda_->phases : nullptr;
}

double* BinderOrda::GetArrayForWrite(unsigned i)
{
    return i == 0 ? orda_->amplitudes : i == 1 ? orda_->phases : nullptr;
}

void BinderOrda::ClearArrays()
{
    BufferGuard guard(buffer_->GetLock());
    std::fill(std::begin(orda_->amplitudes), std::end(orda_->amplitudes), 0.0);
    std::fill(std::begin(orda_->phases), std::end(orda_->phases), 0.0);
}

void BinderOrda::ShiftPhase()
{
    BufferGuard guard(buffer_->GetLock());
    // The half turn touches the phases alone; the amplitudes stay. OnRecordLoaded follows the
    // change and still runs under the lock.
    ShiftPhase180(std::begin(orda_->phases), std::end(orda_->phases));
    buffer_->OnRecordLoaded();
}

// ------------------------------------------------------ amplitude and phase

BinderAps::BinderAps(std::shared_ptr<k7700::DataBuffer> buffer)
    : Binder(std::move(buffer), 1, 2), aps_(Checked<k7700::DataBufferAps>(buffer_))
{
}

const double* BinderAps::GetArray(unsigned i) const
{
    return i == 0 ? &aps_->amplitude : i == 1 ? &aps_->phase : nullptr;
}

double* BinderAps::GetArrayForWrite(unsigned i)
{
    return i == 0 ? &aps_->amplitude : i == 1 ? &aps_->phase : nullptr;
}

void BinderAps::ClearArrays()
{
    BufferGuard guard(buffer_->GetLock());
    aps_->amplitude = 0.0;
    aps_->phase = 0.0;
}

void BinderAps::ShiftPhase()
{
    BufferGuard guard(buffer_->GetLock());
    // The single phase is passed as a range of one value, from its address to one past it.
    ShiftPhase180(&aps_->phase, &aps_->phase + 1);
    buffer_->OnRecordLoaded();
}

// ---------------------------------------------------------------- creation

std::unique_ptr<Binder> CreateBinder(const Project& project)
{
    const k7700::MeasItem item = k7700::ProjectBufferLink::ToMeasItem(project.GetMeasItem());
    const int32_t type = project.GetDefinition().cell_type.dataType;
    if (!IsOwxType(type))
        return nullptr;
    std::shared_ptr<k7700::DataBuffer> buffer(k7700::DataBuffer::Create(&item, nullptr));
    if (buffer == nullptr)
        return nullptr;
    // BinderFresp allocates its buffer in its constructor. The other two constructors do not, so
    // Allocate has to come before them.
    if (type == k7700::DT_FRESP)
        return std::make_unique<BinderFresp>(std::move(buffer));
    buffer->Allocate(buffer->item.typeParam.GetValueCount());
    if (type == k7700::DT_ORDERS)
        return std::make_unique<BinderOrda>(std::move(buffer));
    return std::make_unique<BinderAps>(std::move(buffer));
}

} // namespace owx
