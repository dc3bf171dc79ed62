// Online script: the stored form, old and damaged files, saving through a
// temporary file with read-back, and the measurement-condition records.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/io/stream.h"
#include "model/project/onlinescript.h"
#include "platform/sys/codepage.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/record_bytes.h"
#include "tests/support/save_faults.h"

using namespace k7700;
using projecttest::put_u32;
using projecttest::read_from;

namespace
{

// File offsets of the header fields (version word, then the header block).
constexpr size_t kHeaderSizeAt = 4;
// Counted from the start of the file: 4 bytes of version, then the 4-byte size of the header
// block.
constexpr size_t kModuleCountAt = 8;
// Module count, measurement count and interval take the bytes from 8 to 19, which puts the first
// flag at 20 and this one at 21.
constexpr size_t kFlag2At = 21;
// The extra block begins 52 bytes into the header, and its byte count lies 19 bytes into that
// block.
constexpr size_t kExtraByteCountAt = 4 + 52 + 19;
constexpr size_t kExtraBytesAt = kExtraByteCountAt + 4;
// The relay list follows the extra block, which takes 223 bytes: 52 + 223 = 275.
constexpr size_t kRelayCountAt = 4 + 275;

// 65001 is the UTF-8 code page, so the item differs in its code page from a default one, which
// uses the system's ANSI page.
k7700_item MakeMeas(int32_t id, const char* name)
{
    k7700_item item;
    k7700_item::MakeDefaultMeas(item);
    item.id = id;
    item.SetName(name, 65001);
    return item;
}

// Fills each part of a script with values that differ from the defaults, so that a field lost in
// writing or reading shows up in a comparison. SetCounts has to come first, because SetModule and
// SetMeas only fill places that already exist.
OnlineScript MakeScript()
{
    OnlineScript script;
    script.SetCounts(2, 2);
    script.name = L"Line 4";
    script.interval = 600;
    script.flag3 = true;
    script.reserved[5] = 0x5A;
    script.extra.valueA = 7;
    script.extra.valueF = 3;
    // The last of the 200 extra bytes; a copy that stopped short would lose it.
    script.extra.bytes[199] = 0xEE;

    RelayAlarmSetting relay;
    relay.relay = 2;
    relay.name = L"Horn";
    script.relayAlarms = {relay, RelayAlarmSetting()};
    CurrentLoopSetting loop;
    loop.enabled = true;
    loop.highValue = 12.5;
    loop.text = L"4-20";
    script.currentLoops = {loop};
    OnlineConditionMeas condition = OnlineConditionMeas::Default();
    condition.meas = MakeMeas(12, "speed");
    condition.condition.text = L"running";
    condition.condition.threshold = 300.0;
    condition.condition.kind = 2;
    script.conditions = {condition, OnlineConditionMeas::Default()};

    OnlineScriptModule module;
    module.acEnabled[0] = 1;
    module.acEnabled[3] = 2; // enable bytes are kept as stored
    module.tachoEnabled = 1;
    std::memcpy(module.name, "board A", 7);
    script.SetModule(1, module);
    script.SetMeas(0, MakeMeas(3, "bearing NDE"));
    script.SetMeas(1, MakeMeas(4, "bearing DE"));
    script.SetMeas(2, MakeMeas(5, "ignored")); // outside the list
    return script;
}

std::vector<uint8_t> Written(OnlineScript script)
{
    std::vector<uint8_t> bytes;
    // Room for 64 bytes is far less than the script needs, so the attached stream has to grow the
    // vector while it writes.
    bytes.reserve(64);
    StreamMem stream;
    stream.AttachVector(&bytes);
    EXPECT_EQ(script.Write(stream), 0);
    return bytes;
}

// The stream reads directly from the bytes passed by value, and that copy lives until Read has
// returned.
int32_t ReadScript(std::vector<uint8_t> bytes, OnlineScript& script)
{
    StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return script.Read(stream);
}

// Copies the four bytes because the offsets need not be aligned; the extra byte count, for
// example, lies at 75. The caller has to make sure that four bytes remain at the offset.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

} // namespace

