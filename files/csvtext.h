#pragma once
// Pieces shared by the semicolon-separated text files the program writes.

#include <string>

// A number as a C++ stream writes a double by default: six significant
// digits, the shorter of fixed and exponential notation, trailing zeros
// dropped, always with a decimal point whatever the user's locale.
std::string csv_number(double value);
