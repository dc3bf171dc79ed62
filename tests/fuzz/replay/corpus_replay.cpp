// Replays a fuzz target's committed corpus as ordinary tests: every file of
// tests/fuzz/corpus/<target>/ (seeds and every input that once made the
// target fail) goes through the target's LLVMFuzzerTestOneInput. The target
// aborts on a broken invariant; the sanitizer builds also catch memory and
// undefined-behaviour faults here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

std::vector<std::filesystem::path> corpus_files()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(KR7_FUZZ_CORPUS_DIR, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A test name from the file name: letters, digits and '_' only.
std::string test_name(const testing::TestParamInfo<std::filesystem::path>& info)
{
    std::string name = info.param.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class CorpusReplay : public testing::TestWithParam<std::filesystem::path>
{
};

TEST_P(CorpusReplay, InputIsHandled)
{
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << GetParam();
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusReplay, testing::ValuesIn(corpus_files()), test_name);

TEST(CorpusReplayFolder, HoldsInputs)
{
    EXPECT_FALSE(corpus_files().empty()) << "no corpus in " << KR7_FUZZ_CORPUS_DIR;
}

} // namespace
