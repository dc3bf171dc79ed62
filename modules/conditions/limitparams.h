#pragma once
// The rows of the limits and alarm documents: each parameter knows its JSON
// key, value type, default, pick list, display and typed text, which values
// it accepts and which it only warns about, and how it reads itself from
// and writes itself into a JSON object. The limits dialog works through the
// virtual operations of Param only.
//
// Set validates before it stores and checks warnings after: a Warning always
// leaves the new value in the object, an Error always leaves the object as
// it was.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "core/base/exceptions.h"
#include "core/base/units.h"
#include "platform/sys/cstring.h"

namespace k7700::Ex
{

// A refused or questionable value with its message; caught as the core's
// exceptions are, so the error reporter shows the message.
class Exception : public k7700::Exceptions::Exception
{
  public:
    explicit Exception(CString message) : message_(std::move(message)) {}
    CString& GetMessage(CString& out) const override;
    const CString& Message() const { return message_; }

  private:
    CString message_;
};

// A value refused; the object is unchanged.
class Error : public Exception
{
  public:
    using Exception::Exception;
};

// A value stored, but questionable.
class Warning : public Exception
{
  public:
    using Exception::Exception;
    int GetKind() const override { return 0; }
};

// ------------------------------------------------------------ text helpers

// The key of per-item and per-index members: the decimal text.
std::string number_key(int number);
void json_set_numbered(Json::Value& object, int number, const Json::Value& value);
// A null value when absent.
Json::Value json_get_numbered(const Json::Value& object, int number);
Json::Value json_member(const Json::Value& object, const std::string& key);
void json_set_member(Json::Value& object, const std::string& key, const Json::Value& value);
// Removes the member when present and then sets `removed`.
void json_remove_member(Json::Value& object, const std::string& key, bool& removed);
// Removes object[key][inner] when both exist and then sets `removed`.
void json_remove_nested(Json::Value& object, const std::string& key, const std::string& inner, bool& removed);
// The value as unsigned; `fallback` when it is not one.
unsigned json_uint_or(const Json::Value& value, unsigned fallback);
// UTF-8 to wide text; bytes that are not UTF-8 are read as ANSI text.
CString utf8_text(const std::string& text);
// UTF-8, else the ANSI code page, else empty.
std::wstring utf8_to_wstring(const std::string& text);
// UTF-8; when that fails, each byte becomes one wide character.
std::wstring to_wide(const std::string& text);
// "???" when the text does not convert.
std::string to_utf8(const std::wstring& text);
// The number at the start of the text; 0 when it does not begin with one.
float text_to_float(const std::wstring& text);

// The display texts of keys and words; a key without an entry is shown as
// itself.
class LabelTable
{
  public:
    static CString Lookup(const std::string& key);
};

// --------------------------------------------------------------- the rows

struct UserAction {
    CString label;
    std::function<void(Json::Value&)> action;
};

class Param
{
  public:
    virtual ~Param() = default;

    virtual std::string GetKey() const = 0;
    virtual Json::Value GetDefault() const = 0;
    virtual std::vector<Json::Value> GetValues() const = 0;
    virtual CString ToText(const Json::Value& value) const = 0;
    virtual Json::Value FromText(const std::wstring& text) const = 0;
    virtual bool IsValid(const Json::Value& value) const = 0;
    // Throws Error with the reason.
    virtual void Validate(const Json::Value& value) const = 0;
    // Throws Warning with the warning text.
    virtual void CheckWarnings(const Json::Value& value) const = 0;
    virtual CString GetLabel() const;
    // The member under the key; null when absent.
    virtual Json::Value Get(const Json::Value& object) const;
    virtual void Set(Json::Value& object, const Json::Value& value) const;
    virtual void SetText(Json::Value& object, const std::wstring& text) const;
    virtual bool Equal(const Json::Value& a, const Json::Value& b) const;

