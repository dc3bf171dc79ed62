#pragma once
// The online TCP servers: each listens on its own port and runs the
// request-and-answer protocol of online/onlinepacket.h with the monitoring
// system. One I/O thread per server serves every client of its port; a
// client that sends nothing is dropped after a time-out, the number of
// clients is limited, and only addresses of the allow-list are served.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OnlineQueue;

// Executes the commands of the monitoring system; the online interface
// implements it. Called on the servers' I/O threads. ids: cell ids, an empty
// list meaning every cell; stop: a local FILETIME, all bits set for none.
class IOnlineServerCmdsListener
{
  public:
    virtual ~IOnlineServerCmdsListener() = default;
    virtual void OneReading(const std::vector<uint32_t>& ids) = 0;
    virtual void OneReadingAll() = 0;
    virtual void OneReadingButton(const std::vector<uint32_t>& ids) = 0;
    virtual void OneReadingButtonAll() = 0;
    virtual void AllReadings(bool on, const std::vector<uint32_t>& ids, uint64_t stop) = 0;
    virtual void AllReadingsAll(bool on, uint64_t stop) = 0;
    virtual bool IsAllReadings() = 0;
    virtual void Button(uint32_t mask, const std::vector<uint32_t>& ids, uint64_t stop) = 0;
    virtual void ButtonAll(uint32_t mask, uint64_t stop) = 0;
    virtual uint32_t GetButton() = 0;
    virtual void SetSpeed(uint32_t sourceId, double hz) = 0;
    virtual void SorvuSerialized(std::vector<uint8_t>& out) = 0;
    virtual void SorvuCopied(std::vector<uint8_t>& out) = 0;
    virtual std::string SorvuText(uint32_t pointId) = 0;
    // Appends the actual record of the cell (identifier text, record header,
    // measurement definition, data) under the cell's lock; false when no
    // cell has that id. A cell without data appends nothing and gives true.
    // (The cells live in higher layers, so the server asks the listener.)
    virtual bool AppendActualRecord(uint32_t cellId, std::vector<uint8_t>& out) = 0;
};

// Which client addresses a server serves: single addresses and ranges
// ("a.b.c.d/n", IPv6 the same way).
class AddressAllowList
{
  public:
    // Entries that cannot be read are logged and left out.
    explicit AddressAllowList(const std::vector<std::string>& entries);
    bool Allows(const std::string& address) const;
    // Whether any entry could be read.
    bool HasEntries() const { return !ranges_.empty(); }

  private:
    struct Range {
        std::vector<uint8_t> bytes; // 4 or 16
        unsigned prefix;
    };
    std::vector<Range> ranges_;
};

struct OnlineServerSettings {
    // The address the servers listen on (IPv4 or IPv6).
    std::string listenAddress = "0.0.0.0";
    // The clients served; see DefaultAllowList.
    std::vector<std::string> allowList = {"127.0.0.0/8", "::1"};
    // Clients served at once on one port; further connections are refused.
    uint32_t maxClients = 4;
    // The monitoring system's address (or range "a.b.c.d/n"; empty: none).
    // One of the maxClients slots is kept for a client from it, so that
    // other allowed clients cannot lock the monitoring system out. A client
    // from it that has sent a whole request is never replaced by a
    // connection from another host; a new connection from its own host
    // replaces its longest connected one when no slot is free.
    std::string monitoringAddress;
    // A client that sends no request (any command, a ping too) for this
    // long is dropped.
    uint32_t idleTimeoutMs = 300000;
    // How long a client has to send a whole request: its first, counted from
    // its connection, and every further one, counted from the request's first
    // byte. When no slot is free for a new client, a client past this limit
    // (silent since it connected, or trickling a request) gives its slot up
    // to the new one, as does a client idle for idleTimeoutMs; a client that
    // keeps sending whole requests, pings included, keeps its slot.
    uint32_t requestTimeoutMs = 5000;
    // The largest id list accepted; a longer one ends the connection.
    uint32_t maxIds = 4096;
    // The largest speed of CMD_SPEED accepted, Hz.
    float maxSpeedHz = 1000.0f;
};

// The loopback range plus the monitoring system's address (when not empty).
std::vector<std::string> DefaultAllowList(const std::string& monitoringAddress);

class OnlineServer
{
  public:
    // Binds and listens on `port` (a service number as text, "0" for any
    // free port) and starts the I/O thread; throws std::runtime_error
    // ("getaddrinfo failed", "socket failed", "bind failed", "listen failed").
    OnlineServer(const std::string& port, IOnlineServerCmdsListener& listener, OnlineQueue* queue,
                 const OnlineServerSettings& settings = OnlineServerSettings());
    ~OnlineServer();
    OnlineServer(const OnlineServer&) = delete;
    OnlineServer& operator=(const OnlineServer&) = delete;

    // The port the server listens on.
    uint16_t Port() const;
    // Drops the clients idle for the time-out by the program's clock now,
    // on the I/O thread; returns when done. The I/O thread also does this
    // once a second.
    void SweepIdle();
    // Clients connected now.
    std::size_t ClientCount();
    // Request bytes received on this port so far, every client's.
    uint64_t RequestBytes() const;

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};
