// The messages of the parameter exceptions. They ask the parameter for its
// display name (param_display_name, defined with the parameter interface), so
// they are kept apart from the exceptions that need no parameter.

#include "core/base/exceptions.h"
#include "text/checkmessages.h"

namespace k7700::Exceptions
{

CString& ParamException::BuildMessage(CString& out, const LangText& entry) const
{
    CString name;
    if (param_ != nullptr)
        param_display_name(*param_, name);
    out = name + L": " + entry.GetText();
    return out;
}

CString& IncompatibleValue::GetMessage(CString& out) const
{
    return BuildMessage(out, entry_incompatible_value());
}

CString& InvalidText::GetMessage(CString& out) const
{
    return BuildMessage(out, entry_invalid_text());
}

// The four limit messages and "invalid value" are the check messages of the
// language texts: empty for a parameter without a name.
namespace
{

CString display_name(const Param* param)
{
    CString name;
    if (param != nullptr)
        param_display_name(*param, name);
    return name;
}

} // namespace

CString& InvalidValue::GetMessage(CString& out) const
{
    InvalidValueText(out, display_name(GetParam()), L"");
    return out;
}

CString& UnknownConstrain::GetMessage(CString& out) const
{
    return BuildMessage(out, entry_unknown_constrain());
}

CString& MustBeGreater::GetMessage(CString& out) const
{
    MustBeGreaterText(out, display_name(GetParam()), L"", GetLimitText());
    return out;
}

CString& MustBeGreaterOrEq::GetMessage(CString& out) const
{
    MustBeGreaterOrEqText(out, display_name(GetParam()), L"", GetLimitText());
    return out;
}

CString& MustBeLess::GetMessage(CString& out) const
{
    MustBeLessText(out, display_name(GetParam()), L"", GetLimitText());
    return out;
}

CString& MustBeLessOrEq::GetMessage(CString& out) const
{
    MustBeLessOrEqText(out, display_name(GetParam()), L"", GetLimitText());
    return out;
}

} // namespace k7700::Exceptions
