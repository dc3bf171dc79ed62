// Signal component, point direction, severity type, frequency-response result
// type and autocorrelation.

#include "model/param/paramenums.h"
#include "model/param/paramwords.h"

namespace k7700
{

// ---------------------------------------------------------------- component

ParamDstComponent::ParamDstComponent(Component* destination, std::shared_ptr<ParamDstDetectType> detectParam)
    : ParamDstEnum<Component>(destination), detect(std::move(detectParam))
{
}

// Without a linked detection parameter there is nothing to depend on, so the component is shown.
bool ParamDstComponent::IsVisible() const
{
    // Read at every call: the detection may have changed since.
    return detect == nullptr || detect->GetValue() == DETECT_RMS;
}

CString& ParamDstComponent::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Component);
}

// A fixed key, independent of the display language, unlike the name from GetName.
CString& ParamDstComponent::GetKey(CString& out) const
{
    return out = L"component";
}

CString& ParamDstComponent::GetNameEx(CString& out) const
{
    return out = L"component";
}

// Serves as both the valid set for CheckTyped and the offered list, since GetOfferedValues is not
// overridden. The order here is the display order.
const std::vector<Component>& ParamDstComponent::GetValues() const
{
    static const std::vector<Component> values{COMPONENT_AC_DC, COMPONENT_AC, COMPONENT_DC};
    return values;
}

// The base indexes this list by the numeric value, so the words must follow the enumeration's
// numbers, not the order of GetValues. Inserting a word in the middle would shift the text of
// every later value.
const std::vector<const LangText*>& ParamDstComponent::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::AcDc, ParamWord::Ac, ParamWord::Dc});
    return texts;
}

// ---------------------------------------------------------------- point direction

CString& ParamDstPointDirection::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::PointDirection);
}

CString& ParamDstPointDirection::GetNameEx(CString& out) const
{
    return out = L"point direction";
}

// Removing a value here makes CheckTyped reject it, yet a record that still holds it keeps showing
// it, because GetAllowedValues appends a current value that is not offered.
const std::vector<PointDirection>& ParamDstPointDirection::GetValues() const
{
    static const std::vector<PointDirection> values{POINT_DIRECTION_RADIAL, POINT_DIRECTION_AXIAL};
    return values;
}

const std::vector<const LangText*>& ParamDstPointDirection::GetTexts() const
{
    // Built on the first call and then shared by all instances; callers receive a reference to
    // this one list.
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::PointDirectionRadial, ParamWord::PointDirectionAxial});
    return texts;
}

// ---------------------------------------------------------------- severity type (English only)

CString& ParamDstSeverityType::GetName(CString& out) const
{
    // The name comes from an English-only word rather than from the ParamWord table.
    return out = english_word(L"Severity Type").GetText();
}

CString& ParamDstSeverityType::GetNameEx(CString& out) const
{
    return out = L"severity_type";
}

const std::vector<SeverityType>& ParamDstSeverityType::GetValues() const
{
    static const std::vector<SeverityType> values{SEVERITY_ABSOLUTE, SEVERITY_BY_SPEED};
    return values;
}

const std::vector<const LangText*>& ParamDstSeverityType::GetTexts() const
{
    // The list keeps addresses, so the entries returned by english_word must live as long as this
    // static list.
    static const std::vector<const LangText*> texts{&english_word(L"absolute"), &english_word(L"by speed")};
    return texts;
}

// ---------------------------------------------------------------- frequency-response result type

CString& ParamDstFrespResult::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::FrespResultType);
}

const std::vector<FrespResult>& ParamDstFrespResult::GetValues() const
{
    static const std::vector<FrespResult> values{FRESP_RESULT_H1, FRESP_RESULT_H2, FRESP_RESULT_H3,
                                                 FRESP_RESULT_PAS};
    return values;
}

const std::vector<const LangText*>& ParamDstFrespResult::GetTexts() const
{
    // Four words cover the indices 0 to 3. A stored 4 fails the size test in ValueToText and is
    // shown as "undef" instead of reading past the end.
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::FrespResultTypeH1, ParamWord::FrespResultTypeH2,
                         ParamWord::FrespResultTypeH3, ParamWord::FrespResultTypePAS});
    return texts;
}

// ---------------------------------------------------------------- autocorrelation

CString& ParamDstAutocor::GetName(CString& out) const
{
    return out = english_word(L"Autocorrelation").GetText();
}

const std::vector<Autocorr>& ParamDstAutocor::GetValues() const
{
    static const std::vector<Autocorr> values{AUTOCORR_NONE, AUTOCORR_NORMAL, AUTOCORR_BIASED,
                                              AUTOCORR_UNBIASED};
    return values;
}

const std::vector<const LangText*>& ParamDstAutocor::GetTexts() const
{
    // Mixes the shared "no" word with English-only ones; the lookup treats them alike. When typed
    // text matches the third entry and no earlier one, TextToValue returns index 2 as the value,
    // and CheckTyped then decides whether it is valid.
    static const std::vector<const LangText*> texts{&param_word(ParamWord::No), &english_word(L"normal"),
                                                    &english_word(L"biased"), &english_word(L"unbiased")};
    return texts;
}

} // namespace k7700
