#pragma once
// Graphs over buffers that the real data processors filled: a buffer of a
// type record, the processor of that record writing into it through the
// buffer output, and the graph shown offscreen in the user-interface
// fixture's main window. Helpers read the drawn picture.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "dsp/coeffiles.h"
#include "dsp/octavebank.h"
#include "dsp/processors/densityprocessor.h"
#include "dsp/processors/octaveprocessors.h"
#include "dsp/processors/staticprocessors.h"
#include "engine/cellsettings.h"
#include "graphs/gui/plotresources.h"
#include "model/buffer/bufferoutput.h"
#include "model/buffer/databuffer.h"
#include "tests/dsp/chains.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/bearing_on_channel.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/theme.h"

namespace graphtest
{

// A spectrum type record of `lines` lines up to fmax.
inline k7700::DataCellTypeParam spectrum_type(uint32_t lines = 400, float fmax = 1000.0f)
{
    k7700::DataCellTypeParam t = buftest::type_record(k7700::DT_SPEC);
    t.params.spec.lines = lines;
    t.params.spec.fmax = fmax;
    return t;
}

// A cepstrum of 800 lines up to 1000 Hz.
inline k7700::DataCellTypeParam cepstrum_type()
{
    k7700::DataCellTypeParam t = buftest::type_record(k7700::DT_CEPSTRUM);
    t.params.cepstrum.fmax = 1000.0f;
    t.params.cepstrum.lines = 800;
    return t;
}

inline k7700::DataCellTypeParam orbit_type(uint32_t samples)
{
    k7700::DataCellTypeParam t = buftest::type_record(k7700::DT_ORBIT);
    t.params.orbit.samples = samples;
    return t;
}

// A 1/3-octave spectrum with a weighting (0 none, 1 A ... 4 D).
inline k7700::DataCellTypeParam octave_type(int weighting = 0)
{
    k7700::DataCellTypeParam t = buftest::type_record(k7700::DT_OCTAVE_SPECTRUM);
    t.params.octave.octResolution = static_cast<k7700::OctResolutions>(1);
    t.params.octave.octWeighting = static_cast<k7700::OctWeightings>(weighting);
    return t;
}

// A frequency response of 400 lines up to 1000 Hz (2560 samples a second),
// averaged over 32 blocks.
inline k7700::DataCellTypeParam fresp_type()
{
    k7700::DataCellTypeParam t = buftest::type_record(k7700::DT_FRESP);
    t.params.fresp.lines = 400;
    t.params.fresp.fmax = 1000.0f;
    t.params.fresp.channel = 0;
    t.params.fresp.channel2 = 1;
    t.params.fresp.avgnum = 32;
    t.params.fresp.frespResult = k7700::FRESP_RESULT_H1;
    return t;
}

// The resonator of fill_resonance: 250 Hz, pole radius 0.97.
constexpr double kResonanceHz = 250.0;
constexpr double kResonancePole = 0.97;

// Runs the processor of the buffer's type over one or two channels (with
// optional pulse marks) until it hands over its reading.
inline void run_processor(k7700::DataBuffer& buffer, const std::vector<double>& a,
                          const std::vector<double>* b = nullptr, const std::vector<uint8_t>* marks = nullptr)
{
    SignalAnalysis::CellSettings cell = cell_settings_of(buffer.item.typeParam);
    // Two probes are mounted at the angles of the buffer's sensors.
    if (buffer.sensors.sensors.size() >= 2) {
        cell.angleA = buffer.sensors.sensors[0].GetAngle();
        cell.angleB = buffer.sensors.sensors[1].GetAngle();
    }
    auto processor = SignalAnalysis::CreateProcessor(cell);
    ASSERT_NE(processor, nullptr);
    k7700::BufferOutput output(buffer, [] { return buftest::at(5); });
    ASSERT_TRUE(processor->Init(&output));
    processor->StartReading();
    if (b == nullptr) {
        processor->ProcessBlock(a.data(), marks ? marks->data() : nullptr, static_cast<int>(a.size()));
    } else {
        for (size_t i = 0; i < a.size() && i < b->size(); ++i)
            processor->ProcessPair(a[i], (*b)[i], marks ? (*marks)[i] : uint8_t{0});
    }
    processor->Poll();
    ASSERT_GE(output.Readings(), 1u);
}

// A sine of amplitude `amplitude` at `frequency` Hz, n samples at `rate`.
inline std::vector<double> tone(double amplitude, double frequency, double rate, size_t n, double phase = 0.0)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate + phase);
    return x;
}

