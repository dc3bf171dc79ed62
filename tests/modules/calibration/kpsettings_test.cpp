/*
 * Checks how calibration settings are stored and changed, as a sectioned configuration file and as
 * comma-separated text. Both forms carry key=value pairs; the file splits them over sections,
 * while the text spells out full keys such as meas.board.channel. Reading works on top of existing
 * settings, so a field stays as it was unless its key is recognised and its value accepted. Parsed
 * text also renews the stamp, by which CopyIfNewer decides whether a copy is out of date.
 */
#include "modules/calibration/kpsettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"

namespace
{

// Converted to std::wstring so that whole lists can be compared in one expectation.
std::vector<std::wstring> Lines(const std::vector<CString>& lines)
{
    std::vector<std::wstring> out;
    for (const CString& line : lines)
        out.emplace_back(line.str());
    return out;
}

TEST(KpSettingsTest, DefaultFileHoldsTheThirtyLines)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "calib.cfg").wstring();
    ASSERT_TRUE(WriteKpConfigFile(path, KpConnection(), KpSettings()));
    // Compared byte by byte, so key order, section names, CRLF line ends and number format are all
    // fixed. Flags are written as 0 or 1, and an empty text still gets its line.
    EXPECT_EQ(kr7test::read_bytes(dir / "calib.cfg"),
              "[connection]\r\ndescriptor=USB Serial Converter\r\nbaud=115200\r\n"
              "[device]\r\nsensor.file=\r\nsensor.sensitivity=1\r\nsensor.unit=mV\r\n"
              "board.fsc=32768\r\nboard.channel=0\r\nboard.icp=0\r\nboard.turnOffHipass=0\r\n"
              "filters.useDcCanceler=0\r\nfilters.useFir=0\r\nfilters.hp=0\r\nfilters.lp=0\r\n"
              "filters.useEnvelope=0\r\nproc.settlingLen=65536\r\nproc.measLen=32768\r\nproc.measCnt=5\r\n"
              "proc.useSettlingHann=0\r\nproc.viewPeriods=4\r\n"
              "[output]\r\nvalue=0\r\nunit=mV\r\ntolerance=10\r\nmaxDvt=0.1\r\n"
              "[kr7]\r\nview=0\r\nexportCsv=0\r\ncsvPath=\r\n");
}

TEST(KpSettingsTest, FileRoundTripKeepsEveryField)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "calib.cfg").wstring();
    KpConnection connection;
    connection.descriptor = "Station A";
    connection.baud = 9600;
    KpSettings written;
    // Every value differs from its default, so a field that is not written or not read back shows
    // up. The brace lists fill members by position; reordering a struct changes what they mean.
    written.meas.sensor = {L"ref.csv", 100.2345678, L"g"};
    written.meas.board = {65536, 3, true, true};
    written.meas.filters = {true, true, 2.5, 1000, true};
    // The fourth value is 2 to show that useSettlingHann is kept as a number and not reduced to a
    // flag.
    written.meas.proc = {1024, 4096, 1, 2, 7};
    written.view = {1, true, L"/data/r\u00e9port.csv"};
    written.output = {9.81, L"mm/s", 5, 0.5};
    ASSERT_TRUE(WriteKpConfigFile(path, connection, written));

    KpConnection readConnection;
    KpSettings read;
    ReadKpConfigFile(path, readConnection, read);
    EXPECT_EQ(readConnection.descriptor, "Station A");
    EXPECT_EQ(readConnection.baud, 9600u);
    EXPECT_EQ(read.meas.sensor.file, L"ref.csv");
    EXPECT_DOUBLE_EQ(read.meas.sensor.sensitivity, 100.235); // six significant digits
    EXPECT_EQ(read.meas.sensor.unit, L"g");
    EXPECT_EQ(read.meas.board, written.meas.board);
    EXPECT_TRUE(read.meas.filters.useDcCanceler && read.meas.filters.useFir && read.meas.filters.useEnvelope);
    EXPECT_DOUBLE_EQ(read.meas.filters.hp, 2.5);
    EXPECT_DOUBLE_EQ(read.meas.filters.lp, 1000);
    EXPECT_EQ(read.meas.proc.settlingLen, 1024);
    EXPECT_EQ(read.meas.proc.measLen, 4096u);
    EXPECT_EQ(read.meas.proc.measCnt, 1u);
    EXPECT_EQ(read.meas.proc.useSettlingHann, 2);
    EXPECT_EQ(read.meas.proc.viewPeriods, 7u);
    EXPECT_EQ(read.view.view, 1);
    EXPECT_TRUE(read.view.exportCsv);
    // The accented letter must survive the conversion to the file's bytes and back.
    EXPECT_EQ(read.view.csvPath, L"/data/r\u00e9port.csv");
    EXPECT_DOUBLE_EQ(read.output.value, 9.81);
    EXPECT_EQ(read.output.unit, L"mm/s");
    EXPECT_DOUBLE_EQ(read.output.tolerance, 5);
    EXPECT_DOUBLE_EQ(read.output.maxDvt, 0.5);
}

