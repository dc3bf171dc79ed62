/*
 * Lends COM ports to owners by a flag per port, not by a lock held during use. Reserve marks the
 * port under lock_ and then opens it with the lock released; Release closes it if asked and clears
 * the mark. A port released without closing is handed to the next owner still open, with its old
 * settings. The single registry and the serial layer's pointer to it change together under
 * g_globalLock.
 */
#include "modules/conditions/serialportregistry.h"

#include "core/log/logger.h"
#include "platform/sys/wintime.h"

namespace
{

std::mutex g_globalLock; // guards g_registry
std::unique_ptr<SerialPortRegistry> g_registry;

} // namespace

void SerialPortRegistry::Create()
{
    auto fresh = std::make_unique<SerialPortRegistry>();
    std::lock_guard lock(g_globalLock);
    // The lender is switched before the move destroys a former registry, so the serial layer does
    // not keep a pointer to a dead one.
    set_serial_port_lender(fresh.get());
    g_registry = std::move(fresh);
}

void SerialPortRegistry::Destroy()
{
    std::lock_guard lock(g_globalLock);
    set_serial_port_lender(nullptr);
    g_registry.reset();
}

SerialPortRegistry* SerialPortRegistry::Get()
{
    std::lock_guard lock(g_globalLock);
    return g_registry.get();
}

SerialPortRegistry::~SerialPortRegistry() = default;

SerialPortRegistry::Entry& SerialPortRegistry::EntryOf(int32_t port)
{
    std::unique_ptr<Entry>& entry = entries_[port];
    if (!entry)
        entry = std::make_unique<Entry>();
    return *entry;
}

SerialCom* SerialPortRegistry::Reserve(const std::wstring& owner, const sys::SerialPortSettings& settings,
                                       bool logProgress, bool logErrors, bool settle)
{
    if (settings.port < 0)
        return nullptr;
    int32_t wait = kWaitMs;
    std::wstring lastHolder;
    SerialCom* port = nullptr;
    for (;;) {
        {
            std::lock_guard lock(lock_);
            Entry& entry = EntryOf(settings.port);
            if (!entry.inUse) {
                entry.inUse = true;
                entry.owner = owner;
                port = &entry.port;
            } else {
                // Another owner took the port in between: the wait starts again.
                if (!lastHolder.empty() && lastHolder != entry.owner)
                    wait = kWaitMs;
                lastHolder = entry.owner;
            }
        }
        if (port != nullptr)
            break;
        // Sleeps without lock_, since Release needs it to clear the flag. 6000 ms in steps of 100
        // gives 60 attempts.
        sys::Sleep(kWaitStepMs);
        wait -= static_cast<int32_t>(kWaitStepMs);
        if (wait <= 0) {
            // The holder may be in the middle of a slow exchange; restarting
            // the device under it would cut that exchange off. Only the
            // waiter gives up.
            MainLog.LogFormat(0, L"%s: access error (port held by %s)", owner.c_str(), lastHolder.c_str());
            return nullptr;
        }
    }

    if (port->IsOpen()) {
        port->SetName(owner);
        return port;
    }
    if (port->Open(owner, settings, logProgress, logErrors)) {
        if (settle)
            sys::Sleep(kSettleMs);
        return port;
    }
    std::lock_guard lock(lock_);
    // The flag was set before Open, so a failed Open must give it back or the port would stay
    // held.
    EntryOf(settings.port).inUse = false;
    return nullptr;
}

bool SerialPortRegistry::Release(SerialCom*& holder, bool close)
{
    if (holder == nullptr)
        return true;
    // Closing comes before the flag is cleared, so the next owner cannot get the port halfway
    // through. A failed Close still frees it.
    const bool result = close ? holder->Close() : true;
    {
        std::lock_guard lock(lock_);
        EntryOf(holder->GetPort()).inUse = false;
    }
    holder = nullptr;
    return result;
}