// The generated signals of the graph tests, each through the processor of
// the buffer's type into the buffer.

// A tone of `amplitude` at `frequency` Hz.
inline void fill_tone(k7700::DataBuffer& buffer, double amplitude, double frequency, size_t n)
{
    const SignalAnalysis::CellSettings cell = cell_settings_of(buffer.item.typeParam);
    run_processor(buffer, tone(amplitude, frequency, cell.sampleRate, n));
}

// A tone of `level` at `frequency` Hz through the octave filter bank and
// the octave processor of the buffer's type, as the engine runs them: the
// bank takes blocks of samples, the processor reads the bank after each.
inline void fill_octave_tone(k7700::DataBuffer& buffer, double level, double frequency)
{
    ::SetCoefDirectory(dsptest::shipped_coef_dir());
    const SignalAnalysis::CellSettings cell = cell_settings_of(buffer.item.typeParam);
    constexpr int kBlock = 8192;
    std::vector<double> block(kBlock, 0.0);
    SignalAnalysis::OctaveFilterBank bank;
    ASSERT_TRUE(bank.Init(block.data(), kBlock, SignalAnalysis::octave_bank_settings(cell)));
    std::unique_ptr<SignalAnalysis::OctaveBankProcessor> processor(
        dynamic_cast<SignalAnalysis::OctaveBankProcessor*>(SignalAnalysis::CreateProcessor(cell).release()));
    ASSERT_NE(processor, nullptr);
    processor->SetOctaveBank(&bank);
    k7700::BufferOutput output(buffer, [] { return buftest::at(5); });
    ASSERT_TRUE(processor->Init(&output));
    long long t = 0;
    for (int b = 0; b < 24 && output.Readings() == 0; ++b) {
        if (b == 4)
            processor->StartReading();
        for (double& x : block)
            x = level * std::sin(2.0 * M_PI * frequency * static_cast<double>(t++) / cell.sampleRate);
        bank.Process();
        if (b >= 4) {
            processor->ProcessSample(0.0, 0);
            processor->Poll();
        }
    }
    ::SetCoefDirectory(L"");
    ASSERT_GE(output.Readings(), 1u);
}

// White noise as the input and the noise through the resonator
// y[n] = x[n] + 2 r cos(w0) y[n-1] - r^2 y[n-2] as the output, with output
// noise of sigma `noise` the input does not see: 32 blocks through the
// frequency-response processor.
// With `swapped` the channels trade places, so the response measured is the
// inverse one (its phase negated).
inline void fill_resonance(k7700::DataBuffer& buffer, double noise, bool swapped = false)
{
    const SignalAnalysis::CellSettings cell = cell_settings_of(buffer.item.typeParam);
    constexpr size_t n = 32 * 1024;
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> x(n), y(n);
    const double a1 = 2.0 * kResonancePole * std::cos(2.0 * M_PI * kResonanceHz / cell.sampleRate);
    double y1 = 0.0, y2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        x[i] = normal(random);
        const double out = x[i] + a1 * y1 - kResonancePole * kResonancePole * y2;
        y2 = y1;
        y1 = out;
        y[i] = out + noise * normal(random);
    }
    if (swapped)
        run_processor(buffer, y, &x);
    else
        run_processor(buffer, x, &y);
}

