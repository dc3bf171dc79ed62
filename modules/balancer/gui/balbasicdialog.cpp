/*
 * Edits a balancing project's basic settings on copies of the record and of its first two
 * plane-to-point entries. Init takes the copies and must come before the rows are built; BuildRows
 * then reconciles the separate plane count and the trial-weight flags with the record before it
 * lays out the rows. Each row points straight into those copies, so a choice from FillChoices or a
 * number typed through SetTextValue lands there, and the next BuildRows shows what follows from
 * it. Alongside, a rotor picture is kept in step with the record and briefly follows the
 * highlighted entry of an open list.
 */
#include "modules/balancer/gui/balbasicdialog.h"

#include <algorithm>
#include <cwchar>

#include "modules/balancer/gui/balancerentry.h"
#include "modules/balancer/gui/rotorpicture.h"
#include "platform/gui/app.h"
#include "text/balancingtexts.h"
#include "text/channelnames.h"
#include "text/enumtexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/triggertexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/layoutmetrics.h"

namespace
{

// Puts the plane number behind a label, as in "Rotation (Plane 1)" with English texts; BuildRows
// uses it where a setting exists once per plane.
CString plane_suffixed(const std::wstring& label, int plane)
{
    CString text;
    text.Format(L"%s (%s %d)", label.c_str(), lang::Balancer::Plane().c_str(), plane);
    return text;
}

// "speed / 4" to "speed / 1024" for the indices 0 to 8.
CString resolution_text(uint8_t index)
{
    // The index comes from a record byte, so a value beyond the table gets the unknown text
    // instead of a divisor nobody can choose.
    if (index > 8)
        return UnknownValueText();
    const uint32_t divisor = 4u << index;
    return QuantityFractionText(&divisor, false);
}

// Resolves the two special values of plane 2: 0 takes over plane 1's count and 1 means no fixed
// positions. With components1 = 6, a components2 of 0 gives 6, 1 gives 0 and 8 gives 8.
uint8_t effective_components2(const k7700::BalancerRecord& r)
{
    return r.components2 == 0 ? r.components1 : r.components2 == 1 ? 0 : r.components2;
}

} // namespace

BalBasicDialog::BalBasicDialog() = default;

BalBasicDialog::~BalBasicDialog()
{
    // The picture's window has the main window as its parent, so it would not vanish together with
    // the dialog's window. The handle test covers a picture whose window was not created.
    if (picture_ && picture_->m_hWnd)
        picture_->DestroyWindow();
}