    std::vector<UserAction> actions;
    bool textEntry = false; // the dialog offers a text editor besides a pick list
    CString textEntryLabel;
};

template <typename T> class ValidElement
{
  public:
    virtual ~ValidElement() = default;
    virtual bool Test(const T& value) const = 0;
};

// lower < x < upper, both strict.
template <typename T> class ValidIntervalOpenedOpened : public ValidElement<T>
{
  public:
    ValidIntervalOpenedOpened(T lower, T upper) : lower_(lower), upper_(upper) {}
    bool Test(const T& x) const override { return lower_ < x && x < upper_; }

  private:
    T lower_;
    T upper_;
};

template <typename T> class ValidValues : public ValidElement<T>
{
  public:
    explicit ValidValues(std::vector<T> values) : values_(std::move(values)) {}
    bool Test(const T& x) const override
    {
        for (const T& v : values_) {
            if (v == x)
                return true;
        }
        return false;
    }

  private:
    std::vector<T> values_;
};

// Matches a value when at least one element accepts it (no elements: none).
template <typename T> struct Validator {
    CString message;
    std::vector<std::shared_ptr<ValidElement<T>>> elements;

    bool Matches(const T& value) const
    {
        for (const auto& element : elements) {
            if (element->Test(value))
                return true;
        }
        return false;
    }
};

// How each value type reads, writes, parses and shows itself.
template <typename T> struct ValueTraits;

template <> struct ValueTraits<unsigned> {
    static bool Read(const Json::Value& value, unsigned& out);
    static Json::Value Write(const unsigned& value);
    static Json::Value Parse(const std::wstring& text);
    static CString Show(const unsigned& value);
    static constexpr bool kTyped = true;
};

template <> struct ValueTraits<float> {
    static bool Read(const Json::Value& value, float& out);
    static Json::Value Write(const float& value);
    static Json::Value Parse(const std::wstring& text);
    static CString Show(const float& value);
    static constexpr bool kTyped = true;
};

// A unit always reads (onto the default); only the acceptance rule refuses.
template <> struct ValueTraits<Unit> {
    static bool Read(const Json::Value& value, Unit& out);
    static Json::Value Write(const Unit& value);
    static Json::Value Parse(const std::wstring& text);
    static CString Show(const Unit& value);
    static constexpr bool kTyped = false;
};

template <> struct ValueTraits<std::string> {
    static bool Read(const Json::Value& value, std::string& out);
    static Json::Value Write(const std::string& value);
    static Json::Value Parse(const std::wstring& text);
    static CString Show(const std::string& value);
    static constexpr bool kTyped = true;
};

// The refusal text of a value of the wrong type or a null value.
CString invalid_value_text(const Json::Value& value);

template <typename T> class ParamTemplate : public Param
{
  public:
    using Formatter = std::function<CString(const T&)>;

    ParamTemplate(std::string key, T defaultValue, std::vector<T> allowed = {})
        : key_(std::move(key)), default_(std::move(defaultValue)), allowed_(std::move(allowed)),
          formatter_(&ValueTraits<T>::Show)
    {
    }

    std::string GetKey() const override { return key_; }
    Json::Value GetDefault() const override { return ValueTraits<T>::Write(default_); }
    std::vector<Json::Value> GetValues() const override
    {
        std::vector<Json::Value> values;
        for (const T& v : allowed_)
            values.push_back(ValueTraits<T>::Write(v));
        return values;
    }
    CString ToText(const Json::Value& value) const override
    {
        T v = default_;
        if (!ValueTraits<T>::Read(value, v))
            v = default_;
        return formatter_(v);
    }
    Json::Value FromText(const std::wstring& text) const override { return ValueTraits<T>::Parse(text); }
    bool IsValid(const Json::Value& value) const override
    {
        T v = default_;
        if (!ValueTraits<T>::Read(value, v))
            return false;
        return !accept_ || accept_->Matches(v);
    }
    void Validate(const Json::Value& value) const override
    {
        T v = default_;
        if (!ValueTraits<T>::Read(value, v))
            throw Error(invalid_value_text(value));
        if (accept_ && !accept_->Matches(v))
            throw Error(accept_->message);
    }
    void CheckWarnings(const Json::Value& value) const override
    {
        T v = default_;
        if (!warn_ || !ValueTraits<T>::Read(value, v))
            return;
        if (warn_->Matches(v))
            throw Warning(warn_->message);
    }
    bool Equal(const Json::Value& a, const Json::Value& b) const override
    {
        if (a == b)
            return true;
        T x = default_;
        T y = default_;
        return ValueTraits<T>::Read(a, x) && ValueTraits<T>::Read(b, y) && x == y;
    }

    void SetAllowed(std::vector<T> allowed) { allowed_ = std::move(allowed); }
    const std::vector<T>& Allowed() const { return allowed_; }
    void SetFormatter(Formatter formatter) { formatter_ = std::move(formatter); }
    // Replaces the rule set before.
    void SetAcceptance(std::unique_ptr<Validator<T>> rule) { accept_ = std::move(rule); }
    void SetWarning(std::unique_ptr<Validator<T>> rule) { warn_ = std::move(rule); }
    const T& Default() const { return default_; }

  protected:
    std::string key_;
    T default_;
    std::vector<T> allowed_;
    Formatter formatter_;
    std::unique_ptr<Validator<T>> accept_;
    std::unique_ptr<Validator<T>> warn_;
};

// A word of a fixed list, shown through the label table.
class ParamEnum : public ParamTemplate<std::string>
{
  public:
    ParamEnum(std::string key, std::string defaultWord, std::vector<std::string> words);
};

// One element of a JSON array, through the parameter of its elements.
class ParamInArray : public Param
{
  public:
    ParamInArray(std::shared_ptr<Param> inner, unsigned index) : inner_(std::move(inner)), index_(index) {}

