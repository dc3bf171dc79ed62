/*
 * Shows modal message boxes with a main text, an optional detail text and an optional count-down,
 * answered by keys. Every answer is one bit of the button set: opening the box turns the set bits
 * into a map from virtual key to bit, and a key press looks up its bit there and ends the modal
 * loop with it, so that bit is what DoModal returns. Texts, button set and count-down are set
 * before the box opens, because the layout is measured once at that point. The free functions
 * further down build such a box on the stack and block until it is answered.
 */
#include "ui/dialogs/msgdlg.h"

#include "core/log/syserror.h"
#include "platform/gui/app.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"

#include <algorithm>

namespace
{

// One answer: its bit, its soft key (F2 to F6 as 0 to 4), its key-legend
// key and the shared key picture that legend key shows (kNoPicture for none).
// The rows are in binding order: of two bits on one key the later row wins,
// label, picture and answer.
struct Answer {
    uint32_t bit;
    int softKey;
    int legendKey;
    int picture;
};

constexpr int kNoPicture = -1, kEnterPicture = sharedkey::kStart, kEscapePicture = sharedkey::kStop;

constexpr int kLegendEnter = KeyLegend::kEnterKey, kLegendEscape = KeyLegend::kEscapeKey,
              kLegendLeft = KeyLegend::kLeftKey, kLegendRight = KeyLegend::kRightKey,
              kLegendF2 = KeyLegend::kF2Key;

// A bit can sit on different keys in the two layouts. F6Label has F6 to itself on the soft-key
// panel, but on the key legend it takes Enter and, being the last row, displaces Ok or Yes there.
// CancelF4 and F4Label share F4 on the panel, where CancelF4 wins, while the legend gives them
// separate keys. Check both columns before moving or adding a row.
constexpr Answer kAnswers[] = {
    {msgbtn::Ok, 0, kLegendEnter, kEnterPicture},         {msgbtn::Continue, 0, kLegendEnter, kEnterPicture},
    {msgbtn::Yes, 0, kLegendEnter, kEnterPicture},        {msgbtn::RunMeas, 0, kLegendEnter, kEnterPicture},
    {msgbtn::Skip, 0, kLegendEnter, kNoPicture},          {msgbtn::ExportAll, 0, kLegendEnter, kNoPicture},
    {msgbtn::MeasureEmpty, 0, kLegendEnter, kNoPicture},  {msgbtn::Cancel, 1, kLegendEscape, kEscapePicture},
    {msgbtn::No, 1, kLegendEscape, kEscapePicture},       {msgbtn::Back, 1, kLegendEscape, kEscapePicture},
    {msgbtn::StopMeas, 1, kLegendEscape, kEscapePicture}, {msgbtn::MeasureAll, 1, kLegendEscape, kNoPicture},
    {msgbtn::AlwaysContinue, 2, kLegendLeft, kNoPicture}, {msgbtn::StandBy, 2, kLegendLeft, kNoPicture},
    {msgbtn::Rewrite, 2, kLegendLeft, kNoPicture},        {msgbtn::ExportOne, 2, kLegendLeft, kNoPicture},
    {msgbtn::F4Label, 2, kLegendLeft, kNoPicture},        {msgbtn::CancelF4, 2, kLegendF2, kNoPicture},
    {msgbtn::Rename, 3, kLegendRight, kNoPicture},        {msgbtn::F5Label, 3, kLegendRight, kNoPicture},
    {msgbtn::F6Label, 4, kLegendEnter, kNoPicture},
};

constexpr UINT_PTR kCountDownTimer = 5;

// The label pointers belong to the caller and may be null, which gives a key without text. They
// are read when the keys are bound, so the strings must still exist when the box opens.
CString caller_label(const CString* label)
{
    return label ? *label : CString();
}

uint32_t run_box(const CString& text, uint32_t buttons, int top, const CString& detail)
{
    CMsgDlg box(text, buttons, top, detail);
    return static_cast<uint32_t>(box.DoModal());
}

} // namespace

