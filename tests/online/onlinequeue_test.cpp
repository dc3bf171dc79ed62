/*
 * Exercises a packet queue that keeps pushed blocks in memory or in files under a "queue"
 * directory and hands out its front packet until that packet is acknowledged. The fixture gives
 * each test a temporary directory; a test builds a queue on it, pushes blocks made by Record and
 * reads them back with Pop, whose id ReturnFront needs to drop the packet. The restart tests write
 * files before constructing the queue, because construction is when it adopts them. The last test
 * checks on its own the parsing of the number in a packet file's name.
 */
#include "online/onlinequeue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace fs = std::filesystem;

namespace
{

using Bytes = std::vector<uint8_t>;

// A saved-reading-shaped block: the u32 count of the bytes that follow, then
// `length` - 4 bytes of `tag`.
Bytes Record(uint8_t tag, uint32_t length)
{
    // The length has to be at least 4: the count overwrites the first four bytes, and the
    // subtraction below is unsigned.
    Bytes b(length, tag);
    const uint32_t rest = length - 4;
    // The count goes in low byte first: for a length of 600 the rest is 596 = 0x254, so the block
    // starts 54 02 00 00.
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(rest >> (8 * i));
    return b;
}

// Built from the whole range, so the zero bytes of the count stay in the string and take part in
// the comparison.
std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class OnlineQueueTest : public ::testing::Test
{
  protected:
    // With the limit of 1000, two blocks of 600 bytes are enough to fill a packet or to start a
    // second one.
    OnlineQueueSettings Small(uint32_t memoryPackets = 2, uint32_t filePackets = 3, uint32_t optimal = 1000)
    {
        OnlineQueueSettings s;
        s.memoryPackets = memoryPackets;
        s.filePackets = filePackets;
        s.optimalPacket = optimal;
        return s;
    }
    fs::path QueueDir() const { return dir_.path() / "queue"; }
    std::wstring Data() const { return dir_.path().wstring(); }

    // Pops, checks the content and acknowledges it.
    void Take(OnlineQueue& q, const Bytes& expected)
    {
        Bytes out;
        bool noActual = false, lost = false;
        uint64_t id = 0;
        q.Pop(out, noActual, lost, &id);
        EXPECT_EQ(Text(out), Text(expected));
        // The id must come from this Pop. Without the acknowledgement the next Take would get the
        // same packet again.
        q.ReturnFront(id);
    }

    kr7test::TempDir dir_;
};

} // namespace

TEST_F(OnlineQueueTest, BlocksBelowTheOptimalPacketGoToMemoryAndTheRestToFiles)
{
    OnlineQueue q(false, Data(), Small());
    const Bytes small = Record(1, 999), big = Record(2, 1000);
    q.Push(small);
    EXPECT_TRUE(fstest::names_in(QueueDir()).empty());
    // 999 + 1000 bytes would reach the memory packet's limit: the block goes
    // into a new packet, and at 1000 bytes that is a file packet.
    q.Push(big);
    EXPECT_EQ(fstest::names_in(QueueDir()), std::vector<std::string>{"file.packet.0"});
    // Nothing has been popped yet, so both packets count: 999 + 1000.
    EXPECT_EQ(q.TotalSize(), 1999u);
    Take(q, small);
    Take(q, big);
    EXPECT_TRUE(fstest::names_in(QueueDir()).empty()) << "an acknowledged file packet is deleted";
    EXPECT_EQ(q.TotalSize(), 0u);
}

TEST_F(OnlineQueueTest, WithTheDataLoggerFlagEveryBlockGoesToAFileAndFilesFillUpToOneBlockPastTheLimit)
{
    OnlineQueue q(true, Data(), Small());
    // Small() asks for two memory packets, so the zero comes from the flag.
    EXPECT_EQ(q.MemoryPacketCount(), 0u);
    const Bytes a = Record(1, 600), b = Record(2, 600), c = Record(3, 10);
    q.Push(a);
    q.Push(b); // 600 < 1000: still taken, the packet now holds 1200
    q.Push(c); // refused by the full packet, goes to the next one
    EXPECT_EQ(fstest::names_in(QueueDir()), (std::vector<std::string>{"file.packet.0", "file.packet.1"}));
    // A packet is popped whole: the two blocks come out as one run of 1200 bytes in push order.
    Take(q, Concat({a, b}));
    Take(q, c);
}

