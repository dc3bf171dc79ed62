/*
 * Reads and writes the geometry of a deflection shape as JSON and supplies the small matrix kit
 * for turning, scaling and shifting points. In memory lengths are metres and direction angles are
 * radians; the unit tables convert on reading, and writing uses metres and degrees. Loading runs
 * from the file through ModelFromJson, where absent members read as null and so become empty or
 * zero values. TryLoadModel answers a failed load with an empty model, LoadModel with an error
 * that carries context. Matrices are column-major and multiply a point from the left.
 */
#include "modules/owx/owxmodel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/base/json.h"
#include "files/utilserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"
#include "text/langtexts.h"

namespace owx
{
namespace
{

constexpr double kDegree = 0.017453292519943295; // pi / 180
constexpr double kGrad = 0.015707963267948967;   // pi / 200

// The factor turns a value in the unit into the table's base unit by multiplication: 10 "in" is 10
// * 0.0254 = 0.254 m.
struct UnitFactor {
    const char* unit;
    double factor;
};

constexpr UnitFactor kLengthUnits[] = {
    {"m", 1.0},     {"mm", 0.001},  {"um", 1e-6},      {"yd", 0.9144},
    {"ft", 0.3048}, {"in", 0.0254}, {"mils", 2.54e-5},
};

constexpr UnitFactor kAngleUnits[] = {{"rad", 1.0}, {"deg", kDegree}, {"grad", kGrad}};

// Texts, booleans and null do not count as numbers here, so ReadWithUnit goes on to treat them as
// if they were objects.
bool IsPlainNumber(const Json::Value& value)
{
    const Json::ValueType type = value.type();
    return type == Json::intValue || type == Json::uintValue || type == Json::realValue;
}

// The member of an object; null for the null value; Json::LogicError for a
// value of any other kind, as the JSON layer's lookup does.
const Json::Value* Member(const Json::Value& value, const char* key)
{
    return value.find(key, key + std::strlen(key));
}

// Accepts a bare number, taken to be in the base unit already, or an object with unit "u" and
// number "v". With the length table, "mm" and 250 give 250 * 0.001 = 0.25. An unknown or absent
// unit leaves the factor at 1, and an absent number counts as 0. A null value has neither member
// and gives 0, while a text makes the member lookup throw.
template <size_t N> double ReadWithUnit(const Json::Value& value, const UnitFactor (&units)[N])
{
    if (IsPlainNumber(value))
        return value.asDouble();
    const Json::Value* unit = Member(value, "u");
    const Json::Value* number = Member(value, "v");
    double factor = 1.0;
    if (unit != nullptr && unit->isString()) {
        const std::string text = unit->asString();
        for (const UnitFactor& row : units)
            if (text == row.unit)
                factor = row.factor;
    }
    const double v = number != nullptr ? number->asDouble() : 0.0;
    return v * factor;
}

Json::Value WithUnit(const char* unit, double number)
{
    Json::Value value;
    value["u"] = unit;
    value["v"] = number;
    return value;
}

// The identity with the plane of the axes i < j turned: axis i' = c i - s j,
// j' = s i + c j (column-major, as Matrix4).
Matrix4 PlaneRotation(int i, int j, double angle);

// An absent member comes back as one shared null value, so callers can loop over it or convert it
// without a check. The result is a reference, so the object must outlive its use.
const Json::Value& Get(const Json::Value& object, const char* key)
{
    static const Json::Value null;
    const Json::Value* member = Member(object, key);
    return member != nullptr ? *member : null;
}

} // namespace

// Azimuth turns from x towards y, and elevation rises from that plane towards z. Both zero give
// (1, 0, 0); an azimuth of pi/2 gives (0, 1, 0) up to rounding. The factor ce keeps the length at
// 1.
Vec3 UnitVector(const Direction& direction)
{
    const double ce = std::cos(direction.elevation);
    return {ce * std::cos(direction.azimuth), ce * std::sin(direction.azimuth),
            std::sin(direction.elevation)};
}

void Model::Clear()
{
    directions.clear();
    edges.clear();
    vertices.clear();
}

// Order counts, and numbers are compared exactly, without tolerance. An angle that went through
// degrees and back may differ in its last digits, so a saved and reloaded model need not equal the
// one in memory. The sizes are compared first because the loops index both models with one
// counter.
bool Model::operator==(const Model& other) const
{
    if (vertices.size() != other.vertices.size() || edges.size() != other.edges.size() ||
        directions.size() != other.directions.size())
        return false;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& p = vertices[i];
        const Vertex& q = other.vertices[i];
        if (p.id != q.id || p.x != q.x || p.y != q.y || p.z != q.z)
            return false;
    }
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].a != other.edges[i].a || edges[i].b != other.edges[i].b)
            return false;
    for (size_t i = 0; i < directions.size(); ++i) {
        const Direction& p = directions[i];
        const Direction& q = other.directions[i];
        if (p.id != q.id || p.vertexId != q.vertexId || p.azimuth != q.azimuth || p.elevation != q.elevation)
            return false;
    }
    return hasCamera == other.hasCamera && cameraAzimuth == other.cameraAzimuth &&
           cameraElevation == other.cameraElevation && cameraScale == other.cameraScale &&
           cameraShiftX == other.cameraShiftX && cameraShiftY == other.cameraShiftY;
}

