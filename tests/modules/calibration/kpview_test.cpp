/*
 * Checks the texts built from paired measurement lists: eight value rows and a panel from
 * MakeKpWndTexts, and one CSV-like line from KpReportLine. Both take the results and a view
 * number; view 1 lists the values of b, view 0 those of a. The cases go through With, which fills
 * just the two lists and leaves everything else at its default.
 */
#include "modules/calibration/kpview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

KpResults With(std::vector<double> a, std::vector<double> b)
{
    KpResults r;
    r.a = std::move(a);
    r.b = std::move(b);
    return r;
}

TEST(KpWndTexts, RowsFollowTheMediansAndTheirSpreads)
{
    struct Case {
        const char* name;
        KpResults results;
        int32_t view;
        std::array<std::wstring, 8> rows;
        std::wstring panel;
    };
    std::vector<double> fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen.push_back(i);
    // The spread is the median distance from the median: {1, 2} gives 1.5 and 0.5, then 0.5 / 1.5
    // as 33.333333 percent. A median of 0 gives 0 percent, and a single value shows "-".
    const Case cases[] = {
        {"nothing measured", KpResults{}, 0, {L"", L"", L"", L"", L"", L"", L"", L""}, L""},
        {"one measurement",
         With({2.5}, {100}),
         0,
         {L"1", L"-", L"100.000000", L"-", L"-", L"2.500000", L"-", L"-"},
         L"2.500000; "},
        {"median 0 with a spread",
         With({-1, 0, 1}, {10, 10, 10}),
         0,
         {L"3", L"-", L"10.000000", L"-", L"-", L"0.000000", L"1.000000", L"0.000000"},
         L"-1.000000; 0.000000; 1.000000; "},
        {"frequencies shown",
         With({1, 2}, {99, 101}),
         1,
         {L"2", L"-", L"100.000000", L"1.000000", L"1.000000", L"1.500000", L"0.500000", L"33.333333"},
         L"99.000000; 101.000000; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KpWndTexts texts = MakeKpWndTexts(c.results, c.view);
        EXPECT_EQ(texts.values, c.rows);
        EXPECT_EQ(texts.panel, c.panel);
    }
    // Fifteen measurements: the panel lists the last ten.
    const KpWndTexts texts = MakeKpWndTexts(With(fifteen, fifteen), 0);
    EXPECT_EQ(texts.panel.rfind(L"6.000000; ", 0), 0u) << texts.panel;
    // Of the values 6 to 15, four have one digit before the point, so the panel holds 10 * 11 - 4
    // = 106 characters.
    EXPECT_EQ(texts.panel.size(), 10 * std::wstring(L"10.000000; ").size() - 4);
}

TEST(KpReportLine, FrequenciesOnlyInFrequencyViewElseMedianThenAmplitudes)
{
    const KpResults r = With({1.5, 2.25, 1e-7}, {100, 102, 99, 101});
    EXPECT_EQ(KpReportLine(r, 1), "100;102;99;101;\r\n");
    EXPECT_EQ(KpReportLine(r, 0), "100.5;1.5;2.25;1e-07;\r\n");
    EXPECT_EQ(KpReportLine(KpResults{}, 0), "0;\r\n");
}

} // namespace
