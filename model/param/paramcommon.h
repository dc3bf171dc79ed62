#pragma once
// Small pieces shared by the numeric parameters: the allowed-value list that
// holds only the user's entry, and a list of fixed values optionally followed
// by it.

#include <memory>
#include <vector>

#include "model/param/paramvalue.h"

namespace k7700
{

// The value is always typed in.
inline VariableList user_entry_only()
{
    VariableList list;
    list.push_back(std::make_shared<VariableUser>());
    return list;
}

// One entry per element of `values` (converted to T), in order, then the
// user entry when `withUser`.
template <class T, class Container> VariableList values_list(const Container& values, bool withUser)
{
    return make_variables<T>(std::begin(values), std::end(values), withUser);
}

} // namespace k7700
