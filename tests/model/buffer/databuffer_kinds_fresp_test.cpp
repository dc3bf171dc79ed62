/*
 * Exercises the frequency response buffers from raw complex values to what a pane shows. The
 * display tests make a buffer with chosen sensors, call BuildSignals and then
 * ApplyDisplaySettings, write into the source signals and pull the result with Update(0) on a
 * view. Others check which signals a view mode lists and how the time blocks are sized. The last
 * test sends a simulated system through the FFT and the per-line averager and compares the
 * buffer's output with stored reference estimates.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>

#include "dsp/averagers.h"
#include "dsp/fft.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/fixtures.h"

namespace k7700
{
namespace
{

using buftest::item_of;
using buftest::type_record;

constexpr double kTwoPi = 6.283185307179586;

DataCellTypeParam fresp_record(FrespResult kind, uint32_t lines = 400, float fmax = 1000.0f)
{
    DataCellTypeParam t = type_record(DT_FRESP);
    t.params.fresp.lines = lines;
    t.params.fresp.fmax = fmax;
    t.params.fresp.frespResult = kind;
    return t;
}

// The view goes into the item before Create, the sensors only into the finished buffer, so
// BuildSignals has to run after this to use them. The caller owns the result.
template <class Kind>
std::unique_ptr<Kind> make_fresp(FrespResult kind, std::vector<Sensor> sensors, FrespView view = {})
{
    MeasItem item = item_of(fresp_record(kind));
    item.frespView = view;
    std::unique_ptr<Kind> b(dynamic_cast<Kind*>(DataBuffer::Create(&item, nullptr)));
    EXPECT_NE(b, nullptr);
    b->sensors.sensors = std::move(sensors);
    return b;
}

const Sensor hammer(false, 2.25f, units::N);
const Sensor accelerometer(true, 100.0f, units::gAcc);

// A force against a vibration sensor of any of the related quantities is an
// impact pair; a force against a force, or a vibration against a
// temperature, is none.
TEST(FrespBuffer, AForceAndAnyVibrationSensorMakeAnImpactPair)
{
    const Sensor velocity(true, 4.0f, units::m_s), displacement(false, 8.0f, units::m);
    // Pairing goes by the measured quantity and holds in either order. A null sensor yields no
    // pair.
    const struct {
        const char* name;
        const Sensor* a;
        const Sensor* b;
        bool pair;
    } cases[] = {
        {"hammer, accelerometer", &hammer, &accelerometer, true},
        {"velocity, hammer", &velocity, &hammer, true},
        {"hammer, displacement", &hammer, &displacement, true},
        {"two hammers", &hammer, &hammer, false},
        {"two accelerometers", &accelerometer, &velocity, false},
        {"one missing", &hammer, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataBufferFresp::IsImpactPair(c.a, c.b), c.pair);
    }
}

// One unit per quantity: force, acceleration, velocity, displacement. Acceleration is shown in
// m/s² while the accelerometer measures in g, which brings the factor 9.80665 into the expected
// ratios.
FrespDisplaySettings display_settings()
{
    FrespDisplaySettings s;
    s.units[0] = units::N;
    s.units[1] = units::m_s2;
    s.units[2] = units::m_s;
    s.units[3] = units::m;
    return s;
}

TEST(FrespBuffer, ImpactSensorsLetTheKindChooseTheDisplayedRatio)
{
    // Line 2 of a measured 1 g/N (hammer first) or 1 N/g, at 2·step Hz.
    struct Case {
        const char* name;
        // The first sensor is the excitation: the stored ratio is the second sensor's quantity
        // over the first one's.
        std::vector<Sensor> sensors;
        // Kind 2 shows velocity over force, so 1 g/N becomes 9.80665 m/s² per N, divided by w.
        // Kind 4 shows force over acceleration, the reciprocal of the stored ratio. Kind 1 shows
        // acceleration over force, which needs the reciprocal once the accelerometer comes first.
        int32_t kind;
        double (*line2)(double w); // w = 2π·f of line 2
        bool inverted;
    } cases[] = {
        {"velocity_over_force", {hammer, accelerometer}, 2, [](double w) { return 9.80665 / w; }, false},
        {"force_over_acceleration", {hammer, accelerometer}, 4, [](double) { return 1.0 / 9.80665; }, true},
        {"force_over_acceleration_shown_inverted",
         {accelerometer, hammer},
         1,
         [](double) { return 9.80665; },
         true},
        {"two_accelerometers_ignore_the_kind",
         {accelerometer, accelerometer},
         2,
         [](double) { return 1.0; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = make_fresp<DataBufferFrf>(FRESP_RESULT_H1, c.sensors, FrespView{0, c.kind, 0, 0});
        // The expected value comes from the case name: a name containing "two" stands for no
        // impact pair, so renaming or adding a case can change what is checked here.
        EXPECT_EQ(b->HasImpactSensors(), std::string(c.name).find("two") == std::string::npos);
        b->BuildSignals(false);
        b->ApplyDisplaySettings(display_settings());
        // Taken from a record with the same default lines and range as the one in make_fresp, so
        // the two steps must agree.
        const double step = fresp_record(FRESP_RESULT_H1).GetDeltaX();
        ASSERT_GT(step, 0.0);
        EXPECT_DOUBLE_EQ(b->re.GetAbscissa()->step, step);
        EXPECT_EQ(b->re.GetAbscissa()->name, L"f");
        b->re.WriteValues(0) = {1.0, 0.0, 0.0};
        b->im.WriteValues(0) = {0.0, 1.0, 1.0};
        const std::vector<double>& a = b->GetAmplView()->Update(0).FindValues(0);
        ASSERT_EQ(a.size(), 3u);
        EXPECT_NEAR(a[2], c.line2(kTwoPi * 2.0 * step), 1e-12);
        EXPECT_EQ(b->responseView.IsInverted(), c.inverted);
        // The cartesian view agrees with amplitude and phase views.
        const double p = b->GetPhaseView()->Update(0).FindValues(0)[2];
        EXPECT_NEAR(b->GetReView()->Update(0).FindValues(0)[2], a[2] * std::cos(p * kTwoPi / 360.0), 1e-12);
        EXPECT_NEAR(b->GetImView()->Update(0).FindValues(0)[2], a[2] * std::sin(p * kTwoPi / 360.0), 1e-12);
    }
}

TEST(FrespBuffer, DisplayInDecibelsAndDetection)
{
    auto b = make_fresp<DataBufferFrf>(FRESP_RESULT_H1, {hammer, accelerometer}, FrespView{0, 0, 2, 1});
    b->BuildSignals(false);
    b->ApplyDisplaySettings(display_settings());
    b->re.WriteValues(0) = {10.0};
    b->im.WriteValues(0) = {0.0};
    // Kind 0 keeps the measured g/N: 20·log10(10) = 20 dB, without the factor 9.80665, although
    // the settings ask for m/s².
    EXPECT_NEAR(b->GetAmplView()->Update(0).FindValues(0)[0], 20.0, 1e-12); // dB of 10 g/N
    EXPECT_TRUE(b->GetAmplDisplay()->dB);
    // The excitation spectrum in peak detection, in dB against the 0 dB
    // value of its unit.
    b->ain.WriteValues(0) = {3.0};
    const double ref = units::N.GetScale();
    // The stored spectrum is RMS, so 3 becomes 3·√2, about 4.243, before the logarithm. The ratio
    // above takes no such factor, as it would cancel between output and input.
    EXPECT_NEAR(b->GetAinView()->Update(0).FindValues(0)[0], 20.0 * std::log10(3.0 * std::sqrt(2.0) / ref),
                1e-9);
}

// The phase pane reads the phase view alone. A record loaded after it was
// shown writes new Re and Im values (as ReadRecord does), and the pane shows
// that record's phases, in either phase range, not the earlier ones.
TEST(FrespBuffer, ThePhaseViewShowsEachNewRecordWhenReadAlone)
{
    for (const bool range360 : {false, true}) {
        SCOPED_TRACE(range360);
        auto b = make_fresp<DataBufferFrf>(FRESP_RESULT_H1, {hammer, accelerometer});
        b->BuildSignals(false);
        FrespDisplaySettings settings = display_settings();
        settings.phase360 = range360;
        b->ApplyDisplaySettings(settings);
        // No call tells the views about a new record; Update has to notice it from these writes
        // alone.
        auto record = [&b](double re, double im) {
            b->re.ResizeValues(1, 0)[0] = re;
            b->im.ResizeValues(1, 0)[0] = im;
            b->coh.ResizeValues(1, 0)[0] = 1.0;
        };
        record(0.0, 1.0);
        EXPECT_NEAR(b->GetPhaseView()->Update(0).FindValues(0)[0], 90.0, 1e-12);
        // 0 − 1i lies at −90°, or 270° in the full-circle range. A stale result would still read
        // 90°.
        record(0.0, -1.0);
        EXPECT_NEAR(b->GetPhaseView()->Update(0).FindValues(0)[0], range360 ? 270.0 : -90.0, 1e-12);
    }
}

TEST(FrespBuffer, ViewModesChooseTheDisplaySignals)
{
    auto frf = make_fresp<DataBufferFrf>(FRESP_RESULT_H1, {hammer, accelerometer});
    auto pas = make_fresp<DataBufferPas>(FRESP_RESULT_PAS, {hammer, accelerometer});
    // One vector serves all the calls, so each call must replace its contents and not append. The
    // comparisons go by address and order.
    std::vector<Signal*> out;
    frf->item.frespView.viewMode = 6;
    frf->GetDisplaySignals(out);
    EXPECT_EQ(out, (std::vector<Signal*>{&frf->tin, &frf->tout}));
    frf->item.frespView.viewMode = 7;
    frf->GetDisplaySignals(out);
    EXPECT_EQ(out,
              (std::vector<Signal*>{&frf->excitationDisplay.output, &frf->responseSpectrumDisplay.output}));
    pas->item.frespView.viewMode = 7;
    pas->GetDisplaySignals(out);
    // The second signal is the buffer's own amplitude display, because this kind keeps no separate
    // response spectrum.
    EXPECT_EQ(out, (std::vector<Signal*>{&pas->excitationDisplay.output, &pas->amplDisplay.output}));
    frf->item.frespView.viewMode = 2;
    frf->GetDisplaySignals(out);
    EXPECT_EQ(out, (std::vector<Signal*>{&frf->cartesian.output1, &frf->cartesian.output2,
                                         &frf->amplDisplay.output, &frf->phaseView.output, &frf->coh}));
    // The view mode is still 2, yet this list holds Re, Im and the amplitude and phase computed
    // from them in place of the display outputs.
    frf->GetSignals(out);
    EXPECT_EQ(out, (std::vector<Signal*>{&frf->re, &frf->im, &frf->amplPhase.output1, &frf->amplPhase.output2,
                                         &frf->coh}));
    EXPECT_EQ(frf->GetBorderSignal(), &frf->amplPhase.output1);
    EXPECT_EQ(frf->GetAmplView()->GetName(), L"A");
}

TEST(FrespBuffer, PhaseAssignedSpectrumHasNoResponseSpectrumOfItsOwn)
{
    auto pas = make_fresp<DataBufferPas>(FRESP_RESULT_PAS, {hammer, accelerometer});
    // Filled first, so that the null below cannot be put down to a buffer without values.
    pas->ain.WriteValues(0) = {1.0, 2.0};
    EXPECT_EQ(pas->GetAoutValues(0), nullptr);
    EXPECT_EQ(pas->GetAoutSignal(), &pas->ain);
    EXPECT_EQ(pas->GetAmplNode()->GetName(), L"Aout");
    pas->BuildSignals(false);
    FrespDisplaySettings settings = display_settings();
    settings.phase360 = true;
    pas->ApplyDisplaySettings(settings);
    // The response spectrum shows the response sensor's unit in RMS.
    EXPECT_TRUE(pas->GetAmplView()->GetUnit()->GetUnit() == units::gAcc);
    // 0 − 2i has amplitude 2 and phase −90°, shown as 270° with phase360 set. The amplitude stays
    // 2, not 2·√2, because the display is in RMS.
    pas->re.WriteValues(0) = {0.0};
    pas->im.WriteValues(0) = {-2.0};
    EXPECT_NEAR(pas->GetPhaseView()->Update(0).FindValues(0)[0], 270.0, 1e-12);
    EXPECT_NEAR(pas->GetAmplView()->Update(0).FindValues(0)[0], 2.0, 1e-12);
}

TEST(FrespBuffer, OneSensorGivesANoUnitResponse)
{
    auto b = make_fresp<DataBufferFrf>(FRESP_RESULT_H1, {hammer});
    EXPECT_FALSE(b->HasImpactSensors());
    // Without a second sensor the ratio has no output unit, but its input unit is still the
    // hammer's. Im must carry the same unit as Re, since both form one complex value.
    b->BuildSignals(true);
    EXPECT_TRUE(b->re.GetUnit()->GetOutputUnit().IsNone());
    EXPECT_TRUE(b->re.GetUnit()->GetInputUnit() == units::N);
    EXPECT_TRUE(b->im.GetUnit()->Equals(*b->re.GetUnit()));
    EXPECT_TRUE(b->phaseView.leadSign);
}

TEST(FrespBuffer, TimeSignalsAreSizedFromTheResponse)
{
    auto b = make_fresp<DataBufferFrf>(FRESP_RESULT_H1, {hammer, accelerometer});
    // PrepareTimeSignals takes its sizes from re, so re must be sized first. 401 values are 400
    // lines plus the one at 0 Hz, and 400 · 2.56 = 1024 samples.
    b->re.ResizeValues(401, 0);
    b->PrepareTimeSignals();
    EXPECT_EQ(b->tin.FindValues(0).size(), 1024u); // 400 lines: blocks of 1024
    EXPECT_EQ(b->tout.FindValues(0).size(), 1024u);
    EXPECT_EQ(b->ain.FindValues(0).size(), 401u);
    EXPECT_EQ(b->aout.FindValues(0).size(), 401u);
    std::vector<const double*> views;
    // The list keeps its three slots; those without data are null, not left out.
    b->GetSignalViews(views);
    EXPECT_EQ(views, (std::vector<const double*>{b->re.GetData(0), nullptr, nullptr}));
}

// xorshift64 noise in [-1, 1), as tools/frf_reference.py makes it.
std::vector<double> noise(uint64_t x, size_t n)
{
    std::vector<double> out(n);
    for (double& v : out) {
        // The order and widths of the shifts decide the sequence, so they have to match the
        // script. A seed of zero would keep x at zero for good.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The top 53 bits fit a double exactly. Scaling gives [0, 1) and then [-1, 1): a shifted
        // value of 2^52 becomes 0.5 and then 0.
        v = static_cast<double>(x >> 11) * 0x1.0p-53 * 2.0 - 1.0;
    }
    return out;
}

// A known linear system (a 2nd-order low-pass applied to noise, with noise
// added at its output): the transfer function and coherence from the
// per-line averager, read back through the buffer's network, agree with the
// scipy estimates of the same signals.
TEST(FrespBuffer, TransferFunctionOfAKnownSystemMatchesTheReference)
{
    std::ifstream in(kr7test::fixture("buffer/frf_reference.json"));
    Json::Value ref;
    in >> ref;
    const size_t n = ref["samples"].asUInt();
    const int seg = ref["nperseg"].asInt();
    const std::vector<double> x = noise(ref["seed_input"].asUInt64(), n);
    const std::vector<double> extra = noise(ref["seed_noise"].asUInt64(), n);
    std::vector<double> y(n);
    const Json::Value& b = ref["b"];
    const Json::Value& a = ref["a"];
    // The difference equation starts from rest: at i = 0 only b[0] counts, at i = 1 the terms with
    // k = 1 join. a[0] is not read, so the coefficients must be scaled to a[0] = 1.
    for (size_t i = 0; i < n; ++i) {
        double v = b[0].asDouble() * x[i];
        for (Json::ArrayIndex k = 1; k < 3; ++k)
            if (i >= k)
                v += b[k].asDouble() * x[i - k] - a[k].asDouble() * y[i - k];
        y[i] = v;
    }
    // This needs its own loop: noise added to y[i] in the loop above would feed back through y[i -
    // k] and become part of the system.
    for (size_t i = 0; i < n; ++i)
        y[i] += ref["noise_gain"].asDouble() * extra[i];

    const int lines = seg / 2 + 1;
    // Segments overlap by half. For n = 1024 and seg = 256 that is 768 / 128 + 1 = 7, the last one
    // covering samples 768 to 1023. n must be at least seg, as the subtraction is unsigned.
    const uint32_t segments = static_cast<uint32_t>((n - seg) / (seg / 2) + 1);
    std::vector<SignalAnalysis::TransferAverager> avg(lines);
    for (auto& t : avg)
        t.Init(segments);
    std::vector<double> h(lines), ph(lines), coh(lines);
    SignalAnalysis::Fft fft;
    // The spectra hold a real and an imaginary part for each of the seg / 2 + 1 lines, hence seg +
    // 2 values.
    std::vector<double> wx(seg), wy(seg), sx(seg + 2), sy(seg + 2);
    for (uint32_t s = 0; s < segments; ++s) {
        for (int i = 0; i < seg; ++i) {
            // Dividing by seg and not seg - 1 makes the window periodic. Both signals get the same
            // window, so its scale cancels in the ratio.
            const double w = 0.5 - 0.5 * std::cos(kTwoPi * i / seg); // periodic Hann
            wx[i] = w * x[s * seg / 2 + i];
            wy[i] = w * y[s * seg / 2 + i];
        }
        ASSERT_TRUE(fft.Forward(wx.data(), sx.data(), seg));
        ASSERT_TRUE(fft.Forward(wy.data(), sy.data(), seg));
        for (int k = 0; k < lines; ++k) {
            const std::complex<double> X(sx[2 * k], sx[2 * k + 1]);
            const std::complex<double> Y(sy[2 * k], sy[2 * k + 1]);
            // Phases go in as degrees. h, ph and coh are overwritten with each segment, so after
            // the last one they hold the result over all segments.
            avg[k].Add(std::abs(X), std::arg(X) * 360.0 / kTwoPi, std::abs(Y), std::arg(Y) * 360.0 / kTwoPi,
                       h[k], ph[k], coh[k]);
        }
    }

    // The processor's part: Re, Im and coherence into the source nodes.
    auto buffer = make_fresp<DataBufferFrf>(FRESP_RESULT_H1, {hammer, accelerometer});
    buffer->BuildSignals(false);
    buffer->ApplyDisplaySettings(display_settings());
    std::vector<double>& re = buffer->re.WriteValues(0);
    std::vector<double>& im = buffer->im.WriteValues(0);
    re.resize(lines);
    im.resize(lines);
    for (int k = 0; k < lines; ++k) {
        // The averager gives amplitude and phase, but the buffer derives those itself from Re and
        // Im, so the result is first turned back into cartesian form.
        re[k] = h[k] * std::cos(ph[k] * kTwoPi / 360.0);
        im[k] = h[k] * std::sin(ph[k] * kTwoPi / 360.0);
    }
    buffer->coh.WriteValues(0) = coh;

    const std::vector<double>& ampl = buffer->GetAmplSignal()->Update(0).FindValues(0);
    const std::vector<double>& phase = buffer->GetPhaseSignal()->Update(0).FindValues(0);
    ASSERT_EQ(ampl.size(), static_cast<size_t>(lines));
    for (int k = 0; k < lines; ++k) {
        const std::complex<double> want(ref["re"][k].asDouble(), ref["im"][k].asDouble());
        // The absolute part serves lines where the reference is close to zero and the relative
        // bound would shrink to almost nothing.
        EXPECT_NEAR(ampl[k], std::abs(want), 1e-9 * std::abs(want) + 1e-12) << k;
        // ±180° are the same phase.
        EXPECT_NEAR(std::remainder(phase[k] - std::arg(want) * 360.0 / kTwoPi, 360.0), 0.0, 1e-6) << k;
        EXPECT_NEAR(buffer->GetCohValues(0)[k], ref["coh"][k].asDouble(), 1e-9) << k;
        // Where the output noise is small against the response, the
        // estimate is the system's own response.
        if (ref["coh"][k].asDouble() > 0.99) {
            // The 5 % leaves room for the scatter of an estimate from a finite number of noisy
            // segments. The tight bounds above compare two estimates of the same samples.
            EXPECT_NEAR(ampl[k], ref["exact_abs"][k].asDouble(), 0.05 * ref["exact_abs"][k].asDouble()) << k;
        }
    }
    // Amplitudes are not negative, so the largest one is also the largest magnitude and the two
    // must match exactly.
    EXPECT_EQ(buffer->GetAmplSignal()->GetCharacteristics(0)->GetMaxAbs(),
              *std::max_element(ampl.begin(), ampl.end()));
}

} // namespace
} // namespace k7700
