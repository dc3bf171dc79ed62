#pragma once
// The program's command line: a work folder that replaces the one of
// "KR7.ini", and a record path, a project path and an id that select the
// batch run of one record into a project. Each option is matched, case
// included, as the prefix of an argument written with a leading "-" or "/".
// "--help" and "-h" ask for the usage, "--version" for the version; any
// other argument is a usage error.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KR7CCommandLineInfo
{
  public:
    static constexpr uint32_t kNoId = 0xFFFFFFFF;

    // Splits every argument after the program's name into its flag mark and
    // text and passes it to ParseParam.
    void Parse(int argc, const char* const* argv);
    // One argument; `flag` when it was written with "-" or "/", which the
    // text no longer holds.
    void ParseParam(const std::wstring& param, bool flag, bool last);
    // True, with `out` the rest of the argument, when the argument begins
    // with the option exactly; `out` is untouched otherwise.
    static bool MatchOption(const std::wstring& argument, const std::wstring& option, std::wstring& out);
    // Writes the raw command line and the options given to the main log.
    void LogArgs(const std::wstring& rawCommandLine) const;

    // A non-empty project path selects the batch run.
    bool IsBatchRun() const { return !projectPath.empty(); }
    // The last "id:" was a whole number (or there was none).
    bool IsIdValid() const { return idValid; }

    std::wstring workDir;
    std::wstring recordPath;
    std::wstring projectPath;
    uint32_t id = kNoId;
    // The text of the last "id:" option, and whether it was a whole number
    // of 32 bits and nothing else (blanks around it aside). A text with
    // more behind the number ("3x") is no id: the id stays kNoId.
    std::wstring idText;
    bool idValid = true;

    bool helpRequested = false;    // "--help" or "-h"
    bool versionRequested = false; // "--version"
    // The first argument whose bytes are not UTF-8 text, as they were given:
    // a path in it could be used only under other bytes (another name), so
    // the command line is refused.
    std::string notUtf8Argument;
    // The arguments that are none of the above, as they were written: an
    // argument that is not an option, or an option the program does not
    // know, is ignored (the start goes on without it).
    std::vector<std::wstring> ignoredArguments;
};

// The arguments after the program's name joined by blanks, as the log shows
// the command line.
std::wstring RawCommandLine(int argc, const char* const* argv);

// The program's version text, the one the main log, "--version", "--help"
// and the information dialog show: "%02d%02d" of the major and minor
// number, then "%02d" of the third and of the fourth where they are not 0
// ("0001" for 0.1.0).
std::wstring ProgramVersionText();

// The usage text of the program, ending with a line break: the version,
// what the program does, its options and every exit code.
std::string UsageText();

// Exit code of a command line whose bytes are not UTF-8 text: a path in it
// would be used under another name, so nothing starts.
constexpr int32_t kExitUsage = 64;
// The exit code when the work folder (or its "data" folder) cannot be made
// or written: the start-up stops with a message on stderr.
constexpr int32_t kExitWorkFolderUnusable = 11;
// Exit code of an interactive start where there is no display for the
// window.
constexpr int32_t kExitNoDisplay = 13;

// The program's exit codes with their meaning, in ascending order, as the
// usage lists them: each code once. The record run's result codes are
// those of the record runner.
struct ExitCodeText {
    int32_t code;
    const char* text;
};
const std::vector<ExitCodeText>& ExitCodeTexts();

// What the program answers without starting: the version text for
// "--version", the usage on stdout for "--help" (exit code 0). Nothing (no
// value) when the program is to start; each ignored argument is then named
// on stderr.
std::optional<int32_t> AnswerWithoutStarting(const KR7CCommandLineInfo& commandLine);
