/*
 * Runs a command server over real loopback connections: a client sends a fixed-size request
 * header, for some commands followed by a list of ids, and reads back a header with optional data.
 * Cell commands end up in a RecordingListener, whose recorded calls the tests compare, while
 * packets come from an OnlineQueue that the test fills itself. The fixture puts a fake clock in
 * place, so time-outs there are reached by advancing it instead of waiting. Servers are started on
 * port "0" and asked for the port they got. Because the server works asynchronously, tests use an
 * answered request or a polled counter to know that it has caught up. The final test puts two
 * servers on one queue under load.
 */
#include "online/onlineserver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/stamptext.h"
#include "online/onlinepacket.h"
#include "online/onlinequeue.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/onlineclient.h"
#include "tests/support/onlineload.h"

using namespace online;
using kr7test::OnlineAnswer;
using kr7test::OnlineClient;

namespace
{

using Bytes = std::vector<uint8_t>;

// Remembers every command; cell 7 has an actual record, cell 8 none.
class RecordingListener : public IOnlineServerCmdsListener
{
  public:
    // One shape for every command: what a command does not carry keeps its default, so a test can
    // compare just the fields it cares about. The arg field holds the on/off flag, the button mask
    // or, for a speed, the id.
    struct Call {
        std::string name;
        uint32_t arg = 0;
        std::vector<uint32_t> ids;
        uint64_t stop = 0;
        double hz = 0;
    };

    void OneReading(const std::vector<uint32_t>& ids) override { Add({"one", 0, ids}); }
    // The calls without an id list are recorded under names of their own, which tells them apart
    // from a call that got an empty list.
    void OneReadingAll() override { Add({"one all", 0, {}}); }
    void OneReadingButton(const std::vector<uint32_t>& ids) override { Add({"onebutton", 0, ids}); }
    void OneReadingButtonAll() override { Add({"onebutton all", 0, {}}); }
    void AllReadings(bool on, const std::vector<uint32_t>& ids, uint64_t stop) override
    {
        Add({"all", on ? 1u : 0u, ids, stop});
    }
    void AllReadingsAll(bool on, uint64_t stop) override { Add({"all all", on ? 1u : 0u, {}, stop}); }
    // This and the button value 5 below are fixed, so that the query test can expect them in the
    // answers.
    bool IsAllReadings() override { return true; }
    void Button(uint32_t mask, const std::vector<uint32_t>& ids, uint64_t stop) override
    {
        Add({"button", mask, ids, stop});
    }
    void ButtonAll(uint32_t mask, uint64_t stop) override { Add({"button all", mask, {}, stop}); }
    uint32_t GetButton() override { return 5; }
    void SetSpeed(uint32_t id, double hz) override { Add({"speed", id, {}, 0, hz}); }
    void SorvuSerialized(Bytes& out) override { out = {1, 2, 3}; }
    void SorvuCopied(Bytes& out) override { out = {4, 5}; }
    std::string SorvuText(uint32_t point) override { return "point " + std::to_string(point); }
    // Gives three outcomes to test: 7 is known and has data, 8 is known but has none, and any
    // other id is unknown.
    bool AppendActualRecord(uint32_t id, Bytes& out) override
    {
        if (id == 7)
            out.insert(out.end(), {'r', 'e', 'c', '7'});
        return id == 7 || id == 8;
    }

    // Returns a copy made under the lock, so a test can go through it while the server may still
    // be adding calls.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }

  private:
    void Add(Call c)
    {
        std::lock_guard<std::mutex> lock(m_);
        calls_.push_back(std::move(c));
    }
    // Guards calls_, which is filled by the server's calls and read by the test.
    std::mutex m_;
    std::vector<Call> calls_;
};

// Starts with the count of the bytes after it, low byte first: for 300 bytes that is 296 = 0x128,
// stored as 28 01 00 00. The length must be at least 4.
Bytes Record(uint8_t tag, uint32_t length)
{
    Bytes b(length, tag);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>((length - 4) >> (8 * i));
    return b;
}

OnlineServerSettings Loopback()
{
    OnlineServerSettings s;
    s.listenAddress = "127.0.0.1";
    return s;
}

// The members are destroyed in reverse order, so the queue goes before its directory and the clock
// is released before it is destroyed. A server held by a test body is gone before any of them.
class OnlineServerTest : public ::testing::Test
{
  protected:
    OnlineServerTest()
    {
        OnlineQueueSettings q;
        // The limit of 1000 decides how the tests' blocks are split: 300 + 900 bytes would pass
        // it, so these two land in separate packets.
        q.memoryPackets = 2;
        q.filePackets = 2;
        q.optimalPacket = 1000;
        queue_ = std::make_unique<OnlineQueue>(false, dir_.path().wstring(), q);
    }

