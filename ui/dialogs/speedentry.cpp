/*
 * Obtains a speed and a line frequency, either typed by the user or detected by a measurement.
 * Prepare decides which of the two are needed and builds a detection buffer for each,
 * GetDetectionBuffers hands these out to be measured, and TakeResults evaluates them afterwards. A
 * reading that cannot be used directly leads to a choice among spectrum peaks or to typing, which
 * passes through CheckTypedSpeed. Prepare has to come first, since it clears the results, buffers
 * and notice that the other methods share.
 */
#include "ui/dialogs/speedentry.h"

#include "core/base/datatype.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "dsp/peakfinder.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "text/errortexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/dialogs/dlgselectspeed.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>
#include <set>

namespace
{

constexpr double kMaxHz = 50000.0;
constexpr double kMaxMetresPerSecond = 1000.0;

bool is_frequency(const k7700::Unit& unit)
{
    return k7700::units_convertible(&unit, &k7700::units::Hz, false, false);
}

bool is_velocity(const k7700::Unit& unit)
{
    return k7700::units_convertible(&unit, &k7700::units::m_s, false, false);
}

} // namespace

// `linear` matters only for a speed; a line frequency has the same texts and unit either way.
SpeedEntryKind SpeedEntryKindOf(bool isSpeed, bool linear)
{
    if (!isSpeed)
        return {lang::Common::LineFrequency(), lang::SpeedDetection::EnterLineFreq(), FrequencyUnit()};
    if (linear)
        return {lang::Common::LinearSpeed(), lang::MenuAnalyzer::EnterLinearSpeed(),
                GlobalSettings().GetSurfaceSpeedUnit()};
    return {lang::Common::Speed(), lang::MenuAnalyzer::EnterSpeed(), SpeedUnit()};
}

// On success `value` holds the typed number in `unit` itself, since the conversion serves only the
// comparison with the limit. On failure `value` is untouched and `refusal` holds the text to show.
bool CheckTypedSpeed(const CString& text, const k7700::Unit& unit, const CString& title, double& value,
                     CString& refusal)
{
    const double typed = std::wcstod(text.GetString(), nullptr);
    if (!std::isfinite(typed)) {
        // "nan" and "inf" read as numbers; neither is a speed.
        refusal.Format(L"%s: %s", title.GetString(), text.GetString());
        return false;
    }
    // The sign is dropped, so "-25" counts as 25, and zero passes.
    const double candidate = std::fabs(typed);
    double limit = 0.0;
    k7700::Unit limitUnit;
    double converted = 0.0;
    if (is_frequency(unit)) {
        converted = k7700::convert_value(candidate, &unit, &k7700::units::Hz);
        limit = kMaxHz;
        limitUnit = k7700::units::Hz;
    } else if (is_velocity(unit)) {
        converted = k7700::convert_value(candidate, &unit, &k7700::units::m_s);
        limit = kMaxMetresPerSecond;
        limitUnit = k7700::units::m_s;
    } else {
        // A unit that is neither a frequency nor a velocity has no limit to compare with.
        value = candidate;
        return true;
    }
    if (converted > limit) {
        // The limit is shown in the unit the user typed in. For RPM, 4000000 is about 66667 Hz and
        // is refused with the limit given as 3000000.
        const double limitInUnit = k7700::convert_value(limit, &limitUnit, &unit);
        refusal.Format(L"%s: %s %s", title.GetString(), lang::Messages::MustBeLessOrEq().c_str(),
                       (ShortNumberText(limitInUnit) + L" " + UnitText(&unit)).GetString());
        return false;
    }
    value = candidate;
    return true;
}

