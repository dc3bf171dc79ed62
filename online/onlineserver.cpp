/*
 * Answers a binary request protocol on one TCP port, for addresses that pass an allow-list. One
 * I/O thread runs the accepting, the periodic sweep and the client handlers, so the client set and
 * a connection's state need no lock, and a slow listener or queue call delays all clients. A
 * connection loops: read a header, read the ids if it announces some, execute the command, write
 * the answer, then read the next header. The packet taken from the queue belongs to the port, not
 * to a connection, so it survives a lost client until a connection that sent it acknowledges it.
 * Calls from other threads post work to the I/O thread or read an atomic.
 */
#include "online/onlineserver.h"

#include <asio.hpp>

#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/base/stamptext.h"
#include "core/log/logger.h"
#include "online/onlinepacket.h"
#include "online/onlinequeue.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"

using asio::ip::tcp;
using namespace online;

namespace
{

// Also the slack on the idle time-out: an idle client can stay up to about this much longer before
// a sweep finds it.
constexpr uint32_t kSweepIntervalMs = 1000;

using Block = std::shared_ptr<const std::vector<uint8_t>>;

// Execute passes this to StopTime as the base for a request's P3 field, so the resulting stop time
// is local, both for the listener and in the log.
uint64_t LocalNow()
{
    sys::FILETIME local;
    sys::FileTimeToLocalFileTime(sys::clock().now_utc(), local);
    return sys::filetime_to_u64(local);
}

// A stop time as the log shows it: a local date and time.
std::string StopText(uint64_t stop)
{
    return FileTimeToTextA(sys::u64_to_filetime(stop));
}

std::wstring SystemText(const std::error_code& ec)
{
    return sys::utf8_to_wide(ec.message());
}

// The bytes of an address, IPv4-mapped IPv6 addresses as IPv4.
std::vector<uint8_t> AddressBytes(const asio::ip::address& a)
{
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return AddressBytes(asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()));
    if (a.is_v4()) {
        const auto b = a.to_v4().to_bytes();
        return {b.begin(), b.end()};
    }
    const auto b = a.to_v6().to_bytes();
    return {b.begin(), b.end()};
}

} // namespace

// ------------------------------------------------------------ allow-list

AddressAllowList::AddressAllowList(const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries) {
        // Without a slash this is npos, and substr(0, npos) below takes the whole entry as the
        // address.
        const std::size_t slash = entry.find('/');
        std::error_code ec;
        const auto address = asio::ip::make_address(entry.substr(0, slash), ec);
        Range range;
        if (!ec) {
            range.bytes = AddressBytes(address);
            // Full width, 32 or 128 bits, so an entry without a prefix matches exactly one
            // address.
            range.prefix = static_cast<unsigned>(range.bytes.size() * 8);
        }
        if (!ec && slash != std::string::npos) {
            const std::string bits = entry.substr(slash + 1);
            char* end = nullptr;
            const unsigned long n = std::strtoul(bits.c_str(), &end, 10);
            if (bits.empty() || *end != '\0' || n > range.prefix)
                ec = std::make_error_code(std::errc::invalid_argument);
            else
                range.prefix = static_cast<unsigned>(n);
        }
        // A bad entry costs only itself; the remaining ones still apply. A list whose entries all
        // fail is empty and allows nobody.
        if (ec) {
            MainLog.LogFormat(0, L"OnlineServer: allow-list entry \"%hs\" ignored", entry.c_str());
            continue;
        }
        ranges_.push_back(std::move(range));
    }
}

bool AddressAllowList::Allows(const std::string& text) const
{
    std::error_code ec;
    const auto address = asio::ip::make_address(text, ec);
    if (ec)
        return false;
    const std::vector<uint8_t> bytes = AddressBytes(address);
    for (const Range& r : ranges_) {
        // Ranges of the other address family never match; the equal sizes also keep the byte
        // comparisons below within both vectors.
        if (r.bytes.size() != bytes.size())
            continue;
        const unsigned whole = r.prefix / 8, rest = r.prefix % 8;
        if (!std::equal(bytes.begin(), bytes.begin() + whole, r.bytes.begin()))
            continue;
        const uint8_t mask = static_cast<uint8_t>(0xFF00u >> rest);
        // The test for no leftover bits has to come first: with a /32 range whole is 4, one past
        // the last byte of an IPv4 address. A /0 range gets here with nothing compared and matches
        // its whole family.
        if (rest == 0 || (bytes[whole] & mask) == (r.bytes[whole] & mask))
            return true;
    }
    return false;
}

std::vector<std::string> DefaultAllowList(const std::string& monitoringAddress)
{
    // Loopback in both families, so local clients are served whatever the monitoring address is.
    std::vector<std::string> list = {"127.0.0.0/8", "::1"};
    if (!monitoringAddress.empty())
        list.push_back(monitoringAddress);
    return list;
}

