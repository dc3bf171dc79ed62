/*
 * Checks the plain data types beneath the filter bank: how a node takes over its source's
 * properties, when it already satisfies a request and so can be reused, and how it prints itself.
 * The divider and the link between nodes and listeners are driven directly, without a bank or any
 * filtering.
 */
#include "dsp/filternode.h"

#include <gtest/gtest.h>

namespace
{

TEST(FilterNode, DefaultsAndInheritance)
{
    FilterNode source;
    EXPECT_EQ(source.fs, 65536);
    EXPECT_EQ(source.f2, 65536.0f);
    EXPECT_EQ(source.fcentral, 6400.0);
    EXPECT_EQ(source.zoomFs, 16384);
    EXPECT_EQ(source.ratioNum, 1);

    double samples[4] = {};
    // Values unlike the defaults, so that a field Inherit failed to copy would show.
    source.channel = 3;
    source.delay = 129;
    source.ratioNum = 8;
    source.ratioDen = 3;
    source.data = samples;
    source.length = 4;
    FilterNode node;
    double own[2] = {};
    node.data = own;
    node.length = 2;
    node.Inherit(&source);
    EXPECT_TRUE(node.HasSource(&source));
    EXPECT_EQ(node.channel, 3);
    EXPECT_EQ(node.delay, 129);
    EXPECT_EQ(node.ratioNum, 8);
    EXPECT_EQ(node.ratioDen, 3);
    EXPECT_EQ(node.data, own) << "data and length stay the node's own";
    EXPECT_EQ(node.length, 2);
}

TEST(FilterNode, LowPassAndCentringComparisons)
{
    FilterNode node;
    node.fs = 8192;
    node.f2 = 1000.0f;
    struct Case {
        float f2;
        uint8_t iso;
        bool matches;
    };
    const Case cases[] = {
        {0.0f, 0, true},     // no band limit asked for
        {3276.8f, 1, true},  // 8192 / 2.5: no low-pass needed
        {5000.0f, 1, true},  // above it
        {1000.0f, 0, true},  // the node's own limit, same iso
        {1000.0f, 1, false}, // the same limit from the other files
        {900.0f, 0, false},
    };
    // The node's iso stays 0. At 5000 Hz with iso 1 no low-pass is needed, so MatchesLowPass
    // accepts the request although the whole comparison does not.
    for (const Case& c : cases) {
        FilterRequest r;
        r.fs = 8192;
        r.f2 = c.f2;
        r.iso = c.iso;
        EXPECT_EQ(node.MatchesLowPass(r), c.matches) << c.f2 << " iso " << int(c.iso);
        // The whole comparison also wants the same iso flag.
        EXPECT_EQ(node.Matches(r), c.matches && c.iso == 0) << c.f2 << " iso " << int(c.iso);
    }

    FilterNode centred;
    centred.centred = 1;
    FilterRequest plain, zoom;
    zoom.centred = 1;
    EXPECT_TRUE(node.MatchesCentring(plain));
    EXPECT_FALSE(node.MatchesCentring(zoom));
    EXPECT_TRUE(centred.MatchesCentring(zoom));
    // Centring also compares the zoom rate: 8192 against the node's default of 16384.
    zoom.zoomFs = 8192;
    EXPECT_FALSE(centred.MatchesCentring(zoom));
}

TEST(FilterNode, ZoktFieldsCountOnlyInTheZoktDomain)
{
    FilterNode node;
    FilterRequest r;
    r.zoktFs = 1024;
    r.zoktF1 = 2.0f;
    EXPECT_TRUE(node.Matches(r)) << "outside the Zokt domain its fields are not compared";
    node.zoktDomain = 1;
    r.zoktDomain = 1;
    EXPECT_FALSE(node.Matches(r));
    node.zoktFs = 1024;
    node.zoktF1 = 2.0f;
    EXPECT_TRUE(node.Matches(r)) << "zoktF2 of 65536 needs no low-pass";
    // The threshold follows the envelope's own rate: 1024 / 2.5 = 409.6 Hz. A limit of 100 Hz is
    // below it, so the node must now have that same limit.
    r.zoktF2 = 100.0f;
    EXPECT_FALSE(node.MatchesZoktLowPass(r));
    node.zoktF2 = 100.0f;
    EXPECT_TRUE(node.Matches(r));
}

TEST(FilterNode, Describe)
{
    FilterNode node;
    node.channel = 2;
    node.fs = 8192;
    node.f1 = 10.0f;
    node.f2 = 3200.0f;
    node.integration = 1;
    node.length = 512;
    EXPECT_EQ(node.Describe(), "ch:  2, fsc:  8192Hz, f1:   10Hz, f2:  3200Hz, I:  1, len:   512");
    // A centred node is described by its centre frequency in place of rate, corners and
    // integration.
    node.centred = 1;
    node.fcentral = 1250.5;
    EXPECT_EQ(node.Describe(), "ch:  2, fcentral: 1250.5Hz, len:   512");
}

TEST(BlockDivider, ReadyEveryPeriodTicks)
{
    BlockDivider d;
    // A period of 3 ticks, each adding 5 to the total: six ticks complete two periods, 2 · 5 = 10.
    d.Init(3, 5);
    std::vector<bool> ready;
    for (int i = 0; i < 6; ++i) {
        d.Tick();
        ready.push_back(d.ready);
    }
    EXPECT_EQ(ready, (std::vector<bool>{false, false, true, false, false, true}));
    EXPECT_EQ(d.total, 10);
    EXPECT_EQ(d.ticks, 2);
    d.Reset();
    // Reset leaves the divider ready at once, without waiting for a full period.
    EXPECT_TRUE(d.ready);
    EXPECT_EQ(d.total, 0);
}

TEST(NodeLink, ChoosesItsListenerAndMatches)
{
    // Two listeners without behaviour of their own; only their addresses matter here.
    struct Listener : NodeListener {
    } a, b;
    double samples[8] = {};
    FilterNode first;
    first.data = samples;
    first.length = 8;
    BlockDivider divider;
    NodeLink link;
    const NodeListenerPair pair{&a, &b};
    // The flag picks from the pair: true takes the second listener, false the first.
    ASSERT_TRUE(link.Init(&divider, &first, nullptr, pair, true));
    EXPECT_EQ(link.chosen, &b);
    EXPECT_EQ(link.length, 8);
    EXPECT_EQ(link.firstData, samples);
    EXPECT_EQ(link.secondData, nullptr);
    EXPECT_TRUE(link.Matches(&first, nullptr, pair));
    // The pair is compared in order, so the same two listeners swapped do not match.
    EXPECT_FALSE(link.Matches(&first, nullptr, NodeListenerPair{&b, &a}));
    // Initialising again replaces the earlier state; with no first node the length falls from 8 to
    // 0.
    link.Init(&divider, nullptr, nullptr, pair, false);
    EXPECT_EQ(link.chosen, &a);
    EXPECT_EQ(link.length, 0);
}

} // namespace