TEST(OnlineScript, WritesTheLayoutAndReadsBackEqual)
{
    const OnlineScript script = MakeScript();
    const std::vector<uint8_t> bytes = Written(script);

    EXPECT_EQ(U32At(bytes, 0), 1u);
    EXPECT_EQ(U32At(bytes, kModuleCountAt), 2u);
    EXPECT_EQ(U32At(bytes, 4 + 52), 223u); // the extra block's size
    EXPECT_EQ(U32At(bytes, kExtraByteCountAt), 200u);
    EXPECT_EQ(bytes[kExtraBytesAt + 199], 0xEE);
    EXPECT_EQ(U32At(bytes, kRelayCountAt), 2u);
    const uint32_t headerSize = U32At(bytes, kHeaderSizeAt);
    // 54 + 223 + relays (4 + 37 + 29) + loop (4 + 73) + conditions + name (4 + 12).
    const uint32_t conditionPart = 4 + script.conditions[0].StoredSize() + script.conditions[1].StoredSize();
    // Text costs two bytes a character: the relay named Horn takes 37 bytes and the unnamed one
    // 29, and the six characters of the script name take 12 after their length word.
    EXPECT_EQ(headerSize, 54u + 223 + 70 + 77 + conditionPart + 16);
    // The header size includes its own size word, so the first module begins at 4 + headerSize.
    EXPECT_EQ(U32At(bytes, 4 + headerSize), script.modules[0].StoredSize());

    OnlineScript read;
    // Gives the target some earlier content, which reading must replace.
    read.name = L"old";
    ASSERT_EQ(ReadScript(bytes, read), 0);
    EXPECT_TRUE(read == script);
    EXPECT_EQ(read.modules[1].acEnabled[3], 2);
    EXPECT_EQ(read.meases[1].id, 4);
    EXPECT_EQ(read.conditions[0].condition.text, L"running");
    EXPECT_EQ(read.currentLoops[0].highValue, 12.5);
}

TEST(OnlineScript, AnOlderShortHeaderKeepsTheDefaults)
{
    recbytes::Bytes header;
    header.u32(0).i32(0).i32(1).u32(42); // size, module count, meas count, interval
    std::vector<uint8_t> bytes = recbytes::Bytes().u32(1).data;
    const std::vector<uint8_t> block = header.block();
    bytes.insert(bytes.end(), block.begin(), block.end());
    recbytes::Bytes meas;
    meas.u32(4); // a measurement block too short to hold an item
    bytes.insert(bytes.end(), meas.data.begin(), meas.data.end());

    // Reads into a filled script, so a field that the short header lacks must be reset to its
    // default and not keep what was there before.
    OnlineScript read = MakeScript();
    ASSERT_EQ(ReadScript(bytes, read), 0);
    EXPECT_EQ(read.interval, 42u);
    // This flag is on by default, unlike the others, so a missing byte must not simply be read as
    // zero.
    EXPECT_TRUE(read.flag1);
    EXPECT_FALSE(read.flag2 || read.flag3 || read.flag4 || read.flag5 || read.engineFlag);
    EXPECT_EQ(read.reserved[5], 0);
    EXPECT_TRUE(read.extra == OnlineScriptExtra());
    EXPECT_TRUE(read.relayAlarms.empty() && read.currentLoops.empty() && read.conditions.empty());
    EXPECT_TRUE(read.name.empty());
    ASSERT_EQ(read.meases.size(), 1u);
    // The block holds nothing but its own size word. That is no error: the measurement is present
    // and has the default content.
    EXPECT_TRUE(read.meases[0] == k7700_item::Default());
}

