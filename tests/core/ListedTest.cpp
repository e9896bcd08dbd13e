// A listed component is in its system's list while it is enabled on an active object, in
// the order of enabling, and out of it once disabled, hidden or destroyed, even when a
// subclass's onDisable never reaches the base or the list is being walked.
#include "engine/core/object/Listed.hpp"
#include "engine/core/base/ComponentList.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/frame/Subsystem.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

class Roster;

class Member : public Listed<Member, Roster> {
public:
    std::function<void()> whenVisited;
    ~Member() override { leave(); }
};

// Skips the base's onDisable, as a careless subclass would.
class Forgetful : public Member {
public:
    void onDisable() override {}
};

// A module system keeping its members in a list and walking it once a frame.
class Roster final : public Subsystem {
public:
    static Roster* current() {
        Engine* e = Engine::tryCurrent();
        return e ? e->subsystem<Roster>() : nullptr;
    }
    void add(Member& m) { addLast(members, m); }
    void remove(Member& m) { removeFrom(members, m); }
    void advance(float, float) override {
        for (std::size_t i = 0; i < members.size(); ++i) {
            visited.push_back(members[i]->name());
            if (members[i]->whenVisited)
                members[i]->whenVisited();
        }
    }
    std::vector<Member*> members;
    std::vector<std::string> visited;
};

struct ListedTest : ::testing::Test {
    engine::testing::Harness h{
        {.configure = [](Engine& e) { e.addSubsystem(std::make_unique<Roster>()); }}};
    Roster& roster = *h.engine().subsystem<Roster>();

    template <class T = Member> T& make(const std::string& name) {
        return createGameObject(name).addComponent<T>();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (Member* m : roster.members)
            out.push_back(m->name());
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(ListedTest, JoinsInTheOrderOfEnablingAndRejoinsLast) {
    Member& a = make("A");
    Member& b = make("B");
    Member& c = make("C");
    EXPECT_EQ(names(), (Names{"A", "B", "C"}));

    a.setEnabled(false);
    b.gameObject().setActive(false);
    EXPECT_EQ(names(), Names{"C"});

    b.gameObject().setActive(true);
    a.setEnabled(true);
    EXPECT_EQ(names(), (Names{"C", "B", "A"}));

    // Enabling what is enabled already changes nothing.
    c.setEnabled(true);
    EXPECT_EQ(names(), (Names{"C", "B", "A"}));
}

TEST_F(ListedTest, LeavesWhenDestroyedEnabledOrDisabled) {
    Member& a = make("A");
    Member& b = make("B");
    make("C");
    b.setEnabled(false);
    destroy(a.gameObject());
    destroy(b.gameObject());
    h.runFrames(1);
    EXPECT_EQ(names(), Names{"C"});
}

TEST_F(ListedTest, LeavesOnDestructionWhenASubclassSkipsTheBaseOnDisable) {
    Forgetful& f = make<Forgetful>("F");
    make("B");
    f.setEnabled(false);
    EXPECT_EQ(names(), (Names{"F", "B"})); // its onDisable did not reach the base
    destroy(f.gameObject());
    h.runFrames(1);
    EXPECT_EQ(names(), Names{"B"});
    h.runFrames(1); // walking the list reaches no freed member
    EXPECT_EQ(roster.visited.back(), "B");
}

TEST_F(ListedTest, ADestructionDuringTheWalkTakesEffectAtTheEndOfTheFrame) {
    Member& a = make("A");
    Member& b = make("B");
    make("C");
    a.whenVisited = [&] { destroy(b.gameObject()); };
    h.runFrames(1);
    EXPECT_EQ(roster.visited, (Names{"A", "B", "C"}));
    EXPECT_EQ(names(), (Names{"A", "C"}));
}

} // namespace
