#include "dsp/triggerconnector.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes first(const uint8_t* p, int n)
{
    return Bytes(p, p + n);
}

TEST(TriggerMarkDelay, ShowsTheMarkHistorySamplesLater)
{
    Bytes block(4);
    TriggerMarkDelay d;
    d.Init(block.data(), 4, 3);
    block = {0, 0, 1, 0};
    d.Slide();
    EXPECT_EQ(first(d.Window(), 4), (Bytes{0, 0, 0, 0}));
    block = {0, 0, 0, 0};
    d.Slide();
    EXPECT_EQ(first(d.Window(), 4), (Bytes{0, 1, 0, 0}));
}

TEST(TriggerMarkDelay, HistoryLongerThanABlockKeepsTheStreamIntact)
{
    // Delay 5 over blocks of 2: the overlapping move must behave like a copy.
    Bytes block(2);
    TriggerMarkDelay d;
    d.Init(block.data(), 2, 5);
    Bytes in, out;
    for (int b = 0; b < 8; ++b) {
        block = {static_cast<uint8_t>(b == 1), static_cast<uint8_t>(b == 3)};
        in.insert(in.end(), block.begin(), block.end());
        d.Slide();
        const Bytes w = first(d.Window(), 2);
        out.insert(out.end(), w.begin(), w.end());
    }
    Bytes want(5, 0);
    want.insert(want.end(), in.begin(), in.end() - 5);
    EXPECT_EQ(out, want);
}

TEST(TriggerMarkDecimator, CentresEachOutputWindowOnItsInput)
{
    struct Row {
        Bytes input;
        Bytes output;
        bool doubleMark;
    };
    const Row rows[] = {
        {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0}, false},
        {{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0}, false},
        {{0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 0}, true},
    };
    for (const Row& r : rows) {
        TriggerMarkDecimator d;
        d.Init(r.input.data(), 12, 3); // factor 4, half 2
        d.Run();
        EXPECT_EQ(first(d.Output(), 3), r.output);
        EXPECT_EQ(d.DoubleMarkInBlock(), r.doubleMark);
        EXPECT_EQ(d.DoubleMarkSticky(), r.doubleMark);
    }
}

TEST(TriggerMarkDecimator, CarriesALateMarkAndTheStickyFlagIntoTheNextBlock)
{
    Bytes in{0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    TriggerMarkDecimator d;
    d.Init(in.data(), 12, 3);
    d.Run();
    EXPECT_EQ(first(d.Output(), 3), (Bytes{0, 1, 0})) << "the mark at input 10 belongs to the next output";
    in.assign(12, 0);
    d.Run();
    EXPECT_EQ(first(d.Output(), 3), (Bytes{1, 0, 0}));
    EXPECT_FALSE(d.DoubleMarkInBlock());
    EXPECT_TRUE(d.DoubleMarkSticky());
}

// Sparse marks over several blocks, at factors from 1 up and with inputs
// left over after the last output, against the rule read input by input:
// output j is set when a mark came after the middle of window j - 1 and
// before the middle of window j; a second mark there is a double mark.
TEST(TriggerMarkDecimator, MatchesTheRuleInputByInputOverBlocks)
{
    struct Shape {
        int inputs;
        int outputs;
    };
    const Shape shapes[] = {{64, 64}, {64, 32}, {96, 32}, {100, 20}, {70, 7}, {131, 8}, {8192, 512}, {12, 1}};
    uint64_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(seed >> 33);
    };
    for (const Shape& s : shapes) {
        for (const uint32_t oneIn : {3u, 40u, 1000u}) {
            SCOPED_TRACE(testing::Message() << s.inputs << " to " << s.outputs << ", a mark in " << oneIn);
            Bytes in(static_cast<size_t>(s.inputs), 0);
            TriggerMarkDecimator d;
            d.Init(in.data(), s.inputs, s.outputs);
            const int factor = s.inputs / s.outputs;
            const int half = factor / 2;
            bool pending = false;
            bool sticky = false;
            for (int block = 0; block < 6; ++block) {
                for (uint8_t& m : in)
                    m = next() % oneIn == 0 ? static_cast<uint8_t>(1 + next() % 3) : 0;
                Bytes want(static_cast<size_t>(s.outputs), 0);
                bool inBlock = false;
                int i = 0;
                const auto look = [&] {
                    if (in[static_cast<size_t>(i++)] != 0) {
                        inBlock = inBlock || pending;
                        pending = true;
                    }
                };
                for (int j = 0; j < s.outputs; ++j) {
                    for (int k = 0; k < half; ++k)
                        look();
                    want[static_cast<size_t>(j)] = pending ? 1 : 0;
                    pending = false;
                    for (int k = half; k < factor; ++k)
                        look();
                }
                sticky = sticky || inBlock;
                d.Run();
                ASSERT_EQ(first(d.Output(), s.outputs), want) << "block " << block;
                EXPECT_EQ(d.DoubleMarkInBlock(), inBlock) << "block " << block;
                EXPECT_EQ(d.DoubleMarkSticky(), sticky) << "block " << block;
            }
        }
    }
}

