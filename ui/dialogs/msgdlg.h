#pragma once
// The message box of every question, warning and error: a main text, an
// optional detail text and an optional count-down line, with up to five
// answers on the function keys. The caller chooses the answers as bits;
// each bit has a fixed label, key and result, and DoModal returns the bit of
// the answer pressed (0x400000 when the count-down ran out, 2 when the
// window could not be created). User-interface thread only.

#include "platform/sys/cstring.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/mystaticdisplay.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MemoryPicture;

// The answer bits (CMsgDlgButtons).
namespace msgbtn
{
constexpr uint32_t Cancel = 0x1;
constexpr uint32_t Back = 0x2;
constexpr uint32_t No = 0x4;
constexpr uint32_t Yes = 0x8;
constexpr uint32_t Continue = 0x10;
constexpr uint32_t Ok = 0x20;
constexpr uint32_t Unused = 0x40; // never shown, never answered
constexpr uint32_t RunMeas = 0x80;
constexpr uint32_t StopMeas = 0x100;
constexpr uint32_t AlwaysContinue = 0x200;
constexpr uint32_t StandBy = 0x400;
constexpr uint32_t Skip = 0x800;
constexpr uint32_t Rewrite = 0x1000;
constexpr uint32_t Rename = 0x2000;
constexpr uint32_t MeasureAll = 0x4000;
constexpr uint32_t MeasureEmpty = 0x8000;
constexpr uint32_t ExportAll = 0x10000;
constexpr uint32_t ExportOne = 0x20000;
constexpr uint32_t F5Label = 0x40000;
constexpr uint32_t F4Label = 0x80000;
constexpr uint32_t F6Label = 0x100000;
constexpr uint32_t CancelF4 = 0x200000;
constexpr uint32_t CountDownExpired = 0x400000;
} // namespace msgbtn

// Posted to the main window for every key the box sees.
constexpr UINT WM_USER_KEY = 0x801B;

class CMsgDlg : public MyDialog
{
  public:
    CMsgDlg();
    CMsgDlg(const CString& text, uint32_t buttons, int top, const CString& detail);
    ~CMsgDlg() override;

    // New contents for the next run.
    void Set(const CString& text, uint32_t buttons, int top, const CString& detail);
    void SetDetail(const CString& detail);
    // The first line, then each further one after "\n"; an empty list
    // leaves the detail as it is.
    void SetLines(const std::vector<CString>& lines);
    // Replaces the detail and shows it at once in an open box.
    void UpdateDetail(const CString& detail);
    // The box closes by itself after that many seconds.
    void SetCountDown(int seconds);
    // The key answers with `bit` when the bit is in the button set (also
    // in the runs after this one).
    bool AddKeyMapping(UINT vk, uint32_t bit);

    BOOL PreTranslateMessage(MSG* msg) override;

    // Caller-owned labels of 0x1000, 0x40000, 0x80000 and 0x100000; they
    // must outlive the run.
    const CString* rewriteLabel = nullptr;
    const CString* f5Label = nullptr;
    const CString* f4Label = nullptr;
    const CString* f6Label = nullptr;
    uint32_t buttons = 0;
    // The y of the box in main-window client coordinates; 0 centres it.
    int32_t top = 0;
    // Static alignment of the detail line: 0 left, 1 centred, 2 right.
    int32_t detailAlignment = 0;

    // What the last run showed, for tests and callers that lay out near it.
    const CString& MainText() const { return text_; }
    const CString& DetailText() const { return detail_; }
    const MyStaticDisplay& CountDownLabel() const { return countDownLabel_; }
    const std::map<UINT, uint32_t>& KeyMap() const { return keyMap_; }

  protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

  private:
    void BindKeys();
    void BindAnswerKeys();
    void BindKey(int softKey, const CString& label, uint32_t bit);
    // The same on the first page of the edit legend.
    void BindLegendKey(int legendKey, MemoryPicture* icon, const CString& label, uint32_t bit);
    CString LabelOf(uint32_t bit) const;
    CString CountDownText() const;
    void NoAction() {}

    MyStaticDisplay mainLabel_;
    CString text_;
    MyStaticDisplay detailLabel_;
    CString detail_;
    MyStaticDisplay countDownLabel_;
    std::map<UINT, uint32_t> keyMap_;
    std::map<UINT, uint32_t> extraKeys_;
    int32_t countDown_ = 0;
    // Bound to every soft key the box uses, which enables and labels them;
    // the answer itself comes from the key pre-translation.
    FtionVoid<CMsgDlg> action_;
};

// The common boxes; `top` 0 centres them.
void MsgDlgOk(const CString& text, const CString& detail = CString(), int top = 0);
void MsgDlgOkJoined(const CString& text, const std::vector<CString>& lines, int top = 0);
// "Delete <name>?" with Yes and No; true for Yes.
bool MsgDlgAskDelete(const wchar_t* name);
uint32_t MsgDlgYesNo(const CString& text, const CString& detail = CString(), int top = 0);
// Yes on F2, Cancel on F3, No on F4 (answer 0x80000).
uint32_t MsgDlgYesNoCancel(const CString& text, const CString& detail = CString(), int top = 0);
// The detail is the system's text of the thread's last error.
void MsgDlgLastError(const CString& text);
// "Error" with "<name>: invalid value" (no detail without a name); the value
// is not shown.
void MsgDlgInvalidValue(const wchar_t* name, const wchar_t* value);
// "Error" with "<name>: must be ... <limit>" (no detail without a name or a
// limit).
void MsgDlgMustBeGreater(const wchar_t* name, const wchar_t* value, const wchar_t* limit);
void MsgDlgMustBeGreaterOrEq(const wchar_t* name, const wchar_t* value, const wchar_t* limit);
void MsgDlgMustBeLess(const wchar_t* name, const wchar_t* value, const wchar_t* limit);
void MsgDlgMustBeLessOrEq(const wchar_t* name, const wchar_t* value, const wchar_t* limit);
