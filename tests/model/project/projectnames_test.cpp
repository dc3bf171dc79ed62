// Folder and file names inside a project, and the rules for names the user
// enters for projects and items.

#include <gtest/gtest.h>

#include <string>

#include "model/buffer/datafile.h"
#include "model/project/projectnames.h"
#include "platform/sys/wintime.h"
#include "tests/support/time_testutil.h"
#include "text/errortexts.h"

using namespace k7700;

TEST(ProjectNames, IdsFormattedWithFiveDigitsAtLeast)
{
    // Five is the least width and the minus sign counts towards it, so -3 becomes -0003. A longer
    // number is written whole, not cut: 123456 keeps its six digits.
    const struct {
        int32_t id;
        const wchar_t* file;
    } cases[] = {{7, L"Data_00007.bin"}, {123456, L"Data_123456.bin"}, {-3, L"Data_-0003.bin"}};
    for (const auto& c : cases)
        EXPECT_EQ(format_index(kDataFilePattern, c.id), c.file);
}

TEST(ProjectNames, EveryBuilderJoinsTheFixedNames)
{
    const std::wstring p = L"/work/proj";
    // The last argument is the milliseconds, padded to three digits in the name: 89 becomes 089.
    const sys::FILETIME t = kr7test::calendar_time(2021, 3, 4, 5, 6, 7, 89);
    EXPECT_EQ(timestamp_name(t), L"2021_03_04_05_06_07_089");
    // Builders that take the project folder add the fixed subfolder themselves, while the `_in`
    // ones join the name directly to the folder given: item 7 is /work/proj/data/Data_00007.bin
    // for the one and /x/Data_00007.bin for the other. With an empty folder the bare name comes
    // back, without a leading slash.
    const struct {
        std::wstring built;
        const wchar_t* expected;
    } cases[] = {
        {project_data_dir(p), L"/work/proj/data"},
        {project_data_file(p, 7), L"/work/proj/data/Data_00007.bin"},
        {data_file_in(L"/x", 7), L"/x/Data_00007.bin"},
        {project_images_dir(p), L"/work/proj/images"},
        {project_images_subdir(p, 7), L"/work/proj/images/Images_00007"},
        {project_image_file(p, 7, t), L"/work/proj/images/Images_00007/2021_03_04_05_06_07_089"},
        {project_records_dir(p), L"/work/proj/records"},
        {project_records_subdir(p, 7), L"/work/proj/records/Records_00007"},
        {records_dir_in(L"/x", 8), L"/x/Records_00008"},
        {project_record_dir(p, 7, t), L"/work/proj/records/Records_00007/2021_03_04_05_06_07_089"},
        {project_ref_dir(p), L"/work/proj/ref"},
        {project_ref_file(p, 7), L"/work/proj/ref/Ref_00007.bin"},
        {ref_file_in(L"/x", 7), L"/x/Ref_00007.bin"},
        {project_notices_dir(p), L"/work/proj/notices"},
        {project_notices_file(p, 7), L"/work/proj/notices/Notices_00007.txt"},
        {notices_file_in(L"/x", 7), L"/x/Notices_00007.txt"},
        {project_borders_dir(p), L"/work/proj/borders"},
        {join_indexed_name(kImagesPattern, 42, L""), L"Images_00042"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST(ProjectNames, EnteredProjectNames)
{
    // The longest accepted name has 49 characters, counted as characters and not as bytes: 49
    // umlauts pass although they take 98 bytes in UTF-8. A blank is refused at the end but allowed
    // at the start. The name with an embedded NUL is built with its length of 5, as it would
    // otherwise end at "nul" and the test would miss the character.
    const struct {
        std::wstring name;
        int32_t code;
    } cases[] = {
        {L"Pump 3", 0},
        {L"pump_copy02", 0},
        {L"a..b", 0}, // dots inside a name are fine
        {L" leading blank", 0},
        {L"Mühle Süd", 0},
        {L"#1 (new) & old; 50%", 0},
        {std::wstring(49, L'x'), 0},
        {std::wstring(49, L'\u00FC'), 0},
        {L"", 18},
        {std::wstring(50, L'x'), 12},
        {L"..", 12},
        {L".", 12},
        {L"../etc", 12},
        {L"sub/dir", 12},
        {L"c:\\data", 12},
        {L"name.", 12},
        {L"name ", 12},
        {L"tab\tname", 12},
        {L"line\nbreak", 12},
        {std::wstring(L"nul\0x", 5), 12},
        {L"what?", 12},
        {L"star*", 12},
        {L"quote\"", 12},
        {L"<angle>", 12},
        {L"pipe|", 12},
    };
    // Each wide character is narrowed to a char for the failure message only; the check itself
    // gets the wide name.
    for (const auto& c : cases)
        EXPECT_EQ(check_project_name(c.name), c.code) << std::string(c.name.begin(), c.name.end());
    // Ties the two codes used above to the texts for them, so renumbering one side alone is
    // noticed.
    EXPECT_EQ(ErrorCodeDefaultText(12), L"Invalid Name");
    EXPECT_EQ(ErrorCodeDefaultText(18), L"File not specified");
}

// Unlike project names, item names are measured in the bytes they take in the given code page. The
// same 30 umlauts therefore pass with one byte each and fail with two, while 49 one-byte letters
// still fit in UTF-8.
TEST(ProjectNames, EnteredItemNamesCountBytesOfTheirCodePage)
{
    const std::wstring umlauts(30, L'\u00FC');
    EXPECT_EQ(check_item_name(umlauts, 1252), 0);   // 30 bytes
    EXPECT_EQ(check_item_name(umlauts, 65001), 12); // 60 bytes
    EXPECT_EQ(check_item_name(std::wstring(49, L'm'), 65001), 0);
    // A slash is refused in item names as well, and an empty name gets its own code, 18, as it
    // does for projects.
    EXPECT_EQ(check_item_name(L"Bearing 2/3", 0), 12);
    EXPECT_EQ(check_item_name(L"", 0), 18);
}
