/*
 * Checks how OnlineQueueCfg is filled from two files made of sections and keys. Load reads the
 * queue, regulator and server values and puts defaults back for absent keys; loadIds builds groups
 * of ids, each starting from the regulator settings loaded before and overriding some of them.
 * FindSettings then gives the settings of the group that holds an id, or the global ones. Load
 * therefore has to come before loadIds if groups are to inherit its values.
 */
#include "online/onlinecfg.h"

#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class OnlineCfgTest : public ::testing::Test
{
  protected:
    // Writing the same name again replaces the file, which lets one test load several versions of
    // it.
    std::wstring Write(const std::string& name, const std::string& text)
    {
        kr7test::write_bytes(dir_ / name, text);
        return (dir_ / name).wstring();
    }
    // UTF-16LE with the byte-order mark, the form the regulators file has.
    std::wstring WriteUtf16(const std::string& name, const std::string& ascii)
    {
        std::string bytes = "\xFF\xFE";
        // This works for ASCII only: each character becomes the low byte of a unit and the zero
        // after it the high byte.
        for (char c : ascii) {
            bytes += c;
            bytes += '\0';
        }
        return Write(name, bytes);
    }

    kr7test::TempDir dir_;
    // Several tests load this object more than once, so a value left over from an earlier load
    // would show.
    OnlineQueueCfg cfg_;
};

TEST_F(OnlineCfgTest, UseOnlineAndUseQueueNeedValuesAboveOne)
{
    struct Case {
        const char* queue;
        const char* opc;
        bool online;
        bool withQueue;
    };
    // A key counts as on from 2 upwards. The queue brings online use with it, as queue 3 with opc
    // 0 shows, while opc 2 with queue 1 gives online use without the queue.
    const Case cases[] = {
        {"1", "1", false, false}, {"2", "1", true, true}, {"1", "2", true, false},
        {"0", "0", false, false}, {"3", "0", true, true},
    };
    for (const Case& c : cases) {
        const std::wstring path =
            Write("online.cfg", std::string("[Queue]\nuse queue=") + c.queue + "\nuse opc=" + c.opc + "\n");
        cfg_.Load(path);
        EXPECT_EQ(cfg_.UseOnline(), c.online) << c.queue << "/" << c.opc;
        EXPECT_EQ(cfg_.UseQueue(), c.withQueue) << c.queue << "/" << c.opc;
    }
}

TEST_F(OnlineCfgTest, ValuesAreReadAsLeadingNumbersAndBadOnesKeepTheDefault)
{
    // A number is read as far as it goes: "12abc" gives 12, "0.75xyz" gives 0.75 and leading
    // blanks are skipped. Where no number is found, as in "abc" or an empty value, the default
    // stays, which is 10 for the memory packets and 86400 for the summary interval.
    const std::wstring path = Write("online.cfg", "[Queue]\n"
                                                  "memory packets=abc\n"
                                                  "file packets=12abc\n"
                                                  "optimal packet=  777\n"
                                                  "[Regulator]\n"
                                                  "adaptive=2\n"
                                                  "all readings=1\n"
                                                  "statics interval save=-60\n"
                                                  "n max rel=0.75xyz\n"
                                                  "rel=0.2,0.4\n"
                                                  "abs=\n"
                                                  "min interval [sec]=300\n"
                                                  "always save first after condtion=1\n"
                                                  "summary interval [sec]=\n");
    cfg_.Load(path);
    EXPECT_EQ(cfg_.memoryPackets, 10u);
    EXPECT_EQ(cfg_.filePackets, 12u);
    EXPECT_EQ(cfg_.optimalPacket, 777u);
    EXPECT_EQ(cfg_.reportingInterval, 86400u);
    EXPECT_TRUE(cfg_.regulator.adaptive); // 2 is no bool
    EXPECT_TRUE(cfg_.regulator.allReadings);
    EXPECT_EQ(cfg_.regulator.staticsIntervalSave, -60);
    EXPECT_DOUBLE_EQ(cfg_.regulator.nMaxRel, 0.75);
    EXPECT_EQ(cfg_.regulator.rel, L"0.2,0.4");
    EXPECT_EQ(cfg_.regulator.abs, L""); // a text is taken as it stands
    // The file sets "min interval [sec]", which fills minInterval and must leave min alone.
    EXPECT_EQ(cfg_.regulator.min, OnlineRegulatorSettings().min);
    EXPECT_EQ(cfg_.regulator.minInterval, 300);
    EXPECT_TRUE(cfg_.regulator.alwaysSaveFirstAfterCondition);
    EXPECT_EQ(cfg_.regulator.summaryInterval, 86400);

    // "0" switches the flag off; a load without the keys restores the defaults.
    cfg_.Load(Write("online.cfg", "[Regulator]\nadaptive=0\n"));
    EXPECT_FALSE(cfg_.regulator.adaptive);
    cfg_.Load(Write("online.cfg", "[Queue]\n"));
    EXPECT_EQ(cfg_.regulator, OnlineRegulatorSettings());
    // The first load had set these two to 12 and 777, so the defaults seen here prove that Load
    // resets what the new file does not name.
    EXPECT_EQ(cfg_.filePackets, 200u);
    EXPECT_EQ(cfg_.optimalPacket, 50000000u);
}

