// Frames per second of the two 3-D views at 1140 x 800 with a 500-point
// structure (a 25 x 20 grid, its 955 edges and three directions per point,
// numbered): the deflection-shape view's still picture with labels and its
// animated picture (every point displaced, the clock advancing each frame),
// and the waveform animation's view playing sampled signals. The
// "x30fps" counter is the rate over the 30 frames per second the view must
// keep. Runs on the offscreen platform.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "modules/owx/gui/owxwindow.h"
#include "modules/wavanimation/gui/animationwnd.h"
#include "platform/gui/app.h"
#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr int kWidth = 1140;
constexpr int kHeight = 800;
constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr double kGoalFps = 30.0;

owx::Model Grid()
{
    owx::Model m;
    auto name = [](int c, int r) { return std::to_string(c) + "_" + std::to_string(r); };
    int id = 1;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // A gently curved shell, 10 cm between points.
            const double x = 0.1 * c, y = 0.1 * r, z = 0.05 * std::sin(0.3 * c) * std::cos(0.2 * r);
            m.vertices.push_back({name(c, r), x, y, z});
            if (c > 0)
                m.edges.push_back({name(c - 1, r), name(c, r)});
            if (r > 0)
                m.edges.push_back({name(c, r - 1), name(c, r)});
            m.directions.push_back({id++, name(c, r), 0.0, 0.0});
            m.directions.push_back({id++, name(c, r), 1.5707963267948966, 0.0});
            m.directions.push_back({id++, name(c, r), 0.0, 1.5707963267948966});
        }
    return m;
}

// The first bending mode of the plate on every z direction, a smaller
// second harmonic on x.
owx::DirectionValues Shape(const owx::Model& m)
{
    owx::DirectionValues values;
    for (size_t i = 0; i < m.directions.size(); ++i) {
        const owx::Direction& d = m.directions[i];
        const double s = std::sin(3.14159 * static_cast<double>(i / 3 % kColumns) / (kColumns - 1));
        if (d.elevation != 0.0)
            values[d.id] = {{0.002 * s, 0.0, 40.0}};
        else if (d.azimuth == 0.0)
            values[d.id] = {{0.0005 * s, 1.0, 80.0}};
    }
    return values;
}

// Sampled sines: each direction's value is read from a 1 kHz table, as a
// recorded waveform would be.
class SampledAnimation : public Animation
{
  public:
    double GetSample(int id, double& time) override
    {
        auto it = tables.find(id);
        if (it == tables.end())
            return 0.0;
        const auto n = static_cast<long>(it->second.size());
        long k = std::lround(time * 1000.0) % n;
        if (k < 0)
            k += n;
        time = static_cast<double>(k) / 1000.0;
        return it->second[static_cast<size_t>(k)];
    }
    double GetPeak(int id) override { return tables.count(id) ? peaks[id] : 0.0; }
    void ClearData() override
    {
        tables.clear();
        peaks.clear();
    }
    void OnModelChanged() override {}

    std::map<int, std::vector<double>> tables;
    std::map<int, double> peaks;
};

struct Scene {
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CWnd> main;
    std::unique_ptr<owx::OwxWindow> view;
    SampledAnimation animation;
    std::unique_ptr<owx::AnimationWnd> animated;
    CDC dc;
    CBitmap bitmap;

    Scene()
    {
        LayoutMetrics& lm = layout_metrics();
        lm.SetLayoutType(1, true);
        app = std::make_unique<CWinApp>(L"kr7 bench");
        main = std::make_unique<CWnd>();
        main->Create(nullptr, L"KR7", WS_POPUP | WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, nullptr, 0);
        app->m_pMainWnd = main.get();
        skin().SetDefaults();
        InitTheme(main.get());
        view = std::make_unique<owx::OwxWindow>(main.get(), RECT{0, 0, kWidth, kHeight});
        view->SetModel(Grid());
        view->SetVibrationScale(0.5);
        view->FitToWindow();
        view->SetShowLabels(true);
        // Hidden, so that only the measured drawing below paints.
        view->ShowWindow(SW_HIDE);
        AnimationParameters parameters;
        parameters.playbackSpeed = 100.0;
        animation.Set(L"grid", view->GetModel(), parameters);
        for (const auto& [id, values] : Shape(view->GetModel())) {
            std::vector<double>& table = animation.tables[id];
            for (int k = 0; k < 1000; ++k)
                table.push_back(values.front().amplitude *
                                std::sin(2 * 3.14159265358979 * values.front().frequency * k / 1000.0 +
                                         values.front().phase));
            animation.peaks[id] = values.front().amplitude;
        }
        animated = std::make_unique<owx::AnimationWnd>(main.get(), RECT{0, 0, kWidth, kHeight}, &animation);
        animated->ShowWindow(SW_HIDE);
        animated->SetShowDirections(false);
        animated->FitToWindow();
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        dc.SelectObject(&bitmap);
    }
    ~Scene()
    {
        animated.reset();
        view.reset();
        app->m_pMainWnd = nullptr;
        main->DestroyWindow();
    }
};

std::unique_ptr<Scene> scene;

Scene& TheScene()
{
    if (!scene)
        scene = std::make_unique<Scene>();
    return *scene;
}

void Rate(benchmark::State& state)
{
    const double fps = static_cast<double>(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(fps, benchmark::Counter::kIsRate);
    state.counters["x30fps"] = benchmark::Counter(fps / kGoalFps, benchmark::Counter::kIsRate);
}

void BM_OwxViewStill500(benchmark::State& state)
{
    Scene& s = TheScene();
    s.view->SetAnimationData({});
    s.view->SetShowLabels(true);
    s.view->SetShowDirections(true);
    for (auto _ : state)
        s.view->DrawScene(s.dc, RECT{0, 0, kWidth, kHeight});
    Rate(state);
}
BENCHMARK(BM_OwxViewStill500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OwxViewAnimated500(benchmark::State& state)
{
    Scene& s = TheScene();
    s.view->SetShowLabels(false);
    s.view->SetShowDirections(false);
    s.view->SetAnimationData(Shape(s.view->GetModel()));
    for (auto _ : state) {
        s.view->OnAnimationTick();
        s.view->DrawScene(s.dc, RECT{0, 0, kWidth, kHeight});
    }
    Rate(state);
}
BENCHMARK(BM_OwxViewAnimated500)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20 ms of signal per frame, as the clock advances at full speed.
void BM_WaveAnimation500(benchmark::State& state)
{
    Scene& s = TheScene();
    double t = 0.0;
    for (auto _ : state) {
        t += 0.02;
        s.animated->time = t;
        s.animated->DrawAnimationScene(s.dc, RECT{0, 0, kWidth, kHeight});
    }
    Rate(state);
}
BENCHMARK(BM_WaveAnimation500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    scene.reset(); // the windows and fonts go before the application
    benchmark::Shutdown();
    return 0;
}
