/*
 * Compares on-screen key records and builds the typing keys from language texts or from digits.
 * SetUpper and SetLower first run Parse and then re-case the result, while NumberKey fills a key
 * without parsing.
 */
#include "ui/widgets/softkeyentry.h"

#include <cwchar>
#include <vector>

bool SoftKeyEntry::operator==(const SoftKeyEntry& other) const
{
    return repeat == other.repeat && enabled == other.enabled && picture == other.picture &&
           text == other.text && textRef == other.textRef && caption == other.caption && font == other.font &&
           captionFont == other.captionFont;
}

void AlphabetKey::Parse(const CString& source, const wchar_t* excluded)
{
    std::wstring kept;
    // wcschr also finds the terminating zero of `excluded`, so the extra test is what keeps a zero
    // character of the source.
    for (wchar_t ch : source.str())
        if (!excluded || !std::wcschr(excluded, ch) || ch == 0)
            kept += ch;
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= kept.size()) {
        size_t at = kept.find(L'@', start);
        if (at == std::wstring::npos)
            at = kept.size();
        if (at > start)
            parts.push_back(kept.substr(start, at - start));
        // After the last part start becomes size + 1, which ends the loop.
        start = at + 1;
    }
    if (parts.size() != 3)
        return;
    // "2@abc@ABC" gives code 2, characters "abc", length 3 and the text "2", a line break, "ABC".
    code = static_cast<int32_t>(std::wcstol(parts[0].c_str(), nullptr, 10));
    text = parts[0];
    if (!parts[2].empty())
        text += L"\n" + parts[2];
    characters = parts[1];
    caption.Empty();
    length = characters.GetLength();
}

void AlphabetKey::SetUpper(const CString& source, const wchar_t* excluded)
{
    Parse(source, excluded);
    characters.MakeUpper();
    text.MakeUpper();
}

void AlphabetKey::SetLower(const CString& source, const wchar_t* excluded)
{
    Parse(source, excluded);
    characters.MakeLower();
    text.MakeLower();
}

AlphabetKey AlphabetKey::NumberKey(int k, const CString& extra)
{
    AlphabetKey key;
    key.code = k;
    key.text.Format(L"%d", k);
    key.characters = key.text + extra;
    key.caption = extra;
    key.length = key.characters.GetLength();
    return key;
}