TEST(OnlineScript, StoredFlagsAreClampedAndTheExtraBytesComparedAsCounted)
{
    std::vector<uint8_t> bytes = Written(MakeScript());
    bytes[kFlag2At] = 2;
    // Only the count is lowered. The 200 bytes still follow in the file, so the fields behind them
    // stay where they were.
    put_u32(bytes, kExtraByteCountAt, 10);
    bytes[kExtraBytesAt + 50] = 0x77; // beyond the counted bytes

    OnlineScript read;
    ASSERT_EQ(ReadScript(bytes, read), 0);
    EXPECT_TRUE(read.flag2);
    EXPECT_EQ(read.extra.byteCount, 10u);
    EXPECT_EQ(read.extra.bytes[50], 0x77); // all 200 bytes are read

    OnlineScript expected = MakeScript();
    expected.flag2 = true;
    expected.extra.byteCount = 10;
    EXPECT_TRUE(read == expected);
    // Byte 9 is the last of the ten that count, so changing it breaks the equality, whereas the
    // altered byte 50 did not.
    read.extra.bytes[9] ^= 1;
    EXPECT_FALSE(read == expected);

    // A count above 200 compares the 200 bytes there are.
    read.extra = expected.extra = OnlineScriptExtra();
    read.extra.byteCount = expected.extra.byteCount = 5000;
    EXPECT_TRUE(read.extra == expected.extra);
}

TEST(OnlineScript, DamagedFilesAreRefusedBeforeAnythingIsSized)
{
    const std::vector<uint8_t> good = Written(MakeScript());
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int32_t code;
    };
    // Each row overwrites one 32-bit word of a good file. A count is checked against the bytes
    // that are left before a list is sized by it; 0x7FFFFFFF modules would otherwise ask for a
    // huge allocation. 0xFFFFFFFF is -1 in the signed module count and is refused in the same way.
    const Case cases[] = {
        {"version 2", 0, 2, kScriptBadVersion},
        {"relay count beyond the header", kRelayCountAt, 0x10000000, STREAM_BLOCK_OVERRUN},
        {"module count beyond the file", kModuleCountAt, 0x7FFFFFFF, STREAM_BLOCK_OVERRUN},
        {"negative module count", kModuleCountAt, 0xFFFFFFFF, STREAM_BLOCK_OVERRUN},
        {"one module more than stored", kModuleCountAt, 3, STREAM_BLOCK_OVERRUN},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        put_u32(bytes, c.offset, c.value);
        OnlineScript read;
        EXPECT_EQ(ReadScript(bytes, read), c.code) << c.what;
    }
    // A file cut short inside the measurements fails too.
    std::vector<uint8_t> cut(good.begin(), good.end() - 10);
    OnlineScript read;
    // The code depends on the field in which the cut falls, so only a failure is required.
    EXPECT_NE(ReadScript(cut, read), 0);
}

TEST(OnlineScript, FailedLoadLeavesNoModulesNorMeasurements)
{
    kr7test::TempDir dir;
    std::vector<uint8_t> bytes = Written(MakeScript());
    put_u32(bytes, 0, 2);
    kr7test::write_bytes(dir / "script.q52", std::string(bytes.begin(), bytes.end()));

    OnlineScript script = MakeScript();
    script.name = L"kept";
    EXPECT_EQ(script.LoadFromFile((dir / "script.q52").wstring()), kScriptBadVersion);
    // A failed load does not leave the script untouched: the lists and their count are emptied. A
    // caller who still needs the old content must load into another object.
    EXPECT_TRUE(script.modules.empty() && script.meases.empty());
    EXPECT_EQ(script.moduleCount, 0);
    // The version is refused before the header is read, so the name is still the one set above.
    EXPECT_EQ(script.name, L"kept");
    EXPECT_EQ(script.LoadFromFile((dir / "missing.q52").wstring()), STREAM_OPEN_FAILURE);
}