// Fifteen harmonics of 50 Hz: a cepstrum peaks at one period, 20 ms.
inline void fill_harmonic_family(k7700::DataBuffer& buffer)
{
    const SignalAnalysis::CellSettings cell = cell_settings_of(buffer.item.typeParam);
    std::vector<double> x(16384, 0.0);
    for (int k = 1; k <= 15; ++k) {
        const std::vector<double> h = tone(1.0, 50.0 * k, cell.sampleRate, x.size(), 0.3 * k);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += h[i];
    }
    run_processor(buffer, x);
}

// A run-up of n samples: a shaft speeding up from 0.4 % to 1.2 % of a turn
// a sample, a vibration of 1.5 at the running speed and a pulse mark each
// turn.
inline std::vector<uint8_t> fill_runup(k7700::DataBuffer& buffer, int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    std::vector<uint8_t> marks(static_cast<size_t>(n), 0);
    double turns = 0.0;
    for (int i = 0; i < n; ++i) {
        const double before = turns;
        turns += 0.004 + 0.008 * i / n;
        if (std::floor(turns) > std::floor(before))
            marks[size_t(i)] = 1;
        x[size_t(i)] = 1.5 * std::sin(2.0 * M_PI * turns);
    }
    run_processor(buffer, x, nullptr, &marks);
    return marks;
}

// Two probe sensors mounted at the angles a and b (degrees).
inline void set_probe_angles(k7700::DataBuffer& buffer, float a, float b)
{
    buffer.sensors.sensors.resize(2, k7700::Sensor::Default());
    buffer.sensors.sensors[0].angle = a;
    buffer.sensors.sensors[1].angle = b;
}

// An elliptic orbit of n samples, X = 3 cos and Y = 1.5 sin at 4 turns a
// record, seen by probes at angles a and b (each reads -(X sin + Y cos) of
// its angle, as the probe conversion expects), a pulse mark every turn.
inline void fill_ellipse(k7700::DataBuffer& buffer, int n, float a, float b)
{
    set_probe_angles(buffer, a, b);
    std::vector<double> pa(static_cast<size_t>(n)), pb(static_cast<size_t>(n));
    std::vector<uint8_t> marks(static_cast<size_t>(n), 0);
    const double ra = a * M_PI / 180.0, rb = b * M_PI / 180.0;
    for (int i = 0; i < n; ++i) {
        const double phase = 2.0 * M_PI * 4.0 * i / n;
        const double x = 3.0 * std::cos(phase), y = 1.5 * std::sin(phase);
        pa[size_t(i)] = -(x * std::sin(ra) + y * std::cos(ra));
        pb[size_t(i)] = -(x * std::sin(rb) + y * std::cos(rb));
        marks[size_t(i)] = i % (n / 4) == 0 ? 1 : 0;
    }
    run_processor(buffer, pa, &pb, &marks);
}

// Spectra of a tone at `frequency` Hz, `count` records one every 10 s from
// at(100), the machine slowing from 30 Hz by 2 Hz a record, the level
// rising by a twelfth each: stored in `folder`, the buffer's file opened
// over them.
inline void store_tone_records(k7700::DataBuffer& buffer, const std::wstring& folder, int count,
                               double frequency)
{
    for (int i = 0; i < count; ++i) {
        fill_tone(buffer, 2.0 * (1.0 + i / 12.0), frequency, 8192);
        buffer.header.speed = 30.0 - 2.0 * i;
        ASSERT_TRUE(buffer.Save(folder, buftest::at(100 + 10 * i), L""));
    }
    ASSERT_TRUE(buffer.Open(folder, L""));
}

