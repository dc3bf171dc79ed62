#pragma once
// Light child windows for touch pages built in code: a coloured box with a
// caption (smart::Display), the same box editing a value when tapped
// (smart::Entry and its kinds: button, custom action, number, choice from a
// list, unit) and the checkers that validate typed numbers. Every size is a
// percentage of the widget's own client area, so one style serves every
// screen size. The editing dialogs live above this layer: the number editor
// and the list chooser are hooks that the dialog layer fills (and tests may
// replace). User-interface thread only.

#include "core/base/units.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiplus.h"
#include "platform/gui/wnd.h"
#include "platform/gui/wnddc.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/gdiresources.h"

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Thrown by a checker that refuses a value; carries the text to show.
class ValueCheckerException : public std::runtime_error
{
  public:
    explicit ValueCheckerException(const CString& message);
    const CString& Message() const { return message_; }

  private:
    CString message_;
};

template <typename T> class ValueChecker
{
  public:
    virtual ~ValueChecker() = default;
    // Returns when the value passes; throws ValueCheckerException otherwise.
    virtual void Check(T value) = 0;
};

// Every checker of the list in order; the checkers are owned.
template <typename T> class ValueCheckerCompound : public ValueChecker<T>
{
  public:
    void Add(std::unique_ptr<ValueChecker<T>> checker) { checkers_.push_back(std::move(checker)); }
    bool Empty() const { return checkers_.empty(); }
    void Check(T value) override
    {
        for (auto& checker : checkers_)
            checker->Check(value);
    }

  private:
    std::vector<std::unique_ptr<ValueChecker<T>>> checkers_;
};

// A limit with a name; the message names the limit, or shows it with three
// significant digits when the name is empty.
template <typename T> class ValueCheckerLimit : public ValueChecker<T>
{
  public:
    ValueCheckerLimit(T limit, const CString& name) : limit(limit), name(name) {}
    T limit;
    CString name;

  protected:
    [[noreturn]] void Fail(bool low) const;
};

template <typename T> class ValueCheckerLowLimitExcl : public ValueCheckerLimit<T>
{
  public:
    using ValueCheckerLimit<T>::ValueCheckerLimit;
    void Check(T value) override
    {
        if (!(value > this->limit))
            this->Fail(true);
    }
};

template <typename T> class ValueCheckerHighLimitExcl : public ValueCheckerLimit<T>
{
  public:
    using ValueCheckerLimit<T>::ValueCheckerLimit;
    void Check(T value) override
    {
        if (!(value < this->limit))
            this->Fail(false);
    }
};

namespace smart
{

// The dialogs the entries edit through; filled by the dialog layer.
// Number: the prompt and the initial text; true with the typed text on OK.
using NumberEditor = std::function<bool(const CString& prompt, CString& text)>;
// List: the prompt, the rows and the row to preselect; true with the chosen
// row on OK.
using ListChooser = std::function<bool(const CString& prompt, const std::vector<CString>& rows, int& index)>;
NumberEditor& NumberEditHook();
// Number, going on from a text already typed (the caret after it, nothing
// selected).
NumberEditor& NumberContinueHook();
ListChooser& ListChooseHook();

struct Style {
    uint8_t flag = 1; // not read by the widgets
    bool wrap = false;
    UINT format = DT_CENTER | DT_VCENTER;
    COLORREF textColor = RGB(255, 255, 255);
    CFont* font = nullptr;   // not owned; null keeps the DC's font
    float textMargin = 0.0f; // percent of the smaller client side
    float borderWidth = 0.0f;
    COLORREF borderColor = RGB(0, 0, 0);
    COLORREF background = RGB(0, 0, 0);
    bool pressFeedback = false;
    COLORREF pressedBackground = RGB(128, 128, 128);
    int32_t captionHidden = 0;
};

class Display : public CWnd
{
  public:
    class Entry
    {
      public:
        virtual ~Entry() = default;
        virtual bool Edit(Display* source) = 0;
    };

    Display() = default;
    ~Display() override;

    BOOL Create(CWnd* parent, const RECT& rect, const Style& style, const CString& caption);
    void SetCaption(const CString& text, bool redraw);
    const CString& Caption() const { return caption_; }
    Style& GetStyle() { return style_; }
    void SetEntry(Entry* entry) { entry_ = entry; }
    Entry* GetEntry() const { return entry_; }
    // Edits through the linked entry, as a tap does.
    void Activate();

