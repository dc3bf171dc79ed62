// Export of measured data from the analyser page in the running window: a
// spectrum and a time waveform measured from the generated tone go to the
// data disc through menu 3 as CSV, UFF and WAV files, each read back here
// by a reader of this test (the CSV's fields, the UFF's dataset 58 record by
// record and column by column, the WAV's chunks and samples). A cancelled
// export leaves nothing in the target folder; a read-only or full disc is
// said and leaves nothing either.
//
// With KR7_SCREENSHOTS=<folder> the test writes PNGs of the export dialog.

#include "tests/modules/analyzer/gui/analyser_disc.h"

#include "core/fs/filesystem.h"
#include "device/instrument/instrumentname.h"
#include "files/datadisc.h"
#include "files/gui/processorsdlg.h"
#include "files/utilserror.h"
#include "model/project/projectnames.h"
#include "online/notesfile.h"
#include "platform/sys/wintime.h"
#include "tests/support/mainlog_capture.h"
#include "text/datatypetexts.h"

#include <sys/mount.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace
{

namespace xfs = std::filesystem;

// A small volume mounted over a folder while the object lives (it needs the
// right to mount; ok() tells).
class SmallVolume
{
  public:
    SmallVolume(const xfs::path& at, const char* size) : at_(at)
    {
        const std::string options = std::string("size=") + size;
        ok_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallVolume()
    {
        if (ok_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    bool ok() const { return ok_; }

  private:
    xfs::path at_;
    bool ok_ = false;
};

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> split_fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ';'))
        fields.push_back(field);
    return fields;
}

std::string columns(const std::string& line, size_t from, size_t to)
{
    return from < line.size() ? line.substr(from, to - from) : std::string();
}
int int_at(const std::string& line, size_t from, size_t to)
{
    return std::stoi(columns(line, from, to));
}
double real_at(const std::string& line, size_t from, size_t to)
{
    return std::stod(columns(line, from, to));
}
std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    return text;
}

// The values of a buffer's current record.
std::vector<double> current_values(k7700::DataBuffer& buffer)
{
    std::lock_guard guard(buffer.GetLock());
    const double* v = buffer.GetExtraData();
    const int32_t n = buffer.GetValueCountOf();
    return v != nullptr ? std::vector<double>(v, v + n) : std::vector<double>();
}

// A WAV file as this test reads it: the format chunk, the "brch" channel
// scales and the first channel's samples as counts.
struct WavRead {
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<double> scales;
    std::vector<int32_t> first;
};

uint32_t le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

WavRead read_wav(const std::string& b)
{
    WavRead out;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << "no RIFF/WAVE header";
        return out;
    }
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = le(b, at + 4, 4);
        const size_t body = at + 8;
        if (body + size > b.size()) {
            ADD_FAILURE() << "chunk " << id << " runs past the file";
            break;
        }
        if (id == "fmt ") {
            out.tag = static_cast<uint16_t>(le(b, body, 2));
            out.channels = static_cast<uint16_t>(le(b, body + 2, 2));
            out.rate = le(b, body + 4, 4);
            out.bits = static_cast<uint16_t>(le(b, body + 14, 2));
        } else if (id == "brch") {
            for (size_t c = 0; c + 56 <= size; c += 56) {
                double scale = 0.0;
                std::memcpy(&scale, b.data() + body + c, sizeof scale);
                out.scales.push_back(scale);
            }
        } else if (id == "data" && out.channels > 0) {
            const size_t width = out.bits / 8u;
            for (size_t s = body; s + width * out.channels <= body + size; s += width * out.channels) {
                uint32_t raw = le(b, s, static_cast<int>(width));
                const uint32_t sign = 1u << (out.bits - 1);
                out.first.push_back(static_cast<int32_t>((raw ^ sign)) - static_cast<int32_t>(sign));
            }
        }
        at = body + size + (size & 1u);
    }
    return out;
}