TEST(OnlineScript, SaveReplacesTheFileWholeAndVerifiesIt)
{
    kr7test::TempDir dir;
    const std::filesystem::path path = dir / "script.q52";
    OnlineScript script = MakeScript();
    ASSERT_EQ(script.SaveToFile(path.wstring()), 0);
    // The script is first written under this second name, so after a successful save only the
    // final file may remain.
    EXPECT_FALSE(std::filesystem::exists(dir / "script.q52.tmp"));
    OnlineScript loaded;
    ASSERT_EQ(loaded.LoadFromFile(path.wstring()), 0);
    EXPECT_TRUE(loaded == script);

    // The disc copy changed behind the script's back: the read-back differs.
    std::string stored = kr7test::read_bytes(path);
    // The offset skips the relay count and the first relay's size word. Flipping the lowest bit
    // turns relay 2 into 3 and leaves the sizes and counts intact, so the file can still be read
    // and only the comparison finds the difference.
    stored[kRelayCountAt + 4 + 4] ^= 0x01; // the first relay alarm's number
    kr7test::write_bytes(path, stored);
    EXPECT_EQ(script.VerifyFile(path.wstring()), kScriptVerifyFailed);

    // When the new file cannot be written (a full disc), the save reports a
    // write failure and the previous one stays as it was.
    {
        // The simulated fault lasts for this block only; the checks after it use the disc
        // normally.
        kr7test::FullDisc full(16);
        script.name = L"newer";
        EXPECT_EQ(script.SaveToFile(path.wstring()), STREAM_WRITE_FAILURE);
    }
    // The file on disc is still the altered copy, so this also shows that a failed save leaves
    // alone a file that differs from the script.
    EXPECT_EQ(kr7test::read_bytes(path), stored);
    // Nothing was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OnlineScript, AScriptThatFailsItsOwnCheckIsRefusedAndReplacesNothing)
{
    kr7test::TempDir dir;
    const std::filesystem::path path = dir / "script.q52";
    OnlineScript script = MakeScript();
    ASSERT_EQ(script.SaveToFile(path.wstring()), 0);
    const std::string stored = kr7test::read_bytes(path);

    // A place whose sensor sensitivity is no number never reads back equal.
    script.meases[0].data.kind = ItemKind::MeasPlace;
    // Sensitivities are compared exactly and NaN differs from itself, so the read-back check fails
    // even when the stored bytes are identical.
    script.meases[0].data.point.sensors[0].sensitivity = std::nanf("");
    EXPECT_EQ(script.SaveToFile(path.wstring()), kScriptVerifyFailed);
    EXPECT_EQ(kr7test::read_bytes(path), stored);
    // The refused file must be removed as well; a leftover would lie beside the good script.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    OnlineScript loaded;
    ASSERT_EQ(loaded.LoadFromFile(path.wstring()), 0);
    EXPECT_TRUE(loaded == MakeScript());
}

// A stored script that differs from itself (a NaN where reals compare
// exactly) could never be saved again: loading refuses it as its save would,
// and the previous version, when there is one, is taken instead.
TEST(OnlineScript, AStoredScriptThatCouldNeverBeSavedIsRefusedAtLoad)
{
    // Each function puts a NaN into a field that is compared exactly. The NaN-aware fields, such
    // as the threshold of a condition, would not cause a refusal.
    const struct {
        const char* what;
        void (*spoil)(OnlineScript&);
    } cases[] = {
        {"a sensor sensitivity",
         [](OnlineScript& s) {
             s.meases[0].data.kind = ItemKind::MeasPlace;
             s.meases[0].data.point.sensors[0].sensitivity = std::nanf("");
         }},
        {"a current loop's real", [](OnlineScript& s) { s.currentLoops[0].real5 = std::nan(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kr7test::TempDir dir;
        const std::filesystem::path path = dir / "script.q52";
        OnlineScript spoilt = MakeScript();
        c.spoil(spoilt);
        // The bytes are written to the file directly, since SaveToFile would refuse this script
        // and leave no file to load.
        const std::vector<uint8_t> bytes = Written(spoilt);
        kr7test::write_bytes(path, std::string(bytes.begin(), bytes.end()));

        // Starts from a filled script, so the empty lists below show that the refusal cleared
        // them.
        OnlineScript loaded = MakeScript();
        EXPECT_EQ(loaded.LoadFromFile(path.wstring()), kScriptVerifyFailed);
        EXPECT_TRUE(loaded.meases.empty());
        EXPECT_TRUE(loaded.modules.empty());

        // Beside a previous version, that one is loaded, and it saves.
        OnlineScript good = MakeScript();
        ASSERT_EQ(good.SaveToFile(path.wstring()), 0);
        // The second save is needed: the first finds no earlier file, and only the second leaves a
        // previous version beside the current one.
        ASSERT_EQ(good.SaveToFile(path.wstring()), 0);
        kr7test::write_bytes(path, std::string(bytes.begin(), bytes.end()));
        // Falling back to the previous version counts as success, so the return code does not tell
        // the caller which of the two was loaded.
        EXPECT_EQ(loaded.LoadFromFile(path.wstring()), 0);
        EXPECT_TRUE(loaded == MakeScript());
        EXPECT_EQ(loaded.SaveToFile(path.wstring()), 0);
    }
}

TEST(OnlineConditionMeas, DefaultsShortBlocksAndNaNAwareEquality)
{
    const OnlineConditionMeas& def = OnlineConditionMeas::Default();
    EXPECT_EQ(def.meas.data.kind, ItemKind::Meas);
    EXPECT_TRUE(def.meas.data.definition.active);
    EXPECT_EQ(def.meas.data.definition.cell_type.dataType, DT_WIDEBAND);
    EXPECT_EQ(def.meas.code_page, sys::ansi_code_page());
    EXPECT_EQ(def.condition.upperLimit, DBL_MAX);

    // A block that ends right after the item reads the default condition.
    OnlineConditionMeas stored = def;
    stored.meas = MakeMeas(9, "flow");
    stored.condition.text = L"x";
    std::vector<uint8_t> bytes = recbytes::written(stored);
    // The block's own size word and the item, with nothing of the condition behind them.
    const uint32_t itemEnd = 4 + stored.meas.StoredSize();
    bytes.resize(itemEnd);
    // The size word is patched along with the cut; otherwise the block would claim bytes that are
    // no longer there.
    put_u32(bytes, 0, itemEnd);
    OnlineConditionMeas read;
    ASSERT_TRUE(read_from(bytes, read));
    EXPECT_EQ(read.meas.id, 9);
    EXPECT_TRUE(read.condition == OnlineCondition());
    EXPECT_EQ(read.condition.upperLimit, DBL_MAX);

    // Condition block: size, text, threshold, kind, upper limit.
    OnlineCondition condition;
    condition.text = L"on";
    condition.threshold = 1.5;
    condition.kind = 3;
    recbytes::Bytes expected;
    // The size counts itself: 4 + 4 + 4 + 8 + 4 + 8 = 32. The text length is in bytes, so the two
    // characters of "on" give 4, each stored with its low byte first.
    expected.u32(32).u32(4).u8('o').u8(0).u8('n').u8(0).f64(1.5).i32(3).f64(DBL_MAX);
    EXPECT_EQ(recbytes::written(condition), expected.data);

    OnlineConditionMeas a = stored;
    OnlineConditionMeas b = stored;
    // The threshold treats two NaN values as equal, unlike a sensor's sensitivity, so a condition
    // without a valid threshold does not block saving.
    a.condition.threshold = b.condition.threshold = std::nan("");
    EXPECT_TRUE(a == b);
    // The NaN rule must not hide a difference in another field.
    b.condition.kind = 1;
    EXPECT_FALSE(a == b);
}
