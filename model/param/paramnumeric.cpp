/*
 * Converts parameter values to display text and back for numbers, values with a unit, and
 * booleans. ValueToText and TextToValue form a pair in each class, so a change to one usually
 * needs the matching change in the other. Booleans have a third form, GetValueTextEx, which writes
 * a word's key for the settings store instead of its text in the current language. Text that
 * cannot be read ends as InvalidText carrying the parameter, either thrown directly or through
 * convert_text_or_invalid.
 */
#include "model/param/paramnumeric.h"

#include <array>
#include <charconv>

#include "core/base/textconv.h"
#include "core/base/unitconv.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

template <class I> std::wstring integer_text(I value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters, so 16 are enough and the error
    // code of to_chars needs no test.
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::wstring(digits.data(), result.ptr);
}

const CString& word_text(ParamWord word)
{
    return param_word(word).GetText();
}

bool matches(ParamWord word, const CString& text)
{
    return param_word(word).Matches(text);
}

} // namespace

std::wstring decimal_text(int32_t value)
{
    return integer_text(value);
}

std::wstring decimal_text(uint32_t value)
{
    return integer_text(value);
}

std::wstring decimal_text(uint8_t value)
{
    return integer_text(static_cast<unsigned>(value));
}

CString& decimal_text(CString& out, int32_t value)
{
    return out = decimal_text(value);
}

CString& decimal_text(CString& out, uint32_t value)
{
    return out = decimal_text(value);
}

CString& decimal_text(CString& out, uint8_t value)
{
    return out = decimal_text(value);
}

// Exceptions pass through these specialisations; ParamDstFloatTempl::TextToValue is what turns
// them into InvalidText.
template <> int32_t parse_number_text<int32_t>(const CString& text)
{
    return cstring_to_int(text);
}

template <> float parse_number_text<float>(const CString& text)
{
    return text_to_float(text);
}

template <> double parse_number_text<double>(const CString& text)
{
    return cstring_to_double(text);
}

CString& format_with_precision(CString& out, double value, const DisplayPrecision& precision)
{
    format_value(out, value, precision.digits, precision.stripZeros, precision.engineeringSmall,
                 precision.moreDecimals);
    return out;
}

// ---------------------------------------------------------------- value with unit

ParamDstValueWithUnitTempl::ParamDstValueWithUnitTempl(float* destination,
                                                       const DisplayPrecision& displayPrecision,
                                                       const Unit& storedUnit, const Unit& shownUnit)
    : ParamDstUFloatTempl<float>(destination, displayPrecision), unitText(shownUnit.ToCString())
{
    double f = 1.0;
    double o = 0.0;
    // When the units do not convert, the members keep their initial 1 and 0, and the number is
    // shown as stored under the shown unit's text.
    if (unit_conversion(&storedUnit, &shownUnit, f, o)) {
        factor = static_cast<float>(f);
        offset = static_cast<float>(o);
    }
}

CString& ParamDstValueWithUnitTempl::ValueToText(CString& out, const float& value) const
{
    // With factor 1.8 and offset 32, a stored 100 is shown as 212.
    return format_with_precision(out, static_cast<double>(value * factor + offset), precision);
}

float ParamDstValueWithUnitTempl::TextToValue(const CString& text) const
{
    // The qualified call parses the number without any unit conversion and already reports bad
    // text as InvalidText; an unqualified call would recurse into this override.
    const float shown = ParamDstUFloatTempl<float>::TextToValue(text);
    // Undoes ValueToText in reverse order, offset first: a typed 212 gives (212 - 32) / 1.8 = 100.
    return (shown - offset) / factor;
}

// ---------------------------------------------------------------- booleans

VariableList ParamDstBoolCommon::GetAllowedValues() const
{
    static const std::array<bool, 2> values{true, false};
    return make_variables<bool>(values.begin(), values.end(), false);
}

CString& ParamDstBoolOnOff::ValueToText(CString& out, const bool& value) const
{
    return out = word_text(value ? ParamWord::On : ParamWord::Off);
}

bool ParamDstBoolOnOff::TextToValue(const CString& text) const
{
    // The first match wins. The keys written by GetValueTextEx come first, so a stored setting is
    // recognised before any word of the current language is considered.
    if (text == param_word(ParamWord::On).GetKey())
        return true;
    if (text == param_word(ParamWord::Off).GetKey())
        return false;
    if (text == L"true")
        return true;
    if (text == L"false")
        return false;
    if (matches(ParamWord::On, text))
        return true;
    if (matches(ParamWord::Off, text))
        return false;
    // Yes and no are accepted as well, but only after the on/off words, which therefore win if a
    // language uses the same text for both.
    if (matches(ParamWord::Yes, text))
        return true;
    if (matches(ParamWord::No, text))
        return false;
    throw Exceptions::InvalidText(this);
}

CString& ParamDstBoolOnOff::GetValueTextEx(CString& out) const
{
    // Reads the stored value through dst and returns the key, the same string that TextToValue
    // compares first.
    return out = param_word(*dst ? ParamWord::On : ParamWord::Off).GetKey();
}

CString& ParamDstBoolYesNo::ValueToText(CString& out, const bool& value) const
{
    return out = word_text(value ? ParamWord::Yes : ParamWord::No);
}

bool ParamDstBoolYesNo::TextToValue(const CString& text) const
{
    // Here the yes/no words are tried before on/off, the reverse of ParamDstBoolOnOff, so each
    // class prefers its own wording.
    if (matches(ParamWord::Yes, text))
        return true;
    if (matches(ParamWord::No, text))
        return false;
    if (matches(ParamWord::On, text))
        return true;
    if (matches(ParamWord::Off, text))
        return false;
    if (text == L"true")
        return true;
    if (text == L"false")
        return false;
    // Empty or unknown text is refused and never falls back to false.
    throw Exceptions::InvalidText(this);
}

CString& ParamDstBoolYesNo::GetValueTextEx(CString& out) const
{
    return out = param_word(*dst ? ParamWord::Yes : ParamWord::No).GetKey();
}

// ---------------------------------------------------------------- integers

int32_t ParamDstInt32Common::TextToValue(const CString& text) const
{
    // The lambda delays the conversion until it runs inside the helper's try block; called
    // directly as an argument, it would throw past the translation to InvalidText.
    return convert_text_or_invalid(this, [&] { return cstring_to_int(text); });
}

uint32_t ParamDstUInt32Common::TextToValue(const CString& text) const
{
    return convert_text_or_invalid(this, [&] { return text_to_uint(text); });
}

} // namespace k7700