    // The inner key, a blank and index + 1 ("lim_vals 3").
    std::string GetKey() const override;
    Json::Value GetDefault() const override { return inner_->GetDefault(); }
    std::vector<Json::Value> GetValues() const override { return inner_->GetValues(); }
    CString ToText(const Json::Value& value) const override { return inner_->ToText(value); }
    Json::Value FromText(const std::wstring& text) const override { return inner_->FromText(text); }
    bool IsValid(const Json::Value& value) const override { return inner_->IsValid(value); }
    void Validate(const Json::Value& value) const override { inner_->Validate(value); }
    void CheckWarnings(const Json::Value& value) const override { inner_->CheckWarnings(value); }
    // The inner label, a blank and index + 1 ("Limit Value 3").
    CString GetLabel() const override;
    Json::Value Get(const Json::Value& object) const override;
    void Set(Json::Value& object, const Json::Value& value) const override;
    bool Equal(const Json::Value& a, const Json::Value& b) const override { return inner_->Equal(a, b); }

    const Param& Inner() const { return *inner_; }
    unsigned Index() const { return index_; }

  private:
    std::shared_ptr<Param> inner_;
    unsigned index_;
};

// A command row: typing a text runs the action with the object.
class ActionOnUserEntry : public Param
{
  public:
    using Action = std::function<void(Json::Value&, const std::wstring&)>;
    ActionOnUserEntry(std::string key, Action action);

    std::string GetKey() const override { return key_; }
    Json::Value GetDefault() const override { return Json::Value(); }
    std::vector<Json::Value> GetValues() const override { return {}; }
    CString ToText(const Json::Value&) const override { return CString(); }
    Json::Value FromText(const std::wstring&) const override { return Json::Value(); }
    bool IsValid(const Json::Value&) const override { return true; }
    void Validate(const Json::Value&) const override {}
    void CheckWarnings(const Json::Value&) const override {}
    // Runs the action (an empty one throws std::bad_function_call).
    void SetText(Json::Value& object, const std::wstring& text) const override;

  private:
    std::string key_;
    Action action_;
};

// ------------------------------------------------------------ the members

class ParamLimitsType : public ParamEnum
{
  public:
    ParamLimitsType();
};

class ParamBrenkLimitsCoef : public ParamTemplate<float>
{
  public:
    ParamBrenkLimitsCoef();
};

class ParamMachineGroup : public ParamTemplate<unsigned>
{
  public:
    ParamMachineGroup();
    // "mach_grp" of the limits as unsigned; throws Error when missing or
    // not a number.
    static unsigned Read(const Json::Value& limits);
};

class ParamMachineFoundation : public ParamEnum
{
  public:
    ParamMachineFoundation();
    // 0 for "rigid", 1 for "flexible"; throws Error otherwise.
    static unsigned ReadIndex(const Json::Value& limits);
};

class ParamLimUnit : public ParamTemplate<Unit>
{
  public:
    ParamLimUnit();
};

class ParamLimVal : public ParamTemplate<float>
{
  public:
    ParamLimVal();
};

// The alarm id of a band: the ids of the alarm list in ascending severity,
// shown by name.
class ParamAlarm : public ParamTemplate<unsigned>
{
  public:
    explicit ParamAlarm(const Json::Value& alarms);
};

class ParamId : public ParamTemplate<unsigned>
{
  public:
    ParamId();
};

class ParamSeverity : public ParamTemplate<unsigned>
{
  public:
    ParamSeverity();
};

class ParamColor : public ParamTemplate<std::string>
{
  public:
    ParamColor();
};

class ParamName : public ParamTemplate<std::string>
{
  public:
    ParamName();
};

} // namespace k7700::Ex

namespace k7700
{

// An alarm entry of a project's alarm list, written member by member
// through the rows of its four keys: "id", "severity", "color", "name".
Json::Value make_alarm_entry(unsigned id, unsigned severity, const std::string& colour,
                             const std::string& name);
// The built-in alarm list, used where a project has none: Ok, Warning,
// Alert and Danger with ids and severities 1 to 4 (colours in COLORREF
// byte order: "#009900" green, "#0000FF" red).
Json::Value default_alarm_list();

} // namespace k7700
