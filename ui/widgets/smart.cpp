/*
 * Runs touch widgets that show a caption and edit a value when tapped. A tap ends in
 * Display::OnLButtonUp, which calls the linked entry's Edit; that asks the kind's EditValue, which
 * opens a dialog through a hook, stores the result and updates the caption before listeners run.
 * Typed numbers pass through checkers that refuse by throwing, and NumEntry::Accept turns the
 * exception into a kept message. ValueEntry couples a number with a unit, and the comparators take
 * their limits from the captions of other entries. The hooks are shared by all entries and must be
 * filled before number or list edits can succeed.
 */
#include "ui/widgets/smart.h"

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "platform/sys/codepage.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cmath>
#include <exception>

// The text is kept twice: as UTF-8 for what() and unchanged for Message(), which the widgets show.
ValueCheckerException::ValueCheckerException(const CString& message)
    : std::runtime_error(sys::wide_to_utf8(message.str())), message_(message)
{
}

template <typename T> void ValueCheckerLimit<T>::Fail(bool low) const
{
    // The limit is read only when a check fails, so one that ValueEntryComparator stored just
    // before is the one shown. An empty name with limit 2.5 gives the phrase followed by the
    // formatted 2.5.
    const CString limitText =
        name.IsEmpty() ? FormatNumber(static_cast<double>(limit), 3, true, true, true, false) : name;
    CString message;
    message.Format(L"%s %s", (low ? lang::Messages::MustBeGreater() : lang::Messages::MustBeLess()).c_str(),
                   limitText.GetString());
    throw ValueCheckerException(message);
}

// Fail is defined here but called from the checkers in the header, so a checker for another type
// needs its own line here to link.
template class ValueCheckerLimit<double>;
template class ValueCheckerLimit<int>;

namespace smart
{

NumberEditor& NumberEditHook()
{
    // Returned by reference so that the dialog layer can assign to it; until then the function is
    // empty, which NumEntry::EditValue treats like a cancelled dialog.
    static NumberEditor hook;
    return hook;
}

NumberEditor& NumberContinueHook()
{
    static NumberEditor hook;
    return hook;
}

ListChooser& ListChooseHook()
{
    static ListChooser hook;
    return hook;
}

// ------------------------------------------------------------------ Display

Display::~Display()
{
    // Parts of derived classes are already gone at this point, so virtual calls made while the
    // window is destroyed reach Display's versions.
    DestroyWindow();
}

BOOL Display::Create(CWnd* parent, const RECT& rect, const Style& style, const CString& caption)
{
    // Stored before the window exists, because it is created visible and a paint needs both.
    style_ = style;
    caption_ = caption;
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                        parent, 1);
}

ImageBox::~ImageBox()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL ImageBox::Create(CWnd* parent, const RECT& rect, Gdiplus::Image* image, bool stretch)
{
    image_ = image;
    stretch_ = stretch;
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                        parent, 1);
}

void ImageBox::SetImage(Gdiplus::Image* image)
{
    // Null is allowed: ImageRect then returns an empty rectangle and only the background is
    // painted.
    image_ = image;
    if (m_hWnd)
        Invalidate(TRUE);
}

// The smaller of the two ratios keeps the whole picture visible. A 50 by 50 picture in a 200 by
// 100 client stretches by 2 to 100 by 100 at (50, 0); without stretch it stays 50 by 50 at (75,
// 25).
RECT ImageBox::ImageRect(const RECT& client) const
{
    if (image_ == nullptr || image_->GetLastStatus() != Gdiplus::Ok)
        return RECT{};
    const double width = image_->GetWidth();
    const double height = image_->GetHeight();
    const double roomX = client.right - client.left;
    const double roomY = client.bottom - client.top;
    // Keeps the divisions below away from zero and gives an empty place for a window without area.
    if (!(width > 0.0 && height > 0.0 && roomX > 0.0 && roomY > 0.0))
        return RECT{};
    double scale = std::min(roomX / width, roomY / height);
    if (!stretch_)
        scale = std::min(scale, 1.0);
    const auto w = static_cast<LONG>(std::lround(width * scale));
    const auto h = static_cast<LONG>(std::lround(height * scale));
    const LONG left = client.left + (client.right - client.left - w) / 2;
    const LONG top = client.top + (client.bottom - client.top - h) / 2;
    return RECT{left, top, left + w, top + h};
}

void ImageBox::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillRect(&client, theme().calcBackgroundBrush());
    const RECT place = ImageRect(client);
    // This is also the guard for a null image_, which must not reach DrawImage.
    if (place.right <= place.left || place.bottom <= place.top)
        return;
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    graphics.DrawImage(
        image_, Gdiplus::Rect(place.left, place.top, place.right - place.left, place.bottom - place.top));
}

