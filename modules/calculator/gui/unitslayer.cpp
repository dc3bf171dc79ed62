/*
 * Runs the converter's rows and keeps the chosen units per quantity in groups_, which starts from
 * defaults, takes in the saved file in the constructor and is written back in the destructor.
 * ShowGroup switches quantity: it stores the units of the quantity being left and then loads those
 * of the new one. Every new number or unit passes through ConvertRow, from the From row outwards,
 * or first back into it when a To row was edited. Rows, listeners and edit objects are linked by
 * raw pointers and references, so the owning lists must outlive their use.
 */
#include "modules/calculator/gui/unitslayer.h"

#include "core/base/json.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/langtexts.h"
#include "text/unittexts.h"
#include "ui/dialogs/errorbox.h"
#include "ui/widgets/softkeys.h"

#include <json/value.h>

namespace
{

using k7700::Unit;

constexpr COLORREF kRowBackground = RGB(44, 52, 68);
constexpr COLORREF kValueBackground = RGB(210, 222, 200);
constexpr COLORREF kValueText = RGB(20, 24, 20);
constexpr COLORREF kLabelText = RGB(235, 235, 235);
constexpr int kShownDigits = 8;

smart::Style LabelStyle(UINT format)
{
    smart::Style s;
    s.format = format | DT_VCENTER | DT_SINGLELINE;
    s.textColor = kLabelText;
    s.background = RGB(24, 28, 36);
    s.textMargin = 10.0f;
    return s;
}

// Unlike the labels, these boxes have a frame and respond to a press, as they serve the fields and
// buttons the user can click.
smart::Style FieldStyle(COLORREF background, COLORREF text)
{
    smart::Style s;
    s.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    s.textColor = text;
    s.background = background;
    s.textMargin = 10.0f;
    s.borderWidth = 2.0f;
    s.borderColor = RGB(24, 28, 36);
    s.pressFeedback = true;
    return s;
}

// The quantity's name, as the unit texts name the quantities of the unit
// table.
CString QuantityName(int quantity)
{
    CString text;
    const uint32_t number = static_cast<uint32_t>(quantity);
    QuantityNameText(text, &number);
    return text;
}

} // namespace

bool ReadChecked(smart::ValueEntry<double>& row, double& value)
{
    if (!row.GetValue(value))
        return false;
    try {
        // A checker refuses by throwing, whatever the type. The value may already hold the refused
        // number by then, so callers must go by the result and not by the value.
        row.number.Checkers().Check(value);
    } catch (...) {
        return false;
    }
    return true;
}

void ConvertRow(smart::ValueEntry<double>& source, smart::ValueEntry<double>& target)
{
    double value = 0;
    if (!ReadChecked(source, value)) {
        ClearRow(source);
        ClearRow(target);
        return;
    }
    const Unit from = source.GetUnit();
    const Unit to = target.GetUnit();
    // A number with a unit is not shown in a row that has none, since it would lose its meaning.
    // If neither side has a unit, the number is handed over as it is.
    if (!from.IsNone() && to.IsNone()) {
        ClearRow(target);
        return;
    }
    try {
        // The second argument is the unit the value is given in; the target converts it to its
        // own. With mV as source and V as target, 1500 becomes 1.5.
        target.ShowValue(value, from.IsNone() ? Unit() : from);
    } catch (...) {
        ClearRow(target);
    }
}

// ---- layer ------------------------------------------------------------------

std::map<int32_t, UnitGroup> UnitsLayer::DefaultGroups()
{
    using namespace k7700;
    // Wraps a bare unit id without a prefix, for units that are not taken from the ready-made
    // constants. Each default names a single To unit; ShowGroup leaves the other five rows without
    // one.
    auto u = [](int32_t id) { return Unit(id, k7700::kNoPrefix); };
    return {
        {2, {units::um, {units::mil}}},
        {3, {units::mm_s, {units::ips}}},
        {4, {units::m_s2, {units::gAcc}}},
        {5, {units::degC, {units::degF}}},
        {6, {units::mV, {units::V}}},
        {7, {units::Hz, {units::RPM}}},
        {8, {units::kg, {units::oz}}},
        {9, {units::s, {units::min}}},
        {10, {units::Pa, {units::psi}}},
        {11, {units::N, {u(UNIT_POUND_FORCE)}}},
        {12, {units::W, {u(UNIT_HORSEPOWER)}}},
        {13, {units::mA, {units::A}}},
        {14, {units::degree, {u(UNIT_RADIAN)}}},
        {16, {u(UNIT_M2), {u(UNIT_IN2)}}},
        {17, {u(UNIT_M3), {u(UNIT_FT3)}}},
        {19, {u(UNIT_NEWTON_METER), {u(UNIT_POUND_FORCE_FOOT)}}},
        {20, {u(UNIT_JOULE), {u(UNIT_CALORIE)}}},
    };
}

