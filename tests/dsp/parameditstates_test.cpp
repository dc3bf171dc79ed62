// Parameter edit states: every operation in and out of range, the merging
// of channels, the summaries, and the life of one all-channels edit.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "dsp/parameditstates.h"

namespace
{

// The tests compare Get's results as int32_t and also pass Set raw numbers such as 7 and -5, so
// the named states are converted to numbers once here.
constexpr int32_t kUnset = static_cast<int32_t>(ParamEditState::Unset);
constexpr int32_t kEqual = static_cast<int32_t>(ParamEditState::Equal);
constexpr int32_t kDifferent = static_cast<int32_t>(ParamEditState::Different);
constexpr int32_t kEdited = static_cast<int32_t>(ParamEditState::Edited);
constexpr int32_t kOther = 7; // a value of none of the names

// The array can be neither copied nor assigned, which is why fill and contents take it by
// reference. Making it copyable stops this file from compiling.
static_assert(!std::is_copy_constructible_v<ParamEditStates>);
static_assert(!std::is_copy_assignable_v<ParamEditStates>);

// An array holding exactly `states`.
void fill(ParamEditStates& array, const std::vector<int32_t>& states)
{
    // Resize has to come before Set, because Set beyond the count changes nothing. It also turns
    // all states back to Unset, so an array that was already used can be filled again.
    array.Resize(static_cast<uint32_t>(states.size()));
    for (size_t i = 0; i < states.size(); ++i)
        array.Set(static_cast<uint32_t>(i), states[i]);
}

// A count larger than the array is allowed: rows beyond the end read as Unset. Callers ask for one
// row too many to show that an operation did not make the array grow.
std::vector<int32_t> contents(const ParamEditStates& array, uint32_t count)
{
    std::vector<int32_t> states;
    for (uint32_t i = 0; i < count; ++i)
        states.push_back(array.Get(i));
    return states;
}

// The order matters. The query cases use a state's position as its index, and the `after` lists of
// the change cases give one result per position, so a state added here needs an entry in each of
// them.
const std::vector<int32_t> kEveryState = {kUnset, kEqual, kDifferent, kEdited, kOther};

} // namespace

// The queries over an array holding one of each state; indexes at and beyond
// the count (a negative number included) answer as a row that differs.
TEST(ParamEditStates, QueriesInAndOutOfRange)
{
    ParamEditStates states;
    fill(states, kEveryState);
    struct Case {
        uint32_t index;
        int32_t get;
        bool edited, different;
    };
    // Get alone cannot tell a missing row from an unset one: indexes 0 and 5 both give Unset.
    // IsDifferent can, being false for 0 and true for 5. The last case, -1 as uint32_t, is
    // 4294967295.
    const Case cases[] = {
        {0, kUnset, false, false},    {1, kEqual, false, false},
        {2, kDifferent, false, true}, {3, kEdited, true, false},
        {4, kOther, false, false},    {5, kUnset, false, true},
        {203, kUnset, false, true},   {static_cast<uint32_t>(-1), kUnset, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(states.Get(c.index), c.get);
        EXPECT_EQ(states.IsEdited(c.index), c.edited);
        EXPECT_EQ(states.IsDifferent(c.index), c.different);
        // Must stay the exact opposite of IsDifferent beyond the end too, where it is false.
        EXPECT_EQ(states.IsNotDifferent(c.index), !c.different);
    }
}

// Each changing operation from each state at index 1 of three; the
// neighbours stay. Out of range (3 and a negative number) nothing changes.
TEST(ParamEditStates, ChangesInAndOutOfRange)
{
    using Op = std::function<void(ParamEditStates&, uint32_t)>;
    struct Case {
        const char* what;
        Op op;
        std::vector<int32_t> after; // per state of kEveryState
    };
    // Merging an equal channel changes nothing but Unset, which becomes Equal; even 7 stays.
    // Merging a differing channel overrides every state, Edited included. Set stores numbers
    // outside the names unchanged, so 7 and -5 read back as they are.
    const Case cases[] = {
        {"Merge same",
         [](ParamEditStates& s, uint32_t i) { s.Merge(i, true); },
         {kEqual, kEqual, kDifferent, kEdited, kOther}},
        {"Merge differs",
         [](ParamEditStates& s, uint32_t i) { s.Merge(i, false); },
         {kDifferent, kDifferent, kDifferent, kDifferent, kDifferent}},
        {"MarkEdited",
         [](ParamEditStates& s, uint32_t i) { s.MarkEdited(i); },
         {kEdited, kEdited, kEdited, kEdited, kEdited}},
        {"Set 7",
         [](ParamEditStates& s, uint32_t i) { s.Set(i, kOther); },
         {kOther, kOther, kOther, kOther, kOther}},
        {"Set -5", [](ParamEditStates& s, uint32_t i) { s.Set(i, -5); }, {-5, -5, -5, -5, -5}},
        {"Set Equal",
         [](ParamEditStates& s, uint32_t i) { s.Set(i, ParamEditState::Equal); },
         {kEqual, kEqual, kEqual, kEqual, kEqual}},
    };
    for (const Case& c : cases) {
        for (size_t k = 0; k < kEveryState.size(); ++k) {
            SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(kEveryState[k]));
            // The row under test sits between two rows of different states, so a write that lands
            // one row too low or too high changes the compared contents.
            const std::vector<int32_t> before = {kDifferent, kEveryState[k], kEdited};
            ParamEditStates states;
            fill(states, before);
            c.op(states, 1);
            // Four rows are read from an array of three; the final Unset is the row beyond the
            // end.
            EXPECT_EQ(contents(states, 4), (std::vector<int32_t>{kDifferent, c.after[k], kEdited, kUnset}));
            // The operation at index 1 has already changed the array, so it is filled again before
            // the out-of-range calls.
            fill(states, before);
            c.op(states, 3);
            c.op(states, static_cast<uint32_t>(-1));
            EXPECT_EQ(contents(states, 4),
                      (std::vector<int32_t>{kDifferent, kEveryState[k], kEdited, kUnset}));
        }
    }
}