// ------------------------------------------------------------ server

namespace
{
// Declared ahead because Impl keeps shared pointers to connections while Connection, defined below
// it, uses Impl's members.
class Connection;
}

// State of one port. The accept and timer handlers hold a shared pointer to it, so it cannot go
// away under a pending operation; connections hold a plain reference and rely on the destructor
// joining the thread first.
struct OnlineServer::Impl : std::enable_shared_from_this<OnlineServer::Impl> {
    // The monitoring address becomes an allow-list of one entry, so it is parsed and matched by
    // the same rules, prefix included.
    Impl(const std::string& portText, IOnlineServerCmdsListener& l, OnlineQueue* q,
         const OnlineServerSettings& s)
        : port(portText), listener(l), queue(q), settings(s), allow(s.allowList),
          monitoring(s.monitoringAddress.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{s.monitoringAddress})
    {
    }

    // Whether a new client from `ip` may be served, after dropping the
    // client whose place it takes: the longest connected one of its own host
    // for the monitoring system, else a client past its request time-out or
    // idle for the idle time-out.
    bool TakeSlot(const std::string& ip, bool fromMonitoring);

    void Accept();
    void ArmSweep();
    void Sweep();
    void Remove(Connection* c);

    const std::string port;
    // Neither the listener nor the queue is owned, so both must outlive the server. The listener
    // is called on the I/O thread.
    IOnlineServerCmdsListener& listener;
    // May be null: CMD_SEND then answers with an empty block and CMD_SIZE with 0.
    OnlineQueue* const queue;
    const OnlineServerSettings settings;
    const AddressAllowList allow;
    const AddressAllowList monitoring; // empty: no slot kept
    uint64_t connections = 0;          // serial of the last accepted client
    // Atomic because RequestBytes reads it from the caller's thread while the I/O thread adds to
    // it.
    std::atomic<uint64_t> requestBytes{0};

    // Must stay declared before the acceptor and the timer: they are built on it and have to be
    // destroyed before it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::steady_timer sweepTimer{io};
    std::thread thread;
    std::set<std::shared_ptr<Connection>> clients; // I/O thread only

    // The port's held packet and the flags of the pop that produced it,
    // shared by the successive (and concurrent) clients of this port.
    std::mutex portLock; // protects the members below
    // Null when the port holds nothing. At most one packet is held, and no other is popped until
    // it is released.
    Block held;
    uint64_t heldId = 0;     // the queue's hand-out id of the held packet
    // Raised before use, so the first packet is 1 and a connection can use 0 for "sent nothing".
    uint64_t heldSerial = 0; // names each packet the port holds
    // This and the next flag are written by the queue's Pop and keep their values between pops.
    // Starting as true makes a CMD_ACK before the first pop answer "queue empty".
    bool noActual = true;
    bool lost = false;
};

namespace
{

// One client and its request cycle. At most one read or write is pending at a time, and its
// handler holds a shared pointer to the connection, so the member buffers stay valid even after
// the client has left the set.
class Connection : public std::enable_shared_from_this<Connection>
{
  public:
    // connectedAt_ is declared before lastActivity_, which copies it; swapping the two members
    // would read an uninitialised tick. Raising the serial needs no lock, as connections are
    // created on the I/O thread.
    Connection(OnlineServer::Impl& server, tcp::socket socket, const std::string& ip, bool fromMonitoring)
        : server_(server), socket_(std::move(socket)), ip_(ip), connectedAt_(sys::clock().tick_ms()),
          lastActivity_(connectedAt_), fromMonitoring_(fromMonitoring), serial_(++server.connections)
    {
        MainLog.LogFormat(0, L"OnlineServer (%hs): client running", server_.port.c_str());
    }

    // Kept apart from the constructor because shared_from_this works only once a shared pointer
    // owns the object.
    void Start() { ReadHeader(); }

    // A client from the monitoring address, its host, and the order of
    // connection.
    bool FromMonitoring() const { return fromMonitoring_; }
    const std::string& Ip() const { return ip_; }
    uint64_t Serial() const { return serial_; }

    bool IsIdle(uint64_t now) const { return now - lastActivity_ >= server_.settings.idleTimeoutMs; }

    // Why a newcomer may take this client's slot: it is trickling a request,
    // has been silent since it connected, for the request time-out, or is
    // idle for the idle time-out. `since` is when that began.
    struct Stall {
        const wchar_t* what;
        uint64_t since;
    };
    // The first reason that holds is reported. requestStart_ is set once per request, so a client
    // that keeps sending single bytes still runs into the limit. After one whole request a client
    // can no longer be "silent", and between requests only the longer-term idle test applies to
    // it. Nothing is closed here; TakeSlot decides.
    std::optional<Stall> Stalled(uint64_t now) const
    {
        const uint64_t limit = server_.settings.requestTimeoutMs;
        if (requestPending_ && now - requestStart_ >= limit)
            return Stall{L"trickling a request", requestStart_};
        if (!requested_ && now - connectedAt_ >= limit)
            return Stall{L"silent", connectedAt_};
        if (IsIdle(now))
            return Stall{L"idle", lastActivity_};
        return std::nullopt;
    }