    std::unique_ptr<OnlineServer> Start(const OnlineServerSettings& s = Loopback())
    {
        // The server gets the listener and the queue without owning them, so it must not outlive
        // the fixture.
        return std::make_unique<OnlineServer>("0", listener_, queue_.get(), s);
    }

    kr7test::TempDir dir_;
    sys::FakeClock clock_;
    // Declared ahead of queue_, so the fake clock is already in place when the queue and later the
    // server are built.
    sys::ScopedClock scoped_{clock_};
    std::unique_ptr<OnlineQueue> queue_;
    RecordingListener listener_;
};

} // namespace

TEST_F(OnlineServerTest, QueriesAndBlocksAreAnsweredWithTheirFieldsAndConsecutiveCounters)
{
    MainLogCapture log;
    auto server = Start();
    queue_->Push(Record(1, 300));
    OnlineClient client(server->Port());
    OnlineAnswer a;

    ASSERT_TRUE(client.Request(a, CMD_PING, 11, 22, 33));
    EXPECT_EQ(a.Status(), STATUS_OK);
    // A ping returns the request's parameters unchanged.
    EXPECT_EQ(GetU32(a.header, kOffP1), 11u);
    EXPECT_EQ(GetU32(a.header, kOffP3), 33u);
    EXPECT_TRUE(CheckCheckByte(a.header));

    ASSERT_TRUE(client.Request(a, CMD_LOG));
    // Or-ing the fields checks in one go that all three are zero.
    EXPECT_EQ(a.Value() | a.Crc() | a.Flag(), 0u);
    ASSERT_TRUE(client.Request(a, CMD_SIZE));
    EXPECT_EQ(a.Value(), 300u);
    // The size is a 64-bit number split over two fields: the value holds the low half, and the
    // field otherwise used for the checksum the high half.
    EXPECT_EQ(a.Crc(), 0u) << "high half";
    ASSERT_TRUE(client.Request(a, CMD_BUTTON_GET));
    EXPECT_EQ(a.Value(), 5u);
    ASSERT_TRUE(client.Request(a, CMD_ALL_READINGS_GET));
    EXPECT_EQ(a.Value(), 1u);
    // The answers of the queries are logged with what they answered.
    EXPECT_EQ(log.Count("): answer log size = 0B"), 1);
    EXPECT_EQ(log.Count("): answer size = 300B "), 1);
    EXPECT_EQ(log.Count("): answer 5"), 1);
    EXPECT_EQ(log.Count("): answer 1"), 1);
    // Every receive is logged, with what it gave: here the requests' headers.
    EXPECT_GE(log.Count("): recv begin"), 5);
    EXPECT_GE(log.Count("): recv returned 32"), 5);

    struct Block {
        uint8_t command;
        uint32_t p1;
        std::string data;
    };
    // An unknown id, 99, is answered like the known but empty 8: status OK and no data.
    const Block blocks[] = {
        {CMD_ACTUAL, 7, "rec7"},       {CMD_ACTUAL, 8, ""},
        {CMD_ACTUAL, 99, ""},          {CMD_SORVU_SERIALIZED, 0, "\1\2\3"},
        {CMD_SORVU_COPIED, 0, "\4\5"}, {CMD_SORVU_TEXT, 3, "point 3"},
    };
    // Counts only the answers that carry a block: five queries went over this connection before,
    // and the first block is still expected to have 0.
    uint32_t counter = 0;
    for (const Block& b : blocks) {
        SCOPED_TRACE(int(b.command));
        ASSERT_TRUE(client.Request(a, b.command, b.p1));
        EXPECT_EQ(a.Status(), STATUS_OK);
        EXPECT_EQ(std::string(a.data.begin(), a.data.end()), b.data);
        EXPECT_EQ(a.Value(), b.data.size());
        // Holds for the empty blocks too, where the checksum is taken over zero bytes.
        EXPECT_EQ(a.Crc(), Crc32(b.data.data(), b.data.size()));
        EXPECT_EQ(a.Flag(), counter++);
        EXPECT_TRUE(CheckCheckByte(a.header));
    }
    OnlineClient second(server->Port());
    ASSERT_TRUE(second.Request(a, CMD_ACTUAL, 7));
    EXPECT_EQ(a.Flag(), 0u) << "a new connection counts from 0";
}

