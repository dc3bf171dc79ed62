#pragma once
// A load of many concurrent clients on two online server ports: well-behaved
// clients fetch and acknowledge every packet while others send bad headers,
// oversized id lists, garbage and cut-off requests, or fetch a packet and
// hang up. Shared by the server's test and its stress benchmark.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/onlinepacket.h"
#include "online/onlinequeue.h"
#include "tests/support/onlineclient.h"

namespace kr7test
{

struct OnlineLoadOptions {
    int goodClients = 80;
    int badClients = 20;
    // Records pushed; with a duration, pushing goes on until it has passed.
    uint32_t records = 2000;
    std::chrono::milliseconds duration{0};
    uint32_t recordSize = 300;
    // The producer waits while more than this is queued, as a measurement
    // would not, so that a long run measures the server and not the loss
    // of a full queue.
    uint64_t maxQueuedBytes = 4u << 20;
};

struct OnlineLoadResult {
    uint64_t pushed = 0;
    uint64_t seen = 0;         // distinct records the good clients received
    uint64_t goodRequests = 0; // requests of the good clients
    uint64_t goodFailures = 0; // requests of good clients left without an answer
    uint64_t acks = 0;         // acknowledgements answered
    uint64_t packets = 0;      // non-empty packets received
    uint64_t badRounds = 0;    // connections of the misbehaving clients
    long rssBeforeKb = 0;
    long rssPeakKb = 0;
    double seconds = 0;
};

// The resident set of this process, kB.
inline long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

inline OnlineLoadResult RunOnlineLoad(OnlineQueue& queue, uint16_t portA, uint16_t portB,
                                      const OnlineLoadOptions& options)
{
    using namespace online;
    OnlineLoadResult result;
    result.rssBeforeKb = ResidentKb();
    std::atomic<long> peak{result.rssBeforeKb};
    std::atomic<bool> producerDone{false}, goodDone{false};
    std::atomic<uint64_t> goodRequests{0}, goodFailures{0}, acks{0}, packets{0}, badRounds{0};
    std::mutex seenLock;
    std::vector<uint8_t> seen; // by sequence number

    const auto start = std::chrono::steady_clock::now();
    std::thread producer([&] {
        std::vector<uint8_t> record(options.recordSize, 0x5A);
        const uint32_t rest = options.recordSize - 4;
        for (uint32_t n = 0;; ++n) {
            const bool more = options.duration.count() > 0
                                  ? std::chrono::steady_clock::now() - start < options.duration
                                  : n < options.records;
            if (!more) {
                result.pushed = n;
                break;
            }
            for (int i = 0; i < 4; ++i) {
                record[i] = static_cast<uint8_t>(rest >> (8 * i));
                record[4 + i] = static_cast<uint8_t>(n >> (8 * i));
            }
            while (queue.TotalSize() > options.maxQueuedBytes)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            queue.Push(record);
            if (n % 64 == 0) {
                peak = std::max(peak.load(), ResidentKb());
                std::this_thread::yield();
            }
        }
        producerDone = true;
    });

    const auto good = [&](uint16_t port) {
        OnlineClient client(port);
        OnlineAnswer answer;
        for (;;) {
            const bool done = producerDone.load();
            ++goodRequests;
            if (!client.Request(answer, CMD_SEND) || answer.Status() != STATUS_OK) {
                ++goodFailures;
                return;
            }
            if (answer.data.empty()) {
                if (done)
                    return;
                std::this_thread::yield();
                continue;
            }
            ++packets;
            {
                std::lock_guard<std::mutex> lock(seenLock);
                for (std::size_t at = 0; at + 8 <= answer.data.size(); at += options.recordSize) {
                    const uint8_t* p = answer.data.data() + at + 4;
                    const uint32_t n = p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
                    if (seen.size() <= n)
                        seen.resize(n + 1);
                    seen[n] = 1;
                }
            }
            ++goodRequests;
            if (!client.Request(answer, CMD_ACK) || answer.Status() != STATUS_OK) {
                ++goodFailures;
                return;
            }
            ++acks;
        }
    };

    const auto bad = [&](uint16_t port, int which) {
        for (uint64_t round = which; !goodDone; ++round) {
            ++badRounds;
            try {
                OnlineClient client(port);
                OnlineAnswer answer;
                switch (round % 5) {
                case 0: { // a header without the signature
                    Header h = MakeRequest(CMD_PING);
                    h[0] = 'X';
                    client.SendRaw(h.data(), h.size());
                    client.ReadAnswer(answer);
                    break;
                }
                case 1: { // an id list far beyond the bound
                    const Header h = MakeRequest(CMD_BUTTON, 1, 0x7FFFFFFFu);
                    client.SendRaw(h.data(), h.size());
                    client.ClosedByServer();
                    break;
                }
                case 2: { // garbage, never read the answers
                    const std::vector<uint8_t> garbage(8192, 0xEE);
                    client.SendRaw(garbage.data(), garbage.size());
                    break;
                }
                case 3: { // a request cut off
                    const Header h = MakeRequest(CMD_SIZE);
                    client.SendRaw(h.data(), 10);
                    break;
                }
                default: // fetch a packet and hang up without acknowledging
                    client.Request(answer, CMD_SEND);
                    break;
                }
            } catch (const std::exception&) {
                // A refused connection is the server's right.
            }
        }
    };

    std::vector<std::thread> goodThreads, badThreads;
    for (int i = 0; i < options.goodClients; ++i)
        goodThreads.emplace_back(good, i % 2 ? portB : portA);
    for (int i = 0; i < options.badClients; ++i)
        badThreads.emplace_back(bad, i % 2 ? portB : portA, i);
    producer.join();
    for (auto& t : goodThreads)
        t.join();
    goodDone = true;
    for (auto& t : badThreads)
        t.join();

    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.rssPeakKb = std::max(peak.load(), ResidentKb());
    for (uint8_t s : seen)
        result.seen += s;
    result.goodRequests = goodRequests;
    result.goodFailures = goodFailures;
    result.acks = acks;
    result.packets = packets;
    result.badRounds = badRounds;
    return result;
}

} // namespace kr7test
