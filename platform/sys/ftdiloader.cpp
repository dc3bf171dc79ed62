/*
 * Picks the D2XX library and answers symbol lookups from it or from the libftdi1 adapter. A
 * successful Open sets either handle_ or adapter_, Find goes by them, and Close clears both.
 */
#include "platform/sys/ftdiloader.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/sys/ftdi1adapter.h"

namespace sys
{

std::string ftdi_library_name()
{
    const char* setting = std::getenv("KR7_FTDI_LIBRARY");
    if (setting != nullptr && *setting != '\0')
        return setting;
    return kFtdiDefaultLibrary;
}

bool FtdiLibrary::Open(const std::string& name, std::string& error)
{
    Close();
    error.clear();
    // RTLD_LOCAL: the driver's symbols must not stand in for the adapter's
    // libftdi1 or for anything else of the program.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr)
        return true;
    // Fetched once, because reading dlerror also clears it.
    const char* message = dlerror();
    error = message != nullptr ? message : "cannot load " + name;
    // Compares the text, so a setting that spells out the default name falls back too; any other
    // name fails with the message.
    if (name == kFtdiDefaultLibrary) {
        adapter_ = true;
        error.clear();
        return true;
    }
    return false;
}

void* FtdiLibrary::Find(const char* symbol) const
{
    if (adapter_)
        return ftdi1_adapter_symbol(symbol);
    if (handle_ == nullptr)
        return nullptr;
    return dlsym(handle_, symbol);
}

void FtdiLibrary::Close()
{
    if (handle_ != nullptr)
        dlclose(handle_);
    handle_ = nullptr;
    adapter_ = false;
}

} // namespace sys