TEST_F(OnlineServerTest, CellCommandsReadTheirIdListsAndStopTimes)
{
    MainLogCapture log;
    auto server = Start();
    OnlineClient client(server->Port());
    OnlineAnswer a;
    // P1 is the mask or flag, P2 the number of ids that follow and P3 the seconds until the stop.
    // The id 70000 does not fit in 16 bits, so it shows that ids travel as 32-bit numbers.
    ASSERT_TRUE(client.Request(a, CMD_BUTTON, 0x3, 2, 0, {4, 70000}));
    ASSERT_TRUE(client.Request(a, CMD_ALL_READINGS, 1, 1, 10, {9}));
    // A P3 with all bits set means no stop time, just as the 0 in the button request does.
    ASSERT_TRUE(client.Request(a, CMD_ALL_READINGS, 0, 0, 0xFFFFFFFFu));
    // The 123 in P1 is not taken as an id: P2 alone says how many ids there are.
    ASSERT_TRUE(client.Request(a, CMD_ONE_READING, 123, 0));
    ASSERT_TRUE(client.Request(a, CMD_ONE_READING_BUTTON, 0, 3, 0, {1, 2, 3}));
    EXPECT_EQ(a.Status(), STATUS_OK);
    EXPECT_EQ(GetU32(a.header, kOffP2), 3u) << "echoed";

    // Stop times are local time in units of 100 ns, so the 10 seconds asked for are 100'000'000.
    // The fake clock stands still, which is why an exact comparison works.
    sys::FILETIME local;
    sys::FileTimeToLocalFileTime(clock_.now_utc(), local);
    const uint64_t now = sys::filetime_to_u64(local);
    const auto calls = listener_.Calls();
    // Each request waited for its answer before the next was sent, so the calls are in the order
    // of the requests.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].name, "button");
    EXPECT_EQ(calls[0].arg, 3u);
    EXPECT_EQ(calls[0].ids, (std::vector<uint32_t>{4, 70000}));
    EXPECT_EQ(calls[0].stop, kNoStopTime);
    EXPECT_EQ(calls[1].name, "all");
    EXPECT_EQ(calls[1].arg, 1u);
    EXPECT_EQ(calls[1].ids, std::vector<uint32_t>{9});
    EXPECT_EQ(calls[1].stop, now + 100'000'000u);
    EXPECT_EQ(calls[2].arg, 0u);
    EXPECT_EQ(calls[2].stop, kNoStopTime);
    EXPECT_EQ(calls[3].name, "one");
    EXPECT_TRUE(calls[3].ids.empty()) << "P2 = 0: all cells";
    EXPECT_EQ(calls[4].name, "onebutton");
    EXPECT_EQ(calls[4].ids, (std::vector<uint32_t>{1, 2, 3}));
    // The log names the stop time as a local date and time.
    const std::string stop = FileTimeToTextA(sys::u64_to_filetime(now + 100'000'000u));
    EXPECT_EQ(log.Count("received CMD_ALL_READINGS (1) stop " + stop), 1) << stop;
}

TEST_F(OnlineServerTest, ASpeedIsHandedOnOnlyWhenItIsAFiniteFrequencyInRange)
{
    auto server = Start();
    OnlineClient client(server->Port());
    OnlineAnswer a;
    // P2 carries the bits of a 32-bit float; 0x42C80000 is 100.0.
    ASSERT_TRUE(client.Request(a, CMD_SPEED, 2, 0x42C80000u));
    EXPECT_EQ(a.Status(), STATUS_OK);
    const uint32_t refused[] = {0x7FC00000u /* NaN */, 0x7F800000u /* inf */, 0xBF800000u /* -1 */,
                                0x49742400u /* 1e6 */};
    for (uint32_t bits : refused) {
        ASSERT_TRUE(client.Request(a, CMD_SPEED, 2, bits));
        // A refused value costs only that request: the same connection goes on to send the next
        // one.
        EXPECT_EQ(a.Status(), STATUS_BAD_VALUE) << std::hex << bits;
        EXPECT_TRUE(CheckCheckByte(a.header));
    }
    const auto calls = listener_.Calls();
    // Just the first speed got through; none of the four refused ones reached the listener.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arg, 2u);
    EXPECT_EQ(calls[0].hz, 100.0);
}

TEST_F(OnlineServerTest, ABadRequestIsAnsweredWithItsStatusAndTheConnectionStays)
{
    auto server = Start();
    OnlineClient client(server->Port());
    struct Case {
        // Changes one thing in a header that is otherwise valid, so the status points to that
        // change.
        void (*spoil)(Header&);
        uint8_t status;
    };
    const Case cases[] = {
        {[](Header& h) { h[1] = 'X'; }, STATUS_BAD_SIGNATURE},
        {[](Header& h) { h[kOffCheck] ^= 1; }, STATUS_BAD_CHECK},
        {[](Header& h) {
             h[kOffCommand] = 16;
             // The check byte has to be made right again after the change, or the request would be
             // refused for it before its command is looked at.
             SetCheckByte(h);
         },
         STATUS_UNKNOWN_COMMAND},
    };
    for (const Case& c : cases) {
        // A button request whose ids would follow: neither read nor executed.
        Header request = MakeRequest(CMD_BUTTON, 1, 5, 0);
        c.spoil(request);
        // Only the header goes out, without the five ids that it announces.
        ASSERT_TRUE(client.SendRaw(request.data(), request.size()));
        OnlineAnswer a;
        ASSERT_TRUE(client.ReadAnswer(a));
        EXPECT_EQ(a.Status(), c.status);
        EXPECT_TRUE(CheckSignature(a.header));
        EXPECT_TRUE(CheckCheckByte(a.header));
        // Shows that the stream is still in step: a server waiting for the 5 * 4 bytes of ids
        // would have swallowed part of this ping instead of answering it.
        ASSERT_TRUE(client.Request(a, CMD_PING));
        EXPECT_EQ(a.Status(), STATUS_OK);
    }
    EXPECT_TRUE(listener_.Calls().empty());
}

