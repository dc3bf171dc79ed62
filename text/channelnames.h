#pragma once
// Names and numbers of the instrument's inputs. An analog input is "AC" or
// "DC" and its number; with more than one measurement module the number
// carries the module's letter (AC B5). Numbers count on across modules
// (module offset + module) x 4 + channel + 1, binary inputs x 8, tacho inputs
// one per module; the "modul offset" setting shifts them all. Indices are
// 0-based, texts 1-based.
//
// Returning and into forms as in text/numberformat.h. The module and board
// counts and the offset come from the format settings (text/formatsettings.h).

#include <cstdint>

#include "platform/sys/cstring.h"

// The type that decides how a measurement's inputs are named: the inner type
// of a density (34) or min/max (35) measurement, else its own type.
int32_t EffectiveDataType(int32_t dataType, int32_t innerType);

// Channel c of module m: "AC1" on one module, "AC B5" on several.
CString ModulChannelName(int32_t channel, int32_t module);
void ModulChannelName(CString& out, int32_t channel, int32_t module);
// Without the label: "1" or "B5".
CString ModulChannelShortName(int32_t channel, int32_t module);
void ModulChannelShortName(CString& out, int32_t channel, int32_t module);
// DC names; the count tested is the module count when DC and tacho inputs
// are multiplexed, else the board count.
CString ModulDcChannelName(int32_t channel, int32_t module);
void ModulDcChannelName(CString& out, int32_t channel, int32_t module);
CString ModulDcChannelShortName(int32_t channel, int32_t module);
void ModulDcChannelShortName(CString& out, int32_t channel, int32_t module);
// Global channel g (module x 4 + channel): "AC 1" on one module (with a
// blank), "AC B6" on several.
CString ChannelName(int32_t channel);
void ChannelName(CString& out, int32_t channel);
CString DcChannelName(int32_t channel);
void DcChannelName(CString& out, int32_t channel);

// Bare numbers, zero-padded to `width` digits; a null channel gives
// MissingValueText.
CString ChannelNumberText(const uint8_t* channel, int32_t width);
void ChannelNumberText(CString& out, const uint8_t* channel, int32_t width);
CString DcChannelNumberText(const uint8_t* channel, int32_t width);
void DcChannelNumberText(CString& out, const uint8_t* channel, int32_t width);
CString BinaryInputNumberText(const uint8_t* channel, int32_t width);
void BinaryInputNumberText(CString& out, const uint8_t* channel, int32_t width);
// The tacho input of a module: offset + input + 1.
CString TachoChannelNumberText(const uint8_t* input, int32_t width);
void TachoChannelNumberText(CString& out, const uint8_t* input, int32_t width);
// The number text of the kind of input the data type measures (binary,
// speed, DC, AC in this order); MissingValueText for a type of none.
CString TypedChannelNumberText(const uint8_t* channel, int32_t dataType, int32_t width);
void TypedChannelNumberText(CString& out, const uint8_t* channel, int32_t dataType, int32_t width);
// The channel numbers of a measurement (first and, when it has one, second
// channel of its type parameters) joined by the separator: "01-02". No
// first channel gives an empty text.
CString MeasChannelsText(const uint8_t* first, const uint8_t* second, int32_t effectiveType, int32_t width,
                         const CString& separator);
void MeasChannelsText(CString& out, const uint8_t* first, const uint8_t* second, int32_t effectiveType,
                      int32_t width, const CString& separator);

// Common.off for a negative value, else ChannelNumberText with width 1; a
// null value gives MissingValueText.
CString ChannelOrOffText(const int32_t* value);
void ChannelOrOffText(CString& out, const int32_t* value);
// The letter 'A' + n.
CString LetterText(int32_t n);
void LetterText(CString& out, int32_t n);

// Captions of a measurement's channel rows by its effective type.
// `twoChannels` is the full-spectrum flag of a spectrum (4, 54) or the
// two-channel flag of an order spectrum (29); other types ignore it.
void FirstChannelCaption(CString& out, int32_t effectiveType, bool twoChannels);
void SecondChannelCaption(CString& out, int32_t effectiveType);
// Only a motor-current measurement (32) has a third row; for every other
// type the out text stays as it is.
void ThirdChannelCaption(CString& out, int32_t effectiveType);
