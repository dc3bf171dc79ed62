// The point-value tree walk: pre-order, path texts with and without the
// start node's name, and a visitor that ends the walk.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online/sorvuvaluetree.h"

using namespace k7700;

namespace
{

// Plant / Motor (point 11, part Gear / point 12) / point 13.
std::shared_ptr<SorvuValueParentNode> plant()
{
    // The children are added in the order the walk must report them. The null child of Motor must
    // not lead to a visit.
    auto root = std::make_shared<SorvuValueParentNode>(1, L"Plant");
    auto motor = std::make_shared<SorvuValueParentNode>(2, L"Motor");
    auto gear = std::make_shared<SorvuValueParentNode>(3, L"Gear");
    motor->AddChild(std::make_shared<SorvuValuePointNode>(11, L"DE", nullptr));
    gear->AddChild(std::make_shared<SorvuValuePointNode>(12, L"In", nullptr));
    motor->AddChild(gear);
    motor->AddChild(nullptr);
    root->AddChild(motor);
    root->AddChild(std::make_shared<SorvuValuePointNode>(13, L"Fan", nullptr));
    return root;
}

struct Visit {
    int32_t id;
    std::wstring path;
    // Lets whole visit lists be compared at once, so order, ids and path texts are checked
    // together.
    bool operator==(const Visit&) const = default;
};

// Records each node before deciding whether to go on, so the node with id stopAt is still the last
// entry. No node here has the id -1, so the default walks the whole tree.
std::vector<Visit> walk(const SorvuValueNode& start, const std::wstring& path, bool includeStart,
                        int32_t stopAt = -1)
{
    std::vector<Visit> visits;
    SorvuValueTreeWalk(start, path, includeStart, [&](const SorvuValueNode& node, const std::wstring& text) {
        visits.push_back({node.GetId(), text});
        return node.GetId() != stopAt;
    });
    return visits;
}

} // namespace

TEST(SorvuValueTree, PreOrderWithPathTexts)
{
    // Without the start node's name the start gets the given path itself, here empty, and its
    // children get no leading slash.
    const auto root = plant();
    const std::vector<Visit> below{{1, L""},           {2, L"Motor"},          {11, L"Motor/DE"},
                                   {3, L"Motor/Gear"}, {12, L"Motor/Gear/In"}, {13, L"Fan"}};
    EXPECT_EQ(walk(*root, L"", false), below);

    const std::vector<Visit> withStart{
        {2, L"Top/Motor"}, {11, L"Top/Motor/DE"}, {3, L"Top/Motor/Gear"}, {12, L"Top/Motor/Gear/In"}};
    // The first child is Motor. Its name is joined to the given path, and everything below builds
    // on "Top/Motor".
    EXPECT_EQ(walk(*root->GetChildren()[0], L"Top", true), withStart);

    const SorvuValuePointNode point(5, L"Alone", nullptr);
    EXPECT_EQ(walk(point, L"", false), (std::vector<Visit>{{5, L""}}));
}

TEST(SorvuValueTree, VisitorEndsTheWalk)
{
    // Stopping at Gear leaves 1, 2, 11 and 3. Its child 12 and also 13, in another branch, stay
    // unvisited: the stop ends the whole walk, which then returns false.
    const auto root = plant();
    const std::vector<Visit> visits = walk(*root, L"", false, 3);
    ASSERT_EQ(visits.size(), 4u);
    EXPECT_EQ(visits.back().id, 3);
    EXPECT_FALSE(SorvuValueTreeWalk(*root, L"", false,
                                    [](const SorvuValueNode&, const std::wstring&) { return false; }));
    EXPECT_TRUE(SorvuValueTreeWalk(*root, L"", false,
                                   [](const SorvuValueNode&, const std::wstring&) { return true; }));
}
