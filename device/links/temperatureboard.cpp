/*
 * Polls an optional temperature board over a serial line and hands its latest reading to the
 * measurement. Create reads the ini section and yields a board or null; Start launches Run on the
 * worker thread, which calls Poll once at the beginning and then after each interval until a stop
 * is requested. Poll reserves the device, sends the query, lets Parse take the answer apart,
 * stores the number in the shared value holder and passes the raw text to WriteLog. The holder has
 * its own lock, so other threads can read the value while the polling thread replaces it.
 * StopAndWait or the destructor joins that thread.
 */
#include "device/links/temperatureboard.h"

#include <algorithm>
#include <ios>
#include <locale>
#include <sstream>

#include "core/base/helpers.h"
#include "device/instrument/instrumentsettings.h"
#include "platform/sys/profile.h"
#include "platform/sys/wformat.h"

namespace
{

// A key that is missing or holds no number keeps the value.
void LoadInt(const std::wstring& iniFile, const wchar_t* key, int32_t& value)
{
    CString text;
    ReadIniString(text, TemperatureBoard::kSection, key, L"", iniFile.c_str());
    try {
        value = FromString<int>(text.str());
    } catch (const std::ios_base::failure&) {
    }
}

bool SaveInt(const std::wstring& iniFile, const wchar_t* key, int32_t value)
{
    return WriteIniString(TemperatureBoard::kSection, key, std::to_wstring(value).c_str(), iniFile.c_str());
}

} // namespace

// ---------------------------------------------------- TemperatureBoardConfig

void TemperatureBoardConfig::Load(const std::wstring& iniFileName)
{
    CString path;
    // The current filePath is passed as the default, so a missing key leaves the path as it was.
    ReadIniString(path, TemperatureBoard::kSection, L"file path", filePath.c_str(), iniFileName.c_str());
    filePath = path.str();
    LoadInt(iniFileName, L"lines", fileLines);
    LoadInt(iniFileName, L"files", filesCount);
    LoadInt(iniFileName, L"dc channel", dcChannel);
    LoadInt(iniFileName, L"delay[sec]", intervalSec);
    LoadInt(iniFileName, L"loglevel", logLevel);
}

bool TemperatureBoardConfig::Save(const std::wstring& iniFile) const
{
    // The chain stops at the first write that fails: the keys before it are already in the file,
    // the ones after it keep their old text.
    return WriteIniString(TemperatureBoard::kSection, L"file path", filePath.c_str(), iniFile.c_str()) &&
           SaveInt(iniFile, L"lines", fileLines) && SaveInt(iniFile, L"files", filesCount) &&
           SaveInt(iniFile, L"dc channel", dcChannel) && SaveInt(iniFile, L"delay[sec]", intervalSec) &&
           SaveInt(iniFile, L"loglevel", logLevel);
}

std::wstring TemperatureBoardConfig::ToString() const
{
    return sys::wformat(L"filePath=%s, fileLines=%d, filesCnt=%d, dcChannel=%d, intervalSec=%d, logLevel=%d",
                        filePath.c_str(), fileLines, filesCount, dcChannel, intervalSec, logLevel);
}

// ---------------------------------------------------------- TemperatureValue

float TemperatureValue::GetDcValue()
{
    std::lock_guard lock(lock_);
    return value_;
}

void TemperatureValue::Set(float value)
{
    std::lock_guard lock(lock_);
    value_ = value;
}

// ---------------------------------------------------------- TemperatureBoard

std::unique_ptr<TemperatureBoard> TemperatureBoard::Create(const std::wstring& iniFile,
                                                           const std::wstring& logFolder)
{
    sys::SerialPortSettings settings;
    settings.Load(iniFile, kSection);
    // A negative port is how the ini file switches the board off; callers must expect the null
    // result.
    if (settings.port < 0) {
        MainLog.LogFormat(0, L"%s: not used", kSection);
        return nullptr;
    }
    TemperatureBoardConfig config;
    config.Load(iniFile);
    // Because an empty path is replaced here, a board from Create cannot be kept from logging by
    // leaving the path out; setting "lines" or "files" to 0 does that, see WriteLog.
    if (config.filePath.empty())
        config.filePath = logFolder + L"/temp_log.log";
    return std::make_unique<TemperatureBoard>(kSection, settings, config);
}

TemperatureBoard::TemperatureBoard(const std::wstring& name, const sys::SerialPortSettings& settings,
                                   const TemperatureBoardConfig& config)
    : config_(config)
{
    // The device was default-constructed, so it gets its name and port settings here, before the
    // log lines below ask for the name.
    device_.SetName(name, settings);
    MainLog.LogFormat(-1, L"%s com: %s", device_.Name().c_str(), settings.ToString().c_str());
    MainLog.LogFormat(-1, L"%s setup: %s", device_.Name().c_str(), config_.ToString().c_str());
}

TemperatureBoard::~TemperatureBoard()
{
    // The thread uses the board's members: it ends before they go.
    worker_.Stop(sys::INFINITE);
    log_.reset();
}

void TemperatureBoard::Start()
{
    // A second Start while the thread runs is ignored, so there is one poller per board.
    if (worker_.IsRunning())
        return;
    MainLog.LogFormat(-1, L"%s starting", device_.Name().c_str());
    worker_.Start([this] { Run(); });
}

