// What a measuring page sets up around a start: its content window under
// the record preview of a played record, where a half-read record's next
// reading begins, and the refusal of an instrument with invalid tacho
// pulses.

#include "ui/pages/screenmodul.h"

#include "core/base/sensor.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/layerwnd.h"
#include "model/buffer/recordplayer.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/wnddoublebuffer.h"

#include "tests/support/discovered_instrument.h"
#include "tests/support/preview_record.h"
#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace startchecks
{

class StartPage : public ScreenModul
{
  public:
    ~StartPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    void Cleanup(int) override {}
    CString GetName() override { return L"start"; }
    void FillKeys() override {}
    void FillKeysOld() override {}
    void UpdateTitle() override {}
    void StopMeas() override {}
    void OnMeasStopped() override {}
};

class StartPageTest : public uitest::KeyModelTest
{
  protected:
    void SetUp() override
    {
        uitest::KeyModelTest::SetUp();
        savedPreviewHeight_ = layout_metrics().recPreviewHeight;
        layout_metrics().recPreviewHeight = 2;
        savedSetting_ = GlobalSettings().recPlayStart;
        page = std::make_unique<StartPage>();
        ASSERT_TRUE(page->Create(env_->main()));
        gui::PumpMessages(false);
    }
    void TearDown() override
    {
        page.reset();
        GlobalSettings().recPlayStart = savedSetting_;
        layout_metrics().recPreviewHeight = savedPreviewHeight_;
        uitest::KeyModelTest::TearDown();
    }
    // A content window of the page, not yet placed.
    std::unique_ptr<CWndDoubleBuffer> Content()
    {
        auto window = std::make_unique<CWndDoubleBuffer>();
        EXPECT_TRUE(window->Create(page.get(), RECT{0, 0, 10, 10}, 7));
        return window;
    }
    static RECT PlaceOf(CWnd* window)
    {
        RECT r;
        window->GetWindowRect(&r);
        window->GetParent()->ScreenToClient(&r);
        return r;
    }

    std::unique_ptr<StartPage> page;
    int32_t savedPreviewHeight_ = 0;
    int32_t savedSetting_ = 0;
};

TEST_P(StartPageTest, WithoutARecordTheContentFillsTheGraphArea)
{
    auto window = Content();
    CWnd* placed = window.get();
    page->SetGraphWindow(placed);
    EXPECT_EQ(page->GetGraphWindow(), placed);
    EXPECT_EQ(page->GetRecordPreview(), nullptr);
    const RECT area = page->GraphArea();
    EXPECT_GT(area.bottom - area.top, 0);
    const RECT r = PlaceOf(placed);
    EXPECT_EQ(r.top, area.top);
    EXPECT_EQ(r.bottom, area.bottom);
    EXPECT_FALSE(page->IsPreviewShowingAll());

    // A null window takes the content away.
    page->SetGraphWindow(nullptr);
    EXPECT_EQ(page->GetGraphWindow(), nullptr);
}

TEST_P(StartPageTest, APlayedRecordPutsItsPreviewAboveTheContent)
{
    kr7test::PlayingRecord playing(40);
    const RECT given{0, 100, 300, 400};
    auto content = Content();
    page->SetGraphWindow(content.get(), given);
    const int strip = RecordPreviewHeight();
    ASSERT_GT(strip, 0);
    LayerWndRecPreview* preview = page->GetRecordPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(PlaceOf(preview).top, 100);
    EXPECT_EQ(PlaceOf(preview).bottom, 100 + strip);
    EXPECT_EQ(PlaceOf(page->GetGraphWindow()).top, 100 + strip);
    EXPECT_EQ(PlaceOf(page->GetGraphWindow()).bottom, 400);

    // The next content window keeps the preview's active state.
    preview->SetMode(true, true);
    EXPECT_TRUE(page->IsPreviewShowingAll());
    auto next = Content();
    page->SetGraphWindow(next.get(), given);
    ASSERT_NE(page->GetRecordPreview(), nullptr);
    EXPECT_TRUE(page->IsPreviewShowingAll());

    // Removing the content removes its preview.
    page->DeleteGraphWindow();
    EXPECT_EQ(page->GetRecordPreview(), nullptr);

    // A page that never shows the preview gives the content everything.
    page->previewOff = true;
    auto whole = Content();
    page->SetGraphWindow(whole.get(), given);
    EXPECT_EQ(page->GetRecordPreview(), nullptr);
    EXPECT_EQ(PlaceOf(page->GetGraphWindow()).top, 100);

    // What CreateRecordPreview leaves for the page's own content.
    page->previewOff = false;
    RECT rest = given;
    page->CreateRecordPreview(&rest);
    EXPECT_EQ(page->GetGraphWindow(), nullptr);
    ASSERT_NE(page->GetRecordPreview(), nullptr);
    EXPECT_EQ(rest.top, 100 + strip);
    EXPECT_EQ(rest.bottom, 400);
}

TEST_P(StartPageTest, AGraphContainerDrawsTheOnlyPreview)
{
    kr7test::PlayingRecord playing(40);
    auto container =
        std::make_unique<CGraphWnd>(page.get(), &page->KeyStrip1(), nullptr, RECT{0, 0, 300, 300});
    CGraphWnd* placed = container.get();
    page->SetGraphWindow(placed);
    gui::PumpMessages(false);
    // No second preview over the container: the page's preview is its own.
    EXPECT_EQ(page->GetRecordPreview(), placed->preview);
    EXPECT_EQ(PlaceOf(placed).top, page->GraphArea().top);
    // The page lets go of the container before it goes.
    page->DeleteGraphWindow();
    EXPECT_EQ(page->GetRecordPreview(), nullptr);
}

// A record read part-way in two readings: blocks 0 to 2, then 3 to 4.
struct HalfRead {
    kr7test::PlayingRecord playing{20};
    HalfRead()
    {
        k7700::RecordPlayer& p = playing.player();
        for (int reading = 0; reading < 2; ++reading) {
            EXPECT_TRUE(p.StartReading(0));
            for (int b = 0; b < (reading == 0 ? 3 : 2); ++b)
                p.NextBlock();
            p.StopReading();
        }
    }
    // Where the next reading begins.
    int64_t NextStart()
    {
        k7700::RecordPlayer& p = playing.player();
        EXPECT_TRUE(p.StartReading(0));
        const int64_t at = p.GetPosition();
        p.StopReading();
        return at;
    }
};

TEST_P(StartPageTest, AHalfReadRecordStartsWhereTheSettingSays)
{
    struct Case {
        int32_t setting;
        bool keep;
        int64_t start;
    };
    const Case cases[] = {
        {0, false, 5}, // continue where the reading stopped
        {1, false, 0}, // from the beginning
        {2, false, 3}, // again where the last reading began
        {1, true, 5},  // kept: continue
        {7, false, 5}, // no such setting: continue
    };
    for (const Case& c : cases) {
        HalfRead record;
        GlobalSettings().recPlayStart = c.setting;
        page->CheckStartMode(c.keep);
        EXPECT_EQ(record.NextStart(), c.start) << "setting " << c.setting << " keep " << c.keep;
    }
}

TEST_P(StartPageTest, TheAskingSettingOffersAgainBeginAndContinue)
{
    GlobalSettings().recPlayStart = 3;
    struct Case {
        std::optional<uint32_t> answer; // none: Escape
        int64_t start;
    };
    const Case cases[] = {
        {msgbtn::F5Label, 3}, // "again"
        {msgbtn::F4Label, 0}, // "begin"
        {msgbtn::F6Label, 5}, // "continue"
        {std::nullopt, 5},    // no answer continues
    };
    for (const Case& c : cases) {
        HalfRead record;
        std::wstring asked;
        std::vector<std::wstring> labels;
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([] {})
            .then([&] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                asked = box->MainText().str();
                for (const CString* label : {box->f5Label, box->f4Label, box->f6Label})
                    labels.push_back(label != nullptr ? label->str() : std::wstring());
                UINT vk = VK_ESCAPE;
                if (c.answer)
                    for (const auto& [key, bit] : box->KeyMap())
                        if (bit == *c.answer)
                            vk = key;
                uitest::DialogScript::press(vk);
            });
        script.start();
        page->CheckStartMode(false);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(asked, lang::GlobalDlg::RecAnalysisStart());
        EXPECT_EQ(labels, (std::vector<std::wstring>{L"again", L"begin", L"continue"}));
        EXPECT_EQ(record.NextStart(), c.start) << (c.answer ? *c.answer : 0u);
    }
}

