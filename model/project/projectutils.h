#pragma once
// Small free functions that the project and measurement code share: the
// check of a parameter list with every failure message collected, a user's
// text made fit for a file or folder name, an angle folded into one turn,
// and an unsigned integer read from a JSON value.

#include <cstdint>
#include <string>
#include <vector>

#include "model/param/param.h"
#include "platform/sys/cstring.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

// Checks each parameter's current value in list order. Without `messages`
// the first failure ends the check; with it every failing parameter appends
// its message and the check goes on. Only validation failures are caught.
bool CheckParams(const ParamList& params, std::vector<std::wstring>* messages = nullptr);

// Replaces each of / \ : * ? " < > | and each control character by "_"; the
// length never changes.
void MakeValidFileName(std::wstring& text);
void MakeValidFileName(CString& text);

// The angle in degrees folded into [0, 360); the no-value mark is returned
// as it is.
double NormaliseAngle(double degrees);

// The value as an unsigned 32-bit integer, or `fallback` when it holds none.
uint32_t ReadUnsigned(const Json::Value& value, uint32_t fallback);

} // namespace k7700