CMsgDlg::CMsgDlg() : action_(this, &CMsgDlg::NoAction) {}

CMsgDlg::CMsgDlg(const CString& text, uint32_t buttonSet, int topY, const CString& detail)
    : buttons(buttonSet), top(topY), text_(text), detail_(detail), action_(this, &CMsgDlg::NoAction)
{
}

CMsgDlg::~CMsgDlg()
{
    // The window goes first, while the labels and action_, whose address was handed to the soft
    // keys, still exist; members are destroyed only after this body.
    if (m_hWnd)
        DestroyWindow();
}

// Replaces only these four values: a count-down and extra keys set earlier stay in force for the
// next showing.
void CMsgDlg::Set(const CString& text, uint32_t buttonSet, int topY, const CString& detail)
{
    text_ = text;
    buttons = buttonSet;
    top = topY;
    detail_ = detail;
}

void CMsgDlg::SetDetail(const CString& detail)
{
    detail_ = detail;
}

void CMsgDlg::SetLines(const std::vector<CString>& lines)
{
    // An empty list keeps the detail text set before; otherwise the lines replace it, so "a" and
    // "b" become one text with a line break between them.
    if (lines.empty())
        return;
    CString joined = lines.front();
    for (size_t i = 1; i < lines.size(); ++i)
        joined += L"\n" + lines[i].str();
    detail_ = joined;
}

// Also works while the box is open, unlike SetDetail, which only stores the text. The box keeps
// the size measured at opening, so a new text has to fit the room of the first one.
void CMsgDlg::UpdateDetail(const CString& detail)
{
    detail_ = detail;
    if (detailLabel_.m_hWnd)
        detailLabel_.SetText(detail_);
}

// Takes effect at opening, where a value above 0 starts the one-second timer; with 0 or less the
// box has no count-down line and waits for a key.
void CMsgDlg::SetCountDown(int seconds)
{
    countDown_ = seconds;
}

// Lets a further key give an answer the box already offers, and refuses a bit outside the button
// set. The button set must therefore be filled in first: the fallback to Ok for an empty set
// happens only at opening. The mapping is kept in extraKeys_ as well, since binding the answer
// keys clears keyMap_. No key label changes.
bool CMsgDlg::AddKeyMapping(UINT vk, uint32_t bit)
{
    if (!(buttons & bit))
        return false;
    keyMap_[vk] = bit;
    extraKeys_[vk] = bit;
    return true;
}

CString CMsgDlg::LabelOf(uint32_t bit) const
{
    switch (bit) {
    case msgbtn::Cancel:
    case msgbtn::CancelF4:
        return lang::Buttons::Cancel();
    case msgbtn::Back:
        return lang::Buttons::Back();
    case msgbtn::No:
        return lang::Buttons::No();
    case msgbtn::Yes:
        return lang::Buttons::Yes();
    case msgbtn::Continue:
        return lang::Buttons::Continue();
    case msgbtn::Ok:
        return lang::Buttons::Ok();
    case msgbtn::RunMeas:
        return lang::Buttons::RunMeas();
    case msgbtn::StopMeas:
        return lang::Buttons::StopMeas();
    case msgbtn::AlwaysContinue:
        return lang::Buttons::AlwaysContinue();
    case msgbtn::StandBy:
        return lang::Buttons::StandBy();
    case msgbtn::Skip:
        return lang::Buttons::Skip();
    case msgbtn::Rewrite:
        return rewriteLabel ? *rewriteLabel : CString(lang::Buttons::Rewrite());
    case msgbtn::Rename:
        return lang::Buttons::Rename();
    case msgbtn::MeasureAll:
        return lang::Messages::MeasureAllBtn();
    case msgbtn::MeasureEmpty:
        return lang::Messages::MeasureEmptyBtn();
    case msgbtn::ExportAll:
        return lang::Messages::ExportAllBtn();
    case msgbtn::ExportOne:
        return lang::Messages::ExportOneBtn();
    case msgbtn::F5Label:
        return caller_label(f5Label);
    case msgbtn::F4Label:
        return caller_label(f4Label);
    case msgbtn::F6Label:
        return caller_label(f6Label);
    default:
        return CString();
    }
}

