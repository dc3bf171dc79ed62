#pragma once
// The type-erased values through which parameters and the dialogs exchange
// choices: a Variable is one entry of a parameter's list of allowed values.
// A VariableTemplate holds one value of a parameter's own value type; a
// VariableUser stands for "the user types a value"; a VariableTimeUnit is the
// minutes/seconds choice offered by duration parameters.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/sys/cstring.h"

namespace k7700
{

class Variable
{
  public:
    virtual ~Variable() = default;
    virtual bool IsUser() const { return false; }
    // The text of the user-value entry ("user" in the current language).
    virtual CString& GetText(CString& out) const;
};

template <class T> class VariableTemplate : public Variable
{
  public:
    explicit VariableTemplate(const T& v) : value(v) {}
    T value;
};

class VariableUser : public Variable
{
  public:
    bool IsUser() const override { return true; }
};

// Kind 0 minutes, 1 seconds. The duration parameters store minutes and show
// the value in the chosen unit.
class VariableTimeUnit : public VariableUser
{
  public:
    explicit VariableTimeUnit(int kind) : kind_(kind) {}
    // "minutes" or "seconds" in the current language; "user" for another kind.
    CString& GetText(CString& out) const override;
    int GetKind() const { return kind_; }
    // Minutes into this unit, and back.
    float FromMinutes(float minutes) const { return kind_ == 1 ? minutes * 60.0f : minutes; }
    float ToMinutes(float value) const { return kind_ == 1 ? value / 60.0f : value; }

  private:
    int kind_;
};

// Allowed-value lists: the receiver owns the list and its entries.
using VariableList = std::vector<std::shared_ptr<Variable>>;

// The variable as a value of T, or null when it holds something else.
template <class T> const T* variable_value(const Variable& variable)
{
    const auto* typed = dynamic_cast<const VariableTemplate<T>*>(&variable);
    return typed != nullptr ? &typed->value : nullptr;
}

// One VariableTemplate of T per element of [first, last), the element
// converted to T, then the user entry when `withUser`.
template <class T, class It> VariableList make_variables(It first, It last, bool withUser)
{
    VariableList list;
    for (; first != last; ++first)
        list.push_back(std::make_shared<VariableTemplate<T>>(static_cast<T>(*first)));
    if (withUser)
        list.push_back(std::make_shared<VariableUser>());
    return list;
}

// One entry per integer from lowest to highest, both included; empty when
// highest < lowest. Counts in a wider type, so highest may be the type's
// largest value.
template <class T> VariableList make_variable_range(T lowest, T highest)
{
    static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint32_t>,
                  "ranges exist for channel numbers and unsigned counts");
    VariableList list;
    for (uint64_t v = lowest; v <= highest; ++v)
        list.push_back(std::make_shared<VariableTemplate<T>>(static_cast<T>(v)));
    return list;
}

} // namespace k7700
