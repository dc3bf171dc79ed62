#pragma once
// The bases between the parameter template and the concrete numeric and
// yes/no parameters: how a number is shown (display precision, a frequency
// display unit, a unit conversion) and typed in, and how a boolean is worded.
// Every class here is abstract: name, default, allowed values and check stay
// to the concrete classes.

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/base/units.h"
#include "model/param/param.h"

namespace k7700
{

// Significant digits and the three flags of format_value.
struct DisplayPrecision {
    int32_t digits = 3;
    bool stripZeros = true;       // drop trailing zeros
    bool engineeringSmall = true; // exponent form below 0.001
    bool moreDecimals = false;    // one or two more decimals below 0.1
};

// Display value = stored value (Hz) x factor, shown with the unit text. The
// text belongs to whoever supplied the record (a measurement's conditions)
// and outlives the parameters; null when no unit is known.
struct FreqDisplayUnit {
    double factor = 1.0;
    const CString* text = nullptr;
};

// Plain decimal digits, "-" for a negative value, no grouping.
std::wstring decimal_text(int32_t value);
std::wstring decimal_text(uint32_t value);
std::wstring decimal_text(uint8_t value);
CString& decimal_text(CString& out, int32_t value);
CString& decimal_text(CString& out, uint32_t value);
CString& decimal_text(CString& out, uint8_t value);

// Text to number for the float bases (int, float, double); throws what the
// conversions throw.
template <class T> T parse_number_text(const CString& text);
template <> int32_t parse_number_text<int32_t>(const CString& text);
template <> float parse_number_text<float>(const CString& text);
template <> double parse_number_text<double>(const CString& text);

// Formats with the precision's digits and flags.
CString& format_with_precision(CString& out, double value, const DisplayPrecision& precision);

// Runs a text conversion; any failure becomes InvalidText of `param`.
template <class F> auto convert_text_or_invalid(const Param* param, F&& convert) -> decltype(convert())
{
    try {
        return convert();
    } catch (const Exceptions::Exception&) {
        throw Exceptions::InvalidText(param);
    } catch (const std::exception&) {
        throw Exceptions::InvalidText(param);
    }
}

// ---------------------------------------------------------------- floats

template <class T> class ParamDstFloatTempl : public ParamDstTemplate<T>
{
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, double>);

  public:
    ParamDstFloatTempl(T* destination, const DisplayPrecision& displayPrecision)
        : ParamDstTemplate<T>(destination), precision(displayPrecision)
    {
    }

    CString& ValueToText(CString& out, const T& value) const override
    {
        return format_with_precision(out, static_cast<double>(value), precision);
    }
    T TextToValue(const CString& text) const override
    {
        return convert_text_or_invalid(this, [&] { return parse_number_text<T>(text); });
    }

  protected:
    DisplayPrecision precision;
};

// Only the editor differs: no sign may be typed.
template <class T> class ParamDstUFloatTempl : public ParamDstFloatTempl<T>
{
  public:
    using ParamDstFloatTempl<T>::ParamDstFloatTempl;
    int GetInputType() const override { return PARAM_INPUT_UNSIGNED_REAL; }
};

template <class T> class ParamDstSFloatTempl : public ParamDstFloatTempl<T>
{
  public:
    using ParamDstFloatTempl<T>::ParamDstFloatTempl;
    int GetInputType() const override { return PARAM_INPUT_SIGNED_REAL; }
};

