/*
 * Edits the playback settings and the ultrasound scale as dialog rows. The rows point into a copy
 * held by the dialog, so nothing outside changes until the caller takes that copy. Picks are
 * stored through StoreChoiceValue, typed text through SetTextValue; a typed speed goes on to
 * ParsePlaybackSpeed, which refuses bad text and limits the rest.
 */
#include "modules/stethoscope/gui/listeningdialogs.h"

#include "text/fixedformat.h"
#include "text/langtexts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

StethoscopeSettings& GlobalStethoscopeSettings()
{
    // Built on the first call and shared by every caller, so a change made through the reference
    // is seen everywhere.
    static StethoscopeSettings settings;
    return settings;
}

CString PlaybackSpeedText(double speed)
{
    return FactorText(speed);
}

bool ParsePlaybackSpeed(const CString& text, double& speed)
{
    const std::wstring s = text.str();
    const wchar_t* begin = s.c_str();
    wchar_t* end = nullptr;
    const double value = std::wcstod(begin, &end);
    // Not a number, or one that is not above 0 (NaN included), is refused.
    if (end == begin || !(value > 0.0))
        return false;
    // An entry of 20 becomes 10: too large a number is limited, not refused.
    speed = std::min(value, StethoscopeSettings::kMaxSpeed);
    return true;
}

// ---- StethoscopeDialog ----------------------------------------------------------

void StethoscopeDialog::Init(const StethoscopeSettings& record, bool offerSpeed)
{
    // Has to run before the dialog opens, or the rows show the defaults instead of the caller's
    // values.
    settings_ = record;
    offerSpeed_ = offerSpeed;
}

void StethoscopeDialog::BuildRows()
{
    // Without this row the speed keeps the value given to Init.
    if (offerSpeed_)
        AddRow(CString(lang::StethoscopeDialog::PlaybackSpeed()), PlaybackSpeedText(settings_.playbackSpeed),
               kRowSpeed, &settings_.playbackSpeed, &settings_.playbackSpeed, sizeof settings_.playbackSpeed);
    AddRow(CString(lang::StethoscopeDialog::Stereo()),
           CString(settings_.stereo ? lang::Common::yes() : lang::Common::no()), kRowStereo,
           &settings_.stereo, &settings_.stereo, sizeof settings_.stereo);
}

void StethoscopeDialog::FillChoices(int id)
{
    if (id == kRowSpeed) {
        for (const double speed : {0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0})
            AddChoice<double>(PlaybackSpeedText(speed), speed);
        AddUserChoice();
    } else if (id == kRowStereo) {
        AddChoice<uint8_t>(CString(lang::Common::yes()), 1);
        AddChoice<uint8_t>(CString(lang::Common::no()), 0);
    }
}

bool StethoscopeDialog::SetTextValue(const CString& text, int id)
{
    if (id != kRowSpeed)
        return true;
    // For text such as 0 or abc the result is false and the speed stays as it was.
    return ParsePlaybackSpeed(text, settings_.playbackSpeed);
}

// ---- UltrasoundDlg --------------------------------------------------------------

void UltrasoundDlg::BuildRows()
{
    CString value;
    value.Format(L"%d", static_cast<int>(settings.dbMin));
    AddRow(CString(lang::Ultrasound::ScaleMin()), value, kRowMin, &settings.dbMin, &settings.dbMin,
           sizeof settings.dbMin);
    value.Format(L"%d", static_cast<int>(settings.dbMax));
    AddRow(CString(lang::Ultrasound::ScaleMax()), value, kRowMax, &settings.dbMax, &settings.dbMax,
           sizeof settings.dbMax);
}

bool UltrasoundDlg::SetTextValue(const CString& text, int id)
{
    // A decimal integer from the start of the text, sign included; 0 when
    // the text begins with none. Values beyond 32 bits stop at its ends.
    const long long read = std::wcstoll(text.str().c_str(), nullptr, 10);
    // Limiting comes before the narrowing cast: 3000000000 becomes 2147483647 instead of wrapping
    // to a negative number.
    const auto value = static_cast<int32_t>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
    if (id == kRowMin)
        settings.dbMin = value;
    else if (id == kRowMax)
        settings.dbMax = value;
    return true;
}
