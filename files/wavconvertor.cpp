/*
 * Takes a snapshot of the buffer's current signal and turns it into one or two files, reporting
 * each finished file as progress. Init must come before Run, since Run returns to Finish without
 * writing when the buffer or path is unset. Run has TakeSignal fill a local Signal, then calls
 * WriteFile directly for a time signal or goes through WriteOrbit for an orbit. A failed write
 * leaves the progress short of its total.
 */
#include "files/wavconvertor.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/base/datatype.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "files/utilserror.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"

WavConvertor::~WavConvertor()
{
    // Run works on this object's members, so the wait belongs here, before they are destroyed; in
    // the base destructor it would come too late.
    WaitForEnd();
}

void WavConvertor::Init(k7700::DataBuffer* buffer, const std::wstring& path, double fullScale, int encoding)
{
    // Built first because a bad encoding throws here, which leaves the buffer and path of an
    // earlier Init untouched.
    format_ = k7700::WavSampleFormat(fullScale, encoding);
    buffer_ = buffer;
    path_ = path;
}

bool WavConvertor::CanExport(k7700::DataBuffer* buffer)
{
    if (!buffer)
        return false;
    std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
    return buffer->hasRecord && buffer->currentHeader && buffer->GetOrbitExtra1();
}

double WavConvertor::GetDefaultFullScale(k7700::DataBuffer* buffer)
{
    if (!buffer)
        return 0.0;
    std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
    // Magnitudes are compared because the larger swing may be the negative one: extremes of -3 and
    // 2 give 3.
    return std::max(std::fabs(buffer->GetOrbitExtra2()), std::fabs(buffer->GetOrbitExtra3()));
}

std::wstring WavConvertor::SuffixedPath(const std::wstring& path, const wchar_t* suffix)
{
    const size_t slash = path.rfind(L'/');
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(L'.');
    // A dot in a directory name or at the start of the file name is no extension: "/a.b/rec"
    // becomes "/a.b/rec_A", while "/a/rec.wav" becomes "/a/rec_A.wav".
    if (dot == std::wstring::npos || dot <= nameStart)
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

bool WavConvertor::TakeSignal(Signal& signal) const
{
    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    if (!buffer_->hasRecord || !buffer_->currentHeader || !buffer_->currentType || !buffer_->GetOrbitExtra1())
        return false;
    signal.dataType = buffer_->currentType->dataType;
    signal.sampleRate = buffer_->currentType->GetSampleRate();
    signal.unit = buffer_->currentType->GetUnitOrNone();
    const size_t n = buffer_->currentHeader->valueCount;
    auto take = [n](const std::vector<double>& from, std::vector<double>& to) {
        // The header's count may be larger than the stored vector, so the smaller of the two
        // bounds the copy.
        to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(n, from.size())));
    };
    if (auto* time = dynamic_cast<k7700::DataBufferTime*>(buffer_)) {
        take(time->values, signal.first);
        signal.marks = time->statusBytes;
    } else if (auto* orbit = dynamic_cast<k7700::DataBufferOrbit*>(buffer_)) {
        take(orbit->x, signal.first);
        take(orbit->y, signal.second);
        signal.marks = orbit->statusBytes;
    } else {
        return false;
    }
    // WriteFile passes one length for values and marks, so the marks must match the first signal:
    // missing ones become 0, surplus ones are cut.
    signal.marks.resize(signal.first.size(), 0);
    return true;
}

void WavConvertor::Run()
{
    Signal signal;
    if (buffer_ && !path_.empty() && TakeSignal(signal)) {
        switch (signal.dataType) {
        case k7700::DT_TIME:
        case k7700::DT_DEMOD_TIME:
            SetTotal(1);
            SetDone(0);
            if (WriteFile(path_, signal.first, signal))
                SetDone(1);
            break;
        case k7700::DT_ORBIT:
            WriteOrbit(signal);
            break;
        default:
            break; // no signal of its own to write
        }
    }
    sys::Sleep(500);
    Finish();
}

void WavConvertor::WriteOrbit(const Signal& signal)
{
    SetTotal(2);
    SetDone(0);
    if (!WriteFile(SuffixedPath(path_, L"_A"), signal.first, signal))
        return;
    SetDone(1);
    std::vector<double> second = signal.second;
    // The second file shares the first one's marks and length, so a shorter second signal is
    // padded with zeros and a longer one is cut.
    second.resize(signal.first.size(), 0.0);
    if (WriteFile(SuffixedPath(path_, L"_B"), second, signal))
        SetDone(2);
}

bool WavConvertor::WriteFile(const std::wstring& path, const std::vector<double>& values,
                             const Signal& signal)
{
    const int error = k7700::WriteWavSignal(path, signal.sampleRate, values.data(), signal.marks.data(),
                                            values.size(), signal.unit, format_);
    if (error == 0)
        return true;
    // The writer returns 0 or an errno value, which is mapped to a Windows code to fetch the
    // system's text for it.
    const std::wstring detail = GetWinErrorText(sys::win32_from_errno(error));
    MainLog.LogFormat(0, L"WAV export of %s: %s", path.c_str(), detail.c_str());
    Ask(utils::InterfaceErrorText(24), PROCESSOR_OK | PROCESSOR_CANCEL, detail);
    return false;
}
