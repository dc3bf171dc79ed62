/*
 * Builds the rows of the waveform-animation settings and keeps a small model view in step with
 * them. Init takes the caller's values, lists the model files and seeds the cache. Picking or
 * highlighting a model goes through SelectModel, which fills preview; ApplyModelChoice then deals
 * channels to that model's directions. The channel rows, their id range and GetChosenModel read
 * preview's model, so preview has to return to the chosen model once the model list closes. Rows
 * other than the model, the channels and the two number rows are left to CGraphDialog.
 */
#include "modules/wavanimation/gui/wavanimationdialog.h"

#include "core/base/instrumentlimits.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "modules/owx/gui/owxdialog.h"
#include "modules/wavanimation/gui/animationwnd.h"
#include "platform/gui/app.h"
#include "text/channelnames.h"
#include "text/langtexts.h"
#include "text/numberformat.h"

namespace
{

constexpr const wchar_t* kModelExtension = L".model";

CString direction_channel_text(uint8_t channel)
{
    // The 255 of kNoChannel is replaced by a null pointer, so it is not formatted as a channel
    // number.
    return channel == WavAnimationDialog::kNoChannel ? ChannelNumberText(nullptr, 1)
                                                     : ChannelNumberText(&channel, 1);
}

CString percent_label(const std::wstring& text)
{
    return CString(text.c_str()) + L"[%]";
}

} // namespace

WavAnimationDialog::WavAnimationDialog()
{
    // Without a main window previewView stays null, and SelectModel then updates the animation
    // data alone. The view starts hidden because no model is selected yet.
    if (CWnd* main = AfxGetMainWnd()) {
        previewView = std::make_unique<owx::AnimationWnd>(main, PreviewRect(), &preview);
        previewView->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        previewView->ShowWindow(SW_HIDE);
    }
}

WavAnimationDialog::~WavAnimationDialog()
{
    // The view refers to the preview animation: it goes first.
    previewView.reset();
}

RECT WavAnimationDialog::PreviewRect()
{
    RECT r{0, 0, 200, 200};
    if (CWnd* main = AfxGetMainWnd()) {
        main->GetClientRect(&r);
        // A client area of 1024 x 768 gives 824, 568 to 1024, 768. Without a main window the
        // initial 0, 0 to 200, 200 is returned.
        r.left = r.right - 200;
        r.top = r.bottom - 200;
    }
    return r;
}

void WavAnimationDialog::Init(const k7700::MeasDefinition& definition_, const CString& name_,
                              const owx::Model& model_, const AnimationParameters& parameters, bool hasData_)
{
    hasData = hasData_;
    name = name_;
    model = model_;
    vibrationScale = parameters.vibrationScale;
    playbackSpeed = parameters.playbackSpeed;
    // Cached under its name before any lookup, so the caller's model is used even when a file of
    // the same name is listed; that file is not read.
    modelCache[name] = model;
    chosenIndex = -1;
    modelNames.clear();
    k7700::DirIterator entries(k7700::GetModelsDir());
    while (entries.Next()) {
        const std::wstring& file = entries.GetName();
        // The last dot counts, so "pump.v2.model" is listed as "pump.v2". The extension has to
        // match in case too.
        const size_t dot = file.rfind(L'.');
        if (dot == std::wstring::npos || file.substr(dot) != kModelExtension || !entries.IsFile())
            continue;
        modelNames.emplace_back(file.substr(0, dot).c_str());
        if (modelNames.back() == name)
            chosenIndex = static_cast<int32_t>(modelNames.size() - 1);
    }
    currentNotListed = chosenIndex < 0 || static_cast<size_t>(chosenIndex) >= modelNames.size();
    // Selecting comes first, since ApplyModelChoice reads the directions from preview. With
    // chosenIndex at -1 the caller's own model is selected.
    SelectModel(chosenIndex);
    ApplyModelChoice();
    // The time-signal rows; type and channels are the animation's own.
    // The recorded data do not make the dialog view-only: the page keeps
    // them when only the scale or the playback speed change, and asks
    // before a new model, channel map or definition replaces them.
    CGraphDialog::Init(definition_, &k7700::instrument_limits(), false, false, false, true);
    hideTypeRow = 1;
    hideChannelRows = 1;
}

