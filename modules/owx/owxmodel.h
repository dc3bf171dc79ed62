#pragma once
// The structure model of the deflection-shape module: named vertices, edges
// between them and measurement directions (a unit direction at a vertex),
// with its geometry JSON form (the project's "mesh" file and the imported
// "*.owx" files) and the 4x4 matrix builders the 3-D views place it with.

#include <json/json.h>

#include <string>
#include <vector>

namespace owx
{

struct Vertex {
    std::string id; // the text of the JSON value, UTF-8
    double x = 0.0; // metres
    double y = 0.0;
    double z = 0.0;
};

// Ids of the two vertices joined; not checked against the vertex list.
struct Edge {
    std::string a;
    std::string b;
};

struct Direction {
    int id = 0; // the direction number; key of the measured records
    std::string vertexId;
    double azimuth = 0.0;   // radians
    double elevation = 0.0; // radians
};

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// (cos elevation cos azimuth, cos elevation sin azimuth, sin elevation).
Vec3 UnitVector(const Direction& direction);

class Model
{
  public:
    // Empties the three lists; the camera values stay.
    void Clear();
    // True when there is no vertex.
    bool IsEmpty() const { return vertices.empty(); }

    // Field by field, doubles with ==.
    bool operator==(const Model& other) const;
    bool operator!=(const Model& other) const { return !(*this == other); }

    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    std::vector<Direction> directions;
    bool hasCamera = false; // the file held a camera block
    double cameraAzimuth = 0.0;
    double cameraElevation = 0.0;
    double cameraScale = 0.0;
    double cameraShiftX = 0.0;
    double cameraShiftY = 0.0;
};

// A plain number is metres (radians); an object {"u": unit, "v": number} is
// converted by its unit, an unknown or missing unit taken as it stands. A
// value of another kind throws Json::LogicError.
double ReadLength(const Json::Value& value);
double ReadAngle(const Json::Value& value);
// A text is parsed as a decimal integer (its leading digits, 0 when none);
// any other value through the JSON layer's integer conversion.
int JsonToInt(const Json::Value& value);
std::string JsonToString(const Json::Value& value);

Model ModelFromJson(const Json::Value& value);
// Lengths in "m" and angles in "deg"; empty lists give no key, so an empty
// model without camera is the null value.
Json::Value ModelToJson(const Model& model);
Json::Value LengthToJson(double metres);
Json::Value AngleToJson(double radians);

// An empty model for a missing, unreadable or non-JSON file and for a
// std::runtime_error; Json::LogicError (a value of the wrong kind) passes.
Model TryLoadModel(const std::wstring& path);
// Throws utils::UtilsError "Error while loading model" with the path in the
// detail and the loader's error as its cause.
Model LoadModel(const std::wstring& path);

// Column-major: element k is row k mod 4 of column k div 4.
struct Matrix4 {
    double m[16] = {};

    // The point (x, y, z, 1) mapped; the fourth row is dropped.
    Vec3 Apply(const Vec3& point) const;
    bool operator==(const Matrix4&) const = default;
};

Matrix4 RotationX(double angle);
Matrix4 RotationY(double angle);
Matrix4 RotationZ(double angle);
Matrix4 Scaling(double factor);
Matrix4 Translation(double x, double y, double z);
// left * right.
Matrix4 MatrixProduct(const Matrix4& left, const Matrix4& right);

} // namespace owx
