/*
 * Chooses the picture folder that matches the rotor, the plane and the kind of run, and loads its
 * frames. FolderName builds the path level by level and touches no player, so a caller passes its
 * result to LoadHint. LoadHint remembers the folder and height it was last asked for and skips
 * loading them again.
 */
#include "modules/balancer/gui/balancerhintplayer.h"

#include "core/fs/filesystem.h"
#include "model/project/balancerrecords.h"

std::wstring BalancerHintPlayer::FolderName(const std::wstring& pictures, const k7700::BalancerRecord& record,
                                            int plane, Run run, int trialPlane, bool& missing)
{
    const std::wstring none = k7700::join_path(pictures, L"none");
    const wchar_t* kind = nullptr;
    switch (record.rotor_kind) {
    case 0:
        kind = L"01";
        break;
    case 1:
        kind = L"02";
        break;
    case 2:
        kind = L"03";
        break;
    case 3:
        kind = L"04";
        break;
    case 6:
        kind = L"05";
        break;
    default:
        missing = true;
        return none;
    }
    missing = false;
    // With look 0 these kinds take "right" and otherwise "left"; the remaining kinds have "left"
    // alone, whatever look says.
    const int k = record.rotor_kind;
    // The rotors seen from either end have a picture for each side.
    const bool sided = k == 0 || k == 1 || k == 6;
    std::wstring folder = k7700::join_path(pictures, kind);
    folder = k7700::join_path(folder, sided && record.look == 0 ? L"right" : L"left");
    folder = k7700::join_path(folder, plane == 0 ? L"plane1" : L"plane2");
    if (run == kInitialRun) {
        folder = k7700::join_path(folder, L"init");
    } else if (run == kCorrectionRun) {
        folder = k7700::join_path(folder, L"correction");
    } else {
        folder = k7700::join_path(folder, L"trial");
        folder = k7700::join_path(folder, trialPlane == 0 ? L"plane1" : L"plane2");
    }
    folder = k7700::join_path(folder, record.rotation != 2 ? L"movie" : L"anim");
    return k7700::exists(folder) ? folder : none;
}

bool BalancerHintPlayer::LoadHint(const std::wstring& folder, int maxHeight)
{
    // The request is remembered before the load, so a folder that gave no frames is not tried
    // again until the folder or the height changes. The frames tell whether that earlier load
    // succeeded.
    if (folder == loaded_ && maxHeight == loadedHeight_)
        return !frames.empty();
    loaded_ = folder;
    loadedHeight_ = maxHeight;
    return Load(folder.c_str(), maxHeight, true);
}
