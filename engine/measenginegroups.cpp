// The engine's part in the online monitoring of machines: the threshold
// and speed-detection groups it offers the processors, the links from a
// buffer to the buffer whose reading gates it, and the point-value tree of
// the machines.

#include "core/log/logger.h"
#include "device/instrument/modulsettings.h"
#include "dsp/processors/sorvuprocessor.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "engine/onlineinterface.h"
#include "engine/speeddetectiongroup.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/onlinescript.h"
#include "online/sorvuvaluetree.h"
#include "platform/sys/codepage.h"

#include <mutex>
#include <set>
#include <utility>

// The name is copied while the buffer's lock is held, and the text is returned by value. A
// caller's c_str() on the result therefore lasts to the end of the full log call and no longer.
std::wstring MeasEngine::OnlineItemText(k7700::DataBuffer& buffer)
{
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    return L"name: " + buffer.GetItem().name + L", opcname: ";
}

// A group is returned even when no device sits at the multiplexer address; it then simply has no
// processors offered to it. A device without module settings is skipped for every address, 0
// included.
std::shared_ptr<SignalAnalysis::SpeedDetectionGroup> MeasEngine::CreateSpeedDetectionGroup(int32_t machineId,
                                                                                           int32_t multiplex)
{
    MainLog.LogFormat(0, L"MeasEngine::CreateSpeedDetectionGroup machine id %d, multiplex %d", machineId,
                      multiplex);
    auto group = std::make_shared<SignalAnalysis::SpeedDetectionGroup>(machineId, false);
    std::lock_guard guard(devicesLock_);
    for (Device& d : devices_) {
        HwModul& device = *d.device;
        if (device.Modul() == nullptr || static_cast<int32_t>(device.Modul()->mpxPosition) != multiplex)
            continue;
        // The group is offered to every processor of the device, whatever its kind or machine;
        // machineId is not compared here.
        for (size_t i = 0; i < device.ProcessorCount(); ++i)
            device.Processor(i)->AddToSpeedDetectionGroup(group);
        device.AddSpeedDetectionGroup(group);
    }
    return group;
}

namespace
{

std::mutex installedFactoryLock;
SignalAnalysis::TresholdGroupFactory& installed_factory()
{
    // Built on first use, and empty until a factory is installed. Both users hold
    // installedFactoryLock around the access, since the returned reference itself protects
    // nothing.
    static SignalAnalysis::TresholdGroupFactory factory;
    return factory;
}

} // namespace

// The replacement affects later calls of CreateTresholdGroup only; groups already made stay as
// they are. Installing an empty factory takes the installed one away.
void MeasEngine::InstallTresholdGroupFactory(SignalAnalysis::TresholdGroupFactory factory)
{
    std::lock_guard guard(installedFactoryLock);
    installed_factory() = std::move(factory);
}

// The engine's own factory goes before the installed one. With neither, or when the factory yields
// null, the result is null and no device is touched. Unlike speed-detection groups, the new group
// goes to the devices of all multiplexer addresses.
std::shared_ptr<SignalAnalysis::ITresholdGroup> MeasEngine::CreateTresholdGroup(int32_t machineId)
{
    MainLog.LogFormat(0, L"MeasEngine::CreateTresholdGroup machine id %d", machineId);
    // Working on a copy lets the factory run after installedFactoryLock is released, so a factory
    // that itself installs another one does not block on that lock.
    SignalAnalysis::TresholdGroupFactory factory = tresholdGroups_;
    if (!factory) {
        std::lock_guard guard(installedFactoryLock);
        factory = installed_factory();
    }
    std::shared_ptr<SignalAnalysis::ITresholdGroup> group = factory ? factory(machineId) : nullptr;
    if (!group)
        return nullptr;
    std::lock_guard guard(devicesLock_);
    for (Device& d : devices_) {
        for (size_t i = 0; i < d.device->ProcessorCount(); ++i)
            d.device->Processor(i)->AddToTresholdGroup(group);
        d.device->AddTresholdGroup(group);
    }
    return group;
}