TEST(TriggerConnectorPool1, SharesDelaysDecimatorsAndConnectors)
{
    Bytes marks(8);
    TriggerConnectorPool1 pool;
    pool.Reset(marks.data(), 8);

    const TriggerConnector1& direct = pool.Get(TriggerStageTiming{0, 1, 8});
    EXPECT_EQ(direct.marks, marks.data());
    EXPECT_EQ(direct.count, 8);
    EXPECT_EQ(direct.decimator, nullptr);

    const TriggerConnector1& a = pool.Get(TriggerStageTiming{3, 2, 4});
    const TriggerConnector1& b = pool.Get(TriggerStageTiming{3, 2, 4});
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.count, 4);
    ASSERT_NE(a.decimator, nullptr);
    const TriggerConnector1& c = pool.Get(TriggerStageTiming{5, 2, 4});
    EXPECT_NE(&c, &a);
    EXPECT_NE(c.decimator, a.decimator);
    EXPECT_EQ(pool.MaxHistory(), 5);

    // A mark at input 6 of the first block, delayed by 3, is input 1 of the
    // second delayed block; output j covers inputs 2j − 1 and 2j, so output 1.
    marks[6] = 1;
    pool.Step();
    EXPECT_EQ(first(a.marks, 4), (Bytes{0, 0, 0, 0}));
    marks[6] = 0;
    pool.Step();
    EXPECT_EQ(first(a.marks, 4), (Bytes{0, 1, 0, 0}));
}

TEST(TriggerConnectorPool1, ResetForgetsDelayLines)
{
    Bytes marks(8);
    TriggerConnectorPool1 pool;
    pool.Reset(marks.data(), 8);
    pool.Get(TriggerStageTiming{3, 1, 8});
    pool.Reset(marks.data(), 8);
    EXPECT_EQ(pool.MaxHistory(), 0);
    const TriggerConnector1& after = pool.Get(TriggerStageTiming{3, 1, 8});
    EXPECT_EQ(pool.MaxHistory(), 3);
    ASSERT_NE(after.marks, marks.data());
    marks[0] = 1;
    pool.Step();
    EXPECT_EQ(first(after.marks, 4), (Bytes{0, 0, 0, 1})) << "a new delay line runs";
}

TEST(TriggerConnectorPool1, OddStagesStayWithinTheBlock)
{
    Bytes marks(8);
    TriggerConnectorPool1 pool;
    pool.Reset(marks.data(), 8);
    // An up-sampled stage at the module's ratio: no more marks than a block.
    EXPECT_EQ(pool.Get(TriggerStageTiming{0, 1, 16}).count, 8);
    // A ratio above the block length gives no marks, and running it is safe.
    const TriggerConnector1& none = pool.Get(TriggerStageTiming{0, 16, 0});
    EXPECT_EQ(none.count, 0);
    pool.Step();
}

TEST(TriggerConnectorPool, PairsSlideAndDecimateTogether)
{
    Bytes a(8), b(8);
    TriggerConnectorPool pool;
    pool.Reset(a.data(), b.data(), 8);
    const TriggerConnector& direct = pool.Get(TriggerStageTiming{0, 1, 8});
    EXPECT_EQ(direct.marksA, a.data());
    EXPECT_EQ(direct.marksB, b.data());
    const TriggerConnector& c = pool.Get(TriggerStageTiming{2, 4, 2});
    EXPECT_EQ(&pool.Get(TriggerStageTiming{2, 4, 2}), &c);
    EXPECT_EQ(c.count, 2);
    ASSERT_NE(c.decimator, nullptr);
    EXPECT_EQ(c.decimator->Output(), c.marksB);

    a[1] = 1; // delayed to 3: output 1 (inputs 2 … 5)
    b[5] = 1; // delayed to 7: output 0 of the next block
    b[6] = 1; // delayed to 8 (the next block): the same window, a double mark
    pool.Step();
    EXPECT_EQ(first(c.marksA, 2), (Bytes{0, 1}));
    EXPECT_EQ(first(c.marksB, 2), (Bytes{0, 0}));
    a.assign(8, 0);
    b.assign(8, 0);
    pool.Step();
    EXPECT_EQ(first(c.marksB, 2), (Bytes{1, 0}));
    EXPECT_TRUE(c.decimator->DoubleMarkInBlock());
}

} // namespace
