/*
 * Answers the commands of a calibration station over a serial link and passes them on to the
 * measuring engine. The thread's loop gathers bytes up to a delimiter, cuts off one packet and
 * hands it to Act, which chooses the action by the first character and sends one reply. Pending
 * bytes, settings and the last fetched results stay in the thread object between packets.
 * KpOpenPort prepares the port separately and reports a failed step through the thread's Fail.
 */
#include "modules/calibration/kpthread.h"

#include <cstdio>

#include "core/log/logger.h"
#include "device/links/commdev.h"
#include "modules/calibration/kpengine.h"
#include "platform/sys/codepage.h"

namespace
{

// The largest receive buffer kept while no ";" comes: garbage beyond it is
// dropped, so a station that never ends its command cannot fill the memory.
constexpr size_t kMaxPending = 1 << 16;

// The count comes first so that a reader knows where the list ends: {1.5, 2} gives 2, 1.5 and 2,
// each followed by the blank, and an empty list gives a lone 0.
void AppendList(std::string& text, const std::vector<double>& values)
{
    text += std::to_string(values.size());
    text += kKpProtocol[KP_BLANK];
    for (double v : values) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        text += buffer;
        text += kKpProtocol[KP_BLANK];
    }
}

} // namespace

std::string KpMakeReply(char status, const std::string& payload)
{
    std::string reply(1, status);
    if (!payload.empty()) {
        reply += kKpProtocol[KP_SEPARATOR];
        reply += payload;
    }
    reply += kKpProtocol[KP_DELIMITER];
    return reply;
}

std::string KpResultsText(const KpResults& results)
{
    std::string text;
    AppendList(text, results.a);
    AppendList(text, results.b);
    return text;
}

KpThread::KpThread(CommDev* port, KpEngine* engine, SerialNumber serialNumber)
    : CommThread(port), engine_(engine), serialNumber_(std::move(serialNumber))
{
    SetRunning(true);
}

// Joins here, while the members still exist: Run uses received_ and settings_, which would already
// be destroyed when a base destructor ran.
KpThread::~KpThread()
{
    Stop();
    Join();
}

void KpThread::ReadUntil(char delimiter)
{
    for (;;) {
        char byte = 0;
        uint32_t count = 0;
        // A failed or empty read ends the call but keeps the bytes so far, so a command that
        // arrives in pieces is completed by later calls.
        if (!Read(&byte, 1, count) || count == 0)
            return;
        if (received_.size() >= kMaxPending)
            received_.clear();
        received_.push_back(byte);
        if (byte == delimiter)
            return;
    }
}

void KpThread::Run()
{
    MainLog.LogFormat(0, L"KpThread: begin");
    while (IsOk() && worker.KeepRunning()) {
        ReadUntil(kKpProtocol[KP_DELIMITER]);
        MainLog.LogFormat(0, L"KpThread: packet received");
        const size_t end = received_.find(kKpProtocol[KP_DELIMITER]);
        // Without a whole packet, going round again tests for a stop or a failed link before more
        // is read.
        if (end == std::string::npos)
            continue;
        const std::string packet = received_.substr(0, end + 1);
        received_.erase(0, end + 1);
        MainLog.LogFormat(0, L"KpThread: packet dequed %s",
                          sys::multibyte_to_wide(sys::CP_ACP, packet).c_str());
        Act(packet);
    }
    MainLog.LogFormat(0, L"KpThread: end");
}

void KpThread::Act(const std::string& packet)
{
    // Run passes packets that include their delimiter, so there is a first character even for an
    // empty command.
    const char command = packet[0];
    if (engine_ == nullptr) {
        Reply(kKpProtocol[KP_REFUSED]);
        return;
    }
    if (command == kKpProtocol[KP_START]) {
        if (!engine_->IsRunning())
            engine_->Start();
        Reply(kKpProtocol[KP_DONE]);
    } else if (command == kKpProtocol[KP_GET]) {
        bool settingsChanged = false;
        bool resultsChanged = false;
        engine_->GetState(settings_, results_, settingsChanged, resultsChanged);
        if (settingsChanged) {
            Reply(kKpProtocol[KP_REFUSED]);
            Fail(L"Unexpected cfg");
        } else if (!engine_->IsRunning()) {
            Reply(kKpProtocol[KP_REFUSED]);
        } else {
            // Done without a payload tells the station that the engine is running but has no new
            // results.
            Reply(kKpProtocol[KP_DONE], resultsChanged ? KpResultsText(results_) : std::string());
        }
    } else if (command == kKpProtocol[KP_SERIAL]) {
        const std::wstring serial = serialNumber_ ? serialNumber_() : std::wstring();
        Reply(kKpProtocol[KP_DONE], sys::wide_to_utf8(serial));
    } else if (command == kKpProtocol[KP_SET]) {
        // The payload: from after the first ":" to the ";".
        const size_t colon = packet.find(kKpProtocol[KP_SEPARATOR]);
        // In "X:a=1;" the colon is at 1 and the size is 6, so 6 − 1 − 2 = 3 characters from index
        // 2 give "a=1".
        const std::string payload =
            colon == std::string::npos ? std::string() : packet.substr(colon + 1, packet.size() - colon - 2);
        ParseKpSettingsText(settings_, payload);
        engine_->SetSettings(settings_);
        Reply(kKpProtocol[KP_DONE]);
    } else if (command == kKpProtocol[KP_VERSION]) {
        Reply(kKpProtocol[KP_DONE], "3");
    } else if (command == kKpProtocol[KP_STOP]) {
        engine_->Stop();
        // This only asks the loop to end; the reply below still goes out before Run tests the
        // request.
        Thread::Stop();
        Reply(kKpProtocol[KP_DONE]);
    } else {
        Reply(kKpProtocol[KP_UNKNOWN]);
    }
}

void KpThread::Reply(char status, const std::string& payload)
{
    const std::string reply = KpMakeReply(status, payload);
    MainLog.LogFormat(0, L"KpThread: packet sent %s\n", sys::multibyte_to_wide(sys::CP_ACP, reply).c_str());
    WriteText(reply);
}

// The steps build on each other, so the first failure is reported and the remaining ones are
// skipped.
void KpOpenPort(CommDevFtdi& port, KpThread& thread, const KpConnection& connection, uint32_t readMs,
                uint32_t writeMs)
{
    if (!port.Open(connection.descriptor)) {
        thread.Fail(L"Error open");
        return;
    }
    if (!port.SetTimeouts(readMs, writeMs)) {
        thread.Fail(L"Error set timeouts");
        return;
    }
    if (!port.SetDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE)) {
        thread.Fail(L"Error set data characteristics");
        return;
    }
    if (!port.SetBaudRate(connection.baud))
        thread.Fail(L"Error set baud rate");
}
