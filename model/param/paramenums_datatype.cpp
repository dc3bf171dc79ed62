// The data-type parameter: what a measurement cell measures. The category
// given at construction keys three tables: the default, the offered types in
// display order, and the valid types (derived from the offered lists).

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "model/param/paramenums.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

// Builds, at first use, the shared tables that decide per category which data types are valid,
// which are offered and which is the default, and pairs each type with a long and a short text.
// ParamDstDataType keeps a category number and uses it as an index into the tables; its three
// lookups check the number first and throw UnknownConstrain when it is out of range. The texts do
// not depend on the category: they are indexed by the numeric value of the type. Every offered
// type is also valid, but a type can be valid without being offered.
constexpr int32_t kCategoryCount = 8;

// One row per named type: its language word (none for the types named only in
// English) or its English text, and its short text (never translated;
// several end in a blank, which is part of the text).
struct DataTypeTextRow {
    DataType value;
    // When this is empty, text_lists() takes the english text instead, so each row needs one of
    // the two.
    std::optional<ParamWord> word;
    const wchar_t* english; // for types without a word
    const wchar_t* shortText;
};

using W = ParamWord;

// clang-format off
const DataTypeTextRow kDataTypeTexts[] = {
    {DT_WIDEBAND, W::DataTypeWideband, nullptr, L""},
    {DT_TIME, W::DataTypeTime, nullptr, L"time"},
    {DT_ORBIT, W::DataTypeOrbit, nullptr, L"orbit"},
    {DT_SPEC, W::DataTypeSpec, nullptr, L"spec"},
    {DT_SPEED, W::DataTypeSpeed, nullptr, L"speed"},
    {DT_ZOKT_TIME, W::DataTypeZoktTime, nullptr, L"zokt time"},
    {DT_ORDERS, W::DataTypeOrders, nullptr, L"orders"},
    {DT_APS, W::DataTypeAps, nullptr, L"amp+phase"},
    {DT_FRESP, W::DataTypeFresp, nullptr, L"frf"},
    {DT_DEMOD_WIDEBAND, W::DataTypeDemodWideband, nullptr, L"g-demod "},
    {DT_DEMOD_SPEC, W::DataTypeDemodSpec, nullptr, L"g-demod spec"},
    {DT_DEMOD_TIME, W::DataTypeDemodTime, nullptr, L"g-demod time"},
    {DT_DC, W::DataTypeDc, nullptr, L"dc"},
    {DT_CENTER_LINE, W::DataTypeCenterLine, nullptr, L"center line"},
    {DT_SMAX, W::DataTypeSmax, nullptr, L"smax"},
    {DT_BINARY_INPUT, W::DataTypeBinaryInput, nullptr, L"bin"},
    {DT_OCTAVE_SPECTRUM, W::DataTypeOctaveSpectrum, nullptr, L"oct spec"},
    {DT_SOUND_LEVEL, W::DataTypeSoundLevel, nullptr, L"sound level"},
    {DT_EQ_SOUND_LEVEL, W::DataTypeEqSoundLevel, nullptr, L"eq sound level"},
    {DT_CEPSTRUM, W::DataTypeCepstrum, nullptr, L"ceps"},
    {DT_MEROL, W::DataTypeMerol, nullptr, L"merol"},
    {DT_PHASE_SHIFT, W::DataTypePhaseShift, nullptr, L"phase shift"},
    {DT_RECORD, W::DataTypeRecord, nullptr, L"record"},
    {DT_IR_TEMPERATURE, std::nullopt, L"ir temperature", L"ir temperature"},
    {DT_ULTRASOUND, W::DataTypeUltrasound, nullptr, L"ultrasound"},
    {DT_FILTERED_ORBIT, W::DataTypeFilteredOrbit, nullptr, L"forbit"},
    {DT_ORDER_SPECTRUM, W::DataTypeOrderSpectrum, nullptr, L"ord spec"},
    {DT_IR_CAMERA, W::DataTypeIRCamera, nullptr, L"ir camera"},
    {DT_IMAGE, W::DataTypeImage, nullptr, L"image"},
    {DT_MCSA, W::DataTypeMcsa, nullptr, L"mcsa"},
    {DT_COMPLEX_SMAX, W::DataTypeComplexSmax, nullptr, L"complex smax"},
    {DT_DENSITY, W::DataTypeDensity, nullptr, L"density"},
    {DT_MIN_MAX, W::DataTypeMinMax, nullptr, L"min/max"},
    {DT_ZOKT_DEMOD_TIME, W::DataTypeZoktDemodTime, nullptr, L"zokt g-demod time"},
    {DT_ZOKT_SPEC, std::nullopt, L"ZOKT spectrum", L"zokt spec"},
    {DT_ZOKT_DEMOD_SPEC, W::DataTypeZoktDemodSpec, nullptr, L"zokt g-demod spec"},
    {DT_ZOKT_WIDEBAND, std::nullopt, L"ZOKT overall", L"zokt "},
    {DT_ZOKT_DEMOD_WIDEBAND, std::nullopt, L"ZOKT g-demod overall", L"zokt g-demod "},
    {DT_SORVU_POINT, W::DataTypeSorvuPoint, nullptr, L"Sorvu point"},
    {DT_VFD_BEARING, W::DataTypeVfdBearing, nullptr, L"vfd bearing"},
    {DT_VFD_BEARING_SPEC, std::nullopt, L"vfd bearing spectrum", L"vfd bearing spec"},
    {DT_ORDER_TIME, std::nullopt, L"order time", L"ord time"},
    {DT_ORDER_ANALYZER, std::nullopt, L"order analyzer", L"order analyzer"},
};
// clang-format on

