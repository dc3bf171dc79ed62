#pragma once
// Trends for the trend graphs: an overall-value buffer filled by the
// overall processor from a generated tone, records of a slow run-up
// committed one every ten seconds into the live trend, and a history trend
// of the same run-up as the buffer builds it from stored records. The
// shared trend time state is reset around each scene.

#include <cmath>
#include <memory>
#include <mutex>

#include "graphs/axis/trendtime.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/graphs/gui/processor_scene.h"

namespace graphtest
{

// The run-up value of record i: a rise from 1 to about 5 with a bump.
inline double runup_value(int i)
{
    return 1.0 + 0.2 * i + 0.8 * std::sin(i * 0.5);
}

// Commits one overall value at `seconds` into the buffer (and its live
// trend when it has one).
inline void commit_static(k7700::DataBuffer& buffer, double value, int64_t seconds, uint32_t status = 0)
{
    auto& s = dynamic_cast<k7700::DataBufferStatic&>(buffer);
    std::lock_guard guard(s.GetLock());
    s.value = value;
    s.minimum = value * 0.9;
    s.maximum = value * 1.1;
    k7700::DataRecordHeader h = s.header;
    h.time = buftest::at(seconds);
    h.firstTime = h.time;
    h.readingsDone = 1;
    h.speed = 25.0;
    h.status = status;
    s.CommitRecord(h, true, false);
}

// n records of the run-up, one every ten seconds, into a new live trend.
inline void fill_live_runup(k7700::DataBuffer& buffer, int n)
{
    buffer.CreateTrend(64, 128, false);
    for (int i = 0; i < n; ++i)
        commit_static(buffer, runup_value(i), 10 * i);
}

// A history trend of n records, one every ten seconds from buftest::at(0),
// whose row r of record i holds value(r, i), and history mode over them
// with the cursor at `cursor` seconds.
template <typename Value>
void fill_history(k7700::DataBuffer& buffer, int n, uint32_t rows, double cursor, Value value)
{
    std::lock_guard guard(buffer.GetLock());
    buffer.trendStore2 = std::make_unique<k7700::TrendStore>();
    buffer.trendStore2->Init(1, static_cast<uint32_t>(n), rows, buftest::at(0));
    for (int i = 0; i < n; ++i) {
        k7700::DataRecordHeader h;
        h.time = buftest::at(10 * i);
        h.speed = 25.0;
        buffer.trendStore2->Append(h);
        for (uint32_t r = 0; r < rows; ++r)
            buffer.trendStore2->SetValue(r, value(r, i));
    }
    TrendTimeState& st = TrendTimeState::Instance();
    st.EnterHistory(buftest::at(0), buftest::at(10 * (n - 1)));
    st.cursor = k7700::add_seconds(cursor, buftest::at(0));
}

// The history trend of n run-up records.
inline void fill_history_runup(k7700::DataBuffer& buffer, int n, double cursor)
{
    fill_history(buffer, n, 1, cursor, [](uint32_t, int i) { return runup_value(i); });
}

// The overall RMS value of a tone at 80 Hz through the overall processor.
inline void fill_overall(k7700::DataBuffer& buffer, double amplitude)
{
    const SignalAnalysis::CellSettings cell = cell_settings_of(buffer.item.typeParam);
    run_processor(buffer, tone(amplitude, 80.0, cell.sampleRate, 16384));
}

inline std::unique_ptr<k7700::DataBuffer> processed_overall(double amplitude)
{
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    fill_overall(*buffer, amplitude);
    return buffer;
}

// Resets the shared trend time state on entry and on exit.
struct TrendStateScope {
    TrendStateScope() { TrendTimeState::Instance() = TrendTimeState{}; }
    ~TrendStateScope() { TrendTimeState::Instance() = TrendTimeState{}; }
};

// A filtered-orbit record of probes mounted at 45° and 135° at `speed`
// Hz: order 1 with `amplitude` RMS on both probes, B a quarter turn behind
// A (a circle), smaller higher orders, and the probes' DC positions dA and
// dB in the record; orders 0 to 10 with the half order.
inline void fill_filtered_orbit(k7700::DataBuffer& buffer, double speed, double amplitude, float dA = 0.0f,
                                float dB = 0.0f)
{
    auto& f = dynamic_cast<k7700::DataBufferFOrbit&>(buffer);
    std::lock_guard guard(f.GetLock());
    k7700::OrdersParam orders{};
    if (const k7700::OrdersParam* old = f.item.typeParam.GetOrders())
        orders = *old;
    orders.halfOrder = 1;
    orders.count = 10;
    f.item.typeParam.SetOrders(&orders);
    f.sensors.sensors.resize(2, k7700::Sensor::Default());
    f.sensors.sensors[0].angle = 45.0f;
    f.sensors.sensors[1].angle = 135.0f;
    for (uint32_t k = 0; k < k7700::DataBufferFOrbit::kOrders; ++k) {
        const double a = k == 1 ? amplitude : amplitude * 0.1 / (k + 1);
        f.blocks[0][k] = a;
        f.blocks[1][k] = 20.0 * k;
        f.blocks[2][k] = a;
        f.blocks[3][k] = 20.0 * k - 90.0;
    }
    f.scale = amplitude;
    k7700::DataRecordHeader h = f.header;
    h.readingsDone = 1;
    h.speed = speed;
    h.dcValue0 = dA;
    h.dcValue1 = dB;
    f.CommitRecord(h, false, false);
}

} // namespace graphtest
