#pragma once
// Answers the text entries of the parameter dialogs as a user typing would:
// each entry takes the next text of the queue; with the queue empty the
// entry is cancelled. Installed for the object's life.

#include "platform/sys/cstring.h"
#include "ui/dialogs/modalparamdlg.h"

#include <deque>

namespace uitest
{

class TypedEntries
{
  public:
    TypedEntries()
    {
        ParamTextEntry() = [this](const TextEntryRequest&, CString& out) {
            if (texts.empty())
                return false;
            out = texts.front();
            texts.pop_front();
            return true;
        };
    }
    ~TypedEntries() { ParamTextEntry() = nullptr; }
    TypedEntries(const TypedEntries&) = delete;
    TypedEntries& operator=(const TypedEntries&) = delete;

    std::deque<CString> texts;
};

} // namespace uitest