struct TextLists {
    // Both lists have kDataTypeCount entries and are indexed by the numeric value of a DataType,
    // not by the row order of kDataTypeTexts.
    std::vector<const LangText*> full;
    std::vector<const LangText*> brief;
};

const TextLists& text_lists()
{
    // Built at the first call and never deleted, so the lists can still be read while other static
    // objects are being destroyed at exit.
    static const TextLists* lists = [] {
        auto* made = new TextLists;
        const LangText* undef = &enum_undef_word();
        // Each slot starts with the undefined word, so a type without a row shows that word and
        // the lists hold no null pointers.
        made->full.assign(kDataTypeCount, undef);
        made->brief.assign(kDataTypeCount, undef);
        for (const DataTypeTextRow& row : kDataTypeTexts) {
            // The value serves as an unchecked index, so each type in the table must be below
            // kDataTypeCount. Rows may stand in any order; of two rows for one type the later
            // would win.
            const auto i = static_cast<std::size_t>(row.value);
            made->full[i] = row.word ? &param_word(*row.word) : &english_word(row.english);
            made->brief[i] = &english_word(row.shortText);
        }
        return made;
    }();
    return *lists;
}

// The three tables by category. Category 7 has no default.
struct CategoryTables {
    // An empty entry makes GetDefault() throw instead of choosing a type.
    std::array<std::optional<DataType>, kCategoryCount> defaults;
    std::array<std::vector<DataType>, kCategoryCount> offered;
    // The same as the offered list for categories 0, 3, 5 and 6; a superset of it for 1, 2, 4 and
    // 7.
    std::array<std::vector<DataType>, kCategoryCount> valid;
};

// Appends the types of `more` that `list` does not hold yet.
void unite(std::vector<DataType>& list, const std::vector<DataType>& more)
{
    // Types keep the place of their first appearance, so the order of the united parts fixes the
    // order of the result: {DT_DC, DT_SMAX} united with {DT_SMAX, DT_SPEC} gives DT_DC, DT_SMAX,
    // DT_SPEC.
    for (const DataType t : more) {
        if (std::find(list.begin(), list.end(), t) == list.end())
            list.push_back(t);
    }
}