class AnalyserExport : public analysertest::AnalyserDisc
{
  protected:
    // A set with a spectrum and a time waveform of channel 1, measured.
    void MeasuredSet()
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
        NewSetProject();
        AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
        AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"time"); });
        ASSERT_EQ(Shown().size(), 2u);
        Measure();
        for (k7700::DataBuffer* b : Shown())
            ASSERT_TRUE(Holds(b));
    }
    void SelectGraph(int index)
    {
        while (Page()->GraphWnd()->GetSelectedIndex() < index)
            Press(VK_DOWN);
        while (Page()->GraphWnd()->GetSelectedIndex() > index)
            Press(VK_UP);
        ASSERT_EQ(Page()->GraphWnd()->GetSelectedIndex(), index);
    }

    // The first offer of this export with a "-" before it, as typed.
    void EnterNegatedOffer(uitest::DialogScript& s, size_t offer)
    {
        s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this, offer] {
                auto* edit = dynamic_cast<CTextEditDlg*>(gui::current_modal_window());
                prompts_.push_back(PromptOf(*edit));
                offered_.push_back(edit->GetText().str());
                for (wchar_t c : L"-" + offered_[offer])
                    CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
            })
            .key(VK_RETURN);
    }

    static std::wstring TypeText(k7700::DataBuffer& b)
    {
        return DataTypeText(b.GetItem().typeParam.dataType).str();
    }

    // The CSV file of a spectrum: its head's note and row count, the column
    // names and each row's frequency and value as the buffer holds them.
    static void ExpectCsvOfSpectrum(k7700::DataBuffer& spectrum, const xfs::path& file,
                                    const std::string& note)
    {
        const std::string text = kr7test::read_bytes(file);
        ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
        const std::vector<std::string> lines = split_lines(text.substr(3));
        ASSERT_GT(lines.size(), 3u);
        // The head line's fields; n: the number of rows that follow.
        std::map<std::string, std::string> head;
        for (const std::string& f : split_fields(lines[0]))
            if (const size_t colon = f.find(':'); colon != std::string::npos)
                head[f.substr(0, colon)] = f.substr(colon + 1);
        ASSERT_TRUE(head.count("n"));
        EXPECT_EQ(head["note"], note);
        const std::vector<double> values = current_values(spectrum);
        EXPECT_EQ(std::stoul(head["n"]), values.size());
        EXPECT_EQ(lines.size(), 2 + values.size());
        // The column names: the frequency, then the spectrum's series, the
        // amplitude first.
        const std::vector<std::string> names = split_fields(lines[1]);
        ASSERT_GE(names.size(), 2u) << lines[1];
        EXPECT_EQ(names[0], "f[Hz]");
        EXPECT_EQ(names[1].substr(0, 2), "A[") << lines[1];
        const double df = spectrum.GetResolution();
        for (size_t j = 0; j + 2 < lines.size(); ++j) {
            const std::vector<std::string> f = split_fields(lines[j + 2]);
            ASSERT_EQ(f.size(), names.size()) << lines[j + 2];
            EXPECT_NEAR(std::stod(f[0]), j * df, df * 1e-3) << "row " << j;
            EXPECT_NEAR(std::stod(f[1]), values[j], std::fabs(values[j]) * 1e-5 + 1e-12) << "row " << j;
        }
    }
    // The UFF file of a time waveform: dataset 58 record by record, and its
    // samples as the buffer holds them.
    static void ExpectUffOfTime(k7700::DataBuffer& time, const xfs::path& file)
    {
        const std::string text = kr7test::read_bytes(file);
        const std::vector<std::string> l = split_lines(text);
        const std::vector<double> values = current_values(time);
        ASSERT_FALSE(values.empty());
        const size_t dataLines = (values.size() + 5) / 6;
        ASSERT_EQ(l.size(), 13 + dataLines + 1);
        EXPECT_EQ(l[0], "    -1");
        EXPECT_EQ(l[1], "    58");
        EXPECT_EQ(trimmed(l[2]).substr(0, 16), "TIME WAVEFORM ch");
        EXPECT_EQ(trimmed(l[3]), "NONE");
        EXPECT_EQ(trimmed(l[5]), "NONE");
        EXPECT_EQ(trimmed(l[6]), "NONE");
        // Record 6: 2(I5,I10), 2(1X,A10,I10,I4): a time response.
        EXPECT_EQ(int_at(l[7], 0, 5), 1);
        EXPECT_EQ(int_at(l[7], 5, 15), 0);
        EXPECT_EQ(trimmed(columns(l[7], 31, 41)), "NONE");
        EXPECT_EQ(trimmed(columns(l[7], 56, 66)), "NONE");
        // Record 7: 3I10, 3E13.5: real, n values, even spacing from 0 by dt.
        EXPECT_EQ(int_at(l[8], 0, 10), 2);
        EXPECT_EQ(static_cast<size_t>(int_at(l[8], 10, 20)), values.size());
        EXPECT_EQ(int_at(l[8], 20, 30), 1);
        EXPECT_DOUBLE_EQ(real_at(l[8], 30, 43), 0.0);
        EXPECT_NEAR(real_at(l[8], 43, 56), time.GetDeltaX(), time.GetDeltaX() * 1e-5);
        // Records 8 to 11: I10, 3I5, 2(1X,A20): time in seconds, then the
        // ordinate, the denominator and no z axis.
        EXPECT_EQ(int_at(l[9], 0, 10), 17);
        EXPECT_EQ(trimmed(columns(l[9], 26, 46)), "Time");
        EXPECT_EQ(trimmed(columns(l[9], 47, 67)), "Seconds");
        EXPECT_EQ(trimmed(columns(l[12], 26, 46)), "NONE");
        // The data: six E13.5 per line.
        std::vector<double> read;
        for (size_t i = 13; i < 13 + dataLines; ++i)
            for (size_t c = 0; c + 13 <= l[i].size(); c += 13)
                read.push_back(real_at(l[i], c, c + 13));
        ASSERT_EQ(read.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(read[i], values[i], std::fabs(values[i]) * 1e-5 + 1e-12) << "sample " << i;
        EXPECT_EQ(l.back(), "    -1");
    }
};

