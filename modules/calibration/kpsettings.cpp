/*
 * Turns calibration settings into text and back, for the configuration file and for the text a
 * station sends. Reading goes from lines to a key map, then through a ReadValue overload per field
 * type that writes the field only when the key exists and its text parses. Writing goes through a
 * Writer that joins prefix, key, separator and value. The reading and writing function of a record
 * must agree on key names, or a saved value is passed over on reading. Settings carry a change
 * stamp from one process-wide atomic, so an unchanged record is not copied again.
 */
#include "modules/calibration/kpsettings.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cwctype>
#include <limits>

#include "core/base/strlist.h"
#include "files/fsutils.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wintime.h"

namespace
{

// The value of `name` under the prefix, or null when the map lacks it.
const CString* FindKey(const KpKeyMap& map, const std::wstring& prefix, const wchar_t* name)
{
    const std::wstring key = prefix.empty() ? std::wstring(name) : prefix + L"." + name;
    const auto it = map.find(CString(key.c_str()));
    // The pointer leads into the map, so it holds only while the map lives and keeps the entry.
    return it == map.end() ? nullptr : &it->second;
}

// Builds the same dotted keys that FindKey looks up: "meas.sensor" and "file" give
// "meas.sensor.file", while an empty prefix gives the bare name without a leading dot.
std::wstring Extend(const std::wstring& prefix, const wchar_t* name)
{
    return prefix.empty() ? std::wstring(name) : prefix + L"." + name;
}

// Decimal integer as a stream reads it: leading white space, a sign, the
// digits up to the first other character. False without digits or out of
// the range.
bool ParseInteger(const std::wstring& text, bool allowMinus, int64_t low, int64_t high, int64_t& value)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        if (negative && !allowMinus)
            return false;
        ++i;
    }
    if (i >= text.size() || text[i] < L'0' || text[i] > L'9')
        return false;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - L'0');
        // Stops before the product can overflow. The limit of 2^33 lies above UINT32_MAX, so no
        // acceptable number is lost here; "9999999999" is refused at its tenth digit.
        if (magnitude > (int64_t{1} << 33))
            return false;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result < low || result > high)
        return false;
    value = result;
    return true;
}

// A null text stands for a missing key. Text after the digits is ignored, so "12.7" gives 12;
// "3000000000" is out of range and leaves the field alone.
void ReadValue(const CString* text, int32_t& field)
{
    int64_t v = 0;
    if (text != nullptr && ParseInteger(text->str(), true, INT32_MIN, INT32_MAX, v))
        field = static_cast<int32_t>(v);
}

// A minus sign is refused outright, so "-1" leaves the field as it was instead of wrapping to
// 4294967295.
void ReadValue(const CString* text, uint32_t& field)
{
    int64_t v = 0;
    if (text != nullptr && ParseInteger(text->str(), false, 0, UINT32_MAX, v))
        field = static_cast<uint32_t>(v);
}

// Read as a 32-bit unsigned and cut to its low 8 bits.
void ReadValue(const CString* text, uint8_t& field)
{
    uint32_t wide = 0;
    bool read = false;
    int64_t v = 0;
    if (text != nullptr && ParseInteger(text->str(), false, 0, UINT32_MAX, v)) {
        wide = static_cast<uint32_t>(v);
        read = true;
    }
    // "258" becomes 2 (258 − 256), while a number beyond 32 bits is not cut but leaves the field
    // alone.
    if (read)
        field = static_cast<uint8_t>(wide);
}

// The number 0 or 1 only.
void ReadValue(const CString* text, bool& field)
{
    int64_t v = 0;
    // "true" has no digits and "2" is out of range, so both leave the field unchanged.
    if (text != nullptr && ParseInteger(text->str(), true, 0, 1, v))
        field = v == 1;
}

void ReadValue(const CString* text, double& field)
{
    if (text == nullptr)
        return;
    const std::wstring wide = text->str();
    size_t i = 0;
    while (i < wide.size() && std::iswspace(static_cast<wint_t>(wide[i])))
        ++i;
    std::string narrow;
    // std::from_chars works on plain char, so the text is narrowed up to its first non-ASCII
    // character: "10.5µ" is read as 10.5.
    for (; i < wide.size() && wide[i] < 0x80; ++i)
        narrow.push_back(static_cast<char>(wide[i]));
    size_t start = 0;
    // std::from_chars takes a leading minus but not a plus, so the plus is stepped over here.
    if (!narrow.empty() && narrow[0] == '+')
        start = 1;
    // Only digits may begin a number (no "inf", "nan" or hexadecimal forms).
    const size_t digit = start < narrow.size() && narrow[start] == '-' ? start + 1 : start;
    if (digit >= narrow.size() || !((narrow[digit] >= '0' && narrow[digit] <= '9') || narrow[digit] == '.'))
        return;
    double v = 0.0;
    // The decimal point is "." whatever the locale, and trailing text is accepted: "2.5 mm" gives
    // 2.5. A lone "." or an out-of-range "1e999" returns an error, and the field stays.
    const auto [end, error] =
        std::from_chars(narrow.data() + start, narrow.data() + narrow.size(), v, std::chars_format::general);
    (void)end;
    if (error == std::errc())
        field = v;
}

