#pragma once
// The animated hint of a measuring point: what the user does next at the
// machine (the initial run, a trial weight on one plane, the correction
// weights), as the frames of a picture folder chosen by the rotor kind, the
// side it is seen from, the point's plane, the run and whether the sense of
// rotation is known.

#include <string>

#include "ui/widgets/bitmapplayer.h"

namespace k7700
{
struct BalancerRecord;
}

class BalancerHintPlayer : public BitmapPlayer
{
  public:
    enum Run { kInitialRun, kTrialRun, kCorrectionRun };

    // The hint folder below `pictures` (the balancer picture folder) for the
    // point of plane index `plane` (0 or 1) in a run of kind `run`
    // (`trialPlane`: the plane of a trial run's weight). A rotor kind
    // without hints gives the "none" folder and sets `missing`; a hint
    // folder that does not exist gives "none" too, `missing` left clear.
    static std::wstring FolderName(const std::wstring& pictures, const k7700::BalancerRecord& record,
                                   int plane, Run run, int trialPlane, bool& missing);

    // Loads the folder's frames of the largest size not above `maxHeight`
    // unless that folder is loaded already (which counts as success).
    bool LoadHint(const std::wstring& folder, int maxHeight);
    const std::wstring& LoadedFolder() const { return loaded_; }

    // The rotor kind has no hints.
    bool missing = false;

  private:
    std::wstring loaded_;
    int loadedHeight_ = -1;
};
