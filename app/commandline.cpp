/*
 * Turns the program's arguments into option fields and answers the command lines that need no
 * start. Parse decodes each argument, takes off one leading mark and hands the rest to ParseParam,
 * which fills the fields; LogArgs and AnswerWithoutStarting only read them, so Parse has to run
 * first. The exit codes stand in one table, from which the usage text builds its list.
 */
#include "app/commandline.h"

#include <cstdio>
#include <cwctype>

#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "platform/sys/codepage.h"

namespace
{

bool is_blank(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// A whole number of 32 bits and nothing else but blanks around it (and a
// "+" in front); false for anything more, for a sign "-" and for a number
// beyond 32 bits. Deliberately stricter than "%u", which would take "3x"
// as 3 and "-1" as the largest id: a run must not measure into a point the
// user did not name.
bool read_id(const std::wstring& text, uint32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    if (i < text.size() && text[i] == L'+')
        ++i;
    // Marks where the digits must begin. In "+ 5" a blank stands here, so no digit is read and the
    // text is refused.
    const std::size_t first = i;
    uint64_t v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        v = v * 10 + static_cast<uint64_t>(text[i] - L'0');
        // Tested after each digit, so v is at most 32 bits wide before the next multiplication and
        // cannot overflow its 64 bits. 4294967295 is accepted, 4294967296 is not.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (i == first)
        return false;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    if (i != text.size())
        return false;
    // Written on success only; a refused text leaves the caller's value as it was.
    value = static_cast<uint32_t>(v);
    return true;
}

} // namespace

void KR7CCommandLineInfo::Parse(int argc, const char* const* argv)
{
    // Starts at 1 because the first argument is the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string bytes = argv[i] ? argv[i] : "";
        // Only the first undecodable argument is kept, since the test is skipped once one is
        // stored. Parsing goes on regardless; the refusal comes later, in AnswerWithoutStarting.
        if (std::wstring decoded; notUtf8Argument.empty() && !sys::try_utf8_to_wide(bytes, decoded))
            notUtf8Argument = bytes;
        const std::wstring written = sys::utf8_to_wide(bytes);
        std::wstring text = written;
        // Just one mark is taken off, so "--help" goes on as "-help" and "-h" as "h". A bare path
        // such as "/home/x" counts as a flag too, with the text "home/x".
        const bool flag = !text.empty() && (text[0] == L'-' || text[0] == L'/');
        if (flag)
            text.erase(0, 1);
        // ParseParam adds at most one entry per call, so a changed count means that the last entry
        // belongs to this argument. It is then replaced, because ParseParam writes "-" even where
        // "/" was given.
        const std::size_t ignored = ignoredArguments.size();
        ParseParam(text, flag, i + 1 == argc);
        // The argument as it was written, "/" or "-" included.
        if (ignoredArguments.size() != ignored)
            ignoredArguments.back() = written;
    }
}

// Compares the text with each option in turn and stops at the first match. A repeated option
// overwrites the earlier value, so the last one counts.
void KR7CCommandLineInfo::ParseParam(const std::wstring& param, bool flag, bool /*last*/)
{
    if (flag) {
        if (MatchOption(param, L"workdir:", workDir))
            return;
        if (MatchOption(param, L"record:", recordPath))
            return;
        if (MatchOption(param, L"proj:", projectPath))
            return;
        if (MatchOption(param, L"id:", idText)) {
            // Clears the id of an earlier option: after "-id:7 -id:3x" the id is kNoId and idValid
            // is false, not 7.
            id = kNoId;
            idValid = read_id(idText, id);
            if (!idValid)
                id = kNoId;
            return;
        }
        if (param == L"-help" || param == L"h") {
            helpRequested = true;
            return;
        }
        if (param == L"-version") {
            versionRequested = true;
            return;
        }
    }
    // An empty argument (an empty shell variable) says nothing.
    if (!flag && param.empty())
        return;
    // A lone "-" also ends here, as a flag with empty text, whereas an empty argument was dropped
    // above.
    ignoredArguments.push_back((flag ? L"-" : L"") + param);
}

bool KR7CCommandLineInfo::MatchOption(const std::wstring& argument, const std::wstring& option,
                                      std::wstring& out)
{
    if (argument.compare(0, option.size(), option) != 0 || argument.size() < option.size())
        return false;
    // "workdir:/tmp/a" gives "/tmp/a", the text after the 8 characters of the option. "workdir:"
    // alone still matches and gives an empty text, which the rest of the program takes as not
    // given.
    out = argument.substr(option.size());
    return true;
}

void KR7CCommandLineInfo::LogArgs(const std::wstring& rawCommandLine) const
{
    if (!rawCommandLine.empty())
        MainLog.LogFormat(-1, L"args = %s", rawCommandLine.c_str());
    if (!workDir.empty())
        MainLog.LogFormat(-1, L"pathWorkdir = %s", workDir.c_str());
    if (!recordPath.empty())
        MainLog.LogFormat(-1, L"pathRecord = %s", recordPath.c_str());
    // The id is logged only with a project, as it means nothing without one; if none was given it
    // shows as 4294967295.
    if (!projectPath.empty()) {
        MainLog.LogFormat(-1, L"pathProject = %s", projectPath.c_str());
        MainLog.LogFormat(-1, L"id = %u", id);
    }
}

