/*
 * Reads the machine's identity from text files below root_, so another root redirects every read.
 * The texts are handled as UTF-8, trimmed and only then widened.
 */
#include "device/instrument/machinefacts.h"

#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"

namespace
{

// Text made only of blanks gives an empty string; the early return also keeps npos out of the
// length calculation.
std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool read_text(const std::string& path, std::string& out)
{
    return sys::read_whole_file(sys::utf8_to_wide(path), out) == 0;
}

} // namespace

bool SystemMachineFacts::ProcessorName(std::wstring& out) const
{
    std::string text;
    if (!read_text(root_ + "/proc/cpuinfo", text))
        return false;
    // Every processor of the list names its model; the last one listed
    // gives the name, as the system's processor query answers with the
    // last processor it enumerates.
    bool found = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t colon = line.find(':');
        // "model name\t: X" splits at its first colon, so the tab is trimmed off the key and later
        // colons stay in the value.
        if (colon != std::string::npos && trim(line.substr(0, colon)) == "model name") {
            out = sys::utf8_to_wide(trim(line.substr(colon + 1)));
            found = true;
        }
        start = end + 1;
    }
    return found;
}

bool SystemMachineFacts::ComputerModel(std::wstring& manufacturer, std::wstring& model) const
{
    std::string vendor;
    std::string product;
    // Both files are read before either output is set: on false the caller's strings are
    // unchanged.
    if (!read_text(root_ + "/sys/class/dmi/id/sys_vendor", vendor) ||
        !read_text(root_ + "/sys/class/dmi/id/product_name", product))
        return false;
    manufacturer = sys::utf8_to_wide(trim(vendor));
    model = sys::utf8_to_wide(trim(product));
    return true;
}
