// The RTF balancing report: a two-plane job generated from a known rotor
// model, filled into a small template; the filled texts, the escapes of
// non-ASCII characters, the placeholder rules, and the file handling.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/textconv.h"
#include "files/utilserror.h"
#include "model/project/balancervectorset.h"
#include "modules/balancer/balreport.h"
#include "modules/balancer/projectbalancer.h"
#include "modules/balancer/rtftemplate.h"
#include "platform/sys/metafile.h"
#include "tests/modules/balancer/twoplanejob.h"
#include "tests/support/fixtures.h"

#include "kr7_test_paths.h"

namespace k7700
{
namespace
{

namespace fs = std::filesystem;

// The text of an RTF body with every "\uN?" decoded (N signed 16-bit) and
// everything else kept as it is; surrogate pairs are joined.
std::wstring DecodeUnicode(const std::string& rtf)
{
    std::u16string units;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf.compare(i, 2, "\\u") == 0) {
            size_t end = 0;
            const int n = std::stoi(rtf.substr(i + 2), &end);
            units += static_cast<char16_t>(n < 0 ? n + 65536 : n);
            i += 2 + end; // the '?' fallback
            continue;
        }
        units += static_cast<char16_t>(static_cast<unsigned char>(rtf[i]));
    }
    std::wstring out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        out += static_cast<wchar_t>(c);
    }
    return out;
}

