// The fault-identification page in the running window: its settings
// dialog opens with the page and makes the window; Enter asks for the
// running speed (a speed beyond the limit is refused and asked again),
// measures a shaft tone with its harmonics at that speed and shows the
// fault distribution, the vibration zone, the orders and the spectrum up
// to the range the speed calls for; Esc stops, then leaves.

#include "modules/merol/gui/screenmodulmerol.h"

#include "modules/merol/gui/meroldialog.h"

#include "app/iniconfig.h"
#include "core/base/speedlimits.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/io/packed.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/moduleglobals.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/viewrange.h"
#include "model/project/machineclass.h"
#include "platform/gui/textlog.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/theme.h"

#include "tests/modules/modulwindow.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <regex>
#include <string>

namespace
{

using modultest::ModulWindow;

std::wstring merol_status_field(Screen& page, int field)
{
    const CString* text = page.KeyStrip1().GetTextRef(field, CMyStatusBar::kLeft);
    return text ? text->str() : std::wstring();
}

// The running speed of the shaft tone (Hz).
constexpr double kShaftHz = 25.0;

// The shaft tone's harmonics: hertz and millivolts at the input (the
// default accelerometer gives 100 mV/g).
struct Harmonic {
    int hz;
    double mv;
};
constexpr Harmonic kShaftTone[] = {{25, 100.0}, {50, 30.0}, {75, 10.0}};

// The overall velocity (mm/s RMS) of the shaft tone at `times` its plain
// amplitude: each harmonic's acceleration integrated at its frequency.
double shaft_velocity(double times)
{
    double sum = 0.0;
    for (const Harmonic& h : kShaftTone) {
        const double rms = times * h.mv / 100.0 / std::sqrt(2.0);
        sum += std::pow(rms * 9806.65 / (2.0 * M_PI * h.hz), 2.0);
    }
    return std::sqrt(sum);
}

class Merol : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        GlobalModuleSettings().merol = MerolSettings{};
        GenerateShaftTone(1);
    }
    // A shaft tone with its second and third harmonics on channel 1, each
    // `times` its plain amplitude.
    void GenerateShaftTone(double times)
    {
        std::string sines;
        for (const Harmonic& h : kShaftTone)
            sines += std::string(sines.empty() ? "" : ",") + R"({"type": "sine", "ampl": )" +
                     std::to_string(h.mv * times) + R"(, "freq": )" + std::to_string(h.hz) + "}";
        Generate(R"({"AC1": {"type": "sum", "generators": [)" + sines + "]}}");
    }
    ScreenModulMerol* OpenWith(const std::function<void(uitest::DialogScript&)>& steps)
    {
        StartWindow();
        uitest::DialogScript script;
        steps(script);
        script.start();
        auto* page = SwitchTo<ScreenModulMerol>(MODUL_MEROL);
        EXPECT_TRUE(script.finished());
        return page;
    }
    // The speed typed in the user's speed unit.
    static std::wstring SpeedText(double hz)
    {
        const k7700::Unit unit = SpeedUnit();
        const double value = k7700::convert_value(hz, &k7700::units::Hz, &unit);
        return std::to_wstring(static_cast<long long>(std::lround(value)));
    }
    // Types the text into the speed entry as it opens.
    static void TypeSpeed(uitest::DialogScript& s, const std::wstring& text)
    {
        s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([text] {
                for (wchar_t c : text)
                    CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
            })
            .key(VK_RETURN);
    }
    // The message box that opens next: its texts kept, then closed.
    void TakeBox(uitest::DialogScript& s)
    {
        s.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                refusals_.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            })
            .key(VK_RETURN);
    }
    std::vector<std::wstring> refusals_;
};

