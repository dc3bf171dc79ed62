// The signal-source list of every page: the boards, the second instrument,
// the sound card, the demo, generator and WAV files and the stored records;
// choosing a row makes it the instrument's source, and several marked
// records and WAV files are played one after the other.

#include "app/iniconfig.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/instrument/sourceplaylist.h"
#include "model/buffer/wavfile.h"
#include "platform/sys/safesave.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"

namespace
{

// Asks every module's sound-card id in turn; false when a question was
// cancelled (the modules asked before keep their new ids).
bool ask_sound_card_ids(Instrument& instrument)
{
    const uint32_t count = instrument.GetModulCount();
    for (uint32_t modul = 0; modul < count; ++modul) {
        CString prompt;
        if (count == 1)
            prompt = L"Sound Card ID";
        else
            prompt.Format(L"Sound Card %d ID", static_cast<int>(modul + 1));
        CString text = L"-1";
        if (!RunNumberEntry(prompt, text, 2))
            return false;
        instrument.SetSoundCardDevice(modul,
                                      static_cast<int32_t>(wcstol(std::wstring(text).c_str(), nullptr, 10)));
    }
    return true;
}

// A stored signal chosen in the list that cannot be played: said and logged,
// the source stays as it is.
void report_unplayable(const wchar_t* what, const CString& name)
{
    CString text;
    text.Format(L"The %s \"%s\" cannot be opened.", what, name.GetString());
    MainLog.LogFormat(0, L"Signal source: %s", text.GetString());
    MsgDlgOk(lang::Messages::Error(), text);
}

} // namespace

void Screen::AddFolderRows(const std::wstring& folder, int value)
{
    if (!dialogList_)
        return;
    k7700::DirEntries entries;
    k7700::list_dir(entries, folder, L"*");
    k7700::sort_dir_entries(entries);
    for (const auto& entry : entries) {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L".." && !sys::is_save_protocol_name(name))
            dialogList_->AddRowFrom(CString(name), value);
    }
}

void Screen::SelectSignalSource()
{
    BusyNote note(lang::Messages::Loading());
    OpenDialogList(kSignalSourceList);
    if (!dialogList_)
        return;
    static CString hint, ok, cancel;
    hint = lang::SignalSource::SelectSignalSource();
    ok = lang::Buttons::Ok();
    cancel = lang::Buttons::Cancel();
    MySelectDlg& list = *dialogList_;
    list.hint = &hint;
    list.okText = &ok;
    list.escapeText = &cancel;
    list.enterEnabled = 1;
    list.escapeEnabled = 1;
    list.paging = 1;
    list.find = 1;
    list.SetMultiSelect(true);
    // Only stored signals can be played one after the other.
    list.SetFilter([](const MyCell* cell) { return cell->id == SOURCE_RECORD || cell->id == SOURCE_WAV; });

    const Instrument& instrument = GlobalInstrument();
    list.AddRowFrom(lang::SignalSource::Live(), SOURCE_BOARD);
    if (instrument.OffersTremix())
        list.AddRowFrom(CString(L"Tremix"), SOURCE_TREMIX);
    if (instrument.OffersSoundCard())
        list.AddRowFrom(CString(L"Sound Card"), SOURCE_SOUND_CARD);
    AddFolderRows(k7700::GetDemoDir(), SOURCE_DEMO);
    AddFolderRows(k7700::GetGeneratorDir(), SOURCE_GENERATOR);
    AddFolderRows(k7700::GetWavDir(), SOURCE_WAV);
    for (const CString& record : SourcePlaylist::ListRecords(k7700::app_paths().recorder_dir))
        list.AddRowFrom(record, SOURCE_RECORD);

    int32_t kind = SOURCE_BOARD;
    const CString current(instrument.GetRecSourcePath(&kind));
    int selected = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetId(i) == kind && list.Cell(i)->GetText() == current) {
            selected = i;
            break;
        }
    list.SetCurSel(selected, true);
    if (const SourcePlaylist* playlist = GetMultiRecordSource())
        for (int i = 0; i < list.Count(); ++i)
            if (playlist->Contains(list.GetId(i), list.Cell(i)->GetText().str()))
                list.SetChecked(i, true);
    ShowOpenList();
}

void Screen::TakeOverSignalSources()
{
    Instrument& instrument = GlobalInstrument();
    keptSources_ = std::make_shared<SignalSourceChoice>(instrument.GetSourceChoice());
    instrument.CloseSources();
}

void Screen::GiveBackSignalSources()
{
    if (!keptSources_)
        return;
    Instrument& instrument = GlobalInstrument();
    const bool whole = instrument.SetSourceChoice(*keptSources_);
    keptSources_.reset();
    ApplyBoardChannels();
    MainLog.LogFormat(-1, L"Signal source: %s (given back on leaving the page%s)",
                      instrument.GetSourceName().c_str(), whole ? L"" : L"; the record cannot be opened");
}

void Screen::OnSignalSourceResult(int value, const CString& text)
{
    SetMultiRecordSource(nullptr);
    Instrument& instrument = GlobalInstrument();
    const std::wstring recorder = k7700::app_paths().recorder_dir;
    std::vector<SourcePlaylist::Entry> marked;
    for (int i = 0; dialogList_ && i < dialogList_->Count(); ++i)
        if (dialogList_->IsChecked(i))
            marked.push_back({dialogList_->GetId(i), dialogList_->Cell(i)->GetText().str()});

    if (marked.empty()) {
        switch (value) {
        case SOURCE_BOARD:
            instrument.CloseSources();
            ApplyBoardChannels();
            break;
        case SOURCE_DEMO:
            instrument.SetAllDemo(std::wstring(text));
            break;
        case SOURCE_GENERATOR:
            instrument.SetAllGenerator(std::wstring(text));
            break;
        case SOURCE_WAV:
            // An unreadable file leaves the source as it was.
            if (std::shared_ptr<k7700::RecordWav> wav = k7700::RecordWav::Open(std::wstring(text)))
                instrument.SetWavSource(wav, std::wstring(text));
            else
                report_unplayable(L"WAV file", text);
            break;
        case SOURCE_SOUND_CARD:
            if (!ask_sound_card_ids(instrument))
                return;
            instrument.SetAllSoundCard();
            break;
        case SOURCE_MATH:
            instrument.SetAllMath();
            break;
        case SOURCE_UNUSED:
            break;
        case SOURCE_TREMIX:
            instrument.SetAllTremix();
            break;
        default:
            if (!instrument.IsCurrentRecSource(recorder, std::wstring(text)) &&
                !instrument.OpenRecSource(recorder, std::wstring(text), 1))
                report_unplayable(L"record", text);
            break;
        }
    } else {
        SetMultiRecordSource(std::make_unique<SourcePlaylist>(instrument, recorder, std::move(marked)));
        GetMultiRecordSource()->Next();
    }

    // A source chosen on a page that took the modules over stands when the
    // page is left.
    keptSources_.reset();
    GlobalSettings().record =
        instrument.HasRecModul() ? instrument.GetRecSourcePath() : std::wstring(L"live");
    GlobalConfig().SaveRecordSource();
    // Said once the choice is kept in the settings file, so that whoever
    // reads the line finds the file saying the same.
    MainLog.LogFormat(-1, L"Signal source: %s", instrument.GetSourceName().c_str());
    RebuildGraph();
    CloseDialogList(true);
}
