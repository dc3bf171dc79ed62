#pragma once
// Small helpers shared by the test programs: a temporary folder that is
// removed again, and the path of the committed fixture files.

#include <filesystem>
#include <string>

namespace kr7test
{

// A fresh, empty folder under the system's temporary directory; removed with
// everything in it when the object goes.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The committed fixture file tests/fixtures/<name>.
std::filesystem::path fixture(const std::string& name);

// Whole content of a file as bytes; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::string& bytes);

} // namespace kr7test
