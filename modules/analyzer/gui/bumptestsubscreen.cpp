#include "modules/analyzer/gui/bumptestsubscreen.h"

#include "core/base/recordstatus.h"
#include "core/base/units.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "dsp/processors/dataprocessor.h"
#include "graphs/gui/layerwnd.h"
#include "graphs/gui/meterwindow.h"
#include "graphs/gui/textwindow.h"
#include "model/buffer/buffersprovider.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/item.h"
#include "model/project/projectbufferlink.h"
#include "modules/analyzer/bumptestsettings.h"
#include "platform/gui/app.h"
#include "text/channelnames.h"
#include "text/langtexts.h"
#include "ui/dialogs/mydialog.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenmodul.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace k7700;

namespace
{

// The wideband peak measurement of one channel that trigger setting runs:
// the true zero-to-peak value of 8192 samples at 65536 Hz, unfiltered, in
// volts until the start puts the sensor's unit in.
MeasItem trigger_item(int32_t index, uint8_t channel)
{
    k7700_item item;
    k7700_item::MakeDefaultMeas(item);
    MeasDefinition& definition = item.data.definition;
    definition.active = true;
    SetBumpTestOptions(definition.options);
    DataCellTypeParam& cell = definition.cell_type;
    cell.dataType = DT_WIDEBAND;
    cell.subtype = static_cast<KR7_Subtype>(0);
    cell.params = default_params(DT_WIDEBAND);
    WidebandParams& w = cell.params.wideband;
    w.detectType = DETECT_TRUE_0P;
    w.fmin = 0.0f;
    w.channel = channel;
    w.samples = 8192;
    w.unit = units::V;
    w.avgnum = 1;
    w.fs = 65536.0f;
    w.fmax = 0.0f;
    MeasItem meas = ProjectBufferLink::ToMeasItem(item);
    meas.id = index;
    return meas;
}

const RECT kNoRect{0, 0, 0, 0};

// The marks of a reading cut short by a stop or by the end of a record.
constexpr uint32_t kCutShortMarks = SignalAnalysis::kStatusInterrupted | kStatusEndOfRecord;

// The first channel of a type record (0 for a type without one).
uint8_t first_channel(const DataCellTypeParam* record)
{
    const uint8_t* channel = record != nullptr ? record->GetChannel() : nullptr;
    return channel != nullptr ? *channel : 0;
}

} // namespace

BumpTestSubscreen::BumpTestSubscreen(ScreenModul* page, IBuffersProvider* provider,
                                     const BumpTestInRouteSettings& settings, Callback onPanelShown,
                                     Callback onStartHits, Callback onPanelClosed, int32_t mode)
    : m_page(page), m_provider(provider), m_inRouteSettings(settings),
      m_onPanelShown(std::move(onPanelShown)), m_onStartHits(std::move(onStartHits)),
      m_onPanelClosed(std::move(onPanelClosed)), m_mode(mode)
{
    m_shown.Reset();
    BuildTriggerBuffers();
    CreateTextLine(true);
    CreateValuesPanel();
    if (m_onPanelShown)
        m_onPanelShown();
}

BumpTestSubscreen::~BumpTestSubscreen()
{
    DeleteValuesPanel();
    m_textLine.reset();
    m_buffers.clear();
}

void BumpTestSubscreen::BuildTriggerBuffers()
{
    std::vector<uint8_t> channels;
    if (m_provider != nullptr) {
        std::vector<DataBuffer*> buffers;
        for (DataBuffer* buffer : m_provider->GetBuffers(buffers)) {
            if (buffer == nullptr)
                continue;
            std::lock_guard guard(buffer->GetLock());
            for (uint8_t c : buffer->GetItem().typeParam.GetAcChannels())
                channels.push_back(c);
        }
    }
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    m_buffers.clear();
    for (size_t i = 0; i < channels.size(); ++i)
        if (auto buffer = MakeTriggerBuffer(static_cast<int32_t>(i + 1), channels[i], units::V))
            m_buffers.push_back(std::move(buffer));
}

std::unique_ptr<DataBuffer> BumpTestSubscreen::MakeTriggerBuffer(int32_t index, uint8_t channel,
                                                                 const Unit& unit)
{
    MeasItem item = trigger_item(index, channel);
    item.typeParam.SetUnit(&unit);
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(&item, nullptr));
    if (buffer)
        buffer->AddRecordListener([this](const DataBuffer* b) { OnPeakRecord(b); });
    return buffer;
}

void BumpTestSubscreen::OnPeakRecord(const DataBuffer* buffer)
{
    const auto* peak = dynamic_cast<const DataBufferStatic*>(buffer);
    if (peak == nullptr)
        return;
    std::lock_guard lock(m_peakLock);
    if (!(peak->value > m_maxPeak))
        return;
    m_maxPeak = peak->value;
    m_maxPeakChannel = first_channel(peak->currentType);
}

