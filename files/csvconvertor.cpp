/*
 * Turns measured buffers into semicolon-separated text, one job after another. Run sends a current
 * record straight to WriteRecord, while WriteStored takes the trend table or loads the stored
 * records one by one into a clone. WriteRecord picks the density, response or array form under the
 * buffer's lock. All text goes through Put into the single staged file out_, so the order is
 * OpenFile, writing, CheckStream, CommitFile. headed_ tells the writers whether a shared file
 * already has its heading. Errors travel as UtilsError up to Run, which drops the open file and
 * ends the export.
 */
#include "files/csvconvertor.h"

#include <algorithm>
#include <cstdio>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>

#include "core/base/lineends.h"
#include "core/base/sensor.h"
#include "core/base/stamptext.h"
#include "core/base/undef.h"
#include "core/base/units.h"
#include "core/fs/stagedfile.h"
#include "core/io/stream.h"
#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentname.h"
#include "engine/channelseries.h"
#include "files/datadisc.h"
#include "files/utilserror.h"
#include "graphs/axis/abscissanotes.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/frespdisplay.h"
#include "model/buffer/signalnode.h"
#include "model/celltype/celltypetexts.h"
#include "model/celltype/datacelltype.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"
#include "text/fixedformat.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/sensortexts.h"
#include "text/textencoding.h"
#include "text/unittexts.h"

