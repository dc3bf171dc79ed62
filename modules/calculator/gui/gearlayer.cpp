/*
 * Computes a chain of gear stages from one speed and the tooth counts. An edit of the speed or of
 * a tooth count calls UpdateFrom, which recomputes the stage concerned and then the later ones in
 * order, since a stage takes its input from the one before. The full-precision result passes along
 * in stageSpeed_, while the output row tells whether that result is valid. A stage that lacks an
 * input clears its rows, and so the stages after it are cleared too.
 */
#include "modules/calculator/gui/gearlayer.h"

#include "text/formatsettings.h"
#include "text/langtexts.h"

#include <algorithm>
#include <cwctype>

namespace
{

// The digits of a typed number before its exponent, the point skipped.
int LeadingDigits(const CString& text)
{
    // Counts up to the exponent only, so "12.5e3" gives 3. Leading zeros count as well: "0.05"
    // gives 3.
    int n = 0;
    for (wchar_t c : text.str()) {
        if (c == L'e' || c == L'E')
            break;
        if (std::iswdigit(c))
            ++n;
    }
    return n;
}

// Leaves `out` untouched when the row is empty.
template <typename T> bool ReadRow(smart::ValueEntry<T>& row, T& out)
{
    if (!row.number.HasValue())
        return false;
    out = row.number.Value();
    return true;
}

} // namespace

GearLayer::GearLayer() = default;

GearLayer::~GearLayer()
{
    // The window goes here because the displays and edits are members of this class and no longer
    // exist when the base destructor runs.
    if (m_hWnd)
        DestroyWindow();
}

int GearLayer::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const std::vector<float> columns = {0, 16, 36, 40, 60, 80, 100};
    // Eight rows of 9.5 percent: title, speed, headers, four stages in rows 3 to 6, and an empty
    // last one.
    PercentGrid grid(columns, EvenBoundariesBetween(8, 0, kLayerRowsBottom));
    const smart::Style label = calclook::FieldStyle(calclook::kBackground, calclook::kLabel, DT_LEFT);
    const smart::Style centred = calclook::FieldStyle(calclook::kBackground, calclook::kLabel, DT_CENTER);
    const smart::Style field = calclook::FieldStyle(calclook::kField, calclook::kText, DT_CENTER);
    const smart::Style output = calclook::FieldStyle(calclook::kOutput, calclook::kText, DT_CENTER);

    AddDisplay(title_, centred, lang::Calculator::GearboxCalculator(), grid.Span(0, 0, 6, 1), true);

    AddDisplay(speedLabel_, label, lang::Common::Speed(), grid.Span(0, 1, 2, 2), false);
    speed_.name = lang::Common::Speed();
    AddDisplay(speed_.number, field, CString(), grid.Span(2, 1, 5, 2), true);
    AddDisplay(speed_.unit, centred, CString(), grid.Span(5, 1, 6, 2), false);
    speed_.SetUnit(SpeedUnit());
    speed_.number.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    // A new speed affects the whole chain, so it starts at stage 0, and it never asks for missing
    // teeth.
    speedEdit_ = std::make_unique<ValueRowEdit<double>>(speed_, [this] { UpdateFrom(0, false, false); });
    speed_.number.SetEntry(speedEdit_.get());

    // The column headers are wider than their columns in one line: they wrap,
    // so that they do not set the layer's shared font to their single line.
    smart::Style header = centred;
    header.wrap = true;
    header.format = DT_CENTER;
    AddDisplay(headers_[0], header, lang::GearboxCalculator::NmbOfTeeth(), grid.Span(1, 2, 4, 3), false);
    AddDisplay(headers_[1], header, lang::GearboxCalculator::GearmeshFreq(), grid.Span(4, 2, 5, 3), false);
    AddDisplay(headers_[2], header, lang::GearboxCalculator::OutputSpeed(), grid.Span(5, 2, 6, 3), false);

    for (int i = 0; i < kStages; ++i) {
        Stage& s = stages_[static_cast<size_t>(i)];
        const int row = 3 + i;
        CString stageText;
        stageText.Format(L"%s %d", lang::GearboxCalculator::Stage().c_str(), i + 1);
        AddDisplay(s.label, label, stageText, grid.Span(0, row, 1, row + 1), false);
        AddDisplay(s.first.number, field, CString(), grid.Span(1, row, 2, row + 1), true);
        AddDisplay(s.slash, centred, L"/", grid.Span(2, row, 3, row + 1), false);
        AddDisplay(s.second.number, field, CString(), grid.Span(3, row, 4, row + 1), true);
        AddDisplay(s.mesh.number, output, CString(), grid.Span(4, row, 5, row + 1), true);
        AddDisplay(s.output.number, output, CString(), grid.Span(5, row, 6, row + 1), true);
        // The two names must differ from each other and between stages, because UpdateStage finds
        // the edit of a row by comparing its title with this name.
        s.first.name = stageText + L": " + lang::GearboxCalculator::NmbOfTeeth() + L" 1";
        s.second.name = stageText + L": " + lang::GearboxCalculator::NmbOfTeeth() + L" 2";
        s.mesh.unit.SetValue(FrequencyUnit(), false);
        s.output.unit.SetValue(SpeedUnit(), false);
        // The outputs are shown, never edited.
        s.mesh.number.LinkDisplay(false);
        s.output.number.LinkDisplay(false);
        for (smart::ValueEntry<int>* teeth : {&s.first, &s.second}) {
            teeth->number.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<int>>(0, CString()));
            const bool first = teeth == &s.first;
            // After an edit of one gear only the other gear is asked for: a change of the first
            // passes askFirst false and askSecond true. The vector owns the edit, and the entry
            // gets its address, which stays the same when the vector grows.
            teethEdits_.push_back(std::make_unique<ValueRowEdit<int>>(
                *teeth, [this, i, first] { UpdateFrom(i, !first, first); }));
            teeth->number.SetEntry(teethEdits_.back().get());
        }
    }
    AddPicture(pictureBox_, picture_, L"gearbox.png", L"calc_gearbox.svg",
               PercentRect{0, kLayerPictureTop, 100, 100});
    return 0;
}