TEST_F(OnlineServerTest, AnIdListLongerThanTheBoundOrCutShortEndsTheConnectionWithoutAnAnswer)
{
    OnlineServerSettings s = Loopback();
    s.maxIds = 16;
    auto server = Start(s);
    {
        OnlineClient client(server->Port());
        // So many ids would take about 16 GiB, so the server has to decide from the header alone;
        // none of them is ever sent.
        const Header request = MakeRequest(CMD_ONE_READING, 0, 0xFFFFFFFFu);
        ASSERT_TRUE(client.SendRaw(request.data(), request.size()));
        EXPECT_TRUE(client.ClosedByServer());
    }
    {
        OnlineClient client(server->Port());
        const Header request = MakeRequest(CMD_ONE_READING, 0, 3);
        // Two of the three announced ids, 8 of 12 bytes, and then the client hangs up.
        const uint8_t twoIds[8] = {1, 0, 0, 0, 2, 0, 0, 0};
        ASSERT_TRUE(client.SendRaw(request.data(), request.size()));
        ASSERT_TRUE(client.SendRaw(twoIds, sizeof twoIds));
        client.Close();
    }
    OnlineClient client(server->Port());
    OnlineAnswer a;
    // Exactly as many ids as the bound allows are still accepted.
    ASSERT_TRUE(client.Request(a, CMD_ONE_READING, 0, 16, 0, std::vector<uint32_t>(16, 1)));
    EXPECT_EQ(a.Status(), STATUS_OK);
    // One call in all: neither the oversized nor the unfinished list was carried out, not even
    // with the ids that did arrive.
    ASSERT_EQ(listener_.Calls().size(), 1u);
}

TEST_F(OnlineServerTest, APacketIsSentUntilTheConnectionThatReceivedItAcknowledgesIt)
{
    auto server = Start();
    // Too large to share a packet under the limit of 1000, so each block is sent in an answer of
    // its own.
    const Bytes first = Record(1, 300), second = Record(2, 900);
    queue_->Push(first);
    queue_->Push(second);
    OnlineAnswer a;
    {
        // This connection ends without an acknowledgement, which leaves the first packet at the
        // front of the queue.
        OnlineClient client(server->Port());
        ASSERT_TRUE(client.Request(a, CMD_SEND));
        EXPECT_EQ(a.data, first);
        EXPECT_EQ(a.Crc(), Crc32(first.data(), first.size()));
        EXPECT_EQ(a.Flag(), 0u);
        ASSERT_TRUE(client.Request(a, CMD_SEND));
        EXPECT_EQ(a.data, first) << "sent again before its acknowledgement";
    }
    OnlineClient client(server->Port());
    OnlineClient other(server->Port());
    // An acknowledgement from a connection that received nothing drops nothing.
    ASSERT_TRUE(other.Request(a, CMD_ACK));
    ASSERT_TRUE(client.Request(a, CMD_SEND));
    EXPECT_EQ(a.data, first) << "the port's packet survives the reconnect";
    ASSERT_TRUE(client.Request(a, CMD_ACK));
    // The answer to an acknowledgement tells whether more was queued behind the packet: 1 here,
    // and 0 after the second one.
    EXPECT_EQ(a.Value(), 1u) << "the second packet was still being filled";
    ASSERT_TRUE(client.Request(a, CMD_SEND));
    EXPECT_EQ(a.data, second);
    ASSERT_TRUE(client.Request(a, CMD_ACK));
    EXPECT_EQ(a.Value(), 0u);
    ASSERT_TRUE(client.Request(a, CMD_SEND));
    // An empty queue is no error: the answer comes with length 0 and checksum 0.
    EXPECT_TRUE(a.data.empty());
    EXPECT_EQ(a.Value(), 0u);
    EXPECT_EQ(a.Crc(), 0u);
    ASSERT_TRUE(client.Request(a, CMD_SIZE));
    EXPECT_EQ(a.Value(), 0u);
}