// Asks again after each refused text, starting from an empty field, until a number is accepted or
// the dialog is cancelled. On cancel it answers false and leaves `out` alone.
bool EnterSpeedValue(bool isSpeed, bool linear, k7700::ValueWithUnit* out, bool withWarning)
{
    const SpeedEntryKind kind = SpeedEntryKindOf(isSpeed, linear);
    CString prompt;
    prompt.Format(L"%s [%s]", kind.prompt.GetString(), UnitText(&kind.unit).GetString());
    const CString hint =
        isSpeed && withWarning ? CString(lang::SpeedDetection::EnterSpeedWarning()) : CString();
    for (;;) {
        CTextEditDlg dialog(prompt, CString(), 20, nullptr, CTextEditDlg::kNumber, hint);
        if (dialog.DoModal() != 1)
            return false;
        double value = 0.0;
        CString refusal;
        if (CheckTypedSpeed(dialog.GetText(), kind.unit, kind.title, value, refusal)) {
            out->Set(value, kind.unit);
            return true;
        }
        MsgDlgOk(lang::Messages::Error(), refusal);
    }
}

// ---- SpeedDetection -----------------------------------------------------------------

namespace
{

constexpr uint32_t kSpeedItem = 1, kLineItem = 2;
constexpr uint32_t kStatusUnusable = 0x80;

// A buffer without a type gives -1, so a caller that has matched a real type may use currentType
// without testing it for null.
int32_t inner_type_of(const k7700::DataBuffer* buffer)
{
    if (buffer->currentType == nullptr)
        return -1;
    return static_cast<int32_t>(buffer->currentType->GetEffectiveType());
}

std::unique_ptr<k7700::DataBuffer> detection_buffer(const k7700::DataCellTypeParam& record, uint32_t id)
{
    k7700::MeasItem item;
    item.id = id;
    item.name = id == kSpeedItem ? L"speed" : L"line frequency";
    item.typeParam = record;
    // The created buffer is owned by the returned pointer from here on.
    return std::unique_ptr<k7700::DataBuffer>(k7700::DataBuffer::Create(&item, nullptr));
}

// The spectrum of both detections: 800 lines from 0 to 800 Hz on `channel`.
k7700::DataCellTypeParam detection_spectrum(uint8_t channel, const k7700::Unit& unit, float fmin)
{
    k7700::DataCellTypeParam record;
    record.SetType(k7700::DT_SPEC, GlobalSettings().unitsType, true);
    const uint32_t lines = 800;
    const float fmax = 800.0f;
    record.SetLines(&lines);
    record.SetFmin(&fmin);
    record.SetFmax(&fmax);
    record.SetChannel(&channel);
    record.SetUnit(&unit);
    return record;
}

// Lists the channels in the order first, second, third and skips those the type lacks, so the
// front entry is the first one present.
std::vector<uint8_t> channels_of(const k7700::DataBuffer* buffer)
{
    std::vector<uint8_t> out;
    if (buffer->currentType == nullptr)
        return out;
    if (const uint8_t* c = buffer->currentType->GetChannel())
        out.push_back(*c);
    if (const uint8_t* c = buffer->currentType->GetChannel2())
        out.push_back(*c);
    if (const uint8_t* c = buffer->currentType->GetChannel3())
        out.push_back(*c);
    return out;
}

// The Merol detection: the first velocity channel of the buffers (an
// acceleration sensor counts, integrated from 1 Hz), else the first
// displacement channel; every Merol buffer must have one of its own.
bool merol_detection_record(const std::vector<k7700::DataBuffer*>& buffers, k7700::DataCellTypeParam& record)
{
    const bool imperial = GlobalSettings().IsImperial();
    const k7700::Unit velocity = imperial ? k7700::units::ips : k7700::units::mm_s;
    const k7700::Unit displacement = imperial ? k7700::units::mil : k7700::units::um;
    // What the channel's sensor gives without differentiation (the
    // instrument's velocity kind): 0 velocity, 1 displacement, -1 neither
    // or no such channel; `integrations` how often it is integrated.
    auto kind_of = [](uint8_t c, int& integrations) {
        const Instrument& instrument = GlobalInstrument();
        int kind = 0;
        // The channel count is tested first, so the instrument is asked only about channels it
        // has.
        if (c >= instrument.GetAcChannelCount() || !instrument.GetChannelVelocityKind(c, integrations, kind))
            return -1;
        return kind;
    };
    // The set removes duplicates and sorts, so "first" in the search below means the lowest
    // channel number, not the first buffer. It also collects channels of buffers that are not
    // Merol, and one of those may be chosen.
    std::set<uint8_t> all;
    for (const k7700::DataBuffer* buffer : buffers) {
        const std::vector<uint8_t> own = channels_of(buffer);
        all.insert(own.begin(), own.end());
        if (inner_type_of(buffer) != k7700::DT_MEROL)
            continue;
        // One Merol buffer without a velocity or displacement channel fails the whole detection,
        // even if other buffers have one. A buffer with no channels at all fails too, as none_of
        // is true for an empty list.
        if (std::none_of(own.begin(), own.end(), [&](uint8_t c) {
                int integrations = 0;
                return kind_of(c, integrations) >= 0;
            }))
            return false;
    }
    // The wanted kind is the outer loop, so a velocity channel wins over a displacement channel
    // with a lower number: with displacement on 0 and velocity on 2, channel 2 is taken.
    for (const int wanted : {0, 1})
        for (uint8_t c : all) {
            int integrations = 0;
            if (kind_of(c, integrations) != wanted)
                continue;
            // An acceleration sensor is integrated to velocity: from 1 Hz.
            record = wanted == 0 ? detection_spectrum(c, velocity, integrations > 0 ? 1.0f : 0.0f)
                                 : detection_spectrum(c, displacement, 0.0f);
            return true;
        }
    return false;
}

bool line_detection_record(const k7700::DataBuffer* buffer, k7700::DataCellTypeParam& record)
{
    const std::vector<uint8_t> own = channels_of(buffer);
    if (own.empty())
        return false;
    // Its first channel must exist and carry a current sensor.
    if (!GlobalInstrument().IsCurrentChannel(own.front()))
        return false;
    record = detection_spectrum(own.front(), k7700::units::A, 0.0f);
    return true;
}

} // namespace