// Binds nothing when the bit is not offered, which lets the callers run through the whole answer
// table. The soft key gets action_, set up with NoAction; the answer itself comes from keyMap_
// when the key message arrives.
void CMsgDlg::BindKey(int softKey, const CString& label, uint32_t bit)
{
    if (!(buttons & bit))
        return;
    keyMap_[SoftKeys::VkOf(softKey)] = bit;
    SoftKeys::SetKeyText(softKey, label, true, nullptr, &action_);
}

void CMsgDlg::BindLegendKey(int legendKey, MemoryPicture* icon, const CString& label, uint32_t bit)
{
    if (!(buttons & bit))
        return;
    keyMap_[BtnWindows::VkOf(legendKey)] = bit;
    EditKeyLegend().SetKeyText(legendKey, icon, label, 1, 0);
}

void CMsgDlg::BindKeys()
{
    BindAnswerKeys();
    // The caller's own keys come on top of the layout's.
    for (const auto& [vk, bit] : extraKeys_)
        keyMap_[vk] = bit;
}

void CMsgDlg::BindAnswerKeys()
{
    keyMap_.clear();
    // With the panel, Yes and No end up as F2 and Enter for Yes, and F3, Escape and Home for No. A
    // box with Ok alone takes F2, Enter, Escape and Home as Ok. The steps build on each other:
    // Escape falls back to Enter's answer and Home copies Escape's, so their order matters.
    if (SoftKeyPanelActive()) {
        for (const Answer& a : kAnswers)
            BindKey(a.softKey, LabelOf(a.bit), a.bit);
        // Enter and Escape answer like F2 and F3; a box with answers on F2
        // only answers Escape like Enter; Home answers like Escape.
        auto mapped = [this](UINT vk) {
            const auto it = keyMap_.find(vk);
            // A key without an answer gives 0, which matches no button bit, so the conditions
            // below fail and BindKey does nothing.
            return it == keyMap_.end() ? 0u : it->second;
        };
        auto alias = [this](int softKey, uint32_t bit) {
            keyMap_[SoftKeys::VkOf(softKey)] = bit;
            SoftKeys::SetKeyText(softKey, CString(), true, nullptr, &action_);
        };
        if (SoftKeys::IsKeyEnabledAt(0) && (buttons & mapped(VK_F2)))
            alias(softkey::kEnter, mapped(VK_F2));
        if (SoftKeys::IsKeyEnabledAt(1) && (buttons & mapped(VK_F3)))
            alias(softkey::kEscape, mapped(VK_F3));
        if (!SoftKeys::IsKeyEnabledAt(softkey::kEscape) && SoftKeys::IsKeyEnabledAt(softkey::kEnter))
            BindKey(softkey::kEscape, CString(), mapped(VK_RETURN));
        if (SoftKeys::IsKeyEnabledAt(softkey::kEscape) && (buttons & mapped(VK_ESCAPE)))
            alias(softkey::kHome, mapped(VK_ESCAPE));
        return;
    }
    KeyLegend& legend = EditKeyLegend();
    legend.Init(1);
    for (const Answer& a : kAnswers)
        BindLegendKey(a.legendKey, a.picture == kNoPicture ? nullptr : SharedKeyPicture(a.picture),
                      LabelOf(a.bit), a.bit);
}

CString CMsgDlg::CountDownText() const
{
    CString s;
    s.Format(L"%d %s", countDown_, lang::Common::secondShortcut().c_str());
    return s;
}

