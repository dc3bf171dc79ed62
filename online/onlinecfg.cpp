/*
 * Turns INI texts into typed configuration values and picks the regulator settings that apply to
 * an id. One table ties each regulator key to its field, so the global section and the group
 * sections are read by the same loop. Load has to run before loadIds, because each group starts as
 * a copy of the global settings held at that moment. A later Load changes the global settings but
 * not the copies in the groups.
 */
#include "online/onlinecfg.h"

#include <algorithm>
#include <sstream>
#include <variant>

#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "platform/sys/profile.h"

namespace
{

// The INI reader's buffer holds 1024 characters with the terminator.
constexpr size_t kMaxValueLength = 1023;

std::optional<std::wstring> ReadText(const sys::ProfileFile& file, const std::wstring& section,
                                     const std::wstring& key)
{
    std::optional<std::wstring> text = file.Get(section, key);
    if (text && text->size() > kMaxValueLength)
        text->resize(kMaxValueLength);
    return text;
}

// Overwrites `value` only when the key exists and its text can be converted, so the caller's
// default survives otherwise. Numbers may carry a tail: "50 samples" gives 50. A text field takes
// whatever is there, even an empty text. A bool given as "2" keeps its default.
template <typename T>
void ReadValue(const sys::ProfileFile& file, const std::wstring& section, const std::wstring& key, T& value)
{
    const std::optional<std::wstring> text = ReadText(file, section, key);
    if (!text)
        return;
    if constexpr (std::is_same_v<T, std::wstring>) {
        value = *text;
    } else if (const std::optional<T> number = ReadLeadingNumber<T>(*text)) {
        value = *number;
    }
}

using S = OnlineRegulatorSettings;
using SettingsField =
    std::variant<bool S::*, uint32_t S::*, int32_t S::*, int64_t S::*, double S::*, std::wstring S::*>;

// The member pointer's type selects the conversion. A field of a type not yet in SettingsField
// needs a new alternative there.
struct SettingsKey {
    const wchar_t* key;
    SettingsField field;
};

// Keys are looked up exactly as spelled here, "condtion" included; changing a spelling would leave
// the value of existing files unread.
const SettingsKey kSettingsKeys[] = {
    {L"all readings", &S::allReadings},
    {L"check heads", &S::checkHeads},
    {L"short dynamic max samples", &S::shortDynamicMaxSamples},
    {L"statics interval save", &S::staticsIntervalSave},
    {L"short dynamics interval save", &S::shortDynamicsIntervalSave},
    {L"long dynamics interval save", &S::longDynamicsIntervalSave},
    {L"interval check changes", &S::intervalCheckChanges},
    {L"interval check runups", &S::intervalCheckRunups},
    {L"min interval [sec]", &S::minInterval},
    {L"adaptive", &S::adaptive},
    {L"always save first after condtion", &S::alwaysSaveFirstAfterCondition},
    {L"rel", &S::rel},
    {L"abs", &S::abs},
    {L"min", &S::min},
    {L"n max abs", &S::nMaxAbs},
    {L"n max rel", &S::nMaxRel},
    {L"n min rel", &S::nMinRel},
    {L"signs rel", &S::signsRel},
    {L"runups max", &S::runupsMax},
    {L"runups min", &S::runupsMin},
    {L"delay after min [sec]", &S::delayAfterMin},
    {L"log", &S::log},
    {L"log lines", &S::logLines},
    {L"param", &S::param},
    {L"summary interval [sec]", &S::summaryInterval},
};

void ReadSettings(const sys::ProfileFile& file, const std::wstring& section,
                  OnlineRegulatorSettings& settings)
{
    for (const SettingsKey& entry : kSettingsKeys) {
        // The visitor is instantiated per alternative, so `settings.*member` has the field's real
        // type and ReadValue converts to that type.
        std::visit([&](auto member) { ReadValue(file, section, entry.key, settings.*member); }, entry.field);
    }
}

// "3,7,12" -> 3, 7, 12; empty pieces are skipped, a piece that does not
// start with a number gives 0.
std::vector<int32_t> ParseIds(const std::wstring& name)
{
    std::vector<int32_t> ids;
    std::wistringstream pieces(name);
    std::wstring piece;
    while (std::getline(pieces, piece, L',')) {
        // With "3,,x" the empty middle piece is dropped and "x" becomes 0, giving the ids 3 and 0.
        if (!piece.empty())
            ids.push_back(ReadLeadingNumber<int32_t>(piece).value_or(0));
    }
    return ids;
}

} // namespace

void OnlineQueueCfg::Load(const std::wstring& path)
{
    // The assignment below resets all members, so the groups are set aside first and put back
    // afterwards.
    const std::vector<Group> kept = std::move(groups);
    *this = OnlineQueueCfg();
    groups = kept;

    sys::ProfileFile file;
    file.Load(path); // a missing file reads as empty: every value keeps its default
    const std::wstring queue = L"Queue";
    ReadValue(file, queue, L"use queue", useQueue);
    ReadValue(file, queue, L"use opc", useOpc);
    ReadValue(file, queue, L"optimal packet", optimalPacket);
    ReadValue(file, queue, L"memory packets", memoryPackets);
    ReadValue(file, queue, L"file packets", filePackets);
    ReadValue(file, queue, L"reporting interval [sec]", reportingInterval);
    ReadSettings(file, L"Regulator", regulator);
    const std::wstring server = L"Server";
    ReadValue(file, server, L"listen address", listenAddress);
    ReadValue(file, server, L"monitoring address", monitoringAddress);
    ReadValue(file, server, L"max clients", maxClients);
    ReadValue(file, server, L"idle timeout [sec]", idleTimeoutSec);
}

void OnlineQueueCfg::loadIds(const std::wstring& path)
{
    // Cleared before the file is opened: after a failed load FindSettings answers with the global
    // settings for all ids instead of with stale groups.
    groups.clear();
    sys::ProfileFile file;
    if (!file.Load(path)) {
        MainLog.LogFormat(0, L"OnlineQueueCfg::loadIds: file %s not opened (%s)", path.c_str(),
                          GetLastErrorText().c_str());
        return;
    }
    MainLog.LogFormat(0, L"OnlineQueueCfg::loadIds: file %s opened", path.c_str());

    // Sections are found as the INI reader finds them, at the start of a
    // line: a key such as "min interval [sec]" is no section "sec".
    for (const std::wstring& name : file.SectionNames()) {
        if (name.empty())
            continue;
        Group group;
        group.ids = ParseIds(name);
        for (int32_t id : group.ids) {
            MainLog.LogFormat(0, L"OnlineQueueCfg::loadIds: id %d found in section %s", id, name.c_str());
        }
        // Keys that the section does not name keep the global value through this copy.
        group.settings = regulator;
        ReadSettings(file, name, group.settings);
        groups.push_back(std::move(group));
    }
}

// An id listed in two sections gets the settings of the earlier one. The reference points into
// `groups` or at `regulator`, so it must not be held across Load or loadIds.
const OnlineRegulatorSettings& OnlineQueueCfg::FindSettings(int32_t id) const
{
    for (const Group& group : groups) {
        if (std::find(group.ids.begin(), group.ids.end(), id) != group.ids.end())
            return group.settings;
    }
    return regulator;
}

OnlineQueueCfg& TheOnlineQueueCfg()
{
    static OnlineQueueCfg config;
    return config;
}
