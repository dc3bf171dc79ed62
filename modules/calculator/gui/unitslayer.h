#pragma once
// The units converter: a value typed in one unit of a quantity shown at
// once in six other units. The units chosen for every quantity are kept in
// the "units" file of the data folder between uses.

#include "modules/calculator/gui/calculatordialog.h"
#include "modules/calculator/gui/valuerows.h"
#include "ui/widgets/smart.h"

#include <array>
#include <functional>
#include <json/value.h>
#include <map>
#include <vector>

// The units of one quantity's rows: the "From" unit and the "To" units in
// row order.
struct UnitGroup {
    k7700::Unit from;
    std::vector<k7700::Unit> to;
};

class UnitsLayer : public CalculatorLayer
{
  public:
    static constexpr int kToRows = 6;

    UnitsLayer();
    ~UnitsLayer() override;

    static std::map<int32_t, UnitGroup> DefaultGroups();
    // The quantities offered, in list order.
    static const std::vector<int32_t>& Quantities();
    // Merges the groups of a units document into `groups`; stops at the
    // first member of an unexpected type.
    static void ReadGroups(const Json::Value& root, std::map<int32_t, UnitGroup>& groups);
    static void WriteGroups(const std::map<int32_t, UnitGroup>& groups, Json::Value& root);
    static std::wstring UnitsFilePath();

    smart::SelectEntry<int>& QuantitySelector() { return quantity_; }
    smart::ValueEntry<double>& FromRow() { return from_; }
    smart::ValueEntry<double>& ToRow(int i) { return to_[static_cast<size_t>(i)]; }
    smart::Button& SwapButton(int i) { return swap_[static_cast<size_t>(i)]; }
    const std::map<int32_t, UnitGroup>& Groups() const { return groups_; }

    void ShowGroup();
    void SwapUnits(int i);
    // The "From" row has the keys: Enter edits its value, a digit starts a
    // new value with that digit.
    void SetupKeys() override;

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;

  private:
    void SaveGroup();
    void FromChanged();
    void ToChanged(int i);
    void CreateRow(smart::ValueEntry<double>& row, smart::Display& label, const CString& text, int gridRow,
                   const std::vector<float>& columns, const std::vector<float>& rows);

    int32_t shownQuantity_ = 0;
    smart::Display title_;
    smart::Display quantityLabel_;
    smart::SelectEntry<int> quantity_;
    smart::ValueEntry<double> from_;
    smart::Display fromLabel_;
    std::array<smart::ValueEntry<double>, kToRows> to_;
    std::array<smart::Display, kToRows> toLabels_;
    std::array<smart::Button, kToRows> swap_;
    std::vector<k7700::Unit> fromUnits_, toUnits_;
    std::map<int32_t, UnitGroup> groups_;

    std::vector<std::unique_ptr<Ftion>> callbacks_;
    std::vector<std::unique_ptr<Ftion>> keys_;
    std::vector<std::unique_ptr<ValueRowEdit<double>>> edits_;
    ValueRowEdit<double>* fromEdit_ = nullptr;
};
