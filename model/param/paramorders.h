#pragma once
// The orders (multiples of the running speed) a measurement evaluates: one
// order, the set of orders of an orders measurement, and the highest order of
// an order spectrum, which keeps the spectrum's line count at least four
// times the orders.

#include <cstdint>
#include <functional>
#include <memory>

#include "model/param/ordersparam.h"
#include "model/param/paramnumeric.h"

namespace k7700
{

struct OrderOptions {
    // The order nearest to the set one that the settings can realise; may
    // be empty.
    std::function<double()> nearest;
};

class ParamDstOrder : public ParamDstUFloatTempl<float>
{
  public:
    ParamDstOrder(float* destination, const DisplayPrecision& displayPrecision, const OrderOptions& options);

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"order"; }
    float GetDefault() const override { return 1.0f; }
    VariableList GetAllowedValues() const override;
    // Six significant digits, whatever the display precision.
    CString& ValueToText(CString& out, const float& value) const override;
    CString& GetInfoText(CString& out) const override;
    // 0 < v <= 6400.
    void CheckTyped(const float& value) const override;

  protected:
    std::function<double()> nearest;
};

// Orders 1 to a count, optionally with the half order; chosen from a list.
class ParamDstOrders : public ParamDstTemplate<OrdersParam>
{
  public:
    using ParamDstTemplate<OrdersParam>::ParamDstTemplate;

    CString& GetName(CString& out) const override;
    OrdersParam GetDefault() const override { return OrdersParam{}; }
    VariableList GetAllowedValues() const override;
    // "1/2, 1-5" or "1-10".
    CString& ValueToText(CString& out, const OrdersParam& value) const override;
    // Always InvalidText: the value is chosen, not typed.
    OrdersParam TextToValue(const CString& text) const override;
    // Reads back the (language-independent) value text the settings store
    // keeps.
    void SetTextEx2(const CString& text) override;
    // 1 <= count <= 10.
    void CheckTyped(const OrdersParam& value) const override;
};

struct NumOrdersOptions {
    // The revolutions one measurement takes.
    std::function<int32_t()> revolutions;
};

// The highest order of an order spectrum. With the spectrum's line count
// linked, lines >= 4 x orders holds after every change of either.
class ParamDstNumOrders : public ParamDstUFloatTempl<float>
{
  public:
    // `lines` (may be null): the line count of the order spectrum.
    ParamDstNumOrders(float* destination, const DisplayPrecision& displayPrecision,
                      const NumOrdersOptions& options, std::shared_ptr<ParamDstTemplate<int32_t>> lines);

    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 400.0f; }
    CString& GetInfoText(CString& out) const override; // "t = N revs"
    VariableList GetAllowedValues() const override;
    // Down to a multiple of 5: 402 reads 400.
    CString& ValueToText(CString& out, const float& value) const override;
    // The number as typed (12.5 stays 12.5), for the settings store.
    CString& GetValueTextEx(CString& out) const override;
    // 5 <= v <= 6400.
    void CheckTyped(const float& value) const override;

  protected:
    std::function<int32_t()> revolutions;
    std::shared_ptr<ParamDstTemplate<int32_t>> lines;

  private:
    // After the lines changed: the orders come down to a quarter of them.
    bool FollowLines();
    // After the orders changed: the lines go up to cover them.
    bool PushLines();
    float Lines() const;
};

} // namespace k7700
