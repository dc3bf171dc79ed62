#pragma once
// A measurement parameter: the knowledge about one field of a record that
// belongs to someone else (a measurement's settings, the graph properties).
// The parameter names the field, offers its allowed values, checks, converts
// and stores what the user chooses or types, and tells linked parameters of
// every change. It never owns the field; the record must outlive it.
//
// Param is the type-erased interface the dialogs and the settings store use;
// ParamDstTemplate<T> implements it over a field of type T and runs the one
// change protocol (SetTyped): check, ask the mayChange callbacks, store, tell
// the changed callbacks.

#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/units.h"
#include "core/io/packed.h"
#include "core/io/stream.h"
#include "model/param/ordersparam.h"
#include "model/param/paramvalue.h"
#include "platform/sys/cstring.h"

namespace k7700
{

// Input-type codes of GetInputType: which editor a dialog row uses.
enum ParamInputType : int {
    PARAM_INPUT_LIST = 0, // a choice from GetAllowedValues
    PARAM_INPUT_SIGNED_REAL = 1,
    PARAM_INPUT_SIGNED_INT = 2,
    PARAM_INPUT_UNSIGNED_REAL = 3,
    PARAM_INPUT_UNSIGNED_INT = 4,
    PARAM_INPUT_DURATION = 5, // seconds shown and typed as hours:minutes[:seconds]
};

class Param;
using ParamList = std::vector<std::shared_ptr<Param>>;

class Param
{
  public:
    Param() = default;
    // A parameter is bound to one field and may be linked to by others;
    // copying it would duplicate those links.
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;
    virtual ~Param() = default;

    virtual bool IsVisible() const = 0;
    // Never throws.
    virtual bool IsValid(const Variable& value) const = 0;
    virtual bool IsEditable() const = 0;
    virtual int GetInputType() const = 0;
    // The display name.
    virtual CString& GetName(CString& out) const = 0;
    // The title of the text entry when `choice` is picked.
    virtual CString& GetTitle(CString& out, const Variable& choice) const = 0;
    virtual CString& GetInfoText(CString& out) const = 0;
    virtual CString& GetValueText(CString& out) const = 0;
    virtual CString& GetUnitText(CString& out) const = 0;
    // Rows shown under this one (indented).
    virtual ParamList GetSubParams() const = 0;
    // Text typed while `choice` was picked.
    virtual void SetTextEx(const CString& text, const Variable& choice) = 0;
    // Short language-independent identifier by which lists are searched.
    virtual CString& GetKey(CString& out) const = 0;
    virtual bool IsApplicable() const = 0;
    // Throw a k7700::Exceptions object for a value that is not allowed.
    virtual void Check(const Variable& value) const = 0;
    virtual void CheckCurrent() const = 0;
    // Replaces an invalid current value by a corrected one; never throws.
    virtual void Repair() = 0;
    virtual void Set(const Variable& value) = 0;
    virtual void SetDefault() = 0;
    // Never throws.
    virtual bool Equals(const Variable& value) const = 0;
    virtual bool EqualsEx(const Variable& choice) const = 0;
    virtual CString& GetValueTextOf(CString& out, const Variable& value) const = 0;
    virtual void SetText(const CString& text) = 0;
    virtual VariableList GetAllowedValues() const = 0;
    // The settings store's key and value text, and the way back.
    virtual CString& GetNameEx(CString& out) const = 0;
    virtual CString& GetValueTextEx(CString& out) const = 0;
    virtual void SetTextEx2(const CString& text) = 0;
    // The raw bytes of the current value; no header, no size.
    virtual bool Save(Stream& stream) const = 0;
    // Straight into the field; no check, no callback.
    virtual bool Load(Stream& stream) = 0;
    // The field the parameter edits; null for one that edits no field of
    // its own.
    virtual const void* GetField() const { return nullptr; }
};

// The display name of a parameter (GetName); the exceptions word their
// messages with it.
CString& param_display_name(const Param& param, CString& out);

// How a value type is compared, saved and loaded by the parameters.
// Numbers and enumerations: their own bytes, little-endian.
template <class T> struct ParamValueTraits {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "no stored form for this value type");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                  "1, 2, 4 or 8 stored bytes");
    static_assert(std::endian::native == std::endian::little, "stored forms are little-endian");

    // IEEE equality for floating point: a NaN equals nothing.
    static bool Equal(const T& a, const T& b) { return a == b; }
    static bool Save(Stream& stream, const T& value) { return stream.Write(&value, sizeof(T)); }
    static bool Load(Stream& stream, T& value)
    {
        T read{};
        if (!stream.Read(&read, sizeof(T)))
            return false;
        value = read;
        return true;
    }
};