TEST(MerolSpectrumRange, TheSmallestRangeAboveFiveTimesTheSpeed)
{
    const struct {
        double speed, top;
    } cases[] = {{30.0, 200.0}, {25.0, 200.0},  {79.0, 400.0}, {10.0, 100.0}, {1.0, 6.25},
                 {80.0, 800.0}, {100.0, 800.0}, {0.0, 0.0},    {-3.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(MerolSpectrumTop(c.speed), c.top) << c.speed;
}

TEST_P(Merol, JudgesAShaftToneAtTheTypedSpeed)
{
    // Cancelled at the first opening: the window of the stored settings.
    auto* page = OpenWith(
        [this](uitest::DialogScript& s) { s.then([this] { Screenshot("merol_dialog"); }).key(VK_ESCAPE); });
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    EXPECT_EQ(merol_status_field(*page, 0), lang::Moduls::MEROL());
    EXPECT_EQ(merol_status_field(*page, 1), L"AC 1");
    EXPECT_FALSE(page->Window()->OrdersShown());
    SettledScreenshot("merol_idle");

    // The speed is asked; one beyond the limit is refused, then taken.
    gui::DrawnTextLog log;
    RunDialog(VK_RETURN, [this](uitest::DialogScript& s) {
        TypeSpeed(s, L"99999999");
        TakeBox(s);
        TypeSpeed(s, SpeedText(kShaftHz));
    });
    ASSERT_EQ(refusals_.size(), 1u);
    EXPECT_EQ(refusals_[0].substr(0, refusals_[0].find(L'|')), lang::Messages::Error());
    EXPECT_NE(refusals_[0].find(lang::Messages::MustBeLessOrEq()), std::wstring::npos) << refusals_[0];
    ASSERT_TRUE(page->Item().speedKnown);
    EXPECT_NEAR(page->Item().speed, kShaftHz, 0.5);

    WndMerol& window = *page->Window();
    ASSERT_TRUE(RunUntil([&] { return window.ResultSpeed() > 0.0; }));
    EXPECT_NEAR(window.ResultSpeed(), kShaftHz, 0.5);
    EXPECT_TRUE(window.OrdersShown());
    // The tone at the running speed is unbalance.
    ASSERT_TRUE(RunUntil([&] {
        const std::array<double, 4> shares = window.Shares();
        return shares[0] > 0.0;
    }));
    const std::array<double, 4> shares = window.Shares();
    EXPECT_GT(shares[0], shares[1]);
    EXPECT_GT(shares[0], shares[2]);
    EXPECT_GT(shares[0], shares[3]);
    ASSERT_TRUE(RunUntil([&] { return !window.ShownResultText().IsEmpty(); }));
    EXPECT_EQ(window.ShownResultText(), window.GetResultText());
    // The order trend follows the first order: the shaft tone's amplitude,
    // which is the unbalance the evaluation found, with a phase.
    auto* orders = dynamic_cast<k7700::DataBufferAps*>(window.OrdersBuffer());
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(RunUntil([&] {
        std::lock_guard<sys::CriticalSection> guard(orders->GetLock());
        return orders->hasRecord != 0;
    }));
    ASSERT_TRUE(RunUntil([&] { return window.OrdersHaveData(); }));
    {
        k7700::DataBufferMerol& merol = *page->Item().measurement.Buffer();
        std::lock_guard<sys::CriticalSection> merolGuard(merol.GetLock());
        const double unbalance =
            k7700::packed::load<double>(merol.result.data() + k7700::MerolField::kUnbalanceValue);
        std::lock_guard<sys::CriticalSection> guard(orders->GetLock());
        EXPECT_GT(unbalance, 0.0);
        EXPECT_NEAR(orders->amplitude, unbalance, 0.05 * unbalance);
        EXPECT_TRUE(k7700::is_defined(orders->phase));
    }
    // The spectrum the evaluation read is shown; five times 25 Hz lies
    // below 200 Hz: it shows 0 to 200 Hz.
    k7700::DataBuffer* spectrum = window.SpectrumBuffer();
    ASSERT_NE(spectrum, nullptr);
    ASSERT_TRUE(RunUntil([&] {
        std::lock_guard<sys::CriticalSection> guard(spectrum->GetLock());
        return spectrum->hasRecord != 0;
    }));
    {
        std::lock_guard<sys::CriticalSection> guard(spectrum->GetLock());
        const k7700::ViewRange& lines = spectrum->viewState;
        EXPECT_EQ(lines.first, 0);
        EXPECT_NEAR(lines.origin + lines.step * lines.last, 200.0, lines.step);
    }
    // Clicks act in the spectrum, so its header counts no single average:
    // its title row holds the type and the speed, and no "1/1".
    gui::PumpMessages(false);
    const std::vector<gui::DrawnText> drawn = log.OfWindow(page->Window());
    const auto title = std::find_if(drawn.begin(), drawn.end(), [](const gui::DrawnText& text) {
        return text.text.rfind(L"spectrum ch:1", 0) == 0;
    });
    ASSERT_NE(title, drawn.end());
    std::vector<std::wstring> row;
    for (const gui::DrawnText& text : drawn)
        if (&text != &*title && std::abs(text.box.center().y() - title->box.center().y()) <= 2)
            row.push_back(text.text);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].find(L'/'), std::wstring::npos) << row[0];
    EXPECT_NE(row[0].find(L"Hz"), std::wstring::npos) << row[0];
    SettledScreenshot("merol_measured");

    // The measurement runs on; Esc stops it and stays, Esc again leaves.
    ASSERT_TRUE(page->IsMeasuring());
    Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    EXPECT_EQ(dialog_->Page(), page);
    Press(VK_ESCAPE);
    EXPECT_EQ(dialog_->Page(), nullptr);
}

