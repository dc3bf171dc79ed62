#pragma once
// Loading of the FTDI D2XX driver library by name (dlopen), with the
// built-in adapter over libftdi1 standing in when the driver library is not
// installed. Which library: the name given to Open, by default
// kFtdiDefaultLibrary; the setting $KR7_FTDI_LIBRARY names another (a path
// or a name the dynamic loader searches for).

#include <string>

namespace sys
{

constexpr const char* kFtdiDefaultLibrary = "libftd2xx.so";

// The library the settings name: $KR7_FTDI_LIBRARY when set and not empty,
// else kFtdiDefaultLibrary.
std::string ftdi_library_name();

// One loaded driver library. Not copyable; closes itself when it goes.
class FtdiLibrary
{
  public:
    FtdiLibrary() = default;
    ~FtdiLibrary() { Close(); }
    FtdiLibrary(const FtdiLibrary&) = delete;
    FtdiLibrary& operator=(const FtdiLibrary&) = delete;

    // Closes what was open, then loads `name`. When that fails and `name` is
    // the default driver library, the libftdi1 adapter is used instead.
    // False, with the loader's message in `error`, when nothing was loaded.
    bool Open(const std::string& name, std::string& error);
    // The entry point of that name; null when the library lacks it.
    void* Find(const char* symbol) const;
    void Close();
    bool IsOpen() const { return handle_ != nullptr || adapter_; }
    bool IsAdapter() const { return adapter_; }

  private:
    void* handle_ = nullptr; // of dlopen
    bool adapter_ = false;
};

} // namespace sys