SpeedDetection::SpeedDetection() = default;
SpeedDetection::~SpeedDetection() = default;

// Null when there is no notice or its window is gone. The text belongs to the notice, so the
// pointer must not be kept beyond the next Prepare.
const CString* SpeedDetection::NoticeShown() const
{
    return notice_ && notice_->GetSafeHwnd() ? &notice_->Text() : nullptr;
}

// Answers true when nothing needs detecting as well as when the buffers are ready. False means
// that a needed detection could not be built; the user has then been told and no buffer is left.
bool SpeedDetection::Prepare(const std::vector<k7700::DataBuffer*>& buffers, bool pageNeedsSpeed,
                             bool enterByHand, bool linear, const k7700::ValueWithUnit& currentSpeed,
                             const SpeedSetting& setting)
{
    linear_ = linear;
    speed_ = currentSpeed;
    speedMeasured_ = 0;
    line_.Reset();
    lineMeasured_ = 0;
    speedNeeded_ = false;
    lineNeeded_ = false;
    // Destroys the buffers of an earlier run, so pointers obtained from GetDetectionBuffers before
    // this call are no longer valid.
    speedBuffer_.reset();
    lineBuffer_.reset();
    notice_.reset();
    failure_.Empty();
    // A detection that cannot be built says so in a box and is kept for
    // the log.
    const auto fail = [this](const std::wstring& text, const std::wstring& detail) {
        MsgDlgOk(text, detail);
        failure_.Format(L"%s: %s", text.c_str(), detail.c_str());
    };

    bool ok = true;
    const k7700::DataBuffer* motorNoSpeed = nullptr;
    const k7700::DataBuffer* motorNoLine = nullptr;
    bool merol = false;
    for (const k7700::DataBuffer* buffer : buffers) {
        const int32_t type = inner_type_of(buffer);
        merol = merol || type == k7700::DT_MEROL;
        if (type != k7700::DT_MCSA)
            continue;
        const float* line = buffer->currentType->GetMcsaValue1();
        const float* speed = buffer->currentType->GetMcsaValue2();
        // A null pointer or a value of zero or less counts as missing. The first buffer lacking a
        // line frequency is kept because its channel is used for the detection; for the speed it
        // only matters that there is one.
        if (motorNoLine == nullptr && (line == nullptr || *line <= 0.0f))
            motorNoLine = buffer;
        if (motorNoSpeed == nullptr && (speed == nullptr || *speed <= 0.0f))
            motorNoSpeed = buffer;
    }
    if (motorNoSpeed != nullptr) {
        // A motor buffer without a speed gets a speed measurement whatever the current speed, the
        // setting and enterByHand say.
        speedNeeded_ = true;
        k7700::DataCellTypeParam record;
        record.SetType(k7700::DT_SPEED, GlobalSettings().unitsType, true);
        speedBuffer_ = detection_buffer(record, kSpeedItem);
    } else {
        // The current speed counts only if its unit suits the request: a velocity for a linear
        // speed, otherwise a frequency. A speed in mm/s therefore does not satisfy a page that
        // wants a rotational one.
        const bool rightKind = currentSpeed.HasUnit() && (linear ? is_velocity(currentSpeed.GetUnit())
                                                                 : is_frequency(currentSpeed.GetUnit()));
        // A speed is sought only when the page or a Merol buffer needs it and the current one does
        // not fit. A positive setting.value makes this unnecessary, unless the page itself needs
        // the speed and acquireAlways is set. With a value of 25 and acquireAlways on, a page that
        // needs speed still detects, but a Merol buffer alone does not.
        if (!rightKind && !(setting.value > 0.0 && !(pageNeedsSpeed && setting.acquireAlways)) &&
            (pageNeedsSpeed || merol)) {
            speedNeeded_ = true;
            if (enterByHand) {
                // Cancelling is not a failure: the speed becomes 0 in the matching base unit, no
                // buffer is made and Prepare goes on.
                if (!EnterSpeedValue(true, linear, &speed_, true))
                    speed_.Set(0.0, linear ? k7700::units::m_s : k7700::units::Hz);
            } else {
                k7700::DataCellTypeParam record;
                if (merol_detection_record(buffers, record)) {
                    speedBuffer_ = detection_buffer(record, kSpeedItem);
                } else {
                    fail(lang::SpeedDetection::SpeedCouldNotBeDetected(),
                         lang::SpeedDetection::ImproperSensor());
                    ok = false;
                }
            }
        }
    }
    // Skipped once the speed has failed, so at most one failure box appears. enterByHand has no
    // effect on the line frequency.
    if (ok && motorNoLine != nullptr) {
        lineNeeded_ = true;
        k7700::DataCellTypeParam record;
        if (line_detection_record(motorNoLine, record)) {
            lineBuffer_ = detection_buffer(record, kLineItem);
        } else {
            fail(lang::SpeedDetection::LineFreqCouldNotBeDetected(), lang::SpeedDetection::ImproperSensor());
            ok = false;
        }
    }
    // Drops both buffers, since a speed buffer may already exist when the line frequency fails.
    // NoticeText looks at the buffers, so this must precede it; it then gives an empty text and no
    // notice opens.
    if (!ok) {
        speedBuffer_.reset();
        lineBuffer_.reset();
    }
    // What is being detected stays on the page until the detection is over.
    const CString notice = NoticeText();
    if (!notice.IsEmpty())
        notice_ = std::make_unique<CNotifyWnd>(notice, false, false);
    return ok;
}

