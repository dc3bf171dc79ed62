#pragma once
// Filling an RTF template: placeholders "$&" keyword "&&" are replaced by
// texts from a keyword handler, every other byte passes unchanged. Texts go
// into the document as Unicode control words.

#include <functional>
#include <string>

namespace k7700
{

// Every UTF-16 code unit of `text` as "\u<n>?". RTF takes n as a signed
// 16-bit number, so code units above 32767 are written minus 65536; "?" is
// the fallback for readers without Unicode.
std::string rtf_unicode_text(const std::u16string& text);

// Two lowercase hexadecimal digits per byte, no separators.
std::string rtf_hex(const std::string& bytes);

// An enhanced-metafile picture group: "{\pict\emfblip\picwgoal<w>\pichgoal<h>",
// CR LF, the metafile in hexadecimal, CR LF, "}". Goal sizes in twips.
std::string rtf_emf_picture(const std::string& metafile, int goalWidth, int goalHeight);

class RtfTemplateScanner
{
  public:
    // Gets the keyword (without the marks); true with the replacement when
    // it knows the keyword, false to keep the placeholder as written.
    using KeywordHandler = std::function<bool(const std::string& keyword, std::u16string& replacement)>;
    // Asked first: true with RTF that is written as it is (pictures).
    using RawHandler = std::function<bool(const std::string& keyword, std::string& rtf)>;
    static constexpr size_t kMaxPlaceholder = 256;

    explicit RtfTemplateScanner(KeywordHandler handler, RawHandler raw = {});

    // Feeds one template byte; what is ready goes to `out`.
    void Feed(char c, std::string& out);
    // Writes a placeholder left open at the end of the template unchanged.
    void Finish(std::string& out);

    // The whole template at once.
    std::string Fill(const std::string& templ);

  private:
    void Flush(std::string& out);

    KeywordHandler handler_;
    RawHandler raw_;
    std::string buffer_;
    bool inPlaceholder_ = false;
};

} // namespace k7700