    // Closing aborts the pending read or write, whose handler then reaches End and closes and
    // removes again; both are harmless the second time. Errors are ignored since the peer may be
    // gone already.
    void Close()
    {
        std::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

  private:
    const char* Port() const { return server_.port.c_str(); }

    // Reads `size` bytes into `data`, then calls `whole` with the result.
    // Piece by piece, so that the first byte of a request starts its clock.
    // Each round logs what the receive gave: the bytes, 0 when the peer
    // closed, -1 on an error.
    template <class Whole> void ReadAll(uint8_t* data, std::size_t size, Whole whole)
    {
        // Keeps the connection, and with it the member buffer that data points into, alive until
        // the handler has run.
        auto self = shared_from_this();
        MainLog.LogFormat(1, L"OnlineServer (%hs): recv begin", Port());
        socket_.async_read_some(
            asio::buffer(data, size),
            [self, data, size, whole = std::move(whole)](const std::error_code& ec, std::size_t n) mutable {
                const int got = n > 0 ? static_cast<int>(n) : ec == asio::error::eof ? 0 : ec ? -1 : 0;
                MainLog.LogFormat(1, L"OnlineServer (%hs): recv returned %d", self->Port(), got);
                if (n > 0)
                    self->OnRequestBytes(n);
                // Done on an error or when this piece completes the block; in the latter case ec
                // is clear and the callback sees success.
                if (ec || n >= size)
                    return whole(ec);
                // Asks for the rest only: if 8 bytes arrive as 3 and then 5, the second round
                // reads 5 bytes at data + 3. Each round starts from a completion handler, so many
                // small pieces do not deepen the stack.
                self->ReadAll(data + n, size - n, std::move(whole));
            });
    }

    void OnRequestBytes(std::size_t n)
    {
        // Set by the first byte of a request and cleared in Send, so later pieces and the id list
        // do not restart the clock.
        if (!requestPending_) {
            requestPending_ = true;
            requestStart_ = sys::clock().tick_ms();
        }
        server_.requestBytes += n;
    }

    void ReadHeader()
    {
        ReadAll(request_.data(), request_.size(), [self = shared_from_this()](const std::error_code& ec) {
            if (ec)
                return self->End(ec);
            // Only a whole header counts as activity. Bytes that trickle in leave the idle clock
            // running.
            self->lastActivity_ = sys::clock().tick_ms();
            self->OnHeader();
        });
    }

    // The common end of a failed read or write. It also runs with an abort error after Close was
    // called elsewhere, in which case Remove finds nothing to do.
    void End(const std::error_code& ec)
    {
        if (ec == asio::error::eof)
            MainLog.LogFormat(0, L"OnlineServer (%hs): client connection closed", Port());
        else
            MainLog.LogFormat(0, L"OnlineServer (%hs): connection failed with error: %d %s", Port(),
                              ec.value(), SystemText(ec).c_str());
        Close();
        server_.Remove(this);
    }

    void OnHeader()
    {
        Status status;
        // StartAnswer builds the answer header and judges the request; the commands below then
        // fill in their fields of that header.
        answer_ = StartAnswer(request_, status);
        // Without a block set later by AnswerBlock, Send writes the header alone.
        data_.reset();
        if (status != STATUS_OK) {
            const wchar_t* what = status == STATUS_BAD_SIGNATURE ? L"received error sign"
                                  : status == STATUS_BAD_CHECK   ? L"received error xor"
                                                                 : L"received unknown command";
            MainLog.LogFormat(0, L"OnlineServer (%hs): %s %hs", Port(), what, DumpHeader(request_).c_str());
            LogAnswer(0, L"answer ");
            // A rejected header is answered without being executed, and the connection stays open
            // for the next request.
            return Send();
        }
        std::size_t idBytes = 0;
        // Too many ids end the connection instead of getting an answer: the unread list is still
        // on its way and would be taken for the next header. End is not used because there is no
        // error code to report.
        if (!IdListBytes(request_, server_.settings.maxIds, idBytes)) {
            MainLog.LogFormat(0, L"OnlineServer (%hs): error while reading ids (%u ids, at most %u)", Port(),
                              GetU32(request_, kOffP2), server_.settings.maxIds);
            Close();
            server_.Remove(this);
            return;
        }
        if (idBytes == 0) {
            // ids_ outlives a request, so the list of the previous one must not reach the listener
            // again.
            ids_.clear();
            return Execute();
        }
        // Sized before the read starts and left alone until it completes, since the read writes
        // straight into it.
        idBytes_.resize(idBytes);
        ReadAll(idBytes_.data(), idBytes_.size(), [self = shared_from_this()](const std::error_code& ec) {
            if (ec) {
                MainLog.LogFormat(0, L"OnlineServer (%hs): error while reading ids", self->Port());
                return self->End(ec);
            }
            self->lastActivity_ = sys::clock().tick_ms();
            self->OnIds();
        });
    }

    void OnIds()
    {
        // Replaces the previous request's list before Execute hands it to the listener.
        ids_ = ReadIds(idBytes_.data(), idBytes_.size());
        std::string text;
        for (uint32_t id : ids_)
            text += std::to_string(id) + ", ";
        MainLog.LogFormat(0, L"OnlineServer (%hs): ids %hs", Port(), text.c_str());
        Execute();
    }

    void LogAnswer(int level, const wchar_t* text)
    {
        MainLog.LogFormat(level, L"OnlineServer (%hs): %s %hs", Port(), text, DumpHeader(answer_).c_str());
    }

    // Value, CRC and counter of a block answer.
    void AnswerBlock(Block block, bool counted)
    {
        // The block is read here and moved into data_ only afterwards. An empty block gives length
        // 0, and Send then adds nothing after the header.
        PutU32(answer_, kOffValue, static_cast<uint32_t>(block->size()));
        PutU32(answer_, kOffCrc, Crc32(block->data(), block->size()));
        // The counter starts at 0 for each connection and shares its field with the lost flag of
        // CMD_SEND, which is why SendPacket passes false.
        if (counted)
            PutU32(answer_, kOffFlag, counter_++);
        data_ = std::move(block);
        MainLog.LogFormat(1, L"OnlineServer (%hs): answer packet size = %dB %hs", Port(),
                          static_cast<int>(data_->size()), DumpHeader(answer_).c_str());
    }

    // Runs once ids_ belongs to this request. A case changes only its own fields of answer_ and,
    // through AnswerBlock, data_; whatever it leaves alone goes out as StartAnswer set it, which
    // for CMD_PING is the whole answer.
    void Execute()
    {
        IOnlineServerCmdsListener& listener = server_.listener;
        const uint32_t p1 = GetU32(request_, kOffP1);
        switch (answer_[kOffCommand]) {
        case CMD_PING:
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_PING %hs", Port(),
                              DumpHeader(request_).c_str());
            break;
        case CMD_SEND:
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_SEND", Port());
            SendPacket();
            break;
        case CMD_ACK:
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_ACK", Port());
            Ack();
            break;
        case CMD_BUTTON: {
            // The listener receives a point in time, computed once so that the log shows the same
            // stop.
            const uint64_t stop = StopTime(GetU32(request_, kOffP3), LocalNow());
            MainLog.LogFormat(0, L"OnlineServer (%hs): received CMD_BUTTON (%u) stop: %hs", Port(), p1,
                              StopText(stop).c_str());
            listener.Button(p1, ids_, stop);
            break;
        }
        case CMD_LOG:
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_LOG", Port());
            // The log is always reported as empty: zero in all three fields and no block.
            PutU32(answer_, kOffValue, 0);
            PutU32(answer_, kOffCrc, 0);
            PutU32(answer_, kOffFlag, 0);
            MainLog.LogFormat(1, L"OnlineServer (%hs): answer log size = %dB", Port(), 0);
            break;
        case CMD_SIZE: {
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_SIZE", Port());
            const uint64_t size = server_.queue != nullptr ? server_.queue->TotalSize() : 0;
            // The 64-bit size is split, low half in the value field and high half in the CRC
            // field. 5 GiB, 0x140000000, goes out as 0x40000000 and 1.
            PutU32(answer_, kOffValue, static_cast<uint32_t>(size));
            PutU32(answer_, kOffCrc, static_cast<uint32_t>(size >> 32));
            // The whole count: its high half alone would read 0 for every
            // queue below 4 GiB.
            MainLog.LogFormat(1, L"OnlineServer (%hs): answer size = %lluB %hs", Port(),
                              static_cast<unsigned long long>(size), DumpHeader(answer_).c_str());
            break;
        }
        case CMD_ACTUAL: {
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_ACTUAL", Port());
            auto block = std::make_shared<std::vector<uint8_t>>();
            if (!listener.AppendActualRecord(p1, *block)) {
                MainLog.LogFormat(1, L"AddToActualAnswer: error while adding record %d",
                                  static_cast<int>(p1));
                // Drops whatever was appended before the failure, so the client gets an empty
                // block rather than part of a record. The answer still counts.
                block->clear();
            }
            AnswerBlock(std::move(block), true);
            break;
        }
        case CMD_BUTTON_GET:
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_BUTTON_GET", Port());
            PutU32(answer_, kOffValue, listener.GetButton());
            MainLog.LogFormat(1, L"OnlineServer (%hs): answer %d", Port(),
                              static_cast<int>(GetU32(answer_, kOffValue)));
            break;
        case CMD_ALL_READINGS: {
            const uint64_t stop = StopTime(GetU32(request_, kOffP3), LocalNow());
            MainLog.LogFormat(0, L"OnlineServer (%hs): received CMD_ALL_READINGS (%u) stop %hs", Port(), p1,
                              StopText(stop).c_str());
            // Here P1 is a switch: any value but 0 turns it on.
            listener.AllReadings(p1 != 0, ids_, stop);
            break;
        }
        case CMD_ALL_READINGS_GET:
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_ALL_READINGS_GET", Port());
            PutU32(answer_, kOffValue, listener.IsAllReadings() ? 1 : 0);
            MainLog.LogFormat(1, L"OnlineServer (%hs): answer %d", Port(),
                              static_cast<int>(GetU32(answer_, kOffValue)));
            break;
        case CMD_ONE_READING:
            MainLog.LogFormat(0, L"OnlineServer (%hs): received CMD_ONE_READING (%u)", Port(), p1);
            listener.OneReading(ids_);
            break;
        case CMD_ONE_READING_BUTTON:
            MainLog.LogFormat(0, L"OnlineServer (%hs): received CMD_ONE_READING_BUTTON (%u)", Port(), p1);
            listener.OneReadingButton(ids_);
            break;
        case CMD_SPEED: {
            // The check below needs isfinite as well as the bounds, because a NaN compares false
            // with both of them and would pass.
            const float hz = GetFloat(request_, kOffP2);
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_SPEED (%u, %gHz) %hs", Port(), p1,
                              static_cast<double>(hz), DumpHeader(request_).c_str());
            // A speed that is not a number or out of range would reach the
            // speed source's arithmetic: refused.
            if (!std::isfinite(hz) || hz < 0.0f || hz > server_.settings.maxSpeedHz) {
                MainLog.LogFormat(0, L"OnlineServer (%hs): CMD_SPEED (%u) refused: %g Hz", Port(), p1,
                                  static_cast<double>(hz));
                // The refusal travels in the status byte; SetSpeed is not called and the
                // connection goes on.
                answer_[kOffStatus] = STATUS_BAD_VALUE;
                break;
            }
            listener.SetSpeed(p1, hz);
            break;
        }
        case CMD_SORVU_SERIALIZED:
        case CMD_SORVU_COPIED: {
            const bool serialized = answer_[kOffCommand] == CMD_SORVU_SERIALIZED;
            MainLog.LogFormat(1,
                              serialized ? L"OnlineServer (%hs): received CMD_SORVU_SERIALIZED"
                                         : L"OnlineServer (%hs): received CMD_SORVU_COPIED",
                              Port());
            auto block = std::make_shared<std::vector<uint8_t>>();
            if (serialized)
                listener.SorvuSerialized(*block);
            else
                listener.SorvuCopied(*block);
            AnswerBlock(std::move(block), true);
            break;
        }
        case CMD_SORVU_TEXT: {
            MainLog.LogFormat(1, L"OnlineServer (%hs): received CMD_SORVU_TEXT", Port());
            const std::string text = listener.SorvuText(p1);
            // The bytes of the string without a terminating zero; the value field carries the
            // length.
            AnswerBlock(std::make_shared<std::vector<uint8_t>>(text.begin(), text.end()), true);
            break;
        }
        }
        // Has to follow the last change to the answer header, or the check byte would not match
        // what is sent.
        SetCheckByte(answer_);
        // These commands log their request at level 0, so their answer appears at that level too.
        if (answer_[kOffCommand] == CMD_BUTTON || answer_[kOffCommand] == CMD_ALL_READINGS ||
            answer_[kOffCommand] == CMD_ONE_READING || answer_[kOffCommand] == CMD_ONE_READING_BUTTON)
            LogAnswer(0, L"answer ");
        Send();
    }

