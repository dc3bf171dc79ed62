/*
 * Formats doubles with std::to_chars; 32 characters amply hold six significant digits.
 */
#include "files/csvtext.h"

#include <charconv>

std::string csv_number(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}
