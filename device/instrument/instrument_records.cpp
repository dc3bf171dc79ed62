// The instrument's record source and the point settings of its modules.

#include <memory>

#include "core/base/recordinfo.h"
#include "core/fs/pathutils.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "model/project/projectrecorder.h"

bool Instrument::OpenRecSource(const std::wstring& directory, const std::wstring& name, int32_t flag)
{
    for (ModulSettings& m : moduls_)
        m.SetBoardSource();
    k7700::RecordInfo info;
    if (k7700::ProjectRecorder::ReadHeaderFile(directory, name, info) != 0) {
        MainLog.LogFormat(0, L"Instrument::OpenRecSource: header of \"%s\" cannot be read", name.c_str());
        return false;
    }
    auto player = std::make_shared<k7700::RecordPlayer>();
    ModulSettings* target = nullptr;
    if (player->Open(k7700::CombinePath(directory, name), info.header) && player->GetLastBlock() >= 0) {
        if (modules_ == 1)
            target = &moduls_[0];
        else if (info.header.sourceGroup < modules_)
            target = &moduls_[info.header.sourceGroup];
    }
    if (target == nullptr) {
        player->Close();
        return false;
    }
    player->SetStopMode(flag);
    target->SetRecordSource(std::move(player), name);
    return true;
}

void Instrument::SetModulPointSettings(uint32_t modul, const k7700::MeasPointSettings& settings)
{
    if (modul >= modules_)
        return;
    k7700::MeasPointSettings copy(settings);
    moduls_[modul].pointSettings = copy;
}

bool Instrument::HasUnfinishedRecord() const
{
    for (const ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer && m.recordPlayer->GetPosition() > 0)
            return true;
    return false;
}

bool Instrument::AllRecordsAtStart() const
{
    for (const ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer && !m.recordPlayer->IsAtStart())
            return false;
    return true;
}

void Instrument::SetRecordStartMode(int32_t mode)
{
    for (ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer)
            m.recordPlayer->SetStopMode(mode);
}
