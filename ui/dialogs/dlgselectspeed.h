#pragma once
// The choice of a speed (or line frequency) among the candidates the speed
// detection found, with the measured spectrum shown beside the list so that
// the user can judge which candidate is right. The last row asks for a
// typed value instead.

#include "graphs/gui/graphspectrum.h"
#include "ui/dialogs/dlgselect.h"

#include <vector>

namespace k7700
{
class DataBuffer;
}

using SpeedCandidates = std::vector<double>;

class DlgSelectSpeed : public DlgSelectValue<SpeedCandidates::const_iterator, SpeedToStr>
{
  public:
    // Flags: bit 0 trims zeros, bit 1 marks the values as speeds (else line
    // frequencies). `buffer` (not owned) holds the spectrum shown.
    DlgSelectSpeed(SpeedCandidates::const_iterator begin, SpeedCandidates::const_iterator end, int digits,
                   unsigned flags, const CString& caption, k7700::DataBuffer* buffer);
    ~DlgSelectSpeed() override;

    const CGraphSpectrum& Graph() const { return graph_; }

  protected:
    bool OnInitDialog() override;

  private:
    CGraphSpectrum graph_;
    k7700::DataBuffer* buffer_;
};