void MeasEngine::CreateMachineGroups()
{
    // The machines of the Sorvu points: one threshold group per machine, one
    // speed-detection group per machine and multiplexer address.
    std::set<int32_t> machines;
    // The sets remove duplicates. Points of machine 3 at addresses 0 and 1 and of machine 5 at
    // address 1 give two threshold groups (3 and 5) and three speed-detection groups (3/0, 3/1 and
    // 5/1).
    std::set<std::pair<int32_t, int32_t>> speedMachines;
    {
        std::lock_guard guard(devicesLock_);
        for (Device& d : devices_) {
            const int32_t multiplex =
                d.device->Modul() != nullptr ? static_cast<int32_t>(d.device->Modul()->mpxPosition) : 0;
            for (size_t i = 0; i < d.device->ProcessorCount(); ++i) {
                const auto* point =
                    dynamic_cast<const SignalAnalysis::DataProcessorSorvu*>(d.device->Processor(i));
                if (point == nullptr)
                    continue;
                machines.insert(point->Point().machineId);
                speedMachines.emplace(point->Point().machineId, multiplex);
            }
        }
    }
    // The groups are made only after the scan has released devicesLock_, because both create
    // methods take that lock themselves.
    for (int32_t machine : machines)
        CreateTresholdGroup(machine);
    for (const auto& [machine, multiplex] : speedMachines)
        CreateSpeedDetectionGroup(machine, multiplex);
}

// Searches in list order and returns the first match, or null. The pointer does not carry
// ownership, and the buffer's lock is no longer held on return.
k7700::DataBuffer* MeasEngine::GetBufferById(int32_t id, bool skipLimited) const
{
    for (k7700::DataBuffer* buffer : buffers_) {
        int32_t itemId;
        {
            std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
            itemId = buffer->GetItem().id;
        }
        if (itemId != id)
            continue;
        // The search goes on past a limited buffer. If two buffers have id 12 and only the first
        // has limits, skipLimited picks the second; without it the first is returned.
        if (skipLimited && !buffer->GetLimitsDefinition().isNull())
            continue;
        return buffer;
    }
    return nullptr;
}

// A threshold id of 0 means the buffer has none. An id that cannot be found is logged, and the
// buffer's status source stays as it was.
void MeasEngine::LinkTreshold(k7700::DataBuffer* buffer)
{
    int32_t id;
    {
        // The id is copied out in its own scope because GetBufferById locks the buffers in turn,
        // possibly this one too.
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        id = buffer->GetItem().tresholdId;
    }
    if (id == 0)
        return;
    k7700::DataBuffer* treshold = GetBufferById(id, true);
    if (treshold == nullptr) {
        MainLog.LogFormat(0, L"Treshold error: buf(%s); could not find treshold id %d",
                          OnlineItemText(*buffer).c_str(), id);
        return;
    }
    buffer->SetStatusSource(treshold);
    MainLog.LogFormat(0, L"Treshold: treshold buf(%p %s); buf(%p %s)", static_cast<void*>(treshold),
                      OnlineItemText(*treshold).c_str(), static_cast<void*>(buffer),
                      OnlineItemText(*buffer).c_str());
}

void MeasEngine::LinkTresholds()
{
    for (k7700::DataBuffer* buffer : buffers_) {
        int32_t type;
        {
            std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
            type = buffer->GetItem().typeParam.dataType;
        }
        // Density and min-max buffers get no threshold link, even if their item names a threshold
        // id.
        if (type != k7700::DT_DENSITY && type != k7700::DT_MIN_MAX)
            LinkTreshold(buffer);
    }
}

