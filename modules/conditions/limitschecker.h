#pragma once
// The limit checkers of a measurement item: they judge one measured
// wideband value against the item's limits (member "limits" of the project
// document) and answer with the band the value falls into, and list the
// borders between the bands with the level to draw each in. Four kinds, by
// the item's "type": none, user borders ("user"), the zones of the machine
// class ("iso10816") and the speed-dependent limits ("brenk").
//
// A checker holds pointers into the AlarmTable it was made with; the table
// must outlive it.

#include <memory>
#include <string>
#include <vector>

#include "modules/conditions/alarmlevels.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

struct DataCellTypeParam;
struct MachineClass;

class LimitsChecker
{
  public:
    virtual ~LimitsChecker() = default;
    // The band of `value` at the machine speed `speedHz`.
    virtual LimitBand Evaluate(double value, double speedHz) const = 0;
    virtual std::vector<LimitBorder> GetBorders() const = 0;
};

// Every value without a level, no borders.
class LimitsCheckerNone : public LimitsChecker
{
  public:
    LimitBand Evaluate(double value, double speedHz) const override;
    std::vector<LimitBorder> GetBorders() const override;
};

// Ascending borders and one band more than borders: band 0 below border 0,
// band k between border k-1 and border k, the last above the last border. A
// value equal to a border belongs to the band above it; a value that is not
// a number to the highest band.
class LimitsCheckerUser : public LimitsChecker
{
  public:
    // From "lim_vals" (converted from "lim_unit" to the record's unit) and
    // "alarm_ids"; throws when there is no border, when the counts do not
    // match or when an alarm id is not in `alarms`.
    LimitsCheckerUser(const Json::Value& itemLimits, const Json::Value& alarms,
                      const DataCellTypeParam& record, AlarmTable& table);

    LimitBand Evaluate(double value, double speedHz) const override;
    std::vector<LimitBorder> GetBorders() const override;

  protected:
    LimitsCheckerUser() = default;
    // The constructor's work; throws as it does.
    void BuildUser(const Json::Value& itemLimits, const Json::Value& alarms, const DataCellTypeParam& record,
                   AlarmTable& table);
    // Fills the bands from one alarm id per band.
    void BuildBands(const std::vector<uint32_t>& alarmIds, const Json::Value& alarms, AlarmTable& table);
    void Label(unsigned group, unsigned foundation);

    std::vector<double> borders_;
    std::vector<LimitBand> bands_;
};

// The user borders of the item when it has usable ones, labelled with the
// item's machine class; otherwise the zones of the machine class (the one
// passed in, else the item's "mach_grp" and "mach_fnd") with the alarm list
// in order of severity. Throws when neither gives borders.
class LimitsCheckerIso : public LimitsCheckerUser
{
  public:
    LimitsCheckerIso(const Json::Value& itemLimits, const Json::Value& alarms,
                     const DataCellTypeParam& record, const MachineClass* machineClass, AlarmTable& table);
};

// The speed-dependent limit L of the velocity curve (mm/s) or, for an
// acceleration measurement, of the bearing curve (g), times "coef", in the
// unit and detection of the record: low level below L, middle level up to
// below 2L, high level from 2L on.
class LimitsCheckerBrenk : public LimitsChecker
{
  public:
    LimitsCheckerBrenk(const Json::Value& itemLimits, const Json::Value& alarms,
                       const DataCellTypeParam& record, AlarmTable& table);

    LimitBand Evaluate(double value, double speedHz) const override;
    std::vector<LimitBorder> GetBorders() const override;

  private:
    double factor_ = 1.0;
    double offset_ = 0.0;
    double multiplier_ = 1.0;
    int curveSet_ = 0;
    const AlarmLevel* low_ = nullptr;
    const AlarmLevel* middle_ = nullptr;
    const AlarmLevel* high_ = nullptr;
};

// The checker of item `itemId` of the project document; a LimitsCheckerNone
// without a document. Never fails: a checker that cannot be built is a
// LimitsCheckerNone.
std::unique_ptr<LimitsChecker> CreateLimitsChecker(const Json::Value* document, int itemId,
                                                   const DataCellTypeParam& record,
                                                   const MachineClass* machineClass, AlarmTable& table);
// The same from the document's "limits" member.
std::unique_ptr<LimitsChecker> CreateLimitsCheckerFromLimits(const Json::Value& limits, int itemId,
                                                             const DataCellTypeParam& record,
                                                             const MachineClass* machineClass,
                                                             AlarmTable& table);

// When `object` has the member `key`, `out` becomes its elements read as
// doubles (`fallback` for one that is not a number); otherwise `out` stays.
void read_double_array(const Json::Value& object, const char* key, std::vector<double>& out, double fallback);

} // namespace k7700
