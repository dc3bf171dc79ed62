// The parameter words: section, key, built-in English text and note, in
// ParamWord order, expanded from the LANG_WORD rows of the language texts.

#include "model/param/paramwords.h"
#include "text/langtexts.h"

#include <iterator>

namespace k7700
{

namespace
{

// clang-format off
const ParamWordRow kParamWordRows[] = {
#define LANG_WORD(Section, Key, Word, Text, Note) \
    {ParamWord::Word, L"" #Section, L"" #Key, Text, Note, lang::TextId::Section##_##Key},
#include "text/langtexts.def"
};
// clang-format on

static_assert(std::size(kParamWordRows) == static_cast<std::size_t>(ParamWord::Count));

} // namespace

std::span<const ParamWordRow> param_word_rows()
{
    return kParamWordRows;
}

} // namespace k7700
