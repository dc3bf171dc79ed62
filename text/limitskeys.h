#pragma once
// The texts that the limit set-up reads by a narrow key of its own: the
// pairs of its key table, in the order in which the table is filled.

#include "text/langtexts.h"

#include <span>

namespace lang
{

struct LimitsKeyPair {
    const char* key;
    TextId text;
};

std::span<const LimitsKeyPair> limits_key_pairs();

} // namespace lang
