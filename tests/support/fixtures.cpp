/*
 * Implements the scratch folder and whole-file byte access, in binary mode so that line endings
 * pass unchanged.
 */
#include "tests/support/fixtures.h"

#include "kr7_test_paths.h"
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kr7test
{

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place, so the pattern must be a writable string, and path_ is
    // taken only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kr7test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports a failed removal without a filesystem exception, which would
    // end the program if it left a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path fixture(const std::string& name)
{
    return std::filesystem::path(KR7_FIXTURES_DIR) / name;
}

std::string read_bytes(const std::filesystem::path& file)
{
    // A stream that did not open yields the end iterator at once, hence the empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kr7test