k7700::MeasDefinition WavAnimationDialog::GetDefinition() const
{
    k7700::MeasDefinition kept;
    GetResult(kept, nullptr);
    return kept;
}

bool WavAnimationDialog::IsOwnChoiceRow(int id) const
{
    // Three directions give the channel rows 203 to 205. The count follows the previewed model,
    // which can differ from the chosen one while the model list is open.
    const int channelRows = static_cast<int>(preview.GetModel().directions.size());
    return id == kRowModel || (id >= kRowFirstChannel && id < kRowFirstChannel + channelRows);
}

CString WavAnimationDialog::EntryName(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < modelNames.size()
               ? modelNames[static_cast<size_t>(index)]
               : name;
}

CString WavAnimationDialog::GetChosenName() const
{
    return EntryName(chosenIndex);
}

const owx::Model& WavAnimationDialog::GetModel(int index)
{
    const CString entry = EntryName(index);
    auto found = modelCache.find(entry);
    if (found != modelCache.end())
        return found->second;
    owx::Model loaded;
    try {
        loaded = owx::LoadModel(k7700::join_path(k7700::GetModelsDir(), entry.str() + kModelExtension));
    } catch (const utils::UtilsError& error) {
        error.Show();
    }
    // A failed load is cached as an empty model too, so its error is not shown again each time the
    // entry is highlighted.
    return modelCache.emplace(entry, std::move(loaded)).first->second;
}

void WavAnimationDialog::SelectModel(int index)
{
    // Set before the early return below, so the index matches preview even without a view. The
    // channel map is left alone here: highlighting a model must not cost the user the channels
    // already picked.
    previewedIndex = index;
    preview.Set(EntryName(chosenIndex).str(), GetModel(index), AnimationParameters{0.0, 10.0});
    if (previewView == nullptr)
        return;
    if (!preview.GetModel().vertices.empty()) {
        previewView->ResetView();
        previewView->SetShowLabels(true);
        previewView->FitToWindow();
        previewView->ShowWindow(SW_SHOW);
        previewView->Invalidate();
    } else {
        previewView->ShowWindow(SW_HIDE);
    }
}

void WavAnimationDialog::ApplyModelChoice()
{
    const uint32_t channels = GlobalInstrument().GetAcChannelCount();
    const std::vector<owx::Direction>& directions = preview.GetModel().directions;
    // With 4 channels and 6 directions the first four get channels 0 to 3 and the last two
    // kNoChannel. Earlier picks for these directions are overwritten, so ApplyChoice calls this
    // only after chosenIndex has changed.
    for (size_t i = 0; i < directions.size(); ++i)
        channelMap[directions[i].id] = i < channels ? static_cast<uint8_t>(i) : kNoChannel;
}

void WavAnimationDialog::BuildRows()
{
    // The rows point straight at the members. The last argument matches the size of the value in
    // bytes: 4 for int32_t, 1 for uint8_t, 8 for double; it has to follow a change of the member's
    // type.
    AddRow(CString(lang::WavAnimation::Model()), GetChosenName(), kRowModel, &chosenIndex, &chosenIndex, 4);
    const std::vector<owx::Direction>& directions = preview.GetModel().directions;
    for (size_t i = 0; i < directions.size(); ++i) {
        CString label;
        label.Format(lang::WavAnimation::ChannelForDirection().c_str(), directions[i].id);
        // The row keeps this address after the loop. Inserting further directions does not
        // invalidate it, because std::map leaves its elements in place.
        uint8_t& channel = channelMap[directions[i].id];
        AddRow(label, direction_channel_text(channel), kRowFirstChannel + static_cast<int>(i), &channel,
               &channel, 1);
    }
    CGraphDialog::BuildRows();
    AddRow(percent_label(lang::OWX::VibrationScale()),
           FormatNumber(vibrationScale, 3, true, false, false, false), kRowVibrationScale, &vibrationScale,
           &vibrationScale, 8);
    AddRow(percent_label(lang::OWX::PlaybackSpeed()),
           FormatNumber(playbackSpeed, 3, true, false, false, false), kRowPlaybackSpeed, &playbackSpeed,
           &playbackSpeed, 8);
}

