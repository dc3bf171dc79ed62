#pragma once
// The states of the rows of an all-channels settings dialog, indexed by a
// setting code: 0 not examined, 1 equal on all channels, 2 differs, 3
// changed by the user (to be applied to every channel).

#include <cstdint>
#include <vector>

class ParamStateArray
{
  public:
    static constexpr int32_t kNotExamined = 0;
    static constexpr int32_t kEqual = 1;
    static constexpr int32_t kDiffers = 2;
    static constexpr int32_t kChanged = 3;

    explicit ParamStateArray(size_t size = 203) : states_(size, kNotExamined) {}

    // 1 or 2 for a code not yet examined; 2 whenever the values differ, so a
    // code that once differed stays 2. Codes outside the array are ignored.
    void Mark(int32_t code, bool equal)
    {
        if (!Inside(code))
            return;
        int32_t& s = states_[static_cast<size_t>(code)];
        if (!equal)
            s = kDiffers;
        else if (s == kNotExamined)
            s = kEqual;
    }
    bool IsChanged(int32_t code) const { return Get(code) == kChanged; }
    void Set(int32_t code, int32_t state)
    {
        if (Inside(code))
            states_[static_cast<size_t>(code)] = state;
    }
    int32_t Get(int32_t code) const
    {
        return Inside(code) ? states_[static_cast<size_t>(code)] : kNotExamined;
    }

  private:
    bool Inside(int32_t code) const { return code >= 0 && static_cast<size_t>(code) < states_.size(); }
    std::vector<int32_t> states_;
};
