#pragma once
// The words of the measurement core (LangText) that built-in language entries
// share: registering such an entry takes the word's text and note as its
// default and binds the word to the entry, so a language file renames the
// word in the core as well. The validation messages are words of core/base;
// the parameter words (LANG_WORD rows of langtexts.def) the store makes from
// its own rows, and model/param reads them through shared_word.

#include "text/langtexts.h"

class LangText;

namespace lang
{

// The core word of a built-in entry; null when the entry shares none (or the
// core does not define that word). Asking for a parameter word makes it, also
// before the store is built; the store binds it when it registers its entry.
LangText* shared_word(TextId id);

} // namespace lang
