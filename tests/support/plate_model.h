#pragma once
// A deflection-shape model for tests: a plate of four corners "a" to "d",
// its four edges, and one direction along z at each corner (1 to 4).

#include "modules/owx/owxmodel.h"

namespace kr7test
{

inline owx::Model plate_model()
{
    owx::Model m;
    m.vertices = {{"a", 0, 0, 0}, {"b", 1, 0, 0}, {"c", 1, 1, 0}, {"d", 0, 1, 0}};
    m.edges = {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"d", "a"}};
    int id = 1;
    for (const char* v : {"a", "b", "c", "d"})
        m.directions.push_back({id++, v, 0.0, 1.5707963267948966});
    return m;
}

} // namespace kr7test