    int BorderWidth();
    // round(min(client width, height) * percent / 100), halves away from 0.
    int PercentToPixels(float percent);
    // The largest font of the table (up to entry 29) in which `sample` fits
    // the text rectangle becomes the style's font.
    void FitFont(const FontTable& table, const CString& sample);
    // Lowers `index` until the caption fits the text rectangle in the
    // table's font; nothing for an empty or hidden caption.
    void FitCaptionFont(CDC* dc, const FontTable& table, int& index);
    // The client rectangle inset by the border and the text margin.
    virtual RECT CalcRect();
    virtual void DrawExtra(CDC*) {}

  protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    CString caption_;
    Style style_;
    Entry* entry_ = nullptr;
};

// A picture fitted into the window keeping its proportions and centred;
// without stretch a picture smaller than the window keeps its size. The
// picture stays its owner's.
class ImageBox : public CWnd
{
  public:
    ImageBox() = default;
    ~ImageBox() override;

    BOOL Create(CWnd* parent, const RECT& rect, Gdiplus::Image* image, bool stretch);
    void SetImage(Gdiplus::Image* image);
    Gdiplus::Image* GetImage() const { return image_; }
    // Where the picture is drawn in a client area of `client`; empty
    // without a usable picture.
    RECT ImageRect(const RECT& client) const;

  protected:
    void OnPaint() override;

  private:
    Gdiplus::Image* image_ = nullptr;
    bool stretch_ = false;
};

class Entry : public Display, public Display::Entry
{
  public:
    Entry() { SetEntry(this); }

    bool Edit(Display* source) override;
    bool EditSelf() { return Edit(this); }
    virtual bool EditValue(Display* source) = 0;

    void SetPrompt(const CString& prompt) { prompt_ = prompt; }
    const CString& Prompt() const { return prompt_; }
    void SetListener(Ftion* listener) { listener_ = listener; }
    void SetAfterEdit(std::function<bool()> callback) { afterEdit_ = std::move(callback); }
    void SetCanEdit(std::function<bool()> callback) { canEdit_ = std::move(callback); }
    void LinkDisplay(bool on) { SetEntry(on ? this : nullptr); }

  protected:
    CString prompt_;
    Ftion* listener_ = nullptr;
    std::function<bool()> afterEdit_;
    std::function<bool()> canEdit_;
};

class Button : public Entry
{
  public:
    bool EditValue(Display*) override { return true; }
};

class CustomEntry : public Entry
{
  public:
    void SetHandler(Ftion* handler) { handler_ = handler; }
    bool EditValue(Display*) override { return handler_ != nullptr && handler_->CallResult(); }

  private:
    Ftion* handler_ = nullptr;
};

// A typed number. A text that is not a finite number, or that a checker
// refuses, leaves value and caption unchanged; the refusal's message is
// kept for owners that show it.
template <typename T> class NumEntry : public Entry
{
  public:
    bool EditValue(Display* source) override;
    // The same parse and checks as an edit, on a given text; true when
    // stored (the source's caption then shows it).
    bool Accept(const CString& text, Display* source);
    ValueCheckerCompound<T>& Checkers() { return checkers_; }
    T Value() const { return value_; }
    bool HasValue() const { return hasValue_; }
    void SetValue(T value)
    {
        value_ = value;
        hasValue_ = true;
    }
    void ClearValue() { hasValue_ = false; }
    // The message of the last refused edit; empty after a stored one.
    const CString& LastError() const { return lastError_; }

  private:
    ValueCheckerCompound<T> checkers_;
    T value_{};
    bool hasValue_ = false;
    CString lastError_;
};

// A choice from a list of values; the values are owned copies.
template <typename T> class SelectEntry : public Entry
{
  public:
    using TextFunction = std::function<CString(const T&)>;

    void SetChoices(std::vector<T> choices) { choices_ = std::move(choices); }
    const std::vector<T>& Choices() const { return choices_; }
    void SetValueText(TextFunction f) { valueText_ = std::move(f); }
    void SetListText(TextFunction f) { listText_ = std::move(f); }
    CString ValueText(const T& value) const { return valueText_ ? valueText_(value) : CString(); }
    CString ListText(const T& value) const { return listText_ ? listText_(value) : ValueText(value); }
    T Value() const { return value_; }
    bool HasValue() const { return hasValue_; }
    // Nothing chosen; the caption stays until the owner sets it.
    void ClearValue() { hasValue_ = false; }
    // Stores the value and shows its text.
    void SetValue(const T& value, bool redraw = true)
    {
        value_ = value;
        hasValue_ = true;
        SetCaption(ValueText(value), redraw);
    }
    bool EditValue(Display* source) override;
    RECT CalcRect() override;
    void DrawExtra(CDC* dc) override;

    bool showChevron = false;

  protected:
    virtual void OnChosen(Display* source);

    std::vector<T> choices_;
    TextFunction valueText_;
    TextFunction listText_;
    T value_{};
    bool hasValue_ = false;
};

// A unit: its symbol as caption, "name [symbol]" in the list.
class UnitEntry : public SelectEntry<k7700::Unit>
{
  public:
    UnitEntry();

