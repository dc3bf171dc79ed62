#pragma once
// Dates, clock times, durations, time-axis labels and the time stamps of
// file names. Dates and clock times follow the "date format" setting
// (1 year/month/day, 2 month/day/year with a 12-hour clock and "a.m."/"p.m.",
// any other value day.month.year); file-name stamps never depend on settings
// or language.
//
// A FILETIME is broken down as it is, without a change of time zone; one
// that cannot be broken down gives the no-value text. A null time pointer gives
// MissingValueText. Returning and into forms as in text/numberformat.h.

#include <cstdint>

#include "core/base/datatype.h"
#include "core/base/filetimes.h"
#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"

// Dates: a year from 0 to 99 is taken as 2000 + year.
CString DateText(int32_t year, int32_t month, int32_t day);
void DateText(CString& out, int32_t year, int32_t month, int32_t day);
CString FileTimeDateText(const sys::FILETIME* time);
void FileTimeDateText(CString& out, const sys::FILETIME* time);
CString SystemTimeDateText(const sys::SYSTEMTIME* time);
void SystemTimeDateText(CString& out, const sys::SYSTEMTIME* time);

// Clock times: "%02d:%02d:%02d" and its shorter and longer forms, followed
// directly by "a.m." or "p.m." on the 12-hour clock (00:30 is 12:30a.m.,
// 13:00 is 01:00p.m.).
CString TimeText(int32_t hour, int32_t minute, int32_t second);
void TimeText(CString& out, int32_t hour, int32_t minute, int32_t second);
CString HourText(int32_t hour);
void HourText(CString& out, int32_t hour);
CString HourMinuteText(int32_t hour, int32_t minute);
void HourMinuteText(CString& out, int32_t hour, int32_t minute);
CString TimeMsText(int32_t hour, int32_t minute, int32_t second, int32_t millisecond);
void TimeMsText(CString& out, int32_t hour, int32_t minute, int32_t second, int32_t millisecond);
CString FileTimeTimeText(const sys::FILETIME* time);
void FileTimeTimeText(CString& out, const sys::FILETIME* time);
CString SystemTimeTimeText(const sys::SYSTEMTIME* time);
void SystemTimeTimeText(CString& out, const sys::SYSTEMTIME* time);

// Date and clock time joined by one blank.
CString DateTimeText(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
void DateTimeText(CString& out, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                  int32_t second);
CString FileTimeToText(const sys::FILETIME* time);
void FileTimeToText(CString& out, const sys::FILETIME* time);
CString DateTimeText(const sys::SYSTEMTIME* time);
void DateTimeText(CString& out, const sys::SYSTEMTIME* time);
CString DateTimeText(const k7700::DateTime* time);
void DateTimeText(CString& out, const k7700::DateTime* time);

// "p.m." for 1, "a.m." for any other value.
CString AmPmText(const int32_t* value);
void AmPmText(CString& out, const int32_t* value);
// The pattern of a date format value from the language texts: 0 dd.mm.yyyy,
// 1 yyyy/mm/dd, 2 mm/dd/yyyy, any other UnknownValueText.
CString DateFormatPatternText(const int32_t* value);
void DateFormatPatternText(CString& out, const int32_t* value);

// The label of a tick of a real-time axis by level: 0 second.millisecond,
// 1 minute:second, 2 hour:minute, 3 day/hour, 4 day and month, 5 month and
// year, 6 year; any other level UnknownValueText.
CString TimeAxisLabelText(const sys::FILETIME* time, uint32_t level);
// Reads "y_m_d_h_m_s" or twelve such numbers and writes one date and time,
// or two as "%s (%s)"; any other text returns false and leaves out unchanged.
bool TimeStampRangeText(CString& out, const CString& text);

// Spans in 100-ns units: "%02d:%02d:%02d" (hours not wrapped), with
// ".%03d" milliseconds, or with the unit letters of the language (01h02m03s;
// leading zero fields left out).
CString DurationHmsText(const int64_t* span);
void DurationHmsText(CString& out, const int64_t* span);
CString DurationHmsMsText(const int64_t* span);
void DurationHmsMsText(CString& out, const int64_t* span);
CString DurationUnitsText(const int64_t* span);
void DurationUnitsText(CString& out, const int64_t* span);
CString DurationUnitsMsText(const int64_t* span);
void DurationUnitsMsText(CString& out, const int64_t* span);

// 0 below 1 s, 1 below a minute, 2 below an hour, 3 from an hour on.
int32_t DurationClass(double seconds);
// The label of a tick of a relative time axis, by the DurationClass of the
// visible range and of the tick step.
CString AxisDurationText(double seconds, int32_t rangeClass, int32_t stepClass);
void AxisDurationText(CString& out, double seconds, int32_t rangeClass, int32_t stepClass);
// "%02d:%02d" of hours and minutes when the seconds part is 0, else
// "%02d:%02d:%02d"; hours are not wrapped. A negative count gives the no-value text.
CString SecondsToClockText(int32_t seconds);
void SecondsToClockText(CString& out, int32_t seconds);
// The whole seconds of a clock text "h:m:s" (or "h:m", "h"). A text that is
// no clock time gives 0 and is reported: in `message` when given, and in the
// main log.
uint32_t DurationTextToSeconds(const CString& text, CString* message = nullptr);

// "%04d_%02d_%02d_%02d_%02d_%02d_%03d": sorts in time order as text.
CString FileTimeStampText(sys::FILETIME time);
void FileTimeStampText(CString& out, sys::FILETIME time);
// "%s_%03d" of a data type's name without . / \ | ? * < > : " and the number.
CString TypeFileName(const CString& typeName, int32_t number);
// "%s_%d_%s" of a data type's name without / \ | ? * < > : " (the full stop
// stays), the number and the file-name time stamp.
void TypeTimeFileName(const CString& typeName, int32_t number, sys::FILETIME time, CString& out);
// The same of a data type, named by DataTypeText (text/datatypetexts.h).
CString TypeFileName(k7700::DataType type, int32_t number);
void TypeTimeFileName(k7700::DataType type, int32_t number, sys::FILETIME time, CString& out);
// "%s_%hd_%02hd_%02hd_%02hd_%02hd_%02hd" of the prefix and the local time now.
void LocalTimeFileName(CString& out, const CString& prefix);
