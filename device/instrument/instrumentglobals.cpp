/*
 * Derives units, phase angles, balancing defaults and version texts from the global settings, and
 * owns the single settings record. The first call of GlobalSettings creates that record and hands
 * the signal code two callbacks, which look up the phase range and angle counting afresh each time
 * they are called. The open state of the deflection-shape page is kept outside the record, as an
 * atomic flag that one of these callbacks combines with the angle setting.
 */
#include "device/instrument/instrumentglobals.h"

#include <atomic>
#include <cstdio>

#include "dsp/anglescounting.h"
#include "dsp/valuechannel.h"
#include "platform/sys/wformat.h"

using k7700::Unit;

Unit InstrumentGlobals::GetForceUnit() const
{
    return Unit(k7700::UNIT_NEWTON, k7700::kNoPrefix);
}

Unit InstrumentGlobals::GetAccelerationUnit() const
{
    return Unit(k7700::UNIT_G, k7700::kNoPrefix);
}

Unit InstrumentGlobals::GetVelocityUnit() const
{
    constexpr int32_t kMilli = 5;
    // Only units type 1 counts as imperial, so type 2 (both) gets the metric unit here and in the
    // other unit getters.
    return IsImperial() ? Unit(k7700::UNIT_IPS, k7700::kNoPrefix) : Unit(k7700::UNIT_M_S, kMilli);
}

Unit InstrumentGlobals::GetDisplacementUnit() const
{
    constexpr int32_t kMicro = 6;
    return IsImperial() ? Unit(k7700::UNIT_MIL, k7700::kNoPrefix) : Unit(k7700::UNIT_M, kMicro);
}

Unit InstrumentGlobals::GetSurfaceSpeedUnit() const
{
    return Unit(IsImperial() ? k7700::UNIT_FPM : k7700::UNIT_M_MIN, k7700::kNoPrefix);
}

double InstrumentGlobals::NormalizeAngle(double degrees) const
{
    // One bound is tested and at most one turn applied, so the input should already be within a
    // turn. With range 1, -10 becomes 350; otherwise 270 becomes -90.
    if (phaseRange == 1)
        return degrees < 0 ? degrees + 360 : degrees;
    return degrees > 180 ? degrees - 360 : degrees;
}

bool InstrumentGlobals::IsColorSchemeChanged(int32_t scheme, const std::wstring& name) const
{
    // The name counts only for scheme 2; under any other scheme a different name is no change.
    return scheme != colorScheme || (scheme == 2 && name != colorSchemeName);
}

bool InstrumentGlobals::GetAnglesCounting(bool deflectionShapePageOpen) const
{
    return !deflectionShapePageOpen && anglesCounting;
}

void InstrumentGlobals::GetBalancerDefaults(k7700::BalancerRecord& out) const
{
    // The assignment below overwrites the whole record, so the caller's owner is saved first and
    // put back after it.
    void* owner = out.owner;
    out = balancer;
    out.owner = owner;
    if (out.amplitude_unit.IsNone() || !out.amplitude_unit.IsInSystem(unitsType))
        out.SetUnits(IsImperial());
    out.angles_against_rotation = anglesCounting ? 1 : 0;
}

void InstrumentGlobals::SetBalancerUnits(const k7700::BalancerRecord& record)
{
    balancer.amplitude_unit = record.amplitude_unit;
    balancer.speed_unit = record.speed_unit;
    balancer.mass_unit = record.mass_unit;
    balancer.rotor_mass_unit = record.rotor_mass_unit;
    balancer.radius_unit = record.radius_unit;
    balancer.unbalance_unit = record.unbalance_unit;
}

void InstrumentGlobals::SetBatchMode()
{
    recPlaySpeed = 0;
    alwaysAllChannels = false;
    fastMultipleChannels = true;
}

namespace
{

// Relaxed order is enough, because the flag stands alone and announces no other data.
std::atomic<bool> g_deflectionShapePageOpen{false};

} // namespace

void SetDeflectionShapePageOpen(bool open)
{
    g_deflectionShapePageOpen.store(open, std::memory_order_relaxed);
}

bool IsDeflectionShapePageOpen()
{
    return g_deflectionShapePageOpen.load(std::memory_order_relaxed);
}

InstrumentGlobals& GlobalSettings()
{
    static InstrumentGlobals globals;
    // The value channels of the value files and exports fold phases as
    // "phase range" says; the transforms turn their phases as "angles
    // counting" says.
    static const bool sourcesInstalled = [] {
        // The callbacks call GlobalSettings themselves, so they must not be run during this
        // installation: that would re-enter the initialisation of sourcesInstalled.
        set_phase_range_source([] { return static_cast<int>(GlobalSettings().phaseRange); });
        SignalAnalysis::set_angles_counting_source(
            [] { return GlobalSettings().GetAnglesCounting(IsDeflectionShapePageOpen()); });
        return true;
    }();
    (void)sourcesInstalled;
    return globals;
}

Unit GetGlobalAccelerationUnit()
{
    return GlobalSettings().GetAccelerationUnit();
}

Unit GetGlobalVelocityUnit()
{
    return GlobalSettings().GetVelocityUnit();
}

Unit GetGlobalDisplacementUnit()
{
    return GlobalSettings().GetDisplacementUnit();
}

std::wstring version_text(int major, int minor, int third, int fourth)
{
    std::wstring text = sys::wformat(L"%02d%02d", major, minor);
    // A zero third number is still written when a fourth follows, so that the fourth keeps its
    // place: 2, 5, 0, 3 gives "02050003".
    if (third != 0 || fourth != 0)
        text += sys::wformat(L"%02d", third);
    if (fourth != 0)
        text += sys::wformat(L"%02d", fourth);
    return text;
}

std::wstring version_text_of(const std::string& dotted)
{
    int n[4] = {0, 0, 0, 0};
    const int read = std::sscanf(dotted.c_str(), "%d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3]);
    // Numbers that were not read stay 0, so "1.2" gives "0102", while "7" alone gives an empty
    // text.
    if (read < 2)
        return {};
    return version_text(n[0], n[1], n[2], n[3]);
}
