#include "files/sensorsfiles.h"

#include "core/base/json.h"
#include "core/fs/filesystem.h"
#include "files/fsutils.h"
#include "files/utilserror.h"
#include "platform/sys/codepage.h"
#include "text/langtexts.h"

namespace utils
{

namespace
{

// The form both files are written in: one object whose member `list` is
// an array (null for an empty list). Valid JSON of another form ({}, [],
// null, a number) is no such file: it is damaged as much as a text that is
// not JSON, and gives way to a whole previous version as that does.
k7700::JsonShape list_file(const char* list, const char* what)
{
    return {[list](const Json::Value& root) {
                const Json::Value* member = k7700::json_find(root, list);
                const bool fits = member != nullptr && (member->isArray() || member->isNull());
                return fits ? std::string() : "no list \"" + std::string(list) + "\"";
            },
            what};
}

// The root object of a file, or null for a missing file.
Json::Value load(const std::wstring& path, const k7700::JsonShape& shape)
{
    std::string errors;
    Json::Value root;
    const int code = k7700::json_load_file(errors, path, root, false, shape);
    if (code == 27) {
        const std::wstring message = sys::utf8_to_wide(errors);
        throw UtilsError(message, message);
    }
    ThrowOnError(code);
    return root;
}

void save(const std::wstring& folder, const wchar_t* name, const Json::Value& root)
{
    CreateDirectory(folder);
    ThrowOnError(k7700::json_save_file(k7700::join_path(folder, name), root));
}

} // namespace

std::string SensorLibraryFault(const Json::Value& root)
{
    if (std::string fault = list_file("sensors", "sensor list").fault(root); !fault.empty())
        return fault;
    const Json::Value* sensors = k7700::json_find(root, "sensors");
    if (sensors->isNull())
        return {};
    for (Json::ArrayIndex i = 0; i < sensors->size(); ++i) {
        if (const std::string fault = k7700::sensor_entry_fault((*sensors)[i]); !fault.empty())
            return "sensor " + std::to_string(i + 1) + ": " + fault;
    }
    return {};
}

void ReadSensorsList(const std::wstring& sensorsFolder, k7700::SensorList& list)
{
    list.clear();
    WithContext(lang::SensorDlg::ErrReadingSensorsList(), L"Error while reading sensors list", [&] {
        // A library with a damaged entry is damaged as a whole: it gives
        // way to its previous version rather than losing the entry unsaid.
        const k7700::JsonShape library{SensorLibraryFault, "sensor list"};
        const Json::Value root = load(k7700::join_path(sensorsFolder, L"sensors.json"), library);
        const Json::Value* sensors = k7700::json_find(root, "sensors");
        if (sensors == nullptr || !sensors->isArray())
            return;
        for (const Json::Value& element : *sensors) {
            k7700::SensorEntry entry;
            entry.FromJson(element);
            // Names hold at most 127 bytes.
            entry.name[k7700::kSensorNameCapacity - 1] = 0;
            if (entry.name[0] != 0)
                list[entry.name] = entry;
        }
    });
}

void WriteSensorsList(const std::wstring& sensorsFolder, const k7700::SensorList& list)
{
    WithContext(lang::SensorDlg::ErrWritingSensorsList(), L"Error while writing sensors list", [&] {
        Json::Value root(Json::objectValue);
        Json::Value& sensors = root["sensors"];
        for (const auto& [name, entry] : list) {
            Json::Value element(Json::objectValue);
            entry.ToJson(element);
            sensors.append(std::move(element));
        }
        // Never a file its own reader would refuse (a sensitivity that is
        // not finite): the library on the disc stays as it was.
        if (const std::string fault = SensorLibraryFault(root); !fault.empty()) {
            const std::wstring words = sys::utf8_to_wide(fault);
            throw UtilsError(words, words);
        }
        save(sensorsFolder, L"sensors.json", root);
    });
}

void ReadClaveCommonParams(const std::wstring& sensorsFolder, k7700::ClaveCommonParams& params)
{
    params.clear();
    const wchar_t* text = L"Error while reading clave common params";
    WithContext(text, text, [&] {
        const Json::Value root = load(k7700::join_path(sensorsFolder, L"clave.json"),
                                      list_file("sns", "list of common parameters"));
        const Json::Value* sns = k7700::json_find(root, "sns");
        if (sns == nullptr || !sns->isArray())
            return;
        for (const Json::Value& element : *sns) {
            uint32_t value = 0;
            k7700::json_get(element, value);
            params.push_back(value);
        }
    });
}

void WriteClaveCommonParams(const std::wstring& sensorsFolder, const k7700::ClaveCommonParams& params)
{
    const wchar_t* text = L"Error while writing clave common param";
    WithContext(text, text, [&] {
        Json::Value root(Json::objectValue);
        Json::Value& sns = root["sns"];
        for (uint32_t value : params)
            sns.append(value);
        save(sensorsFolder, L"clave.json", root);
    });
}

} // namespace utils
