#include "dsp/coeffiles.h"

#include "core/log/logger.h"
#include "platform/sys/codepage.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace SignalAnalysis
{

namespace
{

constexpr int kLineChars = 512; // 511 characters and the terminator
constexpr int kSlots = 8;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool starts_number(const char* p)
{
    if (is_digit(p[0]))
        return true;
    if (p[0] == '.')
        return is_digit(p[1]);
    if (p[0] == '+' || p[0] == '-')
        return is_digit(p[1]) || (p[1] == '.' && is_digit(p[2]));
    return false;
}

bool is_blank_line(const char* line, CoefBlankLines blank)
{
    const char c = line[0];
    if (blank == CoefBlankLines::AnyWhiteSpace)
        return c == 0 || std::isspace(static_cast<unsigned char>(c));
    return c == 0 || c == '\n' || c == ' ' || c == '\t';
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The next counted line into `line`; false at the end of the file.
bool next_line(std::FILE* f, char* line, CoefBlankLines blank)
{
    while (std::fgets(line, kLineChars, f)) {
        if (!is_blank_line(line, blank))
            return true;
    }
    return false;
}

bool read_slots(std::FILE* f, char (*slots)[kLineChars], CoefBlankLines blank)
{
    for (int i = 0; i < kSlots; ++i) {
        if (!next_line(f, slots[i], blank))
            return false;
    }
    return true;
}

bool parse_slots(char (*slots)[kLineChars], CoefBlock& out)
{
    CoefBlock block;
    for (int s = 0; s < kCoefSections; ++s) {
        if (scan_numbers(slots[s], block.taps + 6 * s, 6) != 6)
            return false;
    }
    if (scan_numbers(slots[6], &block.gainIn, 1) != 1 || scan_numbers(slots[7], &block.gainOut, 1) != 1)
        return false;
    out = block;
    return true;
}

// The file a block was read from, as the system names it: a file written
// anew or replaced since has another identity, so its blocks are read again.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The blocks read so far in this process: every filter stage of every
// channel reads its block from the same few files whenever a measurement
// is set up, and a file's text is parsed once for each block it gives.
struct ReadBlock {
    std::wstring path;
    double key = 0.0;
    bool useLast = false;
    CoefBlankLines blank = CoefBlankLines::LineFeedSpaceTab;
    FileIdentity file;
    CoefReadResult result;
    CoefBlock block;
};
constexpr size_t kReadBlocksKept = 64;

std::mutex& read_blocks_mutex()
{
    static std::mutex m;
    return m;
}

std::vector<ReadBlock>& read_blocks()
{
    static std::vector<ReadBlock> blocks;
    return blocks;
}

// The block read before for these arguments from the file as it is now.
bool find_read_block(const std::wstring& path, double key, bool useLast, CoefBlankLines blank,
                     CoefReadResult& result, CoefBlock& out)
{
    struct stat st;
    if (::stat(sys::wide_to_utf8(path).c_str(), &st) != 0)
        return false;
    const FileIdentity file = identity_of(st);
    std::lock_guard lock(read_blocks_mutex());
    for (const ReadBlock& b : read_blocks()) {
        if (b.key == key && b.useLast == useLast && b.blank == blank && b.file == file && b.path == path) {
            result = b.result;
            out = b.block;
            return true;
        }
    }
    return false;
}

void keep_read_block(std::FILE* f, const std::wstring& path, double key, bool useLast, CoefBlankLines blank,
                     const CoefReadResult& result, const CoefBlock& block)
{
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    std::lock_guard lock(read_blocks_mutex());
    std::vector<ReadBlock>& blocks = read_blocks();
    if (blocks.size() >= kReadBlocksKept)
        blocks.erase(blocks.begin());
    blocks.push_back({path, key, useLast, blank, identity_of(st), result, block});
}

} // namespace

int scan_numbers(const char* line, double* out, int max)
{
    int count = 0;
    const char* p = line;
    const char* end = line + std::strlen(line);
    while (*p && count < max) {
        if (!starts_number(p)) {
            ++p;
            continue;
        }
        const char* first = *p == '+' ? p + 1 : p; // from_chars takes no '+'
        double value = 0.0;
        const auto [next, ec] = std::from_chars(first, end, value);
        if (ec == std::errc::result_out_of_range) {
            out[count++] = value; // a denormal or an overflow: the nearest double
            p = next;
            continue;
        }
        if (ec != std::errc()) {
            ++p;
            continue;
        }
        out[count++] = value;
        p = next;
    }
    return count;
}

namespace
{

// read_coef_block on the opened file.
CoefReadResult read_block(std::FILE* f, double key, bool useLast, CoefBlankLines blank, CoefBlock& out)
{
    CoefReadResult result;
    char line[kLineChars];
    char slots[kSlots][kLineChars];
    bool haveBlock = false;
    double prev = 0.0;
    for (;;) {
        if (!next_line(f, line, blank)) {
            // The key lies above every block (or the file is empty).
            if (!useLast || !haveBlock) {
                result.status = haveBlock ? CoefReadStatus::NoBlock : CoefReadStatus::Format;
                return result;
            }
            break;
        }
        double k = 0.0;
        if (scan_numbers(line, &k, 1) != 1) {
            result.status = CoefReadStatus::Format;
            return result;
        }
        result.found = k;
        bool takeThis = false;
        if (k == key) {
            takeThis = true;
        } else if (key >= prev && k >= key) {
            if (prev != 0.0 && k - key > key - prev)
                break; // the previous block, still in the slots
            takeThis = true;
        }
        if (!read_slots(f, slots, blank)) {
            result.status = CoefReadStatus::Format;
            return result;
        }
        haveBlock = true;
        if (takeThis)
            break;
        prev = k;
    }
    if (!parse_slots(slots, out)) {
        result.status = CoefReadStatus::Format;
        return result;
    }
    result.status = CoefReadStatus::Ok;
    return result;
}

} // namespace

CoefReadResult read_coef_block(const std::wstring& path, double key, bool useLast, CoefBlankLines blank,
                               CoefBlock& out)
{
    CoefReadResult result;
    if (find_read_block(path, key, useLast, blank, result, out))
        return result;
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(sys::wide_to_utf8(path).c_str(), "r"));
    if (!file) {
        result.status = CoefReadStatus::OpenFailed;
        result.errorNumber = errno;
        return result;
    }
    result = read_block(file.get(), key, useLast, blank, out);
    // Only a block found is kept: a damaged file is read again each time, so
    // that each reading logs it as it finds it.
    if (result.status == CoefReadStatus::Ok)
        keep_read_block(file.get(), path, key, useLast, blank, result, out);
    return result;
}

std::string coef_read_failure(const std::wstring& path, const CoefReadResult& result, const CoefBlock& block)
{
    CoefReadStatus status = result.status;
    // The sections are used as read; one whose a0 is 0 cannot be normalised.
    for (int s = 0; status == CoefReadStatus::Ok && s < kCoefSections; ++s) {
        if (block.taps[6 * s + 3] == 0.0)
            status = CoefReadStatus::Format;
    }
    switch (status) {
    case CoefReadStatus::OpenFailed:
        MainLog.LogFormat(0, L"ERROR READ FILTER COEFS %s (%s)", path.c_str(),
                          sys::utf8_to_wide(std::strerror(result.errorNumber)).c_str());
        return "cannot read the filter coefficients " + sys::wide_to_utf8(path);
    case CoefReadStatus::Format:
        MainLog.LogFormat(0, L"ERROR READ FILTER COEFS %s FORMAT", path.c_str());
        return "damaged filter coefficients " + sys::wide_to_utf8(path);
    case CoefReadStatus::NoBlock:
    case CoefReadStatus::Ok:
        break;
    }
    return std::string();
}

std::string check_coef_file(const std::wstring& path)
{
    CoefBlock block;
    const CoefReadResult r = read_coef_block(path, 0.0, true, CoefBlankLines::LineFeedSpaceTab, block);
    return coef_read_failure(path, r, block);
}

std::string check_coef_files(const std::vector<std::wstring>& files)
{
    for (const std::wstring& path : files) {
        if (std::string failure = check_coef_file(path); !failure.empty())
            return failure;
    }
    return std::string();
}

} // namespace SignalAnalysis
