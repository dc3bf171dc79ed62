#pragma once
// A monitoring-system client of our own for the online servers: blocking
// requests over TCP, the answer header and the data block that follows it.

#include <asio.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "online/onlinepacket.h"

namespace kr7test
{

struct OnlineAnswer {
    online::Header header{};
    std::vector<uint8_t> data;
    uint8_t Status() const { return header[online::kOffStatus]; }
    uint32_t Value() const { return online::GetU32(header, online::kOffValue); }
    uint32_t Crc() const { return online::GetU32(header, online::kOffCrc); }
    uint32_t Flag() const { return online::GetU32(header, online::kOffFlag); }
};

class OnlineClient
{
  public:
    // `from`, when given, is the local address the connection comes from
    // (any of 127.0.0.0/8 on the loopback interface).
    explicit OnlineClient(uint16_t port, const std::string& host = "127.0.0.1", const std::string& from = "")
        : socket_(io_)
    {
        const auto server = asio::ip::make_address(host);
        if (!from.empty()) {
            socket_.open(server.is_v4() ? asio::ip::tcp::v4() : asio::ip::tcp::v6());
            socket_.bind(asio::ip::tcp::endpoint(asio::ip::make_address(from), 0));
        }
        socket_.connect(asio::ip::tcp::endpoint(server, port));
    }

    // Sends the request (and its ids) and reads the answer; false when the
    // connection ended first.
    bool Request(OnlineAnswer& answer, uint8_t command, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0,
                 const std::vector<uint32_t>& ids = {})
    {
        const online::Header request = online::MakeRequest(command, p1, p2, p3);
        std::vector<uint8_t> bytes(request.begin(), request.end());
        for (uint32_t id : ids)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(id >> (8 * i)));
        return SendRaw(bytes.data(), bytes.size()) && ReadAnswer(answer);
    }

    bool SendRaw(const void* data, std::size_t size)
    {
        std::error_code ec;
        asio::write(socket_, asio::buffer(data, size), ec);
        return !ec;
    }

    // The answer header, and the data block of the commands that send one.
    bool ReadAnswer(OnlineAnswer& answer)
    {
        std::error_code ec;
        asio::read(socket_, asio::buffer(answer.header), ec);
        if (ec)
            return false;
        answer.data.clear();
        const uint8_t command = answer.header[online::kOffCommand];
        const bool hasData = command == online::CMD_SEND || command == online::CMD_ACTUAL ||
                             command == online::CMD_SORVU_SERIALIZED || command == online::CMD_SORVU_COPIED ||
                             command == online::CMD_SORVU_TEXT;
        if (answer.Status() != online::STATUS_OK || !hasData || answer.Value() == 0)
            return true;
        answer.data.resize(answer.Value());
        asio::read(socket_, asio::buffer(answer.data), ec);
        return !ec;
    }

    // Blocks until the server closes the connection (true) or sends a byte
    // (false).
    bool ClosedByServer()
    {
        uint8_t byte;
        std::error_code ec;
        socket_.read_some(asio::buffer(&byte, 1), ec);
        return static_cast<bool>(ec);
    }

    void Close()
    {
        std::error_code ignored;
        socket_.close(ignored);
    }

  private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
};

} // namespace kr7test
