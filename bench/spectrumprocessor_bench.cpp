// The whole spectrum path of the spectrum processor against the bare
// pipeline written here with FFTW directly.
//
// Both take 8 channels × 30 s of white noise at 65536 S/s in 8192-point
// frames (3200 lines), hanning window, 50 % overlap, every frame averaged
// linearly. BM_ProcessorPath feeds DataProcessorSpec in blocks of 4096
// samples (window, transform, power, averaging, amplitude, phase) into the
// output the engine gives it: a spectrum buffer behind its processor output,
// which takes every frame's running average (its amplitude and phases
// formed when they are read). BM_BarePipeline is the
// physical limit: an FFTW_MEASURE r2c plan, one window multiply, |X|² and
// one running sum per frame. Its window multiply is the program's own
// (ippsMul_64f, the kernel the processor's window runs), and its power sum
// is built in the same copies as the processor's kernels (KR7_SIMD_CLONES:
// the plain one and the AVX2 one, picked at load time), so that on every
// machine both sides run the same instruction set. The argument is 0 for one thread doing all
// channels, 1 for one thread per channel. BM_ProcessorOverBare runs both
// (one thread) in pairs within each iteration. All channels read the same
// samples. The processors' transform plans are the program's
// (programplans.h: the plans kr7_plans stored, which scripts/bench makes
// before its rounds); the bare loop measures its plan (FFTW_MEASURE), which
// finds the same stored plan. BM_StoredOverPatientPlan runs the bare loop
// on that plan and on a plan the patient planner makes afresh, in pairs.

#include "bench/pairedruns.h"
#include "bench/programplans.h"
#include "dsp/fftwplans.h"
#include "dsp/ipp.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/simdclones.h"
#include "model/buffer/bufferoutput.h"
#include "model/buffer/databuffer_kinds.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kChannels = 8;
constexpr int kRate = 65536;
constexpr int kSeconds = 30;
constexpr int kFrame = 8192;
constexpr int kLines = 3200;
constexpr int kBlock = 4096;

// White noise, uniform on [−0.5, 0.5), from a 64-bit linear congruential
// generator; tools/spectrum_bench.py makes the same samples.
const std::vector<double>& noise()
{
    static const std::vector<double> x = [] {
        std::vector<double> v(size_t(kRate) * kSeconds);
        uint64_t state = 1;
        for (double& s : v) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            s = double(state >> 11) * 0x1p-53 - 0.5;
        }
        return v;
    }();
    return x;
}

// The output the engine gives a spectrum cell: a spectrum buffer of 3200
// lines behind the buffers' own processor output.
std::unique_ptr<k7700::DataBuffer> spectrum_buffer()
{
    k7700::MeasItem item;
    item.id = 1;
    item.typeParam.dataType = k7700::DT_SPEC;
    item.typeParam.params = k7700::default_params(k7700::DT_SPEC);
    item.typeParam.params.spec.lines = kLines;
    item.typeParam.params.spec.fmax = float(kRate) / 2.56f;
    return std::unique_ptr<k7700::DataBuffer>(k7700::DataBuffer::Create(&item, nullptr));
}

SignalAnalysis::CellSettings bench_cell()
{
    SignalAnalysis::CellSettings cell;
    cell.dataType = 4;
    cell.sampleRate = kRate;
    cell.lines = kLines;
    cell.valueCount = kLines + 1;
    cell.lineSpacing = double(kRate) / kFrame;
    cell.window = 0;
    cell.overlap = 50;
    cell.averages = 1000000; // every frame of the 30 s in one average
    return cell;
}

void run_processor(SignalAnalysis::DataProcessorSpec& p, const std::vector<double>& x)
{
    for (size_t i = 0; i < x.size(); i += kBlock)
        p.ProcessBlock(x.data() + i, nullptr, kBlock);
}

