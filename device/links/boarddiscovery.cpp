/*
 * Finds out which measurement boards answer and sizes the instrument to match. DiscoverBoards
 * reads the multiplexer setting first, then opens the boards one description at a time through the
 * FtdiDriver entry points, keeping a serial number for each one that opens. A failure on the way
 * is only logged and gives a shorter or empty list, so the result can be passed to
 * ApplyDiscoveredBoards in every case. FtdiDriver::Load has to run beforehand, otherwise the
 * search ends with no boards.
 */
#include "device/links/boarddiscovery.h"

#include <algorithm>

#include "core/log/logger.h"
#include "device/links/ftdidriver.h"
#include "platform/sys/codepage.h"
#include "platform/sys/profile.h"

namespace
{

// The boards a board source can connect to: "KR7", "KR7_1" … "KR7_7".
constexpr uint32_t kMaxBoards = 8;
// Together with kMaxBoards this bounds the module count passed to InitCnt: at most 8 x 256 = 2048.
constexpr uint32_t kMaxPositions = 256;

std::string BoardDescription(uint32_t board)
{
    return board == 0 ? std::string("KR7") : "KR7_" + std::to_string(board);
}

uint32_t MultiplexerPositions(const std::wstring& settingsFile)
{
    const int32_t port =
        static_cast<int32_t>(sys::GetPrivateProfileIntW(L"MULTIPLEXER", L"port", -1, settingsFile.c_str()));
    // The profile call returns an unsigned number; the cast above turns the default of -1 back
    // into a negative one, so a missing key counts as no multiplexer, just as port 0 does.
    if (port <= 0)
        return 1;
    const int32_t positions = static_cast<int32_t>(
        sys::GetPrivateProfileIntW(L"MULTIPLEXER", L"positions", 1, settingsFile.c_str()));
    // Clamped while still signed, so -3 becomes 1 and not a huge unsigned count; 0 also gives 1,
    // and 300 gives 256.
    return static_cast<uint32_t>(std::clamp<int32_t>(positions, 1, kMaxPositions));
}

} // namespace

DiscoveredBoards DiscoverBoards(const std::wstring& settingsFile)
{
    DiscoveredBoards found;
    found.positions = MultiplexerPositions(settingsFile);
    if (!FtdiDriver::IsLoaded()) {
        MainLog.Log(-1, L"Board discovery: no driver, no boards");
        return found;
    }
    uint32_t listed = 0;
    const FT_STATUS listStatus = FtdiDriver::FT_CreateDeviceInfoList(&listed);
    if (listStatus != FT_OK) {
        MainLog.LogFormat(0, L"Board discovery: the device list failed (%hs)",
                          FtdiDriver::StatusText(listStatus));
        return found;
    }
    MainLog.LogFormat(-1, L"Board discovery: %u USB device(s) listed", listed);
    // The listed count only limits the number of attempts, as the descriptions are not compared
    // with the list. With 3 devices listed and only "KR7" answering, board 0 is kept, "KR7_1"
    // fails and the loop ends.
    for (uint32_t board = 0; board < std::min(listed, kMaxBoards); ++board) {
        const std::string description = BoardDescription(board);
        FT_HANDLE handle = nullptr;
        const FT_STATUS status =
            FtdiDriver::FT_OpenEx(const_cast<char*>(description.c_str()), FT_OPEN_BY_DESCRIPTION, &handle);
        if (status != FT_OK || handle == nullptr) {
            MainLog.LogFormat(-1, L"Board discovery: no board %hs (%hs)", description.c_str(),
                              FtdiDriver::StatusText(status));
            break;
        }
        uint32_t type = 0;
        uint32_t id = 0;
        char serial[kFtSerialNumberSize] = {};
        char text[kFtDescriptionSize] = {};
        Instrument::BoardIdentity identity;
        // A board whose details cannot be read still counts; its serial number just stays empty.
        if (FtdiDriver::FT_GetDeviceInfo(handle, &type, &id, serial, text, nullptr) == FT_OK)
            identity.serialNumber = sys::utf8_to_wide(serial);
        FtdiDriver::FT_Close(handle);
        MainLog.LogFormat(-1, L"Board discovery: board %u %hs, serial number %s", board, description.c_str(),
                          identity.serialNumber.c_str());
        // Moved only after the log line above has used the serial number.
        found.boards.push_back(std::move(identity));
    }
    MainLog.LogFormat(-1, L"Board discovery: %u board(s), %u multiplexer position(s)",
                      static_cast<uint32_t>(found.boards.size()), found.positions);
    return found;
}

void ApplyDiscoveredBoards(Instrument& instrument, const DiscoveredBoards& found)
{
    const uint32_t boards = static_cast<uint32_t>(found.boards.size());
    instrument.SetBoards(found.boards);
    // The multiplexer positions are ignored without boards, since the product would be 0 modules.
    // Otherwise 2 boards with 4 positions give 8 modules.
    if (boards == 0)
        instrument.InitCnt(1, 1);
    else
        instrument.InitCnt(boards, boards * found.positions);
}