// The pointers stay owned by this object and come speed first, then line frequency. The list is
// empty when nothing is to be detected.
void SpeedDetection::GetDetectionBuffers(std::vector<k7700::DataBuffer*>& out) const
{
    out.clear();
    if (speedBuffer_)
        out.push_back(speedBuffer_.get());
    if (lineBuffer_)
        out.push_back(lineBuffer_.get());
}

CString SpeedDetection::NoticeText() const
{
    if (lineBuffer_)
        return speedBuffer_ ? CString(lang::SpeedDetection::LineFreqAndSpeedDetection())
                            : CString(lang::SpeedDetection::LineFreqDetection());
    return speedBuffer_ ? CString(lang::SpeedDetection::SpeedDetection()) : CString();
}

CString SpeedDetection::NotDetectedText(const std::vector<const k7700::DataBuffer*>& failed) const
{
    // An empty `failed` list stands for every detection that was set up; otherwise a buffer counts
    // only if its own address is in the list.
    const auto named = [&failed](const std::unique_ptr<k7700::DataBuffer>& buffer) {
        return buffer &&
               (failed.empty() || std::find(failed.begin(), failed.end(), buffer.get()) != failed.end());
    };
    const bool speed = named(speedBuffer_);
    const bool line = named(lineBuffer_);
    if (speed && line)
        return lang::SpeedDetection::SpeedAndLineFreqCouldNotBeDetected();
    if (speed)
        return lang::SpeedDetection::SpeedCouldNotBeDetected();
    if (line)
        return lang::SpeedDetection::LineFreqCouldNotBeDetected();
    return CString();
}