namespace
{

constexpr unsigned kAnsiCodePage = 0;

std::string Ansi(const CString& text)
{
    return WideToMulti(text.GetString(), kAnsiCodePage);
}

// NAME[UNIT] in UTF-8; the brackets only with a unit text.
std::string NameUnit(const std::wstring& name, const std::wstring& unit)
{
    // The braces take the unit before the name, the reverse of this function's own parameters.
    std::ostringstream text;
    WriteBracketedText(text, {CString(unit.c_str()), CString(name.c_str())});
    return text.str();
}

// A record's time stamp as stored, without a change of time zone.
std::string TimeText(const sys::FILETIME& time)
{
    std::ostringstream text;
    WriteFileTime(text, time);
    return text.str();
}

// Six significant digits, zeros kept, small values with an exponent; "-"
// for no value.
std::string ValueText(double value)
{
    return Ansi(FormatNumber(value, 6, false, true, true, false));
}

// The shortest of fixed and exponential with six significant digits.
std::string PlainNumber(double value)
{
    // Trailing zeros are dropped: 2.5 stays "2.5" and 1234567 becomes "1.23457e+06". The longest
    // results, such as "-1.23457e-308", have 13 characters, well within the array.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// What the unit texts read of a view's unit: a frequency response is the
// ratio of its output unit to its input unit.
SignalUnitView UnitView(const k7700::SignalUnit& unit)
{
    SignalUnitView view;
    view.unit = unit.GetUnit();
    view.firstUnit = unit.GetInputUnit();
    view.secondUnit = unit.GetOutputUnit();
    // Without an input unit there is no ratio, so the output unit is cleared as well and the plain
    // unit stands alone.
    if (view.firstUnit.IsNone())
        view.secondUnit = k7700::units::None;
    view.valueType = unit.GetDetection();
    view.scaleKind = unit.GetScale();
    view.dbReference = unit.GetReference();
    return view;
}

// A failed step of a staged folder: the headline names the folder.
void ThrowFolderError(int code, const std::wstring& headline, const std::wstring& path)
{
    // Zero means success, so the results of the folder's Open and Commit can be passed in
    // directly.
    if (code == 0)
        return;
    CString text;
    text.Format(L"%s (%s)", headline.c_str(), path.c_str());
    CString detail;
    detail.Format(L"%s (%s)", utils::InterfaceErrorDefaultText(code).c_str(), path.c_str());
    throw utils::UtilsError(text.GetString(), detail.GetString(), *utils::MakeError(code));
}

bool ConvertToViewUnits()
{
    return GlobalSettings().csvInViewUnit;
}

} // namespace

CsvConvertor::CsvConvertor(bool currentOnly, std::string note)
    : currentOnly_(currentOnly), note_(std::move(note))
{
}

CsvConvertor::~CsvConvertor()
{
    // Run uses jobs_, note_ and out_, so it must have ended before these members are destroyed.
    WaitForEnd();
}

bool CsvConvertor::AddJob(k7700::DataBuffer* buffer, const std::wstring& basePath)
{
    // Only the pointer is kept, so the buffer must outlive the export. Run walks the list without
    // a lock; jobs therefore have to be added before it starts.
    jobs_.emplace_back(buffer, basePath);
    return true;
}

bool CsvConvertor::HasExportData(k7700::DataBuffer* buffer, bool currentOnly)
{
    if (buffer == nullptr)
        return false;
    std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
    if (currentOnly)
        return buffer->HasArray() && buffer->hasRecord != 0;
    // A trend buffer is judged by its entries alone; its record count plays no part.
    if (buffer->IsTrend())
        return buffer->GetTrendCount() != 0;
    return buffer->HasArray() && buffer->GetRecordCount() > 0;
}

void CsvConvertor::Run()
{
    SetTotal(jobs_.size());
    SetDone(0);
    try {
        for (size_t i = 0; i < jobs_.size() && KeepGoing(); ++i) {
            k7700::DataBuffer* buffer = jobs_[i].first;
            const std::wstring& basePath = jobs_[i].second;
            if (!HasExportData(buffer, currentOnly_) || basePath.empty())
                continue;
            if (currentOnly_) {
                OpenFile(basePath);
                WriteRecord(*buffer, true);
                CheckStream();
                CommitFile();
            } else {
                WriteStored(*buffer, basePath);
            }
            // Progress follows the job's position, not the number of files written. With the
            // second of three jobs skipped it goes from 1 to 3.
            SetDone(i + 1);
        }
    } catch (const utils::UtilsError& error) {
        // The unfinished file is dropped before the question is put, so it does not stay open
        // while the user decides.
        out_.Abandon();
        MainLog.LogFormat(0, L"Error while exporting csv");
        LogExportFailure(lang::Messages::ErrExportCsv(), error.GetText(L"\n"));
        Ask(lang::Messages::ErrExportCsv(), PROCESSOR_OK, error.GetText(L"\n"));
    }
    // A cancelled export leaves its unfinished file unnamed.
    out_.Abandon();
    sys::Sleep(500);
    Finish();
}

void CsvConvertor::OpenFile(const std::wstring& basePath)
{
    out_.Abandon();
    // A new file has no heading yet; the first record appended to it must write one.
    headed_ = false;
    const std::wstring path = basePath + L"." + GlobalSettings().csvExtension;
    if (!out_.Open(path) || !out_.Write("\xEF\xBB\xBF")) {
        CString text;
        text.Format(L"%s (%s)", utils::InterfaceErrorText(k7700::STREAM_OPEN_FAILURE).c_str(), path.c_str());
        CString detail;
        detail.Format(L"Error while opening file %s", path.c_str());
        throw utils::UtilsErrorWinError(text.GetString(), detail.GetString());
    }
}

void CsvConvertor::CommitFile()
{
    // Taken before Commit, so the error text can name the file whatever state Commit leaves out_
    // in.
    const std::wstring path = out_.Path();
    const int code = out_.Commit();
    if (code == 0)
        return;
    CString text;
    text.Format(L"%s (%s)", utils::InterfaceErrorText(code).c_str(), path.c_str());
    CString detail;
    detail.Format(L"Error while writing file %s", path.c_str());
    throw utils::UtilsErrorWinError(text.GetString(), detail.GetString());
}

void CsvConvertor::CheckStream()
{
    // Put does not look at the result of its writes, so a failure shows only here. Call this after
    // writing and before CommitFile, or a short file could get its final name.
    if (out_.GetError() != 0)
        throw utils::UtilsErrorWinError(std::wstring(), std::wstring());
}

void CsvConvertor::Put(const std::string& text)
{
    // Rows end in CR LF on disc.
    out_.Write(k7700::text_mode_line_ends(text));
}

void CsvConvertor::WriteStored(k7700::DataBuffer& buffer, const std::wstring& basePath)
{
    if (buffer.IsTrend()) {
        OpenFile(basePath);
        WriteTrend(buffer);
        CheckStream();
        CommitFile();
        return;
    }
    // Density records are free text without a common row layout, so they get a file each whatever
    // the setting says.
    const bool perRecord = GlobalSettings().csvTrendFiles || buffer.IsDensity();
    // Per-record files are written into a folder beside the base path,
    // which replaces the base path's folder when all records are written.
    k7700::StagedFolder folder;
    if (perRecord)
        ThrowFolderError(folder.Open(basePath), lang::Messages::ErrCreatDir(), basePath);
    else
        OpenFile(basePath);
    // Records are loaded into a clone, which leaves the current record of the caller's buffer as
    // it is. The unique_ptr owns the clone, and a null one counts as having no records.
    std::unique_ptr<k7700::DataBuffer> clone(buffer.CloneEmpty());
    const uint32_t count = clone ? clone->GetRecordCount() : 0;
    for (uint32_t i = 0; i < count && KeepGoing(); ++i) {
        // One record that cannot be loaded ends the whole export: the exception passes the commits
        // below and reaches Run.
        if (!clone->LoadRecord(i))
            throw utils::UtilsError(L"Data not loaded", L"Data not loaded");
        if (perRecord)
            OpenFile(folder.Path() + L"/" + FileTimeStampText(clone->currentHeader->time).GetString());
        // In a shared file the second argument is false, so the records follow each other as rows
        // under one heading.
        WriteRecord(*clone, perRecord);
        CheckStream();
        if (perRecord)
            CommitFile();
    }
    clone.reset();
    if (!KeepGoing())
        return; // the unfinished file and folder are dropped
    if (perRecord)
        ThrowFolderError(folder.Commit(), lang::Messages::ErrMoveFile(), basePath);
    else
        CommitFile();
}

void CsvConvertor::WriteTrend(k7700::DataBuffer& buffer)
{
    // Held for the whole table, so that the count, the time array and the series values belong
    // together.
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    const ChannelSeries series(buffer, ChannelSeries::Mode::Trend, ConvertToViewUnits());
    std::string text = "date / time;";
    // Every cell brings its own closing semicolon, so a row also ends in one: "date /
    // time;A[mm];B[V];".
    for (size_t s = 0; s < series.Count(); ++s)
        text += NameUnit(series.Name(s).GetString(), series.Unit(s).GetString()) + ";";
    Put(text + "\n");
    const int32_t count = buffer.GetTrendCount();
    const sys::FILETIME* times = buffer.GetTrendTimes();
    for (int32_t i = 0; i < count; ++i) {
        text.clear();
        if (times != nullptr)
            text += TimeText(times[i]) + ";";
        for (size_t s = 0; s < series.Count(); ++s)
            text += ValueText(series.ValueAt(s, i)) + ";";
        Put(text + "\n");
    }
}

void CsvConvertor::WriteRecord(k7700::DataBuffer& buffer, bool ownFile)
{
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    if (buffer.IsDensity()) {
        std::ostringstream text;
        // The classic locale keeps numbers free of digit grouping and gives them a decimal point,
        // whatever global locale is set.
        text.imbue(std::locale::classic());
        buffer.Describe(text);
        Put(text.str());
    } else if (buffer.IsFrequencyResponse()) {
        WriteResponse(buffer, ownFile);
    } else {
        WriteArray(buffer, ownFile);
    }
    headed_ = true;
}

void CsvConvertor::WriteHeaderLine(k7700::DataBuffer& buffer)
{
    // The buffer must have a current record, as its type and header are read from here on.
    const k7700::DataCellTypeParam& type = *buffer.currentType;
    const k7700::DataRecordHeader& header = *buffer.currentHeader;
    std::string text = "u:" + Ansi(InstrumentName()) + ";";
    text += "ch:" + Ansi(ChannelsText(type, L"%s", L",")) + ";";
    const uint32_t count = header.valueCount;
    if (count > 0)
        text += "n:" + std::to_string(count) + ";";
    // The step is written only when positive; an axis without a usable step simply has no "d:"
    // field.
    const double step = buffer.GetDeltaX();
    if (step > 0.0)
        text += "d:" + PlainNumber(step) + ";";
    if (const k7700::Unit* unit = type.GetUnit())
        text += "eu:" + ToUtf8(unit->ToString()) + ";";
    text += "t:" + TimeText(header.time) + ";";
    const double speed = header.speed;
    // Unlike the optional fields, "s:" is always present. A dash stands for an undefined speed and
    // also for a number whose source is 0.
    if (k7700::is_undef(speed) || header.speedSource == 0)
        text += "s:-;";
    else
        text += "s:" + PlainNumber(speed) + ";";
    if (buffer.currentSensors != nullptr && !buffer.currentSensors->sensors.empty()) {
        std::string sensors;
        for (const k7700::Sensor& sensor : buffer.currentSensors->sensors)
            sensors += (sensors.empty() ? "" : ", ") + ToUtf8(SensorDescription(sensor));
        text += "sensor: " + sensors + ";";
    }
    if (!note_.empty())
        text += "note: " + note_ + ";";
    Put(text + "\n");
}

// Writes one of two layouts. A file of its own has a row per point and a column per series; a
// shared file has a row per series and a column per point, so that further records can be appended
// below.
void CsvConvertor::WriteArray(k7700::DataBuffer& buffer, bool ownFile)
{
    const std::unique_ptr<AxeNotes> axis = CreateAxeNotes(buffer);
    const ChannelSeries series(buffer, ChannelSeries::Mode::Current, ConvertToViewUnits());
    const uint8_t* marks = buffer.GetFirstStatusArray();
    // Never past the record's values, whatever the axis offers.
    unsigned points = axis->count;
    // With 1601 axis points but 1600 values, 1600 points are written.
    if (buffer.HasValueCount())
        points = std::min<unsigned>(points, uint32_t{buffer.currentHeader->valueCount});
    const std::string axisName = NameUnit(axis->name.GetString(), axis->unit.GetString());

    std::string text;
    if (ownFile) {
        WriteHeaderLine(buffer);
        text = axisName + ";";
        for (size_t s = 0; s < series.Count(); ++s)
            text += NameUnit(series.Name(s).GetString(), series.Unit(s).GetString()) + ";";
        if (marks != nullptr)
            text += "tacho;";
        Put(text + "\n");
        for (unsigned j = 0; j < points; ++j) {
            // Points the axis rejects are left out. The shared layout applies the same test to its
            // heading, value and tacho rows, which keeps their columns in line.
            if (!axis->IsValidIndex(j))
                continue;
            text = Ansi(axis->TextAt(j)) + ";";
            for (size_t s = 0; s < series.Count(); ++s)
                text += ValueText(series.ValueAt(s, static_cast<int>(j))) + ";";
            // Only the lowest bit of the status byte counts: 3 gives "1", 2 gives "0".
            if (marks != nullptr)
                text += (marks[j] & 1) != 0 ? "1;" : "0;";
            Put(text + "\n");
        }
        return;
    }

    // The abscissa is written once, from the first record; the rows of later records stand under
    // those same columns.
    if (!headed_) {
        WriteHeaderLine(buffer);
        text = "date / time;" + axisName + ";";
        for (unsigned j = 0; j < points; ++j) {
            if (axis->IsValidIndex(j))
                text += Ansi(axis->TextAt(j)) + ";";
        }
        Put(text + "\n");
    }
    text = TimeText(buffer.currentHeader->time) + ";";
    for (size_t s = 0; s < series.Count(); ++s) {
        // Only the record's first row carries the time. The others start with an empty cell, so
        // their names stay in the second column.
        if (s > 0)
            text += ";";
        text += NameUnit(series.Name(s).GetString(), series.Unit(s).GetString()) + ";";
        for (unsigned j = 0; j < points; ++j) {
            if (axis->IsValidIndex(j))
                text += ValueText(series.ValueAt(s, static_cast<int>(j))) + ";";
        }
        text += "\n";
    }
    if (marks != nullptr) {
        // Without any series the tacho row is the first one and follows the time directly, so it
        // needs no empty cell.
        if (series.Count() > 0)
            text += ";";
        text += "tacho;";
        for (unsigned j = 0; j < points; ++j) {
            if (axis->IsValidIndex(j))
                text += (marks[j] & 1) != 0 ? "1;" : "0;";
        }
        text += "\n";
    }
    Put(text);
}

void CsvConvertor::WriteResponse(k7700::DataBuffer& buffer, bool ownFile)
{
    // The views take the program's display settings (units, phase range)
    // here, as the graph does: no graph need have shown the buffer before.
    buffer.ApplyDisplaySettings(k7700::fresp_display_settings(GlobalSettings()));
    std::vector<k7700::Signal*> views;
    if (ConvertToViewUnits())
        buffer.GetDisplaySignals(views);
    else
        buffer.GetSignals(views);
    if (views.empty())
        return;
    // These point at the views' own values, not at copies, so the views must not be updated again
    // before the rows are written.
    std::vector<const std::vector<double>*> values;
    for (k7700::Signal* view : views)
        values.push_back(&view->Update(0).FindValues(0));
    const k7700::SignalAbscissa& x = *views.front()->GetAbscissa();
    // The first view sets the number of points and the abscissa for all. A view with 800 values
    // beside a first one with 801 gets "-" in the last place, because valueAt supplies the
    // undefined value there.
    const size_t points = values.front()->size();
    const std::string axisName = NameUnit(x.name, x.unit.ToString());
    auto viewName = [](const k7700::Signal& view) {
        return NameUnit(view.GetName(), DbUnitText(UnitView(*view.GetUnit())).GetString());
    };
    auto valueAt = [](const std::vector<double>& v, size_t i) {
        return ValueText(i < v.size() ? v[i] : k7700::undef_value());
    };

    std::string text;
    // The two layouts match those of WriteArray, without a tacho column.
    if (ownFile) {
        WriteHeaderLine(buffer);
        text = axisName + ";";
        for (const k7700::Signal* view : views)
            text += viewName(*view) + ";";
        Put(text + "\n");
        for (size_t i = 0; i < points; ++i) {
            text = Ansi(FormatFixed4(x.X(i))) + ";";
            for (const std::vector<double>* v : values)
                text += valueAt(*v, i) + ";";
            Put(text + "\n");
        }
        return;
    }

    if (!headed_) {
        WriteHeaderLine(buffer);
        text = "date / time;" + axisName + ";";
        for (size_t i = 0; i < points; ++i)
            text += Ansi(FormatFixed4(x.X(i))) + ";";
        Put(text + "\n");
    }
    text = TimeText(buffer.currentHeader->time) + ";";
    for (size_t v = 0; v < views.size(); ++v) {
        // As in WriteArray, an empty cell stands in for the time on every row after the record's
        // first.
        if (v > 0)
            text += ";";
        text += viewName(*views[v]) + ";";
        for (size_t i = 0; i < points; ++i)
            text += valueAt(*values[v], i) + ";";
        text += "\n";
    }
    Put(text);
}
