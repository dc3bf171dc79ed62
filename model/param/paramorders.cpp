/*
 * Supplies the names, choice lists, texts and limits of three order settings, each stored through
 * a parameter template that holds the destination. CheckTyped sets the bounds and throws an
 * exception naming the parameter; the texts in those exceptions come from the same wording the
 * user sees, or from plain numbers for a set of orders. The highest order and the line count of a
 * spectrum are tied by two changed callbacks, one in each direction, so setting either can move
 * the other.
 */
#include "model/param/paramorders.h"

#include <array>
#include <string>

#include "core/base/freqtables.h"
#include "core/base/textconv.h"
#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"
#include "text/paramtexts.h"

namespace k7700
{

// ---------------------------------------------------------------- one order

ParamDstOrder::ParamDstOrder(float* destination, const DisplayPrecision& displayPrecision,
                             const OrderOptions& options)
    : ParamDstUFloatTempl<float>(destination, displayPrecision), nearest(options.nearest)
{
}

CString& ParamDstOrder::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Order);
}

// The entries are suggestions, not limits: CheckTyped takes any order above 0 up to 6400. One
// third is computed in float, so the entry equals what a float destination can hold.
VariableList ParamDstOrder::GetAllowedValues() const
{
    static const std::array<float, 9> values{0.2f, 0.25f, 1.0f / 3.0f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    return values_list<float>(values, true);
}

CString& ParamDstOrder::ValueToText(CString& out, const float& value) const
{
    format_value(out, static_cast<double>(value), 6, true, true, false);
    return out;
}

CString& ParamDstOrder::GetInfoText(CString& out) const
{
    out = CString();
    if (!nearest)
        return out;
    // The comparison is on the worded values, not on the numbers. A set 1/3 and a nearest
    // 0.33333334 both read the same to six digits, so rounding noise between float and double
    // raises no hint; only a difference the user could see does.
    CString possible;
    CString current;
    ValueToText(possible, static_cast<float>(nearest()));
    ValueToText(current, *dst);
    if (possible != current)
        out = param_word(ParamWord::NearestPossible).GetText() + L" = " + possible;
    return out;
}

void ParamDstOrder::CheckTyped(const float& value) const
{
    CString text;
    if (!(value > 0.0f)) // NaN fails too
        throw Exceptions::MustBeGreater(this, ValueToText(text, 0.0f));
    if (value > 6400.0f)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, 6400.0f));
}

// ---------------------------------------------------------------- set of orders

namespace
{

OrdersParam orders(uint8_t halfOrder, uint8_t count)
{
    OrdersParam value;
    value.halfOrder = halfOrder;
    value.count = count;
    return value;
}

constexpr wchar_t kHalfOrderPrefix[] = L"1/2, ";
constexpr wchar_t kRangePrefix[] = L"1-";

} // namespace

CString& ParamDstOrders::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Orders);
}

VariableList ParamDstOrders::GetAllowedValues() const
{
    static const std::array<OrdersParam, 4> values{orders(1, 5), orders(0, 5), orders(1, 10), orders(0, 10)};
    return values_list<OrdersParam>(values, false);
}

CString& ParamDstOrders::ValueToText(CString& out, const OrdersParam& value) const
{
    return out = OrdersRangeText(value.halfOrder != 0, value.count);
}

OrdersParam ParamDstOrders::TextToValue(const CString&) const
{
    throw Exceptions::InvalidText(this);
}

// Undoes ValueToText by peeling off prefixes. "1/2, 1-5" loses "1/2, " and sets halfOrder, then
// loses "1-" and leaves "5" as the count. The half order has to be tested first, because such a
// text does not start with "1-" until that part is gone.
void ParamDstOrders::SetTextEx2(const CString& text)
{
    std::wstring rest = text.str();
    OrdersParam value;
    value.halfOrder = 0;
    if (rest.starts_with(kHalfOrderPrefix)) {
        value.halfOrder = 1;
        rest.erase(0, std::char_traits<wchar_t>::length(kHalfOrderPrefix));
    }
    if (!rest.starts_with(kRangePrefix))
        throw Exceptions::InvalidText(this);
    rest.erase(0, std::char_traits<wchar_t>::length(kRangePrefix));
    const int32_t count = convert_text_or_invalid(this, [&] { return cstring_to_int(CString(rest)); });
    // Checked before the narrowing cast, which would otherwise wrap: 261 would become 5 and pass
    // as a valid count. Counts of 0 or 11 to 255 fit the byte, and CheckTyped is what refuses
    // them.
    if (count < 0 || count > 255)
        throw Exceptions::InvalidText(this);
    value.count = static_cast<uint8_t>(count);
    SetTyped(value);
}