void TemperatureBoard::StopAndWait(TemperatureBoard* board)
{
    // Create gives null for an unused board, so null is accepted and callers need no check of
    // their own.
    if (board == nullptr)
        return;
    MainLog.LogFormat(-1, L"%s stopping", board->device_.Name().c_str());
    board->worker_.RequestStop();
    // The waits of the thread end at once on the stop; a poll under way ends
    // within the serial layer's own time-outs, so the thread is joined
    // rather than left running over the board's members.
    board->worker_.Stop(sys::INFINITE);
    MainLog.LogFormat(-1, L"%s finished", board->device_.Name().c_str());
}

bool TemperatureBoard::SharesMultiplexerPort() const
{
    // True when the board is configured on the same port number as the multiplexer. Run then
    // delays its first poll, and Poll passes a different last argument to Reserve.
    return device_.Settings().port == GlobalMultiplexerSettings().port;
}

void TemperatureBoard::Run()
{
    // The product is formed in 64 bits, since seconds times 1000 can exceed 32 bits, and then
    // limited: 60 gives 60000 ms, a negative delay gives 0, and 3000000 s would be 3000000000 ms
    // and is cut to 2147483647.
    const uint32_t intervalMs =
        static_cast<uint32_t>(std::clamp<int64_t>(int64_t{config_.intervalSec} * 1000, 0, 0x7FFFFFFF));
    // Evaluated once per thread run, so a log level changed later counts from the next Start.
    const bool verbose = config_.logLevel > 0 || MainLog.GetLevel() > 0;
    lastPollFailed_ = false;
    // On a shared port the first query is held back by kSharedPortDelayMs. A stop ends this wait
    // early, which is why KeepRunning is tested before the first poll.
    if (SharesMultiplexerPort())
        worker_.WaitForStop(kSharedPortDelayMs);
    if (worker_.KeepRunning())
        Poll(true);
    while (worker_.KeepRunning()) {
        // The wait doubles as the stop test: WAIT_OBJECT_0 means the stop event was signalled,
        // another result that the interval has passed and a poll is due.
        if (worker_.WaitForStop(intervalMs) == sys::WAIT_OBJECT_0)
            break;
        // After a failed poll the next one is logged in full even at a quiet log level, so that a
        // lasting fault leaves details in the log.
        Poll(verbose || lastPollFailed_);
    }
    // Closed by the thread that wrote it; a later Start opens the log again with its first answer.
    log_.reset();
}

// Runs one query. Without a usable answer it leaves the previous temperature in the holder and
// sets lastPollFailed_, which Run reads for the next round.
void TemperatureBoard::Poll(bool log)
{
    lastPollFailed_ = false;
    if (!device_.Reserve(log, true, !SharesMultiplexerPort())) {
        lastPollFailed_ = true;
        return;
    }
    // A stop may have come in while the device was being reserved; the reservation is given back
    // and no query is sent.
    if (!worker_.KeepRunning()) {
        device_.Release(true);
        return;
    }
    // An answer that cannot be parsed is asked for once more. A failed exchange is not repeated
    // here but ends the poll at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!device_.Exchange("TEMP;", log)) {
            lastPollFailed_ = true;
            return;
        }
        const std::string answer = device_.Answer();
        float value = 0;
        if (!Parse(answer, value))
            continue;
        // The device is released before the value and the log are handled, so file output does not
        // prolong the reservation.
        device_.Release(log);
        value_->Set(value);
        WriteLog(answer);
        return;
    }
    lastPollFailed_ = true;
    device_.Release(true);
}

bool TemperatureBoard::Parse(const std::string& answer, float& value)
{
    std::istringstream in(answer);
    // The classic locale fixes the decimal point as "." whatever the program's global locale is.
    in.imbue(std::locale::classic());
    unsigned number = 0;
    in >> std::hex >> number;
    std::string separator;
    // The comma must follow the hexadecimal number directly. For "1A,23.5;" the number is 26, the
    // text up to the comma is empty and 23.5 remains to be read; for "1A x,23.5;" the text is " x"
    // and the answer is refused. If the number itself could not be read, the stream stays failed
    // and the test further down catches it.
    std::getline(in, separator, ',');
    if (!separator.empty()) {
        MainLog.LogFormat(0, L"%s error while parsing separator: %hs", device_.Name().c_str(),
                          answer.c_str());
        return false;
    }
    in >> std::dec >> value;
    // Reaching the end of the text while reading the number means that no character followed it,
    // so "1A,23.5" without its ";" counts as cut off: digits may be missing.
    if (in.fail() || in.eof()) {
        MainLog.LogFormat(0, L"%s error while parsing answer: %hs", device_.Name().c_str(), answer.c_str());
        return false;
    }
    return true;
}

void TemperatureBoard::WriteLog(const std::string& answer)
{
    // The log is opened lazily with the first valid answer, and only if the path and both limits
    // allow it.
    if (!log_ && !config_.filePath.empty() && config_.fileLines > 0 && config_.filesCount > 0) {
        MainLog.LogFormat(-1, L"%s initilizing logger", device_.Name().c_str());
        try {
            auto logger = std::make_unique<Logger>();
            logger->SetHeader("T");
            logger->Open(config_.filePath, config_.fileLines, config_.filesCount, true);
            // Handed over only after Open has succeeded. If it throws, log_ stays null, the
            // measurement goes on without a log, and the next answer tries again.
            log_ = std::move(logger);
            MainLog.LogFormat(-1, L"%s logger initialized", device_.Name().c_str());
        } catch (const std::exception& e) {
            MainLog.LogFormat(0, L"%s temperature log not opened: %hs", device_.Name().c_str(), e.what());
        }
    }
    if (log_)
        log_->WriteLine(answer);
}
