/*
 * Turns a set of measurement results into text, once for the results window and once for a report
 * line. In both, view 1 picks the list b and any other view the list a; in the window this choice
 * affects only the panel, not the value rows. Nothing is kept between calls, so they can come in
 * any order.
 */
#include "modules/calibration/kpview.h"

#include <algorithm>
#include <sstream>

#include "platform/sys/cstring.h"

namespace
{

std::wstring Number(double value)
{
    CString text;
    text.Format(L"%.6f", value);
    return text.GetString();
}

// Value, deviation and percent rows from `first` on; a deviation of 0
// shows "-" in its row and in its percent row.
void Quantity(const std::vector<double>& list, std::array<std::wstring, 8>& rows, size_t first)
{
    const double median = KpMedian(list);
    const double deviation = KpMaxDeviation(median, list);
    rows[first] = Number(median);
    rows[first + 1] = deviation == 0.0 ? L"-" : Number(deviation);
    rows[first + 2] = deviation == 0.0 ? L"-" : Number(KpPercentOf(median, deviation));
}

} // namespace

KpWndTexts MakeKpWndTexts(const KpResults& results, int32_t view)
{
    KpWndTexts texts;
    // Nothing measured yet: every value and the panel stay empty.
    if (results.a.empty())
        return texts;
    texts.values[0] = std::to_wstring(results.a.size());
    texts.values[1] = L"-";
    // Each call fills three rows from its start index: b takes 2 to 4, a takes 5 to 7, the last of
    // the eight.
    Quantity(results.b, texts.values, 2);
    Quantity(results.a, texts.values, 5);
    const std::vector<double>& list = view == 1 ? results.b : results.a;
    // With 13 values this gives 3, so indices 3 to 12 are shown. The size is tested first because
    // the subtraction is unsigned and would wrap for a shorter list.
    const size_t from = list.size() > 10 ? list.size() - 10 : 0;
    for (size_t i = from; i < list.size(); ++i) {
        CString item;
        item.Format(L"%.6f; ", list[i]);
        texts.panel += item.GetString();
    }
    return texts;
}

std::string KpReportLine(const KpResults& results, int32_t view)
{
    std::ostringstream line;
    // Keeps "." as the decimal point and digits ungrouped, whatever the global locale is.
    line.imbue(std::locale::classic());
    if (view == 1) {
        for (double f : results.b)
            line << f << ';';
    } else {
        line << KpMedian(results.b) << ';';
        for (double a : results.a)
            line << a << ';';
    }
    line << "\r\n";
    return line.str();
}
