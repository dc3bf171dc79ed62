/*
 * Checks that exceptions report their kind and message, and that the messages come from text
 * entries which can be bound to another string at run time. Messages are read through the base
 * class, as a handler would read them. The entry for the invalid text is reached through an
 * accessor and outlives a single test, so a test that binds it has to bind it back before it ends.
 * The tests on LangText alone use local entries and need no such step.
 */
#include "core/base/exceptions.h"
#include "core/base/langtext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace k7700::Exceptions;

CString message_of(const Exception& e)
{
    // Starts with a wrong text, so that a GetMessage which left its argument alone would fail the
    // comparison and not pass on an empty string.
    CString out(L"stale");
    e.GetMessage(out);
    return out;
}

TEST(ExceptionMessageTest, KindsAndMessagesWithoutAParameter)
{
    struct Case {
        const char* what;
        // The cases hold different derived types, hence a pointer to the base. It is shared
        // because building a vector from a braced list copies the elements, which a unique_ptr
        // would not allow.
        std::shared_ptr<Exception> exception;
        int kind;
        const wchar_t* message;
    };
    const std::vector<Case> cases = {
        {"text", std::make_shared<Text>(CString(L"Disc almost full"), 7), 0, L"Disc almost full"},
        {"text conversion", std::make_shared<TextConversionError>(), 1, L"invalid text"},
        {"channels not different", std::make_shared<ChannelsNotDifferent>(), 1,
         L"Channels must be different"},
        {"channels not on one board", std::make_shared<ChannelsNotOnSameBoard>(), 1,
         L"Channels must be on same board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.exception->GetKind(), c.kind);
        EXPECT_EQ(message_of(*c.exception), CString(c.message));
    }
    // The code is separate from the kind: Text has kind 0 here whatever number it was given.
    EXPECT_EQ(Text(CString(L"x"), 7).GetCode(), 7);
}

TEST(ExceptionMessageTest, CaughtByValueThroughTheBase)
{
    try {
        throw TextConversionError();
    } catch (const Exception& e) {
        // Caught by reference, so the object is not sliced and still answers with the message of
        // the derived type.
        EXPECT_EQ(message_of(e), CString(L"invalid text"));
        return;
    }
    FAIL() << "not caught";
}

TEST(ExceptionMessageTest, MessageIsBuiltInTheLanguageOfTheMomentItIsAskedFor)
{
    LangText& entry = entry_invalid_text();
    // Built before the entry is bound: a message stored by the constructor would still be the
    // built-in one at the next check.
    const TextConversionError error;
    const CString translated(L"ung\u00fcltiger Text");
    // The entry keeps the address, so the string must live until the entry is bound elsewhere,
    // which happens below before this local ends.
    entry.Bind(&translated);
    EXPECT_EQ(message_of(error), translated);
    entry.Bind(&entry.GetKey()); // back to the built-in text
    EXPECT_EQ(message_of(error), CString(L"invalid text"));
}

TEST(ExceptionMessageTest, EntriesInRegistrationOrder)
{
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"UnknownConstrain", L"unknown constrain"},
        {L"IncompatibleValue", L"incompatible value"},
        {L"InvalidValue", L"invalid value"},
        {L"InvalidText", L"invalid text"},
        {L"MustBeGreater", L"must be greater than"},
        {L"MustBeLess", L"must be less than"},
        {L"MustBeGreaterOrEq", L"must be greater or equal to"},
        {L"MustBeLessOrEq", L"must be less or equal to"},
        {L"MustBeNotEq", L"must not be equal to"},
        {L"ChannelsMustBeDifferent", L"Channels must be different"},
        {L"ChannelsMustBeOnSameBoard", L"Channels must be on same board"},
    };
    const auto& entries = message_entries();
    // Must stop the test on a mismatch, since the loop runs over the entries and would read past
    // the end of the expected array.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::wstring(entries[i].key), expected[i].first);
        EXPECT_EQ(entries[i].entry->GetKey(), CString(expected[i].second));
        EXPECT_EQ(entries[i].entry->GetNote(), nullptr);
    }
    // Compares addresses: the accessor and the table have to give the same object, or binding
    // through one would not show in the other.
    EXPECT_EQ(&entry_must_be_less_or_eq(), entries[7].entry) << "one entry per key";
}

TEST(ExceptionLangTextTest, CurrentTextFollowsTheBoundString)
{
    LangText entry(CString(L"invalid value"), L"shortcut for hour (one letter)");
    EXPECT_EQ(entry.GetText(), CString(L"invalid value"));
    EXPECT_EQ(std::wstring(entry.GetTextChars()), L"invalid value");
    EXPECT_EQ(std::wstring(entry.GetNote()), L"shortcut for hour (one letter)");
    EXPECT_TRUE(entry.Matches(CString(L"invalid value")));
    EXPECT_FALSE(entry.Matches(CString(L"Invalid value"))) << "case-sensitive";

    CString store(L"invalid value");
    entry.Bind(&store);
    // Assigned after Bind, so the new text is seen only if the entry follows the string and holds
    // no copy of it.
    store = L"valeur invalide"; // a language file sets the key
    EXPECT_EQ(entry.GetText(), CString(L"valeur invalide"));
    EXPECT_EQ(entry.GetKey(), CString(L"invalid value"));
    EXPECT_TRUE(entry.Matches(CString(L"valeur invalide")));
    // A bound entry matches both its current text and its key, so text written before the
    // translation was set is still recognised.
    EXPECT_TRUE(entry.Matches(CString(L"invalid value")));
    EXPECT_FALSE(entry.Matches(CString(L"other")));
}

TEST(ExceptionLangTextTest, UnboundEntryMatchesOnlyItsText)
{
    LangText entry(CString(L"invalid value"));
    EXPECT_EQ(entry.GetNote(), nullptr);
    EXPECT_TRUE(entry.Matches(CString(L"invalid value")));
    EXPECT_FALSE(entry.Matches(CString(L"valeur invalide")));
}

} // namespace