TEST_F(OnlineQueueTest, TheFrontPacketIsHandedOutUntilItsOwnHandOutIsAcknowledged)
{
    OnlineQueue q(false, Data(), Small());
    const Bytes a = Record(1, 600), b = Record(2, 600);
    q.Push(a);
    q.Push(b);
    Bytes out;
    // Both start as true, so the two EXPECT_FALSE below hold only if Pop writes them.
    bool noActual = true, lost = true;
    uint64_t first = 0, again = 0;
    q.Pop(out, noActual, lost, &first);
    EXPECT_EQ(Text(out), Text(a));
    EXPECT_FALSE(noActual) << "b is still being filled";
    EXPECT_FALSE(lost);
    EXPECT_EQ(q.TotalSize(), 600u) << "the front packet does not count";
    q.Pop(out, noActual, lost, &again);
    EXPECT_EQ(Text(out), Text(a));
    EXPECT_EQ(again, first);

    q.ReturnFront(first);
    uint64_t second = 0;
    q.Pop(out, noActual, lost, &second);
    EXPECT_EQ(Text(out), Text(b));
    EXPECT_TRUE(noActual);
    // A late acknowledgement of the first hand-out leaves the second packet.
    q.ReturnFront(first);
    q.Pop(out, noActual, lost, &again);
    EXPECT_EQ(Text(out), Text(b));
    q.ReturnFront(second);
    q.Pop(out, noActual, lost, &again);
    EXPECT_TRUE(out.empty());
    // The variable still held the id of an earlier hand-out, so Pop itself sets 0 when there is
    // nothing to give.
    EXPECT_EQ(again, 0u);
}

TEST_F(OnlineQueueTest, ABlockWithNoFreePacketIsLostAndTheNextPopAloneReportsIt)
{
    // No memory packets, one file packet and a limit of 10: a single block of 20 bytes already
    // fills the queue.
    OnlineQueue q(true, Data(), Small(0, 1, 10));
    const Bytes a = Record(1, 20);
    q.Push(a);
    q.Push(Record(2, 20)); // the only packet is full: lost
    Bytes out;
    bool noActual = false, lost = false;
    uint64_t id = 0;
    q.Pop(out, noActual, lost, &id);
    EXPECT_EQ(Text(out), Text(a));
    EXPECT_TRUE(lost);
    q.Pop(out, noActual, lost, &id);
    // The same unacknowledged packet is handed out again, but the loss was already reported by the
    // Pop before.
    EXPECT_FALSE(lost);
}

TEST_F(OnlineQueueTest, LossesAreLoggedAtOnceThenEachTimeTheLostBytesReachADoublingThreshold)
{
    MainLogCapture log;
    OnlineQueue q(true, Data(), Small(0, 0, 10));
    const Bytes block = Record(1, 600000);
    for (int i = 0; i < 3; ++i) // 600000 at once; 1200000 reaches 1000000
        q.Push(block);
    EXPECT_EQ(log.Count("OnlineQueue: memory lost 600000 bytes"), 1);
    EXPECT_EQ(log.Count("OnlineQueue: memory lost 1200000 bytes"), 1);
    for (int i = 0; i < 3; ++i) // 1800000 stays below 2000000
        q.Push(block);
    EXPECT_EQ(log.Count("OnlineQueue: memory lost"), 2);
    q.Push(block);
    EXPECT_EQ(log.Count("OnlineQueue: memory lost 2400000 bytes"), 1);
}

