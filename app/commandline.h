#pragma once
// The program's command line: a work folder that replaces the one of
// "KR7.ini", and a record path, a project path and an id that select the
// batch run of one record into a project. Each option is matched, case
// included, as the prefix of an argument written with a leading "-" or "/";
// other arguments are ignored.

#include <cstdint>
#include <string>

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

    std::wstring workDir;
    std::wstring recordPath;
    std::wstring projectPath;
    uint32_t id = kNoId;
};

// The arguments after the program's name joined by blanks, as the log shows
// the command line.
std::wstring RawCommandLine(int argc, const char* const* argv);
