#pragma once
// Records a computed signal source (generator, demo table, maths) into a new
// record of the recorder folder: the source's blocks are written as they
// come, with the record header the source reports, so that the record plays
// back exactly what the source delivered.

#include <cstdint>
#include <string>

#include "engine/sources/signalsource.h"

class ModulSettings;

// Result codes beside the recorder's own (folder and file codes).
constexpr int32_t kRecordMakerSourceFailed = -1; // the source could not start or stopped early

// Writes `blocks` blocks of `source`, bound to `modul`, with every AC channel
// on at `sampleRate`, as the record `name` of `directory` (which must not
// exist yet). 0 on success; a failed record leaves no folder behind.
int32_t RecordFromSource(SignalSource& source, ModulSettings& modul, const std::wstring& directory,
                         const std::wstring& name, int32_t sampleRate, uint32_t blocks);