RECT BumpTestSubscreen::PageGraphArea() const
{
    if (m_page == nullptr || m_page->m_hWnd == nullptr)
        return kNoRect;
    RECT client{};
    m_page->GetClientRect(&client);
    RECT page{};
    m_page->GetWindowRect(&page);
    client.top = std::max<LONG>(client.top, ScreenContentTop() - page.top);
    return client;
}

RECT BumpTestSubscreen::GetGraphArea()
{
    RECT area = PageGraphArea();
    if (m_textLine && m_textLine->m_hWnd) {
        RECT line{};
        m_textLine->GetWindowRect(&line);
        RECT page{};
        m_page->GetWindowRect(&page);
        area.bottom = line.top - page.top;
    }
    return area;
}

void BumpTestSubscreen::CreateTextLine(bool triggerLook)
{
    m_textLine.reset();
    if (m_page == nullptr || m_page->m_hWnd == nullptr)
        return;
    auto line = std::make_unique<CGraphDisplay>();
    // The 19 pt entry of the regular font table.
    CFont* font = theme().normalFonts.Get(11);
    line->font = font != nullptr ? font : &theme().fontText;
    if (triggerLook) {
        line->textColour = RGB(255, 255, 255);
        line->background = &theme().graph.graphSelectedBrush;
    } else {
        line->textColour = theme().graph.textNotSelected;
        line->background = nullptr;
    }
    const RECT area = PageGraphArea();
    RECT rect = area;
    rect.top = std::max(area.top, area.bottom - line->GetHeightForLines(1));
    if (!line->Create(m_page, rect, 0))
        return;
    m_textLine = std::move(line);
    UpdateText();
}

void BumpTestSubscreen::CreateValuesPanel()
{
    DeleteValuesPanel();
    if (m_page == nullptr || m_page->m_hWnd == nullptr)
        return;
    auto panel = std::make_unique<CGraphValues>();
    panel->SetCount(1);
    if (m_buffers.size() == 1)
        panel->SetLabel(0, first_channel(&m_buffers.front()->GetItem().typeParam));
    // The page places the panel in the graph area; while the instrument
    // plays a record its preview lies across the top and the panel takes
    // the rest.
    const RECT area = GetGraphArea();
    if (!panel->Create(m_page, area, 0))
        return;
    m_values = std::move(panel);
    m_page->SetGraphWindow(m_values.get(), area);
    m_values->Update(&m_shown, 1);
    m_values->Redraw();
}

int BumpTestSubscreen::MessageTop() const
{
    CWnd* main = AfxGetMainWnd();
    if (!m_values || !m_values->m_hWnd || main == nullptr)
        return 0;
    const RECT meters = m_values->MetersBox();
    if (meters.bottom <= meters.top)
        return 0;
    RECT panel{};
    m_values->GetWindowRect(&panel);
    main->ScreenToClient(&panel);
    // A one-line box: its text's height and its margins.
    constexpr int kGap = 8;
    const int box = static_cast<int>(MeasureText(dialog_skin().font, CString(L"Ag")).cy) + 19;
    if (panel.top + meters.bottom + kGap + box <= panel.bottom)
        return panel.top + meters.bottom + kGap;
    if (meters.top >= box + 2 * kGap)
        return panel.top + (meters.top - box) / 2;
    return 0;
}

void BumpTestSubscreen::DeleteValuesPanel()
{
    if (m_values)
        m_values->DestroyWindow();
    m_values.reset();
    // The page's record preview lay over the panel.
    if (m_page != nullptr)
        m_page->DeleteGraphWindow();
}

void BumpTestSubscreen::Restart()
{
    m_shown.value = 0.0;
    CreateTextLine(true);
    CreateValuesPanel();
    if (m_onPanelShown)
        m_onPanelShown();
}

bool BumpTestSubscreen::PageMeasuring() const
{
    return m_page != nullptr && m_page->IsMeasuring();
}

// ---- titles -----------------------------------------------------------------------

CString BumpTestSubscreen::GetTitle()
{
    return m_mode == kPageMode ? CString(lang::Moduls::BumpTest()) : CString();
}

CString BumpTestSubscreen::GetStatusText()
{
    UpdateText();
    std::wstring text;
    if (m_mode != kPageMode)
        text = lang::Moduls::BumpTest() + L" ";
    text += lang::MenuSensors::Ac() + L" ";
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        if (i > 0)
            text += L", ";
        const uint8_t channel = first_channel(&m_buffers[i]->GetItem().typeParam);
        text += ChannelNumberText(&channel, 1).str();
    }
    return CString(text.c_str());
}

// ---- keys -------------------------------------------------------------------------