void WavAnimationDialog::FillChoices(int id)
{
    if (id == kRowModel) {
        // The value -1 leads EntryName back to the caller's name. A model without vertices is not
        // offered.
        if (currentNotListed && !model.vertices.empty())
            AddChoice<int32_t>(name, -1);
        for (size_t i = 0; i < modelNames.size(); ++i)
            AddChoice<int32_t>(modelNames[i], static_cast<int32_t>(i));
        return;
    }
    const int channelRows = static_cast<int>(preview.GetModel().directions.size());
    if (id >= kRowFirstChannel && id < kRowFirstChannel + channelRows) {
        const uint32_t channels = GlobalInstrument().GetAcChannelCount();
        // Stops at channel 254, since 255 means no channel.
        for (uint32_t c = 0; c < channels && c < kNoChannel; ++c)
            AddChoice<uint8_t>(direction_channel_text(static_cast<uint8_t>(c)), static_cast<uint8_t>(c));
        return;
    }
    CGraphDialog::FillChoices(id);
}

void WavAnimationDialog::ApplyChoice()
{
    if (!IsOwnChoiceRow(GetCurId())) {
        CGraphDialog::ApplyChoice();
        return;
    }
    // Kept to tell a new model from a channel pick or from the same model picked again; in those
    // two cases the channel map stays as it is.
    const int32_t before = chosenIndex;
    StoreChoiceValue();
    if (chosenIndex != before) {
        if (chosenIndex != previewedIndex)
            SelectModel(chosenIndex);
        ApplyModelChoice();
    }
}

void WavAnimationDialog::OnSubmenuClosed()
{
    // Closing the list without a choice leaves the last highlighted model in preview, and
    // GetChosenModel would return that one if it were not set back here.
    if (GetCurId() == kRowModel && chosenIndex != previewedIndex)
        SelectModel(chosenIndex);
}

void WavAnimationDialog::OnChoiceChanged()
{
    // The preview follows the highlighted model while the list is open.
    if (GetCurId() != kRowModel || Submenu() == nullptr)
        return;
    int32_t highlighted = chosenIndex;
    // The entry's value is needed, not its position: with the caller's model listed first as -1,
    // position 1 holds index 0.
    if (const ModalParamSubmenu* list = Submenu(); list->CurIndex() >= 0)
        list->CopyCurValue(&highlighted, sizeof highlighted);
    if (highlighted != previewedIndex)
        SelectModel(highlighted);
}

double WavAnimationDialog::ParseValue(const CString& text)
{
    double value = std::numeric_limits<double>::quiet_NaN();
    owx::ParseDoubleText(text, &value);
    return value;
}

bool WavAnimationDialog::SetTextValue(const CString& text, int id)
{
    if (id != kRowVibrationScale && id != kRowPlaybackSpeed)
        return CGraphDialog::SetTextValue(text, id);
    const double value = ParseValue(text);
    // The speed may be negative, the scale not: -50 is taken for the speed and ignored for the
    // scale. The range test is negated as a whole because NaN fails every comparison; testing for
    // below or above the limits would let it through.
    const double low = id == kRowVibrationScale ? 0.0 : -1000.0;
    // A text that is no number, or out of range, keeps the value.
    if (!(value >= low && value <= 1000.0))
        return true;
    (id == kRowVibrationScale ? vibrationScale : playbackSpeed) = value;
    return true;
}

bool WavAnimationDialog::IsTextRow(int id)
{
    if (id == kRowVibrationScale || id == kRowPlaybackSpeed)
        return true;
    return !IsOwnChoiceRow(id) && CGraphDialog::IsTextRow(id);
}