void SpeedDetection::ShowNotDetected(const std::vector<CString>& details,
                                     const std::vector<const k7700::DataBuffer*>& failed) const
{
    MsgDlgOkJoined(NotDetectedText(failed), details);
}

// Answers true once `value` is set, from a picked peak in Hz or from a typed number. A buffer that
// is not a spectrum gives false without a dialog.
bool SpeedDetection::ChooseAmongPeaks(bool isSpeed, k7700::DataBuffer* buffer, k7700::ValueWithUnit& value)
{
    auto* spectrum = dynamic_cast<k7700::DataBufferSpec*>(buffer);
    if (spectrum == nullptr)
        return false;
    std::vector<double> candidates;
    {
        // The lock covers only the reading of the spectrum and ends with this block, before the
        // modal dialog waits for the user.
        std::lock_guard guard(spectrum->GetLock());
        spectrum->FormDeferredValues();
        // Takes the smaller of the header's count and the stored values, so the peak finder never
        // reads past the vector.
        const int count =
            static_cast<int>(std::min<size_t>(spectrum->currentHeader->valueCount, spectrum->values.size()));
        const double df = spectrum->currentHeader->resolution;
        // Three values are the least for which count - 2 reaches 1, the start of the search; 800
        // values give the bounds 1 and 798. With fewer values or no resolution the candidate list
        // stays empty.
        if (count >= 3 && df > 0.0) {
            SignalAnalysis::PeakFinder finder(
                spectrum->values.data(), count,
                std::make_shared<SignalAnalysis::AbscissaForPeakByParams>(0.0, df), 0);
            std::vector<SignalAnalysis::PeakCandidate> peaks = finder.FindPeaks(3, 0.0, 1, count - 2);
            // Highest energy first, so the cut below keeps the strongest peaks. At least one is
            // wanted even if peakSchema is 0 or negative.
            std::sort(peaks.begin(), peaks.end(),
                      [](const auto& a, const auto& b) { return b.Energy() < a.Energy(); });
            const size_t wanted = static_cast<size_t>(std::max(1, GlobalSettings().peakSchema));
            for (size_t i = 0; i < peaks.size() && candidates.size() < wanted; ++i)
                candidates.push_back(finder.Frequency(peaks[i]));
        }
    }
    const k7700::Unit unit = isSpeed ? SpeedUnit() : FrequencyUnit();
    CString caption;
    caption.Format(
        L"%s [%s]",
        (isSpeed ? lang::SpeedDetection::SpeedEntryRequired() : lang::SpeedDetection::LineFreqEntryRequired())
            .c_str(),
        UnitText(&unit).GetString());
    DlgSelectSpeed dialog(candidates.begin(), candidates.end(), 3, isSpeed ? 3u : 1u, caption, buffer);
    if (dialog.DoModal() != 1)
        return false;
    if (dialog.selectedIndex >= 0 && dialog.selectedIndex < static_cast<int>(candidates.size())) {
        value.Set(candidates[static_cast<size_t>(dialog.selectedIndex)], k7700::units::Hz);
        return true;
    }
    // An index outside the candidates means that no peak was picked, so the number is typed
    // instead.
    value.Reset();
    return EnterSpeedValue(isSpeed, linear_, &value, true);
}

