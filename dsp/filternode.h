#pragma once
// The description of one signal in a channel's tree of filter stages
// (FilterNode), a processor's description of the signal it wants
// (FilterRequest), and the small records with which the signal routing links
// its listeners to nodes (NodeLink, BlockDivider).
//
// A node's rate is zoktFs when zoktDomain is set, else fs; its band limit is
// zoktF2 or f2 in the same way. Inheriting a node from a source copies every
// field from channel to ratioDen; data, length and capacity always belong to
// the stage that owns the node.

#include <cstdint>
#include <string>

// The description of a signal that requests and nodes share.
struct FilterSignal {
    uint8_t channel = 0;
    int32_t fs = 65536;      // Hz
    float f1 = 0.0f;         // high-pass corner in Hz, 0: none
    float f2 = 65536.0f;     // upper band limit in Hz
    int32_t integration = 0; // 0 none, 1 single, 2 double
    int32_t zoktFactor = 0;  // min/max reduction applied; above 1 divides fs
    uint8_t zoktDomain = 0;  // a Zokt envelope (wanted, in a request)
    int32_t zoktFs = 65536;  // rate in the Zokt domain
    float zoktF1 = 0.0f;     // high-pass corner in the Zokt domain
    float zoktF2 = 65536.0f; // band limit in the Zokt domain
    int32_t zoktIntegration = 0;
    uint8_t centred = 0;      // a band shifted down from fcentral (zoom)
    double fcentral = 6400.0; // Hz
    int32_t zoomFs = 16384;   // rate a centred band is decimated to
    uint8_t iso = 0;          // the "iso" coefficient files are used
};

struct FilterRequest : FilterSignal {
    // Band-limit through a standard rate and interpolate back.
    uint8_t resample = 0;
};

struct FilterNode : FilterSignal {
    const FilterNode* source = nullptr;
    int32_t delay = 0;    // group delay of the FIR stages, in channel samples
    int32_t ratioNum = 1; // channel samples per node sample: ratioNum / ratioDen
    int32_t ratioDen = 1;
    double* data = nullptr; // the samples of the current block
    int32_t length = 0;     // samples in data
    int32_t capacity = 0;   // samples data can hold (a block may give more than length)

    void Inherit(const FilterNode* from);

    int32_t Rate() const { return zoktDomain ? zoktFs : fs; }
    float BandLimit() const { return zoktDomain ? zoktF2 : f2; }
    void SetRate(int32_t rate);
    void SetBandLimit(float limit);
    // One node sample now spans factor times as many (down) or 1/factor as
    // many (up) channel samples; the fraction stays reduced where it can.
    void ScaleRatioDown(int32_t factor);
    void ScaleRatioUp(int32_t factor);

    bool HasSource(const FilterNode* node) const { return source == node; }
    bool MatchesChannel(const FilterRequest& r) const { return channel == r.channel; }
    bool MatchesFs(const FilterRequest& r) const { return fs == r.fs; }
    bool MatchesZoktFactor(const FilterRequest& r) const { return zoktFactor == r.zoktFactor; }
    bool MatchesZoktDomain(const FilterRequest& r) const { return zoktDomain == r.zoktDomain; }
    bool MatchesZoktFs(const FilterRequest& r) const { return zoktFs == r.zoktFs; }
    bool MatchesZoktHighPass(const FilterRequest& r) const;
    bool MatchesZoktLowPass(const FilterRequest& r) const;
    bool MatchesCentre(const FilterRequest& r) const { return fcentral == r.fcentral; }
    bool MatchesHighPass(const FilterRequest& r) const;
    bool MatchesLowPass(const FilterRequest& r) const;
    bool MatchesCentring(const FilterRequest& r) const;
    bool Matches(const FilterRequest& r) const;

    // "ch: %2d, fcentral: %5gHz" or "ch: %2d, fsc: %5dHz, f1: %4gHz, f2: %5gHz,
    // I: %2d", then ", len: %5d".
    std::string Describe() const;
};

// A band limit at or above rate / 2.5 needs no low-pass stage. Computed in
// 32-bit floats, as the comparisons of the stages expect.
bool needs_no_low_pass(float limit, int32_t rate);

// Counts ticks and is ready on every period-th one.
struct BlockDivider {
    bool ready = false;
    int32_t count = 0;
    int32_t period = 0;
    int32_t step = 0;
    int32_t total = 0;
    int32_t ticks = 0;

    bool Init(int32_t period, int32_t step);
    void Tick();
    void Reset();
};

// What the signal routing hangs on a node; it fills in the rest.
class NodeListener
{
  public:
    virtual ~NodeListener() = default;
};

struct NodeListenerPair {
    NodeListener* first = nullptr;
    NodeListener* second = nullptr;
};

// Links one or two nodes to a pair of listeners.
struct NodeLink {
    int32_t length = 0;
    const FilterNode* firstNode = nullptr;
    const FilterNode* secondNode = nullptr;
    const double* firstData = nullptr;
    const double* secondData = nullptr;
    NodeListenerPair listeners;
    NodeListener* chosen = nullptr; // second when linked with the second-listener flag
    BlockDivider* divider = nullptr;

    bool Init(BlockDivider* owner, const FilterNode* first, const FilterNode* second,
              const NodeListenerPair& pair, bool useSecond);
    bool Matches(const FilterNode* first, const FilterNode* second, const NodeListenerPair& pair) const;
};