// Every format from the menu, each read back by this test's own reader.
TEST_P(AnalyserExport, CsvUffAndWavFilesHoldTheMeasuredRecords)
{
    ASSERT_NO_FATAL_FAILURE(MeasuredSet());
    const std::vector<k7700::DataBuffer*> graphs = Shown();
    k7700::DataBuffer& spectrum = *graphs[0];
    k7700::DataBuffer& time = *graphs[1];

    // The notes of the set's point: those of the record's day go into the
    // CSV head on one line, trailing blanks dropped; another day's do not.
    {
        sys::FILETIME recorded{};
        ASSERT_TRUE(Page()->Model().GetCurrentRecordTime(recorded, false));
        sys::SYSTEMTIME day{};
        ASSERT_TRUE(sys::FileTimeToSystemTime(recorded, day));
        k7700::Note first, second, other;
        for (k7700::Note* n : {&first, &second, &other}) {
            n->year = day.wYear;
            n->month = day.wMonth;
            n->day = day.wDay;
        }
        other.year -= 1;
        first.text = "Bearing hot\nsince Monday  ";
        second.text = "Oil low ";
        other.text = "Last year";
        const k7700::k7700_item* point = Page()->Model().GetSetPoint();
        ASSERT_NE(point, nullptr);
        const std::wstring file =
            k7700::project_notices_file(Page()->Model().GetProjectPath().str(), point->id);
        std::filesystem::create_directories(std::filesystem::path(sys::wide_to_utf8(file)).parent_path());
        ASSERT_TRUE(k7700::NotesWriter().Write(file, {first, other, second}));
    }

    // ---- CSV of the spectrum: refused names are asked again.
    SelectGraph(0);
    uitest::DialogScript csv;
    Enter(csv, L".hidden");
    Answer(csv);
    Enter(csv, L"a:b");
    Answer(csv);
    Enter(csv, L"Spectrum one");
    Choose(3, ScreenModulAnalyser::kMeasExportCsv, csv);
    ASSERT_EQ(prompts_.size(), 3u);
    EXPECT_EQ(prompts_[0], lang::Messages::EnterCsvName());
    // The offer: type, graph number and the record's time to the millisecond.
    const std::wstring stem = TypeText(spectrum) + L"_1_";
    ASSERT_EQ(offered_[0].substr(0, stem.size()), stem);
    EXPECT_EQ(offered_[0].size(), stem.size() + 23) << sys::wide_to_utf8(offered_[0]);
    ASSERT_EQ(shown_.size(), 2u);
    for (const std::wstring& box : shown_)
        EXPECT_EQ(box, lang::Messages::InvalidName() + L"|");
    EXPECT_EQ(EntriesOf(Disc("csv")), std::vector<std::string>{"Spectrum one.csv"});
    ExpectCsvOfSpectrum(spectrum, Disc("csv") / "Spectrum one.csv", " Bearing hot since Monday Oil low");

    // ---- UFF of the time waveform: dataset 58 record by record.
    SelectGraph(1);
    prompts_.clear();
    offered_.clear();
    uitest::DialogScript uff;
    Enter(uff);
    Choose(3, ScreenModulAnalyser::kMeasExportUff, uff);
    ASSERT_EQ(prompts_.size(), 1u);
    EXPECT_EQ(prompts_[0], lang::Messages::EnterUffName());
    ASSERT_EQ(offered_[0].substr(0, TypeText(time).size() + 3), TypeText(time) + L"_2_");
    ASSERT_EQ(offered_[0].substr(offered_[0].size() - 4), L".uff");
    ExpectUffOfTime(time, Disc("uff") / sys::wide_to_utf8(offered_[0]));

    // ---- WAV of the time waveform: a full scale of 0 is refused and asked
    // again; a negative one is its size.
    prompts_.clear();
    offered_.clear();
    shown_.clear();
    uitest::DialogScript wav;
    Enter(wav);
    Enter(wav, L"0");
    Answer(wav);
    EnterNegatedOffer(wav, 1);
    Choose(3, ScreenModulAnalyser::kMeasExportWav, wav);
    ASSERT_EQ(prompts_.size(), 3u);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(prompts_[2], prompts_[1]);
    EXPECT_EQ(prompts_[0], lang::Messages::EnterWavName());
    EXPECT_EQ(prompts_[1].substr(0, lang::Messages::EnterWavFullscaleValue().size() + 2),
              lang::Messages::EnterWavFullscaleValue() + L" [");
    ASSERT_EQ(offered_[0].substr(offered_[0].size() - 4), L".wav");
    const double fullScale = std::stod(sys::wide_to_utf8(offered_[1]));
    {
        const std::vector<double> values = current_values(time);
        double largest = 0.0;
        for (double v : values)
            largest = std::max(largest, std::fabs(v));
        // The offered full scale is the signal's largest size (to 10
        // significant digits).
        EXPECT_NEAR(fullScale, largest, largest * 1e-9);
        const WavRead w = read_wav(kr7test::read_bytes(Disc("wav") / sys::wide_to_utf8(offered_[0])));
        EXPECT_EQ(w.tag, 0xFFFE);
        EXPECT_EQ(w.bits, 24);
        EXPECT_EQ(w.channels, 2); // the signal and its mark channel
        EXPECT_NEAR(w.rate, 1.0 / time.GetDeltaX(), 0.5);
        ASSERT_FALSE(w.scales.empty());
        EXPECT_DOUBLE_EQ(w.scales[0], fullScale);
        ASSERT_EQ(w.first.size(), values.size());
        const double perCount = fullScale / 8388607.0;
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(w.first[i] * perCount, values[i], perCount * 0.51) << "sample " << i;
    }
}

