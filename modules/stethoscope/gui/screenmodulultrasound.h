#pragma once
// The ultrasound page: listens to an ultrasound sensor on input channel 1.
// The listening engine, in its ultrasound mode, plays the band mixed down
// into the audible range and delivers the band's level and shock factor,
// shown by the ultrasound display on top, and the band's time signal, shown
// by a time graph below it on a symmetric vertical scale: the first block
// after a start (or after F2) at three times its peak, every later one at
// its peak. While the page is open the instrument's channel 1 uses the
// page's own ultrasound sensor record.

#include "engine/ultrasoundstate.h"
#include "graphs/gui/graphtime.h"
#include "graphs/gui/graphultrasoundlevel.h"
#include "model/buffer/databuffer.h"
#include "modules/stethoscope/gui/listeningpage.h"

#include <memory>
#include <vector>

// The time signal the ultrasound page shows: 65536 samples of Pa on
// channel 1, 10 to 90 kHz.
k7700::DataCellTypeParam UltrasoundTimeCell();

class ScreenModulUltrasound : public ListeningPage
{
  public:
    static constexpr double kFirstBlockRange = 3.0;

    ScreenModulUltrasound();
    ~ScreenModulUltrasound() override;

    void Initialize() override;
    void OnOpened() override;
    void Cleanup(int code) override;
    void BuildKeyStrip() override;
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    bool OnKeyMenu3() override;
    bool OnKeyEscape() override;
    bool OnKeyTab() override { return true; }
    bool OnKeyF2() override;
    bool OnKeyF10() override { return true; }
    void RefreshData() override;
    void RefreshAll() override;
    void RebuildGraph() override;
    void StartMeas(bool automatic) override;
    void OnMeasStopped() override;

    void StartListening();
    void LayoutWindows();
    void AutoScale();
    // One tick of the page's timer.
    void Tick();
    // A block of the time signal into the time buffer, with its range.
    void ShowSamples(const std::vector<double>& samples);

    CGraphUltrasound* Display() const { return display_.get(); }
    CGraphTime& TimeGraph() { return timeGraph_; }
    k7700::DataBuffer* TimeBuffer() const { return timeBuffer_.get(); }
    bool AutoScaleDone() const { return autoScaleDone_; }
    bool HasSamples();

  protected:
    void OnTimer(UINT_PTR id) override;

  private:
    void AutoScaleKey() { AutoScale(); }
    void StopKey() { StopMeas(); }
    // The symmetric range of the buffer's samples: their absolute peak,
    // tripled (and the flag set) for the first block.
    double TakeRange();

    UltrasoundState values_;
    std::vector<double> samples_;
    std::unique_ptr<k7700::DataBuffer> timeBuffer_;
    CGraphTime timeGraph_;
    std::unique_ptr<CGraphUltrasound> display_;
    bool autoScaleDone_ = false;

  public:
    FtionVoid<ScreenModulUltrasound> playKey, stopKey, autoScaleKey;
};