double ReadLength(const Json::Value& value)
{
    return ReadWithUnit(value, kLengthUnits);
}

double ReadAngle(const Json::Value& value)
{
    return ReadWithUnit(value, kAngleUnits);
}

// An id may be stored as a number or as a text. The text "12" gives 12, and one that does not
// begin with a number gives 0, because strtol's end pointer is not asked for.
int JsonToInt(const Json::Value& value)
{
    if (value.isString())
        return static_cast<int>(std::strtol(value.asCString(), nullptr, 10));
    return value.asInt();
}

std::string JsonToString(const Json::Value& value)
{
    return value.asString();
}

// An absent list is read as null and yields no elements, so a null document gives an empty model.
// The ids in edges and directions are taken as they stand and are not matched against the vertices
// here. A value that cannot be converted throws a Json exception, which both loaders catch.
Model ModelFromJson(const Json::Value& value)
{
    Model model;
    for (const Json::Value& element : Get(value, "vertices")) {
        Vertex vertex;
        vertex.id = JsonToString(Get(element, "id"));
        vertex.x = ReadLength(Get(element, "x"));
        vertex.y = ReadLength(Get(element, "y"));
        vertex.z = ReadLength(Get(element, "z"));
        model.vertices.push_back(std::move(vertex));
    }
    for (const Json::Value& element : Get(value, "edges")) {
        Edge edge;
        edge.b = JsonToString(Get(element, "b"));
        edge.a = JsonToString(Get(element, "a"));
        model.edges.push_back(std::move(edge));
    }
    for (const Json::Value& element : Get(value, "dirs")) {
        Direction direction;
        direction.vertexId = JsonToString(Get(element, "vert_id"));
        direction.id = JsonToInt(Get(element, "id"));
        direction.azimuth = ReadAngle(Get(element, "azim"));
        direction.elevation = ReadAngle(Get(element, "elev"));
        model.directions.push_back(std::move(direction));
    }
    // Camera values are bare numbers without a unit object, so no factor is applied. An absent
    // member becomes 0, and an empty camera object still sets hasCamera.
    const Json::Value& camera = Get(value, "camera");
    if (!camera.isNull()) {
        model.hasCamera = true;
        model.cameraAzimuth = Get(camera, "azimuth").asDouble();
        model.cameraElevation = Get(camera, "elevation").asDouble();
        model.cameraScale = Get(camera, "scale").asDouble();
        model.cameraShiftX = Get(camera, "shift_x").asDouble();
        model.cameraShiftY = Get(camera, "shift_y").asDouble();
    }
    return model;
}

Json::Value LengthToJson(double metres)
{
    return WithUnit("m", metres);
}

// ReadAngle undoes this: pi/2 is written as 90 with the unit "deg" and read back as 90 * kDegree.
Json::Value AngleToJson(double radians)
{
    return WithUnit("deg", radians / kDegree);
}

// A list's member comes into being with its first append, so an empty list is not written, and a
// model without content or camera gives a null value. ModelFromJson reads both back as empty.
Json::Value ModelToJson(const Model& model)
{
    Json::Value value;
    for (const Vertex& vertex : model.vertices) {
        Json::Value element;
        element["id"] = vertex.id;
        element["x"] = LengthToJson(vertex.x);
        element["y"] = LengthToJson(vertex.y);
        element["z"] = LengthToJson(vertex.z);
        value["vertices"].append(std::move(element));
    }
    for (const Edge& edge : model.edges) {
        Json::Value element;
        element["a"] = edge.a;
        element["b"] = edge.b;
        value["edges"].append(std::move(element));
    }
    for (const Direction& direction : model.directions) {
        Json::Value element;
        element["azim"] = AngleToJson(direction.azimuth);
        element["elev"] = AngleToJson(direction.elevation);
        element["id"] = direction.id;
        element["vert_id"] = direction.vertexId;
        value["dirs"].append(std::move(element));
    }
    if (model.hasCamera) {
        Json::Value& camera = value["camera"];
        camera["azimuth"] = model.cameraAzimuth;
        camera["elevation"] = model.cameraElevation;
        camera["scale"] = model.cameraScale;
        camera["shift_x"] = model.cameraShiftX;
        camera["shift_y"] = model.cameraShiftY;
    }
    return value;
}

