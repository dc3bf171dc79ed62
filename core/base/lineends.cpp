/*
 * Expands line ends in memory, one character at a time; an existing CR LF comes out as CR CR LF.
 */
#include "core/base/lineends.h"

namespace k7700
{

std::string text_mode_line_ends(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace k7700