void BumpTestSubscreen::FillKeys()
{
    if (m_page == nullptr)
        return;
    const bool idle = !PageMeasuring();
    SoftKeys::SetKeyText(softkey::kEnter, lang::Buttons::Start(), idle, nullptr, &m_page->enterKey);
    SoftKeys::SetKeyText(softkey::kEscape, idle ? lang::Buttons::Back() : lang::Buttons::Stop(), true,
                         nullptr, &m_page->escapeKey);
    // The record preview takes the cursor, channel and volume keys; the
    // page's own keys follow.
    if (LayerWndRecPreview* preview = m_page->GetRecordPreview())
        m_page->SetPreviewKeys(preview);
    m_page->BuildKeyStrip();
    // The panel's Enter shows only its arrow: START and STOP also go on F2,
    // or F9 when the record preview has F2 and the page leaves F9 free.
    for (int key : {softkey::kF2, softkey::kF9})
        if (!SoftKeys::IsKeyEnabledAt(key)) {
            SoftKeys::SetKeyText(key, idle ? lang::Buttons::Start() : lang::Buttons::Stop(), true, nullptr,
                                 idle ? &m_page->enterKey : &m_page->escapeKey);
            break;
        }
}

void BumpTestSubscreen::FillKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    const bool idle = !PageMeasuring();
    for (int key = KeyLegend::kF5Key; key < KeyLegend::kRightKey; ++key)
        legend.SetKeyEnabled(key, 0, 0);
    legend.UpdateIcons();
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, lang::Buttons::Start(), idle ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, idle ? lang::Buttons::Back() : lang::Buttons::Stop(), 1,
                      0);
    for (int key : {KeyLegend::kShiftKey, KeyLegend::kTabKey, KeyLegend::kF2Key})
        legend.SetKeyEnabled(key, 0, 0);
    // The arrows are the record preview's while it shows all; F3 switches
    // it when there is one.
    LayerWndRecPreview* preview = m_page != nullptr ? m_page->GetRecordPreview() : nullptr;
    if (preview != nullptr && preview->IsShowingAll()) {
        preview->UpdateKeys();
    } else {
        for (int key : {KeyLegend::kRightKey, KeyLegend::kLeftKey, KeyLegend::kDownKey, KeyLegend::kUpKey})
            legend.SetKeyEnabled(key, 0, 0);
    }
    legend.SetKeyEnabled(KeyLegend::kF3Key, preview != nullptr && !m_page->previewOff ? 1 : 0, 0);
}

bool BumpTestSubscreen::OnKeyEscape()
{
    if (!m_values)
        return false;
    DeleteValuesPanel();
    CreateTextLine(false);
    if (m_onPanelClosed)
        m_onPanelClosed();
    return true;
}

void BumpTestSubscreen::RefreshAll()
{
    if (m_values)
        CreateValuesPanel();
}

void BumpTestSubscreen::RefreshData()
{
    m_shown.value = 0.0;
    RefreshAll();
}

void BumpTestSubscreen::RebuildGraph()
{
    m_shown.value = 0.0;
    RefreshAll();
}

// ---- the measurement -------------------------------------------------------------

std::vector<DataBuffer*> BumpTestSubscreen::GetBuffers()
{
    std::vector<DataBuffer*> out;
    if (!m_values)
        return out;
    {
        std::lock_guard lock(m_peakLock);
        m_maxPeak = 0.0;
    }
    m_shown.Reset();
    Instrument& instrument = GlobalInstrument();
    // The peaks are measured in the unit of the channel's sensor: each
    // buffer is made anew with it.
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        uint8_t channel = 0;
        {
            std::lock_guard guard(m_buffers[i]->GetLock());
            channel = first_channel(&m_buffers[i]->GetItem().typeParam);
        }
        if (const Sensor* sensor = instrument.GetChannel(channel))
            if (auto buffer = MakeTriggerBuffer(static_cast<int32_t>(i + 1), channel, sensor->GetUnit()))
                m_buffers[i] = std::move(buffer);
        out.push_back(m_buffers[i].get());
    }
    return out;
}

bool BumpTestSubscreen::SetupInstrument()
{
    Instrument& instrument = GlobalInstrument();
    instrument.ResetTriggers();
    if (m_values) {
        instrument.SetTriggerSource(TRIGGER_FREE_RUN);
        instrument.SetStartMode(1);
        instrument.SetTriggerPre(0);
        instrument.SetTriggerChannels({11});
    } else {
        const double level = static_cast<double>(m_inRouteSettings.trigger_level) * MaxPeak() / 100.0;
        instrument.SetTriggerLevel(level, MaxPeakChannel());
        instrument.SetTriggerSlope(static_cast<int32_t>(m_inRouteSettings.pretrigger));
        instrument.SetStartMode(0);
        // The frame keeps the pretrigger share from before each hit, and the
        // spectra take off the background when negative averaging is on.
        instrument.SetTriggerPre(static_cast<int8_t>(std::min<uint32_t>(m_inRouteSettings.pretrigger, 100)));
        for (uint32_t i = 0; i < instrument.GetModulCount(); ++i)
            instrument.GetModul(i)->background = m_inRouteSettings.neg_averaging;
    }
    return true;
}