TEST_F(OnlineCfgTest, LongTextsAreCutAsTheReaderBufferCutsThem)
{
    // A buffer of 1024 characters holds 1023 besides its closing zero; the other 477 of the 1500
    // are dropped.
    const std::string longText(1500, '7');
    cfg_.Load(Write("online.cfg", "[Regulator]\nrel=" + longText + "\n"));
    EXPECT_EQ(cfg_.regulator.rel, std::wstring(1023, L'7'));
}

TEST_F(OnlineCfgTest, GroupsStartFromTheGlobalSettingsAndTheFirstGroupWins)
{
    MainLogCapture log;
    cfg_.Load(Write("online.cfg", "[Regulator]\nmin interval [sec]=30\nlog=2\n"));
    cfg_.loadIds(WriteUtf16("regulators_P.cfg", "[5, 6]\r\n"
                                                "log=7\r\n"
                                                "delay after min [sec]=60\r\n"
                                                "summary interval [sec]=10\r\n"
                                                "\r\n"
                                                "[6,,9]\r\n"
                                                "log=8\r\n"
                                                "[x]\r\n"
                                                "log=9\r\n"));

    ASSERT_EQ(cfg_.groups.size(), 3u); // the "[sec]" inside key names makes no group
    EXPECT_EQ(cfg_.groups[0].ids, (std::vector<int32_t>{5, 6}));
    // The empty piece between the two commas of "[6,,9]" is skipped and gives no id 0.
    EXPECT_EQ(cfg_.groups[1].ids, (std::vector<int32_t>{6, 9}));
    // A section name without a number, here "[x]", yields the id 0.
    EXPECT_EQ(cfg_.groups[2].ids, (std::vector<int32_t>{0}));

    struct Case {
        int32_t id;
        int32_t log;
        uint32_t delay;
    };
    // Id 6 stands in the first two groups and takes log 7 from the first. Id 0 belongs to "[x]",
    // and id 4 is in no group, so it gets the global log 2. The delay of 60 is set in the first
    // section only and stays 0 elsewhere, which shows that groups do not inherit from each other.
    const Case cases[] = {{5, 7, 60}, {6, 7, 60}, {9, 8, 0}, {0, 9, 0}, {4, 2, 0}};
    for (const Case& c : cases) {
        const OnlineRegulatorSettings& s = cfg_.FindSettings(c.id);
        EXPECT_EQ(s.log, c.log) << c.id;
        EXPECT_EQ(s.delayAfterMin, c.delay) << c.id;
        EXPECT_EQ(s.minInterval, 30) << c.id; // from online.cfg
    }
    // The message names the section that keeps the id and comes once, for the single duplicate.
    EXPECT_EQ(log.Count("OnlineQueueCfg::loadIds: id 6 found in section 5, 6"), 1);

    // Loading online.cfg again keeps the groups.
    cfg_.Load(Write("online.cfg", ""));
    // The group holds its own copy of the settings, so its log stays 8 although the empty file has
    // put the global value back to the default.
    EXPECT_EQ(cfg_.FindSettings(9).log, 8);
}

TEST_F(OnlineCfgTest, AMissingRegulatorsFileIsLoggedAndLeavesNoGroup)
{
    MainLogCapture log;
    // A group is loaded first, so the empty list further down shows that a failed load removes old
    // groups and does not merely add none.
    cfg_.loadIds(WriteUtf16("regulators_P.cfg", "[1]\r\nlog=3\r\n"));
    ASSERT_EQ(cfg_.groups.size(), 1u);
    cfg_.loadIds((dir_ / "regulators_missing.cfg").wstring());
    EXPECT_TRUE(cfg_.groups.empty());
    // Id 1 had log 3 from its group and now falls back to the global default.
    EXPECT_EQ(cfg_.FindSettings(1).log, 0);
    EXPECT_EQ(log.Count("not opened ("), 1);
}

} // namespace

TEST_F(OnlineCfgTest, ServerSectionNamesTheListeningAddressAndWhomToServe)
{
    // These values differ from the defaults below, 2 clients against 4 and 45 seconds against 300,
    // so the second load can show that they are reset.
    cfg_.Load(Write("online.cfg", "[Server]\nlisten address=127.0.0.1\nmonitoring address=10.1.2.3\n"
                                  "max clients=2\nidle timeout [sec]=45\n"));
    EXPECT_EQ(cfg_.listenAddress, L"127.0.0.1");
    EXPECT_EQ(cfg_.monitoringAddress, L"10.1.2.3");
    EXPECT_EQ(cfg_.maxClients, 2u);
    EXPECT_EQ(cfg_.idleTimeoutSec, 45u);
    // Without the section: every address of the machine, loopback clients only.
    cfg_.Load(Write("online.cfg", "[Queue]\n"));
    EXPECT_EQ(cfg_.listenAddress, L"0.0.0.0");
    EXPECT_TRUE(cfg_.monitoringAddress.empty());
    EXPECT_EQ(cfg_.maxClients, 4u);
    EXPECT_EQ(cfg_.idleTimeoutSec, 300u);
}