bool BracesBalance(const std::string& rtf)
{
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i; // an escaped brace or backslash
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

class BalReportTest : public ::testing::Test
{
  protected:
    void MakeJob(const std::wstring& name)
    {
        ASSERT_NO_FATAL_FAILURE(make_two_plane_job(project, dir.path().wstring(), name));
    }

    void WriteTemplate(const std::string& body)
    {
        fs::create_directories(templates);
        kr7test::write_bytes(templates / "bal2_templ.rtf",
                             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n" + body + "\n}\n");
    }

    // Creates the report and gives its text.
    std::string Create()
    {
        BalReport report;
        EXPECT_TRUE(report.Create(out.wstring(), &project, {templates.wstring()}));
        return kr7test::read_bytes(to_utf8(report.ReportPath()));
    }

    kr7test::TempDir dir;
    fs::path templates = dir / "KR7template";
    fs::path out = dir / "protocol" / "nested";
    ProjectBalancer project;
};

TEST_F(BalReportTest, FillsTheTwoPlaneJob)
{
    MakeJob(L"rotor");
    WriteTemplate("$&NAME&&: $&NAME_VAL&&\\par\n"
                  "$&PLANES&&: $&PLANES_VAL&&\\par\n"
                  "$&SPEED&&: $&SPEED_VAL&&\\par\n"
                  "$&TRIAL_MASS 2&&: $&TRIAL_MASS_VAL 1&&\\par\n"
                  "$&CORRECTION_RADIUS 2&&: $&CORRECTION_RADIUS_VAL 2&&\\par\n"
                  "$&QUALITY_GRADE&&: $&QUALITY_GRADE_VAL&&\\par\n"
                  "$&RUN 0 0&&|$&RUN 0 1&&|$&RUN 7 0&&\\par\n"
                  "$&MASS 2 0&&|$&MASS 2 1&&|$&MASS 3 0&&|$&MASS 4 0&&.\\par\n"
                  "$&QUALITY&&: $&QUALITY_VAL_TOTAL 2&&\\par\n"
                  "$&QUALITY&&: $&QUALITY_VAL_TOTAL 3&&\\par\n"
                  "[$&QUALITY_VAL 2 0&&]\\par\n"
                  "$&TRIM_RUN 1&&: $&EFFECT 3 0&&\\par\n"
                  "$&DF2 0 1&&: $&DF2_VAL 0 1&&\\par\n"
                  "$&POINT 2&&, $&PLANE 1&&, $&REMOVE_TRIAL_VAL&&\\par");
    const std::string rtf = Create();
    EXPECT_TRUE(BracesBalance(rtf)) << rtf;
    const std::wstring text = DecodeUnicode(rtf);
    const wchar_t* expected[] = {
        L"Name: rotor\\par",
        L"Planes: 2\\par",
        L"Balancing Speed: 3000 RPM\\par",
        L"Trial weight in plane 2: 15 g, +90.0\u00B0",
        L"Correction Radius (Plane 2): 150 mm\\par",
        L"Quality Grade, Perm. Unbalance: G 6.3, 2.41 g\u22C5m\\par",
        L"17.3 mm/s RMS, -0.6\u00B0",
        L"|16.2 mm/s RMS, +168.0\u00B0",
        L"|Not used\\par",
        // The first correction cancels the generated unbalance: 18 g at
        // 30 deg and 11 g at -140 deg, each turned by 180 deg.
        L"18 g, -150.0\u00B0",
        L"|11 g, +40.0\u00B0",
        L"|0.4 g, -170.0\u00B0",
        L"|.\\par",
        L"Init. Unbalance&Quality: 4.35 g\u22C5m, 11.4 \u21D2 out of tolerance\\par",
        L"Res. Unbalance&Quality: 0.105 g\u22C5m, 0.275 \u21D2 in tolerance\\par",
        // Plane 1 alone: 18 g at 150 mm on half the rotor mass at 50 Hz.
        L"[2.7 g\u22C5m, 14.1 \u21D2 out of tolerance]",
        L"Correction Run 2, Effect: 0.406 mm/s RMS, +1.6\u00B0",
        L"DF12 (measured): 250, +160.0\u00B0",
        L"Point B, Plane 1, yes (Plane 1), yes (Plane 2)\\par",
    };
    for (const wchar_t* e : expected)
        EXPECT_NE(text.find(e), std::wstring::npos) << to_utf8(e) << "\n" << to_utf8(text);
    // The effect: 100 - 0.4063 * 100 / 17.35 (three digits shown).
    EXPECT_NE(text.find(L" / 97.7%"), std::wstring::npos) << to_utf8(text);
    // Replaced characters are all control words, ASCII included.
    EXPECT_EQ(rtf.find("$&"), std::string::npos);
    EXPECT_NE(rtf.find("\\u50?\\par"), std::string::npos);
}

TEST_F(BalReportTest, PlaceholderRules)
{
    MakeJob(L"rotor");
    struct Case {
        const char* templ;
        const char* written; // bytes of the report body
    } cases[] = {
        {"cost $5 and $$", "cost $5 and $$"},                     // no "$&": passes unchanged
        {"[$&MASS12&&]", "[$&MASS12&&]"},                         // numbers that do not parse
        {"[$&NO_SUCH_WORD&&]", "[]"},                             // unknown keywords disappear
        {"[$&VECTOR 1&&]", "[]"},                                 // handled, no text
        {"[$&DF2_VAL x&&]", "[]"},                                // handled even without numbers
        {"[$&PLANES_VAL$&PLANES_VAL&&]", "[$&PLANES_VAL\\u50?]"}, // "$" restarts
        {"[$&PLANES_VAL", "[$&PLANES_VAL"},                       // never closed
    };
    for (const Case& c : cases) {
        WriteTemplate(c.templ);
        const std::string rtf = Create();
        EXPECT_NE(rtf.find(std::string("}\n") + c.written + "\n}"), std::string::npos) << c.templ << "\n"
                                                                                       << rtf;
    }
    // A placeholder of 256 bytes and more is copied as written.
    const std::string longPlaceholder = "$&" + std::string(300, 'A') + "&&";
    WriteTemplate(longPlaceholder);
    EXPECT_NE(Create().find(longPlaceholder), std::string::npos);
}

TEST_F(BalReportTest, NonAsciiTextsBecomeSignedUnicodeWords)
{
    // Ä (196), the euro sign (8364), a full-width A (65313, written as
    // -223) and a character outside the 16-bit range as a surrogate pair.
    MakeJob(L"Rotor \u00C4\u20AC\uFF21\U0001F600");
    WriteTemplate("$&NAME_VAL&&");
    const std::string rtf = Create();
    EXPECT_NE(rtf.find("\\u82?\\u111?\\u116?\\u111?\\u114?\\u32?\\u196?\\u8364?\\u-223?\\u-10179?\\u-8704?"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(rtf.find_first_of(std::string("\x80\xff", 2)), std::string::npos);
}

// The HTML of the reader with every numeric entity "&#N;" decoded to UTF-8;
// named entities stay.
std::string DecodeNumericEntities(const std::string& html)
{
    std::wstring out;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html.compare(i, 2, "&#") == 0) {
            const size_t end = html.find(';', i);
            if (end != std::string::npos) {
                out += static_cast<wchar_t>(std::stoul(html.substr(i + 2, end - i - 2)));
                i = end;
                continue;
            }
        }
        out += static_cast<wchar_t>(static_cast<unsigned char>(html[i]));
    }
    return to_utf8(out);
}

// The report opens in an RTF reader, which shows the texts and numbers.
TEST_F(BalReportTest, ReaderShowsTheReport)
{
    if (std::system("command -v unrtf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed (scripts/setup installs it)";
    MakeJob(L"rotor \u00E9\uFF21");
    WriteTemplate(
        "{\\b $&CAPTION&&}\\par\n$&NAME&&: $&NAME_VAL&&\\par\n$&CORRECTION_MASS&&: $&MASS 2 0&&\\par\n"
        "$&QUALITY&&: $&QUALITY_VAL_TOTAL 2&&\\par");
    BalReport report;
    ASSERT_TRUE(report.Create(out.wstring(), &project, {templates.wstring()}));
    const fs::path html = dir / "report.html";
    const std::string command =
        "unrtf --html '" + to_utf8(report.ReportPath()) + "' > '" + html.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string shown = DecodeNumericEntities(kr7test::read_bytes(html));
    // Each placeholder's text on its own: the reader drops the character
    // that follows a run of "\\uN?" words.
    for (const char* e : {"<b>Balancing Report</b>", "Name", "rotor &eacute;\xEF\xBC\xA1<br>",
                          "Correction Weight 1", "18 g, -150.0&deg;", "Init. Unbalance&amp;Quality",
                          "4.35 g&sdot;m, 11.4 &rArr; out of tolerance<br>"})
        EXPECT_NE(shown.find(e), std::string::npos) << e << "\n" << shown;
}

// The templates the program ships: one plane and two. Together they hold
// every placeholder the report fills; a report written from each opens in
// an RTF reader and shows the project's values: its runs, its trial and
// correction weights with their angles, the unbalance and the effect of the
// correction.
TEST_F(BalReportTest, ShippedTemplatesMakeReportsAReaderShows)
{
    const fs::path shipped = (fs::path(KR7_FIXTURES_DIR) / "../../assets/KR7template").lexically_normal();
    const std::string both =
        kr7test::read_bytes(shipped / "bal1_templ.rtf") + kr7test::read_bytes(shipped / "bal2_templ.rtf");
    for (const char* word : {"CAPTION",
                             "REMOVE_TRIAL_VAL",
                             "REMOVE_TRIAL",
                             "BLADES_VAL",
                             "BLADES",
                             "NOTES",
                             "NAME_VAL",
                             "DATE_VAL",
                             "PLANES_VAL",
                             "SPEED_VAL",
                             "TRIAL_MASS_VAL 0",
                             "TRIAL_MASS_VAL 1",
                             "ROTOR_MASS_VAL",
                             "ROTOR_MASS",
                             "CORRECTION_RADIUS_VAL&",
                             "CORRECTION_RADIUS_VAL 2",
                             "CORRECTION_RADIUS&",
                             "CORRECTION_RADIUS 2",
                             "OPERATING_SPEED_VAL",
                             "OPERATING_SPEED",
                             "QUALITY_GRADE_VAL",
                             "QUALITY_GRADE",
                             "MASS 1 0",
                             "MASS 2 1",
                             "RUN 0 0",
                             "RUN 2 1",
                             "EFFECT 2 0",
                             "EFFECT 3 1",
                             "NAME&",
                             "DATE&",
                             "PLANES&",
                             "SPEED&",
                             "UNBALANCE",
                             "TRIAL_MASS&",
                             "TRIAL_MASS 2",
                             "TRIAL_RUN&",
                             "TRIAL_RUN 2",
                             "CORRECTION_MASS",
                             "QUALITY_VAL_TOTAL 1",
                             "QUALITY_VAL 2 1",
                             "QUALITY&",
                             "TEST_RUN",
                             "TRIM_MASS 1",
                             "TRIM_RUN 1",
                             "BALANCED_BY",
                             "REPORT_BY",
                             "PLANE 2",
                             "POINT 2",
                             "VECTOR_CAPTION",
                             "VECTOR 1",
                             "VECTOR 2",
                             "DF1_VAL",
                             "DF2_VAL 1 1",
                             "DF1&",
                             "DF2 1 0"})
        EXPECT_NE(both.find(std::string("$&") + word), std::string::npos) << word;

    if (std::system("command -v unrtf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed (scripts/setup installs it)";
    struct Case {
        int planes;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        // 20 g on plane 1 alone: the correction cancels its 18 g at 30 deg.
        {1,
         {"Balancing Report", "Planes", "1", "Initial Run", "16.2 mm/s RMS, +10.0&deg;", "Trial weight",
          "20 g, +0.0&deg;", "Correction Weight 1", "18 g, -150.0&deg;", "Init. Unbalance&amp;Quality",
          "Correction Run 1, Effect", "0.36 mm/s RMS, -10.0&deg;", "97.8%", "Correction Run 2, Effect",
          "Not used"}},
        // The two-plane job: 18 g and 11 g turned by 180 deg.
        {2,
         {"Balancing Report", "Planes", "2", "Trial weight in plane 2", "15 g, +90.0&deg;",
          "17.3 mm/s RMS, -0.6&deg;", "16.2 mm/s RMS, +168.0&deg;", "Correction Weight 1",
          "18 g, -150.0&deg;", "11 g, +40.0&deg;", "Correction Weight 2", "0.4 g, -170.0&deg;", "4.35 g",
          "out of tolerance", "0.406 mm/s RMS, +1.6&deg;", "97.7%", "DF12 (measured)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planes);
        const std::wstring name = c.planes == 1 ? L"one" : L"two";
        ProjectBalancer job;
        if (c.planes == 1)
            ASSERT_NO_FATAL_FAILURE(make_one_plane_job(job, dir.path().wstring(), name));
        else
            ASSERT_NO_FATAL_FAILURE(make_two_plane_job(job, dir.path().wstring(), name));
        BalReport report;
        ASSERT_TRUE(report.Create(out.wstring(), &job, {(dir / "none").wstring(), shipped.wstring()}));
        const std::string rtf = kr7test::read_bytes(to_utf8(report.ReportPath()));
        EXPECT_EQ(rtf.find("$&"), std::string::npos);
        EXPECT_TRUE(BracesBalance(rtf));
        const fs::path html = dir / (to_utf8(name) + ".html");
        const std::string command =
            "unrtf --html '" + to_utf8(report.ReportPath()) + "' > '" + html.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string shown = DecodeNumericEntities(kr7test::read_bytes(html));
        for (const char* e : c.shown)
            EXPECT_NE(shown.find(e), std::string::npos) << e << "\n" << shown;
    }
}

// A painter that colours each pixel by its position and the plane, and
// notes what it was asked to draw.
struct TestPainter {
    int calls = 0;
    int plane = -1;
    int planes = 0;
    size_t vectorCount = 0;
    std::vector<uint32_t> drawn;

    BalReport::VectorPainter Get()
    {
        return [this](const BalancerVectorSet& set, int p, int rotorPlanes, int w, int h,
                      std::vector<uint32_t>& pixels) {
            ++calls;
            plane = p;
            planes = rotorPlanes;
            vectorCount = set.GetList(p).size();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    pixels[static_cast<size_t>(y * w + x)] = static_cast<uint32_t>((x << 16) | (y << 8) | p);
            drawn = pixels;
            return true;
        };
    }
};

TEST_F(BalReportTest, VectorPictureIsAnEmbeddedMetafile)
{
    MakeJob(L"rotor");
    WriteTemplate("[$&VECTOR 2&&][$&VECTOR 3&&][$&VECTOR x&&]after\\par");
    TestPainter painter;
    BalReport report;
    report.SetVectorPainter(painter.Get(), 10, 12); // 40 x 48 pixels
    ASSERT_TRUE(report.Create(out.wstring(), &project, {templates.wstring()}));
    const std::string rtf = kr7test::read_bytes(to_utf8(report.ReportPath()));
    // Plane 2 only (plane 3 and an unparsed number have no vectors); its
    // list holds the four measured runs.
    EXPECT_EQ(painter.calls, 1);
    EXPECT_EQ(painter.plane, 1);
    EXPECT_EQ(painter.planes, 2); // the runs are named after the rotor's planes
    EXPECT_EQ(painter.vectorCount, 4u);
    const std::string metafile = sys::emf_from_pixels(40, 48, painter.drawn, 10, 12);
    ASSERT_FALSE(metafile.empty());
    EXPECT_NE(
        rtf.find("[{\\pict\\emfblip\\picwgoal5760\\pichgoal5760\r\n" + rtf_hex(metafile) + "\r\n}][][]after"),
        std::string::npos);
    EXPECT_TRUE(BracesBalance(rtf));

    // A reader finds an enhanced-metafile picture where the placeholder was
    // and goes on with the text after it.
    if (std::system("command -v unrtf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed (scripts/setup installs it)";
    const fs::path readerDir = dir / "reader";
    fs::create_directories(readerDir);
    const std::string command = "cd '" + readerDir.string() + "' && unrtf --html '" +
                                to_utf8(report.ReportPath()) + "' > report.html 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string html = kr7test::read_bytes(readerDir / "report.html");
    const size_t picture = html.find("<img src=\"pict001.emf\">][][]after");
    ASSERT_NE(picture, std::string::npos) << html;
    EXPECT_EQ(html.rfind("<body>[", picture), html.find("<body>")) << html; // right after the "["
}

TEST_F(BalReportTest, WithoutAPainterTheVectorPlaceholderDisappears)
{
    MakeJob(L"rotor");
    WriteTemplate("[$&VECTOR 2&&][$&VECTOR_CAPTION&&]after\\par");
    EXPECT_NE(Create().find("[][\\u66?\\u97?"), std::string::npos); // "Balancing Vectors"
}

TEST_F(BalReportTest, FilesAndFailures)
{
    MakeJob(L"rotor");
    // No template anywhere.
    BalReport report;
    EXPECT_FALSE(report.Create(out.wstring(), &project, {templates.wstring()}));
    // The first folder that holds the template wins; the report folder is
    // created with its parents and an older report is replaced whole.
    const fs::path second = dir / "program" / "KR7template";
    fs::create_directories(second);
    kr7test::write_bytes(second / "bal2_templ.rtf", "{second $&PLANES_VAL&&}");
    WriteTemplate("first");
    fs::create_directories(out);
    kr7test::write_bytes(out / "rotor.rtf", std::string(5000, 'x'));
    ASSERT_TRUE(report.Create(out.wstring(), &project,
                              {(dir / "none").wstring(), templates.wstring(), second.wstring()}));
    EXPECT_EQ(kr7test::read_bytes(out / "rotor.rtf").find("{\\rtf1"), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    ASSERT_TRUE(report.Create(out.wstring(), &project, {second.wstring()}));
    EXPECT_EQ(kr7test::read_bytes(out / "rotor.rtf"), "{second \\u50?}");

    // A project name that would lead out of the report folder is refused.
    for (const wchar_t* name : {L"../escape", L"a/b", L""}) {
        project.SetLocation(dir.path().wstring(), name);
        EXPECT_FALSE(report.Create(out.wstring(), &project, {second.wstring()})) << to_utf8(name);
    }
    EXPECT_FALSE(fs::exists(dir / "protocol" / "escape.rtf"));
    EXPECT_FALSE(report.Create(out.wstring(), nullptr, {second.wstring()}));
}

// A message box that keeps what it was asked to show.
class CapturedBox : public utils::MessageBox
{
  public:
    CapturedBox() { utils::set_message_box(this); }
    ~CapturedBox() override { utils::set_message_box(nullptr); }
    void MsgDlgOk(const std::wstring& text, const std::wstring&) override { shown.push_back(text); }
    std::vector<std::wstring> shown;
};

// A template that is there but cannot be read: the user is shown why, and
// no report is written.
TEST_F(BalReportTest, ATemplateThatCannotBeReadIsShownWithItsReason)
{
    MakeJob(L"rotor");
    fs::create_directories(templates);
    // Opens, then fails at its first byte.
    fs::create_symlink("/proc/self/mem", templates / "bal2_templ.rtf");
    CapturedBox box;
    BalReport report;
    EXPECT_FALSE(report.Create(out.wstring(), &project, {templates.wstring()}));
    const std::wstring reason =
        L"Error while reading file (" + (templates / "bal2_templ.rtf").wstring() + L")";
    EXPECT_EQ(report.LastError(), reason);
    EXPECT_EQ(box.shown, std::vector<std::wstring>{reason});
    EXPECT_FALSE(fs::exists(out / "rotor.rtf"));
}

// The progress goes up by 2 % per fiftieth of the template, from 0 to 100.
TEST_F(BalReportTest, TheProgressRisesInStepsOfTwoPercent)
{
    MakeJob(L"rotor");
    const std::string header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n";
    std::string body = "$&NAME_VAL&& ";
    while (header.size() + body.size() + 3 < 1000)
        body += 'x';
    WriteTemplate(body);
    ASSERT_EQ(fs::file_size(templates / "bal2_templ.rtf"), 1000u);
    std::vector<int> told;
    BalReport report;
    report.SetProgress([&told](int percent) { told.push_back(percent); });
    ASSERT_TRUE(report.Create(out.wstring(), &project, {templates.wstring()}));
    std::vector<int> expected;
    for (int p = 0; p <= 100; p += 2)
        expected.push_back(p);
    EXPECT_EQ(told, expected);
}

} // namespace
} // namespace k7700