void GearLayer::UpdateFrom(int stage, bool askFirst, bool askSecond)
{
    UpdateStage(stage, askFirst, askSecond);
    // Ascending order matters, as stage k reads the speed that stage k - 1 has just stored.
    for (int k = stage + 1; k < kStages; ++k)
        UpdateStage(k, false, false);
}

void GearLayer::UpdateStage(int stage, bool askFirst, bool askSecond)
{
    if (stage < 0 || stage >= kStages)
        return;
    Stage& s = stages_[static_cast<size_t>(stage)];
    const k7700::Unit speedUnit = speed_.GetUnit();
    s.output.SetUnit(speedUnit);
    auto clear = [&s] {
        ClearRow(s.mesh);
        ClearRow(s.output);
    };
    double n = 0;
    if (stage == 0) {
        if (!ReadRow(speed_, n)) {
            clear();
            return;
        }
    } else {
        double shown = 0;
        // stageSpeed_ keeps its old number when a stage is cleared, so the output row is checked
        // first. The calculation then uses the stored speed and not the shown one, so that display
        // rounding does not add up along the chain.
        if (!ReadRow(stages_[static_cast<size_t>(stage - 1)].output, shown)) {
            clear();
            return;
        }
        n = stageSpeed_[static_cast<size_t>(stage - 1)];
    }
    auto teeth = [this](smart::ValueEntry<int>& row, bool ask, int& z) {
        if (ReadRow(row, z))
            return true;
        if (!ask)
            return false;
        // Asks once and reads again; if the row is still empty, the stage is cleared.
        for (auto& edit : teethEdits_)
            if (edit->Title() == row.name)
                edit->Ask();
        return ReadRow(row, z);
    };
    int z1 = 0, z2 = 0;
    // The second count is not asked for when the first is missing. The form !(n > 0) also rejects
    // NaN, and z2 is above zero before the division.
    if (!teeth(s.first, askFirst, z1) || !teeth(s.second, askSecond, z2) || !(n > 0) || z1 <= 0 || z2 <= 0) {
        clear();
        return;
    }
    // With 20 and 40 teeth at speed 1500, mesh is 30000 and out is 750. Both are still in the
    // speed's unit, which is why the mesh row is also given speedUnit below.
    const double mesh = z1 * n;
    const double out = z1 * n / z2;
    stageSpeed_[static_cast<size_t>(stage)] = out;
    // Follows the digits typed for the speed, but at least 3: "1480" gives 4, "50" gives 3.
    s.output.digits = std::max(3, LeadingDigits(speed_.number.Caption()));
    s.output.ShowValue(out, speedUnit);
    try {
        s.mesh.ShowValue(mesh, speedUnit);
    } catch (...) {
        // If the mesh value cannot be shown, only its row is cleared; the output speed stays and
        // the next stage can go on.
        ClearRow(s.mesh);
    }
}