    // CMD_SEND: the port's held packet, popped from the queue when it holds none.
    void SendPacket()
    {
        std::lock_guard<std::mutex> lock(server_.portLock);
        // Pops only when nothing is held, so repeated CMD_SENDs, from this client or another, get
        // the same packet until it is acknowledged.
        if (!server_.held && server_.queue != nullptr) {
            auto out = std::make_shared<std::vector<uint8_t>>();
            uint64_t id = 0;
            server_.queue->Pop(*out, server_.noActual, server_.lost, &id);
            // An empty pop leaves the port holding nothing, so the next CMD_SEND asks the queue
            // again; the two flags are updated either way.
            if (!out->empty()) {
                server_.held = std::move(out);
                server_.heldId = id;
                ++server_.heldSerial;
            }
        }
        static const Block kEmpty = std::make_shared<const std::vector<uint8_t>>();
        // Shares the packet instead of copying it. The reference in data_ keeps the bytes alive if
        // another connection acknowledges the packet while this write is still running.
        Block block = server_.held ? server_.held : kEmpty;
        // Remembers which packet this client was given, for Ack to compare.
        sentSerial_ = server_.held ? server_.heldSerial : 0;
        // The flag comes from the pop that produced the packet, so a repeated send reports the
        // same loss.
        PutU32(answer_, kOffFlag, server_.lost ? 1 : 0);
        AnswerBlock(std::move(block), false);
    }

