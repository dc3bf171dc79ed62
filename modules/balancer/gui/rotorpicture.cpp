#include "modules/balancer/gui/rotorpicture.h"

#include "core/fs/apppaths.h"
#include "model/project/balancerrecords.h"

bool RotorPicture::LoadFor(const k7700::BalancerRecord& record)
{
    // The arrangement's base pose: the first point's picture before any run.
    const std::wstring folder =
        FolderName(k7700::app_paths().balancer_bmp_dir, record, 0, kInitialRun, -1, missing);
    return !missing && LoadHint(folder, kMaxHeight);
}

void RotorPicture::ShowFor(const k7700::BalancerRecord& record, int right, int bottom)
{
    if (!m_hWnd)
        return;
    Stop();
    if (!LoadFor(record)) {
        ShowWindow(SW_HIDE);
        return;
    }
    ShowAtBottomRight(right, bottom);
    // The frames run the way the rotor turns as the picture shows it.
    const bool backwards = record.GetPlaneCount() == 2 ? record.rotation == 0
                                                       : (record.look == 1 && record.rotation == 0) ||
                                                             (record.look != 1 && record.rotation == 1);
    Play(backwards, 100, 14);
}