TEST(KpSettingsTest, SectionsAndMissingPiecesLeaveFieldsAlone)
{
    kr7test::TempDir dir;
    // "[device] " (with a blank) is no header: its lines belong to [output],
    // where their keys mean nothing.
    kr7test::write_bytes(dir / "calib.cfg", "[output]\nunit=\nvalue\ntolerance=\n[device] \nboard.fsc=8000\n"
                                            "[kr7]\nview=x\ncsvPath=\n[other]\nview=1\n");
    KpConnection connection;
    KpSettings settings;
    // Set beforehand, since an empty default could not show that "csvPath=" clears the text.
    settings.view.csvPath = L"old.csv";
    ReadKpConfigFile((dir / "calib.cfg").wstring(), connection, settings);
    EXPECT_EQ(settings.output.unit, L"");         // text emptied
    EXPECT_DOUBLE_EQ(settings.output.value, 0.0); // number unchanged
    EXPECT_DOUBLE_EQ(settings.output.tolerance, 10.0);
    EXPECT_EQ(settings.meas.board.fsc, 32768);
    // "view=x" is no number, and "view=1" stands under an unknown section. It would arrive here if
    // such a header did not end [kr7].
    EXPECT_EQ(settings.view.view, 0);
    EXPECT_EQ(settings.view.csvPath, L"");
    EXPECT_EQ(connection.baud, 115200u);

    // A missing file changes nothing.
    KpSettings untouched;
    untouched.output.unit = L"g";
    ReadKpConfigFile((dir / "none.cfg").wstring(), connection, untouched);
    EXPECT_EQ(untouched.output.unit, L"g");
}

TEST(KpSettingsTest, ValueTextsFollowTheirTypes)
{
    struct Case {
        std::string text;
        int channel;
        bool icp;
        int32_t fsc;
        uint32_t measLen;
        double hp;
    };
    const KpSettings defaults;
    // The channel keeps only its low byte: 300 - 256 = 44. Only "1" switches a flag on. Numbers
    // may have leading blanks and trailing text, so "  8000Hz" gives 8000 and "3=4" gives 3.
    // Values out of range, a minus sign for an unsigned field, and nan leave the default in place;
    // -1 must not wrap round to a huge length. Of repeated keys the last wins, and empty pieces
    // between commas are skipped.
    const Case cases[] = {
        {"meas.board.channel=300", 44, false, 32768, 32768, 0},
        {"meas.board.icp=true", 0, false, 32768, 32768, 0},
        {"meas.board.icp=1", 0, true, 32768, 32768, 0},
        {"meas.board.icp=2", 0, false, 32768, 32768, 0},
        {"meas.board.fsc=  8000Hz", 0, false, 8000, 32768, 0},
        {"meas.board.fsc = 8000", 0, false, 32768, 32768, 0}, // key with a blank
        {"meas.board.fsc=99999999999", 0, false, 32768, 32768, 0},
        {"meas.proc.measLen=-1", 0, false, 32768, 32768, 0},
        {"meas.proc.measLen=1024,meas.proc.measLen=2048", 0, false, 32768, 2048, 0},
        {"meas.filters.hp=1.5e1", 0, false, 32768, 32768, 15},
        {"meas.filters.hp=nan", 0, false, 32768, 32768, 0},
        {"meas.filters.hp=1e999", 0, false, 32768, 32768, 0},
        {",,meas.filters.hp=3=4,,", 0, false, 32768, 32768, 3},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so the columns a text does not touch must show the
        // defaults.
        KpSettings s;
        ParseKpSettingsText(s, c.text);
        EXPECT_EQ(s.meas.board.channel, c.channel) << c.text;
        EXPECT_EQ(s.meas.board.icp, c.icp) << c.text;
        EXPECT_EQ(s.meas.board.fsc, c.fsc) << c.text;
        EXPECT_EQ(s.meas.proc.measLen, c.measLen) << c.text;
        EXPECT_DOUBLE_EQ(s.meas.filters.hp, c.hp) << c.text;
    }
}

TEST(KpSettingsTest, SettingsTextKeepsOtherKeysAndRenewsTheStamp)
{
    sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 5000);
    // Declared after the clock and therefore destroyed before it, so the guard never outlives the
    // clock it refers to.
    sys::ScopedClock guard(clock);
    KpSettings s;
    ParseKpSettingsText(s, "meas.board.channel=1,meas.board.icp=1,output.unit=mm/s,kr7.view=1");
    EXPECT_EQ(s.meas.board.channel, 1);
    EXPECT_TRUE(s.meas.board.icp);
    EXPECT_EQ(s.output.unit, L"mm/s");
    EXPECT_EQ(s.view.view, 1);
    const int32_t first = s.stamp;
    // Even a text without any pair counts as a change: the fields stay, but the stamp moves on.
    ParseKpSettingsText(s, "");
    EXPECT_EQ(s.output.unit, L"mm/s");
    // The clock stood still, yet the second change has a stamp of its own.
    EXPECT_NE(s.stamp, first);

    KpSettings copy;
    EXPECT_TRUE(KpSettings::CopyIfNewer(s, copy));
    EXPECT_EQ(copy.output.unit, L"mm/s");
    // Editing a field does not touch the stamp. The copy took over the stamp of s, so the second
    // call finds nothing newer and must leave this edit alone.
    copy.output.unit = L"g";
    EXPECT_FALSE(KpSettings::CopyIfNewer(s, copy));
    EXPECT_EQ(copy.output.unit, L"g");
}

TEST(KpSettingsTest, WritersPrefixTheirKeys)
{
    std::vector<CString> lines;
    KpOutput output;
    output.value = 100.2345678;
    // The prefix and a dot go before each key, and the separator is passed in by the caller.
    WriteKpOutput(lines, L"output", L"=", output);
    EXPECT_EQ(Lines(lines), (std::vector<std::wstring>{L"output.value=100.235", L"output.unit=mV",
                                                       L"output.tolerance=10", L"output.maxDvt=0.1"}));
    KpSettings read;
    // Feeding the written lines straight to the reader makes both sides agree on the key names.
    // The value returns as 100.235 because the writer keeps six significant digits.
    ReadKpSettings(MakeKpKeyMap(lines), std::wstring(), read);
    EXPECT_DOUBLE_EQ(read.output.value, 100.235);
}

} // namespace