TEST(ParamEditStates, SummariesOverTheWholeArray)
{
    struct Case {
        std::vector<int32_t> states;
        bool anyEdited, anySet, allSet;
    };
    // For an empty array AllSet is true while AnySet is false, so AllSet alone does not mean that
    // some parameter has a state. A state of 7 counts as set but not as edited.
    const Case cases[] = {
        {{}, false, false, true},
        {{kUnset, kUnset, kUnset}, false, false, false},
        {{kEqual, kUnset}, false, true, false},
        {{kUnset, kDifferent}, false, true, false},
        {{kEqual, kDifferent}, false, true, true},
        {{kUnset, kEdited}, true, true, false},
        {{kEdited, kEqual}, true, true, true},
        {{kOther, kEqual}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.states));
        ParamEditStates states;
        fill(states, c.states);
        EXPECT_EQ(states.AnyEdited(), c.anyEdited);
        EXPECT_EQ(states.AnySet(), c.anySet);
        EXPECT_EQ(states.AllSet(), c.allSet);
    }
}

// An array that was never resized answers like one of size 0, so callers may query or mark it
// before the first Resize.
TEST(ParamEditStates, NewArrayHasNoParameters)
{
    ParamEditStates states;
    EXPECT_FALSE(states.AnyEdited());
    EXPECT_FALSE(states.AnySet());
    EXPECT_TRUE(states.AllSet());
    EXPECT_TRUE(states.IsDifferent(0));
    EXPECT_FALSE(states.IsNotDifferent(0));
    EXPECT_FALSE(states.IsEdited(0));
    EXPECT_EQ(states.Get(0), kUnset);
    // Nothing to change or mark.
    states.MarkAllEdited();
    states.MarkEdited(0);
    states.Merge(0, true);
    // Had one of the calls above created a row, it would now be Edited or Equal and AnySet would
    // be true.
    EXPECT_FALSE(states.AnySet());
}

// Channels merged one after another: a difference found once stays until
// the parameter is edited, set or the array resized.
TEST(ParamEditStates, MergedChannelsKeepAFoundDifference)
{
    struct Case {
        const char* what;
        std::function<void(ParamEditStates&)> steps;
        int32_t state;
    };
    // The order of steps decides the result. Edited then differs ends as Different, while differs
    // then edited ends as Edited. An equal channel merged after an edit leaves Edited standing.
    const Case cases[] = {
        {"same, differs, same",
         [](ParamEditStates& s) {
             s.Merge(9, true);
             s.Merge(9, false);
             s.Merge(9, true);
         },
         kDifferent},
        {"same twice",
         [](ParamEditStates& s) {
             s.Merge(9, true);
             s.Merge(9, true);
         },
         kEqual},
        {"edited, then differs",
         [](ParamEditStates& s) {
             s.MarkEdited(9);
             s.Merge(9, false);
         },
         kDifferent},
        {"edited, then same",
         [](ParamEditStates& s) {
             s.MarkEdited(9);
             s.Merge(9, true);
         },
         kEdited},
        {"differs, then edited",
         [](ParamEditStates& s) {
             s.Merge(9, false);
             s.MarkEdited(9);
         },
         kEdited},
        {"differs, then set equal",
         [](ParamEditStates& s) {
             s.Merge(9, false);
             s.Set(9, ParamEditState::Equal);
         },
         kEqual},
        {"differs, then resized",
         [](ParamEditStates& s) {
             s.Merge(9, false);
             s.Resize(203);
         },
         kUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamEditStates states;
        states.Resize(203);
        c.steps(states);
        EXPECT_EQ(states.Get(9), c.state);
        // Rows 8 and 10 catch a step that reaches beyond row 9.
        EXPECT_EQ(states.Get(8), kUnset);
        EXPECT_EQ(states.Get(10), kUnset);
    }
}

TEST(ParamEditStates, ResizeStartsEveryStateUnset)
{
    ParamEditStates states;
    states.Resize(203);
    EXPECT_EQ(contents(states, 203), std::vector<int32_t>(203, kUnset));
    // Index 202 is the last of 203 rows and merely unset; index 203 is the first one missing and
    // so counts as different.
    EXPECT_FALSE(states.IsDifferent(202));
    EXPECT_TRUE(states.IsDifferent(203));
    EXPECT_FALSE(states.IsEdited(203));

    // All rows are edited first, so that a Resize which kept old states would show in the sizes
    // tried below.
    states.MarkAllEdited();
    std::vector<int32_t> edited(203, kEdited);
    edited.push_back(kUnset); // index 203 is beyond the array
    EXPECT_EQ(contents(states, 204), edited);
    EXPECT_TRUE(states.AnyEdited());

    // Larger and smaller again: the old states do not come back.
    for (uint32_t count : {300u, 5u}) {
        SCOPED_TRACE(count);
        states.Resize(count);
        EXPECT_EQ(contents(states, count), std::vector<int32_t>(count, kUnset));
        // The last row and the one after it mark the new end: 299 and 300 first, then 4 and 5.
        EXPECT_FALSE(states.IsDifferent(count - 1));
        EXPECT_TRUE(states.IsDifferent(count));
        EXPECT_FALSE(states.AnySet());
    }
    states.Resize(0);
    EXPECT_TRUE(states.AllSet());
    EXPECT_TRUE(states.IsDifferent(0));
}