TEST_P(Merol, TheVelocityUnitFollowsTheUnitSystemWithoutANewMeasurement)
{
    auto* page = OpenWith([](uitest::DialogScript& s) { s.key(VK_ESCAPE); });
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    const FormatSettings kept = CurrentFormatSettings();
    const auto spectrum_unit = [page] {
        k7700::DataBuffer& spectrum = *page->Item().measurement.Buffer()->inner[2];
        std::lock_guard<sys::CriticalSection> guard(spectrum.GetLock());
        return spectrum.item.typeParam.GetUnit()->ToString();
    };
    EXPECT_EQ(spectrum_unit(), k7700::units::mm_s.ToString());
    WndMerol* window = page->Window();
    for (const auto& [system, unit] : {std::pair{1, k7700::units::ips}, std::pair{0, k7700::units::mm_s}}) {
        FormatSettings changed = kept;
        changed.unitsType = system;
        SetFormatSettings(changed);
        page->RefreshAll();
        EXPECT_EQ(spectrum_unit(), unit.ToString()) << system;
        EXPECT_EQ(page->Window(), window);
    }
    SetFormatSettings(kept);
}

TEST_P(Merol, AnotherChannelIsWrittenAndReplacesTheWindowTheSameKeepsIt)
{
    auto* page = OpenWith([](uitest::DialogScript& s) { s.key(VK_ESCAPE); });
    ASSERT_NE(page, nullptr);
    WndMerol* first = page->Window();
    ASSERT_NE(first, nullptr);
    const UINT settings = panel() ? VK_F10 : VK_F7;

    // The same channel chosen again: nothing written, the window stays.
    GlobalConfig().SetInt(L"MEROL", L"channel", 7);
    RunDialog(settings, [](uitest::DialogScript& s) { s.key(VK_RETURN).key(VK_RETURN).key(VK_LEFT); });
    EXPECT_EQ(page->Window(), first);
    EXPECT_EQ(GlobalConfig().GetInt(L"MEROL", L"channel", -1), 7);

    RunDialog(settings,
              [](uitest::DialogScript& s) { s.key(VK_RETURN).key(VK_DOWN).key(VK_RETURN).key(VK_LEFT); });
    EXPECT_EQ(GlobalModuleSettings().merol.channel, 1);
    EXPECT_EQ(GlobalConfig().GetInt(L"MEROL", L"channel", -1), 1);
    ASSERT_NE(page->Item().measurement.Buffer(), nullptr);
    EXPECT_EQ(page->Item().measurement.Buffer()->item.typeParam.params.merol.channel, 1);
    EXPECT_EQ(merol_status_field(*page, 1), L"AC 2");
}