    // CMD_ACK: releases the held packet only when this connection sent it,
    // so an acknowledgement never drops a packet its client has not seen.
    void Ack()
    {
        std::lock_guard<std::mutex> lock(server_.portLock);
        // Taken from the last pop, not asked of the queue again, and answered even when the
        // acknowledgement itself is ignored.
        const bool more = !server_.noActual;
        PutU32(answer_, kOffValue, more ? 1 : 0);
        // If clients A and B both received packet 1 and A acknowledges it, a later acknowledgement
        // from B finds nothing held or packet 2, and 1 is not 2, so the newer packet stays.
        if (server_.held && sentSerial_ == server_.heldSerial) {
            server_.held.reset();
            if (server_.queue != nullptr)
                server_.queue->ReturnFront(server_.heldId);
        } else if (server_.held) {
            MainLog.LogFormat(
                0, L"OnlineServer (%hs): CMD_ACK of a packet not sent on this connection ignored", Port());
        }
        // One send allows one acknowledgement; a second CMD_ACK without another CMD_SEND releases
        // nothing.
        sentSerial_ = 0;
        MainLog.LogFormat(1, L"OnlineServer (%hs): answer %s %hs", Port(),
                          more ? L"queue not empty" : L"queue empty", DumpHeader(answer_).c_str());
    }

