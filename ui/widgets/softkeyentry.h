#pragma once
// Two small records of the hardware-key models: SoftKeyEntry, what one
// on-screen key shows and how it repeats, and AlphabetKey, one typing key of
// a text-entry layout, where the keys type letters and digits like a
// telephone keypad (the "Alphabet" language texts).

#include "platform/sys/cstring.h"

#include <cstdint>

class CFont;
class MemoryPicture;

struct SoftKeyEntry {
    // 1: the key's handler also runs on auto-repeat.
    uint8_t repeat = 1;
    int32_t enabled = 0;
    // Drawn as the button face while the key is enabled; not owned.
    MemoryPicture* picture = nullptr;
    CString text;
    // A text owned elsewhere (a language text) shown instead of `text`, so a
    // language change reaches the key without rebinding.
    const CString* textRef = nullptr;
    // A second, smaller line below the text.
    CString caption;
    CFont* font = nullptr;
    CFont* captionFont = nullptr;

    const CString& DisplayText() const { return textRef ? *textRef : text; }
    // Texts by content, the text reference, picture and fonts by identity.
    bool operator==(const SoftKeyEntry& other) const;
};

struct AlphabetKey {
    int32_t code = 0;   // the key's digit
    int32_t length = 0; // characters in `characters`
    // What repeated presses of the key cycle through.
    CString characters;
    CString text;
    CString caption;

    // Reads "digit@characters@label" after removing every character of
    // `excluded` (null: none); empty parts are skipped. Anything but three
    // parts leaves the key as it was.
    void Parse(const CString& source, const wchar_t* excluded);
    // Parse, then characters and text in upper (lower) case: a text that
    // does not give three parts leaves what the key held, re-cased.
    void SetUpper(const CString& source, const wchar_t* excluded);
    void SetLower(const CString& source, const wchar_t* excluded);
    // The key k of the digit layout: shows k, types k and then `extra`.
    static AlphabetKey NumberKey(int k, const CString& extra);
};
