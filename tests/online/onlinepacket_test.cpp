/*
 * Checks the 32-byte header shared by requests and answers, and the id list that can follow it.
 * StartAnswer tests the signature, the check byte and the command in this order and builds the
 * answer from the request, with the status of the first test that failed. Numbers lie in the
 * header in little-endian order. IdListBytes tells from the header how many bytes of ids follow,
 * and ReadIds turns them into numbers.
 */
#include "online/onlinepacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace online;

TEST(OnlinePacket, Crc32IsTheReflectedIeeeCrcAndEmptyGivesZero)
{
    const char* check = "123456789";
    // CBF43926 is the well-known check value of CRC-32 for these nine digits.
    EXPECT_EQ(Crc32(check, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("a", 1), 0xE8B7BE43u);
    EXPECT_EQ(Crc32(check, 0), 0u);
    // A null pointer gives 0 whatever the length, so the 5 bytes are not read.
    EXPECT_EQ(Crc32(nullptr, 5), 0u);
}

TEST(OnlinePacket, ChecksRunInOrderAndAFailedRequestIsAnsweredWithItsStatus)
{
    struct Case {
        const char* name;
        void (*spoil)(Header&);
        Status expected;
    };
    // Two cases break two things at once, and the status shows which test comes first. The cases
    // for commands 16 and 255 set the check byte anew, since they would otherwise stop at
    // STATUS_BAD_CHECK.
    const Case cases[] = {
        {"valid", [](Header&) {}, STATUS_OK},
        {"signature", [](Header& h) { h[0] = 'X'; }, STATUS_BAD_SIGNATURE},
        {"signature before check byte",
         [](Header& h) {
             h[4] = 'k';
             h[31] ^= 1;
         },
         STATUS_BAD_SIGNATURE},
        {"check byte", [](Header& h) { h[31] ^= 0x80; }, STATUS_BAD_CHECK},
        {"check byte before command", [](Header& h) { h[kOffCommand] = 16; }, STATUS_BAD_CHECK},
        {"command 16",
         [](Header& h) {
             h[kOffCommand] = 16;
             SetCheckByte(h);
         },
         STATUS_UNKNOWN_COMMAND},
        {"command 255",
         [](Header& h) {
             h[kOffCommand] = 255;
             SetCheckByte(h);
         },
         STATUS_UNKNOWN_COMMAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Header request = MakeRequest(CMD_SIZE, 0x01020304, 7, 9);
        request[kOffFlag] = 0x5A; // ignored in a request, echoed in the answer
        // The flag was changed after MakeRequest, so the check byte is set again. Where the
        // signature is to fail it can stay stale, because the signature is tested first.
        if (c.expected != STATUS_BAD_SIGNATURE)
            SetCheckByte(request);
        c.spoil(request);
        Status status;
        const Header answer = StartAnswer(request, status);
        EXPECT_EQ(status, c.expected);
        EXPECT_TRUE(CheckSignature(answer));
        EXPECT_EQ(answer[kOffStatus], c.expected);
        EXPECT_EQ(answer[kOffFlag], 0x5A);
        EXPECT_EQ(GetU32(answer, kOffP1), 0x01020304u);
        // The comparison starts at byte 5 because the signature in front may be spoilt in the
        // request, while the answer must carry a valid one.
        EXPECT_EQ(0, std::memcmp(answer.data() + 5, request.data() + 5, kOffStatus - 5));
        // A failed answer must already have a valid check byte; for STATUS_OK the test leaves this
        // open.
        if (status != STATUS_OK) {
            EXPECT_TRUE(CheckCheckByte(answer));
        }
    }
}

TEST(OnlinePacket, FieldsAreLittleEndianAndTheSpeedIsABinary32)
{
    Header h{};
    PutU32(h, kOffValue, 0xA1B2C3D4);
    EXPECT_EQ(h[kOffValue], 0xD4);
    EXPECT_EQ(h[kOffValue + 3], 0xA1);
    // 100 is 1.5625 times 2 to the power of 6, which gives the bits 42C80000; for -2.5 the sign
    // bit is set as well.
    PutU32(h, kOffP2, 0x42C80000);
    EXPECT_EQ(GetFloat(h, kOffP2), 100.0f);
    PutFloat(h, kOffP2, -2.5f);
    EXPECT_EQ(GetU32(h, kOffP2), 0xC0200000u);
}

TEST(OnlinePacket, StopTimeOfZeroOrAllOnesIsNoStopTime)
{
    // Times count in steps of 100 ns, so one second adds 10,000,000. The longest duration,
    // 0xFFFFFFFE seconds, needs a 64-bit product.
    const uint64_t now = 133'485'408'000'000'000ull;
    EXPECT_EQ(StopTime(0, now), kNoStopTime);
    EXPECT_EQ(StopTime(0xFFFFFFFFu, now), kNoStopTime);
    EXPECT_EQ(StopTime(1, now), now + 10'000'000ull);
    EXPECT_EQ(StopTime(0xFFFFFFFEu, now), now + 0xFFFFFFFEull * 10'000'000ull);
}

TEST(OnlinePacket, OnlyTheFourCellCommandsCarryAnIdList)
{
    for (uint8_t c = 0; c <= kLastCommand; ++c) {
        const bool expected =
            c == CMD_BUTTON || c == CMD_ALL_READINGS || c == CMD_ONE_READING || c == CMD_ONE_READING_BUTTON;
        EXPECT_EQ(HasIdList(c), expected) << int(c);
    }
}

TEST(OnlinePacket, DumpWritesEveryByteAsTwoLowerCaseDigitsAndABlank)
{
    Header h{};
    h[0] = 0xAB;
    h[31] = 0x0F;
    const std::string dump = DumpHeader(h);
    // 32 bytes at three characters each make 96, and the last byte starts at 31 * 3 = 93.
    EXPECT_EQ(dump.size(), 96u);
    EXPECT_EQ(dump.substr(0, 6), "ab 00 ");
    EXPECT_EQ(dump.substr(93), "0f ");
}

TEST(OnlinePacket, IdListsAreBoundedAndReadLittleEndian)
{
    struct Case {
        uint8_t command;
        uint32_t count;
        bool accepted;
        std::size_t bytes;
    };
    // Each id takes four bytes, so 3 ids need 12 and the limit of 16 needs 64, while 17 is
    // refused. The count 0xFFFFFFFF must be refused before it is multiplied, as four times that
    // value does not fit in 32 bits.
    const Case cases[] = {
        {CMD_BUTTON, 0, true, 0},
        {CMD_ALL_READINGS, 3, true, 12},
        {CMD_ONE_READING, 16, true, 64},
        {CMD_ONE_READING_BUTTON, 17, false, 0},
        {CMD_BUTTON, 0xFFFFFFFFu, false, 0},
        {CMD_SIZE, 1000, true, 0}, // P2 of other commands is ignored
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so an accepted list whose size was never written
        // is noticed.
        std::size_t bytes = 99;
        EXPECT_EQ(IdListBytes(MakeRequest(c.command, 0, c.count), 16, bytes), c.accepted) << c.count;
        if (c.accepted) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    const uint8_t raw[] = {1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(ReadIds(raw, sizeof raw), (std::vector<uint32_t>{1, 0x12345678}));
}