// One byte; a stored byte above 1 reads as true (older writers stored it).
template <> struct ParamValueTraits<bool> {
    static bool Equal(bool a, bool b) { return a == b; }
    static bool Save(Stream& stream, const bool& value);
    static bool Load(Stream& stream, bool& value);
};

// The whole 36-byte unit record: size word, id, prefix, 20 name bytes, code
// page.
template <> struct ParamValueTraits<Unit> {
    static bool Equal(const Unit& a, const Unit& b) { return a == b; }
    static bool Save(Stream& stream, const Unit& value);
    static bool Load(Stream& stream, Unit& value);
};

// The whole 8-byte orders record: size word, flag, count and two padding
// bytes, which are written as zero whatever memory holds.
template <> struct ParamValueTraits<OrdersParam> {
    static bool Equal(const OrdersParam& a, const OrdersParam& b) { return a == b; }
    static bool Save(Stream& stream, const OrdersParam& value);
    static bool Load(Stream& stream, OrdersParam& value);
};

template <class T> class ParamDstTemplate : public Param
{
  public:
    using ValueType = T;
    // (new value, old value); false from a mayChange callback vetoes.
    using Callback = std::function<bool(const T&, const T&)>;

    explicit ParamDstTemplate(T* destination) : dst(destination) {}

    bool IsVisible() const override { return true; }
    bool IsValid(const Variable& value) const override;
    bool IsEditable() const override { return true; }
    int GetInputType() const override { return PARAM_INPUT_LIST; }
    CString& GetTitle(CString& out, const Variable&) const override { return GetName(out); }
    CString& GetInfoText(CString& out) const override { return out = CString(); }
    CString& GetValueText(CString& out) const override { return ValueToText(out, Value()); }
    CString& GetUnitText(CString& out) const override { return out = CString(); }
    ParamList GetSubParams() const override { return {}; }
    void SetTextEx(const CString& text, const Variable&) override { SetText(text); }
    CString& GetKey(CString& out) const override { return out = CString(); }
    bool IsApplicable() const override { return true; }
    void Check(const Variable& value) const override;
    void CheckCurrent() const override { CheckTyped(Value()); }
    void Repair() override;
    void Set(const Variable& value) override;
    void SetDefault() override { SetTyped(GetDefault()); }
    bool Equals(const Variable& value) const override;
    bool EqualsEx(const Variable& choice) const override { return Equals(choice); }
    CString& GetValueTextOf(CString& out, const Variable& value) const override;
    void SetText(const CString& text) override { SetTyped(TextToValue(text)); }
    CString& GetNameEx(CString& out) const override { return GetName(out); }
    CString& GetValueTextEx(CString& out) const override { return GetValueText(out); }
    void SetTextEx2(const CString& text) override { SetText(text); }
    bool Save(Stream& stream) const override { return ParamValueTraits<T>::Save(stream, Value()); }
    const void* GetField() const override { return dst; }
    bool Load(Stream& stream) override
    {
        T value = Value();
        const bool loaded = ParamValueTraits<T>::Load(stream, value);
        Put(value);
        return loaded;
    }

    // CheckTyped without throwing.
    virtual bool IsValidTyped(const T& value) const;
    virtual T GetDefault() const = 0;
    // What Repair stores in place of an invalid value.
    virtual T GetCorrected(const T&) const { return GetDefault(); }
    virtual CString& ValueToText(CString& out, const T& value) const = 0;
    // Throws for a text that gives no T.
    virtual T TextToValue(const CString& text) const = 0;
    // Returns for an allowed value, throws otherwise.
    virtual void CheckTyped(const T& value) const = 0;
    virtual bool AcceptsUserValue() const { return true; }
    // The one way the value changes; see the protocol at the top.
    virtual void SetTyped(const T& value);
    virtual bool EqualsTyped(const T& value) const { return ParamValueTraits<T>::Equal(Value(), value); }

    // Callbacks run in the order they were added and stay for the
    // parameter's life.
    void AddMayChangeCallback(Callback callback) { mayChange.push_back({std::move(callback), {}, false}); }
    void AddChangedCallback(Callback callback) { changed.push_back({std::move(callback), {}, false}); }
    // A callback into another object that may go first (a linked parameter):
    // it runs only while `guard` is alive, so this parameter never calls into
    // a destroyed one. A parameter's own guard is its LifeToken.
    void AddMayChangeCallback(Callback callback, std::weak_ptr<const void> guard)
    {
        mayChange.push_back({std::move(callback), std::move(guard), true});
    }
    void AddChangedCallback(Callback callback, std::weak_ptr<const void> guard)
    {
        changed.push_back({std::move(callback), std::move(guard), true});
    }

    // Expires when this parameter is destroyed.
    std::weak_ptr<const void> LifeToken() const { return life_; }

    // The field often lies in a packed record, at any byte place: it is
    // read and written as a copy, never through a reference of type T.
    T GetValue() const { return Value(); }
    T Value() const
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            return packed::load<T>(dst);
        else
            return *dst;
    }
    void Put(const T& value)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            packed::store(dst, value);
        else
            *dst = value;
    }
    T* GetDestination() const { return dst; }
    void SetTranslate(bool on) { translate = on; }
    bool GetTranslate() const { return translate; }

  protected:
    struct Registered {
        Callback callback;
        std::weak_ptr<const void> guard;
        bool guarded; // false: runs always (the record's own callbacks)
    };

    // True: value texts from language entries are the current-language
    // texts; false: their built-in English.
    bool translate = true;
    std::vector<Registered> mayChange;
    std::vector<Registered> changed;
    T* dst;

  private:
    // Runs one registered callback; a guarded one whose guard has expired is
    // skipped and counts as consent.
    static bool Run(const Registered& entry, const T& value, const T& old);

    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

