#pragma once
// The picture of a rotor arrangement in the basic settings of the balancing
// page: the arrangement's frames (rotor kind, the side it is looked at from
// and whether the rotation is known) in the rotor's base pose, turning the
// way the rotor turns. A kind without pictures (undefined) hides it.

#include "modules/balancer/gui/balancerhintplayer.h"

namespace k7700
{
struct BalancerRecord;
}

class RotorPicture : public BalancerHintPlayer
{
  public:
    // The tallest frames the picture takes.
    static constexpr int kMaxHeight = 200;

    // Loads the frames of the record's arrangement unless they are loaded;
    // false (and `missing` set for an undefined kind) when there are none.
    bool LoadFor(const k7700::BalancerRecord& record);
    // Loads the record's arrangement and, when it has a picture, shows it
    // with its bottom-right corner at (right, bottom), turning as the rotor
    // turns seen from its look side; hides it otherwise.
    void ShowFor(const k7700::BalancerRecord& record, int right, int bottom);
};
