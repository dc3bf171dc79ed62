#pragma once
// The objects thrown when a parameter value or a text fails validation, or
// when a text is not a number. Each builds its message in the current
// language when asked (GetMessage), from the language entries below. User
// interface code catches them by reference to Exception and shows the message
// in a box captioned "Error" (GetKind 1) or "Warning" (GetKind 0).

#include <array>
#include <cstdint>

#include "core/base/langtext.h"
#include "platform/sys/cstring.h"

namespace k7700
{

class Param;

// The parameter's display name (its GetName); defined with the parameter
// interface, which the parameter exceptions need for their messages.
CString& param_display_name(const Param& param, CString& out);

namespace Exceptions
{

class Exception
{
  public:
    virtual ~Exception() = default;
    // 1 for an error, 0 for a warning.
    virtual int GetKind() const { return 1; }
    // Fills `out` with the message and returns it.
    virtual CString& GetMessage(CString& out) const = 0;
};

// A ready message, shown as a warning.
class Text : public Exception
{
  public:
    Text(const CString& message, int32_t code) : message_(message), code_(code) {}
    int GetKind() const override { return 0; }
    CString& GetMessage(CString& out) const override;
    int32_t GetCode() const { return code_; }

  private:
    CString message_;
    int32_t code_;
};

// A parameter that failed; the parameter outlives the exception, which is
// caught within the call that started the check. Message: name, ": ", text.
class ParamException : public Exception
{
  public:
    explicit ParamException(const Param* param) : param_(param) {}
    const Param* GetParam() const { return param_; }

  protected:
    CString& BuildMessage(CString& out, const LangText& entry) const;

  private:
    const Param* param_;
};

class IncompatibleValue : public ParamException
{
  public:
    using ParamException::ParamException;
    CString& GetMessage(CString& out) const override;
};

class InvalidText : public ParamException
{
  public:
    using ParamException::ParamException;
    CString& GetMessage(CString& out) const override;
};

class InvalidValue : public ParamException
{
  public:
    using ParamException::ParamException;
    CString& GetMessage(CString& out) const override;
};

class UnknownConstrain : public ParamException
{
  public:
    using ParamException::ParamException;
    CString& GetMessage(CString& out) const override;
};

// A value beyond a limit. The thrower words the limit with the parameter's
// own value-to-text, so it reads with the parameter's precision. Message:
// name, ": ", text, " ", limit text; empty for a parameter without a name.
class LimitExcess : public ParamException
{
  public:
    LimitExcess(const Param* param, const CString& limit) : ParamException(param), limit_(limit) {}
    const CString& GetLimitText() const { return limit_; }

  private:
    CString limit_;
};

class MustBeGreater : public LimitExcess
{
  public:
    using LimitExcess::LimitExcess;
    CString& GetMessage(CString& out) const override;
};

class MustBeGreaterOrEq : public LimitExcess
{
  public:
    using LimitExcess::LimitExcess;
    CString& GetMessage(CString& out) const override;
};

class MustBeLess : public LimitExcess
{
  public:
    using LimitExcess::LimitExcess;
    CString& GetMessage(CString& out) const override;
};

class MustBeLessOrEq : public LimitExcess
{
  public:
    using LimitExcess::LimitExcess;
    CString& GetMessage(CString& out) const override;
};

class ChannelsNotDifferent : public Exception
{
  public:
    CString& GetMessage(CString& out) const override;
};

class ChannelsNotOnSameBoard : public Exception
{
  public:
    CString& GetMessage(CString& out) const override;
};

// A text that does not convert to a number. No parameter, no name.
class TextConversionError : public Exception
{
  public:
    CString& GetMessage(CString& out) const override;
};

// The language entries of the messages (section "Messages").
LangText& entry_unknown_constrain();
LangText& entry_incompatible_value();
LangText& entry_invalid_value();
LangText& entry_invalid_text(); // also TextConversionError
LangText& entry_must_be_greater();
LangText& entry_must_be_less();
LangText& entry_must_be_greater_or_eq();
LangText& entry_must_be_less_or_eq();
LangText& entry_must_be_not_eq(); // no exception of its own
LangText& entry_channels_must_be_different();
LangText& entry_channels_must_be_on_same_board();

struct MessageEntry {
    const wchar_t* key;
    LangText* entry;
};
// Key and entry in the order the language store registers them (after the
// section's "Error" and "Warning").
const std::array<MessageEntry, 11>& message_entries();

} // namespace Exceptions
} // namespace k7700
