/*
 * Checks how text becomes RTF control words, how bytes become hex, and how $&KEYWORD&&
 * placeholders in a template are filled. Fixed strings pin the exact output, while
 * ReadUnicodeWords decodes the control words again so that a round trip tests the sign handling
 * from the reader's side. The scanner takes two lookups, one giving plain text to be escaped and
 * one giving finished RTF. One scanner object fills all the templates in turn, so an unfinished
 * placeholder must not leak into the next call.
 */
#include "modules/balancer/rtftemplate.h"

#include <gtest/gtest.h>

namespace k7700
{
namespace
{

TEST(RtfTemplate, UnicodeTextIsSigned16Bit)
{
    struct Case {
        std::u16string text;
        std::string rtf;
    } cases[] = {
        {u"A", "\\u65?"},
        {u"\u00b0C", "\\u176?\\u67?"},
        {u"\u2013", "\\u8211?"},
        {u"\uffe1", "\\u-31?"},                 // above 32767: negative
        {u"\U0001F600", "\\u-10179?\\u-8704?"}, // a surrogate pair, unit by unit
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtf_unicode_text(c.text), c.rtf);
}

// What an RTF reader makes of "\uN?": N read as a signed 16-bit code unit,
// the fallback character skipped.
std::u16string ReadUnicodeWords(const std::string& rtf)
{
    std::u16string out;
    size_t i = 0;
    while (i < rtf.size()) {
        EXPECT_EQ(rtf.compare(i, 2, "\\u"), 0) << rtf.substr(i);
        i += 2;
        size_t used = 0;
        // stoi stops at the '?', and used counts the digits together with a minus sign, so i then
        // lands on the fallback character.
        const int n = std::stoi(rtf.substr(i), &used);
        EXPECT_GE(n, -32768);
        EXPECT_LE(n, 32767);
        // A negative word wraps back by 65536: -31 becomes 65505, which is 0xffe1.
        out += static_cast<char16_t>(n < 0 ? n + 65536 : n);
        i += used;
        EXPECT_EQ(rtf[i], '?');
        ++i;
    }
    return out;
}

TEST(RtfTemplate, UnicodeTextReadsBackThroughTheControlWords)
{
    const std::u16string texts[] = {u"Unwucht 5 g\u00b7m", u"\u0423\u0433\u043e\u043b +12.5\u00b0",
                                    u"\u8f6c\u5b50 \U0001F600", u"\uffff\u8000\u7fff"};
    for (const std::u16string& text : texts)
        EXPECT_EQ(ReadUnicodeWords(rtf_unicode_text(text)), text);
}

TEST(RtfTemplate, HexIsLowercaseWithoutSeparators)
{
    // The length is given because the bytes begin with a zero; built from the pointer alone, the
    // string would be empty.
    EXPECT_EQ(rtf_hex(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
}

TEST(RtfTemplate, PlaceholdersAreReplacedAndTheRestPasses)
{
    RtfTemplateScanner scanner(
        [](const std::string& keyword, std::u16string& out) {
            if (keyword == "NAME" || keyword == "PICT") {
                out = u"R\u00f6tor";
                return true;
            }
            if (keyword == "MASS 2 0") {
                out = u"5 g";
                return true;
            }
            return false;
        },
        // Asked first; what it gives is RTF and passes as it is.
        [](const std::string& keyword, std::string& rtf) {
            if (keyword != "PICT")
                return false;
            rtf = "{\\pict\\emfblip 0a}";
            return true;
        });
    struct Case {
        std::string in, out;
    } cases[] = {
        {"{\\rtf1 $&NAME&& x}", "{\\rtf1 \\u82?\\u246?\\u116?\\u111?\\u114? x}"},
        {"$&MASS 2 0&&", "\\u53?\\u32?\\u103?"},
        {"$&UNKNOWN&& $5", "$&UNKNOWN&& $5"}, // unknown keyword and a lone $
        {"$$&NAME&&", "$\\u82?\\u246?\\u116?\\u111?\\u114?"},
        {"a$&NA$&NAME&&", "a$&NA\\u82?\\u246?\\u116?\\u111?\\u114?"}, // $ inside restarts
        {"end $&NAM", "end $&NAM"},                                   // left open at the end: kept
        {"a$&PICT&&b", "a{\\pict\\emfblip 0a}b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanner.Fill(c.in), c.out) << c.in;

    // A 300-character keyword that neither lookup knows must come back whole, delimiters included.
    const std::string longOne = "$&" + std::string(300, 'x') + "&&";
    EXPECT_EQ(scanner.Fill(longOne), longOne);
}

} // namespace
} // namespace k7700