// This is not the key set of DefaultGroups: 22 is offered without a default group, while 5, 6, 13
// and 20 have one without being offered. Those groups still go through the file. The numbers are
// also the file's member names, so changing one would detach its saved units.
const std::vector<int32_t>& UnitsLayer::Quantities()
{
    static const std::vector<int32_t> list = {2, 3, 4, 7, 8, 9, 10, 11, 12, 14, 16, 17, 19, 22};
    return list;
}

std::wstring UnitsLayer::UnitsFilePath()
{
    return k7700::join_path(k7700::app_paths().data_dir, L"units");
}

void UnitsLayer::ReadGroups(const Json::Value& root, std::map<int32_t, UnitGroup>& groups)
{
    try {
        if (!root.isObject())
            return;
        for (const std::string& name : root.getMemberNames()) {
            const int32_t quantity = static_cast<int32_t>(std::stol(name, nullptr, 10));
            const Json::Value& member = root[name];
            // Creates an empty group for a quantity not yet known. For a known one, a missing
            // "from" or "to" leaves that part as it was.
            UnitGroup& group = groups[quantity];
            if (member.isMember("from")) {
                Unit unit;
                unit.FromJson(member["from"]);
                group.from = unit;
            }
            if (member.isMember("to")) {
                const Json::Value& list = member["to"];
                if (!list.isArray())
                    throw std::runtime_error("to");
                // Collected apart and moved in only when complete, so a bad item leaves the
                // earlier To list whole. The "from" unit of the same member has already been taken
                // over by then, and the members after it are not read.
                std::vector<Unit> units;
                for (const Json::Value& item : list) {
                    Unit unit;
                    unit.FromJson(item);
                    units.push_back(unit);
                }
                group.to = std::move(units);
            }
        }
    } catch (const std::exception&) {
        // A document of an unexpected shape: the groups merged so far stay.
    }
}

// Writes one member per quantity, named by its number, with "from" as one unit and "to" as an
// array in row order, which is the shape ReadGroups expects.
void UnitsLayer::WriteGroups(const std::map<int32_t, UnitGroup>& groups, Json::Value& root)
{
    root = Json::Value(Json::objectValue);
    for (const auto& [quantity, group] : groups) {
        Json::Value member(Json::objectValue);
        group.from.ToJson(member["from"]);
        Json::Value list(Json::arrayValue);
        for (const Unit& unit : group.to) {
            Json::Value item;
            unit.ToJson(item);
            list.append(item);
        }
        member["to"] = list;
        root[std::to_string(quantity)] = member;
    }
}

// The defaults are in place before the file is read, so a failed load shows an error and leaves a
// usable set.
UnitsLayer::UnitsLayer() : groups_(DefaultGroups())
{
    Json::Value root;
    std::string errors;
    if (k7700::json_load_file(errors, UnitsFilePath(), root, false) != 0) {
        ShowErrorWithContext(L"Units Converter: Error while reading units",
                             CString(sys::utf8_to_wide(errors)));
        return;
    }
    ReadGroups(root, groups_);
}

UnitsLayer::~UnitsLayer()
{
    // The rows hold their units without windows too.
    SaveGroup();
    // Done while the rows and callbacks still exist, as members are destroyed only after this
    // body. The file is written last, from the groups that SaveGroup has just completed.
    if (m_hWnd)
        DestroyWindow();
    Json::Value root;
    WriteGroups(groups_, root);
    if (k7700::json_save_file(UnitsFilePath(), root) != 0)
        ShowErrorWithContext(L"Units Converter: Error while writing units", CString());
}

