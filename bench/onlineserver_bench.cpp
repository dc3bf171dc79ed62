// The online servers under load: 100 concurrent clients on two ports (80
// fetching and acknowledging every packet, 20 sending bad headers, oversized
// id lists, garbage and cut-off requests, or hanging up after a fetch) while
// records are pushed into the queue for $KR7_ONLINE_STRESS_SECONDS seconds
// (default 30). Reports the records pushed and received, requests, failures
// of the well-behaved clients and the growth of the resident set.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "online/onlinequeue.h"
#include "online/onlineserver.h"
#include "tests/support/onlineload.h"

namespace
{

class NullListener : public IOnlineServerCmdsListener
{
  public:
    void OneReading(const std::vector<uint32_t>&) override {}
    void OneReadingAll() override {}
    void OneReadingButton(const std::vector<uint32_t>&) override {}
    void OneReadingButtonAll() override {}
    void AllReadings(bool, const std::vector<uint32_t>&, uint64_t) override {}
    void AllReadingsAll(bool, uint64_t) override {}
    bool IsAllReadings() override { return false; }
    void Button(uint32_t, const std::vector<uint32_t>&, uint64_t) override {}
    void ButtonAll(uint32_t, uint64_t) override {}
    uint32_t GetButton() override { return 0; }
    void SetSpeed(uint32_t, double) override {}
    void SorvuSerialized(std::vector<uint8_t>&) override {}
    void SorvuCopied(std::vector<uint8_t>&) override {}
    std::string SorvuText(uint32_t) override { return {}; }
    bool AppendActualRecord(uint32_t, std::vector<uint8_t>&) override { return false; }
};

void BM_OnlineServerStress(benchmark::State& state)
{
    const char* env = std::getenv("KR7_ONLINE_STRESS_SECONDS");
    const int seconds = env != nullptr ? std::atoi(env) : 30;
    for (auto _ : state) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("kr7_online_stress_" + std::to_string(::getpid()));
        kr7test::OnlineLoadResult r;
        {
            OnlineQueueSettings q;
            q.optimalPacket = 256 * 1024;
            OnlineQueue queue(false, dir.wstring(), q);
            NullListener listener;
            OnlineServerSettings s;
            s.listenAddress = "127.0.0.1";
            s.maxClients = 128;
            OnlineServer portA("0", listener, &queue, s), portB("0", listener, &queue, s);
            kr7test::OnlineLoadOptions options;
            options.duration = std::chrono::seconds(seconds);
            r = kr7test::RunOnlineLoad(queue, portA.Port(), portB.Port(), options);
        } // the servers and the queue end before their folder goes
        state.counters["seconds"] = r.seconds;
        state.counters["records_pushed"] = static_cast<double>(r.pushed);
        state.counters["records_lost"] = static_cast<double>(r.pushed - r.seen);
        state.counters["good_requests"] = static_cast<double>(r.goodRequests);
        state.counters["good_failures"] = static_cast<double>(r.goodFailures);
        state.counters["acks"] = static_cast<double>(r.acks);
        state.counters["requests_per_s"] = static_cast<double>(r.goodRequests) / r.seconds;
        state.counters["bad_connections"] = static_cast<double>(r.badRounds);
        state.counters["rss_growth_kB"] = static_cast<double>(r.rssPeakKb - r.rssBeforeKb);
        if (r.goodFailures != 0 || r.seen != r.pushed)
            state.SkipWithError("a well-behaved client lost a packet or an answer");
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}
BENCHMARK(BM_OnlineServerStress)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