    // Answers the request, which is whole now.
    void Send()
    {
        // Stops the request clock, so the time spent writing the answer is not counted as
        // trickling.
        requestPending_ = false;
        requested_ = true;
        // The buffers only refer to answer_ and data_, so neither may change until the write
        // completes. Header and block go out as one write.
        std::vector<asio::const_buffer> buffers{asio::buffer(answer_)};
        if (data_ && !data_->empty())
            buffers.push_back(asio::buffer(*data_));
        auto self = shared_from_this();
        asio::async_write(socket_, buffers, [self](const std::error_code& ec, std::size_t) {
            self->data_.reset();
            if (ec)
                return self->End(ec);
            // The next request is read only after the answer is out, so a client that sends ahead
            // gets its answers in order and request_ is never overwritten while in use.
            self->ReadHeader();
        });
    }

    OnlineServer::Impl& server_;
    tcp::socket socket_;
    const std::string ip_;
    const uint64_t connectedAt_; // tick of the connection
    // Tick of the client's last request (header or ids read): a client that
    // sends nothing is idle, however long our answers take.
    uint64_t lastActivity_;
    bool requested_ = false;      // a whole request has been received
    bool requestPending_ = false; // part of a request has been received
    uint64_t requestStart_ = 0;   // tick of the pending request's first byte
    const bool fromMonitoring_;
    const uint64_t serial_;
    Header request_{};
    Header answer_{};
    std::vector<uint8_t> idBytes_;
    std::vector<uint32_t> ids_;
    Block data_;              // the block sent after the answer header
    uint32_t counter_ = 0;    // the answer counter of this connection
    uint64_t sentSerial_ = 0; // the port's packet this connection sent last
};

} // namespace

// Does nothing if the client has already left the set, which is normal after Close. It drops only
// the set's reference, so a caller that goes on using the connection must hold one of its own.
void OnlineServer::Impl::Remove(Connection* c)
{
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (it->get() == c) {
            MainLog.LogFormat(0, L"OnlineServer (%hs): client destroying", port.c_str());
            clients.erase(it);
            MainLog.LogFormat(0, L"OnlineServer (%hs): client destroyed", port.c_str());
            return;
        }
    }
}