// "Export to csv (all)": one file per measured graph in a folder of the
// entered name, replacing a folder of that name; cancelled halfway, the
// target keeps what it held.
TEST_P(AnalyserExport, AllGraphsGoIntoOneFolderAndACancelLeavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(MeasuredSet());
    std::vector<k7700::DataBuffer*> graphs = Shown();
    xfs::create_directories(Disc("csv") / "Run");
    kr7test::write_bytes(Disc("csv") / "Run" / "old.txt", "old");

    // The folder of the name is the user's: asked about, and joined (its
    // own file stays) on Yes.
    uitest::DialogScript all;
    Enter(all, L"Run");
    all.when([] { return dynamic_cast<ProcessorsDlg*>(gui::current_modal_window()) != nullptr; })
        .then([this] { Screenshot("analyser_export_dialog"); });
    Answer(all);
    Choose(3, ScreenModulAnalyser::kMeasExportCsvAll, all);
    EXPECT_EQ(offered_[0], project_);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], L"Overwrite Run?|");
    const std::string prefix = sys::wide_to_utf8(InstrumentName()) + "_001_";
    EXPECT_EQ(
        EntriesOf(Disc("csv") / "Run"),
        (std::vector<std::string>{prefix + sys::wide_to_utf8(TypeText(*graphs[0])) + "_001.csv",
                                  prefix + sys::wide_to_utf8(TypeText(*graphs[1])) + "_002.csv", "old.txt"}));
    EXPECT_EQ(kr7test::read_bytes(Disc("csv") / "Run" / "old.txt"), "old");

    // Cancelled while the second file is being written: the first one is
    // done, the job waits for the second graph's buffer.
    const std::vector<std::string> before = EntriesOf(Disc("csv") / "Run");
    graphs[1]->GetLock().lock();
    bool locked = true;
    uitest::DialogScript cancel;
    Enter(cancel, L"Run");
    cancel
        .when([] {
            auto* d = dynamic_cast<ProcessorsDlg*>(gui::current_modal_window());
            return d != nullptr && d->Bar().text.str() == L"50%";
        })
        .key(VK_ESCAPE)
        .when([] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            return box != nullptr && box->MainText().str() == lang::Buttons::Cancel() + L"?";
        })
        .then([&] {
            graphs[1]->GetLock().unlock();
            locked = false;
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            for (const auto& [vk, bit] : box->KeyMap())
                if (bit == msgbtn::Yes)
                    uitest::DialogScript::press(vk);
        });
    // The entry is chosen as the menu's result would choose it.
    cancel.start();
    CString chosen;
    Page()->OnMenu3Item(0, ScreenModulAnalyser::kMeasExportCsvAll, chosen);
    EXPECT_TRUE(cancel.finished());
    if (locked)
        graphs[1]->GetLock().unlock();
    // Neither a new file nor a half-made folder: the earlier export stands.
    EXPECT_EQ(EntriesOf(Disc("csv")), std::vector<std::string>{"Run"});
    EXPECT_EQ(EntriesOf(Disc("csv") / "Run"), before);
}

