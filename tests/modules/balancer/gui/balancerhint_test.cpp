// The hint animation of each measuring point: which folder of the shipped
// pictures a point, run and rotor choose, and the hints in the running
// window driven by keys (the polar diagram beside them).
//
// With KR7_SCREENSHOTS=<folder> the page test writes PNGs of the initial
// and a trial run with their hints.

#include "tests/modules/balancer/gui/balancingpage_fixture.h"

#include "kr7_test_paths.h"
#include "modules/balancer/gui/balancerhintplayer.h"

namespace baltest
{

std::wstring shipped_hint_pictures()
{
    return fs::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp/balancer")
        .lexically_normal()
        .wstring();
}

TEST(BalancerHintFolder, TheRotorSideRunAndRotationChooseTheShippedFolder)
{
    using Run = BalancerHintPlayer::Run;
    const struct {
        int kind;
        uint32_t look;
        uint32_t rotation;
        int plane;
        Run run;
        int trialPlane;
        const wchar_t* folder; // below the pictures; "none" when there is no hint
        bool missing;
    } cases[] = {
        // The trial weight of plane 2 seen at point A of a rotor of kind 3.
        {3, 0, 0, 0, Run::kTrialRun, 1, L"04/left/plane1/trial/plane2/movie", false},
        {0, 0, 1, 0, Run::kInitialRun, 0, L"01/right/plane1/init/movie", false},
        {0, 1, 2, 0, Run::kCorrectionRun, 0, L"01/left/plane1/correction/anim", false},
        {2, 1, 2, 1, Run::kTrialRun, 0, L"03/left/plane2/trial/plane1/anim", false},
        {6, 0, 1, 1, Run::kCorrectionRun, 0, L"05/right/plane2/correction/movie", false},
        // A one-plane rotor has no second plane: the folder is missing.
        {1, 0, 0, 1, Run::kInitialRun, 0, L"none", false},
        // Rotor kinds without hints.
        {4, 0, 0, 0, Run::kInitialRun, 0, L"none", true},
        {5, 0, 0, 0, Run::kInitialRun, 0, L"none", true},
        {9, 0, 0, 0, Run::kInitialRun, 0, L"none", true},
    };
    const std::wstring pictures = shipped_hint_pictures();
    for (const auto& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.folder));
        k7700::BalancerRecord record;
        record.rotor_kind = c.kind;
        record.look = c.look;
        record.rotation = c.rotation;
        bool missing = !c.missing;
        const std::wstring folder =
            BalancerHintPlayer::FolderName(pictures, record, c.plane, c.run, c.trialPlane, missing);
        EXPECT_EQ(folder, pictures + L"/" + c.folder);
        EXPECT_EQ(missing, c.missing);
        // Every folder the program names has frames to play.
        if (std::wstring(c.folder) != L"none") {
            EXPECT_TRUE(fs::exists(fs::path(sys::wide_to_utf8(folder)) / "64x48" / "00.bmp"));
        }
    }
}

TEST_P(BalancingPage, EachPointShowsTheHintOfItsNextStepBesideItsPolarDiagram)
{
    ScreenModulBalancer* page = OpenWithProgramPictures(L"Fan");
    ASSERT_NE(page, nullptr);
    const BalancerMeasWnd& wnd = *page->MeasWnd();

    // The initial run: both points show their initial hint, playing, with
    // the polar diagram right of it in the column.
    Screenshot("hint_initial_run");
    for (int point = 0; point < 2; ++point) {
        SCOPED_TRACE(point);
        const BalancerHintPlayer* hint = wnd.Hint(point);
        ASSERT_NE(hint, nullptr);
        const std::wstring plane = point == 0 ? L"plane1" : L"plane2";
        EXPECT_EQ(hint->LoadedFolder(), shipped_hint_pictures() + L"/03/left/" + plane + L"/init/anim");
        EXPECT_EQ(hint->frames.size(), 4u);
        EXPECT_TRUE(hint->IsWindowEnabled());
        RECT at;
        hint->GetWindowRect(&at);
        page->MeasWnd()->ScreenToClient(&at);
        const RECT polar = wnd.PolarRect(point);
        EXPECT_LE(at.right, polar.left);
        EXPECT_GT(polar.right - polar.left, 40);
    }

    // The first trial run: the trial weight of plane 1 at both points.
    Key(EditKey(), {L"5", L"30", L"3000", L"4", L"80", L"3000"});
    Key(VK_DOWN);
    ASSERT_EQ(page->Data().CurrentRun(), 1);
    Screenshot("hint_trial_run");
    for (int point = 0; point < 2; ++point) {
        SCOPED_TRACE(point);
        const BalancerHintPlayer* hint = wnd.Hint(point);
        ASSERT_NE(hint, nullptr);
        const std::wstring plane = point == 0 ? L"plane1" : L"plane2";
        EXPECT_EQ(hint->LoadedFolder(),
                  shipped_hint_pictures() + L"/03/left/" + plane + L"/trial/plane1/anim");
    }
}

TEST_P(BalancingPage, TheHintsStandStillWhileASettingsDialogCoversThemAndPlayAgainAfter)
{
    ScreenModulBalancer* page = OpenWithProgramPictures(L"Fan");
    ASSERT_NE(page, nullptr);
    const BalancerMeasWnd& wnd = *page->MeasWnd();
    ASSERT_NE(wnd.Hint(0), nullptr);
    ASSERT_NE(wnd.Hint(1), nullptr);

    // Both points' hints play (their flag and their timer) or both stand.
    const auto expect_playing = [this, &wnd](bool playing) {
        for (int point = 0; point < 2; ++point) {
            SCOPED_TRACE(point);
            const BalancerHintPlayer* hint = wnd.Hint(point);
            ASSERT_NE(hint, nullptr);
            EXPECT_EQ(hint->playing != 0, playing);
            EXPECT_EQ(timers_.source.running(hint->m_hWnd, BitmapPlayer::kTimerForwards) ||
                          timers_.source.running(hint->m_hWnd, BitmapPlayer::kTimerBackwards),
                      playing);
        }
    };
    // Four frames over the 1400 ms budget: one step every 300 ms.
    const auto frames_after = [this, &wnd](uint64_t ms) {
        timers_.source.advance(ms);
        gui::PumpMessages(false);
        return std::vector<int>{wnd.Hint(0)->currentFrame, wnd.Hint(1)->currentFrame};
    };
    expect_playing(true);
    EXPECT_EQ(frames_after(300), (std::vector<int>{1, 1}));

    // Menu 3's basic settings by keys; while the dialog is up, time passes
    // and the hints stay on their first frame with their timers stopped.
    bool looked = false;
    responder_.onSettings = [&](ModalParamDlg&) {
        looked = true;
        expect_playing(false);
        EXPECT_EQ(frames_after(1200), (std::vector<int>{0, 0}));
    };
    Key(SettingsKey());
    Key(VK_RETURN);
    responder_.onSettings = nullptr;
    ASSERT_TRUE(looked) << "no settings dialog came up";
    ASSERT_EQ(responder_.boxes, std::vector<std::wstring>{L"settings"});

    // Closed: both hints play again from their first frame.
    expect_playing(true);
    EXPECT_EQ(frames_after(300), (std::vector<int>{1, 1}));
    EXPECT_EQ(frames_after(300), (std::vector<int>{2, 2}));
}

} // namespace baltest