// Text that is present but empty clears the field; only a missing key keeps the old value.
void ReadValue(const CString* text, std::wstring& field)
{
    if (text != nullptr)
        field = text->str();
}

void ReadValue(const CString* text, std::string& field)
{
    if (text != nullptr)
        field = sys::wide_to_multibyte(sys::CP_ACP, text->str());
}

std::wstring ValueText(int64_t v)
{
    return std::to_wstring(v);
}

// "%g" keeps six significant digits and drops trailing zeros, so 10.0 is written as "10" and
// 0.00001 as "1e-05"; ReadValue for double accepts both forms.
std::wstring ValueText(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return sys::utf8_to_wide(buffer);
}

// Appends the lines of the fields under one prefix. The caller's vector is held by reference and
// must outlive the writer; several writers can fill one vector in turn, as in WriteKpDevice.
class Writer
{
  public:
    Writer(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator)
        : lines_(lines), prefix_(prefix), separator_(separator)
    {
    }

    void Put(const wchar_t* name, const std::wstring& value)
    {
        lines_.emplace_back((Extend(prefix_, name) + separator_ + value).c_str());
    }
    void Put(const wchar_t* name, double value) { Put(name, ValueText(value)); }
    // The conversion to int64_t selects the integer ValueText; a bare int32_t would convert
    // equally well to int64_t and to double, and the call would be ambiguous.
    void Put(const wchar_t* name, int32_t value) { Put(name, ValueText(int64_t{value})); }
    void Put(const wchar_t* name, uint32_t value) { Put(name, ValueText(int64_t{value})); }
    void Put(const wchar_t* name, uint8_t value) { Put(name, ValueText(int64_t{value})); }
    // The std::wstring must be spelled out: a bare wide literal is a pointer, which converts to
    // bool in preference to std::wstring, so this overload would call itself without end.
    void Put(const wchar_t* name, bool value) { Put(name, std::wstring(value ? L"1" : L"0")); }

  private:
    std::vector<CString>& lines_;
    std::wstring prefix_;
    std::wstring separator_;
};

std::atomic<int32_t> last_stamp{0};

} // namespace

// The test is for inequality, not order, so a source with a smaller stamp is copied too. The stamp
// goes along with the copy, and a second call with the same source returns false.
bool KpSettings::CopyIfNewer(const KpSettings& source, KpSettings& target)
{
    if (source.stamp == target.stamp)
        return false;
    target = source;
    return true;
}

int32_t KpNewStamp()
{
    const uint32_t tick = sys::GetTickCount();
    int32_t previous = last_stamp.load();
    int32_t next = 0;
    // A failed exchange reloads `previous` with the stamp another thread has stored, and the next
    // round starts from that, so two callers cannot leave with the same stamp.
    do {
        // The tick, unless it has not passed the last stamp (a clock that
        // stood still, or stamps handed out faster than it ticks).
        const uint32_t last = static_cast<uint32_t>(previous);
        // Reading the unsigned difference as signed keeps the order right when the tick count
        // wraps: tick 5 after stamp 4294967290 is 11 ahead and is taken. With tick and last stamp
        // both 1000 the result is 1001, and 1002 if the tick still reads 1000.
        next = static_cast<int32_t>(static_cast<int32_t>(tick - last) > 0 ? tick : last + 1u);
    } while (!last_stamp.compare_exchange_weak(previous, next));
    return next;
}

KpKeyMap MakeKpKeyMap(const std::vector<CString>& lines)
{
    KpKeyMap map = ParseKeyValues(lines, L"=");
    // An empty line names no key.
    map.erase(CString());
    return map;
}

KpKeyMap MakeKpKeyMap(const CString& text)
{
    return MakeKpKeyMap(StrTokenize(text, L","));
}

void ReadKpConnection(const KpKeyMap& map, const std::wstring& prefix, KpConnection& connection)
{
    ReadValue(FindKey(map, prefix, L"descriptor"), connection.descriptor);
    ReadValue(FindKey(map, prefix, L"baud"), connection.baud);
}

