/*
 * Streams a template byte by byte and swaps known placeholders for RTF. Bytes outside a
 * placeholder go straight to the output; from a "$" on they wait in buffer_ until the closing
 * marks, a mismatch, the length limit or the end of the template settles them. Finish has to
 * follow the last Feed, or a held-back tail is missing from the output.
 */
#include "modules/balancer/rtftemplate.h"

#include <cstdint>

namespace k7700
{

std::string rtf_unicode_text(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text) {
        out += "\\u";
        out += std::to_string(static_cast<int16_t>(unit));
        out += '?';
    }
    return out;
}

std::string rtf_hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0f];
    }
    return out;
}

std::string rtf_emf_picture(const std::string& metafile, int goalWidth, int goalHeight)
{
    return "{\\pict\\emfblip\\picwgoal" + std::to_string(goalWidth) + "\\pichgoal" +
           std::to_string(goalHeight) + "\r\n" + rtf_hex(metafile) + "\r\n}";
}

RtfTemplateScanner::RtfTemplateScanner(KeywordHandler handler, RawHandler raw)
    : handler_(std::move(handler)), raw_(std::move(raw))
{
}

void RtfTemplateScanner::Flush(std::string& out)
{
    out += buffer_;
    buffer_.clear();
    inPlaceholder_ = false;
}

void RtfTemplateScanner::Feed(char c, std::string& out)
{
    // A placeholder too long to be one passes through as it was.
    if (inPlaceholder_ && buffer_.size() >= kMaxPlaceholder)
        Flush(out);
    // A "$" starts afresh even inside a placeholder: in "$&ab$&cd&&" the part "$&ab" is written
    // out and "cd" is looked up.
    if (c == '$') {
        Flush(out);
        inPlaceholder_ = true;
    } else if (!inPlaceholder_) {
        out += c;
        return;
    }
    // The length check ran before this byte, so the buffer tops out at 256 bytes and a keyword at
    // 252.
    buffer_ += c;
    if (buffer_.size() == 2 && buffer_ != "$&") {
        Flush(out);
        return;
    }
    // The size test keeps the closing "&&" from sharing bytes with the opening "$&" and bars an
    // empty keyword: "$&&&" does not end here.
    if (buffer_.size() > 4 && buffer_.compare(buffer_.size() - 2, 2, "&&") == 0) {
        const std::string keyword = buffer_.substr(2, buffer_.size() - 4);
        std::u16string replacement;
        std::string rtf;
        if (raw_ && raw_(keyword, rtf)) {
            out += rtf;
            buffer_.clear();
            inPlaceholder_ = false;
        } else if (handler_ && handler_(keyword, replacement)) {
            out += rtf_unicode_text(replacement);
            buffer_.clear();
            inPlaceholder_ = false;
        } else {
            Flush(out);
        }
    }
}

void RtfTemplateScanner::Finish(std::string& out)
{
    Flush(out);
}

std::string RtfTemplateScanner::Fill(const std::string& templ)
{
    std::string out;
    for (char c : templ)
        Feed(c, out);
    Finish(out);
    return out;
}

} // namespace k7700