  protected:
    void OnChosen(Display* source) override;
};

// A value with its unit: the number entry shows the value in the unit that
// the unit entry holds. The owner installs unitChanged as the unit entry's
// listener, so that a new unit shows the same quantity in it.
template <typename T> class ValueEntry
{
  public:
    ValueEntry();

    // The value given in `unit` (none: already in the entry's unit), shown
    // in the unit entry's unit; the no-value sentinel shows an empty text.
    void ShowValue(double value, const k7700::Unit& unit);
    // The number in the unit entry's unit; false without one.
    bool GetValue(double& value) const;
    k7700::Unit GetUnit() const { return unit.Value(); }
    // Takes a unit without converting (the owner's set-up).
    void SetUnit(const k7700::Unit& u);

    CString name;
    CString secondText;
    NumEntry<T> number;
    UnitEntry unit;
    void* data = nullptr;
    int digits;
    FtionVoid<ValueEntry<T>> unitChanged;

  private:
    void OnUnitChanged();
    k7700::Unit shownUnit_;
};

// Checks a value against a limit read from other value entries: the other
// entry's number (its sum, or its difference, for the two-entry kinds) in
// the owner's unit. A caption that is not a number has no value: without
// the other entry's value the value passes; the two-entry kinds take the
// first entry alone when the second has none, and the sum takes the second
// alone when the first has none.
template <typename T> class ValueEntryComparator : public ValueChecker<T>
{
  public:
    ValueEntryComparator(const ValueEntry<T>* other, const ValueEntry<T>* owner,
                         std::unique_ptr<ValueCheckerLimit<T>> inner)
        : other_(other), owner_(owner), inner_(std::move(inner))
    {
    }
    void Check(T value) override;

  protected:
    // The other entry's number in the owner's unit; false when it has none.
    bool Read(const ValueEntry<T>* entry, double& out) const;
    void CheckAgainst(double limit, T value);

    const ValueEntry<T>* other_;
    const ValueEntry<T>* owner_;
    std::unique_ptr<ValueCheckerLimit<T>> inner_;
};

template <typename T> class ValueEntryComparatorAdd : public ValueEntryComparator<T>
{
  public:
    ValueEntryComparatorAdd(const ValueEntry<T>* a, const ValueEntry<T>* b, const ValueEntry<T>* owner,
                            std::unique_ptr<ValueCheckerLimit<T>> inner)
        : ValueEntryComparator<T>(a, owner, std::move(inner)), second_(b)
    {
    }
    void Check(T value) override;

  protected:
    const ValueEntry<T>* second_;
};

template <typename T> class ValueEntryComparatorSub : public ValueEntryComparatorAdd<T>
{
  public:
    using ValueEntryComparatorAdd<T>::ValueEntryComparatorAdd;
    void Check(T value) override;
};

} // namespace smart

extern template class smart::NumEntry<double>;
extern template class smart::NumEntry<int>;
extern template class smart::SelectEntry<bool>;
extern template class smart::SelectEntry<unsigned char>;
extern template class smart::SelectEntry<int>;
extern template class smart::SelectEntry<k7700::Unit>;
extern template class smart::ValueEntry<double>;
extern template class smart::ValueEntry<int>;
extern template class smart::ValueEntryComparator<double>;
extern template class smart::ValueEntryComparatorAdd<double>;
extern template class smart::ValueEntryComparatorSub<double>;
