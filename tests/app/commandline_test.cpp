#include "app/commandline.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/mainlog_capture.h"

namespace
{

KR7CCommandLineInfo parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "kr7");
    KR7CCommandLineInfo info;
    info.Parse(static_cast<int>(args.size()), args.data());
    return info;
}

} // namespace

TEST(CommandLine, OptionTable)
{
    const uint32_t none = KR7CCommandLineInfo::kNoId;
    const struct {
        std::vector<const char*> args;
        const wchar_t* workdir;
        const wchar_t* record;
        const wchar_t* project;
        uint32_t id;
        bool batch;
    } cases[] = {
        {{}, L"", L"", L"", none, false},
        {{"/workdir:/srv/kr7"}, L"/srv/kr7", L"", L"", none, false},
        {{"-record:/r/a.rec", "-proj:/p/demo", "-id:17"}, L"", L"/r/a.rec", L"/p/demo", 17, true},
        // A project without a record still selects the batch run.
        {{"/proj:/p/demo"}, L"", L"", L"/p/demo", none, true},
        // An empty project path does not.
        {{"-record:/r/a.rec", "-proj:"}, L"", L"/r/a.rec", L"", none, false},
        // Options are case-sensitive; unflagged and unknown arguments count for nothing.
        {{"-PROJ:/p", "-Record:/r", "workdir:/w", "proj:/p", "-project", "--proj:/p"},
         L"",
         L"",
         L"",
         none,
         false},
        // The id is read like "%u": letters leave it, a leading number is taken.
        {{"-id:abc"}, L"", L"", L"", none, false},
        {{"-id:"}, L"", L"", L"", none, false},
        {{"-id:42abc"}, L"", L"", L"", 42, false},
        {{"-id: 7"}, L"", L"", L"", 7, false},
        {{"-id:99999999999"}, L"", L"", L"", none, false},
        // A later occurrence replaces an earlier one; a value may hold blanks and colons.
        {{"-proj:/first", "-proj:/second dir/x:y", "-id:1", "-id:2"}, L"", L"", L"/second dir/x:y", 2, true},
    };
    for (const auto& c : cases) {
        const KR7CCommandLineInfo info = parse(c.args);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(info.workDir, c.workdir);
        EXPECT_EQ(info.recordPath, c.record);
        EXPECT_EQ(info.projectPath, c.project);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(info.IsBatchRun(), c.batch);
    }
}

TEST(CommandLine, MatchOption)
{
    std::wstring out = L"untouched";
    EXPECT_FALSE(KR7CCommandLineInfo::MatchOption(L"pro", L"proj:", out));
    EXPECT_FALSE(KR7CCommandLineInfo::MatchOption(L"Proj:x", L"proj:", out));
    EXPECT_EQ(out, L"untouched");
    EXPECT_TRUE(KR7CCommandLineInfo::MatchOption(L"proj:", L"proj:", out));
    EXPECT_EQ(out, L"");
    EXPECT_TRUE(KR7CCommandLineInfo::MatchOption(L"proj:/a", L"proj:", out));
    EXPECT_EQ(out, L"/a");
}

TEST(CommandLine, LogsTheIdOnlyWithAProject)
{
    {
        MainLogCapture log;
        parse({"-record:/r/a.rec", "-id:5"}).LogArgs(L"-record:/r/a.rec -id:5");
        EXPECT_EQ(log.Count("args = -record:/r/a.rec -id:5"), 1);
        EXPECT_EQ(log.Count("pathRecord = /r/a.rec"), 1);
        EXPECT_EQ(log.Count("id = "), 0);
        EXPECT_EQ(log.Count("pathWorkdir"), 0);
    }
    MainLogCapture log;
    const KR7CCommandLineInfo info = parse({"-workdir:/w", "-proj:/p"});
    info.LogArgs(L"");
    EXPECT_EQ(log.Count("args ="), 0);
    const std::string text = log.Text();
    const auto workdir = text.find("pathWorkdir = /w");
    const auto project = text.find("pathProject = /p");
    const auto id = text.find("id = 4294967295");
    ASSERT_NE(id, std::string::npos);
    EXPECT_LT(workdir, project);
    EXPECT_LT(project, id);
}

TEST(CommandLine, RawText)
{
    const char* argv[] = {"kr7", "-proj:/p q", "x"};
    EXPECT_EQ(RawCommandLine(3, argv), L"-proj:/p q x");
    EXPECT_EQ(RawCommandLine(1, argv), L"");
}
