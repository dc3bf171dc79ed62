/*
 * Registers with the page base a factory that, for each buffer export, creates and initialises a
 * new exporter for the given folder, name, point and buffers and hands its ownership to the
 * caller.
 */
#include "modules/analyzer/gui/analyserbufferexport.h"

#include "modules/analyzer/analyzerexport.h"
#include "ui/pages/screenmodul.h"

#include <memory>

void InstallAnalyserBufferExport()
{
    ScreenModul::InstallBufferExport([](const std::wstring& folder, const std::wstring& name,
                                        const k7700::MeasPointSettings& point,
                                        const std::vector<k7700::DataBuffer*>& buffers) {
        auto exporter = std::make_unique<AnalyzerBufExporter>();
        exporter->Init(folder.c_str(), name.c_str(), point, buffers);
        return std::unique_ptr<Processor>(std::move(exporter));
    });
}
