// The messages of the parameter exceptions. They ask the parameter for its
// display name (param_display_name, defined with the parameter interface), so
// they are kept apart from the exceptions that need no parameter.

#include "core/base/exceptions.h"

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

CString& LimitExcess::BuildLimitMessage(CString& out, const LangText& entry) const
{
    BuildMessage(out, entry);
    out += L' ';
    out += limit_;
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

CString& InvalidValue::GetMessage(CString& out) const
{
    return BuildMessage(out, entry_invalid_value());
}

CString& UnknownConstrain::GetMessage(CString& out) const
{
    return BuildMessage(out, entry_unknown_constrain());
}

CString& MustBeGreater::GetMessage(CString& out) const
{
    return BuildLimitMessage(out, entry_must_be_greater());
}

CString& MustBeGreaterOrEq::GetMessage(CString& out) const
{
    return BuildLimitMessage(out, entry_must_be_greater_or_eq());
}

CString& MustBeLess::GetMessage(CString& out) const
{
    return BuildLimitMessage(out, entry_must_be_less());
}

CString& MustBeLessOrEq::GetMessage(CString& out) const
{
    return BuildLimitMessage(out, entry_must_be_less_or_eq());
}

} // namespace k7700::Exceptions