void MeasEngine::LinkConditionSources()
{
    std::set<int32_t> sources;
    for (k7700::DataBuffer* buffer : buffers_) {
        int32_t id;
        {
            std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
            id = buffer->GetItem().conditionId;
        }
        if (id == 0)
            continue;
        // Entered before the lookup, so a cell that others name as their condition is marked as a
        // source below even when the link itself fails.
        sources.insert(id);
        // The cell's readings are gated by the value condition of its
        // condition cell; a cell without one gates nothing.
        k7700::DataBuffer* source = GetBufferById(id, false);
        if (source != nullptr && buffer->SetAlarmSource(source))
            MainLog.LogFormat(0, L"Condition: condition buf(%p %s); buf(%p %s)", static_cast<void*>(source),
                              OnlineItemText(*source).c_str(), static_cast<void*>(buffer),
                              OnlineItemText(*buffer).c_str());
        else
            MainLog.LogFormat(0, L"Condition error: buf(%s); no value condition of condition id %d",
                              OnlineItemText(*buffer).c_str(), id);
    }
    for (const Device& d : devices_)
        for (size_t i = 0; i < d.device->ProcessorCount(); ++i) {
            SignalAnalysis::DataProcessor& processor = *d.device->Processor(i);
            // The links are read, changed in one field and written back whole, which keeps the
            // other fields.
            SignalAnalysis::DataProcessor::CellLinks links = processor.Links();
            // An id of -1 is never a source. With sources 4 and 9, a processor with id 4 gets true
            // and one with id 5 gets false, so a flag left from an earlier run is cleared too.
            links.isConditionSource = links.id != -1 && sources.count(links.id) != 0;
            processor.SetLinks(links);
        }
}

// Drops the condition links as well as the threshold links. The isConditionSource flags of the
// processors are left alone.
void MeasEngine::UnlinkTresholds()
{
    for (k7700::DataBuffer* buffer : buffers_) {
        buffer->SetStatusSource(nullptr);
        buffer->SetAlarmSource(nullptr);
    }
}

std::shared_ptr<k7700::SorvuValueNode> MeasEngine::CreateSorvuValueNode(const k7700::OnlineScriptNode& node)
{
    const std::wstring name = sys::utf8_to_wide(node.name);
    if (node.point != 0) {
        // The cast gives null both for an id not found and for a buffer of another kind, so one
        // check covers both.
        auto* buffer = dynamic_cast<k7700::DataBufferSorvu*>(GetBufferById(node.id, false));
        if (buffer == nullptr) {
            MainLog.LogFormat(0,
                              L"MeasEngine::CreateSorvuValueNode: error point node id = %d, name = %s cannot "
                              L"be created (nul buf)",
                              node.id, name.c_str());
            return nullptr;
        }
        MainLog.LogFormat(0, L"MeasEngine::CreateSorvuValueNode: point node id = %d, name = %s created",
                          node.id, name.c_str());
        return std::make_shared<k7700::SorvuValuePointNode>(node.id, name, buffer);
    }
    auto parent = std::make_shared<k7700::SorvuValueParentNode>(node.id, name);
    // Children are built depth first, so their log lines come before the parent's. A point that
    // could not be created is passed on as null.
    for (const k7700::OnlineScriptNode& child : node.children)
        parent->AddChild(CreateSorvuValueNode(child));
    MainLog.LogFormat(0, L"MeasEngine::CreateSorvuValueNode: parent node id = %d, name = %s created", node.id,
                      name.c_str());
    return parent;
}

// Only the first entry of the machine tree becomes the root; a null script or an empty tree clears
// it. Point nodes are looked up in buffers_, so the buffers must be there first. The result is
// true even when points could not be created.
bool MeasEngine::SetSorvuRoot(const k7700::OnlineScript* script)
{
    if (script == nullptr || script->machineTree.empty())
        sorvuRoot_.reset();
    else
        sorvuRoot_ = CreateSorvuValueNode(script->machineTree.front());
    // A tree set while the measurement is on line reaches the monitoring
    // system's condition reports at once.
    if (onlineInterface_)
        onlineInterface_->SetSorvuRoot(sorvuRoot_);
    return true;
}