// ------------------------------------------------------------ template code

template <class T> bool ParamDstTemplate<T>::Run(const Registered& entry, const T& value, const T& old)
{
    if (!entry.guarded)
        return entry.callback(value, old); // an empty callback throws bad_function_call
    const std::shared_ptr<const void> alive = entry.guard.lock();
    if (!alive)
        return true;
    return entry.callback(value, old);
}

template <class T> void ParamDstTemplate<T>::SetTyped(const T& value)
{
    // Copies: a callback may change the field or the argument's source.
    const T v = value;
    const T old = Value();
    if (EqualsTyped(v))
        return;
    CheckTyped(v);
    // By index, each entry copied: a callback may add callbacks.
    for (std::size_t i = 0; i < mayChange.size(); ++i) {
        const Registered entry = mayChange[i];
        if (!Run(entry, v, old))
            return;
    }
    Put(v);
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const Registered entry = changed[i];
        Run(entry, v, old);
    }
}

template <class T> bool ParamDstTemplate<T>::IsValidTyped(const T& value) const
{
    try {
        CheckTyped(value);
        return true;
    } catch (const Exceptions::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

template <class T> bool ParamDstTemplate<T>::IsValid(const Variable& value) const
{
    try {
        if (value.IsUser())
            return AcceptsUserValue();
        const T* typed = variable_value<T>(value);
        return typed != nullptr && IsValidTyped(*typed);
    } catch (const Exceptions::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

template <class T> void ParamDstTemplate<T>::Check(const Variable& value) const
{
    const T* typed = variable_value<T>(value);
    if (typed == nullptr)
        throw Exceptions::IncompatibleValue(this);
    CheckTyped(*typed);
}

template <class T> void ParamDstTemplate<T>::Repair()
{
    // Never throws: a value that cannot be corrected stays as it is.
    try {
        CheckTyped(Value());
        return;
    } catch (const Exceptions::Exception&) {
    } catch (const std::exception&) {
    }
    try {
        SetTyped(GetCorrected(Value()));
    } catch (const Exceptions::Exception&) {
    } catch (const std::exception&) {
    }
}

template <class T> void ParamDstTemplate<T>::Set(const Variable& value)
{
    const T* typed = variable_value<T>(value);
    if (typed == nullptr)
        throw Exceptions::IncompatibleValue(this);
    SetTyped(*typed);
}

template <class T> bool ParamDstTemplate<T>::Equals(const Variable& value) const
{
    try {
        const T* typed = variable_value<T>(value);
        return typed != nullptr && EqualsTyped(*typed);
    } catch (const Exceptions::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

template <class T> CString& ParamDstTemplate<T>::GetValueTextOf(CString& out, const Variable& value) const
{
    if (value.IsUser())
        return value.GetText(out);
    const T* typed = variable_value<T>(value);
    if (typed == nullptr)
        throw Exceptions::IncompatibleValue(this);
    return ValueToText(out, *typed);
}

} // namespace k7700
