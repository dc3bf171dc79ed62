// The typed speed and line frequency: what is accepted, what is refused
// and with which words, and what a start asks for.

#include "ui/dialogs/speedentry.h"

#include "core/base/datatype.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace k7700;

struct TypedCase {
    const wchar_t* text;
    Unit unit;
    bool accepted;
    double value;           // when accepted
    const wchar_t* refusal; // when refused
};

TEST(TypedSpeed, AcceptsUpToTheLimitsAndRefusesBeyondOrNonNumbers)
{
    const TypedCase cases[] = {
        {L"50000", units::Hz, true, 50000.0, nullptr},
        {L"60000", units::Hz, false, 0, L"Speed: must be less or equal to 50000 Hz"},
        {L"-12.5", units::Hz, true, 12.5, nullptr}, // the absolute value
        {L"3000000", units::RPM, true, 3000000.0, nullptr},
        {L"3000001", units::RPM, false, 0, nullptr},
        {L"1000", units::m_s, true, 1000.0, nullptr},
        {L"1500", units::m_s, false, 0, L"Speed: must be less or equal to 1000 m/s"},
        {L"nan", units::Hz, false, 0, L"Speed: nan"},
        {L"inf", units::Hz, false, 0, L"Speed: inf"},
        {L"-inf", units::m_s, false, 0, L"Speed: -inf"},
        {L"1e9", units::V, true, 1e9, nullptr}, // a unit of neither kind has no limit
    };
    for (const TypedCase& c : cases) {
        double value = -1.0;
        CString refusal;
        const bool accepted = CheckTypedSpeed(c.text, c.unit, L"Speed", value, refusal);
        EXPECT_EQ(accepted, c.accepted) << sys::wide_to_utf8(c.text);
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(value, c.value) << sys::wide_to_utf8(c.text);
        } else {
            EXPECT_EQ(value, -1.0) << "a refusal changes nothing";
            if (c.refusal != nullptr) {
                EXPECT_EQ(refusal.str(), std::wstring(c.refusal)) << sys::wide_to_utf8(c.text);
            }
        }
    }
}

// A buffer of one detection record of `type` (DT_MEROL, DT_MCSA…).
std::unique_ptr<DataBuffer> detection_buffer(DataType type, int id, const wchar_t* name)
{
    DataCellTypeParam record;
    record.SetType(type, 0, true);
    MeasItem item;
    item.id = id;
    item.name = name;
    item.typeParam = record;
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
}

std::unique_ptr<DataBuffer> merol_buffer()
{
    return detection_buffer(DT_MEROL, 1, L"merol");
}

class SpeedAsking : public uitest::KeyModelTest
{
  protected:
    // Types each text into the entry dialog in turn and records the boxes.
    void Typing(const std::vector<std::wstring>& texts)
    {
        for (const std::wstring& text : texts) {
            script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
                .then([text] {
                    for (wchar_t c : text)
                        CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
                })
                .key(VK_RETURN)
                .then([this] {
                    if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                        boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                        uitest::DialogScript::press(VK_RETURN);
                    }
                });
        }
        script.start();
    }
    uitest::DialogScript script;
    std::vector<std::wstring> boxes;
};

TEST_P(SpeedAsking, AMerolBufferAsksUntilTheTypedSpeedIsAccepted)
{
    auto merol = merol_buffer();
    ASSERT_TRUE(merol);
    Typing({L"99999999", L"25"});
    SpeedDetection detection;
    ASSERT_TRUE(detection.Prepare({merol.get()}, false, true, false, ValueWithUnit(), SpeedSetting{}));
    ValueWithUnit speed;
    uint8_t set = 7;
    detection.TakeResults(&speed, &set, nullptr, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find(L'|')), lang::Messages::Error());
    EXPECT_NE(boxes[0].find(lang::Messages::MustBeLessOrEq()), std::wstring::npos);
    EXPECT_TRUE(speed.HasUnit());
    EXPECT_DOUBLE_EQ(speed.GetValue(), 25.0);
    EXPECT_EQ(set, 0); // typed, not measured
    EXPECT_TRUE(detection.HasRequiredValues());
    EXPECT_FALSE(detection.NeedsSpeedAndLineFrequency());
}

TEST_P(SpeedAsking, NothingIsAskedWhenNoBufferNeedsASpeed)
{
    SpeedDetection detection;
    EXPECT_TRUE(detection.Prepare({}, false, true, false, ValueWithUnit(), SpeedSetting{}));
    EXPECT_FALSE(detection.SpeedNeeded());
    // A known speed of the right kind is kept without asking.
    auto merol = merol_buffer();
    EXPECT_TRUE(
        detection.Prepare({merol.get()}, true, true, false, ValueWithUnit(30.0, units::Hz), SpeedSetting{}));
    EXPECT_FALSE(detection.SpeedNeeded());
}

