#pragma once
// Sends the main log into a temporary file for the life of the object, with
// every level written, so a test can read back what the code logged. When
// it ends, the log goes back to the capture it was made inside, or, without
// one, to no file at all (its lines dropped): never to the capture's own
// folder, which is removed with it.

#include "core/log/logger.h"
#include "tests/support/fixtures.h"

#include <cstddef>
#include <string>

// Leaves the main log with no file (its lines dropped quietly), for a test
// whose program opened its own log in a temporary folder the test removes.
inline void release_main_log()
{
    MainLog.Open(std::wstring(), 1, 1);
}

class MainLogCapture
{
  public:
    MainLogCapture() : savedLevel_(MainLog.GetLevel()), outer_(Innermost())
    {
        Innermost() = this;
        MainLog.Open(File(), 100000, 1);
        MainLog.SetLevel(9);
    }
    ~MainLogCapture()
    {
        Innermost() = outer_;
        if (outer_ != nullptr)
            MainLog.Open(outer_->File(), 100000, 1);
        else
            release_main_log();
        MainLog.SetLevel(savedLevel_);
    }
    MainLogCapture(const MainLogCapture&) = delete;
    MainLogCapture& operator=(const MainLogCapture&) = delete;

    // Everything written so far (UTF-8, time stamps included).
    std::string Text() { return kr7test::read_bytes(std::filesystem::path(MainLog.CurrentPath())); }

    // Lines that contain `part`.
    int Count(const std::string& part)
    {
        const std::string text = Text();
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

  private:
    std::wstring File() const { return (dir_.path() / "main.log").wstring(); }
    static MainLogCapture*& Innermost()
    {
        static MainLogCapture* innermost = nullptr;
        return innermost;
    }

    kr7test::TempDir dir_;
    int32_t savedLevel_;
    MainLogCapture* outer_;
};