CategoryTables make_tables()
{
    // The offered lists must be complete before the valid lists are made, because those are copied
    // or united from them.
    CategoryTables t;
    // One entry per category, from 0 to 7. Each default present here also stands in the offered
    // list of its category; keep that true when either changes.
    t.defaults = {DT_WIDEBAND, DT_WIDEBAND, DT_WIDEBAND, DT_OCTAVE_SPECTRUM,
                  DT_WIDEBAND, DT_WIDEBAND, DT_SPEC,     std::nullopt};

    // clang-format off
    t.offered[0] = {DT_MEROL, DT_WIDEBAND, DT_SPEC, DT_TIME, DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_DEMOD_WIDEBAND,
                    DT_VFD_BEARING, DT_APS, DT_ORBIT, DT_SPEED, DT_ZOKT_TIME, DT_ORDERS, DT_PHASE_SHIFT, DT_DC,
                    DT_IR_TEMPERATURE, DT_CENTER_LINE, DT_SMAX, DT_ULTRASOUND, DT_RECORD};
    t.offered[1] = {DT_MEROL, DT_WIDEBAND, DT_SPEC, DT_TIME, DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_DEMOD_WIDEBAND,
                    DT_VFD_BEARING, DT_APS, DT_ORBIT, DT_FILTERED_ORBIT, DT_SPEED, DT_ZOKT_TIME, DT_ZOKT_DEMOD_TIME,
                    DT_ZOKT_DEMOD_SPEC, DT_ORDERS, DT_ORDER_SPECTRUM, DT_PHASE_SHIFT, DT_DC, DT_FRESP,
                    DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL, DT_CENTER_LINE, DT_SMAX, DT_COMPLEX_SMAX,
                    DT_CEPSTRUM, DT_ULTRASOUND, DT_RECORD, DT_IR_CAMERA, DT_IMAGE};
    // Category 2 offers what category 1 offers except two types, 29 instead of 31. A type added to
    // category 1 therefore appears in category 2 as well, unless the filter below names it.
    t.offered[2] = t.offered[1];
    std::erase_if(t.offered[2], [](DataType d) { return d == DT_IR_CAMERA || d == DT_IMAGE; });
    t.offered[3] = {DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL};
    t.offered[4] = {DT_MEROL, DT_WIDEBAND, DT_SPEC, DT_TIME, DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_DEMOD_WIDEBAND,
                    DT_VFD_BEARING, DT_APS, DT_ORBIT, DT_FILTERED_ORBIT, DT_SPEED, DT_ZOKT_TIME, DT_ZOKT_DEMOD_TIME,
                    DT_ZOKT_DEMOD_SPEC, DT_ORDERS, DT_ORDER_SPECTRUM, DT_PHASE_SHIFT, DT_DC, DT_FRESP,
                    DT_OCTAVE_SPECTRUM, DT_CENTER_LINE, DT_SMAX, DT_COMPLEX_SMAX, DT_CEPSTRUM, DT_ULTRASOUND,
                    DT_RECORD, DT_DENSITY, DT_MIN_MAX, DT_BINARY_INPUT};
    t.offered[5] = {DT_WIDEBAND, DT_DEMOD_WIDEBAND, DT_VFD_BEARING, DT_SPEED, DT_DC, DT_SMAX};
    t.offered[6] = {DT_SPEC, DT_DEMOD_SPEC, DT_ZOKT_DEMOD_SPEC, DT_ORDERS, DT_ORDER_SPECTRUM};
    // The longest list, with 41 of the 43 types that have a text row. DT_IR_TEMPERATURE, which
    // category 0 alone offers, and DT_MCSA are absent.
    t.offered[7] = {DT_MEROL, DT_WIDEBAND, DT_SPEC, DT_TIME, DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_DEMOD_WIDEBAND,
                    DT_VFD_BEARING, DT_VFD_BEARING_SPEC, DT_ORDER_TIME, DT_ORDER_ANALYZER, DT_APS, DT_ORBIT,
                    DT_FILTERED_ORBIT, DT_SPEED, DT_ZOKT_WIDEBAND, DT_ZOKT_TIME, DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC,
                    DT_ZOKT_DEMOD_TIME, DT_ZOKT_DEMOD_WIDEBAND, DT_ORDERS, DT_ORDER_SPECTRUM, DT_PHASE_SHIFT, DT_DC,
                    DT_FRESP, DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL, DT_CENTER_LINE, DT_SMAX,
                    DT_COMPLEX_SMAX, DT_CEPSTRUM, DT_ULTRASOUND, DT_RECORD, DT_IR_CAMERA, DT_IMAGE, DT_DENSITY,
                    DT_MIN_MAX, DT_BINARY_INPUT, DT_SORVU_POINT};
    // clang-format on

    const std::vector<DataType> sorvu{DT_SORVU_POINT};
    const std::vector<DataType> zokt{DT_ZOKT_SPEC, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND};
    const std::vector<DataType> extras{DT_MCSA, DT_VFD_BEARING_SPEC, DT_ORDER_TIME, DT_ORDER_ANALYZER};
    // The extras without DT_MCSA, which is why that type is not valid in category 4.
    const std::vector<DataType> order{DT_VFD_BEARING_SPEC, DT_ORDER_TIME, DT_ORDER_ANALYZER};

    for (const int c : {0, 3, 5, 6})
        t.valid[c] = t.offered[c];
    using Parts = std::initializer_list<const std::vector<DataType>*>;
    for (const int c : {1, 2}) {
        // Category 1 gains DT_DENSITY, DT_MIN_MAX and DT_BINARY_INPUT here from the list of
        // category 4. Category 2 still lacks DT_IR_CAMERA and DT_IMAGE, since none of its parts
        // holds them.
        for (const auto* part : Parts{&sorvu, &zokt, &t.offered[c], &t.offered[3], &t.offered[4], &extras})
            unite(t.valid[c], *part);
    }
    // Makes types such as DT_SOUND_LEVEL valid in category 4 although they are not offered there.
    // Using the list of category 2 rather than 1 keeps the camera and image types out.
    for (const auto* part : Parts{&order, &sorvu, &zokt, &t.offered[2], &t.offered[3], &t.offered[4]})
        unite(t.valid[4], *part);
    t.valid[7] = t.offered[7];
    // DT_MCSA is in no offered list; it is valid in categories 1, 2 and 7 only.
    unite(t.valid[7], {DT_MCSA});
    return t;
}

