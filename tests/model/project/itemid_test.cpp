// Identifier texts of items: the kinds' texts, measurement keys taken from
// the cell record's fields (set here through the record's own accessors),
// the composed density key, the sign replacement and the buffer cut.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/project/item.h"

using namespace k7700;

namespace
{

// The id is assigned after the maker, which resets it to 0. The cell type is set last, on the
// definition the maker has just filled.
k7700_item meas_of(DataType type, int32_t id)
{
    k7700_item item;
    k7700_item::MakeDefaultMeas(item);
    item.id = id;
    item.data.definition.cell_type.SetType(type, 0, true);
    return item;
}

// The returned string is built from the buffer before the buffer goes out of scope. 512 bytes
// leave ample room, so only the test with its own small buffer sees the text cut.
std::string id_text(const k7700_item& item, bool withPrefix)
{
    char buffer[512] = {};
    item.GetIdText(buffer, sizeof buffer, withPrefix);
    return buffer;
}

} // namespace

TEST(ItemIdText, KindTextsCarryTheIdWithThreeDigitsAtLeast)
{
    // Three digits is a minimum width, not a limit: 7 is padded to 007 while 2048 keeps its four
    // digits.
    const struct {
        ItemKind kind;
        int32_t id;
        const char* text;
    } cases[] = {
        {ItemKind::Root, 7, "007_root"},
        {ItemKind::Root, 2048, "2048_root"},
        {ItemKind::Machine, 3, "003_machine"},
        {ItemKind::MeasPlace, 45, "045_measplace"},
    };
    for (const auto& c : cases) {
        k7700_item item;
        item.data.kind = c.kind;
        item.id = c.id;
        EXPECT_EQ(item.GetId(), c.text);
        EXPECT_EQ(id_text(item, false), c.text); // the prefix is always there
    }
}

TEST(ItemIdText, SpectrumKeyWithMicroPrefixPrintedAsU)
{
    k7700_item item = meas_of(DT_SPEC, 12);
    DataCellTypeParam& cell = item.data.definition.cell_type;
    *cell.GetChannel() = 1;
    *cell.GetFmin() = 0.5f;
    *cell.GetFmax() = 1000.0f;
    *cell.GetLines() = 1600;
    *cell.GetUnit() = units::um;
    // Channels are stored from 0 and printed from 1, so channel 1 gives ch:2. Whole numbers in the
    // band are printed without decimals.
    EXPECT_EQ(item.GetId(), "012_spec_ch:2_B:0.5-1000_L:1600_um");
    EXPECT_EQ(id_text(item, false), "spec_ch:2_B:0.5-1000_L:1600_um");

    // Cut to the buffer, always terminated.
    char small[6];
    // Six bytes hold five characters and the terminator, so the key ends after 012_s.
    item.GetIdText(small, sizeof small, true);
    EXPECT_STREQ(small, "012_s");

    // Stores the text as the item's name together with the code page given. The 34 characters fit
    // the name field, so nothing is cut here.
    item.SetNameFromId(65001);
    EXPECT_STREQ(item.name, "012_spec_ch:2_B:0.5-1000_L:1600_um");
    EXPECT_EQ(item.code_page, 65001u);
}

TEST(ItemIdText, DegreeSignPrintedAsO)
{
    k7700_item item = meas_of(DT_DC, 3);
    *item.data.definition.cell_type.GetChannel() = 0;
    *item.data.definition.cell_type.GetUnit() = units::degC;
    EXPECT_EQ(item.GetId(), "003_dc_ch:1_oC");
}

TEST(ItemIdText, ChoicesBetweenTwoFormats)
{
    k7700_item aps = meas_of(DT_APS, 9);
    DataCellTypeParam& cell = aps.data.definition.cell_type;
    double zero = 0.0;
    // Written through the raw offset 88. The value there chooses the format: 0 gives the unit, and
    // another value gives the frequency in its place, so the unit set below is missing from the
    // second text.
    std::memcpy(reinterpret_cast<uint8_t*>(&cell) + 88, &zero, 8);
    *cell.GetUnit() = units::mm_s;
    // The test does not set the channel, so the expected text takes it from the record, plus 1 as
    // printed.
    EXPECT_EQ(aps.GetId(), "009_aps_ch:" + std::to_string(*cell.GetChannel() + 1) + "_mm/s");
    const double speed = 12.5;
    std::memcpy(reinterpret_cast<uint8_t*>(&cell) + 88, &speed, 8);
    EXPECT_EQ(aps.GetId(), "009_aps_ch:" + std::to_string(*cell.GetChannel() + 1) + "_f:12.5");
}

TEST(ItemIdText, ZoktEnvelopeTimePrintsRateBeforeBandEdge)
{
    k7700_item item = meas_of(DT_ZOKT_DEMOD_TIME, 1);
    DataCellTypeParam& cell = item.data.definition.cell_type;
    // Stops the test before the pointer is dereferenced below.
    ASSERT_NE(cell.GetZoktFs(), nullptr);
    *cell.GetZoktFs() = 4096.0f;
    const float edge = 2.0f; // the band edge of this type sits at offset 20
    std::memcpy(reinterpret_cast<uint8_t*>(&cell) + 20, &edge, 4);
    const std::string text = item.GetId();
    EXPECT_NE(text.find("_Bmin:4096_FS:2_"), std::string::npos) << text;
}

TEST(ItemIdText, DensityKeyIsFollowedByTheInnerKeyWithoutSecondPrefix)
{
    k7700_item item = meas_of(DT_DENSITY, 5);
    DataCellTypeParam& cell = item.data.definition.cell_type;
    // With false as the last argument the call sets the inner type and leaves density as the outer
    // one, which is why the expected key names both.
    cell.SetType(DT_SPEC, 0, false);
    *cell.GetChannel() = 2;
    // The expected text is built from the record's own parameters, so it stays valid if their
    // defaults change.
    const DensityParams& d = cell.extension.density;
    const std::string expected = "005_density_d:" + std::to_string(d.duration) +
                                 "sec_i:" + std::to_string(static_cast<uint32_t>(d.densityInterval)) +
                                 "_bpi:" + std::to_string(d.bandsPerInterval) + "_spec_ch:3_";
    // Only the beginning is compared, because the rest of the inner key depends on spectrum
    // settings this test does not set.
    EXPECT_EQ(item.GetId().substr(0, expected.size()), expected);
    // The search starts at 1 to pass over the prefix at the front; a second one before the inner
    // key would be found.
    EXPECT_EQ(item.GetId().find("005_", 1), std::string::npos);
}

TEST(ItemIdText, TypeWithoutKey)
{
    k7700_item item;
    k7700_item::MakeDefaultMeas(item);
    item.id = 5;
    // The fields are set directly, outer and inner type alike. A type without a key leaves just
    // the id prefix, and an empty text when the prefix is not wanted.
    item.data.definition.cell_type.dataType = DT_IR_CAMERA;
    item.data.definition.cell_type.innerType = DT_IR_CAMERA;
    EXPECT_EQ(item.GetId(), "005_");
    EXPECT_EQ(id_text(item, false), "");
}
