#pragma once
// What an all-channels settings dialog knows of each of its rows: whether
// the channels agree on the parameter, differ, or whether the user changed
// it in the dialog (then it goes into every channel). One state per
// parameter number, the number being the row's id in the dialog.
//
// An index at or beyond the count is no error: the queries answer as for a
// row that differs and was not edited, and the changing operations do
// nothing. Used on the user-interface thread only; no lock.

#include <cstdint>
#include <memory>

// The stored values of a state; Set takes any other value too.
enum class ParamEditState : int32_t {
    Unset = 0,     // not compared (also every row when one channel has settings)
    Equal = 1,     // every compared channel holds the reference channel's value
    Different = 2, // at least one compared channel differs from the reference
    Edited = 3,    // changed in the dialog: to be copied to every channel
};

class ParamEditStates
{
  public:
    // No storage and a count of 0 until the first Resize.
    ParamEditStates() = default;
    ParamEditStates(const ParamEditStates&) = delete;
    ParamEditStates& operator=(const ParamEditStates&) = delete;

    // Every state Unset. The old storage goes first; when the new one cannot
    // be had the array is left empty (count 0) and the failure propagates.
    void Resize(uint32_t count);

    // The stored state; 0 out of range.
    int32_t Get(uint32_t index) const;
    // Stores the value as given, whatever it is.
    void Set(uint32_t index, int32_t state);
    void Set(uint32_t index, ParamEditState state) { Set(index, static_cast<int32_t>(state)); }
    // One more channel compared against the reference: a difference makes
    // the state Different from any state and stays so whatever later
    // channels compare; an agreement turns only Unset into Equal.
    void Merge(uint32_t index, bool same);
    void MarkEdited(uint32_t index);
    void MarkAllEdited();

    // False out of range.
    bool IsEdited(uint32_t index) const;
    // True out of range: a row the array does not cover shows no value.
    bool IsDifferent(uint32_t index) const;
    // The exact negation of IsDifferent, out of range included.
    bool IsNotDifferent(uint32_t index) const { return !IsDifferent(index); }
    // False with a count of 0.
    bool AnyEdited() const;
    bool AnySet() const;
    // True with a count of 0.
    bool AllSet() const;

  private:
    bool Inside(uint32_t index) const { return index < count_; }

    std::unique_ptr<int32_t[]> states_;
    uint32_t count_ = 0;
};
