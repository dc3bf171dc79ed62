#pragma once
// The version that an update file carries in its name: after the first
// underscore, the first run of digits, two digits per number ("_028410"
// stands for 2, 84, 10).

#include <string>
#include <vector>

// The version numbers of an update file name; empty without an underscore
// or without a digit after it.
std::vector<int> ParseUpdateVersion(const std::wstring& name);

// Appends one number per group of `n` digits; a last, shorter group is kept.
void SplitDigitGroups(const std::wstring& digits, int n, std::vector<int>& out);
