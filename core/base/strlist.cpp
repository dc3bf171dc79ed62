/*
 * Joins and splits CString lists and sorts line-based configuration texts into maps. Where headers
 * may carry comments, StripComments has to run before ParseSections, since "[a] # x" is a header
 * only once the comment is gone. The lines of a section can then go to ParseKeyValues, which cuts
 * each one with SplitPair.
 */
#include "core/base/strlist.h"

CString StrListJoin(const std::vector<CString>& list, const wchar_t* separator)
{
    CString text;
    for (const CString& element : list) {
        text += element;
        text += separator;
    }
    return text;
}

std::vector<CString> StrTokenize(const CString& text, const wchar_t* separators)
{
    std::vector<CString> tokens;
    int position = 0;
    // A negative position marks the end, so it is tested before the token is stored.
    for (CString token = text.Tokenize(separators, position); position >= 0;
         token = text.Tokenize(separators, position))
        tokens.push_back(token);
    return tokens;
}

std::pair<CString, CString> SplitPair(const CString& line, const wchar_t* separators)
{
    int position = 0;
    const CString key = line.Tokenize(separators, position);
    if (position < 0)
        return {CString(), CString()};
    // "a = b c" split at " =" gives {"a", "b"}; the third token is dropped.
    const CString value = line.Tokenize(separators, position);
    return {key, position < 0 ? CString() : value};
}

std::map<CString, CString> ParseKeyValues(const std::vector<CString>& lines, const wchar_t* separators)
{
    std::map<CString, CString> pairs;
    for (const CString& line : lines) {
        auto [key, value] = SplitPair(line, separators);
        pairs[key] = value;
    }
    return pairs;
}

std::map<CString, std::vector<CString>> ParseSections(const std::vector<CString>& lines)
{
    std::map<CString, std::vector<CString>> sections;
    CString current;
    for (const CString& line : lines) {
        if (IsSectionHeader(line)) {
            current = line;
            continue;
        }
        // The map entry is made here, so a header with no lines below it does not appear in the
        // result.
        sections[current].push_back(line);
    }
    return sections;
}

CString StripComment(const CString& line)
{
    const int hash = line.Find(L'#');
    if (hash < 0)
        return line;
    CString text = line.Left(hash);
    text.Trim();
    return text;
}

void StripComments(std::vector<CString>& lines)
{
    for (CString& line : lines)
        line = StripComment(line);
}

bool IsSectionHeader(const CString& line)
{
    return line.GetLength() > 2 && line[0] == L'[' && line[line.GetLength() - 1] == L']';
}
