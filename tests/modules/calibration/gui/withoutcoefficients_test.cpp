// The instrument with its board, started where the filter coefficient files
// cannot be read (the coefficient folder holds none of them): every page
// whose filters read one refuses START at once and names the file, in a box
// and in one "Start refused" line of the main log, instead of measuring
// without its filters or playing silence; a page whose measurement reads
// none measures as ever.

#include "dsp/coeffiles.h"
#include "modules/calibration/gui/calibdialog.h"
#include "modules/calibration/gui/screenmodulcalib.h"
#include "modules/calibration/gui/screenmodultests.h"
#include "modules/calibration/kpsettings.h"
#include "modules/stethoscope/gui/screenmodulstethoscope.h"
#include "modules/stethoscope/gui/screenmodulultrasound.h"
#include "text/langtexts.h"

#include "calib_window.h"
#include "tests/ui/used_sensors_box.h"

#include <algorithm>

namespace
{

using calibtest::CalibWindow;

class WithoutCoefficients : public CalibWindow
{
  protected:
    void SetUp() override
    {
        CalibWindow::SetUp();
        GlobalConfig().SetBool(L"TESTS", L"extended tests", false);
        fs::create_directories(assets_.path() / "KR7coef");
        coefDir_ = (assets_.path() / "KR7coef").wstring();
    }
    void TearDown() override
    {
        SetCoefDirectory(L"");
        CalibWindow::TearDown();
    }

    // A calibration whose measurement high-pass filters at 10 Hz, or
    // filters nothing.
    static void WriteCalibrationSettings(bool highPass)
    {
        KpSettings settings;
        settings.meas.board.channel = 0;
        settings.meas.proc.settlingLen = 8192;
        settings.meas.proc.measLen = 16384;
        settings.meas.filters.hp = highPass ? 10.0 : 0.0;
        KpConnection connection;
        ASSERT_TRUE(WriteKpConfigFile(ScreenModulCalib::SettingsPath(), connection, settings));
    }

    // START (Enter) on the shown page; the box that follows, as
    // "main|detail", closed with OK.
    std::wstring StartAndTakeTheBox()
    {
        std::wstring shown;
        uitest::DialogScript script;
        script.when([] { return box() != nullptr; })
            .then([&shown] { shown = box()->MainText().str() + L"|" + box()->DetailText().str(); })
            .key(VK_RETURN);
        script.start();
        press(VK_RETURN);
        EXPECT_TRUE(wait([&] { return script.finished(); })) << "no box after START";
        std::replace(shown.begin(), shown.end(), L'\n', L' '); // the box wraps its lines
        return shown;
    }

    kr7test::TempDir assets_;
    std::wstring coefDir_;
};

TEST_F(WithoutCoefficients, EveryPageThatNeedsAFileRefusesStartNamingIt)
{
    struct Case {
        const char* what;
        int32_t page;
        bool calibrationHighPass; // the calibration's settings filter
        const wchar_t* file;      // the file named, null: the page measures
    };
    const Case cases[] = {
        // A wideband level up to 25600 Hz at 65536 S/s: its low-pass.
        {"tests 1/3 (ICP Separation)", MODUL_TESTS, false, L"lp.txt"},
        {"calibration with a 10 Hz high-pass", MODUL_CALIB, true, L"hp.txt"},
        // The 30 to 50 kHz band: its high-pass first.
        {"ultrasound", MODUL_ULTRASOUND, false, L"hp.txt"},
        {"calibration without filters", MODUL_CALIB, false, nullptr},
        {"stethoscope", MODUL_STETHOSCOPE, false, nullptr},
    };
    start();
    SetCoefDirectory(coefDir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.page == MODUL_CALIB) {
            ASSERT_NO_FATAL_FAILURE(WriteCalibrationSettings(c.calibrationHighPass));
            // Its settings dialog opens with the page: closed as it is.
            uitest::DialogScript settings;
            settings.when([] { return dynamic_cast<CalibDialog*>(gui::current_modal_window()) != nullptr; })
                .key(VK_ESCAPE);
            open(c.page, &settings);
        } else if (c.page == MODUL_ULTRASOUND) {
            // The page first shows the sensor channel 1 hears through.
            uitest::DialogScript box;
            uitest::close_used_sensors_box(box);
            open(c.page, &box);
        } else {
            open(c.page);
        }
        ASSERT_NE(dialog_->Page(), nullptr);
        const int refused = log_.Count("Start refused");
        const int loops = log_.Count("MeasLoop BEGIN");
        if (c.file == nullptr) {
            // A box START opened would be closed by the step queued behind
            // the key, and noted.
            bool boxed = false;
            uitest::DialogScript closer;
            closer.then([&boxed] {
                if (CWnd* modal = gui::current_modal_window()) {
                    boxed = true;
                    modal->EndModalLoop(IDCANCEL);
                }
            });
            uitest::DialogScript::press(VK_RETURN);
            closer.start();
            gui::PumpMessages(false);
            gui::PumpMessages(false);
            EXPECT_FALSE(boxed);
            EXPECT_TRUE(dialog_->Page()->IsMeasuring());
            EXPECT_EQ(log_.Count("Start refused"), refused) << log_.Text();
            press(VK_RETURN); // STOP
            EXPECT_TRUE(wait([&] { return !dialog_->Page()->IsMeasuring(); }));
            continue;
        }
        const std::wstring reason = L"cannot read the filter coefficients " + coefDir_ + L"/" + c.file;
        const std::string logged = "Start refused: " + sys::wide_to_utf8(reason);
        const int named = log_.Count(logged);
        const std::wstring shown = StartAndTakeTheBox();
        EXPECT_EQ(shown.substr(0, shown.find(L'|')), lang::Messages::Error());
        EXPECT_NE(shown.find(reason), std::wstring::npos) << sys::wide_to_utf8(shown);
        EXPECT_EQ(log_.Count("Start refused"), refused + 1) << log_.Text();
        EXPECT_EQ(log_.Count(logged), named + 1) << log_.Text();
        EXPECT_EQ(log_.Count("MeasLoop BEGIN"), loops) << "the page measured";
        EXPECT_FALSE(dialog_->Page()->IsMeasuring());
    }
}

} // namespace