TEST_F(OnlineServerTest, AnAcknowledgementOnOnePortNeverDropsThePacketOfTheOther)
{
    // Two servers share one queue here, so both hand out the same front packet, and whichever
    // acknowledges first drops it.
    auto portA = Start();
    auto portB = Start();
    const Bytes first = Record(1, 300), second = Record(2, 900);
    queue_->Push(first);
    queue_->Push(second);
    OnlineClient a(portA->Port()), b(portB->Port());
    OnlineAnswer answer;
    ASSERT_TRUE(a.Request(answer, CMD_SEND));
    EXPECT_EQ(answer.data, first);
    ASSERT_TRUE(b.Request(answer, CMD_SEND));
    EXPECT_EQ(answer.data, first) << "one front packet for both ports";
    ASSERT_TRUE(b.Request(answer, CMD_ACK));
    ASSERT_TRUE(b.Request(answer, CMD_SEND));
    EXPECT_EQ(answer.data, second);
    // A's late acknowledgement of the first packet leaves the second one.
    ASSERT_TRUE(a.Request(answer, CMD_ACK));
    // B still gets the second packet: A had been given only the first, and its acknowledgement
    // counts for that one alone.
    ASSERT_TRUE(b.Request(answer, CMD_SEND));
    EXPECT_EQ(answer.data, second);
    ASSERT_TRUE(b.Request(answer, CMD_ACK));
    // A never received the second packet, but B's acknowledgement removed it for both ports.
    ASSERT_TRUE(a.Request(answer, CMD_SEND));
    EXPECT_TRUE(answer.data.empty());
}

TEST_F(OnlineServerTest, WithoutAQueueSendAnswersAnEmptyPacketAndSizeZero)
{
    // Built directly because Start() would pass the fixture's queue.
    OnlineServer server("0", listener_, nullptr, Loopback());
    OnlineClient client(server.Port());
    OnlineAnswer a;
    ASSERT_TRUE(client.Request(a, CMD_SEND));
    EXPECT_EQ(a.Value(), 0u);
    EXPECT_EQ(a.Flag(), 0u);
    ASSERT_TRUE(client.Request(a, CMD_ACK));
    EXPECT_EQ(a.Value(), 0u);
    ASSERT_TRUE(client.Request(a, CMD_SIZE));
    EXPECT_EQ(a.Value() | a.Crc(), 0u);
}

TEST_F(OnlineServerTest, AClientOutsideTheAllowListIsRefused)
{
    OnlineServerSettings s = Loopback();
    s.allowList = DefaultAllowList("192.168.10.20");
    s.allowList.erase(s.allowList.begin()); // no loopback range
    auto server = Start(s);
    OnlineClient client(server->Port());
    // The refusal shows as a connection that the server closes, and it must not leave a client
    // counted.
    EXPECT_TRUE(client.ClosedByServer());
    EXPECT_EQ(server->ClientCount(), 0u);
}