bool CMsgDlg::OnInitDialog()
{
    // An empty button set becomes Ok before the keys are bound; otherwise no answer would be bound
    // and only a caller's extra key or the count-down could end the box.
    if (buttons == 0)
        buttons = msgbtn::Ok;
    BindKeys();

    const DialogSkin skin = dialog_skin();
    const RECT page = DialogPageRect();
    const int pageW = page.right - page.left, pageH = page.bottom - page.top;
    const int maxW = pageW - 40;
    const CSize s1 = FitTextToWidth(skin.font, text_, maxW, true);
    const int w1 = s1.cx + 5, h1 = s1.cy;
    int w2 = 0, h2 = 0;
    if (!detail_.IsEmpty()) {
        const CSize s2 = FitTextToWidth(skin.detailFont, detail_, maxW, true);
        w2 = s2.cx + 3;
        h2 = s2.cy;
    }
    int w3 = 0, h3 = 0;
    const CString countDownText = countDown_ > 0 ? CountDownText() : CString();
    if (countDown_ > 0) {
        const CSize s3 = MeasureText(skin.detailFont, countDownText);
        w3 = s3.cx + 3;
        h3 = s3.cy;
    }
    // The widest text decides, capped at the page. A main text 300 wide gives w1 = 305 and a box
    // of 321, and the labels get 321 - 16 = 305 back, starting 8 from the left edge.
    const int width = std::min(std::max({w1, w2, w3}) + 16, pageW);
    // The 19 is 8 above the main text and 11 below the last one; each further text adds its height
    // and a gap of 3. With heights 20, 15 and 15 the box is 20 + 19 + 18 + 18 = 75 high: main text
    // at 8 to 28, detail at 31 to 46, count-down at 49 to 64. The label positions below repeat
    // these numbers, so change them together.
    int height = h1 + 19;
    if (h2 > 0)
        height += 3 + h2;
    if (h3 > 0)
        height += 3 + h3;
    // A top of 0 means centred on the page, so it cannot ask for the upper edge itself.
    // Horizontally the box is always centred.
    const int y = top != 0 ? top : page.top + (pageH / 2 - height / 2);
    const int x = page.left + (pageW / 2 - width / 2);
    MoveWindow(x, y, width, height);

    mainLabel_.Setup(nullptr, this, skin.font, skin.text, backgroundBrush, 8, 8, width - 16, h1, SS_LEFT,
                     true);
    mainLabel_.SetText(text_);
    const DWORD align = detailAlignment == 1 ? SS_CENTER : detailAlignment == 2 ? SS_RIGHT : SS_LEFT;
    detailLabel_.Setup(nullptr, this, skin.detailFont, skin.text, backgroundBrush, 8, h1 + 11, width - 16, h2,
                       align, true);
    detailLabel_.SetText(detail_);
    // Without a detail text the count-down moves up into its place at h1 + 11.
    const int countDownTop = h1 + 11 + (h2 > 0 ? 3 + h2 : 0);
    countDownLabel_.Setup(nullptr, this, skin.detailFont, skin.text, backgroundBrush, 8, countDownTop,
                          width - 16, h3, SS_CENTER, true);
    countDownLabel_.SetText(countDownText);
    if (countDown_ > 0)
        SetTimer(kCountDownTimer, 1000);
    return true;
}

void CMsgDlg::OnTimer(UINT_PTR id)
{
    // Only the count-down: a message box never blinks.
    if (id != kCountDownTimer)
        return;
    // Starting from 3, the box shows 3 at opening, then 2, 1 and 0, and closes on the third tick
    // with CountDownExpired, a result the caller must tell apart from the answer bits.
    --countDown_;
    countDownLabel_.SetText(CountDownText());
    if (countDown_ <= 0) {
        KillTimer(kCountDownTimer);
        EndModalLoop(static_cast<int>(msgbtn::CountDownExpired));
    }
}

