// The language store on a small store of its own: registering, the reading
// rules of a language file, the brand overlay, writing and reading back, and
// the placeholder check of translated formats.

#include "core/base/langtext.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/langstore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <clocale>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using lang::LanguageSection;
using lang::LanguageStore;

// A language file as the store reads it: UTF-16LE, by default with the
// byte-order mark.
std::string Utf16File(const std::wstring& content, bool bom = true)
{
    // Both bytes of the mark are non-zero, so building the string from the literal takes them
    // whole; the text follows in two-byte units, low byte first.
    return (bom ? std::string("\xFF\xFE") : std::string()) + sys::wide_to_utf16le(content);
}

// The store takes wide paths, so the narrow form of the path is read as UTF-8 and widened.
std::wstring WidePath(const std::filesystem::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// What a test wants of one entry. The mark is the untranslated flag: it is set on an entry that
// still has its default and on a text that a file gives with a leading star.
struct Expected {
    std::wstring text;
    bool marked;
};

// Three sections like the program's: Localization steers the store, Alpha
// holds plain texts and two formats, Beta a few more.
class LangStore : public ::testing::Test
{
  protected:
    // The order of these calls shows in a saved file, which lists sections as they were added and
    // keys as they were registered; WrittenFileReadsBackUnchanged compares that byte for byte.
    LangStore()
    {
        localization.Register(L"Locale", L"English", L"do not translate");
        localization.Register(L"CodePageNum", L"1252", L"do not translate");
        alpha.Register(L"One", L"one", nullptr);
        alpha.Register(L"Two", L"two", L"a note");
        alpha.Register(L"Three", L"three", nullptr);
        // The two kinds of format the placeholder check tells apart. Fmt takes its arguments by
        // position, as s then d, so a translation with other conversions is refused; Named has
        // fields replaced by name, so a translation with other fields is used and merely reported.
        alpha.Register(L"Fmt", L"%s of %d", L"%s is a name, %d a count");
        alpha.Register(L"Named", L"{name} since {days} days", nullptr);
        beta.Register(L"X", L"x", nullptr);
        // A real line break in memory. In a file the same break stands as a backslash and an n,
        // since the end of the line ends the entry.
        beta.Register(L"Y", L"line 1\nline 2", nullptr);
        store.AddSection(localization);
        store.AddSection(alpha);
        store.AddSection(beta);
    }

    // Puts the bytes into the test's own folder and hands back the path in the form the store
    // loads from. No mark is added here, so a test can leave it out or write an empty file.
    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        kr7test::write_bytes(dir / name, bytes);
        return WidePath(dir / name);
    }

    // Goes through LoadFile rather than Load. A file that cannot be opened then leaves the current
    // texts alone, whereas Load ends at the defaults; the tests of the two calls depend on this
    // difference.
    lang::LoadReport LoadText(const std::wstring& content, bool bom = true)
    {
        return store.LoadFile(Write("lang.txt", Utf16File(content, bom)));
    }

    // Every entry of the store: the expected one where given, else its
    // default, marked.
    void ExpectTexts(const std::map<std::wstring, Expected>& expected)
    {
        // Walks all nine entries, not just the expected ones, so a text that lands under the wrong
        // key fails too. With Alpha.One expected as uno, the other eight must still be at their
        // defaults and marked; an empty map asks that of all nine.
        for (const LanguageSection* section : {&localization, &alpha, &beta}) {
            for (std::size_t i = 0; i < section->EntryCount(); ++i) {
                const lang::LanguageEntry& e = section->Entry(i);
                // The same form, section and key joined by a point, that a load report uses for
                // refused and differing entries.
                const std::wstring name = section->Name() + L"." + e.Key();
                const auto it = expected.find(name);
                const Expected want = it != expected.end() ? it->second : Expected{e.Default(), true};
                EXPECT_EQ(e.Text(), want.text) << sys::wide_to_utf8(name);
                EXPECT_EQ(e.Marked(), want.marked) << sys::wide_to_utf8(name);
            }
        }
    }

    kr7test::TempDir dir;
    // The store refers to these sections rather than copying them, as FindSection returning the
    // address of alpha shows. They are declared before the store, so they are destroyed after it;
    // keep that order.
    LanguageSection localization{L"Localization"};
    LanguageSection alpha{L"Alpha"};
    LanguageSection beta{L"Beta"};
    LanguageStore store;
};