bool OnlineServer::Impl::TakeSlot(const std::string& ip, bool fromMonitoring)
{
    const size_t limit = settings.maxClients;
    // Others leave one slot free for the monitoring system; with a single
    // slot there is nothing to share.
    const size_t othersLimit = limit - (monitoring.HasEntries() && limit > 1 ? 1 : 0);
    size_t others = 0;
    for (const auto& c : clients)
        others += c->FromMonitoring() ? 0 : 1;
    if (clients.size() < limit && (fromMonitoring || others < othersLimit))
        return true;

    // The monitoring system connecting again: its earlier connection from
    // the same host is the one that makes room (it may be dead without our
    // knowing). A connection from another host never takes its place.
    if (fromMonitoring) {
        // The lowest serial is the longest connected one. The copied pointer also keeps it alive
        // through Close and Remove.
        std::shared_ptr<Connection> oldest;
        for (const auto& c : clients)
            if (c->FromMonitoring() && c->Ip() == ip && (!oldest || c->Serial() < oldest->Serial()))
                oldest = c;
        if (oldest) {
            MainLog.LogFormat(0, L"OnlineServer (%hs): monitoring client replaced by a new one (ip: %hs)",
                              port.c_str(), ip.c_str());
            oldest->Close();
            Remove(oldest.get());
            return true;
        }
    }

    // Otherwise only a client that is stalled makes room: silent since it
    // connected or trickling a request for the request time-out, or idle for
    // the idle time-out; a client from elsewhere first, then the one stalled
    // the longest. A newcomer from elsewhere takes the slot of a monitoring
    // client only while another slot stays with the monitoring system.
    const uint64_t now = sys::clock().tick_ms();
    std::shared_ptr<Connection> victim;
    Connection::Stall victimStall{};
    for (const auto& c : clients) {
        const auto stall = c->Stalled(now);
        if (!stall)
            continue;
        // Taking a monitoring client's slot would make others + 1 clients from elsewhere. With 4
        // slots, 2 others and 2 monitoring clients this gives 3, which is within the limit of 3;
        // with 3 others and 1 monitoring client it gives 4, and that client is passed over.
        if (!fromMonitoring && c->FromMonitoring() && others + 1 > othersLimit)
            continue;
        // A client from elsewhere beats a monitoring one however long each has stalled; within the
        // same kind the earlier start wins, and on a tie the one found first stays.
        const bool better =
            !victim || (victim->FromMonitoring() && !c->FromMonitoring()) ||
            (victim->FromMonitoring() == c->FromMonitoring() && stall->since < victimStall.since);
        if (better) {
            victim = c;
            victimStall = *stall;
        }
    }
    // Every candidate is in working order or protected, so the newcomer is the one turned away.
    if (!victim)
        return false;
    MainLog.LogFormat(0,
                      L"OnlineServer (%hs): client (ip: %hs) %s for %llu ms replaced by a new one (ip: %hs)",
                      port.c_str(), victim->Ip().c_str(), victimStall.what,
                      static_cast<unsigned long long>(now - victimStall.since), ip.c_str());
    victim->Close();
    Remove(victim.get());
    return true;
}

void OnlineServer::Impl::Accept()
{
    auto self = shared_from_this();
    acceptor.async_accept([self](const std::error_code& ec, tcp::socket socket) {
        // Ends the chain of accepts at shutdown. The is_open test covers a client accepted just
        // before the acceptor closed: its handler runs after the set was cleared and must not add
        // to it.
        if (ec == asio::error::operation_aborted || !self->acceptor.is_open())
            return;
        if (ec) {
            MainLog.LogFormat(0, L"OnlineServer (%hs): accept failed with error: %d %s", self->port.c_str(),
                              ec.value(), SystemText(ec).c_str());
            // Any other failure concerns one attempt, so the port keeps accepting.
            return self->Accept();
        }
        std::error_code peerError;
        // Fails if the peer has already gone; the placeholder text then matches no range.
        const auto peer = socket.remote_endpoint(peerError);
        const std::string ip = peerError ? std::string("???") : peer.address().to_string();
        // Checked before TakeSlot, which may drop a client: an address that is not allowed must
        // not push anyone out.
        if (!self->allow.Allows(ip)) {
            MainLog.LogFormat(0, L"OnlineServer (%hs): refused (ip: %hs), not in the allow-list",
                              self->port.c_str(), ip.c_str());
        } else if (const bool fromMonitoring = self->monitoring.Allows(ip);
                   !self->TakeSlot(ip, fromMonitoring)) {
            MainLog.LogFormat(0, L"OnlineServer (%hs): refused (ip: %hs), %u clients connected",
                              self->port.c_str(), ip.c_str(), static_cast<unsigned>(self->clients.size()));
        } else {
            MainLog.LogFormat(0, L"OnlineServer (%hs): accepted (ip: %hs)", self->port.c_str(), ip.c_str());
            auto client = std::make_shared<Connection>(*self, std::move(socket), ip, fromMonitoring);
            // In the set before its first read, so that End can find and remove it.
            self->clients.insert(client);
            client->Start();
        }
        std::error_code ignored;
        // Closes a refused client's socket. An accepted one was moved into its connection, so
        // nothing is left to close here.
        socket.close(ignored);
        self->Accept();
    });
}

