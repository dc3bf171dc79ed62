/*
 * Asks for one number in a text dialog and repeats until the text parses and the checkers accept
 * the value, or the user cancels. EditValueDouble and EditValueInt share the loop in
 * ask_until_accepted and give it a lambda that parses, runs the checkers and reports a refusal in
 * a message box. The caller's text and value are written after an accepted entry, so a cancelled
 * dialog changes neither.
 */
#include "modules/balancer/gui/balancerentry.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/gui/wnd.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"

namespace
{

constexpr int kMaxDigits = 8;

// A text of blanks comes back empty, which both parsers refuse. The comma becomes a point because
// wcstod expects one in the C locale: " 1,5 " turns into "1.5". In an integer the point is then
// refused as a character that is no digit.
std::wstring trimmed(const CString& text)
{
    std::wstring s = text.GetString();
    const size_t first = s.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    const size_t last = s.find_last_not_of(L" \t");
    s = s.substr(first, last - first + 1);
    for (wchar_t& c : s)
        if (c == L',')
            c = L'.';
    return s;
}

// Runs the dialog until `accept` takes the text; false on Cancel.
template <typename Accept>
bool ask_until_accepted(const CString& label, const CString& caption, const CString& hint, CString& text,
                        Accept accept)
{
    const CString prompt = caption.IsEmpty() ? label : caption + L"\n" + label;
    // The loop works on a copy, so a refused entry is offered again for editing while the caller's
    // text stays as it was until acceptance.
    CString current = text;
    for (;;) {
        CTextEditDlg dlg(prompt, current, kMaxDigits, nullptr, CTextEditDlg::kNumber, hint);
        if (dlg.DoModal() != IDOK)
            return false;
        current = dlg.GetText();
        if (accept(current)) {
            text = current;
            return true;
        }
    }
}

} // namespace

bool ParseEnteredDouble(const CString& text, double& value)
{
    const std::wstring s = trimmed(text);
    if (s.empty())
        return false;
    // Only digits, one sign, one point and an exponent: "nan", "inf" and
    // hexadecimal forms are no typed values.
    for (wchar_t c : s)
        if (!(std::iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E'))
            return false;
    wchar_t* end = nullptr;
    // The character test alone lets "1-2" through; wcstod stops at the second sign, so end falls
    // short of the text's end and the entry is refused. "1e999" is read to the end but overflows
    // to infinity, which the finite test catches.
    const double v = std::wcstod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParseEnteredInt(const CString& text, int& value)
{
    const std::wstring s = trimmed(text);
    if (s.empty())
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(std::iswdigit(s[i]) || (i == 0 && (s[i] == L'-' || s[i] == L'+'))))
            return false;
    wchar_t* end = nullptr;
    // The limits of a thousand million fit a 32-bit int, so the cast below loses nothing. They
    // also catch a number too long for wcstol, which returns the largest or smallest long instead.
    const long v = std::wcstol(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || v < -1000000000L || v > 1000000000L)
        return false;
    value = static_cast<int>(v);
    return true;
}

CString CheckerRefusalText(int32_t code, const CString& label, const CString& limit)
{
    const std::wstring* constraint = nullptr;
    switch (code) {
    case k7700::EXTREME_GREATER:
        constraint = &lang::Messages::MustBeGreater();
        break;
    case k7700::EXTREME_GREATER_OR_EQUAL:
        constraint = &lang::Messages::MustBeGreaterOrEq();
        break;
    case k7700::EXTREME_LESS:
        constraint = &lang::Messages::MustBeLess();
        break;
    case k7700::EXTREME_LESS_OR_EQUAL:
        constraint = &lang::Messages::MustBeLessOrEq();
        break;
    default:
        break;
    }
    CString text;
    if (constraint == nullptr)
        text.Format(L"%s: %s", label.GetString(), lang::Messages::InvalidValue().c_str());
    else
        text.Format(L"%s: %s %s", label.GetString(), constraint->c_str(), limit.GetString());
    return text;
}

bool CheckValueDouble(double value, const k7700::Extreme<double>& checker, const CString& label)
{
    const int32_t code = checker.Test(value);
    if (code == k7700::EXTREME_OK)
        return true;
    // The limit is rounded for the message alone, the test uses the full bound: 1234.5 is shown as
    // 1.23e+03.
    CString limit;
    limit.Format(L"%.3g", checker.bound);
    MsgDlgOk(CheckerRefusalText(code, label, limit));
    return false;
}

bool CheckValueInt(int value, const k7700::Extreme<int>& checker, const CString& label)
{
    const int32_t code = checker.Test(value);
    if (code == k7700::EXTREME_OK)
        return true;
    CString limit;
    limit.Format(L"%d", checker.bound);
    MsgDlgOk(CheckerRefusalText(code, label, limit));
    return false;
}

bool EditValueDouble(const CString& label, const CString& caption, const CString& hint, CString& text,
                     const k7700::ConstraintList& checkers, double& value)
{
    // Receives each parsed attempt, including those a checker then refuses, so it must stay apart
    // from the caller's value until the dialog ends with success.
    double accepted = 0.0;
    const bool ok = ask_until_accepted(label, caption, hint, text, [&](const CString& typed) {
        if (!ParseEnteredDouble(typed, accepted)) {
            MsgDlgOk(CheckerRefusalText(-1, label, CString()));
            return false;
        }
        // Empty entries of the list are skipped. The first refusal ends the check, so one attempt
        // brings up one message box at most.
        for (const auto& checker : checkers)
            if (checker && !CheckValueDouble(accepted, *checker, label))
                return false;
        return true;
    });
    if (ok)
        value = accepted;
    return ok;
}

bool EditValueInt(const CString& label, const CString& caption, const CString& hint, CString& text,
                  const std::vector<std::shared_ptr<k7700::Extreme<int>>>& checkers, int& value)
{
    int accepted = 0;
    const bool ok = ask_until_accepted(label, caption, hint, text, [&](const CString& typed) {
        if (!ParseEnteredInt(typed, accepted)) {
            MsgDlgOk(CheckerRefusalText(-1, label, CString()));
            return false;
        }
        // The checkers run in list order, as for reals, so the order decides which refusal the
        // user sees first.
        for (const auto& checker : checkers)
            if (checker && !CheckValueInt(accepted, *checker, label))
                return false;
        return true;
    });
    if (ok)
        value = accepted;
    return ok;
}
