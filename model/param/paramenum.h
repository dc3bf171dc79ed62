#pragma once
// The bases of every enumerated parameter: a choice from a short fixed list.
// ParamDstEnum keeps one language text per value in a vector indexed by the
// value; ParamDstEnum2 formats each value itself; ParamDstEnum3 keeps a map
// from value to text. A concrete class supplies its name, default and static
// lists. The settings store keeps an enumeration as its decimal number, so a
// stored setting does not depend on the language.

#include <algorithm>
#include <cstdint>
#include <map>
#include <type_traits>
#include <vector>

#include "core/base/langtext.h"
#include "model/param/param.h"

namespace k7700
{

// The shared "undef" text of values without one.
const LangText& enum_undef_word();
// The entry's current text (translate) or built-in text; "undef" for null.
CString& enum_entry_text(CString& out, const LangText* entry, bool translate);
// An enumeration's number in the settings store: decimal digits of the value
// read as unsigned.
CString& enum_settings_text(CString& out, int32_t value);
// The number back: base-10, 0 to 4294967295, leading blanks and a sign
// accepted, text after the digits ignored; otherwise TextConversionError.
// The result is the number's 32 bits.
int32_t enum_settings_number(const CString& text);

// The operations shared by the three bases.
template <class E> class ParamDstEnumCommon : public ParamDstTemplate<E>
{
    static_assert(std::is_enum_v<E> && sizeof(E) == 4, "enumerations are stored as 32 bits");

  public:
    using ParamDstTemplate<E>::ParamDstTemplate;

    // Every valid value.
    virtual const std::vector<E>& GetValues() const = 0;

    void CheckTyped(const E& value) const override
    {
        const std::vector<E>& values = GetValues();
        if (std::find(values.begin(), values.end(), value) == values.end())
            throw Exceptions::InvalidValue(this);
    }
    CString& GetValueTextEx(CString& out) const override
    {
        return enum_settings_text(out, static_cast<int32_t>(*this->dst));
    }
    void SetTextEx2(const CString& text) override
    {
        this->SetTyped(static_cast<E>(enum_settings_number(text)));
    }
};

template <class E> class ParamDstEnum : public ParamDstEnumCommon<E>
{
  public:
    using ParamDstEnumCommon<E>::ParamDstEnumCommon;

    // The values offered for selection, in display order; a value may be
    // valid without being offered.
    virtual const std::vector<E>& GetOfferedValues() const { return this->GetValues(); }
    // One entry per value, indexed by the value.
    virtual const std::vector<const LangText*>& GetTexts() const = 0;

    // The offered values, then the current value when it is not offered (a
    // value read from an older record stays visible and selected).
    VariableList GetAllowedValues() const override
    {
        const std::vector<E>& offered = GetOfferedValues();
        VariableList list = make_variables<E>(offered.begin(), offered.end(), false);
        if (std::find(offered.begin(), offered.end(), *this->dst) == offered.end())
            list.push_back(std::make_shared<VariableTemplate<E>>(*this->dst));
        return list;
    }
    CString& ValueToText(CString& out, const E& value) const override
    {
        const std::vector<const LangText*>& texts = GetTexts();
        const auto index = static_cast<uint32_t>(value);
        const LangText* entry = index < texts.size() ? texts[index] : nullptr;
        return enum_entry_text(out, entry, this->translate);
    }
    // The index of the first entry that matches (current or built-in text);
    // whether it is valid is decided by the following check.
    E TextToValue(const CString& text) const override
    {
        const std::vector<const LangText*>& texts = GetTexts();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] != nullptr && texts[i]->Matches(text))
                return static_cast<E>(i);
        }
        throw Exceptions::InvalidText(this);
    }
};

// Values that the concrete class words itself (ValueToText).
template <class E> class ParamDstEnum2 : public ParamDstEnumCommon<E>
{
  public:
    using ParamDstEnumCommon<E>::ParamDstEnumCommon;

    VariableList GetAllowedValues() const override
    {
        const std::vector<E>& values = this->GetValues();
        return make_variables<E>(values.begin(), values.end(), false);
    }
    // The first value whose own text equals the text exactly.
    E TextToValue(const CString& text) const override
    {
        CString formatted;
        for (const E value : this->GetValues()) {
            if (this->ValueToText(formatted, value) == text)
                return value;
        }
        throw Exceptions::InvalidText(this);
    }
};

// Texts in a map from value to entry.
template <class E> class ParamDstEnum3 : public ParamDstEnumCommon<E>
{
  public:
    using ParamDstEnumCommon<E>::ParamDstEnumCommon;

    virtual const std::map<E, const LangText*>& GetTexts() const = 0;

    VariableList GetAllowedValues() const override
    {
        const std::vector<E>& values = this->GetValues();
        return make_variables<E>(values.begin(), values.end(), false);
    }
    CString& ValueToText(CString& out, const E& value) const override
    {
        const std::map<E, const LangText*>& texts = GetTexts();
        const auto found = texts.find(value);
        return enum_entry_text(out, found != texts.end() ? found->second : nullptr, this->translate);
    }
    // In ascending order of value.
    E TextToValue(const CString& text) const override
    {
        for (const auto& [value, entry] : GetTexts()) {
            if (entry != nullptr && entry->Matches(text))
                return value;
        }
        throw Exceptions::InvalidText(this);
    }
};

} // namespace k7700