std::wstring RawCommandLine(int argc, const char* const* argv)
{
    // Arguments are joined without quotes, so one that holds a blank cannot be told from two. The
    // text is meant for reading in the log, not for parsing again.
    std::wstring text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += L' ';
        text += sys::utf8_to_wide(argv[i] ? argv[i] : "");
    }
    return text;
}

std::wstring ProgramVersionText()
{
    return version_text_of(KR7_VERSION);
}

const std::vector<ExitCodeText>& ExitCodeTexts()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<ExitCodeText> codes = {
        {0, "done: the window was closed, or the record run measured and saved"},
        {1, "record run: no record path"},
        {2, "record run: the record could not be opened"},
        {3, "record run: the project path is empty"},
        {4, "record run: the project could not be opened"},
        {5, "record run: the point's set could not be loaded (also an id that is not a whole number)"},
        {6, "record run: the measuring engine could not begin its set-up"},
        {7, "record run: nothing to measure"},
        {8, "record run: the measuring engine could not end its set-up"},
        {9, "record run: measuring could not be started"},
        {10, "record run: the data could not be saved"},
        {kExitWorkFolderUnusable, "the work folder cannot be made or written"},
        {12, "record run: the project is used by another record run"},
        {kExitNoDisplay, "no display to open the instrument window on"},
        {14, "record run: the record is damaged at a block (or ends short of it); the blocks before it were "
             "measured and saved"},
        {15, "record run: a block of the record could not be read (a read error); the blocks before it "
             "were measured and saved"},
        {kExitUsage, "an argument that is not UTF-8 text"},
    };
    return codes;
}

std::string UsageText()
{
    std::string text = "kr7 " + sys::wide_to_utf8(ProgramVersionText()) +
                       ", the program of the KR7 vibration analyser\n"
                       "\n"
                       "usage: kr7 [-workdir:FOLDER]\n"
                       "       kr7 [-workdir:FOLDER] -record:RECORD -proj:PROJECT_FOLDER -id:POINT_ID\n"
                       "       kr7 --help | -h | --version\n"
                       "\n"
                       "Without a project, kr7 prepares the work folder and opens the instrument\n"
                       "window (a display is needed): the launcher and the modules' pages, measuring\n"
                       "from the boards, or without one from the signal source of the settings.\n"
                       "Closing the window, five untouched minutes or a critical battery end the\n"
                       "program; they power the machine off only where the layout file\n"
                       "(\"layout.cfg\" beside the settings) marks it as the instrument\n"
                       "(\"instrument=1\" in section [globals]).\n"
                       "With a project, kr7 measures the record into the set of the point, with no\n"
                       "window, saves the results and exits with the run's result code.\n"
                       "\n"
                       "Options begin with \"-\" or \"/\" and are written as shown, case included.\n"
                       "\n"
                       "  -workdir:FOLDER      the work folder, in place of the one of \"KR7.ini\"\n"
                       "                       (without either: $KR7_WORKDIR, else ~/.local/share/kr7)\n"
                       "  -record:RECORD       a record of the recorder folder (\"KR7recorder\" of the\n"
                       "                       work folder's \"data\" folder)\n"
                       "  -proj:PROJECT_FOLDER an analyser project folder: measures the record into\n"
                       "                       it with no window, saves the results and exits\n"
                       "  -id:POINT_ID         the id of the measuring point whose set is measured\n"
                       "                       (a whole number)\n"
                       "\n"
                       "Exit codes:\n";
    for (const ExitCodeText& code : ExitCodeTexts()) {
        // snprintf cuts a line that does not fit, and its line break would go first. The code
        // column takes 7 characters, the line break and the terminator 2, which leaves 151 for the
        // text.
        char line[160];
        std::snprintf(line, sizeof line, "  %3d  %s\n", static_cast<int>(code.code), code.text);
        text += line;
    }
    return text;
}

std::optional<int32_t> AnswerWithoutStarting(const KR7CCommandLineInfo& commandLine)
{
    // Comes before the other answers, so an argument that is not UTF-8 is refused even next to
    // "--help".
    if (!commandLine.notUtf8Argument.empty()) {
        // Each byte outside printable ASCII written as \xNN: the words say
        // which bytes were given.
        std::string shown;
        // The unsigned type matters: as a negative char, the byte E9 would be widened and print as
        // "\xffffffe9" instead of "\xe9".
        for (const unsigned char c : commandLine.notUtf8Argument) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(hex);
        }
        std::fprintf(stderr,
                     "kr7: the argument \"%s\" is not UTF-8 text: the file or folder it names would be "
                     "used under another name; nothing was done\n",
                     shown.c_str());
        return kExitUsage;
    }
    // Help wins when the version is asked for as well.
    if (commandLine.helpRequested) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (commandLine.versionRequested) {
        std::printf("kr7 %s\n", sys::wide_to_utf8(ProgramVersionText()).c_str());
        return 0;
    }
    // Reached only when the program is to start; an ignored argument is named but does not stop
    // it.
    for (const std::wstring& argument : commandLine.ignoredArguments)
        std::fprintf(stderr, "kr7: argument \"%s\" ignored\n", sys::wide_to_utf8(argument).c_str());
    return std::nullopt;
}
