/*
 * Holds the message texts of the exceptions and fills in the messages that need no parameter name.
 * Each text lives in one LangText entry reached through its own function. The table from
 * message_entries and the GetMessage methods use those same functions, so a text changed through
 * the table is the one a later message shows.
 */
#include "core/base/exceptions.h"

namespace k7700::Exceptions
{

// Function-local statics: made on first use, never destroyed before the
// language store that binds them.
#define K7700_MESSAGE_ENTRY(function, text)                                                                  \
    LangText& function()                                                                                     \
    {                                                                                                        \
        static LangText entry(text);                                                                         \
        return entry;                                                                                        \
    }

// A new message needs its declaration in the header, a line here and a row in the table below.
K7700_MESSAGE_ENTRY(entry_unknown_constrain, L"unknown constrain")
K7700_MESSAGE_ENTRY(entry_incompatible_value, L"incompatible value")
K7700_MESSAGE_ENTRY(entry_invalid_value, L"invalid value")
K7700_MESSAGE_ENTRY(entry_invalid_text, L"invalid text")
K7700_MESSAGE_ENTRY(entry_must_be_greater, L"must be greater than")
K7700_MESSAGE_ENTRY(entry_must_be_less, L"must be less than")
K7700_MESSAGE_ENTRY(entry_must_be_greater_or_eq, L"must be greater or equal to")
K7700_MESSAGE_ENTRY(entry_must_be_less_or_eq, L"must be less or equal to")
K7700_MESSAGE_ENTRY(entry_must_be_not_eq, L"must not be equal to")
K7700_MESSAGE_ENTRY(entry_channels_must_be_different, L"Channels must be different")
K7700_MESSAGE_ENTRY(entry_channels_must_be_on_same_board, L"Channels must be on same board")

#undef K7700_MESSAGE_ENTRY

const std::array<MessageEntry, 11>& message_entries()
{
    // Building the table calls each entry function, so all eleven entries exist once it is
    // returned, and their static storage keeps the pointers valid. The size is written out in the
    // declaration too: a row too many does not compile, but a row too few leaves a null key and
    // entry at the end.
    static const std::array<MessageEntry, 11> entries{{
        {L"UnknownConstrain", &entry_unknown_constrain()},
        {L"IncompatibleValue", &entry_incompatible_value()},
        {L"InvalidValue", &entry_invalid_value()},
        {L"InvalidText", &entry_invalid_text()},
        {L"MustBeGreater", &entry_must_be_greater()},
        {L"MustBeLess", &entry_must_be_less()},
        {L"MustBeGreaterOrEq", &entry_must_be_greater_or_eq()},
        {L"MustBeLessOrEq", &entry_must_be_less_or_eq()},
        {L"MustBeNotEq", &entry_must_be_not_eq()},
        {L"ChannelsMustBeDifferent", &entry_channels_must_be_different()},
        {L"ChannelsMustBeOnSameBoard", &entry_channels_must_be_on_same_board()},
    }};
    return entries;
}

// The wording was fixed when the exception was made, so it does not follow a later change of
// language. The code is not part of the message.
CString& Text::GetMessage(CString& out) const
{
    out = message_;
    return out;
}

// The entry text is read now, not when the exception was made, so a message
// built after a change of language is in the new language.
CString& ChannelsNotDifferent::GetMessage(CString& out) const
{
    out = entry_channels_must_be_different().GetText();
    return out;
}

CString& ChannelsNotOnSameBoard::GetMessage(CString& out) const
{
    out = entry_channels_must_be_on_same_board().GetText();
    return out;
}

// The table lists this entry under the key InvalidText, so rewording that key changes this message
// too.
CString& TextConversionError::GetMessage(CString& out) const
{
    out = entry_invalid_text().GetText();
    return out;
}

} // namespace k7700::Exceptions