// A density of a DC measurement: the values through the density processor
// over a DC processor, one value a cycle, into the buffer's histogram.
inline void fill_density(k7700::DataBuffer& buffer, const std::vector<double>& values)
{
    SignalAnalysis::CellSettings cell = cell_settings_of(buffer.item.typeParam);
    cell.sampleRate = 1.0;
    cell.densitySeconds = static_cast<double>(values.size());
    double dc = 0.0;
    uint8_t fresh = 0;
    SignalAnalysis::DataProcessorDensity processor(cell);
    processor.SetInnerFactory(
        [&](const SignalAnalysis::CellSettings& inner,
            SignalAnalysis::ProcessorOutput* out) -> std::unique_ptr<SignalAnalysis::DataProcessor> {
            auto source = std::make_unique<SignalAnalysis::DataProcessorDc>(inner);
            source->SetDcSource(&dc, &fresh);
            if (!source->Init(out))
                return nullptr;
            return source;
        });
    k7700::BufferOutput output(buffer, [] { return buftest::at(5); });
    ASSERT_TRUE(processor.Init(&output));
    processor.StartReading();
    for (double v : values) {
        dc = v;
        fresh = 1;
        processor.ProcessSample(0.0, 0);
        processor.Poll();
    }
    ASSERT_GE(output.Readings(), 1u);
}

// n values of a sine of amplitude 3 about `offset`.
inline std::vector<double> sine_values(int n, double offset = 0.0)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        v[size_t(k)] = offset + 3.0 * std::sin(2.0 * M_PI * (k + 0.5) / n);
    return v;
}

// The tacho pen in a colour of its own while it lives (the default skin
// gives the orbit arrow the same orange), the skin's pen back afterwards.
struct TachoPenOfItsOwn {
    static constexpr COLORREF kColour = RGB(1, 254, 2);
    TachoPenOfItsOwn() { Make(kColour); }
    ~TachoPenOfItsOwn() { Make(theme().graph.tacho); }
    static void Make(COLORREF colour)
    {
        theme().graph.tachoPen.DeleteObject();
        theme().graph.tachoPen.CreatePen(PS_SOLID, 1, colour);
    }
};

// The orbit arrow's pen and brush in two colours of their own while it
// lives (the start point is drawn with both), the skin's afterwards.
struct OrbitArrowInkOfItsOwn {
    static constexpr COLORREF kPen = RGB(250, 3, 251);
    static constexpr COLORREF kBrush = RGB(3, 251, 250);
    OrbitArrowInkOfItsOwn() { Make(kPen, kBrush); }
    ~OrbitArrowInkOfItsOwn() { Make(theme().graph.orbitArrow, theme().graph.orbitArrow); }
    static void Make(COLORREF pen, COLORREF brush)
    {
        GraphColours& g = theme().graph;
        LOGPEN skin{};
        g.orbitArrowPen.GetLogPen(&skin);
        g.orbitArrowPen.DeleteObject();
        g.orbitArrowPen.CreatePen(static_cast<int>(skin.lopnStyle), skin.lopnWidth.x, pen);
        g.orbitArrowBrush.DeleteObject();
        g.orbitArrowBrush.CreateSolidBrush(brush);
    }
};

