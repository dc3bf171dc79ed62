#pragma once
// A language-text entry: a built-in English text that is also the entry's
// language-neutral key, the text currently shown, and a note for translators.
// The language store binds the current text to its own string for the key at
// start-up, so loading a language file changes what the entry shows.

#include "platform/sys/cstring.h"

#include <atomic>

class LangText
{
  public:
    explicit LangText(const CString& builtIn, const wchar_t* note = nullptr);
    // Entries are made once and referred to by address (the store keeps
    // pointers to them); they are never copied.
    LangText(const LangText&) = delete;
    LangText& operator=(const LangText&) = delete;

    // The translated text once bound, else the built-in text.
    const CString& GetText() const { return *current_.load(std::memory_order_acquire); }
    const wchar_t* GetTextChars() const { return GetText().GetString(); }
    const CString& GetKey() const { return builtIn_; }
    const wchar_t* GetNote() const { return note_; }
    // Exact, case-sensitive: the current text, or for a bound entry also the
    // built-in text.
    bool Matches(const CString& text) const;
    // From now on the current text is *target (owned by the language store).
    void Bind(const CString* target);

  private:
    bool IsBound() const { return current_.load(std::memory_order_acquire) != &builtIn_; }

    const CString builtIn_;
    // Rebound by the language store while other threads read it.
    std::atomic<const CString*> current_;
    const wchar_t* note_;
};
