// The lookup of the instrument's data volume by its label. A volume label is
// read from the links of /dev/disk/by-label (one per labelled device, named
// by the label with unsafe bytes written as "\xNN"); the mounted volumes come
// from /proc/self/mountinfo in mount order, which takes the place of the
// drive letters a: to z:.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

#include "core/fs/filesystem.h"
#include "platform/sys/codepage.h"

namespace k7700
{

namespace
{

namespace fs = std::filesystem;

// The instance is built on the first call, so a caller that runs during static initialisation
// still finds it ready. Every lookup reads the paths through this one object, which is why a
// change made by set_volume_sources shows at the next lookup.
VolumeSources& sources()
{
    static VolumeSources s;
    return s;
}

// Gives 0 to 15 for a digit of either case and -1 otherwise; decode_label tests the sign before it
// uses a value.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "\xNN" escapes of the by-label names.
std::string decode_label(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // An escape counts only when all four characters are there and both digits are valid; a
        // cut or malformed one is copied as it stands. "\x20" gives 2 * 16 + 0 = 32, a space.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex_value(name[i + 2]) >= 0 &&
            hex_value(name[i + 3]) >= 0) {
            out += static_cast<char>(hex_value(name[i + 2]) * 16 + hex_value(name[i + 3]));
            // Three here and one from the loop step past the four characters of the escape.
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Octal escapes ("\040") of the mount table's fields.
std::string decode_mount_field(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 because "\377" is 255, the largest value a byte holds. "\040"
        // gives 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// One link of the by-label folder. An rdev of 0 means that no block device could be read at the
// path, which leaves same_device only the path to compare.
struct LabelledDevice {
    std::wstring label;
    std::string path; // the device node, lexically normal
    dev_t rdev = 0;   // its device number when it is a block device
};

// Follows symbolic links as far as the path exists and tidies the rest by text alone; on an error
// the whole path is only tidied. Device paths and mount sources both pass through here, so two
// names of one node compare equal.
std::string resolved(const std::string& path)
{
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? fs::path(path).lexically_normal().string() : canonical.string();
}

std::vector<LabelledDevice> labelled_devices()
{
    std::vector<LabelledDevice> devices;
    const fs::path dir(sys::native_path(sources().byLabel));
    std::error_code ec;
    // A folder that cannot be opened sets ec and yields an empty list. An error while stepping
    // ends the scan but keeps the devices found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path link = it->path();
        // Kept apart from ec, which the loop condition tests: an entry that is not a link is
        // skipped without ending the scan.
        std::error_code linkError;
        fs::path target = fs::read_symlink(link, linkError);
        if (linkError)
            continue;
        // A relative target counts from the folder of the link, not from the working directory:
        // "../../sda1" in /dev/disk/by-label resolves to /dev/sda1.
        if (target.is_relative())
            target = dir / target;
        LabelledDevice device;
        device.label = sys::utf8_to_wide(decode_label(link.filename().string()));
        device.path = resolved(target.string());
        struct stat st {
        };
        // A failed stat does not drop the entry; it can still match a mount by its path.
        if (::stat(device.path.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            device.rdev = st.st_rdev;
        devices.push_back(std::move(device));
    }
    return devices;
}

struct Mount {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;
    std::string mountPoint;
    std::string source;
};

// Keeps the order of the table, on which find_volume relies. A line that lacks a needed field is
// left out and the next one is read.
std::vector<Mount> mounts()
{
    std::vector<Mount> list;
    std::ifstream in(sys::native_path(sources().mountInfo));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint;
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint))
            continue;
        Mount mount;
        if (std::sscanf(numbers.c_str(), "%u:%u", &mount.major, &mount.minor) != 2)
            continue;
        mount.root = decode_mount_field(root);
        mount.mountPoint = decode_mount_field(mountPoint);
        // Optional fields, then "-", the file-system type and the source.
        std::string word;
        // The number of optional fields varies, so the type and source are found by the "-" and
        // not by counting. Without a "-" the line runs out here and the next extraction rejects
        // it.
        while (fields >> word && word != "-") {
        }
        std::string type, source;
        if (!(fields >> type >> source))
            continue;
        mount.source = decode_mount_field(source);
        list.push_back(std::move(mount));
    }
    return list;
}

// Device numbers decide first. The path comparison covers mounts whose numbers differ from those
// of the node, as on btrfs; it needs an absolute source, since a name such as "tmpfs" is no path.
bool same_device(const Mount& mount, const LabelledDevice& device)
{
    if (device.rdev != 0 && major(device.rdev) == mount.major && minor(device.rdev) == mount.minor)
        return true;
    return !mount.source.empty() && mount.source[0] == '/' && resolved(mount.source) == device.path;
}

bool label_matches(const std::wstring& volumeLabel, const std::wstring& label, int n)
{
    // With n of 0 or less the whole labels must be equal, case included. Otherwise both need at
    // least n characters: for n = 2, "ABCD" matches "AB" but "A" does not.
    if (n <= 0)
        return volumeLabel == label;
    const size_t count = static_cast<size_t>(n);
    return volumeLabel.size() >= count && label.size() >= count &&
           volumeLabel.compare(0, count, label, 0, count) == 0;
}

} // namespace

void set_volume_sources(const VolumeSources& s)
{
    sources() = s;
}

const VolumeSources& volume_sources()
{
    return sources();
}

// Gives the mount point of the first match, or an empty text. Mounts form the outer loop so that
// the mount table, not the unspecified order of the by-label folder, decides between several
// matches.
std::wstring find_volume(const std::wstring& label, int n)
{
    const std::vector<LabelledDevice> devices = labelled_devices();
    if (devices.empty())
        return std::wstring();
    for (const Mount& mount : mounts()) {
        // A bind mount of a sub-folder is not the volume's root.
        if (mount.root != "/")
            continue;
        for (const LabelledDevice& device : devices) {
            if (same_device(mount, device) && label_matches(device.label, label, n))
                return sys::utf8_to_wide(mount.mountPoint);
        }
    }
    return std::wstring();
}

std::wstring find_data_disc()
{
    // A non-empty variable settles the matter alone: when it names no folder the result is empty
    // and no volume is searched.
    if (const char* folder = std::getenv("KR7_DATA_DISC"); folder != nullptr && folder[0] != 0) {
        const std::wstring path = sys::utf8_to_wide(folder);
        return is_dir(path) ? path : std::wstring();
    }
    // The exact label is tried over all mounts before the two-character prefix, so a loosely
    // matching volume mounted earlier cannot win over the exact one.
    std::wstring found = find_volume(kDataDiscLabel, 0);
    if (found.empty())
        found = find_volume(kLabelPrefixSource, 2);
    return found;
}

} // namespace k7700
