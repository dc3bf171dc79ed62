#pragma once
// What the analyser page needs around the CSV, UFF and WAV writers when it
// exports measured data to the data disc: the default file names built from
// a graph's data type, number and record time, the channel text of a
// measurement and the notes of a day. The exports are staged by
// k7700::ExportStage (core/fs/exportstage.h).

#include <cstdint>
#include <string>

#include "platform/sys/wintime.h"

namespace k7700
{
struct DataCellTypeParam;
}

// "<type>_<n>_<yyyy_mm_dd_hh_mm_ss_mmm>": the type text loses the
// characters a file name cannot hold (/ \ | ? * < > : ").
std::wstring TimedTypeName(const std::wstring& typeText, int number, const sys::FILETIME& time);
// "<type>_<nnn>": the type text loses the same characters and every ".".
std::wstring IndexedTypeName(const std::wstring& typeText, int number);
// The measurement's channels as three-digit numbers (counted from 1), a
// second channel joined by "and": "001", "001and002".
std::wstring MeasChannelText(const k7700::DataCellTypeParam& type);