void Display::SetCaption(const CString& text, bool redraw)
{
    caption_ = text;
    if (redraw && m_hWnd)
        Invalidate(TRUE);
}

void Display::Activate()
{
    if (entry_ == nullptr)
        return;
    // Edit may run callbacks of the owner that close this window, hence the handle is tested again
    // afterwards.
    entry_->Edit(this);
    if (m_hWnd)
        Invalidate(TRUE);
}

// The smaller side is the base, so borders look alike in wide and tall boxes: 2.5 percent of a 200
// by 80 client is 2 pixels. Before Create the result is 0.
int Display::PercentToPixels(float percent)
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    const double side = std::min(client.right - client.left, client.bottom - client.top);
    return static_cast<int>(std::lround(side * percent / 100.0));
}

int Display::BorderWidth()
{
    return PercentToPixels(style_.borderWidth);
}

void Display::FitFont(const FontTable& table, const CString& sample)
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    // CalcRect is virtual, so a SelectEntry with a chevron fits its font to the narrower room
    // beside it.
    const RECT r = CalcRect();
    style_.font = table.FindFitting(&dc, r.right - r.left, r.bottom - r.top, sample);
}

void Display::FitCaptionFont(CDC* dc, const FontTable& table, int& index)
{
    if (caption_.IsEmpty() || style_.captionHidden)
        return;
    // The index only goes down, so passing the same one through several widgets ends with a font
    // size that suits them all. The call below needs its leading :: because this member hides the
    // global function of that name.
    const RECT r = CalcRect();
    ::FitCaptionFont(dc, &table, index, caption_, r.right - r.left, r.bottom - r.top, style_.wrap);
}

RECT Display::CalcRect()
{
    RECT r{};
    if (m_hWnd)
        GetClientRect(&r);
    // Border and margin are rounded once as a sum: 1 percent each on a side of 50 gives an inset
    // of 1, where rounding them apart would give 2.
    const int inset = PercentToPixels(style_.borderWidth + style_.textMargin);
    r.left += inset;
    r.top += inset;
    r.right -= inset;
    r.bottom -= inset;
    return r;
}

void Display::OnPaint()
{
    CPaintDC dc(this);
    RECT r{};
    GetClientRect(&r);
    const int border = style_.borderWidth > 0 ? BorderWidth() : 0;
    // The whole client is filled with the border colour and the inside is then painted over, which
    // leaves the frame.
    if (border > 0) {
        dc.FillSolidRect(&r, style_.borderColor);
        r.left += border;
        r.top += border;
        r.right -= border;
        r.bottom -= border;
    }
    // The mouse capture itself is the pressed state; no flag is kept, so losing the capture and
    // repainting restores the normal look.
    const bool pressed = style_.pressFeedback && CWnd::GetCapture() == this;
    dc.FillSolidRect(&r, pressed ? style_.pressedBackground : style_.background);
    RECT text = CalcRect();
    dc.SetTextColor(style_.textColor);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = style_.font ? dc.SelectObject(style_.font) : nullptr;
    if (style_.wrap)
        dc.DrawText(caption_.str(), &text, style_.format | DT_NOPREFIX | DT_WORDBREAK);
    else
        dc.DrawText(caption_.str(), &text, style_.format | DT_NOPREFIX | DT_SINGLELINE);
    // Called while the style's font is still selected, because SelectEntry measures the caption
    // with it to place the chevron.
    DrawExtra(&dc);
    if (old)
        dc.SelectObject(old);
}

void Display::OnLButtonDown(UINT, CPoint)
{
    if (style_.pressFeedback) {
        // The capture brings the release here even when it happens outside the window, so that the
        // pressed look can end.
        SetCapture();
        Invalidate(TRUE);
    }
}

void Display::OnLButtonUp(UINT, CPoint point)
{
    // Released before Edit, since a dialog opened there needs the mouse.
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
    RECT client{};
    GetClientRect(&client);
    // A release outside cancels the tap. Right and bottom edges are exclusive: in a client 100
    // wide, x 99 counts and x 100 does not.
    const bool inside =
        point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
    if (inside && entry_ != nullptr)
        entry_->Edit(this);
    if (m_hWnd)
        Invalidate(TRUE);
}

// -------------------------------------------------------------------- Entry

bool Entry::Edit(Display* source)
{
    // A refusal or a cancelled edit ends here, so the listener runs only after EditValue
    // succeeded. The result of afterEdit_ becomes the result of the edit, so false does not prove
    // that the value is unchanged.
    if (canEdit_ && !canEdit_())
        return false;
    if (!EditValue(source))
        return false;
    if (listener_ != nullptr)
        listener_->Call();
    if (afterEdit_)
        return afterEdit_();
    return true;
}