// A record the user placed after a reading starts where it was placed:
// nothing is asked, whatever the setting.
TEST_P(StartPageTest, ARecordPlacedAfterItsReadingIsNotAsked)
{
    GlobalSettings().recPlayStart = 3;
    HalfRead record;
    ASSERT_TRUE(GlobalInstrument().AnyRecordPlayedBefore());
    record.playing.player().SetPosition(1);
    EXPECT_FALSE(GlobalInstrument().AnyRecordPlayedBefore());
    page->CheckStartMode(false); // no box: a box would wait forever
    EXPECT_EQ(gui::current_modal_window(), nullptr);
    EXPECT_EQ(record.NextStart(), 1);
}

TEST_P(StartPageTest, ARecordAtItsStartIsNotAsked)
{
    GlobalSettings().recPlayStart = 3;
    kr7test::PlayingRecord playing(20);
    page->CheckStartMode(false); // no box: a box would wait forever
    EXPECT_EQ(gui::current_modal_window(), nullptr);
}

TEST_P(StartPageTest, InvalidTachoPulsesRefuseTheStart)
{
    Instrument& instrument = GlobalInstrument();
    kr7test::discover_instrument(instrument, 1);
    ASSERT_NE(instrument.GetTacho(0), nullptr);
    const k7700::SensorTacho saved = *instrument.GetTacho(0);
    EXPECT_TRUE(page->CheckBoardsBeforeStart());
    k7700::SensorTacho tacho = saved;
    tacho.ppr = 2.5;
    instrument.SetTacho(0, tacho);
    ASSERT_TRUE(GlobalInstrument().AnyPulsesPerRotationInvalid());
    std::wstring said;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([&] {
        said = dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str();
        uitest::DialogScript::press(VK_RETURN);
    });
    script.start();
    EXPECT_FALSE(page->CheckBoardsBeforeStart());
    EXPECT_EQ(said, L"Tacho pulses per rotation invalid value.");
    instrument.SetTacho(0, saved);
}