// The limits are given as plain numbers because ValueToText would word them as ranges such as
// "1-10".
void ParamDstOrders::CheckTyped(const OrdersParam& value) const
{
    if (value.count == 0)
        throw Exceptions::MustBeGreaterOrEq(this, CString(L"1"));
    if (value.count > 10)
        throw Exceptions::MustBeLessOrEq(this, CString(L"10"));
}

// ---------------------------------------------------------------- highest order

namespace
{

const std::array<float, 11>& num_orders_list()
{
    static const std::array<float, 11> values{5.0f,   10.0f,  25.0f,   50.0f,   100.0f, 200.0f,
                                              400.0f, 800.0f, 1600.0f, 3200.0f, 6400.0f};
    return values;
}

} // namespace

ParamDstNumOrders::ParamDstNumOrders(float* destination, const DisplayPrecision& displayPrecision,
                                     const NumOrdersOptions& options,
                                     std::shared_ptr<ParamDstTemplate<int32_t>> linesParam)
    : ParamDstUFloatTempl<float>(destination, displayPrecision), revolutions(options.revolutions),
      lines(std::move(linesParam))
{
    if (!lines)
        return;
    // Guarded: the line count may outlive this parameter.
    lines->AddChangedCallback([this](const int32_t&, const int32_t&) { return FollowLines(); }, LifeToken());
    // Pushes in the other direction. This callback is registered on the parameter itself, so it
    // needs no life token.
    AddChangedCallback([this](const float&, const float&) { return PushLines(); });
}

float ParamDstNumOrders::Lines() const
{
    // Read as unsigned, compared in float.
    return static_cast<float>(static_cast<uint32_t>(lines->GetValue()));
}

// Lowers the orders only when they no longer fit: with 400 orders, a change to 800 lines gives 200
// orders, while 1600 lines or more leave them alone. Equality changes nothing, which keeps this
// and PushLines from setting each other off without end.
bool ParamDstNumOrders::FollowLines()
{
    const float count = Lines();
    if (*dst * 4.0f > count)
        SetTyped(count * 0.25f);
    return true;
}

// Raises the lines only when the orders need more: going from 100 to 200 orders with 400 lines
// asks for at least 800. Lowering the orders never lowers the lines.
bool ParamDstNumOrders::PushLines()
{
    if (*dst * 4.0f > Lines())
        lines->SetTyped(round_lines_up(static_cast<int>(*dst * 4.0f)));
    return true;
}

CString& ParamDstNumOrders::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Orders);
}

CString& ParamDstNumOrders::GetInfoText(CString& out) const
{
    out = CString();
    if (!revolutions)
        return out;
    out = CString(L"t = ") + CString(decimal_text(revolutions())) + L" " +
          param_word(ParamWord::Revs).GetText();
    return out;
}

VariableList ParamDstNumOrders::GetAllowedValues() const
{
    return values_list<float>(num_orders_list(), false);
}

CString& ParamDstNumOrders::ValueToText(CString& out, const float& value) const
{
    const auto fives = static_cast<int64_t>(value / 5.0f);
    return out = CString(std::to_wstring(fives * 5));
}

// The call names the base class on purpose. The override here rounds down to a multiple of 5, so a
// stored 12.5 would be written as 10.
CString& ParamDstNumOrders::GetValueTextEx(CString& out) const
{
    return ParamDstUFloatTempl<float>::ValueToText(out, *dst);
}

// The bounds are the first and last list entries, so num_orders_list must stay in ascending order.
void ParamDstNumOrders::CheckTyped(const float& value) const
{
    CString text;
    if (!(value >= num_orders_list().front())) // NaN fails too
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, num_orders_list().front()));
    if (value > num_orders_list().back())
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, num_orders_list().back()));
}

} // namespace k7700