// The vibration zone of the reading: a small machine on a rigid foundation
// (zone borders 1.4, 2.8 and 4.5 mm/s) shaken by the shaft tone at three
// overall velocities; the window shows that velocity in mm/s, and the
// zone's letter on the zone's colour.
TEST_P(Merol, ShowsTheVibrationZoneOfTheReading)
{
    auto* page = OpenWith([](uitest::DialogScript& s) { s.key(VK_ESCAPE); });
    ASSERT_NE(page, nullptr);
    // The channel's machine class for this test only.
    struct MachineOfChannel1 {
        k7700::MachineClass kept = *GlobalInstrument().GetChannelMachine(0);
        explicit MachineOfChannel1(const k7700::MachineClass& m)
        {
            GlobalInstrument().SetChannelMachine(0, m);
        }
        ~MachineOfChannel1() { GlobalInstrument().SetChannelMachine(0, kept); }
    };
    k7700::MachineClass small;
    small.group = 2;
    const MachineOfChannel1 machine(small);
    const struct {
        double velocity; // mm/s RMS
        int zone;
        const wchar_t* letter;
        int colourEntry;
        const wchar_t* limit; // the zone border the velocity is over; none in zone A
    } cases[] = {{1.2, 1, L"A", 26, nullptr},
                 {3.6, 3, L"C", 27, L"over 2.8mm/s"},
                 {9.0, 4, L"D", 28, L"over 4.5mm/s"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        GenerateShaftTone(c.velocity / shaft_velocity(1.0));
        gui::DrawnTextLog log;
        RunDialog(VK_RETURN, [](uitest::DialogScript& s) { TypeSpeed(s, SpeedText(kShaftHz)); });
        ASSERT_TRUE(page->IsMeasuring());
        k7700::DataBufferMerol& merol = *page->Item().measurement.Buffer();
        const auto zone = [&merol] {
            std::lock_guard<sys::CriticalSection> guard(merol.GetLock());
            return merol.hasRecord != 0 ? merol.IsoZone() : 0;
        };
        ASSERT_TRUE(RunUntil([&] { return zone() != 0; }));
        EXPECT_EQ(zone(), c.zone);
        Press(VK_ESCAPE);
        ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));

        // The window as drawn: the overall velocity (beside its bars and in
        // the zone's box), and one zone letter, on the zone's colour.
        gui::PumpMessages(false);
        std::vector<gui::DrawnText> letters;
        std::vector<std::wstring> limits;
        int velocities = 0;
        const std::wregex velocity(LR"(([0-9.]+) mm/s)");
        for (const gui::DrawnText& text : log.OfWindow(page->Window())) {
            if (text.text.size() == 1 && std::wstring(L"ABCD").find(text.text) != std::wstring::npos)
                letters.push_back(text);
            if (text.text.rfind(lang::Common::Over(), 0) == 0)
                limits.push_back(text.text);
            std::wsmatch shown;
            if (std::regex_match(text.text, shown, velocity)) {
                ++velocities;
                EXPECT_NEAR(std::stod(shown[1].str()), c.velocity, 0.02 * c.velocity);
            }
        }
        EXPECT_GE(velocities, 1);
        EXPECT_EQ(limits, c.limit ? std::vector<std::wstring>{c.limit} : std::vector<std::wstring>{});
        ASSERT_EQ(letters.size(), 1u);
        EXPECT_EQ(letters[0].text, c.letter);
        const QImage image = gui::compose_window_image(page->Window());
        const QRect& box = letters[0].box;
        const QColor beside = image.pixelColor(box.left() - 2, box.center().y());
        const COLORREF wanted = theme().Colour(c.colourEntry);
        EXPECT_EQ(beside.rgb(), QColor(GetRValue(wanted), GetGValue(wanted), GetBValue(wanted)).rgb());
        SettledScreenshot(std::string("merol_zone_") + char(c.letter[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Merol, ::testing::ValuesIn(uitest::kLayouts));

} // namespace