// Each channel's spectrum processor, started, writing into its buffer.
struct Channels {
    Channels()
    {
        for (int c = 0; c < kChannels; ++c) {
            buffers.push_back(spectrum_buffer());
            outputs.push_back(std::make_unique<k7700::BufferOutput>(*buffers.back()));
            procs.push_back(std::make_unique<SignalAnalysis::DataProcessorSpec>(bench_cell()));
            procs.back()->Init(outputs.back().get());
            procs.back()->StartReading();
        }
    }
    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers;
    std::vector<std::unique_ptr<k7700::BufferOutput>> outputs;
    std::vector<std::unique_ptr<SignalAnalysis::DataProcessorSpec>> procs;
};

void run_channels(int threaded, const std::function<void(int)>& channel)
{
    if (!threaded) {
        for (int c = 0; c < kChannels; ++c)
            channel(c);
        return;
    }
    std::vector<std::thread> threads;
    for (int c = 0; c < kChannels; ++c)
        threads.emplace_back(channel, c);
    for (auto& t : threads)
        t.join();
}

void BM_ProcessorPath(benchmark::State& state)
{
    const auto& x = noise();
    const int threaded = int(state.range(0));
    state.SetLabel(benchplans::use_program_plans());
    for (auto _ : state) {
        state.PauseTiming();
        const Channels channels;
        state.ResumeTiming();
        run_channels(threaded, [&](int c) { run_processor(*channels.procs[size_t(c)], x); });
    }
    state.counters["realtime"] = benchmark::Counter(double(kSeconds) * kChannels * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// The running sum of |X|² over the transform's lines, in the copies the
// processor's kernels have (dsp/simdclones.h).
KR7_SIMD_CLONES void add_powers(const fftw_complex* out, double* sum, int lines)
{
    for (int k = 0; k < lines; ++k)
        sum[k] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
}

// What `plan()` makes with the planner's wisdom set to `wisdom` alone (none
// when empty); the planner's own wisdom is put back after it, for every plan
// made later. Under the planner's lock.
template <class Plan> fftw_plan with_wisdom(const std::string& wisdom, Plan&& plan)
{
    char* own = fftw_export_wisdom_to_string();
    fftw_forget_wisdom();
    if (!wisdom.empty())
        fftw_import_wisdom_from_string(wisdom.c_str());
    fftw_plan made = plan();
    fftw_forget_wisdom();
    if (own != nullptr) {
        fftw_import_wisdom_from_string(own);
        std::free(own); // allocated by FFTW with malloc
    }
    return made;
}

// The wisdom of one patient plan of the transform made afresh (without the
// stored plans, without a time limit), made once: every channel's patient
// plan is that one. Under the planner's lock.
const std::string& patient_wisdom()
{
    static const std::string wisdom = [] {
        double* in = fftw_alloc_real(kFrame);
        fftw_complex* out = fftw_alloc_complex(kFrame / 2 + 1);
        std::string text;
        fftw_plan made = with_wisdom({}, [&] {
            fftw_plan p = fftw_plan_dft_r2c_1d(kFrame, in, out, FFTW_PATIENT);
            char* wisdom = fftw_export_wisdom_to_string();
            if (wisdom != nullptr) {
                text = wisdom;
                std::free(wisdom); // allocated by FFTW with malloc
            }
            return p;
        });
        if (made != nullptr)
            fftw_destroy_plan(made);
        fftw_free(in);
        fftw_free(out);
        return text;
    }();
    return wisdom;
}

// How the bare loop's plan is made: measured on its own arrays (it finds
// the stored plan of its transform, as FFTW's planner takes wisdom made with
// at least its patience), or patiently and afresh, without any wisdom.
enum class BarePlan { Measured, FreshPatient };

struct Bare {
    double* in = fftw_alloc_real(kFrame);
    fftw_complex* out = fftw_alloc_complex(kFrame / 2 + 1);
    std::vector<double> window = std::vector<double>(kFrame);
    std::vector<double> sum = std::vector<double>(kFrame / 2 + 1);
    fftw_plan plan = nullptr;
    explicit Bare(BarePlan how = BarePlan::Measured)
    {
        for (int i = 0; i < kFrame; ++i)
            window[size_t(i)] = 1.0 - std::cos(2 * M_PI * i / (kFrame - 1));
        std::lock_guard<std::mutex> lock(SignalAnalysis::fftw::planner_mutex());
        if (how == BarePlan::Measured) {
            plan = fftw_plan_dft_r2c_1d(kFrame, in, out, FFTW_MEASURE);
            return;
        }
        plan = with_wisdom(patient_wisdom(),
                           [&] { return fftw_plan_dft_r2c_1d(kFrame, in, out, FFTW_PATIENT); });
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    ~Bare()
    {
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
    void Run(const std::vector<double>& x)
    {
        for (size_t start = 0; start + kFrame <= x.size(); start += kFrame / 2) {
            ippsMul_64f(x.data() + start, window.data(), in, kFrame);
            fftw_execute(plan);
            add_powers(out, sum.data(), kFrame / 2 + 1);
        }
    }
};

void BM_BarePipeline(benchmark::State& state)
{
    benchplans::use_program_plans();
    const auto& x = noise();
    const int threaded = int(state.range(0));
    std::vector<std::unique_ptr<Bare>> bare;
    for (int c = 0; c < kChannels; ++c)
        bare.push_back(std::make_unique<Bare>());
    for (auto _ : state)
        run_channels(threaded, [&](int c) { bare[size_t(c)]->Run(x); });
    benchmark::DoNotOptimize(bare[0]->sum.data());
    state.counters["realtime"] = benchmark::Counter(double(kSeconds) * kChannels * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// One run of the bare loops over every channel, one thread, as a side of a
// pair (bench/pairedruns.h).
auto all_channels(const std::vector<std::unique_ptr<Bare>>& bare, const std::vector<double>& x)
{
    return [&bare, &x] {
        run_channels(0, [&](int c) { bare[size_t(c)]->Run(x); });
        return true;
    };
}

// The two paths in pairs within each iteration (bench/pairedruns.h), one
// thread, each pair's processors made before it.
void BM_ProcessorOverBare(benchmark::State& state)
{
    const auto& x = noise();
    state.SetLabel(benchplans::use_program_plans());
    std::vector<std::unique_ptr<Bare>> bare;
    for (int c = 0; c < kChannels; ++c)
        bare.push_back(std::make_unique<Bare>());
    std::unique_ptr<Channels> channels;
    benchpairs::run_in_pairs(
        state,
        [&] {
            channels.reset();
            channels = std::make_unique<Channels>();
        },
        [&] {
            run_channels(0, [&](int c) { run_processor(*channels->procs[size_t(c)], x); });
            return true;
        },
        all_channels(bare, x), "");
    benchmark::DoNotOptimize(bare[0]->sum.data());
}

// The bare loop on the stored plan against the same loop on a plan FFTW's
// patient planner makes afresh in this process (no wisdom, no time limit),
// in pairs within each iteration (bench/pairedruns.h), one thread, 8
// channels each, the same samples, arrays and window: the two differ in
// their plan alone.
void BM_StoredOverPatientPlan(benchmark::State& state)
{
    const auto& x = noise();
    state.SetLabel(benchplans::use_program_plans());
    std::vector<std::unique_ptr<Bare>> stored;
    std::vector<std::unique_ptr<Bare>> patient;
    for (int c = 0; c < kChannels; ++c) {
        stored.push_back(std::make_unique<Bare>(BarePlan::Measured));
        patient.push_back(std::make_unique<Bare>(BarePlan::FreshPatient));
    }
    benchpairs::run_in_pairs(
        state, [] {}, all_channels(stored, x), all_channels(patient, x), "");
    benchmark::DoNotOptimize(stored[0]->sum.data());
    benchmark::DoNotOptimize(patient[0]->sum.data());
}

} // namespace

BENCHMARK(BM_StoredOverPatientPlan)->Iterations(16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessorOverBare)->Iterations(16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessorPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePipeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