void OnlineServer::Impl::Sweep()
{
    const uint64_t now = sys::clock().tick_ms();
    // Collected first because Remove erases from clients, which would invalidate the loop's
    // iterator. The copies also keep each connection alive until it is closed.
    std::vector<std::shared_ptr<Connection>> idle;
    for (const auto& c : clients)
        if (c->IsIdle(now))
            idle.push_back(c);
    for (const auto& c : idle) {
        MainLog.LogFormat(0, L"OnlineServer (%hs): client idle for %u ms, dropped", port.c_str(),
                          settings.idleTimeoutMs);
        c->Close();
        Remove(c.get());
    }
}

void OnlineServer::Impl::ArmSweep()
{
    sweepTimer.expires_after(std::chrono::milliseconds(kSweepIntervalMs));
    auto self = shared_from_this();
    // Each round arms the next after its sweep, so sweeps never overlap. A cancelled wait arrives
    // with an error and ends the chain.
    sweepTimer.async_wait([self](const std::error_code& ec) {
        if (ec)
            return;
        self->Sweep();
        self->ArmSweep();
    });
}

// Opens, binds and listens before returning, so a constructed server is reachable; a failure of
// one of these steps throws std::runtime_error before the thread exists.
OnlineServer::OnlineServer(const std::string& port, IOnlineServerCmdsListener& listener, OnlineQueue* queue,
                           const OnlineServerSettings& settings)
    : impl_(std::make_shared<Impl>(port, listener, queue, settings))
{
    Impl& s = *impl_;
    std::error_code ec;
    tcp::resolver resolver(s.io);
    // Numeric flags keep name lookups out: the address and port must be given as numbers, and a
    // bad one fails at once.
    const auto endpoints = resolver.resolve(
        settings.listenAddress, port,
        tcp::resolver::passive | tcp::resolver::numeric_host | tcp::resolver::numeric_service, ec);
    // Captures ec by reference and so logs the error of the step that has just failed. It always
    // throws, so no later step runs after a failure.
    const auto fail = [&](const wchar_t* step, const char* text) {
        MainLog.LogFormat(0, L"OnlineServer (%hs): %s failed with error: %d %s", port.c_str(), step,
                          ec.value(), SystemText(ec).c_str());
        throw std::runtime_error(text);
    };
    if (ec || endpoints.empty())
        fail(L"getaddrinfo", "getaddrinfo failed");
    // Only the first resolved endpoint is used; the others are not tried if it fails.
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    if (s.acceptor.open(endpoint.protocol(), ec))
        fail(L"socket", "socket failed");
    // A restarted server binds again at once, without waiting out TIME_WAIT.
    s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (s.acceptor.bind(endpoint, ec))
        fail(L"bind", "bind failed");
    if (s.acceptor.listen(asio::socket_base::max_listen_connections, ec))
        fail(L"listen", "listen failed");
    // Accept and ArmSweep come before the thread starts: run() returns at once when it has no
    // work, and until then this thread can use the state alone.
    s.Accept();
    s.ArmSweep();
    s.thread = std::thread([&s] { s.io.run(); });
    MainLog.LogFormat(0, L"OnlineServer (%hs): running", port.c_str());
}

// Must not run on the I/O thread, for example from a listener call, because it joins that thread.
OnlineServer::~OnlineServer()
{
    Impl& s = *impl_;
    MainLog.LogFormat(0, L"OnlineServer (%hs): destroying", s.port.c_str());
    // Posted because the acceptor, the timer and the client set belong to the I/O thread. The
    // context is not stopped: closing everything lets the pending handlers finish and give up
    // their shared pointers, after which run() returns.
    asio::post(s.io, [&s] {
        std::error_code ignored;
        s.acceptor.close(ignored);
        s.sweepTimer.cancel();
        // Only Close here, as Remove would erase from the set being walked.
        for (const auto& c : s.clients)
            c->Close();
        s.clients.clear();
    });
    s.thread.join();
    MainLog.LogFormat(0, L"OnlineServer (%hs): destroyed", s.port.c_str());
}

uint16_t OnlineServer::Port() const
{
    std::error_code ec;
    // The port actually bound, which matters when port 0 was asked for and the system chose one.
    // Gives 0 if the endpoint cannot be read.
    return impl_->acceptor.local_endpoint(ec).port();
}

// Runs a sweep on the I/O thread and returns when it is done; waiting is what makes the captures
// by reference valid. Called on the I/O thread itself it would wait for ever.
void OnlineServer::SweepIdle()
{
    std::promise<void> done;
    asio::post(impl_->io, [&] {
        impl_->Sweep();
        done.set_value();
    });
    done.get_future().wait();
}

uint64_t OnlineServer::RequestBytes() const
{
    return impl_->requestBytes.load();
}

std::size_t OnlineServer::ClientCount()
{
    // Asked on the I/O thread, since the set may change at any moment there; like SweepIdle, it
    // blocks and must be called from another thread.
    std::promise<std::size_t> count;
    asio::post(impl_->io, [&] { count.set_value(impl_->clients.size()); });
    return count.get_future().get();
}
