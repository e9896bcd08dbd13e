// Component look-up answers what dynamic_cast would, whatever the order in which types
// are first asked about, and however many types a query meets.
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <utility>

using namespace engine;

namespace {

class Shape : public Behaviour {};
class Round : public Shape {};
class Ball final : public Round {};
class Box final : public Shape {};
// An interface beside Component, as pointer handlers are.
struct Pressable {
    virtual ~Pressable() = default;
    int presses = 0;
};
// Component is not the first base here, so a wrong pointer adjustment would show.
class Knob final : public Pressable, public Shape {};

TEST(LookupTest, BaseInterfaceAndExactQueriesMatchDynamicCast) {
    engine::testing::Harness h;
    Registry::instance().add<Shape>("test.Shape");
    Registry::instance().add<Ball>("test.Ball"); // Round stays unregistered
    GameObject& o = createGameObject("Things");
    Box& box = o.addComponent<Box>();
    Knob& knob = o.addComponent<Knob>();
    Ball& ball = o.addComponent<Ball>();
    // Asked twice: the first answer is learnt, the second read back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(o.getComponent<Shape>(), static_cast<Shape*>(&box));
        EXPECT_EQ(o.getComponent<Round>(), static_cast<Round*>(&ball));
        EXPECT_EQ(o.getComponent<Ball>(), &ball);
        EXPECT_EQ(o.getComponent<Knob>(), &knob);
        EXPECT_EQ(o.getComponent<Pressable>(), static_cast<Pressable*>(&knob));
        EXPECT_EQ(o.getComponent<Component>(), static_cast<Component*>(&o.transform()));
        EXPECT_EQ(o.getComponent<Transform>(), &o.transform());
        EXPECT_EQ(o.getComponents<Shape>().size(), 3u);
    }
    // A type that is nowhere, asked of every kind of component.
    GameObject& bare = createGameObject("Bare");
    bare.addComponent<Box>();
    EXPECT_EQ(bare.getComponent<Round>(), nullptr);
    EXPECT_EQ(bare.getComponent<Pressable>(), nullptr);
    // A destroyed component is no longer found; the next one of the type is.
    destroy(box);
    EXPECT_EQ(o.getComponent<Shape>(), static_cast<Shape*>(&knob));
}

// Many types under one base: more than one query's table holds.
class Marker : public Component {};
class Unrelated : public Component {};
template <int N> class Numbered final : public Marker {};

template <int N> void addOne(GameObject& o) {
    o.addComponent<Numbered<N>>();
}
template <int... N> void addNumbered(GameObject& o, std::integer_sequence<int, N...>) {
    using Add = void (*)(GameObject&);
    for (Add add : {Add(&addOne<N>)...})
        add(o);
}

TEST(LookupTest, QueriesStayRightPastTheTypesOneQueryCanRemember) {
    engine::testing::Harness h;
    constexpr int kinds = 300;
    GameObject& o = createGameObject("Crowd");
    addNumbered(o, std::make_integer_sequence<int, kinds>{});
    EXPECT_EQ(o.getComponents<Marker>().size(), std::size_t(kinds));
    EXPECT_TRUE(o.getComponents<Unrelated>().empty());
    EXPECT_EQ(o.getComponent<Numbered<kinds - 1>>(), o.getComponents<Marker>().back());
}

} // namespace
