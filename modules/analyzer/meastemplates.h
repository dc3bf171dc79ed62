#pragma once
// The measurement templates the analyser page offers when a measurement is
// added: named, complete data-cell records. Fifteen predefined templates
// (subtypes 1 to 15) are built in; the user adds custom ones (subtype 0).
// The list is stored in the file "meas_templates" of the templates folder:
// an empty header block, then one block per template (the name's byte
// count, the UTF-8 name, the record's own block), to the end of the file.

#include <cstdint>
#include <string>
#include <vector>

#include "model/celltype/datacelltype.h"
#include "model/project/basicmeas.h"
#include "platform/sys/cstring.h"

namespace k7700
{
class Stream;
class Unit;
} // namespace k7700

// A basic measurement with what the list does with it.
struct MeasTemplate : BasicMeasurement {
    // The record with its result unit fitted to the user's settings: a
    // predefined template's frequency unit becomes the speed unit, and its
    // velocity unit ips when `imperial`. Custom templates come unchanged.
    k7700::DataCellTypeParam& GetTypeParam(k7700::DataCellTypeParam& out, const k7700::Unit& speedUnit,
                                           bool imperial) const;
    bool IsCustom() const { return definition.subtype == 0; }
    // A custom template's own name, else the language text of its subtype.
    CString GetDisplayName() const;
};

class MeasTemplateList
{
  public:
    // Replaces the list by the fifteen predefined templates.
    void ResetToDefaults();
    // Appends the templates of the stream; those read before a damaged one
    // stay. False when the stream ended in a damaged template or held no
    // header.
    bool Read(k7700::Stream& stream);
    bool Write(k7700::Stream& stream) const;
    // Before `index`; appended when the index is at or past the end.
    void Insert(const MeasTemplate& templ, size_t index);
    void Erase(size_t index);

    // The file: a missing, unreadable or empty list gives the defaults.
    void Load(const std::wstring& path);
    // Replaces the file whole (through a fresh file and a rename); false
    // when it could not be written, the old file then stays.
    bool Save(const std::wstring& path) const;

    std::vector<MeasTemplate> templates;
};

// The fifteen predefined templates.
MeasTemplateList MakeDefaultMeasTemplates();

// The one list of the process, read from `path` the first time it is asked
// for.
MeasTemplateList& GlobalMeasTemplates(const std::wstring& path);