// A frequency stored in hertz, shown and typed in a display unit.
template <class T> class ParamDstFreqTempl : public ParamDstUFloatTempl<T>
{
  public:
    ParamDstFreqTempl(T* destination, const DisplayPrecision& displayPrecision,
                      const FreqDisplayUnit& displayUnit)
        : ParamDstUFloatTempl<T>(destination, displayPrecision), unit(displayUnit)
    {
    }

    CString& GetUnitText(CString& out) const override
    {
        out = unit.text != nullptr ? *unit.text : CString(L"???");
        return out;
    }
    CString& ValueToText(CString& out, const T& value) const override
    {
        return format_with_precision(out, Scaled(value), this->precision);
    }
    T TextToValue(const CString& text) const override
    {
        const T shown = ParamDstFloatTempl<T>::TextToValue(text);
        return Unscaled(shown);
    }

  protected:
    FreqDisplayUnit unit;

  private:
    // The integer form scales by the factor truncated to an integer; a factor
    // below 1 would truncate to 0 (and parsing would divide by it), so such a
    // factor leaves integer values unscaled.
    int64_t IntFactor() const
    {
        const auto f = static_cast<int64_t>(unit.factor);
        return f >= 1 ? f : 1;
    }
    double Scaled(const T& value) const
    {
        if constexpr (std::is_same_v<T, float>)
            return static_cast<double>(static_cast<float>(unit.factor) * value);
        else if constexpr (std::is_same_v<T, double>)
            return unit.factor * value;
        else
            return static_cast<double>(IntFactor() * static_cast<int64_t>(value));
    }
    T Unscaled(const T& shown) const
    {
        if constexpr (std::is_same_v<T, float>)
            return shown / static_cast<float>(unit.factor);
        else if constexpr (std::is_same_v<T, double>)
            return shown / unit.factor;
        else
            return static_cast<T>(static_cast<int64_t>(shown) / IntFactor());
    }
};

// A value stored in one unit and shown converted into another:
// shown = stored x factor + offset.
class ParamDstValueWithUnitTempl : public ParamDstUFloatTempl<float>
{
  public:
    // Units that do not convert keep factor 1 and offset 0; the shown unit's
    // text is kept either way.
    ParamDstValueWithUnitTempl(float* destination, const DisplayPrecision& displayPrecision,
                               const Unit& storedUnit, const Unit& shownUnit);

    CString& GetUnitText(CString& out) const override { return out = unitText; }
    CString& ValueToText(CString& out, const float& value) const override;
    float TextToValue(const CString& text) const override;

  protected:
    float factor = 1.0f;
    float offset = 0.0f;
    CString unitText;
};

// ---------------------------------------------------------------- booleans

class ParamDstBoolCommon : public ParamDstTemplate<bool>
{
  public:
    using ParamDstTemplate<bool>::ParamDstTemplate;
    // true, then false.
    VariableList GetAllowedValues() const override;
    void CheckTyped(const bool&) const override {}
};

// Worded "on"/"off"; the settings store keeps the built-in "on"/"off".
class ParamDstBoolOnOff : public ParamDstBoolCommon
{
  public:
    using ParamDstBoolCommon::ParamDstBoolCommon;
    CString& ValueToText(CString& out, const bool& value) const override;
    bool TextToValue(const CString& text) const override;
    CString& GetValueTextEx(CString& out) const override;
};

// Worded "yes"/"no". The settings store keeps the built-in "yes"/"no", so a
// setting survives a change of language; reading back accepts that and the
// current language's words.
class ParamDstBoolYesNo : public ParamDstBoolCommon
{
  public:
    using ParamDstBoolCommon::ParamDstBoolCommon;
    CString& ValueToText(CString& out, const bool& value) const override;
    bool TextToValue(const CString& text) const override;
    CString& GetValueTextEx(CString& out) const override;
};

// ---------------------------------------------------------------- integers

class ParamDstInt32Common : public ParamDstTemplate<int32_t>
{
  public:
    using ParamDstTemplate<int32_t>::ParamDstTemplate;
    int GetInputType() const override { return PARAM_INPUT_SIGNED_INT; }
    CString& ValueToText(CString& out, const int32_t& value) const override
    {
        return decimal_text(out, value);
    }
    int32_t TextToValue(const CString& text) const override;
};

class ParamDstUInt32Common : public ParamDstTemplate<uint32_t>
{
  public:
    using ParamDstTemplate<uint32_t>::ParamDstTemplate;
    int GetInputType() const override { return PARAM_INPUT_UNSIGNED_INT; }
    CString& ValueToText(CString& out, const uint32_t& value) const override
    {
        return decimal_text(out, value);
    }
    uint32_t TextToValue(const CString& text) const override;
};

} // namespace k7700
