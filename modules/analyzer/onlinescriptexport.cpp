/*
 * Checks the measuring place, gathers its measurements and the instrument's point settings, then
 * sizes, fills and saves an online script.
 */
#include "modules/analyzer/onlinescriptexport.h"

#include <algorithm>
#include <vector>

#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "model/project/onlinescript.h"
#include "model/project/project.h"

int32_t write_online_script(const k7700::ProjectAnalyser& project, int32_t placeId,
                            const Instrument& instrument, const std::wstring& dataDir)
{
    const k7700::k7700_item* place = project.GetItem(placeId);
    if (!place)
        return k7700::kProjectNoItem;
    if (place->data.kind != k7700::ItemKind::MeasPlace)
        return k7700::kProjectKindMismatch;

    std::vector<const k7700::k7700_item*> meases;
    for (const k7700::k7700_item* child : project.GetChildren(placeId)) {
        // Children of other kinds are left out here, so the count given to SetCounts matches the
        // SetMeas calls below.
        if (child->data.kind == k7700::ItemKind::Meas)
            meases.push_back(child);
    }
    const std::vector<k7700::MeasPointSettings> points = instrument.GetPointSettingsList();
    const auto modules = static_cast<int32_t>(points.size());

    k7700::OnlineScript script;
    // The counts are set before SetModule and SetMeas address the records by index from 0.
    script.SetCounts(modules, static_cast<int32_t>(meases.size()));
    script.name = place->GetName();
    script.flag5 = false;
    for (int32_t i = 0; i < modules; ++i) {
        k7700::OnlineScriptModule module;
        module.point = points[static_cast<size_t>(i)];
        // Every input is enabled whether or not a measurement of the place uses it.
        std::fill(std::begin(module.acEnabled), std::end(module.acEnabled), uint8_t{1});
        std::fill(std::begin(module.dcEnabled), std::end(module.dcEnabled), uint8_t{1});
        module.tachoEnabled = 1;
        script.SetModule(i, module);
    }
    // Keeps the order in which GetChildren returned the measurements.
    for (size_t i = 0; i < meases.size(); ++i)
        script.SetMeas(static_cast<int32_t>(i), *meases[i]);
    return script.SaveToFile(k7700::join_path(dataDir, kOnlineScriptFile));
}