void BumpTestSubscreen::BeforeStart()
{
    if (HasUsablePeak() || m_values)
        return;
    CreateTextLine(true);
    CreateValuesPanel();
    if (m_onPanelShown)
        m_onPanelShown();
}

void BumpTestSubscreen::AfterStart()
{
    UpdateText();
}

void BumpTestSubscreen::Finish()
{
    // The largest peak of the run decides, whatever the last reading was:
    // a record is played through in a moment and its last reading is cut
    // short by its end.
    Refresh();
    if (!HasUsablePeak())
        return; // trigger setting goes on: the user hits again
    DeleteValuesPanel();
    CreateTextLine(false);
    if (m_onStartHits)
        m_onStartHits();
}

void BumpTestSubscreen::OnTick()
{
    if (!m_values) {
        UpdateText();
        return;
    }
    m_shown.Reset();
    m_shown.channels.clear();
    const double peak = MaxPeak();
    const uint8_t peakChannel = MaxPeakChannel();
    double peakScale = 1.0;
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        DataBuffer& buffer = *m_buffers[i];
        std::lock_guard guard(buffer.GetLock());
        if (!buffer.hasRecord || buffer.currentHeader == nullptr)
            continue;
        // A reading that a stop or the end of a record cut short carries
        // that mark; it is no fault of the signal.
        const uint32_t status = buffer.currentHeader->status & ~kCutShortMarks;
        if (status_has_error(status))
            m_shown.icpError = true;
        if (status_has_overload(status))
            m_shown.overload = true;
        // Each channel's status bits land in its own slot of the shown word.
        const uint32_t slot = static_cast<uint32_t>(i);
        take_over_status(m_shown.status, status, 0, slot, false);
        const uint8_t channel = first_channel(buffer.currentType);
        m_shown.channels.push_back(channel);
        if (channel == peakChannel)
            peakScale = static_cast<double>(buffer.GetSensor(0).GetSensitivity()) / 1000.0;
    }
    // The panel shows the largest peak of the run, the one the trigger is
    // taken from, not the last reading's: the strike is long over when the
    // user stops, and a record's last reading may hold no strike at all.
    // The scale (the sensor's sensitivity, mV per unit, in volts) places it
    // at the sensor's output.
    if (peak > 0.0) {
        m_shown.value = peak;
        m_shown.scale = peakScale;
        m_shown.channel = peakChannel;
    }
    if (m_values) {
        m_values->Update(&m_shown, 1);
        m_values->Redraw();
    }
}

void BumpTestSubscreen::UpdateText()
{
    if (!m_textLine)
        return;
    std::wstring text;
    // A record cannot be struck: trigger setting plays it through and
    // takes its largest peak, so the line says that instead of asking for
    // hits.
    const bool fromRecord = m_values && GlobalInstrument().HasRecModul();
    if (fromRecord) {
        text = PageMeasuring() ? lang::BumpTest::RecordSetsTrigger() : lang::BumpTest::RecordPressStart();
    } else if (!PageMeasuring()) {
        std::vector<DataBuffer*> buffers;
        if (m_provider != nullptr)
            m_provider->GetBuffers(buffers);
        bool measured = false;
        if (!buffers.empty() && buffers.front() != nullptr) {
            std::lock_guard guard(buffers.front()->GetLock());
            measured = buffers.front()->hasRecord != 0;
        }
        text = measured ? lang::BumpTest::PressStartForMeasurementRepeating()
                        : lang::BumpTest::PressStartForMeasuring();
    } else if (m_values) {
        text = lang::BumpTest::MakeHits();
    } else {
        // In the hit phase the page measures the provider's buffers.
        std::vector<DataBuffer*> buffers;
        if (m_provider != nullptr)
            m_provider->GetBuffers(buffers);
        uint32_t remaining = 0;
        for (DataBuffer* buffer : buffers) {
            if (buffer == nullptr)
                continue;
            std::lock_guard guard(buffer->GetLock());
            const uint32_t* averages = buffer->GetItem().typeParam.GetAvgnum();
            if (averages == nullptr)
                continue;
            const uint32_t done = buffer->hasRecord && buffer->currentHeader != nullptr
                                      ? buffer->currentHeader->readingsDone
                                      : 0;
            if (*averages > done)
                remaining = std::max(remaining, *averages - done);
        }
        if (remaining == 0)
            return;
        CString hits;
        hits.Format(lang::BumpTest::Mesg3().c_str(), static_cast<int>(remaining));
        text = hits.str();
    }
    m_textLine->SetTextIfChanged(CString(text.c_str()));
}