// Names the user keeps under "csv": a folder where "Export to csv" puts a
// file, a link where "Export to csv (all)" puts a folder, and a link inside
// the user's folder of the entered name. None can be replaced: the box
// says "Item exists" with the path, and offers another name or the end.
// Nothing the user keeps changes, and a cancel is logged as such.
TEST_P(AnalyserExport, ANameTheUserKeepsIsNeverReplacedAndAnotherNameCanBeGiven)
{
    ASSERT_NO_FATAL_FAILURE(MeasuredSet());
    SelectGraph(0);
    const xfs::path csv = Disc("csv");
    const xfs::path outside = Disc("outside");
    kr7test::write_bytes((xfs::create_directories(csv / "Keep2.csv"), csv / "Keep2.csv" / "thesis.doc"),
                         "thesis");
    kr7test::write_bytes((xfs::create_directories(outside), outside / "mine.txt"), "mine");
    xfs::create_directory_symlink(outside, csv / "Linked");
    kr7test::write_bytes((xfs::create_directories(csv / "MyNotes"), csv / "MyNotes" / "thesis.doc"),
                         "thesis");
    const std::string prefix = sys::wide_to_utf8(InstrumentName()) + "_001_";
    xfs::create_symlink(outside / "mine.txt",
                        csv / "MyNotes" / (prefix + sys::wide_to_utf8(TypeText(*Shown()[0])) + "_001.csv"));
    auto tree = [&] {
        std::map<std::string, std::string> t;
        for (const auto& e : xfs::recursive_directory_iterator(Disc("")))
            t[e.path().lexically_relative(Disc("")).string()] =
                e.is_symlink()        ? "-> " + xfs::read_symlink(e.path()).string()
                : e.is_regular_file() ? kr7test::read_bytes(e.path())
                                      : "/";
        return t;
    };
    auto press = [](uint32_t answer) {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        for (const auto& [vk, bit] : box->KeyMap())
            if (bit == answer) {
                uitest::DialogScript::press(vk);
                return;
            }
        std::string keys;
        for (const auto& [vk, bit] : box->KeyMap())
            keys += std::to_string(vk) + "=" + std::to_string(bit) + " ";
        ADD_FAILURE() << "no key answers " << answer << ": " << keys;
        box->EndIfModal(static_cast<int>(msgbtn::Cancel));
    };
    auto isBox = [] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; };
    const struct {
        int entry;
        const wchar_t* name;
        std::string blocked;  // the path the box names
        const wchar_t* other; // the other name given; none: cancelled
    } cases[] = {
        {ScreenModulAnalyser::kMeasExportCsv, L"Keep2", "csv/Keep2.csv", L"Keep3.csv"},
        {ScreenModulAnalyser::kMeasExportCsvAll, L"Linked", "csv/Linked", nullptr},
        {ScreenModulAnalyser::kMeasExportCsvAll, L"MyNotes", "csv/MyNotes", L"Notes2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.name));
        shown_.clear();
        const auto before = tree();
        MainLogCapture log;
        uitest::DialogScript s;
        Enter(s, c.name);
        s.when(isBox).then([&] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            shown_.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            press(c.other != nullptr ? msgbtn::Rename : msgbtn::Cancel);
        });
        if (c.other != nullptr)
            Enter(s, c.other);
        Choose(3, c.entry, s);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0],
                  utils::InterfaceErrorText(9) + L"|" + sys::utf8_to_wide((Disc("") / c.blocked).string()));
        auto after = tree();
        if (c.other == nullptr) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(log.Count("Export cancelled: " + csv.string()), 1);
            continue;
        }
        // Everything of before stands as it was; the export took the other name.
        for (const auto& [rel, content] : before) {
            EXPECT_EQ(after[rel], content) << rel;
            after.erase(rel);
        }
        ASSERT_FALSE(after.empty());
        for (const auto& [rel, content] : after)
            EXPECT_EQ(rel.rfind("csv/" + sys::wide_to_utf8(c.other), 0), 0u) << rel;
    }
    EXPECT_EQ(kr7test::read_bytes(outside / "mine.txt"), "mine");
}