// Fills the first three of the four columns; the fourth is left for the swap button of the To
// rows. The same column and row boundaries must be passed for every row to keep them aligned.
void UnitsLayer::CreateRow(smart::ValueEntry<double>& row, smart::Display& label, const CString& text,
                           int gridRow, const std::vector<float>& columns, const std::vector<float>& rows)
{
    const RECT none{0, 0, 0, 0};
    label.Create(this, none, LabelStyle(DT_LEFT), text);
    row.number.Create(this, none, FieldStyle(kValueBackground, kValueText), CString());
    row.unit.Create(this, none, FieldStyle(kRowBackground, kLabelText), CString());
    row.digits = kShownDigits;
    // The list marker would cross the centred unit symbol in these narrow
    // fields.
    row.unit.showChevron = false;
    PercentGrid grid(columns, rows);
    Place(&label, grid.Span(0, gridRow, 1, gridRow + 1));
    Place(&row.number, grid.Span(1, gridRow, 2, gridRow + 1));
    Place(&row.unit, grid.Span(2, gridRow, 3, gridRow + 1));
    AddFittedDisplay(&label, false);
    AddFittedDisplay(&row.number, true);
    AddFittedDisplay(&row.unit, false);
}

int UnitsLayer::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Column boundaries in percent: the label takes 18, the number 40, the unit 28 and the swap
    // button 14.
    const std::vector<float> columns = {0, 18, 58, 86, 100};
    const std::vector<float> rows = EvenBoundariesBetween(9, 0, 100);
    PercentGrid grid(columns, rows);
    const RECT none{0, 0, 0, 0};

    title_.Create(this, none, LabelStyle(DT_CENTER), lang::Calculator::UnitsConverter());
    Place(&title_, grid.Span(0, 0, 4, 1));
    AddFittedDisplay(&title_, true);

    quantity_.Create(this, none, FieldStyle(kRowBackground, kLabelText), CString());
    quantity_.SetChoices(Quantities());
    quantity_.SetValueText([](const int& q) { return QuantityName(q); });
    // Set before the listener is attached, because ShowGroup touches all rows and they are not
    // created yet. It is called once at the end instead.
    quantity_.SetValue(2, false);
    Place(&quantity_, grid.Span(0, 1, 4, 2));
    AddFittedDisplay(&quantity_, false);
    callbacks_.push_back(std::make_unique<FtionVoid<UnitsLayer>>(this, &UnitsLayer::ShowGroup));
    quantity_.SetListener(callbacks_.back().get());

    from_.name = lang::Calculator::From();
    CreateRow(from_, fromLabel_, from_.name, 2, columns, rows);
    edits_.push_back(std::make_unique<ValueRowEdit<double>>(from_, [this] { FromChanged(); }));
    // A plain pointer into edits_. It stays good while the list grows, because the list holds
    // unique_ptr and not the objects themselves.
    fromEdit_ = edits_.back().get();
    from_.number.SetEntry(fromEdit_);
    callbacks_.push_back(std::make_unique<FtionVoid<UnitsLayer>>(this, &UnitsLayer::FromChanged));
    from_.unit.SetListener(callbacks_.back().get());

    for (int i = 0; i < kToRows; ++i) {
        smart::ValueEntry<double>& row = to_[static_cast<size_t>(i)];
        // Every To row gets the name, since the number dialog uses it in its title, but only the
        // first one shows it as a label.
        row.name = lang::Calculator::To();
        CreateRow(row, toLabels_[static_cast<size_t>(i)], i == 0 ? row.name : CString(), 3 + i, columns,
                  rows);
        edits_.push_back(std::make_unique<ValueRowEdit<double>>(row, [this, i] { ToChanged(i); }));
        row.number.SetEntry(edits_.back().get());
        // Index 1 is the FromChanged callback pushed just before this loop, after ShowGroup's at
        // index 0; another callback inserted ahead of it would break this. Choosing a To unit
        // therefore recomputes from the From row and does not treat the To number as new input.
        row.unit.SetListener(callbacks_[1].get());

        smart::Button& swap = swap_[static_cast<size_t>(i)];
        swap.Create(this, none, FieldStyle(kRowBackground, kLabelText), CString(std::wstring(1, 0x21C4)));
        Place(&swap, grid.Span(3, 3 + i, 4, 4 + i));
        AddFittedDisplay(&swap, true);
        callbacks_.push_back(std::make_unique<KeyAction>([this, i] { SwapUnits(i); }, false));
        swap.SetListener(callbacks_.back().get());
    }
    ShowGroup();
    return 0;
}