TEST_F(LangStore, RegisteringSkipsNullsAndKnownKeys)
{
    LanguageSection s(L"S");
    // Register returns the new entry, or null when nothing was added. Null is accepted for the
    // note alone: a null key or a null default text adds no entry.
    EXPECT_NE(s.Register(L"K", L"first", nullptr), nullptr);
    EXPECT_EQ(s.Register(L"K", L"second", nullptr), nullptr); // exact key known: nothing
    EXPECT_NE(s.Register(L"k", L"lower", nullptr), nullptr);  // case counts
    EXPECT_EQ(s.Register(nullptr, L"x", nullptr), nullptr);
    EXPECT_EQ(s.Register(L"Z", nullptr, nullptr), nullptr);
    // K and k are the two; the refused second text did not replace the first one either.
    ASSERT_EQ(s.EntryCount(), 2u);
    EXPECT_EQ(s.Entry(0).Text(), L"first");
    EXPECT_TRUE(s.Entry(0).Marked());
    EXPECT_FALSE(s.Entry(0).HasNote());
    EXPECT_EQ(alpha.FindEntry(L"Two")->Note(), L"a note");
}

TEST_F(LangStore, AddingSectionsKeepsNamesUnique)
{
    LanguageSection again(L"Alpha");
    LanguageSection unnamed(L"");
    LanguageSection other(L"alpha");
    // A name has to be non-empty and new, compared with case: Alpha is taken, alpha is not. With
    // the three sections of the fixture the accepted one makes four, and the name Alpha still
    // finds the section that had it first.
    EXPECT_FALSE(store.AddSection(again));
    EXPECT_FALSE(store.AddSection(unnamed));
    EXPECT_TRUE(store.AddSection(other));
    EXPECT_EQ(store.SectionCount(), 4u);
    EXPECT_EQ(store.FindSection(L"Alpha"), &alpha);
}

struct ReadCase {
    // Becomes the end of the test's name, so it has to be unique in its list and made of letters,
    // digits and underscores.
    const char* name;
    std::wstring file;
    std::map<std::wstring, Expected> expected; // entries not named keep their default, marked
};

// GoogleTest finds this by argument lookup and shows the case's name in a failure; without it the
// raw bytes of the struct would be printed.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds a parameter to the existing fixture, so a case starts with a new store and a folder of its
// own.
class LangReadingRules : public LangStore, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(LangReadingRules, SetsTheTextsTheFileNames)
{
    // No case here has a mismatched format, so the empty refused list also shows that unknown keys
    // and sections are passed over without being reported there.
    const lang::LoadReport report = LoadText(GetParam().file);
    EXPECT_TRUE(report.opened);
    EXPECT_TRUE(report.refused.empty());
    ExpectTexts(GetParam().expected);
}

// The four characters of One= and these 1019 fill one read of 1023. With the 477 letters b behind
// them the line has 1500, so the next read starts at the first b.
const std::wstring k1019(1019, L'a');