// With the prefix "meas" the channel comes from "meas.board.channel", with the empty prefix of the
// [device] section from "board.channel". Fields are read one by one, so a bad value does not stop
// the rest.
void ReadKpDevice(const KpKeyMap& map, const std::wstring& prefix, KpDevice& device)
{
    const std::wstring sensor = Extend(prefix, L"sensor");
    ReadValue(FindKey(map, sensor, L"file"), device.sensor.file);
    ReadValue(FindKey(map, sensor, L"sensitivity"), device.sensor.sensitivity);
    ReadValue(FindKey(map, sensor, L"unit"), device.sensor.unit);
    const std::wstring board = Extend(prefix, L"board");
    ReadValue(FindKey(map, board, L"fsc"), device.board.fsc);
    ReadValue(FindKey(map, board, L"channel"), device.board.channel);
    ReadValue(FindKey(map, board, L"icp"), device.board.icp);
    ReadValue(FindKey(map, board, L"turnOffHipass"), device.board.turnOffHipass);
    const std::wstring filters = Extend(prefix, L"filters");
    ReadValue(FindKey(map, filters, L"useDcCanceler"), device.filters.useDcCanceler);
    ReadValue(FindKey(map, filters, L"useFir"), device.filters.useFir);
    ReadValue(FindKey(map, filters, L"hp"), device.filters.hp);
    ReadValue(FindKey(map, filters, L"lp"), device.filters.lp);
    ReadValue(FindKey(map, filters, L"useEnvelope"), device.filters.useEnvelope);
    const std::wstring proc = Extend(prefix, L"proc");
    ReadValue(FindKey(map, proc, L"settlingLen"), device.proc.settlingLen);
    ReadValue(FindKey(map, proc, L"measLen"), device.proc.measLen);
    ReadValue(FindKey(map, proc, L"measCnt"), device.proc.measCnt);
    ReadValue(FindKey(map, proc, L"useSettlingHann"), device.proc.useSettlingHann);
    ReadValue(FindKey(map, proc, L"viewPeriods"), device.proc.viewPeriods);
}

void ReadKpOutput(const KpKeyMap& map, const std::wstring& prefix, KpOutput& output)
{
    ReadValue(FindKey(map, prefix, L"value"), output.value);
    ReadValue(FindKey(map, prefix, L"unit"), output.unit);
    ReadValue(FindKey(map, prefix, L"tolerance"), output.tolerance);
    ReadValue(FindKey(map, prefix, L"maxDvt"), output.maxDvt);
}

void ReadKpView(const KpKeyMap& map, const std::wstring& prefix, KpView& view)
{
    ReadValue(FindKey(map, prefix, L"view"), view.view);
    ReadValue(FindKey(map, prefix, L"exportCsv"), view.exportCsv);
    ReadValue(FindKey(map, prefix, L"csvPath"), view.csvPath);
}

// Connection keys are not read here, so the station's text cannot change the link it arrives on.
// The stamp is left to the caller.
void ReadKpSettings(const KpKeyMap& map, const std::wstring& prefix, KpSettings& settings)
{
    ReadKpDevice(map, Extend(prefix, L"meas"), settings.meas);
    ReadKpView(map, Extend(prefix, L"kr7"), settings.view);
    ReadKpOutput(map, Extend(prefix, L"output"), settings.output);
}

void WriteKpConnection(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator,
                       const KpConnection& connection)
{
    Writer w(lines, prefix, separator);
    w.Put(L"descriptor", sys::multibyte_to_wide(sys::CP_ACP, connection.descriptor));
    w.Put(L"baud", connection.baud);
}

// Groups and key names mirror ReadKpDevice; a new field needs a line in both under the same name.
void WriteKpDevice(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator,
                   const KpDevice& device)
{
    Writer sensor(lines, Extend(prefix, L"sensor"), separator);
    sensor.Put(L"file", device.sensor.file);
    sensor.Put(L"sensitivity", device.sensor.sensitivity);
    sensor.Put(L"unit", device.sensor.unit);
    Writer board(lines, Extend(prefix, L"board"), separator);
    board.Put(L"fsc", device.board.fsc);
    board.Put(L"channel", device.board.channel);
    board.Put(L"icp", device.board.icp);
    board.Put(L"turnOffHipass", device.board.turnOffHipass);
    Writer filters(lines, Extend(prefix, L"filters"), separator);
    filters.Put(L"useDcCanceler", device.filters.useDcCanceler);
    filters.Put(L"useFir", device.filters.useFir);
    filters.Put(L"hp", device.filters.hp);
    filters.Put(L"lp", device.filters.lp);
    filters.Put(L"useEnvelope", device.filters.useEnvelope);
    Writer proc(lines, Extend(prefix, L"proc"), separator);
    proc.Put(L"settlingLen", device.proc.settlingLen);
    proc.Put(L"measLen", device.proc.measLen);
    proc.Put(L"measCnt", device.proc.measCnt);
    proc.Put(L"useSettlingHann", device.proc.useSettlingHann);
    proc.Put(L"viewPeriods", device.proc.viewPeriods);
}

