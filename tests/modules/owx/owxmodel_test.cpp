/*
 * Checks the geometry model from single JSON values up to whole files, and the matrices that turn
 * its points. ReadLength and ReadAngle bring values with units to metres and radians,
 * ModelFromJson and ModelToJson convert a whole model, and LoadModel and TryLoadModel add the file
 * access. A wrong kind of JSON value passes through the first two layers as Json::LogicError; at
 * the file level LoadModel turns it into a UtilsError and TryLoadModel into an empty model.
 */
#include "modules/owx/owxmodel.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/base/json.h"
#include "files/utilserror.h"
#include "tests/support/fixtures.h"

namespace owx
{
namespace
{

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    k7700::json_parse(text, value);
    return value;
}

TEST(OwxModel, LengthsAndAnglesFollowTheirUnits)
{
    // Each text is read both as a length and as an angle. A unit that the reader does not know
    // leaves the number as it is: 1000 mils are 0.0254 as a length but 1000 as an angle, and 90
    // deg stay 90 as a length. A missing v or a null gives 0.
    struct Case {
        const char* json;
        double length;
        double angle;
    } cases[] = {
        {"5", 5.0, 5.0},
        {"{\"u\":\"mils\",\"v\":1000}", 0.0254, 1000.0},
        {"{\"u\":\"mm\",\"v\":3}", 0.003, 3.0},
        {"{\"u\":\"yd\",\"v\":2}", 1.8288, 2.0},
        {"{\"u\":\"deg\",\"v\":90}", 90.0, M_PI / 2},
        {"{\"u\":\"grad\",\"v\":200}", 200.0, M_PI},
        {"{\"u\":\"furlong\",\"v\":2}", 2.0, 2.0},
        {"{\"v\":7}", 7.0, 7.0},
        {"{\"u\":\"m\"}", 0.0, 0.0},
        {"null", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_NEAR(ReadLength(Parse(c.json)), c.length, 1e-12);
        EXPECT_NEAR(ReadAngle(Parse(c.json)), c.angle, 1e-12);
    }
}

TEST(OwxModel, ValuesOfTheWrongKindReachTheCaller)
{
    for (const char* json : {"\"3\"", "[1]", "true"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(ReadLength(Parse(json)), Json::LogicError);
        EXPECT_THROW(ReadAngle(Parse(json)), Json::LogicError);
    }
    // The numeric id is fine, since ids are read as texts; the text in x is what throws, and
    // ModelFromJson lets it through.
    EXPECT_THROW(ModelFromJson(Parse("{\"vertices\":[{\"id\":1,\"x\":\"1\"}]}")), Json::LogicError);
}

TEST(OwxModel, IdsReadAsTextsAndIntegers)
{
    EXPECT_EQ(JsonToInt(Parse("\"7\"")), 7);
    // Reading stops at the first character that is no digit, and a text without leading digits
    // gives 0.
    EXPECT_EQ(JsonToInt(Parse("\"12abc\"")), 12);
    EXPECT_EQ(JsonToInt(Parse("\"abc\"")), 0);
    EXPECT_EQ(JsonToInt(Parse("-4")), -4);
    EXPECT_EQ(JsonToString(Parse("3")), "3");

    // Direction ids end up as integers and vertex ids as texts, whichever way the JSON writes
    // them: "7" becomes 7 and 3 becomes "3".
    const Model model = ModelFromJson(
        Parse("{\"dirs\":[{\"id\":\"7\",\"vert_id\":3,\"azim\":{\"u\":\"deg\",\"v\":90},\"elev\":0}],"
              "\"vertices\":[{\"id\":\"p\",\"x\":{\"u\":\"mils\",\"v\":1000},\"y\":5,"
              "\"z\":{\"u\":\"parsec\",\"v\":2}}],\"edges\":[{\"a\":\"p\",\"b\":\"q\"}]}"));
    ASSERT_EQ(model.directions.size(), 1u);
    EXPECT_EQ(model.directions[0].id, 7);
    EXPECT_EQ(model.directions[0].vertexId, "3");
    EXPECT_NEAR(model.directions[0].azimuth, M_PI / 2, 1e-15);
    EXPECT_EQ(model.directions[0].elevation, 0.0);
    ASSERT_EQ(model.vertices.size(), 1u);
    EXPECT_NEAR(model.vertices[0].x, 0.0254, 1e-15);
    EXPECT_EQ(model.vertices[0].y, 5.0);
    // The unknown unit parsec is ignored and the plain number 2 kept.
    EXPECT_EQ(model.vertices[0].z, 2.0);
    ASSERT_EQ(model.edges.size(), 1u);
    EXPECT_EQ(model.edges[0].b, "q"); // an unknown vertex is kept
}

TEST(OwxModel, CameraOnlyWhenPresentAndNotNull)
{
    for (const char* json : {"{}", "{\"camera\":null}", "null"}) {
        const Model model = ModelFromJson(Parse(json));
        EXPECT_FALSE(model.hasCamera) << json;
        // A document that is null as a whole reads as an empty model too.
        EXPECT_EQ(model, Model()) << json;
    }
    const Model model = ModelFromJson(Parse(
        "{\"camera\":{\"azimuth\":1.5,\"elevation\":-0.5,\"scale\":200,\"shift_x\":3,\"shift_y\":-4}}"));
    EXPECT_TRUE(model.hasCamera);
    EXPECT_EQ(model.cameraAzimuth, 1.5);
    EXPECT_EQ(model.cameraElevation, -0.5);
    EXPECT_EQ(model.cameraScale, 200.0);
    EXPECT_EQ(model.cameraShiftX, 3.0);
    EXPECT_EQ(model.cameraShiftY, -4.0);
}

// Has quarter turns in azimuth and elevation, which go through degrees when written, and leaves
// some camera fields at their defaults.
Model SampleModel()
{
    Model model;
    model.vertices = {{"a", 0.0, 0.0, 0.0}, {"b", 1.25, -0.5, 2.0}};
    model.edges = {{"a", "b"}};
    model.directions = {{1, "a", 0.0, 0.0}, {2, "b", M_PI / 2, 0.0}, {3, "b", 0.0, M_PI / 2}};
    model.hasCamera = true;
    model.cameraAzimuth = 0.25;
    model.cameraScale = 120.0;
    model.cameraShiftY = 7.0;
    return model;
}

TEST(OwxModel, WrittenFormCarriesUnitsAndReadsBack)
{
    const Model model = SampleModel();
    const Json::Value json = ModelToJson(model);
    EXPECT_EQ(json["vertices"][1]["x"]["u"].asString(), "m");
    EXPECT_EQ(json["vertices"][1]["x"]["v"].asDouble(), 1.25);
    EXPECT_EQ(json["dirs"][1]["azim"]["u"].asString(), "deg");
    // Angles are written in degrees: the azimuth of pi / 2 becomes 90.
    EXPECT_NEAR(json["dirs"][1]["azim"]["v"].asDouble(), 90.0, 1e-12);
    EXPECT_EQ(json["dirs"][2]["vert_id"].asString(), "b");

    const Model back = ModelFromJson(Parse(k7700::json_to_string(json)));
    EXPECT_EQ(back.vertices.size(), 2u);
    // Lengths are written in metres, without a conversion, so they must come back exactly; the
    // angles below may lose their last bits between radians and degrees.
    for (size_t i = 0; i < back.vertices.size(); ++i)
        EXPECT_EQ(back.vertices[i].x, model.vertices[i].x);
    for (size_t i = 0; i < back.directions.size(); ++i) {
        EXPECT_EQ(back.directions[i].id, model.directions[i].id);
        EXPECT_NEAR(back.directions[i].azimuth, model.directions[i].azimuth, 1e-15);
        EXPECT_NEAR(back.directions[i].elevation, model.directions[i].elevation, 1e-15);
    }
    // With the original directions put in, the rest of the model, camera included, can be compared
    // exactly.
    Model comparable = back;
    comparable.directions = model.directions;
    EXPECT_EQ(comparable, model);

    // An empty model is written as null, which ModelFromJson reads as an empty model again.
    EXPECT_TRUE(ModelToJson(Model()).isNull());
    Model changed = model;
    changed.edges[0].b = "c";
    EXPECT_NE(changed, model);
}

TEST(OwxModel, LoadersOnFiles)
{
    kr7test::TempDir dir;
    const std::wstring good = (dir / "pump.owx").wstring();
    k7700::json_save_file(good, ModelToJson(SampleModel()));
    EXPECT_EQ(TryLoadModel(good).vertices.size(), 2u);
    EXPECT_EQ(LoadModel(good).directions.size(), 3u);

    const std::wstring missing = (dir / "none.owx").wstring();
    const std::wstring broken = (dir / "broken.owx").wstring();
    kr7test::write_bytes(dir / "broken.owx", "{\"vertices\": [");
    // A length that is a text: damaged like a file that is no JSON, never an
    // exception that the views showing the model do not expect.
    const std::wstring kind = (dir / "kind.owx").wstring();
    kr7test::write_bytes(dir / "kind.owx", "{\"vertices\":[{\"id\":1,\"x\":\"1\"}]}");
    // A missing file, a JSON text that breaks off and a value of the wrong kind must look the same
    // to the caller.
    for (const std::wstring& path : {missing, broken, kind}) {
        EXPECT_TRUE(TryLoadModel(path).IsEmpty());
        try {
            LoadModel(path);
            // Reached only when LoadModel returns normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const utils::UtilsError& error) {
            // The general text comes first and at least one more has to follow it.
            ASSERT_GE(error.GetTexts().size(), 2u);
            EXPECT_EQ(error.GetTexts().front(), L"Error while loading model");
        }
    }
}

TEST(OwxModel, MatrixBuildersMapPoints)
{
    // At 0.3 the sine and cosine differ and neither is 0, so a swapped term or sign changes the
    // result.
    const double a = 0.3, c = std::cos(a), s = std::sin(a);
    const Vec3 p{1.0, 2.0, 3.0};
    // The signs of the sine terms are part of what is fixed here: RotationX subtracts s * z from
    // y, while RotationZ adds s * y to x. MatrixProduct applies its right factor first: scaling
    // and then moving takes x = 1 to 1 * 2 + 1 = 3, moving and then scaling to (1 + 1) * 2 = 4.
    struct Case {
        Matrix4 matrix;
        Vec3 expected;
    } cases[] = {
        {RotationX(a), {1.0, c * 2 - s * 3, s * 2 + c * 3}},
        {RotationY(a), {c * 1 - s * 3, 2.0, s * 1 + c * 3}},
        {RotationZ(a), {c * 1 + s * 2, -s * 1 + c * 2, 3.0}},
        {Scaling(2.0), {2.0, 4.0, 6.0}},
        {Translation(1, -1, 0.5), {2.0, 1.0, 3.5}},
        {MatrixProduct(Translation(1, 0, 0), Scaling(2.0)), {3.0, 4.0, 6.0}},
        {MatrixProduct(Scaling(2.0), Translation(1, 0, 0)), {4.0, 4.0, 6.0}},
    };
    for (const Case& k : cases) {
        const Vec3 q = k.matrix.Apply(p);
        EXPECT_NEAR(q.x, k.expected.x, 1e-12);
        EXPECT_NEAR(q.y, k.expected.y, 1e-12);
        EXPECT_NEAR(q.z, k.expected.z, 1e-12);
    }
    EXPECT_EQ(RotationX(a).m[15], 1.0);
}

} // namespace
} // namespace owx