void BalBasicDialog::RefreshPicture(const k7700::BalancerRecord& shown)
{
    // The picture is made on first use and then reused for later refreshes. Without a main window
    // the pointer stays null, so the next call tries again.
    if (!picture_) {
        CWnd* main = AfxGetMainWnd();
        if (main == nullptr || !main->m_hWnd)
            return;
        picture_ = std::make_unique<RotorPicture>();
        if (!picture_->Create(main))
            return;
    }
    const RECT& page = layout_metrics().pageRect;
    picture_->ShowFor(shown, page.right, page.bottom);
    // Above the page and the dialog, where it stands.
    picture_->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void BalBasicDialog::OnSubmenuClosed()
{
    // Goes back to the record's own arrangement, which drops a preview that OnChoiceChanged drew
    // for a choice that was not taken.
    RefreshPicture(record);
}

void BalBasicDialog::OnChoiceChanged()
{
    // Without an open list there is no highlighted choice to preview.
    if (Submenu() == nullptr)
        return;
    // The highlighted value goes into a local copy. Writing it to the member would change the
    // setting while the user is still moving through the list.
    k7700::BalancerRecord shown = record;
    // The current index is that of the row whose list is open, so its id tells which field of the
    // copy to replace. Other rows do not affect the picture and leave it alone.
    switch (GetId(CurIndex())) {
    case kRowImage:
        Submenu()->CopyCurValue(&shown.rotor_kind, sizeof(shown.rotor_kind));
        break;
    case kRowLook:
        Submenu()->CopyCurValue(&shown.look, sizeof(shown.look));
        break;
    case kRowRotation:
        Submenu()->CopyCurValue(&shown.rotation, sizeof(shown.rotation));
        break;
    default:
        return;
    }
    RefreshPicture(shown);
}

void BalBasicDialog::Init(const k7700::BalancerRecord& source,
                          const std::vector<k7700::BalancerPlaneEntry>& entries)
{
    record = source;
    // The plane count is kept apart from the record because the record's own count follows from
    // the rotor kind. A difference between the two later tells BuildRows that the user changed the
    // number of planes.
    planes = record.GetPlaneCount();
    // A project with fewer than two entries gets a default for each missing one, built from its
    // index, so that both point rows have something to edit.
    for (size_t i = 0; i < 2; ++i)
        points[i] = i < entries.size() ? entries[i] : k7700::BalancerPlaneEntry{0, static_cast<uint8_t>(i)};
    const bool blocks = record.correction_weights == k7700::BalancerRecord::kSlidingBlocks;
    // The flag is the inverse of the record's keep bit, bit 0 for plane 1 and bit 1 for plane 2. A
    // keep_trial_weight of 2 gives {1, 0}: plane 1's trial weight comes off, plane 2's stays. With
    // sliding blocks both flags are 0, whatever the bits say.
    for (int i = 0; i < 2; ++i)
        removeTrial[i] = !blocks && (record.keep_trial_weight & (1u << i)) == 0 ? 1 : 0;
}

void BalBasicDialog::BuildRows()
{
    // A changed plane count needs a rotor kind that fits it. Kinds 0 and 1 with one plane pair
    // with 2 and 3 with two planes, and the rest falls back to 4 or 5. Going from 2 planes to 1
    // turns kind 3 into 1 and kind 6 into 4; going back turns 1 into 3 but 4 into 5, so kind 6 is
    // not restored.
    if (planes != record.GetPlaneCount()) {
        if (planes == 1) {
            record.rotor_kind = record.rotor_kind == 2 ? 0 : record.rotor_kind == 3 ? 1 : 4;
            // Resets the flag of the plane that is gone; the loop below then clears its keep bit
            // in the record.
            removeTrial[1] = 1;
        } else {
            record.rotor_kind = record.rotor_kind == 0 ? 2 : record.rotor_kind == 1 ? 3 : 5;
        }
    }
    // Writes the flags back as keep bits on every rebuild, so the record is up to date with the
    // rows. Flags {0, 1} set bit 0 and clear bit 1; the other bits of the byte stay as they were.
    for (int i = 0; i < 2; ++i) {
        if (removeTrial[i])
            record.keep_trial_weight = static_cast<uint8_t>(record.keep_trial_weight & ~(1u << i));
        else
            record.keep_trial_weight = static_cast<uint8_t>(record.keep_trial_weight | (1u << i));
    }
    // Has to follow the correction of the rotor kind above, or the picture would still show an
    // arrangement for the old number of planes.
    RefreshPicture(record);
    const bool two = planes == 2;
    const bool blocks = record.correction_weights == k7700::BalancerRecord::kSlidingBlocks;

    // The size given with each field must equal the size of the type FillChoices uses for that
    // row, here 4 bytes for an int32_t, since the chosen value is stored through the pointer.
    AddRow(lang::BalancerBasicDlg::Planes().c_str(), OneOrTwoText(planes), kRowPlanes, &planes, &planes, 4);
    AddRow(lang::BalancerBasicDlg::Image().c_str(), RotorImageText(&record.rotor_kind), kRowImage,
           &record.rotor_kind, &record.rotor_kind, 4);
    // The side to look from is offered for kinds 0, 1 and 6. For the others the row is left out,
    // but the stored value is kept.
    if (record.rotor_kind == 0 || record.rotor_kind == 1 || record.rotor_kind == 6) {
        const int32_t look = static_cast<int32_t>(record.look);
        AddRow(lang::BalancerBasicDlg::Look().c_str(), LookSideText(&look), kRowLook, &record.look,
               &record.look, 4);
    }
    const int32_t rotation = static_cast<int32_t>(record.rotation);
    AddRow(two ? plane_suffixed(lang::BalancerBasicDlg::Rotation(), 1)
               : CString(lang::BalancerBasicDlg::Rotation().c_str()),
           RotationSenseText(&rotation), kRowRotation, &record.rotation, &record.rotation, 4);
    AddRow(two ? lang::BalancerBasicDlg::PointAChannel().c_str()
               : lang::BalancerBasicDlg::PointChannel().c_str(),
           ChannelNumberText(&points[0].point, 1), kRowPointA, &points[0].point, &points[0].point, 1);
    if (two)
        AddRow(lang::BalancerBasicDlg::PointBChannel().c_str(), ChannelNumberText(&points[1].point, 1),
               kRowPointB, &points[1].point, &points[1].point, 1);
    AddRow(lang::BalancerBasicDlg::CorrectionWeights().c_str(),
           CorrectionModeText(&record.correction_weights), kRowCorrection, &record.correction_weights,
           &record.correction_weights, 1);
    if (!blocks) {
        // Both planes' rows share one id, so FillChoices offers them the same list; the pointer to
        // the plane's own flag decides which one is set.
        for (int i = 0; i < planes; ++i) {
            const CString label = two ? plane_suffixed(lang::BalancerBasicDlg::RemoveTrial(), i + 1)
                                      : CString(lang::BalancerBasicDlg::RemoveTrial().c_str());
            AddRow(label, removeTrial[i] ? lang::Common::yes().c_str() : lang::Common::no().c_str(),
                   kRowRemoveTrial, &removeTrial[i], &removeTrial[i], 1);
        }
        AddRow(two ? plane_suffixed(lang::BalancerBasicDlg::Components(), 1)
                   : CString(lang::BalancerBasicDlg::Components().c_str()),
               ComponentCountText(&record.components1), kRowComponents1, &record.components1,
               &record.components1, 1);
        if (two) {
            // The row shows the resolved count but edits the raw field. With 6 positions on plane
            // 1 and a stored 0 it reads as 6, and the 0 remains, so plane 2 keeps following plane
            // 1.
            const uint8_t effective = effective_components2(record);
            AddRow(plane_suffixed(lang::BalancerBasicDlg::Components(), 2), ComponentCountText(&effective),
                   kRowComponents2, &record.components2, &record.components2, 1);
        }
    } else {
        CString n;
        n.Format(L"%d", record.sliding_blocks_number);
        AddRow(lang::BalancerBasicDlg::SlidingBlocksNumber().c_str(), n, kRowBlocks,
               &record.sliding_blocks_number, &record.sliding_blocks_number, 4);
    }
    const int32_t mode = static_cast<int32_t>(record.meas_mode);
    AddRow(lang::BalancerBasicDlg::Measmode().c_str(), MeasModeText(&mode), kRowMeasMode, &record.meas_mode,
           &record.meas_mode, 4);
    // Averages of 0 and 1 both read as off, since a single measurement is no averaging.
    CString averages = lang::Common::off().c_str();
    if (record.averages > 1)
        averages.Format(L"%u", record.averages);
    AddRow(lang::MeasDlg::Avg().c_str(), averages, kRowAverages, &record.averages, &record.averages, 4);
    AddRow(lang::MeasDlg::Resolution().c_str(), resolution_text(record.resolution), kRowResolution,
           &record.resolution, &record.resolution, 1);
    const int32_t sampling = static_cast<int32_t>(record.sampling);
    AddRow(lang::MeasDlg::Sampling().c_str(), SamplingText(&sampling), kRowSampling, &record.sampling,
           &record.sampling, 4);
}

void BalBasicDialog::FillChoices(int id)
{
    switch (id) {
    case kRowPlanes:
        AddChoice<int32_t>(L"1", 1);
        AddChoice<int32_t>(L"2", 2);
        break;
    case kRowImage:
        // These lists must agree with the mapping in BuildRows: a kind from the wrong group would
        // contradict the plane count and be replaced at the next rebuild.
        if (planes == 1) {
            for (int32_t kind : {4, 0, 1})
                AddChoice<int32_t>(RotorImageText(&kind), kind);
        } else {
            for (int32_t kind : {5, 2, 3, 6})
                AddChoice<int32_t>(RotorImageText(&kind), kind);
        }
        break;
    case kRowLook:
        AddChoice<uint32_t>(lang::BalancerBasicDlg::LookRight().c_str(), 0);
        AddChoice<uint32_t>(lang::BalancerBasicDlg::LookLeft().c_str(), 1);
        break;
    case kRowRotation:
        AddChoice<uint32_t>(lang::BalancerBasicDlg::RotationUndef().c_str(), 2);
        AddChoice<uint32_t>(lang::BalancerBasicDlg::RotationCW().c_str(), 0);
        AddChoice<uint32_t>(lang::BalancerBasicDlg::RotationCCW().c_str(), 1);
        break;
    case kRowPointA:
    case kRowPointB:
        // The channel is stored in one byte, so the list ends at 255 even if the instrument has
        // more.
        for (int c = 0; c < channelCount && c < 256; ++c) {
            const uint8_t channel = static_cast<uint8_t>(c);
            AddChoice<uint8_t>(ChannelNumberText(&channel, 1), channel);
        }
        break;
    case kRowCorrection:
        for (uint8_t mode : {0, 1})
            AddChoice<uint8_t>(CorrectionModeText(&mode), mode);
        break;
    case kRowRemoveTrial:
        AddChoice<uint8_t>(lang::Common::yes().c_str(), 1);
        AddChoice<uint8_t>(lang::Common::no().c_str(), 0);
        break;
    // The list holds just "not used" and the entry for typing; typed counts go through
    // SetTextValue, which applies the lower limit of 3.
    case kRowComponents1: {
        const uint8_t none = 0;
        AddChoice<uint8_t>(ComponentCountText(&none), none);
        AddUserChoice(CString(lang::BalancerBasicDlg::ComponentsEnterNumber().c_str()));
        break;
    }
    case kRowComponents2:
        // 0 "as plane 1", 1 "not used".
        for (uint8_t components : {0, 1})
            AddChoice<uint8_t>(ComponentsText(&components), components);
        AddUserChoice(CString(lang::BalancerBasicDlg::ComponentsEnterNumber().c_str()));
        break;
    case kRowBlocks:
        for (int32_t n : {2, 3, 4}) {
            CString text;
            text.Format(L"%d", n);
            AddChoice<int32_t>(text, n);
        }
        break;
    case kRowMeasMode:
        AddChoice<uint32_t>(lang::BalancerBasicDlg::MeasmodeSingle().c_str(), 1);
        AddChoice<uint32_t>(lang::BalancerBasicDlg::MeasmodeOnlineMeter().c_str(), 0);
        break;
    case kRowAverages:
        AddChoice<uint32_t>(lang::Common::off().c_str(), 1);
        for (uint32_t n : {2u, 4u, 8u, 16u, 32u}) {
            CString text;
            text.Format(L"%u", n);
            AddChoice<uint32_t>(text, n);
        }
        AddUserChoice();
        break;
    case kRowResolution:
        for (uint8_t i = 0; i <= 8; ++i)
            AddChoice<uint8_t>(resolution_text(i), i);
        break;
    case kRowSampling:
        for (int32_t sampling : {0, 1})
            AddChoice<uint32_t>(SamplingText(&sampling), static_cast<uint32_t>(sampling));
        break;
    default:
        break;
    }
}

bool BalBasicDialog::SetTextValue(const CString& text, int id)
{
    // Returning false refuses the entry after telling the user why; the record is then unchanged.
    int value = 0;
    if (!ParseEnteredInt(text, value)) {
        MsgDlgOk(CheckerRefusalText(-1, lang::BalancerBasicDlg::Components().c_str(), CString()));
        return false;
    }
    if (id == kRowComponents1 || id == kRowComponents2) {
        // A count is a byte: a larger one is refused rather than cut to
        // its low 8 bits (300 would become 44 positions).
        if (value > 255) {
            MsgDlgOk(CheckerRefusalText(k7700::EXTREME_LESS_OR_EQUAL,
                                        lang::BalancerBasicDlg::Components().c_str(), L"255"));
            return false;
        }
        // Plane 1: fewer than 3 positions is "not used" (0). Plane 2 keeps
        // what was typed: 0 is "as plane 1", 1 "not used".
        const uint8_t count = static_cast<uint8_t>(std::max(value, 0));
        // The count has been limited to 0 to 255 by now. Typing 2 stores 0 for plane 1 but 2 for
        // plane 2, and a negative number becomes 0, which for plane 2 means "as plane 1".
        if (id == kRowComponents1)
            record.components1 = count < 3 ? 0 : count;
        else
            record.components2 = count;
        return true;
    }
    // The sign is tested before the cast, because -1 as an unsigned number would be over four
    // billion averages. Anything below 1 becomes 1, which the row shows as off.
    if (id == kRowAverages)
        record.averages = value < 1 ? 1u : static_cast<uint32_t>(value);
    return true;
}

CString BalBasicDialog::GetCurNumberText()
{
    // Supplies the number the entry starts with. Where the setting is a special value such as off
    // or "not used", it gives the smallest meaningful number instead: 1 for averages, 3 for
    // positions.
    const int id = GetId(CurIndex());
    if (id == kRowAverages && record.averages <= 1)
        return L"1";
    if (id == kRowComponents1 && record.components1 <= 3)
        return L"3";
    if (id == kRowComponents2 && effective_components2(record) <= 3)
        return L"3";
    return ModalParamDlg::GetCurNumberText();
}