TEST_F(OnlineQueueTest, PacketFilesAreQueuedAgainInNumericOrderAndRenumbered)
{
    const Bytes a = Record(7, 50), b = Record(12, 60), c = Record(5, 40);
    // As text "12" sorts before "7", so getting a before b shows that the numbers are compared as
    // numbers.
    fstest::put(QueueDir() / "file.packet.12", Text(b));
    fstest::put(QueueDir() / "file.packet.7", Text(a));
    fstest::put(QueueDir() / "empty.3", "");
    fstest::put(QueueDir() / "file.packet.x", Text(c));
    fstest::put(QueueDir() / "sub" / "file.packet.1", Text(c));
    {
        // The inner scope destroys this queue before the second one opens the same directory.
        OnlineQueue q(true, Data(), Small());
        EXPECT_EQ(fstest::names_in(QueueDir()), (std::vector<std::string>{"file.packet.0", "file.packet.1"}));
        // Only a and b are adopted, 50 + 60 bytes; the empty file, the name without a number and
        // the file in the subdirectory add nothing.
        EXPECT_EQ(q.TotalSize(), 110u);
        q.Push(c);
        // The adopted file.packet.1 holds just 60 of 1000 bytes, yet the new block starts a file
        // of its own.
        EXPECT_TRUE(fs::exists(QueueDir() / "file.packet.2"));
        Take(q, a);
    }
    // What was not acknowledged survives the next restart.
    OnlineQueue q(true, Data(), Small());
    Take(q, b);
    Take(q, c);
}

TEST_F(OnlineQueueTest, AnAdoptedPacketIsNeverOverwrittenByAnotherOfTheSameNumber)
{
    const Bytes a = Record(1, 30), b = Record(2, 40);
    // "a.0" sorts first and would move onto file.packet.0.
    fstest::put(QueueDir() / "a.0", Text(a));
    fstest::put(QueueDir() / "file.packet.0", Text(b));
    OnlineQueue q(true, Data(), Small());
    // Both files carry the number 0, and 30 + 40 bytes show that neither replaced the other.
    EXPECT_EQ(q.TotalSize(), 70u);
    Take(q, a);
    Take(q, b);
    q.Push(a);
    Take(q, a);
}

TEST_F(OnlineQueueTest, ARecordCutShortByACrashIsDroppedNotSentAsAWhole)
{
    const Bytes whole = Record(1, 100), cut = Record(2, 100);
    fstest::put(QueueDir() / "file.packet.0", Text(whole) + Text(cut).substr(0, 57));
    // Three bytes are less than the count itself, and the next file lacks one byte of its record.
    // Neither holds a whole record, so both files go, while file.packet.0 is cut back from 157 to
    // 100 bytes.
    fstest::put(QueueDir() / "file.packet.1", Text(cut).substr(0, 3));
    fstest::put(QueueDir() / "file.packet.2", Text(cut).substr(0, 99));
    OnlineQueue q(true, Data(), Small());
    EXPECT_EQ(fstest::names_in(QueueDir()), std::vector<std::string>{"file.packet.0"});
    EXPECT_EQ(fs::file_size(QueueDir() / "file.packet.0"), 100u);
    Take(q, whole);
    EXPECT_EQ(q.TotalSize(), 0u);
}

TEST_F(OnlineQueueTest, TheFilePoolGrowsToTheNumberOfPacketFilesFound)
{
    for (int i = 0; i < 250; ++i)
        fstest::put(QueueDir() / ("file.packet." + std::to_string(i)), Text(Record(1, 8)));
    OnlineQueue q(true, Data(), Small());
    // Small() allows three file packets; the 250 files found raise that, and their 250 * 8 bytes
    // are all queued.
    EXPECT_EQ(q.FilePacketCount(), 250u);
    EXPECT_EQ(q.TotalSize(), 2000u);
}

TEST(OnlineQueuePacketNumber, IsTheNumberAfterTheLastDot)
{
    EXPECT_EQ(ParsePacketNumber(L"file.packet.12"), 12u);
    // Blanks before the digits are skipped and text after them is ignored; a name without a dot is
    // read from its start.
    EXPECT_EQ(ParsePacketNumber(L"x. 5abc"), 5u);
    EXPECT_EQ(ParsePacketNumber(L"42"), 42u);
    // All bits set means "no number". It also stands for a number too large for 64 bits, as in the
    // last case.
    EXPECT_EQ(ParsePacketNumber(L"file.packet."), ~uint64_t{0});
    EXPECT_EQ(ParsePacketNumber(L"file.packet.x1"), ~uint64_t{0});
    EXPECT_EQ(ParsePacketNumber(L"n.99999999999999999999999"), ~uint64_t{0});
}