TEST_P(StartPageTest, TemporarySensorsAreShownUsedAndGivenBack)
{
    Instrument& instrument = GlobalInstrument();
    kr7test::discover_instrument(instrument, 2); // channel 5 lies on the second module
    k7700::Sensor own[6];
    for (uint32_t c = 0; c < 6; ++c) {
        own[c] = *instrument.GetChannelRaw(c);
        own[c].sensitivity = 10.0f + static_cast<float>(c);
        instrument.SetChannelRaw(c, own[c]);
    }
    k7700::Sensor clamps[6];
    for (k7700::Sensor& clamp : clamps) {
        clamp.unit = k7700::units::A;
        clamp.sensitivity = 100.0f;
        clamp.icp = false;
    }

    // Nothing kept: nothing to give back, the channels stay.
    k7700::Sensor out[6];
    page->RestoreSensors(out, 6);
    EXPECT_FLOAT_EQ(instrument.GetChannelRaw(0)->sensitivity, 10.0f);
    EXPECT_FALSE(page->HasSavedSensors());

    std::wstring said;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([&] {
        said = dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str();
        uitest::DialogScript::press(VK_RETURN);
    });
    script.start();
    // The measuring point they are checked in is the instrument's own
    // (Instrument::GetPointSettings): its settling prolongation stays.
    for (uint32_t m = 0; m < 2; ++m)
        instrument.GetModul(m)->settlingProlongation = 7 + m;
    page->ApplyTemporarySensors(clamps, 6);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(said, lang::Common::UsedSensors());
    for (uint32_t m = 0; m < 2; ++m) {
        EXPECT_EQ(instrument.GetModul(m)->settlingProlongation, 7 + m) << m;
        instrument.GetModul(m)->settlingProlongation = 0;
    }
    for (uint32_t c = 0; c < 6; ++c) {
        EXPECT_TRUE(instrument.GetChannel(c)->unit == k7700::units::A) << c;
        EXPECT_FLOAT_EQ(instrument.GetChannel(c)->sensitivity, 100.0f) << c;
    }

    // Every channel, the second module's too, gets its own record back.
    page->RestoreSensors(out, 6);
    for (uint32_t c = 0; c < 6; ++c) {
        EXPECT_FLOAT_EQ(out[c].sensitivity, 100.0f) << c;
        EXPECT_FLOAT_EQ(instrument.GetChannelRaw(c)->sensitivity, own[c].sensitivity) << c;
    }
    EXPECT_FALSE(page->HasSavedSensors());
}

INSTANTIATE_TEST_SUITE_P(Layouts, StartPageTest, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace startchecks
