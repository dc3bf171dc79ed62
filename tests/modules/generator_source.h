#pragma once
// The modules of the instrument play the generator files of one folder (the
// program's own sources otherwise), for the tests that measure generated
// signals through the engine.

#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "engine/hwmodul.h"
#include "engine/sources/signalsourcegenerator.h"

#include <memory>
#include <string>

namespace modultest
{

inline void play_generators_from(const std::wstring& folder)
{
    KR7Device::SetSourceFactory([folder](ModulSettings& modul) {
        std::unique_ptr<SignalSource> source = HwModul::CreateSource(modul);
        if (auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get()))
            generator->SetGeneratorFolder(folder);
        return source;
    });
}

} // namespace modultest
