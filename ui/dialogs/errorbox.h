#pragma once
// The error box with a context: "Error" with the detail "<context>: <message>",
// or the message alone when there is no context.

#include "platform/sys/cstring.h"

CString ErrorDetailText(const CString& context, const CString& message);
// An OK message box with the main text "Error" (Messages/Error).
void ShowErrorWithContext(const CString& context, const CString& message);
