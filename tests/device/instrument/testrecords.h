#pragma once
// A folder of recorder records for the tests, made from a sine generator:
// each holds a few blocks taken as module 0; an empty one is only its folder.

#include "device/instrument/modulsettings.h"
#include "engine/sources/recordmaker.h"
#include "engine/sources/signalsourcegenerator.h"
#include "model/project/projectrecorder.h"
#include "tests/support/fixtures.h"

#include <string>

class TestRecords
{
  public:
    TestRecords()
    {
        kr7test::write_bytes(generators_.path() / "g.json",
                             R"({"AC1": {"type": "sine", "ampl": 1, "freq": 100}})");
        generatorModul_.SetGeneratorSource(L"g.json");
    }
    // 0 on success.
    int32_t Make(const std::wstring& name, uint32_t blocks = 2)
    {
        SignalSourceGenerator generator;
        generator.SetGeneratorFolder(generators_.path().wstring());
        return RecordFromSource(generator, generatorModul_, Folder(), name, 65536, blocks);
    }
    int32_t MakeEmpty(const std::wstring& name)
    {
        return k7700::ProjectRecorder::CreateRecordDir(Folder(), name);
    }
    std::wstring Folder() const { return records_.path().wstring(); }

  private:
    kr7test::TempDir generators_;
    kr7test::TempDir records_;
    ModulSettings generatorModul_;
};
