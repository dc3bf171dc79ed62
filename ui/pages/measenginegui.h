#pragma once
// What the user watches while a measurement runs: one information box per
// device in the bottom-right corner (initialising, settling, waiting for a
// trigger or a retrigger, stopping, errors, the battery), the progress of
// draining the buffered blocks after a stop, the ICP notice, a text notice
// of the page, the "Opening mpx" box while a multiplexer switch is retried,
// and the state line in the page's key strip. One instance at most, made
// when a page starts its engine; it only reads the devices' status records
// and asks the page to stop the engine (stopRequested). User-interface
// thread only.

#include "engine/measstateline.h"
#include "platform/sys/cstring.h"

#include <memory>
#include <vector>

class CMyStatusBar;
class CNotifyWnd;
class CWnd;
class InfoWnd;
class InstrumentStatus;

class MeasEngineGuiUtils
{
  public:
    static constexpr unsigned kPageTimer = 2;

    // Replaces the instance there is; null removes it.
    static MeasEngineGuiUtils* Create(CMyStatusBar* statusBar,
                                      std::vector<std::shared_ptr<InstrumentStatus>> sources, bool showDisc,
                                      bool showLoops);
    static void Destroy();
    static MeasEngineGuiUtils* Instance();

    ~MeasEngineGuiUtils();

    // The page whose timer 2 drives the display: 25 ms when fast, else
    // 125 ms.
    void StartTimer(CWnd* page, bool fast);
    static bool CanStart() { return true; }
    // One update of every window and of the state line.
    void OnTimer();
    // The end of the measurement, its messages in boxes at `messageTop`
    // (main-window client coordinates; 0 centres them); true when a message
    // was shown.
    bool OnMeasEnd(int messageTop = 0);
    void ShowNotice(const CString& text);
    bool HasNotifyWnd() const;
    void CloseNotifyWnds();
    void Cleanup();

    // The free space of the data volume, for the state line; the default
    // asks the file system.
    void SetFreeSpaceQuery(MeasStateLine::FreeSpaceQuery query);

    bool icpStopMode = false;
    bool stopRequested = false;
    bool discFull = false;
    // The engine switches an external multiplexer: the end of a record is
    // no news then.
    bool externalMultiplexer = false;

    // For the tests and the pages' screenshots.
    const std::vector<std::unique_ptr<InfoWnd>>& InfoWnds() const { return infoWnds_; }
    const std::vector<bool>& Visible() const { return visible_; }
    CNotifyWnd* ProgressWnd() const { return progressWnd_.get(); }
    CNotifyWnd* NoticeWnd() const { return noticeWnd_.get(); }
    CNotifyWnd* IcpWnd() const { return icpWnd_.get(); }
    InfoWnd* MpxWnd() const { return mpxWnd_.get(); }
    int ProgressMax() const { return progressMax_; }
    const CString& StateLine() const { return lineText_; }

  private:
    MeasEngineGuiUtils(CMyStatusBar* statusBar, std::vector<std::shared_ptr<InstrumentStatus>> sources,
                       bool showDisc, bool showLoops);
    // The texts of window i from its record; under the record's lock.
    void UpdateWindow(size_t i, InstrumentStatus& status, int& progress, bool& anyProgress);
    void RetriggerTexts(InstrumentStatus& status);
    void TriggerTexts(InstrumentStatus& status);
    void LayOut();
    void NoticeKeys();
    std::unique_ptr<InfoWnd> NewInfoWnd(const CString& caption);

    CWnd* page_ = nullptr;
    CMyStatusBar* statusBar_ = nullptr;
    bool showDisc_ = false, showLoops_ = false;
    std::unique_ptr<MeasStateLine> stateLine_;
    bool icpNoticeRequested_ = false;
    bool icpNoticeShown_ = false;
    bool anyIcpError_ = false;
    std::unique_ptr<CNotifyWnd> progressWnd_, noticeWnd_, icpWnd_;
    std::vector<std::unique_ptr<InfoWnd>> infoWnds_;
    std::vector<bool> visible_;
    std::vector<int32_t> loggedErrors_; // the device error each window last wrote to the log
    std::vector<std::shared_ptr<InstrumentStatus>> sources_;
    std::unique_ptr<InfoWnd> mpxWnd_;
    bool slowTimer_ = false;
    int lineHeight_ = 0;
    int width_ = 0;
    int progressMax_ = 0;
    int32_t readings_ = 0;
    bool nonRealTime_ = false;
    CString triggerText_, triggerDetail_, retrigText_, retrigDetail_;
    CString lineText_;
};