// A disc folder that takes nothing, and a disc that runs full: each is said
// and the folder is left as it was.
TEST_P(AnalyserExport, AReadOnlyOrFullDiscIsSaidAndKeepsNothing)
{
    ASSERT_NO_FATAL_FAILURE(MeasuredSet());
    SelectGraph(0);
    {
        xfs::create_directories(Disc("csv"));
        ImmutableFolder locked(Disc("csv"));
        if (!locked.ok())
            GTEST_SKIP() << "folders cannot be made read-only here";
        uitest::DialogScript s;
        Enter(s, L"Locked");
        Answer(s);
        Choose(3, ScreenModulAnalyser::kMeasExportCsv, s);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_NE(shown_[0].find(sys::utf8_to_wide(Disc("csv").string())), std::wstring::npos)
            << sys::wide_to_utf8(shown_[0]);
    }
    EXPECT_TRUE(EntriesOf(Disc("csv")).empty());

    shown_.clear();
    xfs::create_directories(Disc("small"));
    SmallVolume volume(Disc("small"), "4k");
    if (!volume.ok())
        GTEST_SKIP() << "no volume can be mounted here";
    // One byte takes the volume's one page: no file finds room after it.
    kr7test::write_bytes(Disc("small") / "filler", "x");
    setenv("KR7_DATA_DISC", Disc("small").c_str(), 1);
    uitest::DialogScript full;
    Enter(full, L"Full");
    Answer(full);
    Choose(3, ScreenModulAnalyser::kMeasExportCsv, full);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), lang::Messages::ErrExportCsv());
    EXPECT_EQ(EntriesOf(Disc("small")), (std::vector<std::string>{"csv", "filler"}));
    EXPECT_TRUE(EntriesOf(Disc("small") / "csv").empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserExport, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

// A desktop without a data disc (none configured, none mounted): the
// exports go to the work folder's data folder, which is its data volume.
class AnalyserExportWithoutDisc : public AnalyserExport
{
  protected:
    void SetUp() override
    {
        AnalyserExport::SetUp();
        unsetenv("KR7_DATA_DISC");
        data_disc_settings().discConfigured = false;
        xfs::create_directories(machine_.path() / "by-label");
        kr7test::write_bytes(machine_.path() / "mountinfo", "");
        k7700::VolumeSources none;
        none.mountInfo = (machine_.path() / "mountinfo").wstring();
        none.byLabel = (machine_.path() / "by-label").wstring();
        k7700::set_volume_sources(none);
    }
    void TearDown() override
    {
        k7700::set_volume_sources(k7700::VolumeSources{});
        data_disc_settings().discConfigured = true;
        AnalyserExport::TearDown();
    }
    static xfs::path DataFolder(const std::string& folder)
    {
        return xfs::path(sys::wide_to_utf8(k7700::app_paths().data_dir)) / folder;
    }
    kr7test::TempDir machine_;
};

// The CSV and UFF files land in the data folder holding what was measured,
// and a picture of the page beside them; a folder there that takes nothing
// is said in a box with its cause and in the main log, and the export
// leaves nothing behind.
TEST_P(AnalyserExportWithoutDisc, ExportsGoToTheWorkFoldersDataVolume)
{
    ASSERT_FALSE(UseFlashDisc());
    ASSERT_NO_FATAL_FAILURE(MeasuredSet());
    const std::vector<k7700::DataBuffer*> graphs = Shown();

    SelectGraph(0);
    uitest::DialogScript csv;
    Enter(csv, L"Spectrum one");
    Choose(3, ScreenModulAnalyser::kMeasExportCsv, csv);
    EXPECT_TRUE(shown_.empty()) << sys::wide_to_utf8(shown_.empty() ? std::wstring() : shown_[0]);
    ASSERT_EQ(EntriesOf(DataFolder("csv")), std::vector<std::string>{"Spectrum one.csv"});
    ExpectCsvOfSpectrum(*graphs[0], DataFolder("csv") / "Spectrum one.csv", "");

    SelectGraph(1);
    offered_.clear();
    uitest::DialogScript uff;
    Enter(uff);
    Choose(3, ScreenModulAnalyser::kMeasExportUff, uff);
    ASSERT_EQ(offered_.size(), 1u);
    ASSERT_EQ(EntriesOf(DataFolder("uff")), std::vector<std::string>{sys::wide_to_utf8(offered_[0])});
    ExpectUffOfTime(*graphs[1], DataFolder("uff") / sys::wide_to_utf8(offered_[0]));

    // A picture of the page (the Global menu's entry) under the offered
    // name, through the picture saving the program installs at start-up.
    const std::wstring uffName = offered_[0];
    offered_.clear();
    uitest::DialogScript picture;
    Enter(picture);
    picture.start();
    CString chosen;
    Page()->OnMenu4Item(0, 23, chosen);
    EXPECT_TRUE(picture.finished());
    ASSERT_EQ(offered_.size(), 1u);
    EXPECT_EQ(offered_[0].substr(0, 4), L"IMG_");
    EXPECT_TRUE(xfs::is_regular_file(DataFolder("images") / (sys::wide_to_utf8(offered_[0]) + ".png")));
    EXPECT_EQ(log_.Count("Export failed: "), 0);
    EXPECT_TRUE(shown_.empty());

    ImmutableFolder locked(DataFolder("uff"));
    if (!locked.ok())
        GTEST_SKIP() << "folders cannot be made read-only here";
    uitest::DialogScript refused;
    Enter(refused, L"Locked.uff");
    Answer(refused);
    Choose(3, ScreenModulAnalyser::kMeasExportUff, refused);
    ASSERT_EQ(shown_.size(), 1u);
    const std::wstring box = shown_[0];
    EXPECT_EQ(box.substr(0, box.find(L'|')), utils::InterfaceErrorText(14));
    EXPECT_NE(box.find(sys::utf8_to_wide(DataFolder("uff").string())), std::wstring::npos)
        << sys::wide_to_utf8(box);
    EXPECT_EQ(log_.Count("Export failed: " + sys::wide_to_utf8(utils::InterfaceErrorText(14)) + ": " +
                         DataFolder("uff").string()),
              1);
    EXPECT_EQ(EntriesOf(DataFolder("uff")), std::vector<std::string>{sys::wide_to_utf8(uffName)});
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserExportWithoutDisc, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