namespace
{

bool parse_number(const CString& text, double& out)
{
    out = k7700::text_to_double(text.str());
    // Refuses infinity and NaN, which would otherwise reach the checkers as numbers.
    return std::isfinite(out);
}

bool parse_number(const CString& text, int& out)
{
    out = k7700::cstring_to_int(text);
    return true;
}

// The unnamed second parameter only selects the overload: a double keeps the text as typed, so
// "2.50" stays "2.50", while an int is written anew from its value.
CString shown_text(const CString& typed, double)
{
    return typed;
}
CString shown_text(const CString&, int value)
{
    CString text;
    text.Format(L"%d", value);
    return text;
}

} // namespace

template <typename T> bool NumEntry<T>::Accept(const CString& typed, Display* source)
{
    CString text = typed;
    text.Trim();
    T number{};
    // The number is parsed and checked in a local; value_ is assigned only after everything
    // passed, so each refusal leaves the old value and caption.
    try {
        if (text.IsEmpty() || !parse_number(text, number))
            throw ValueCheckerException(CString(lang::Messages::InvalidValue()));
        checkers_.Check(number);
    } catch (const ValueCheckerException& e) {
        lastError_ = e.Message();
        return false;
    } catch (...) {
        // A text that does not convert.
        lastError_ = CString(lang::Messages::InvalidValue());
        return false;
    }
    lastError_.Empty();
    value_ = number;
    hasValue_ = true;
    if (source != nullptr)
        source->SetCaption(shown_text(text, number), true);
    return true;
}

template <typename T> bool NumEntry<T>::EditValue(Display* source)
{
    // Editing starts from the shown text, not from value_, and starts empty after ClearValue even
    // if a caption is still there.
    CString text = hasValue_ ? Caption() : CString();
    const NumberEditor& editor = NumberEditHook();
    if (!editor || !editor(prompt_, text))
        return false;
    return Accept(text, source);
}

template <typename T> bool SelectEntry<T>::EditValue(Display* source)
{
    if (choices_.empty())
        return false;
    std::vector<CString> rows;
    // Row 0 is preselected when there is no value or the value is not among the choices; of equal
    // choices the first one counts.
    int index = 0;
    for (size_t i = 0; i < choices_.size(); ++i)
        rows.push_back(ListText(choices_[i]));
    if (hasValue_) {
        const auto it = std::find(choices_.begin(), choices_.end(), value_);
        if (it != choices_.end())
            index = static_cast<int>(it - choices_.begin());
    }
    const ListChooser& chooser = ListChooseHook();
    if (!chooser || !chooser(prompt_, rows, index))
        return false;
    // The index comes back from the hook, so it is checked before it is used on choices_.
    if (index < 0 || index >= static_cast<int>(choices_.size()))
        return false;
    // Stored before OnChosen, which builds the caption from value_.
    value_ = choices_[static_cast<size_t>(index)];
    hasValue_ = true;
    OnChosen(source);
    return true;
}

template <typename T> void SelectEntry<T>::OnChosen(Display* source)
{
    if (source != nullptr)
        source->SetCaption(ValueText(value_), true);
}

template <typename T> RECT SelectEntry<T>::CalcRect()
{
    RECT r = Display::CalcRect();
    if (showChevron && !choices_.empty()) {
        // Reserves the chevron's width and its gap: a text height of 40 takes 20 + 10 = 30 pixels
        // off the right.
        const int h = r.bottom - r.top;
        r.right -= h / 2 + h / 4;
    }
    return r;
}

template <typename T> void SelectEntry<T>::DrawExtra(CDC* dc)
{
    if (!showChevron || choices_.empty())
        return;
    const RECT t = CalcRect();
    const int h = t.bottom - t.top;
    // Follows the caption's measured width from the left edge: with left 5, a text of 60 and a
    // height of 40 the chevron spans 75 to 95. A caption that fits CalcRect leaves it inside the
    // reserved room.
    const int x = t.left + dc->GetTextExtent(Caption().str()).cx + h / 4;
    const RECT chevron{x, t.top, x + h / 2, t.bottom};
    utils::DrawChevron(dc, chevron);
}

UnitEntry::UnitEntry()
{
    showChevron = true;
    // A default-constructed unit means none and shows an empty text.
    SetValueText([](const k7700::Unit& unit) { return unit == k7700::Unit() ? CString() : UnitText(&unit); });
    SetListText([](const k7700::Unit& unit) {
        return unit == k7700::Unit() ? CString() : UnitNameWithSymbolText(&unit);
    });
}

void UnitEntry::OnChosen(Display* source)
{
    // The entry's own caption is updated as well, since the edit may have been started from
    // another display.
    SetCaption(ValueText(value_), true);
    SelectEntry<k7700::Unit>::OnChosen(source);
}