TEST(OnlineAllowList, MatchesAddressesAndRanges)
{
    // The last two entries are malformed, one no address at all and one with a prefix above 32.
    // They match nothing and do not spoil the entries before them.
    const AddressAllowList list({"127.0.0.0/8", "::1", "192.168.10.20", "10.1.0.0/16", "bad", "1.2.3.4/33"});
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1", true},     {"127.255.1.2", true},    {"::1", true},        {"::ffff:127.0.0.1", true},
        {"192.168.10.20", true}, {"192.168.10.21", false}, {"10.1.200.3", true}, {"10.2.0.1", false},
        {"1.2.3.4", false},      {"128.0.0.1", false},     {"???", false},       {"::2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.Allows(c.address), c.allowed) << c.address;
}

TEST_F(OnlineServerTest, AnIdleClientIsDroppedAfterItsTimeOut)
{
    OnlineServerSettings s = Loopback();
    s.idleTimeoutMs = 60000;
    auto server = Start(s);
    OnlineClient idle(server->Port());
    OnlineClient busy(server->Port());
    OnlineAnswer a;
    ASSERT_TRUE(idle.Request(a, CMD_PING));
    // At 59 s the idle client is one second short of the limit and survives the sweep. At 60 s it
    // has reached the limit and is dropped, while the busy one has been quiet for just 1 s.
    clock_.advance(59000);
    ASSERT_TRUE(busy.Request(a, CMD_PING));
    // The test calls the sweep itself, so it runs at a known fake time.
    server->SweepIdle();
    EXPECT_EQ(server->ClientCount(), 2u);
    clock_.advance(1000);
    server->SweepIdle();
    EXPECT_TRUE(idle.ClosedByServer());
    EXPECT_EQ(server->ClientCount(), 1u);
    ASSERT_TRUE(busy.Request(a, CMD_PING));
}

TEST_F(OnlineServerTest, ConnectionsBeyondTheLimitAreRefused)
{
    OnlineServerSettings s = Loopback();
    s.maxClients = 2;
    auto server = Start(s);
    OnlineClient one(server->Port()), two(server->Port());
    OnlineAnswer a;
    // An answered ping shows that the server has taken the client in; without the two pings the
    // third connection could arrive before both slots are held.
    ASSERT_TRUE(one.Request(a, CMD_PING));
    ASSERT_TRUE(two.Request(a, CMD_PING));
    OnlineClient three(server->Port());
    EXPECT_TRUE(three.ClosedByServer());
    one.Close();
    // The server notices the closed connection in its own time. Connecting at once could find both
    // slots still taken.
    while (server->ClientCount() > 1)
        std::this_thread::yield();
    OnlineClient four(server->Port());
    ASSERT_TRUE(four.Request(a, CMD_PING));
}

// Clients that keep sending requests keep their slots, however often a new
// one tries: a ping counts as a request, and a client that polls every
// 15 s is not dropped between its polls. Of a client that has sent whole
// requests a newcomer takes the slot only when it has sent nothing for the
// whole idle time-out (the one the idle sweep drops).
TEST_F(OnlineServerTest, ClientsThatKeepPollingKeepTheirSlotsAgainstNewcomers)
{
    OnlineServerSettings s = Loopback();
    s.maxClients = 3;
    s.idleTimeoutMs = 60000;
    s.monitoringAddress = "127.0.0.2"; // its slot is kept: two for the others
    auto server = Start(s);
    const uint16_t port = server->Port();
    OnlineAnswer a;
    // The last argument is the address that the client connects from, which is what makes it the
    // monitoring system.
    OnlineClient monitor(port, "127.0.0.1", "127.0.0.2");
    OnlineClient pinger(port), poller(port);
    ASSERT_TRUE(monitor.Request(a, CMD_PING));
    ASSERT_TRUE(pinger.Request(a, CMD_PING));
    ASSERT_TRUE(poller.Request(a, CMD_SIZE));

    // A minute in steps of 5 s: the pinger pings at each, the poller and the
    // monitoring system ask every 15 s, and a newcomer tries at each.
    const auto step = [&](int second, bool pollerAsks) {
        clock_.advance(5000);
        ASSERT_TRUE(pinger.Request(a, CMD_PING)) << second;
        if (second % 15 == 0) {
            ASSERT_TRUE(monitor.Request(a, CMD_PING)) << second;
            if (pollerAsks) {
                ASSERT_TRUE(poller.Request(a, CMD_SIZE)) << second;
            }
        }
        // Lives only for this step, so every step brings a fresh connection attempt against a full
        // port.
        OnlineClient newcomer(port);
        EXPECT_FALSE(newcomer.Request(a, CMD_PING)) << second << ": a newcomer was served";
    };
    for (int second = 5; second <= 60; second += 5)
        step(second, true);

    // The poller falls silent: one step short of the time-out it still
    // keeps its slot; at the time-out a newcomer takes it.
    for (int second = 65; second <= 115; second += 5)
        step(second, false);
    // The poller last asked at 60 s and the clock stands at 115 s, so this makes 59.999 s of
    // silence. The single millisecond further down completes the 60 s.
    clock_.advance(4999);
    OnlineClient early(port);
    EXPECT_FALSE(early.Request(a, CMD_PING));
    clock_.advance(1);
    OnlineClient late(port);
    ASSERT_TRUE(late.Request(a, CMD_PING));
    // It was the poller's slot that went to the late client; the two that kept asking are still
    // served.
    EXPECT_FALSE(poller.Request(a, CMD_SIZE));
    ASSERT_TRUE(pinger.Request(a, CMD_PING));
    ASSERT_TRUE(monitor.Request(a, CMD_PING));
    // Monitor, pinger and the late client: the slot changed hands and none was added.
    EXPECT_EQ(server->ClientCount(), 3u);
}

// Other allowed clients fill all slots but one; the monitoring system (here
// 127.0.0.2) always gets in, and a new connection of it replaces its
// longest connected one when every slot is taken.
TEST_F(OnlineServerTest, OneSlotIsKeptForTheMonitoringAddress)
{
    OnlineServerSettings s = Loopback();
    s.maxClients = 3;
    s.monitoringAddress = "127.0.0.2";
    auto server = Start(s);
    const uint16_t port = server->Port();
    OnlineAnswer a;
    // With three slots and one kept back, these two take all that is open to ordinary clients.
    OnlineClient one(port), two(port);
    ASSERT_TRUE(one.Request(a, CMD_PING));
    ASSERT_TRUE(two.Request(a, CMD_PING));
    OnlineClient three(port);
    EXPECT_TRUE(three.ClosedByServer()) << "the last slot is the monitoring system's";

    OnlineClient monitor(port, "127.0.0.1", "127.0.0.2");
    ASSERT_TRUE(monitor.Request(a, CMD_PING));
    EXPECT_EQ(server->ClientCount(), 3u);
    OnlineClient again(port, "127.0.0.1", "127.0.0.2");
    // All three slots are taken now, so this connection can be served only if another one goes.
    ASSERT_TRUE(again.Request(a, CMD_PING));
    EXPECT_TRUE(monitor.ClosedByServer()) << "the longest connected monitoring client makes room";
    EXPECT_EQ(server->ClientCount(), 3u);
    // The replaced connection was the monitoring system's own; the ordinary clients were left
    // alone.
    ASSERT_TRUE(one.Request(a, CMD_PING));
    ASSERT_TRUE(two.Request(a, CMD_PING));

    // With the monitoring system gone, its slot stays free for it.
    again.Close();
    // Waits until just the two ordinary clients are counted, so the refusal below cannot be put
    // down to a slot that was not yet released.
    while (server->ClientCount() > 2)
        std::this_thread::yield();
    OnlineClient four(port);
    EXPECT_TRUE(four.ClosedByServer());
    OnlineClient back(port, "127.0.0.1", "127.0.0.2");
    ASSERT_TRUE(back.Request(a, CMD_PING));
}

// A full port: three clients from 127.0.0.1 and a fourth from the monitoring
// range 127.0.0.2/31 (the monitoring system at 127.0.0.2, another host of it
// at 127.0.0.3) hold the four slots, and a newcomer tries every 2 s. It gets
// the slot of a client that has sent nothing since it connected, or has been
// trickling a request, for the request time-out, and of no other: clients
// that keep pinging keep theirs, and no host takes the slot of another
// host's monitoring client that keeps asking.
TEST_F(OnlineServerTest, OnAFullPortANewcomerTakesOnlyTheSlotOfASilentOrTricklingClient)
{
    // What the clients filling the port do: send nothing at all, add one byte to an unfinished
    // ping in each round, or complete a ping in each round.
    enum class Kind { Silent, Trickling, Pinging };
    struct Case {
        const char* name;
        Kind fillers;
        const char* fourth; // the fourth filler's host
        const char* newcomer;
        bool served; // once the fillers are past the request time-out
    };
    const Case cases[] = {
        {"four silent, a newcomer", Kind::Silent, "127.0.0.3", "127.0.0.1", true},
        {"four silent, the monitoring system", Kind::Silent, "127.0.0.3", "127.0.0.2", true},
        {"four trickling, a newcomer", Kind::Trickling, "127.0.0.3", "127.0.0.1", true},
        {"four trickling, the monitoring system", Kind::Trickling, "127.0.0.3", "127.0.0.2", true},
        {"four pinging, a newcomer", Kind::Pinging, "127.0.0.3", "127.0.0.1", false},
        {"four pinging, the monitoring system", Kind::Pinging, "127.0.0.3", "127.0.0.2", false},
        {"a host of the range against the polling monitoring client", Kind::Pinging, "127.0.0.2", "127.0.0.3",
         false},
    };
    const Header ping = MakeRequest(CMD_PING);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineServerSettings s = Loopback();
        s.maxClients = 4;
        // With rounds at 2, 4 and 6 s, the third is the first one past this time-out.
        s.requestTimeoutMs = 5000;
        s.monitoringAddress = "127.0.0.2/31";
        auto server = Start(s);
        const uint16_t port = server->Port();
        OnlineAnswer a;
        uint64_t bytes = 0; // the request bytes the server has to have read
        // Waits until the server has read everything counted in bytes. Otherwise the clock could
        // move on first, and a byte sent at one fake time would be read at a later one.
        const auto received = [&] {
            while (server->RequestBytes() < bytes)
                std::this_thread::yield();
        };

        std::vector<std::unique_ptr<OnlineClient>> fillers;
        // How much of its unfinished ping each filler has sent. It stays 0 for the silent ones,
        // which later send the whole header from its start.
        std::vector<std::size_t> trickled;
        for (const char* from : {"127.0.0.1", "127.0.0.1", "127.0.0.1", c.fourth}) {
            fillers.push_back(std::make_unique<OnlineClient>(port, "127.0.0.1", from));
            trickled.push_back(0);
            if (c.fillers == Kind::Silent)
                continue;
            ASSERT_TRUE(fillers.back()->Request(a, CMD_PING));
            bytes += ping.size();
            if (c.fillers == Kind::Trickling) {
                // A whole ping was answered just before, so this byte opens a second request at
                // fake time 0, and its age is what the rounds below build up.
                ASSERT_TRUE(fillers.back()->SendRaw(ping.data(), 1));
                trickled.back() = 1;
                bytes += 1;
            }
        }
        // Silent fillers get no answer that would prove them connected, so the server's own count
        // has to show that all four slots are held.
        while (server->ClientCount() < fillers.size())
            std::this_thread::yield();
        received();

        for (int second = 2; second <= 6; second += 2) {
            clock_.advance(2000);
            for (std::size_t i = 0; i < fillers.size(); ++i) {
                if (c.fillers == Kind::Pinging) {
                    ASSERT_TRUE(fillers[i]->Request(a, CMD_PING)) << second << " s, filler " << i;
                    bytes += ping.size();
                } else if (c.fillers == Kind::Trickling) {
                    // By the third round 4 bytes of the header have gone out, the last of them at
                    // that very moment. The slot can still be taken, so a fresh byte does not
                    // restart the request's time-out.
                    ASSERT_TRUE(fillers[i]->SendRaw(ping.data() + trickled[i], 1));
                    ++trickled[i];
                    ++bytes;
                }
            }
            received();
            // At 2 and 4 s the newcomer is refused in every case, because no filler has reached
            // the 5 s yet.
            const bool expected = c.served && second >= 6;
            OnlineClient newcomer(port, "127.0.0.1", c.newcomer);
            EXPECT_EQ(newcomer.Request(a, CMD_PING), expected) << second << " s";
            if (!expected)
                continue;
            bytes += ping.size();
            // The fillers now finish their requests: the one whose slot the
            // newcomer took is gone, and never the monitoring range's.
            int gone = 0;
            for (std::size_t i = 0; i < fillers.size(); ++i) {
                // Sending alone proves little, as bytes can still be handed to a connection that
                // the other side has closed. A filler counts as alive only when its answer
                // arrives.
                const bool answered =
                    fillers[i]->SendRaw(ping.data() + trickled[i], ping.size() - trickled[i]) &&
                    fillers[i]->ReadAnswer(a);
                gone += answered ? 0 : 1;
                // Index 3 is the filler from c.fourth.
                if (i == 3) {
                    EXPECT_TRUE(answered) << "the monitoring range's client";
                }
            }
            // The newcomer costs exactly one client its slot, even though all four were past the
            // time-out.
            EXPECT_EQ(gone, 1);
            ASSERT_TRUE(newcomer.Request(a, CMD_PING));
            EXPECT_EQ(server->ClientCount(), 4u);
        }
        // None of the three rounds may have cost a pinging client its connection, whichever host
        // the newcomer came from.
        if (c.fillers == Kind::Pinging) {
            for (const auto& filler : fillers) {
                EXPECT_TRUE(filler->Request(a, CMD_PING)) << "every client keeps its slot";
            }
        }
    }
}

