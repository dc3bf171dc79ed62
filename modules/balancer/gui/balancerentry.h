#pragma once
// Typing one number of the balancing page: the numeric text dialog until
// the text parses and every checker of the list accepts the value. A text
// that is no finite number is refused with "<label>: invalid value"; a value
// a checker refuses with "<label>: <constraint> <limit>" (three significant
// digits for reals). The dialog then opens again with what was typed; Cancel
// leaves the value as it was.

#include <memory>
#include <vector>

#include "core/base/limits.h"
#include "platform/sys/cstring.h"

// The whole text as a finite real ('.' or ',' as the decimal point, blanks
// around it allowed); false for anything else, NaN and infinities included.
bool ParseEnteredDouble(const CString& text, double& value);
// The whole text as a decimal integer.
bool ParseEnteredInt(const CString& text, int& value);

// The text of a checker's refusal: "<label>: <constraint> <limit>", or
// "<label>: invalid value" for an unknown code.
CString CheckerRefusalText(int32_t code, const CString& label, const CString& limit);

// One checker's verdict; a refusal is shown in an OK box.
bool CheckValueDouble(double value, const k7700::Extreme<double>& checker, const CString& label);
bool CheckValueInt(int value, const k7700::Extreme<int>& checker, const CString& label);

// The prompt is "<caption>\n<label>" with a caption, else the label; the
// label (without caption) names the value in the refusals. `text` is the
// dialog's starting text and, after OK, the accepted text as typed.
bool EditValueDouble(const CString& label, const CString& caption, const CString& hint, CString& text,
                     const k7700::ConstraintList& checkers, double& value);
bool EditValueInt(const CString& label, const CString& caption, const CString& hint, CString& text,
                  const std::vector<std::shared_ptr<k7700::Extreme<int>>>& checkers, int& value);