void UnitsLayer::SaveGroup()
{
    // Zero means that no quantity has been shown yet. Without this check the rows' empty units
    // would be stored as a group for quantity 0.
    if (shownQuantity_ == 0)
        return;
    UnitGroup& group = groups_[shownQuantity_];
    group.from = from_.GetUnit();
    // Always stores six entries, with an empty unit for an unused row, so each unit returns to its
    // own row.
    group.to.clear();
    for (const auto& row : to_)
        group.to.push_back(row.GetUnit());
}

void UnitsLayer::SetupKeys()
{
    CalculatorLayer::SetupKeys();
    // Frees the actions of an earlier call; the keys bound to them are given new ones below.
    keys_.clear();
    keys_.push_back(std::make_unique<KeyAction>(
        [this] {
            // Null until OnCreate has built the From row.
            if (fromEdit_ != nullptr)
                fromEdit_->Edit(&from_.number);
        },
        false));
    SoftKeys::SetKeyText(softkey::kEnter, CString(), true, nullptr, keys_.back().get());
    for (int d = 0; d <= 9; ++d) {
        const CString digit(std::wstring(1, static_cast<wchar_t>(L'0' + d)).c_str());
        keys_.push_back(std::make_unique<KeyAction>(
            [this, digit] {
                if (fromEdit_ != nullptr)
                    fromEdit_->EditTyped(digit);
            },
            false));
        // The digit row and the number pad share one action per digit. The digit is captured by
        // value, so each action keeps its own.
        SoftKeys::MapKey(static_cast<UINT>('0' + d), true, keys_.back().get());
        SoftKeys::MapKey(static_cast<UINT>(VK_NUMPAD0 + d), true, keys_.back().get());
    }
}

void UnitsLayer::ShowGroup()
{
    from_.ShowValue(k7700::undef_value(), Unit());
    for (auto& row : to_)
        row.ShowValue(k7700::undef_value(), Unit());
    // Has to come before the choices are emptied and shownQuantity_ changes, or the old units
    // would be lost or stored under the new quantity. On the first call shownQuantity_ is 0 and
    // nothing is saved.
    SaveGroup();
    from_.unit.SetChoices({});
    for (auto& row : to_)
        row.unit.SetChoices({});
    shownQuantity_ = quantity_.Value();
    fromUnits_.clear();
    k7700::units_of_quantity(fromUnits_, shownQuantity_, k7700::SYSTEM_BOTH);
    if (!fromUnits_.empty()) {
        toUnits_ = fromUnits_;
        // The additional empty unit lets a To row be switched off. The From row does not offer it.
        toUnits_.push_back(Unit());
        from_.unit.SetChoices(fromUnits_);
        for (auto& row : to_)
            row.unit.SetChoices(toUnits_);
        // Creates an empty group when the quantity has none, as for 22 at first; all rows then
        // open without a unit.
        const UnitGroup& group = groups_[shownQuantity_];
        from_.SetUnit(group.from);
        for (size_t i = 0; i < to_.size(); ++i)
            to_[i].SetUnit(i < group.to.size() ? group.to[i] : Unit());
    }
    FitDisplayFonts();
}

// If the From number cannot be read, ConvertRow clears both of its rows, so the whole set ends up
// empty.
void UnitsLayer::FromChanged()
{
    for (auto& row : to_)
        ConvertRow(from_, row);
    FitDisplayFonts();
}

// Converts back into the From row first and then out to the other five. Row i is left out so that
// the number just typed is not replaced by one that went through two conversions. A refused entry
// clears From, and the others with it.
void UnitsLayer::ToChanged(int i)
{
    ConvertRow(to_[static_cast<size_t>(i)], from_);
    for (int j = 0; j < kToRows; ++j)
        if (j != i)
            ConvertRow(from_, to_[static_cast<size_t>(j)]);
}

void UnitsLayer::SwapUnits(int i)
{
    smart::ValueEntry<double>& row = to_[static_cast<size_t>(i)];
    // Copied first because the next line overwrites it. After the exchange all six To rows are
    // recomputed, not just this one.
    const Unit fromUnit = from_.GetUnit();
    from_.SetUnit(row.GetUnit());
    row.SetUnit(fromUnit);
    FromChanged();
}