// For callers that can go on without a model: a failed load looks the same as an empty file.
// Json::Exception needs its own handler because it does not derive from std::runtime_error.
Model TryLoadModel(const std::wstring& path)
{
    try {
        Json::Value value;
        std::string errors;
        if (k7700::json_load_file(errors, path, value, true) != 0)
            return {};
        return ModelFromJson(value);
    } catch (const std::runtime_error&) {
        return {};
    } catch (const Json::Exception&) {
        // A value of the wrong kind (a length that is a text): the file is
        // damaged like any other that cannot be read, not a fault of the
        // view that shows it.
        return {};
    }
}

// The strict counterpart of TryLoadModel, which lets the caller report why loading failed.
// WithContext runs the lambda with the general message and the path; the model is declared outside
// so that the lambda can fill it by reference.
Model LoadModel(const std::wstring& path)
{
    Model model;
    utils::WithContext(lang::WavAnimation::ErrLoadingModel(),
                       sys::wformat(L"Error while loading model %s", path.c_str()), [&] {
                           Json::Value value;
                           std::string errors;
                           const int code = k7700::json_load_file(errors, path, value, true);
                           // Code 27 comes with a text in errors, which becomes the message of the
                           // exception; other codes go through ThrowOnError by their number.
                           if (code == 27)
                               throw utils::UtilsError(sys::utf8_to_wide(errors), std::wstring());
                           utils::ThrowOnError(code);
                           try {
                               model = ModelFromJson(value);
                           } catch (const Json::Exception& error) {
                               // A value of the wrong kind: the model cannot be read.
                               throw utils::UtilsError(sys::utf8_to_wide(error.what()), std::wstring());
                           }
                       });
    return model;
}

// The point counts as (x, y, z, 1), so m[12] to m[14] are added as a shift. The bottom row is not
// used and there is no division by it, which suits the rotations, scalings and translations built
// below.
Vec3 Matrix4::Apply(const Vec3& p) const
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// A positive angle turns y towards z: a quarter turn takes (0, 1, 0) to (0, 0, 1).
Matrix4 RotationX(double angle)
{
    return PlaneRotation(1, 2, angle);
}

// A positive angle turns x towards z: a quarter turn takes (1, 0, 0) to (0, 0, 1).
Matrix4 RotationY(double angle)
{
    return PlaneRotation(0, 2, angle);
}

// A quarter turn takes (1, 0, 0) to (0, -1, 0).
Matrix4 RotationZ(double angle)
{
    // x' = c x + s y: the turn of the plane (x, y) the other way round.
    return PlaneRotation(0, 1, -angle);
}

namespace
{

// Entry column * 4 + row makes i * 5 the diagonal place of axis i. For i = 1 and j = 2 the cosines
// go to m[5] and m[10], the sine to m[6] and its negative to m[9]. Swapping the signs would
// reverse the turn.
Matrix4 PlaneRotation(int i, int j, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    Matrix4 r = Scaling(1.0);
    r.m[i * 5] = c;
    r.m[i * 4 + j] = s;
    r.m[j * 4 + i] = -s;
    r.m[j * 5] = c;
    return r;
}

} // namespace

// m[15] stays 1 whatever the factor, so that a shift multiplied in later keeps its size. A factor
// of 1 gives the identity that PlaneRotation and Translation start from. The remaining entries are
// not set here, so a new Matrix4 has to start out as zeros.
Matrix4 Scaling(double factor)
{
    Matrix4 r;
    r.m[0] = r.m[5] = r.m[10] = factor;
    r.m[15] = 1;
    return r;
}

Matrix4 Translation(double x, double y, double z)
{
    Matrix4 r = Scaling(1.0);
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

// Applying the product equals applying right first and then left. With Translation(1, 0, 0) on the
// left and Scaling(2) on the right, (1, 0, 0) goes to (3, 0, 0); the other order gives (4, 0, 0).
// The sums go into a separate matrix, so the result may be assigned to one of the operands.
Matrix4 MatrixProduct(const Matrix4& left, const Matrix4& right)
{
    Matrix4 r;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += left.m[k * 4 + row] * right.m[column * 4 + k];
            r.m[column * 4 + row] = sum;
        }
    return r;
}

} // namespace owx