// --------------------------------------------------------------- ValueEntry

template <typename T>
ValueEntry<T>::ValueEntry()
    : digits(CurrentFormatSettings().precisionGraph), unitChanged(this, &ValueEntry<T>::OnUnitChanged)
{
}

template <typename T> void ValueEntry<T>::SetUnit(const k7700::Unit& u)
{
    unit.SetValue(u, true);
    // Must follow the unit entry, or the next OnUnitChanged would convert from an outdated unit.
    shownUnit_ = u;
}

template <typename T> void ValueEntry<T>::ShowValue(double value, const k7700::Unit& from)
{
    if (!k7700::is_defined(value)) {
        number.ClearValue();
        number.SetCaption(CString(), true);
        return;
    }
    const k7700::Unit to = unit.Value();
    // A value given without a unit is taken as it is. Otherwise 1.5 in metres becomes 1500 when
    // the entry holds millimetres.
    if (!(from == k7700::Unit()))
        value = k7700::convert_value(value, &from, &to);
    number.SetValue(static_cast<T>(value));
    // NumEntry::SetValue does not touch the caption, so it is set here.
    number.SetCaption(FormatNumber(value, digits, true, true, true, false), true);
}

template <typename T> bool ValueEntry<T>::GetValue(double& value) const
{
    if (!number.HasValue())
        return false;
    value = static_cast<double>(number.Value());
    return true;
}

template <typename T> void ValueEntry<T>::OnUnitChanged()
{
    // The unit entry already holds the new unit, while the number is still in the old one, known
    // only from shownUnit_. So 2 m switched to millimetres is shown as 2000.
    const k7700::Unit previous = shownUnit_;
    shownUnit_ = unit.Value();
    double value = 0.0;
    if (GetValue(value))
        ShowValue(value, previous);
}

template <typename T> bool ValueEntryComparator<T>::Read(const ValueEntry<T>* entry, double& out) const
{
    try {
        CString text = entry->number.Caption();
        text.Trim();
        if (text.IsEmpty())
            return false;
        out = k7700::text_to_double(text.str());
        if (!std::isfinite(out))
            return false;
        // Without an owner, or with an owner that has no unit, the number is compared unconverted.
        const k7700::Unit target = owner_ != nullptr ? owner_->GetUnit() : k7700::Unit();
        if (!(target == k7700::Unit())) {
            const k7700::Unit source = entry->GetUnit();
            out = k7700::convert_value(out, &source, &target);
        }
    } catch (...) {
        // Not a number, or in a unit that does not convert: no value.
        return false;
    }
    return true;
}

template <typename T> void ValueEntryComparator<T>::CheckAgainst(double limit, T value)
{
    // The inner checker's limit is overwritten at each check, so it follows later edits of the
    // other entries.
    inner_->limit = static_cast<T>(limit);
    inner_->Check(value);
}

template <typename T> void ValueEntryComparator<T>::Check(T value)
{
    double limit = 0.0;
    if (Read(other_, limit))
        CheckAgainst(limit, value);
}

// A missing first value counts as 0; with the second missing too nothing
// is compared.
template <typename T> void ValueEntryComparatorAdd<T>::Check(T value)
{
    double a = 0.0, b = 0.0;
    const bool hasFirst = this->Read(this->other_, a);
    // Read may have written to a before it failed, for instance an infinite number, so it is
    // reset.
    if (!hasFirst)
        a = 0.0;
    // First 3 and second 4 give the limit 7; a missing first gives 4, a missing second 3.
    if (!this->Read(second_, b)) {
        if (!hasFirst)
            return;
        b = 0.0;
    }
    this->CheckAgainst(a + b, value);
}

// Without the first value nothing is compared; without the second the
// first alone is the limit.
template <typename T> void ValueEntryComparatorSub<T>::Check(T value)
{
    double a = 0.0, b = 0.0;
    if (!this->Read(this->other_, a))
        return;
    if (!this->Read(this->second_, b))
        b = 0.0;
    // First 10 and second 4 give the limit 6; without the second the limit is 10.
    this->CheckAgainst(a - b, value);
}

} // namespace smart

// The member templates are defined in this file, so these lines supply the code that the header's
// extern declarations promise; a new value type needs a line in both places.
template class smart::ValueEntry<double>;
template class smart::ValueEntry<int>;
template class smart::ValueEntryComparator<double>;
template class smart::ValueEntryComparatorAdd<double>;
template class smart::ValueEntryComparatorSub<double>;
template class smart::NumEntry<double>;
template class smart::NumEntry<int>;
template class smart::SelectEntry<bool>;
template class smart::SelectEntry<unsigned char>;
template class smart::SelectEntry<int>;
template class smart::SelectEntry<k7700::Unit>;