// The less obvious cases rest on how a section ends. Within one, a line is an entry if it has text
// before an equal sign; an empty line or any other line ends the section and is itself used up. So
// in HeaderRightBelowEntriesIsLost the line [Beta] closes Alpha, is not looked at again as a
// header, and X=equis falls outside any section. With an empty line before it, [Beta] is read as a
// header. StoreOrder lists no Locale among the expected texts, as the starred English equals the
// marked default.
INSTANTIATE_TEST_SUITE_P(
    LanguageFile, LangReadingRules,
    ::testing::Values(
        ReadCase{"StoreOrder",
                 L"[Localization]\r\nLocale=*English #do not translate\r\n\r\n"
                 L"[Alpha]\r\nOne=uno\r\nTwo=dos\r\n\r\n[Beta]\r\nX=equis\r\n\r\n",
                 {{L"Alpha.One", {L"uno", false}},
                  {L"Alpha.Two", {L"dos", false}},
                  {L"Beta.X", {L"equis", false}}}},
        ReadCase{"OtherOrder",
                 L"[Beta]\r\nY=ye\r\nX=equis\r\n\r\n[Alpha]\r\nThree=tres\r\nOne=uno\r\n\r\n",
                 {{L"Beta.X", {L"equis", false}},
                  {L"Beta.Y", {L"ye", false}},
                  {L"Alpha.One", {L"uno", false}},
                  {L"Alpha.Three", {L"tres", false}}}},
        ReadCase{"BlanksAroundTheEqualSign",
                 L"[Alpha]\r\n  One   =   uno  \r\n",
                 {{L"Alpha.One", {L"uno", false}}}},
        ReadCase{"NothingAfterTheEqualSign", L"[Alpha]\r\nOne=\r\n", {{L"Alpha.One", {L"", false}}}},
        ReadCase{"StarsMarkUntranslated",
                 L"[Alpha]\r\nOne=**uno\r\nTwo=***\r\n",
                 {{L"Alpha.One", {L"uno", true}}, {L"Alpha.Two", {L"", true}}}},
        ReadCase{"NoteIsAComment",
                 L"[Alpha]\r\nOne=uno #the first   \r\nTwo=*dos#x#y\r\n",
                 {{L"Alpha.One", {L"uno", false}}, {L"Alpha.Two", {L"dos", true}}}},
        ReadCase{"CommentLinesOutsideSections",
                 L"# made by hand\r\n; and edited\r\n[Alpha]\r\nOne=uno\r\n",
                 {{L"Alpha.One", {L"uno", false}}}},
        ReadCase{"OnlyTheFirstEqualSignSeparates",
                 L"[Alpha]\r\nOne=a=b = c\r\n",
                 {{L"Alpha.One", {L"a=b = c", false}}}},
        ReadCase{"BackslashNBreaksTheLine",
                 L"[Alpha]\r\nOne=first\\nsecond\r\n",
                 {{L"Alpha.One", {L"first\nsecond", false}}}},
        ReadCase{"BracketsInsideASectionAreText",
                 L"[Alpha]\r\nOne=Position [\u00B0]\r\nTwo=dos\r\n",
                 {{L"Alpha.One", {L"Position [\u00B0]", false}}, {L"Alpha.Two", {L"dos", false}}}},
        ReadCase{"LineWithoutEqualSignEndsTheSection",
                 L"[Alpha]\r\nOne=uno\r\nstray words\r\nTwo=dos\r\n",
                 {{L"Alpha.One", {L"uno", false}}}},
        ReadCase{"LineStartingWithEqualSignEndsTheSection",
                 L"[Alpha]\r\nOne=uno\r\n=dos\r\nTwo=dos\r\n",
                 {{L"Alpha.One", {L"uno", false}}}},
        ReadCase{"HeaderRightBelowEntriesIsLost",
                 L"[Alpha]\r\nOne=uno\r\n[Beta]\r\nX=equis\r\n",
                 {{L"Alpha.One", {L"uno", false}}}},
        ReadCase{"HeaderAfterEmptyLineIsRead",
                 L"[Alpha]\r\nOne=uno\r\n\r\n[Beta]\r\nX=equis\r\n",
                 {{L"Alpha.One", {L"uno", false}}, {L"Beta.X", {L"equis", false}}}},
        ReadCase{"LaterDuplicateKeyWins",
                 L"[Alpha]\r\nOne=first\r\nTwo=dos\r\nOne=second\r\n",
                 {{L"Alpha.One", {L"second", false}}, {L"Alpha.Two", {L"dos", false}}}},
        ReadCase{"UnknownKeysAreSkipped",
                 L"[Alpha]\r\nNone=zz\r\none=zz\r\nTwo=dos\r\n",
                 {{L"Alpha.Two", {L"dos", false}}}},
        ReadCase{"UnknownSectionsAreSkipped",
                 L"[Gamma]\r\nOne=zz\r\nX=zz\r\n\r\n[alpha]\r\nOne=zz\r\n\r\n[Beta]\r\nX=equis\r\n",
                 {{L"Beta.X", {L"equis", false}}}},
        ReadCase{"LineFeedsWithoutCarriageReturns",
                 L"[Alpha]\nOne=uno\n\n[Beta]\nX=equis\n",
                 {{L"Alpha.One", {L"uno", false}}, {L"Beta.X", {L"equis", false}}}},
        // 1023 characters per read: "One=" and 1019 letters; the rest is a
        // line without "=", which ends the section.
        ReadCase{"LongLineIsCut",
                 L"[Alpha]\r\nOne=" + k1019 + std::wstring(477, L'b') + L"\r\nTwo=dos\r\n",
                 {{L"Alpha.One", {k1019, false}}}},
        ReadCase{"EmptyFile", L"", {}},
        ReadCase{
            "FormatsWithTheSamePlaceholders",
            L"[Alpha]\r\nFmt=%s z %d\r\nNamed=od {days} dn\u00ED {name}\r\n",
            {{L"Alpha.Fmt", {L"%s z %d", false}}, {L"Alpha.Named", {L"od {days} dn\u00ED {name}", false}}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(LangStore, FileWithoutByteOrderMarkIsReadAlike)
{
    // With no mark in front the first two bytes are already text. A reader that dropped them would
    // take the bracket off the first header, and One would stay at its default.
    EXPECT_TRUE(LoadText(L"[Alpha]\r\nOne=uno\r\n", false).opened);
    ExpectTexts({{L"Alpha.One", {L"uno", false}}});
}

TEST_F(LangStore, MissingFileChangesNothing)
{
    // Something has to be loaded first; otherwise texts left alone and texts put back to their
    // defaults would look the same.
    LoadText(L"[Alpha]\r\nOne=uno\r\n");
    EXPECT_FALSE(store.LoadFile(WidePath(dir / "none.txt")).opened);
    ExpectTexts({{L"Alpha.One", {L"uno", false}}});
}

// A language file beyond the size limit of whole reads is set aside unread:
// the texts loaded before stay.
TEST_F(LangStore, AFileBeyondTheSizeLimitIsSetAsideUnread)
{
    LoadText(L"[Alpha]\r\nOne=uno\r\n");
    const std::wstring huge = Write("huge.txt", "");
    // Growing the empty file sets its size without the test having to build 2 GiB of content. The
    // shift is done in 64 bits, because the result, 2147483648, is one more than a 32-bit int
    // holds.
    std::filesystem::resize_file(dir / "huge.txt", uint64_t{2} << 30);
    EXPECT_FALSE(store.LoadFile(huge).opened);
    ExpectTexts({{L"Alpha.One", {L"uno", false}}});
    // Set aside means renamed: the file is gone under its own name and stands at its full size
    // under the name with .damaged added.
    EXPECT_FALSE(std::filesystem::exists(dir / "huge.txt"));
    EXPECT_EQ(std::filesystem::file_size(dir / "huge.txt.damaged"), uint64_t{2} << 30);
}

struct FormatCase {
    const char* name;
    std::wstring line;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each line runs through both tests below, once for the texts that remain and once for the report.
class LangMismatchedFormat : public LangStore, public ::testing::WithParamInterface<FormatCase>
{
};

// A translated format whose arguments would be read wrongly keeps the
// built-in text, marked, and is reported.
TEST_P(LangMismatchedFormat, FallsBackToTheBuiltInText)
{
    // The bad line stands between two good ones. Refusing it must not end the section, as a line
    // without an equal sign would, so Two is still read after it.
    LoadText(L"[Alpha]\r\nOne=uno\r\n" + GetParam().line + L"\r\nTwo=dos\r\n");
    ExpectTexts({{L"Alpha.One", {L"uno", false}}, {L"Alpha.Two", {L"dos", false}}});
}

TEST_P(LangMismatchedFormat, IsReported)
{
    const lang::LoadReport report = LoadText(L"[Alpha]\r\n" + GetParam().line + L"\r\n");
    // ASSERT, since the next line reads the first element, which an empty list does not have.
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_TRUE(report.refused[0] == L"Alpha.Fmt" || report.refused[0] == L"Alpha.Named");
}

// Measured against %s of %d, whose conversions are s and d. Swapped gives d and s, OneLess just s,
// and Empty none, although an empty text is fine for a plain entry such as One. WiderInteger would
// read a 64-bit value where an int is expected, WidthFromArgument takes one more int for the star
// ahead of the string, and the n conversion stores a count through a pointer. HugePrecision asks
// for 1001, the first value beyond the accepted 1000.
INSTANTIATE_TEST_SUITE_P(
    LanguageFile, LangMismatchedFormat,
    ::testing::Values(FormatCase{"Swapped", L"Fmt=%d z %s"}, FormatCase{"OneMore", L"Fmt=%s z %d %s"},
                      FormatCase{"OneLess", L"Fmt=%s z"}, FormatCase{"WiderInteger", L"Fmt=%s z %I64d"},
                      FormatCase{"StrayPercent", L"Fmt=%s z %d% hotovo"},
                      FormatCase{"WidthFromArgument", L"Fmt=%*s z %d"},
                      FormatCase{"WritesThroughArgument", L"Fmt=%s z %d%n"}, FormatCase{"Empty", L"Fmt="},
                      // Fields that would have the formatter pad to gigabytes.
                      FormatCase{"HugeWidth", L"Fmt=%999999999s z %d"},
                      FormatCase{"HugePrecision", L"Fmt=%s z %.1001d"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(LangPlaceholders, FormatOrNot)
{
    EXPECT_TRUE(lang::ParsePlaceholders(L"%d%% of disc is full").IsFormat());
    // The doubled percent sign stands for the character and takes no argument, so d is the one
    // conversion in this text.
    EXPECT_EQ(lang::ParsePlaceholders(L"%d%% of disc").conversions, std::vector<std::wstring>{L"d"});
    // Flags, width and precision are dropped and i counts as d, since it takes the same argument.
    // A size prefix is kept: hs is recorded as such and not as s.
    EXPECT_EQ(lang::ParsePlaceholders(L"%-5.2f and %i and %hs").conversions,
              (std::vector<std::wstring>{L"f", L"d", L"hs"}));
    // Labels with a bare percent sign are no formats: any translation fits.
    EXPECT_FALSE(lang::ParsePlaceholders(L"Pretrig[%]").IsFormat());
    // The blank could be a flag, but the D after it is no conversion here, so the text is a label.
    EXPECT_FALSE(lang::ParsePlaceholders(L"% Distribution").IsFormat());
    // Widths and precisions up to 1000 are conversions; larger ones are not.
    EXPECT_TRUE(lang::ParsePlaceholders(L"%1000.1000f").IsFormat());
    EXPECT_FALSE(lang::ParsePlaceholders(L"%1001s").valid);
    // 2147483648 is past the range of a 32-bit int, so the digits have to be read without
    // overflowing on the way to being turned down.
    EXPECT_FALSE(lang::ParsePlaceholders(L"%.2147483648f").valid);
    EXPECT_TRUE(lang::TranslationFits(lang::ParsePlaceholders(L"Pretrig[%]"), L"P\u0159edtrig[%s]"));
    // A "{name}" text is filled by replacing fields; its '%' is a letter.
    const lang::Placeholders advice =
        lang::ParsePlaceholders(L"changed by {percent}% compared to {days} days");
    // The list is days, percent although the text names percent first, so word order does not
    // matter when two lists are compared. The percent sign, the blank and the c of compared must
    // not be taken for a c conversion with a space flag.
    EXPECT_EQ(advice.named, (std::vector<std::wstring>{L"days", L"percent"}));
    EXPECT_TRUE(lang::TranslationFits(advice, L"o {percent} % za {days} dn\u00ED"));
    EXPECT_FALSE(lang::NamedFieldsDiffer(advice, L"o {percent} % za {days} dn\u00ED"));
    // Other fields read no argument: the translation fits, the difference
    // is noted.
    EXPECT_TRUE(lang::TranslationFits(advice, L"o {percent} %"));
    // The field days is absent, which TranslationFits lets pass and this call notes; a load report
    // keeps the two answers apart as refused and differing.
    EXPECT_TRUE(lang::NamedFieldsDiffer(advice, L"o {percent} %"));
}

// The language file assigns every text: a "{name}" text whose translation
// lacks a field or names another is used as it stands, and the difference is
// reported and logged.
TEST_F(LangStore, TranslationsWithOtherNamedFieldsAreUsedAndLogged)
{
    // Has to exist before the loads, so that their log lines are caught.
    MainLogCapture log;
    const struct {
        const char* name;
        std::wstring text;
    } cases[] = {{"NamedFieldMissing", L"{name} od dn\u016F"}, {"NamedFieldRenamed", L"{jmeno} {days}"}};
    // The first text lacks {days}; the second has {jmeno} in the place of {name}. Neither is
    // refused, so the loaded text must stand unmarked, unlike a mismatched Fmt, which goes back to
    // its default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const lang::LoadReport report = LoadText(L"[Alpha]\r\nNamed=" + c.text + L"\r\n");
        EXPECT_TRUE(report.refused.empty());
        EXPECT_EQ(report.differing, std::vector<std::wstring>{L"Alpha.Named"});
        ExpectTexts({{L"Alpha.Named", {c.text, false}}});
    }
    // One line from each of the two loads.
    EXPECT_EQ(log.Count("the named fields of Alpha.Named differ"), 2);
}

TEST_F(LangStore, BrandFileOverlaysTheLanguageFile)
{
    const std::wstring language =
        Write("cs.txt", Utf16File(L"[Alpha]\r\nOne=jedna\r\nTwo=dva\r\n\r\n[Beta]\r\nX=iks\r\n\r\n"));
    // The brand file names Two alone, and with a star. Its text and its mark both replace what the
    // language file set, while One and X keep the language file's texts.
    const std::wstring brand = Write("cs_brand.txt", Utf16File(L"[Alpha]\r\nTwo=*DVA\r\n\r\n"));
    store.Load(language, brand);
    ExpectTexts(
        {{L"Alpha.One", {L"jedna", false}}, {L"Alpha.Two", {L"DVA", true}}, {L"Beta.X", {L"iks", false}}});

    // An empty brand path, or a brand file that is missing, leaves the
    // language file's texts.
    store.Load(language, L"");
    // Two is dva and unmarked again: Load builds the texts anew, so nothing of the brand file from
    // the load before is left.
    ExpectTexts(
        {{L"Alpha.One", {L"jedna", false}}, {L"Alpha.Two", {L"dva", false}}, {L"Beta.X", {L"iks", false}}});
    store.Load(language, WidePath(dir / "missing.txt"));
    ExpectTexts(
        {{L"Alpha.One", {L"jedna", false}}, {L"Alpha.Two", {L"dva", false}}, {L"Beta.X", {L"iks", false}}});
}

TEST_F(LangStore, ReloadStartsFromTheDefaults)
{
    const std::wstring first = Write("a.txt", Utf16File(L"[Alpha]\r\nOne=jedna\r\nTwo=dva\r\n"));
    const std::wstring second = Write("b.txt", Utf16File(L"[Alpha]\r\nTwo=zwei\r\n"));
    store.Load(first, L"");
    store.Load(second, L"");
    // One was jedna after the first file and is not named in the second, so it must be back at its
    // default, one, instead of keeping the text of the earlier language.
    ExpectTexts({{L"Alpha.Two", {L"zwei", false}}});
    // Without a readable language file only the defaults remain.
    store.Load(WidePath(dir / "missing.txt"), L"");
    // Unlike LoadFile in MissingFileChangesNothing, Load gives up the old texts even when there is
    // no file to read, so zwei is gone as well.
    ExpectTexts({});
}

TEST_F(LangStore, WrittenFileReadsBackUnchanged)
{
    // Mixes the states a saved line must tell apart: a translated text, a marked one with an
    // escaped line break, an empty one without a mark, and a character beyond ASCII.
    LoadText(L"[Alpha]\r\nOne=uno\r\nTwo=*dos y\\ntres\r\nThree=\r\n\r\n[Beta]\r\nY=ye \u00BF\r\n");
    const std::wstring saved = WidePath(dir / "saved.txt");
    ASSERT_TRUE(store.SaveFile(saved));
    // All nine entries are written, translated or not. Those still at their defaults get a star,
    // so reading them back marks them again. The notes come from the registration and not from the
    // loaded file: Two gains a note its line did not have. An empty line closes each section,
    // without which the header after it would be lost on reading.
    EXPECT_EQ(kr7test::read_bytes(dir / "saved.txt"),
              Utf16File(L"[Localization]\r\nLocale=*English #do not translate\r\n"
                        L"CodePageNum=*1252 #do not translate\r\n\r\n"
                        L"[Alpha]\r\nOne=uno\r\nTwo=*dos y\\ntres #a note\r\nThree=\r\n"
                        L"Fmt=*%s of %d #%s is a name, %d a count\r\nNamed=*{name} since {days} days\r\n\r\n"
                        L"[Beta]\r\nX=*x\r\nY=ye \u00BF\r\n\r\n"));

    // Clears the texts of the first load, so that what is compared after the next load can have
    // come from the saved file alone.
    store.RestoreAllDefaults();
    ExpectTexts({});
    store.LoadFile(saved);
    // The backslash and n have become a line break again, and the star is kept as the mark rather
    // than as text.
    ExpectTexts({{L"Alpha.One", {L"uno", false}},
                 {L"Alpha.Two", {L"dos y\ntres", true}},
                 {L"Alpha.Three", {L"", false}},
                 {L"Beta.Y", {L"ye \u00BF", false}}});
}

TEST_F(LangStore, SavingWhereNoFileCanBeMadeFails)
{
    // Saving does not create the folders on the way to the file; it reports the failure through
    // its result.
    EXPECT_FALSE(store.SaveFile(WidePath(dir / "no" / "such" / "folder.txt")));
}

// The text is what stands behind CodePageNum= in the file, and code_page the number the store must
// make of it.
struct CodePageCase {
    const char* name;
    std::wstring text;
    int code_page;
};

void PrintTo(const CodePageCase& c, std::ostream* os)
{
    *os << c.name;
}

class LangCodePageNum : public LangStore, public ::testing::WithParamInterface<CodePageCase>
{
};

TEST_P(LangCodePageNum, SetsTheLanguageCodePage)
{
    LoadText(L"[Localization]\r\nCodePageNum=" + GetParam().text + L"\r\n");
    EXPECT_EQ(store.LanguageCodePage(), GetParam().code_page);
    // Numbers keep the point whatever the file's locale.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// Leading digits count and what follows them is ignored, so 1257x gives 1257. A text that yields
// no usable number, be it 0, cp1250, nothing at all or 99999999999, which exceeds a 32-bit int,
// gives 1252.
INSTANTIATE_TEST_SUITE_P(
    LanguageFile, LangCodePageNum,
    ::testing::Values(CodePageCase{"Number", L"1250", 1250}, CodePageCase{"DigitsThenOther", L"1257x", 1257},
                      CodePageCase{"Zero", L"0", 1252}, CodePageCase{"NoDigits", L"cp1250", 1252},
                      CodePageCase{"Empty", L"", 1252}, CodePageCase{"TooLarge", L"99999999999", 1252}),
    [](const ::testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

// The file's locale applies to every category but numbers; a name the C
// library does not know leaves the locale as it was.
TEST_F(LangStore, LocaleOfTheFileKeepsNumbersInC)
{
    // Copied into a string at once, because a later setlocale call may overwrite the buffer that
    // the returned pointer refers to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    LoadText(L"[Localization]\r\nLocale=C.UTF-8\r\n");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    LoadText(L"[Localization]\r\nLocale=No such language\r\n");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The locale belongs to the whole process, so the tests that run later need it back. LC_ALL
    // sets the number category too, which is why that one is put back to C afterwards and not
    // before.
    std::setlocale(LC_ALL, before.c_str());
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(LangStore, EmptyFileStillAppliesLocalization)
{
    LoadText(L"[Localization]\r\nCodePageNum=1250\r\n");
    ASSERT_EQ(store.LanguageCodePage(), 1250);
    // The file holds the mark and nothing else. The registered default 1252 has to be applied
    // again although no line names it; otherwise the 1250 of the earlier language would stay in
    // force.
    store.Load(Write("empty.txt", "\xFF\xFE"), L"");
    EXPECT_EQ(store.LanguageCodePage(), 1252);
}

// A core word registered into a section takes the section's texts from then
// on; registering its key again does not add an entry but binds it too.
TEST(LangSharedEntry, CoreWordFollowsTheLoadedText)
{
    kr7test::TempDir dir;
    // The words are declared before the section they are bound to, so they are destroyed after it.
    LangText word(CString(L"invalid value"), L"a hint");
    LangText second(CString(L"other"));
    LanguageSection section(L"Messages");
    // The entry takes its default and its note from the word itself: the English key and the hint.
    const lang::LanguageEntry* entry = section.RegisterText(L"InvalidValue", word);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Default(), L"invalid value");
    EXPECT_EQ(entry->Note(), L"a hint");
    // Here a known key gives back the existing entry, where Register would give null. The second
    // word's own text, other, gives way: after the load it shows the entry's text.
    EXPECT_EQ(section.RegisterText(L"InvalidValue", second), entry);
    EXPECT_EQ(section.EntryCount(), 1u);

    LanguageStore store;
    store.AddSection(section);
    kr7test::write_bytes(dir / "l.txt", Utf16File(L"[Messages]\r\nInvalidValue=neplatn\u00E1 hodnota\r\n"));
    store.LoadFile(WidePath(dir / "l.txt"));
    EXPECT_EQ(word.GetText().str(), L"neplatn\u00E1 hodnota");
    EXPECT_EQ(second.GetText().str(), L"neplatn\u00E1 hodnota");
    // Matching still accepts the English key once the shown text is translated.
    EXPECT_TRUE(word.Matches(CString(L"invalid value")));
    store.RestoreAllDefaults();
    EXPECT_EQ(word.GetText().str(), L"invalid value");
}

} // namespace