// Key presses other than the extra function keys stop here: a mapped one ends the box, an unmapped
// one is swallowed by the TRUE below, so it reaches neither the labels nor the page behind. The
// main window is told of each of them by a posted message, which does not delay the answer.
BOOL CMsgDlg::PreTranslateMessage(MSG* msg)
{
    if ((msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) ||
        IsExtraFunctionKey(static_cast<UINT>(msg->wParam)))
        return CWnd::PreTranslateMessage(msg);
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_USER_KEY, 0, 0);
    const auto it = keyMap_.find(static_cast<UINT>(msg->wParam));
    if (it != keyMap_.end())
        EndModalLoop(static_cast<int>(it->second));
    return TRUE;
}

void MsgDlgOk(const CString& text, const CString& detail, int top)
{
    run_box(text, msgbtn::Ok, top, detail);
}

void MsgDlgOkJoined(const CString& text, const std::vector<CString>& lines, int top)
{
    CMsgDlg box(text, msgbtn::Ok, top, CString());
    box.SetLines(lines);
    box.DoModal();
}

bool MsgDlgAskDelete(const wchar_t* name)
{
    CString text;
    // The translated question is the format string itself, so each translation must keep its one
    // place for the name. A null name is shown as empty text.
    text.Format(lang::Common::DeleteQuestion().c_str(), name ? name : L"");
    return run_box(text, msgbtn::Yes | msgbtn::No, 0, CString()) == msgbtn::Yes;
}

// Returns the bit of the answer, not a truth value: No is non-zero too, so compare the result with
// msgbtn::Yes.
uint32_t MsgDlgYesNo(const CString& text, const CString& detail, int top)
{
    return run_box(text, msgbtn::Yes | msgbtn::No, top, detail);
}

// Here "No" is only the caption of the F4 answer, because No and Cancel would share F3 and Escape.
// The result for it is msgbtn::F4Label, not msgbtn::No. The caption is a local that outlives the
// modal loop, as the box holds just its address.
uint32_t MsgDlgYesNoCancel(const CString& text, const CString& detail, int top)
{
    const CString no(lang::Buttons::No());
    CMsgDlg box(text, msgbtn::Yes | msgbtn::Cancel | msgbtn::F4Label, top, detail);
    box.f4Label = &no;
    return static_cast<uint32_t>(box.DoModal());
}

void MsgDlgLastError(const CString& text)
{
    // The error text is fetched before the box is built, since creating windows can replace the
    // thread's last error.
    const CString detail(GetLastErrorText());
    run_box(text, msgbtn::Ok, 0, detail);
}

namespace
{

bool empty(const wchar_t* s)
{
    return !s || !*s;
}

// The detail reads as name, colon, relation, limit. If the name or the limit is null or empty, it
// is left out and only the general error text appears.
void must_be(const wchar_t* name, const wchar_t* limit, const std::wstring& relation)
{
    CString detail;
    if (!empty(name) && !empty(limit))
        detail.Format(L"%s: %s %s", name, relation.c_str(), limit);
    run_box(lang::Messages::Error(), msgbtn::Ok, 0, detail);
}

} // namespace

// The second argument is not used, here and in the four limit checks below: the refused value does
// not appear in the box.
void MsgDlgInvalidValue(const wchar_t* name, const wchar_t*)
{
    CString detail;
    if (!empty(name))
        detail.Format(L"%s: %s", name, lang::Messages::InvalidValue().c_str());
    run_box(lang::Messages::Error(), msgbtn::Ok, 0, detail);
}

void MsgDlgMustBeGreater(const wchar_t* name, const wchar_t*, const wchar_t* limit)
{
    must_be(name, limit, lang::Messages::MustBeGreater());
}

void MsgDlgMustBeGreaterOrEq(const wchar_t* name, const wchar_t*, const wchar_t* limit)
{
    must_be(name, limit, lang::Messages::MustBeGreaterOrEq());
}

void MsgDlgMustBeLess(const wchar_t* name, const wchar_t*, const wchar_t* limit)
{
    must_be(name, limit, lang::Messages::MustBeLess());
}

void MsgDlgMustBeLessOrEq(const wchar_t* name, const wchar_t*, const wchar_t* limit)
{
    must_be(name, limit, lang::Messages::MustBeLessOrEq());
}
