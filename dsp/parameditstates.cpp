/*
 * Holds one state per row in a heap array of plain 32-bit integers and checks an index against the
 * count before touching the array. Merge builds the states up channel by channel, MarkEdited and
 * MarkAllEdited overwrite them, and the queries compare the stored values with the four constants
 * below. Resize sets the length and discards what was stored, so it has to come first.
 */
#include "dsp/parameditstates.h"

#include <algorithm>

namespace
{

constexpr int32_t kUnset = static_cast<int32_t>(ParamEditState::Unset);
constexpr int32_t kEqual = static_cast<int32_t>(ParamEditState::Equal);
constexpr int32_t kDifferent = static_cast<int32_t>(ParamEditState::Different);
constexpr int32_t kEdited = static_cast<int32_t>(ParamEditState::Edited);

} // namespace

void ParamEditStates::Resize(uint32_t count)
{
    // Released before the new storage is asked for: a failed request must
    // not leave a count that the storage does not have.
    states_.reset();
    count_ = 0;
    states_ = std::make_unique<int32_t[]>(count); // zeroed: every state Unset
    count_ = count;
}

int32_t ParamEditStates::Get(uint32_t index) const
{
    return Inside(index) ? states_[index] : kUnset;
}

void ParamEditStates::Set(uint32_t index, int32_t state)
{
    if (Inside(index))
        states_[index] = state;
}

void ParamEditStates::Merge(uint32_t index, bool same)
{
    if (!Inside(index))
        return;
    int32_t& state = states_[index];
    // On an Unset row the calls true, false, true give 1, 2, 2. An Edited row stays Edited on
    // agreement but becomes Different on a difference.
    if (!same)
        state = kDifferent;
    else if (state == kUnset)
        state = kEqual;
}

void ParamEditStates::MarkEdited(uint32_t index)
{
    Set(index, kEdited);
}

void ParamEditStates::MarkAllEdited()
{
    // Before the first Resize both pointers are null, which is a valid empty range.
    std::fill(states_.get(), states_.get() + count_, kEdited);
}

bool ParamEditStates::IsEdited(uint32_t index) const
{
    return Inside(index) && states_[index] == kEdited;
}

bool ParamEditStates::IsDifferent(uint32_t index) const
{
    return !Inside(index) || states_[index] == kDifferent;
}

bool ParamEditStates::AnyEdited() const
{
    return std::any_of(states_.get(), states_.get() + count_, [](int32_t s) { return s == kEdited; });
}

bool ParamEditStates::AnySet() const
{
    return std::any_of(states_.get(), states_.get() + count_, [](int32_t s) { return s != kUnset; });
}

bool ParamEditStates::AllSet() const
{
    return std::none_of(states_.get(), states_.get() + count_, [](int32_t s) { return s == kUnset; });
}