void WriteKpOutput(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator,
                   const KpOutput& output)
{
    Writer w(lines, prefix, separator);
    w.Put(L"value", output.value);
    w.Put(L"unit", output.unit);
    w.Put(L"tolerance", output.tolerance);
    w.Put(L"maxDvt", output.maxDvt);
}

void WriteKpView(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator,
                 const KpView& view)
{
    Writer w(lines, prefix, separator);
    w.Put(L"view", view.view);
    w.Put(L"exportCsv", view.exportCsv);
    w.Put(L"csvPath", view.csvPath);
}

// The stamp changes even when no key parses, so a holder of an older copy sees a change. Fields
// are updated in place: "meas.board.channel=2" sets the channel and keeps the rest.
void ParseKpSettingsText(KpSettings& settings, const std::string& utf8)
{
    settings.stamp = KpNewStamp();
    const KpKeyMap map = MakeKpKeyMap(CString(sys::utf8_to_wide(utf8).c_str()));
    ReadKpSettings(map, std::wstring(), settings);
}

namespace
{

// Whether the lines hold a section of the calibration settings: a file cut
// to nothing or overwritten holds none.
bool has_kp_section(const std::vector<std::wstring>& lines)
{
    // One match is enough, but the line must equal the name exactly; a trailing blank is enough to
    // miss it.
    for (const std::wstring& line : lines)
        for (const wchar_t* name : {L"[connection]", L"[device]", L"[output]", L"[kr7]"})
            if (line == name)
                return true;
    return false;
}

} // namespace

// The stamp in `settings` is not touched, so a caller that hands the settings on by stamp has to
// renew it.
void ReadKpConfigFile(const std::wstring& path, KpConnection& connection, KpSettings& settings)
{
    std::vector<std::wstring> raw;
    // A damaged file gives way to its previous version; without a whole
    // one it is read as it stands.
    const sys::LoadResult loaded = sys::safe_load_path(path, [&](const std::wstring& file) {
        raw.clear();
        return utils::ReadTextLines(file, raw) && has_kp_section(raw);
    });
    // No candidate passed the section test, so the file itself is read without that test. If it
    // cannot be read, both records stay untouched.
    if (!loaded.Ok()) {
        raw.clear();
        if (!utils::ReadTextLines(path, raw))
            return;
    }
    std::vector<CString> lines;
    lines.reserve(raw.size());
    for (const std::wstring& line : raw)
        lines.emplace_back(line.c_str());
    const auto sections = ParseSections(lines);
    // Names are looked up with their brackets. The result points into `sections`, and null marks
    // an absent section, whose record is then left alone.
    const auto section = [&](const wchar_t* name) -> const std::vector<CString>* {
        const auto it = sections.find(CString(name));
        return it == sections.end() ? nullptr : &it->second;
    };
    if (const auto* s = section(L"[connection]"))
        ReadKpConnection(MakeKpKeyMap(*s), std::wstring(), connection);
    if (const auto* s = section(L"[device]"))
        ReadKpDevice(MakeKpKeyMap(*s), std::wstring(), settings.meas);
    if (const auto* s = section(L"[output]"))
        ReadKpOutput(MakeKpKeyMap(*s), std::wstring(), settings.output);
    if (const auto* s = section(L"[kr7]"))
        ReadKpView(MakeKpKeyMap(*s), std::wstring(), settings.view);
}

// The lines are gathered in memory first, so the file is written in a single call whose result is
// returned. The stamp is not stored.
bool WriteKpConfigFile(const std::wstring& path, const KpConnection& connection, const KpSettings& settings)
{
    std::vector<CString> lines;
    lines.emplace_back(L"[connection]");
    WriteKpConnection(lines, std::wstring(), L"=", connection);
    lines.emplace_back(L"[device]");
    WriteKpDevice(lines, std::wstring(), L"=", settings.meas);
    lines.emplace_back(L"[output]");
    WriteKpOutput(lines, std::wstring(), L"=", settings.output);
    lines.emplace_back(L"[kr7]");
    WriteKpView(lines, std::wstring(), L"=", settings.view);
    std::vector<std::wstring> text;
    text.reserve(lines.size());
    for (const CString& line : lines)
        text.emplace_back(line.str());
    return utils::WriteTextLines(path, text, true);
}
