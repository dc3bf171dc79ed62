#pragma once
// The base of the measuring pages (analyser, recorder, balancer and the
// other modules): so far its helper for the names of new items.

#include "platform/sys/cstring.h"
#include "ui/pages/screen.h"

#include <string>

class ScreenModul : public Screen
{
  public:
    // The first name "<base>01", "<base>02", ... that names nothing in the
    // folder; numbers above 99 take three digits and more.
    static CString FormatIndexedName(const std::wstring& folder, const CString& base);
};