TEST(OnlineServerCreate, ABusyPortThrowsBindFailed)
{
    RecordingListener listener;
    // Stays alive to the end of the test, so its port is still in use when the second server asks
    // for the same number.
    OnlineServer first("0", listener, nullptr, Loopback());
    OnlineServerSettings s = Loopback();
    EXPECT_THROW(
        {
            // reuse_address does not let two listeners share a port.
            OnlineServer second(std::to_string(first.Port()), listener, nullptr, s);
        },
        std::runtime_error);
    OnlineServerSettings bad = Loopback();
    bad.listenAddress = "not an address";
    // A listen address that cannot be used is reported by the same exception type, again from the
    // constructor.
    EXPECT_THROW(OnlineServer("0", listener, nullptr, bad), std::runtime_error);
}

TEST(OnlineServerLoad, HundredClientsWithMisbehavingOnesAmongThemLoseNoPacketAndNoAcknowledgement)
{
    kr7test::TempDir dir;
    OnlineQueueSettings q;
    q.optimalPacket = 64 * 1024;
    // Declared before the two servers, as is the listener, so both are destroyed after the servers
    // that use them.
    OnlineQueue queue(false, dir.path().wstring(), q);
    RecordingListener listener;
    OnlineServerSettings s = Loopback();
    // Above the 100 clients of the load, so none has to be turned away for want of a slot.
    s.maxClients = 128;
    OnlineServer portA("0", listener, &queue, s), portB("0", listener, &queue, s);

    kr7test::OnlineLoadOptions options; // 80 well-behaved and 20 misbehaving clients
    options.records = 10000;
    const kr7test::OnlineLoadResult r = kr7test::RunOnlineLoad(queue, portA.Port(), portB.Port(), options);

    EXPECT_EQ(r.goodFailures, 0u);
    EXPECT_EQ(r.pushed, options.records);
    // Together with the check before it, this says that all 10000 records were pushed and that
    // each pushed one was seen.
    EXPECT_EQ(r.seen, r.pushed) << "every record reached a well-behaved client";
    // No data is left waiting in the queue once the load is over.
    EXPECT_EQ(queue.TotalSize(), 0u);
    // At least as many rounds as there are misbehaving clients, so the result was not reached
    // without them taking part.
    EXPECT_GE(r.badRounds, 20u);
    // Memory packets of 64 KiB, two held packets, 100 connections: a few MB.
    // Under TSan every client thread also carries the sanitizer's own
    // shadow and clocks.
#if defined(__SANITIZE_THREAD__)
    constexpr long kMostGrowthKb = 192 * 1024;
#else
    constexpr long kMostGrowthKb = 64 * 1024;
#endif
    // Compares the peak during the load with the level before it, so memory that the test program
    // already used does not count.
    EXPECT_LT(r.rssPeakKb - r.rssBeforeKb, kMostGrowthKb) << "kB";
    // Both ports still serve.
    OnlineClient a(portA.Port()), b(portB.Port());
    OnlineAnswer answer;
    EXPECT_TRUE(a.Request(answer, CMD_PING));
    EXPECT_TRUE(b.Request(answer, CMD_PING));
}
