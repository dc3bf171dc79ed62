#include "core/base/json.h"

#include "core/base/textconv.h"
#include "core/io/stream.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>

namespace k7700
{

namespace
{

constexpr int kInvalidJson = 27;

bool special_float(const Json::Value& value, double& target)
{
    if (!value.isString())
        return false;
    const std::string text = value.asString();
    if (text == "Infinity") {
        target = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text == "-Infinity") {
        target = -std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

// jsoncpp reads numbers through a string stream in the global C++ locale.
// Should anything have made that a locale with a decimal comma or grouping,
// "1.5" would silently read as 1; the parse then runs in the classic locale.
class ClassicNumbers
{
  public:
    ClassicNumbers()
    {
        const auto& punct = std::use_facet<std::numpunct<char>>(std::locale());
        if (punct.decimal_point() == '.' && punct.grouping().empty())
            return;
        static std::mutex mutex; // serialises the swaps of the global locale
        lock_ = std::unique_lock<std::mutex>(mutex);
        previous_ = std::locale::global(std::locale::classic());
        swapped_ = true;
    }
    ~ClassicNumbers()
    {
        if (swapped_)
            std::locale::global(previous_);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

  private:
    std::unique_lock<std::mutex> lock_;
    std::locale previous_;
    bool swapped_ = false;
};

bool parse_with_special_floats(std::string& errors, const char* begin, const char* end, Json::Value& value)
{
    const ClassicNumbers classic;
    Json::CharReaderBuilder builder;
    builder["allowSpecialFloats"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(begin, end, &value, &errors);
}

} // namespace

// ------------------------------------------------------------------- getters

bool json_get(const Json::Value& value, int32_t& target)
{
    if (!value.isInt())
        return false;
    target = value.asInt();
    return true;
}

bool json_get(const Json::Value& value, uint32_t& target)
{
    if (!value.isUInt())
        return false;
    target = value.asUInt();
    return true;
}

bool json_get(const Json::Value& value, uint8_t& target)
{
    if (!value.isUInt())
        return false;
    target = static_cast<uint8_t>(value.asUInt() & 0xFF);
    return true;
}

bool json_get(const Json::Value& value, double& target)
{
    if (value.isDouble()) { // any number: signed, unsigned or real
        target = value.asDouble();
        return true;
    }
    return special_float(value, target);
}

bool json_get(const Json::Value& value, float& target)
{
    double wide = 0.0;
    if (!json_get(value, wide))
        return false;
    target = static_cast<float>(wide);
    return true;
}

bool json_get(const Json::Value& value, bool& target)
{
    if (value.isBool()) {
        target = value.asBool();
        return true;
    }
    if (value.type() == Json::intValue) {
        target = value.asInt64() != 0;
        return true;
    }
    if (value.type() == Json::uintValue) {
        target = value.asUInt64() != 0;
        return true;
    }
    return false;
}

bool json_get(const Json::Value& value, std::string& target)
{
    if (!value.isString())
        return false;
    target = value.asString();
    return true;
}

bool json_get(const Json::Value& value, FILETIME& target)
{
    if (const Json::Value* low = json_find(value, "low"); low != nullptr && low->isUInt())
        target.dwLowDateTime = low->asUInt();
    if (const Json::Value* high = json_find(value, "high"); high != nullptr && high->isUInt())
        target.dwHighDateTime = high->asUInt();
    return true;
}

bool json_get(const Json::Value& value, const JsonText& target)
{
    if (!value.isString() || target.text == nullptr || target.capacity == nullptr || *target.capacity == 0)
        return false;
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    const size_t n = std::min<size_t>(size_t(end - begin), *target.capacity - 1);
    if (n > 0)
        std::memcpy(target.text, begin, n);
    target.text[n] = 0;
    if (target.codePage != nullptr)
        *target.codePage = sys::CP_UTF8;
    return true;
}

uint32_t json_get_colour(const Json::Value& value, uint32_t fallback)
{
    if (!value.isString())
        return fallback;
    const std::string text = value.asString();
    if (text.size() < 2 || text[0] != '#')
        return fallback;
    uint32_t colour = 0;
    const char* first = text.data() + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, colour, 16);
    // Only a text made wholly of hexadecimal digits is a colour.
    if (ec != std::errc() || end != last)
        return fallback;
    return colour;
}

// ------------------------------------------------------------------- setters

void json_set(Json::Value& value, int32_t source)
{
    value = Json::Value(Json::Int(source));
}
void json_set(Json::Value& value, uint32_t source)
{
    value = Json::Value(Json::UInt(source));
}
void json_set(Json::Value& value, uint8_t source)
{
    value = Json::Value(Json::UInt(source));
}
void json_set(Json::Value& value, float source)
{
    value = Json::Value(double(source));
}
void json_set(Json::Value& value, double source)
{
    value = Json::Value(source);
}
void json_set(Json::Value& value, bool source)
{
    value = Json::Value(source);
}
void json_set(Json::Value& value, const std::string& source)
{
    value = Json::Value(source);
}

void json_set(Json::Value& value, const char* source)
{
    value = Json::Value(source != nullptr ? source : "");
}

void json_set(Json::Value& value, const JsonText& source)
{
    if (source.text == nullptr) {
        value = Json::Value("");
        return;
    }
    const size_t length =
        source.capacity != nullptr ? ::strnlen(source.text, *source.capacity) : std::strlen(source.text);
    std::string bytes(source.text, length);
    if (source.codePage != nullptr && *source.codePage != sys::CP_UTF8) {
        std::string utf8;
        if (recode_text(bytes.c_str(), *source.codePage, utf8, sys::CP_UTF8))
            bytes = std::move(utf8);
    }
    value = Json::Value(bytes);
}

void json_set(Json::Value& value, const FILETIME& source)
{
    std::ostringstream text;
    write_filetime(source, text);
    Json::Value object(Json::objectValue);
    object["low"] = Json::UInt(source.dwLowDateTime);
    object["high"] = Json::UInt(source.dwHighDateTime);
    object["text"] = text.str();
    value = std::move(object);
}

// ------------------------------------------------------------------- members

const Json::Value* json_find(const Json::Value& value, const char* key)
{
    if (!value.isObject() || key == nullptr)
        return nullptr;
    return value.find(key, key + std::strlen(key));
}

const Json::Value* json_find(const Json::Value& value, const std::string& key)
{
    if (!value.isObject())
        return nullptr;
    return value.find(key.data(), key.data() + key.size());
}

Json::Value json_member(const Json::Value& value, const std::string& key)
{
    const Json::Value* member = json_find(value, key);
    return member != nullptr ? *member : Json::Value();
}

Json::Value json_member_at(const Json::Value& value, int32_t index)
{
    return json_member(value, std::to_string(index));
}

Json::Value& json_member_ref_at(Json::Value& value, int32_t index)
{
    return value[std::to_string(index)];
}

void read_date_json(const Json::Value& value, Date& date)
{
    if (const Json::Value* year = json_find(value, "year"))
        json_get(*year, date.year);
    if (const Json::Value* month = json_find(value, "month"))
        json_get(*month, date.month);
    if (const Json::Value* day = json_find(value, "day"))
        json_get(*day, date.day);
}

void json_make_object(Json::Value& value)
{
    if (!value.isObject())
        value = Json::Value(Json::objectValue);
}

void write_date_json(Json::Value& value, const Date& date)
{
    json_make_object(value);
    value["year"] = date.year;
    value["month"] = date.month;
    value["day"] = date.day;
}

// ------------------------------------------------------- parsing and writing

void json_parse(const std::string& text, Json::Value& value)
{
    std::string errors;
    parse_with_special_floats(errors, text.data(), text.data() + text.size(), value);
}

bool json_parse_text(std::string& errors, const char* begin, const char* end, Json::Value& value)
{
    return parse_with_special_floats(errors, begin, end, value);
}

bool json_parse_text(std::string& errors, const char* text, size_t count, Json::Value& value)
{
    const char* end = count > 0 ? text + count - 1 : text;
    return parse_with_special_floats(errors, text, end, value);
}

namespace
{

// A comment as compact text carries it. Without indentation the writer puts
// no line end after a comment, so a "//" comment would swallow the text
// after it: it becomes a block comment with the same text, or, when its text
// holds "*/", stays a line comment closed by a line end of its own. Block
// comments stay as they are; the line ends between two comments become
// blanks.
std::string compact_comment(const std::string& comment)
{
    std::string out;
    size_t at = 0;
    while (at < comment.size()) {
        if (comment.compare(at, 2, "//") == 0) {
            const size_t end = std::min(comment.find_first_of("\r\n", at), comment.size());
            const std::string text = comment.substr(at + 2, end - at - 2);
            if (text.find("*/") == std::string::npos)
                out += "/*" + text + "*/";
            else
                out += "//" + text + "\n";
            at = end;
        } else if (comment.compare(at, 2, "/*") == 0) {
            const size_t close = comment.find("*/", at + 2);
            const size_t end = close == std::string::npos ? comment.size() : close + 2;
            out.append(comment, at, end - at);
            at = end;
        } else {
            const char c = comment[at++];
            out += c == '\r' || c == '\n' ? ' ' : c;
        }
    }
    // The value drops one final line end of a comment it is given.
    if (!out.empty() && out.back() == '\n')
        out += '\n';
    return out;
}

constexpr Json::CommentPlacement kCommentPlacements[] = {Json::commentBefore, Json::commentAfterOnSameLine,
                                                         Json::commentAfter};

bool has_line_comment(const Json::Value& value)
{
    for (const Json::CommentPlacement placement : kCommentPlacements)
        if (value.hasComment(placement) && value.getComment(placement).find("//") != std::string::npos)
            return true;
    if (value.isArray() || value.isObject())
        for (const Json::Value& member : value)
            if (has_line_comment(member))
                return true;
    return false;
}

void make_comments_compact(Json::Value& value)
{
    for (const Json::CommentPlacement placement : kCommentPlacements)
        if (value.hasComment(placement))
            value.setComment(compact_comment(value.getComment(placement)), placement);
    if (value.isArray() || value.isObject())
        for (Json::Value& member : value)
            make_comments_compact(member);
}

} // namespace

std::string json_to_string(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // With jsoncpp's defaults an infinity is written as 1e+9999 and NaN as
    // null: the first makes json_parse reject the whole text, the second
    // loses the value. The tokens round-trip through json_parse.
    builder["useSpecialFloats"] = true;
    if (!has_line_comment(value))
        return Json::writeString(builder, value);
    Json::Value compact = value;
    make_comments_compact(compact);
    return Json::writeString(builder, compact);
}

namespace
{

// Parses a stored JSON text; false (with the reader's messages) when it is
// not one.
bool parse_stored_json(std::string& errors, std::string text, Json::Value& value)
{
    // UTF-8 never holds 0xFF; a UTF-16 file (byte-order mark FF FE) thus
    // reads as an empty text and is refused as invalid.
    if (const size_t stop = text.find('\xFF'); stop != std::string::npos)
        text.resize(stop);
    return parse_with_special_floats(errors, text.data(), text.data() + text.size(), value);
}

} // namespace

int json_load_file(std::string& errors, const std::wstring& path, Json::Value& value, bool required)
{
    return json_load_file(errors, path, value, required, JsonShape{});
}

int json_load_file(std::string& errors, const std::wstring& path, Json::Value& value, bool required,
                   const JsonShape& shape)
{
    errno = 0;
    const std::string native = sys::wide_to_utf8(path);
    std::error_code ec;
    if (!required && !std::filesystem::exists(native, ec))
        return STREAM_OK;
    // A damaged file gives way to its previous version; the messages are
    // those of the file that was asked for.
    Json::Value parsed;
    bool first = true;
    std::string text;
    const sys::LoadResult loaded = sys::safe_load(path, text, [&](const std::string& bytes) {
        std::string messages;
        bool ok = parse_stored_json(messages, bytes, parsed);
        if (ok && shape.fault) {
            if (const std::string fault = shape.fault(parsed); !fault.empty()) {
                messages = "The file holds no " + shape.expected + " (" + fault + ").";
                ok = false;
            }
        }
        if (first)
            errors = messages;
        first = false;
        return ok;
    });
    if (!loaded.Ok()) {
        if (loaded.error == 0)
            return kInvalidJson;
        // The errno and the thread's last error both say why, for callers
        // that report the system's message.
        errno = loaded.error;
        sys::set_last_error_from_errno();
        return loaded.readFailed ? STREAM_READ_FAILURE : STREAM_OPEN_FAILURE;
    }
    value = std::move(parsed);
    return STREAM_OK;
}

bool json_parse_stored(std::string& errors, const std::string& bytes, Json::Value& value)
{
    return parse_stored_json(errors, bytes, value);
}

int json_save_file(const std::wstring& path, const Json::Value& value)
{
    errno = 0;
    Json::StreamWriterBuilder builder;
    builder["useSpecialFloats"] = true;
    std::string text;
    if (value.hasComment(Json::commentBefore))
        text += '\n';
    text += Json::writeString(builder, value);
    text += '\n';
    // What reached the disc must read back as the same document.
    sys::SaveOptions options;
    options.verify = [&](const std::wstring& fresh) {
        std::string bytes;
        std::string messages;
        Json::Value reread;
        return sys::read_whole_file(fresh, bytes) == 0 && parse_stored_json(messages, bytes, reread);
    };
    const sys::SaveResult saved = sys::safe_save(path, text, options);
    if (saved.Ok())
        return STREAM_OK;
    // The errno and the thread's last error both say why (a refused check
    // has no errno: a general failure), for callers that report the
    // system's message.
    errno = saved.error;
    sys::SetLastError(saved.error != 0 ? sys::win32_from_errno(saved.error) : sys::ERROR_GEN_FAILURE);
    return saved.step == sys::SaveStep::Create ? STREAM_OPEN_FAILURE : STREAM_WRITE_FAILURE;
}

} // namespace k7700