TEST_P(SpeedAsking, CancelLeavesAZeroSpeed)
{
    auto merol = merol_buffer();
    script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_ESCAPE)
        .start();
    SpeedDetection detection;
    ASSERT_TRUE(detection.Prepare({merol.get()}, false, true, false, ValueWithUnit(), SpeedSetting{}));
    ValueWithUnit speed;
    detection.TakeResults(&speed, nullptr, nullptr, nullptr);
    EXPECT_EQ(speed, ValueWithUnit(0.0, units::Hz));
}

// A detection the engine refuses is named by the detection buffers it
// refused: the motor-current buffer needs both values; when only one of its
// detections is refused the box names that one. Before, it always named
// both.
TEST_P(SpeedAsking, ARefusedDetectionIsNamedByTheBuffersRefused)
{
    kr7test::discover_instrument(1);
    Instrument& instrument = GlobalInstrument();
    const Sensor saved = *instrument.GetChannel(0);
    Sensor clamp = saved;
    clamp.unit = units::A; // the line frequency is measured on a current
    instrument.SetChannel(0, clamp);
    const std::unique_ptr<DataBuffer> motor = detection_buffer(DT_MCSA, 2, L"motor");
    ASSERT_TRUE(motor);
    SpeedDetection detection;
    const bool prepared =
        detection.Prepare({motor.get()}, false, false, false, ValueWithUnit(), SpeedSetting{});
    instrument.SetChannel(0, saved);
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(detection.PreparationFailure().IsEmpty());
    std::vector<DataBuffer*> measured;
    detection.GetDetectionBuffers(measured);
    ASSERT_EQ(measured.size(), 2u); // speed first, then the line frequency
    const DataBuffer* speed = measured[0];
    const DataBuffer* line = measured[1];
    const std::wstring both = lang::SpeedDetection::SpeedAndLineFreqCouldNotBeDetected();
    const struct {
        std::vector<const DataBuffer*> refused;
        std::wstring text;
    } cases[] = {
        {{}, both}, // the engine itself refused
        {{speed}, lang::SpeedDetection::SpeedCouldNotBeDetected()},
        {{line}, lang::SpeedDetection::LineFreqCouldNotBeDetected()},
        {{speed, line}, both},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detection.NotDetectedText(c.refused).str(), c.text) << c.refused.size();
    // The box says it with the reasons below.
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([this] {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    script.start();
    detection.ShowNotDetected({CString(L"why")}, {line});
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(boxes, std::vector<std::wstring>{lang::SpeedDetection::LineFreqCouldNotBeDetected() + L"|why"});
}

// A Merol buffer's speed is measured on a spectrum of its velocity channel,
// or of a displacement channel when it has none, in the unit the sensor
// gives without differentiation; an acceleration sensor is integrated, from
// 1 Hz. A channel that gives neither is an improper sensor.
TEST_P(SpeedAsking, AMerolSpeedIsMeasuredOnAChannelThatGivesVelocityOrDisplacement)
{
    kr7test::discover_instrument(1);
    Instrument& instrument = GlobalInstrument();
    const Sensor saved = *instrument.GetChannel(0);
    const struct {
        Unit sensor;
        bool prepared;
        Unit measured;
        float fmin;
    } cases[] = {
        {units::gAcc, true, units::mm_s, 1.0f},
        {units::mm_s, true, units::mm_s, 0.0f},
        {units::um, true, units::um, 0.0f},
        {units::A, false, units::mm_s, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.sensor.ToString()));
        Sensor sensor = saved;
        sensor.unit = c.sensor;
        instrument.SetChannel(0, sensor);
        auto merol = merol_buffer();
        ASSERT_TRUE(merol);
        if (!c.prepared)
            script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
                .key(VK_RETURN)
                .start();
        SpeedDetection detection;
        const bool prepared =
            detection.Prepare({merol.get()}, false, false, false, ValueWithUnit(), SpeedSetting{});
        instrument.SetChannel(0, saved);
        EXPECT_EQ(prepared, c.prepared);
        std::vector<DataBuffer*> measured;
        detection.GetDetectionBuffers(measured);
        if (!c.prepared) {
            EXPECT_TRUE(measured.empty());
            EXPECT_NE(detection.PreparationFailure().str().find(lang::SpeedDetection::ImproperSensor()),
                      std::wstring::npos);
            continue;
        }
        ASSERT_EQ(measured.size(), 1u);
        const DataCellTypeParam& record = measured[0]->item.typeParam;
        ASSERT_NE(record.GetUnit(), nullptr);
        EXPECT_EQ(*record.GetUnit(), c.measured);
        EXPECT_FLOAT_EQ(record.GetFminValue(), c.fmin);
    }
}

INSTANTIATE_TEST_SUITE_P(SpeedEntry, SpeedAsking, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