// Answers true when there is nothing to detect or a value was obtained, and false when the buffer
// has no record or the user cancelled. The references select the speed or the line fields, so one
// body serves both.
bool SpeedDetection::Evaluate(bool isSpeed)
{
    k7700::DataBuffer* buffer = isSpeed ? speedBuffer_.get() : lineBuffer_.get();
    k7700::ValueWithUnit& value = isSpeed ? speed_ : line_;
    uint8_t& measured = isSpeed ? speedMeasured_ : lineMeasured_;
    if (buffer == nullptr)
        return true;
    if (!buffer->hasRecord || buffer->currentHeader == nullptr)
        return false;
    uint32_t status = 0;
    double stored = 0.0;
    bool isStatic = false;
    k7700::Unit storedUnit = k7700::units::Hz;
    {
        // Status, value and unit are copied under the lock, and the dialogs further down work on
        // the copies after it is released.
        std::lock_guard guard(buffer->GetLock());
        status = buffer->currentHeader->status;
        if (auto* s = dynamic_cast<k7700::DataBufferStatic*>(buffer)) {
            isStatic = true;
            stored = s->value;
            // The speed measurement stores its reading in its record's unit
            // (RPM by default), not in hertz.
            const k7700::Unit unit = buffer->item.typeParam.GetUnitOrNone();
            if (is_frequency(unit))
                storedUnit = unit;
        }
    }
    // Unusable means that the 0x80 bit is set or that a static reading is exactly 0. A spectrum
    // leaves `stored` at 0 as well, so isStatic is needed to keep it from being rejected.
    const bool usable = (status & kStatusUnusable) == 0 && !(isStatic && stored == 0.0);
    if (status == 0 && usable) {
        if (isSpeed && stored > 0.0) {
            // A stored 1500 RPM becomes 25 Hz. Only this direct reading sets the measured flag; a
            // picked or typed value leaves it 0.
            value.Set(k7700::convert_value(stored, &storedUnit, &k7700::units::Hz), k7700::units::Hz);
            measured = 1;
            return true;
        }
        return ChooseAmongPeaks(isSpeed, buffer, value);
    }
    if (!usable) {
        MsgDlgOk(lang::SpeedDetection::SpeedCouldNotBeMeasured(), CString());
        value.Reset();
        measured = 0;
        return EnterSpeedValue(isSpeed, linear_, &value, false);
    }
    // Reached with other status bits set, for instance 0x01: the box lists the flags and the value
    // is then typed. A status of 0x81 has already been handled as unusable above.
    const CString detail = FlagListText(status, nullptr);
    MsgDlgOk(isSpeed ? lang::SpeedDetection::SpeedCouldNotBeDetected()
                     : lang::SpeedDetection::LineFreqCouldNotBeDetected(),
             detail);
    value.Reset();
    measured = 0;
    return EnterSpeedValue(isSpeed, linear_, &value, true);
}

// The line frequency is settled first, and if that gives false the speed is not evaluated and
// keeps what Prepare left in it. The results are copied out in either case, and a null pointer
// skips that output.
void SpeedDetection::TakeResults(k7700::ValueWithUnit* speedOut, uint8_t* speedSet,
                                 k7700::ValueWithUnit* lineOut, uint8_t* lineSet)
{
    if (Evaluate(false))
        Evaluate(true);
    if (speedOut != nullptr)
        *speedOut = speed_;
    if (speedSet != nullptr)
        *speedSet = speedMeasured_;
    if (lineOut != nullptr)
        *lineOut = line_;
    if (lineSet != nullptr)
        *lineSet = lineMeasured_;
}