// The direction arrow of an orbit drawn with OrbitArrowInkOfItsOwn, its
// start point at the pixel `start` inside `plot`: a stroke of the plot's
// arrow size leaving the start within 30 degrees of the direction of
// motion (a pixel direction), ending in two barbs, one either side of it;
// nothing behind the start; the brush only inside the start point's
// marker, so no filled head.
inline void expect_orbit_arrow(const QImage& image, const RECT& plot, POINT start, double motionX,
                               double motionY)
{
    std::vector<POINT> ink;
    int brushOutside = 0;
    for (int y = plot.top; y < plot.bottom; ++y)
        for (int x = plot.left; x < plot.right; ++x) {
            const COLORREF c = uitest::pixel_of(image, x, y);
            if (c == OrbitArrowInkOfItsOwn::kPen)
                ink.push_back(POINT{x, y});
            else if (c == OrbitArrowInkOfItsOwn::kBrush && std::hypot(x - start.x, y - start.y) > 4.0)
                ++brushOutside;
        }
    EXPECT_EQ(brushOutside, 0) << "pixels of a filled head";
    ASSERT_FALSE(ink.empty());
    POINT tip = start;
    for (const POINT& p : ink)
        if (std::hypot(p.x - start.x, p.y - start.y) > std::hypot(tip.x - start.x, tip.y - start.y))
            tip = p;
    const double length = std::hypot(tip.x - start.x, tip.y - start.y);
    EXPECT_NEAR(length, GetPlotMetrics().arrowSize, 2.0);
    ASSERT_GT(length, 0.0);
    const double ux = (tip.x - start.x) / length, uy = (tip.y - start.y) / length;
    EXPECT_GT(ux * motionX + uy * motionY, std::cos(30.0 * M_PI / 180.0) * std::hypot(motionX, motionY))
        << "arrow towards " << ux << "," << uy;
    const auto inkNear = [&](double x, double y) {
        for (const POINT& p : ink)
            if (std::abs(p.x - x) <= 1.5 && std::abs(p.y - y) <= 1.5)
                return true;
        return false;
    };
    for (double f : {0.3, 0.5, 0.7})
        EXPECT_TRUE(inkNear(start.x + f * (tip.x - start.x), start.y + f * (tip.y - start.y)))
            << "no stroke at " << f << " of the arrow";
    double left = 0.0, right = 0.0, behind = 0.0;
    for (const POINT& p : ink) {
        const double along = (p.x - start.x) * ux + (p.y - start.y) * uy;
        const double across = (p.y - start.y) * ux - (p.x - start.x) * uy;
        behind = std::min(behind, along);
        if (along >= 0.6 * length) {
            left = std::min(left, across);
            right = std::max(right, across);
        }
    }
    EXPECT_LE(left, -3.0);
    EXPECT_GE(right, 3.0);
    // (The start point's ring reaches a few pixels behind it.)
    EXPECT_GE(behind, -5.0);
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

template <class Graph> struct ProcessorScene {
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;

    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer;
    Graph graph;

    explicit ProcessorScene(const k7700::DataCellTypeParam& type) : buffer(buftest::make_buffer(type)) {}
    k7700::MeasParams& Params() { return buffer->item.measParams; }
    k7700::ViewRange& Window() { return buffer->viewState; }
    // Creates the graph over the buffer and shows it.
    void Show()
    {
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, kWidth, kHeight}, 0);
    }
    // A settings change: the view is made anew and the graph drawn again.
    void Redraw()
    {
        {
            std::lock_guard guard(buffer->GetLock());
            buffer->changed = 1;
            graph.BuildHeader();
            graph.CreateView();
        }
        graph.RedrawLocked();
    }
    QImage Picture() { return env.Screen().copy(0, 0, kWidth, kHeight); }
    // The pixels of a colour, within `area` when given.
    Box Find(COLORREF colour, const RECT* area = nullptr)
    {
        const QImage image = Picture();
        const RECT r = area ? *area : RECT{0, 0, kWidth, kHeight};
        Box box;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (uitest::pixel_of(image, x, y) == colour) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }
    // The columns of `area` that hold a pixel of the colour.
    std::vector<int> Columns(COLORREF colour, const RECT& area)
    {
        const QImage image = Picture();
        std::vector<int> columns;
        for (int x = area.left; x < area.right; ++x)
            for (int y = area.top; y < area.bottom; ++y)
                if (uitest::pixel_of(image, x, y) == colour) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
    // The topmost pixel of a colour in column x (-1 when none).
    int TopOf(COLORREF colour, int x, const QImage& image)
    {
        for (int y = 0; y < kHeight; ++y)
            if (uitest::pixel_of(image, x, y) == colour)
                return y;
        return -1;
    }
    // The graph's part of the screen, written with KR7_GRAPH_PNG; the texts
    // of the whole screen are checked whether it is written or not.
    void SavePng(const std::string& name)
    {
        uitest::check_screenshot(env.Screen(), name);
        if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
            Picture().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
};

} // namespace graphtest