const CategoryTables& tables()
{
    // Initialized once, even if several threads make the first call together. The tables do not
    // change afterwards, so the getters can return references into them.
    static const CategoryTables made = make_tables();
    return made;
}

bool known_category(int32_t category)
{
    // Guards the array index: operator[] of std::array does no range check of its own.
    return category >= 0 && category < kCategoryCount;
}

} // namespace

const std::vector<const LangText*>& data_type_texts()
{
    return text_lists().full;
}

const std::vector<const LangText*>& data_type_short_texts()
{
    return text_lists().brief;
}

// The category is stored unchecked, so a wrong one shows up only when the default or a list is
// asked for, not at construction.
ParamDstDataType::ParamDstDataType(DataType* destination, const DataTypeSetup& setup, Callback mayChange)
    : ParamDstEnum<DataType>(destination), category(setup.category), info(setup.infoText),
      shortTexts(setup.shortTexts), offerable(setup.offerable)
{
    AddMayChangeCallback(std::move(mayChange));
}

// Categories 5 and 6 get the subtype title. An unknown category falls back to the ordinary title
// and does not throw here.
CString& ParamDstDataType::GetName(CString& out) const
{
    return param_word_text(out,
                           category == 5 || category == 6 ? ParamWord::DataSubtype : ParamWord::DataType);
}

CString& ParamDstDataType::GetKey(CString& out) const
{
    return out = L"type";
}

DataType ParamDstDataType::GetDefault() const
{
    // The range test must come first, because the second test already indexes the table. Category
    // 6 yields DT_SPEC, while 7 (no default) and 8 (out of range) both throw.
    if (!known_category(category) || !tables().defaults[category])
        throw Exceptions::UnknownConstrain(this);
    return *tables().defaults[category];
}

const std::vector<DataType>& ParamDstDataType::GetValues() const
{
    if (!known_category(category))
        throw Exceptions::UnknownConstrain(this);
    return tables().valid[category];
}

// Without a filter the result is the shared table. With one it is a list held in this object and
// rebuilt by each call, so a reference from an earlier call then shows the new contents. The
// filter is asked anew each time, and the display order is kept.
const std::vector<DataType>& ParamDstDataType::GetOfferedValues() const
{
    if (!known_category(category))
        throw Exceptions::UnknownConstrain(this);
    const std::vector<DataType>& all = tables().offered[category];
    if (!offerable)
        return all;
    // Without this, each call would append its types to those of the call before.
    offered.clear();
    std::copy_if(all.begin(), all.end(), std::back_inserter(offered), offerable);
    return offered;
}

const std::vector<const LangText*>& ParamDstDataType::GetTexts() const
{
    return shortTexts ? data_type_short_texts() : data_type_texts();
}

} // namespace k7700
