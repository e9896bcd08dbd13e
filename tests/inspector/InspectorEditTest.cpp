// The inspector's edit path writes a field through its codec as --set does, refuses what
// the field refuses without touching it; headless runs have no inspector at all.
#include "engine/core/object/LoadContext.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/inspector/Inspector.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/render/Camera.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using nlohmann::json;

// Each test gets its own harness and freshly loaded scene, so a value written by one test can't
// reach the next. The component pointers don't own what they point to and are only good while that
// scene stays loaded.
class InspectorEdit : public ::testing::Test {
protected:
    void SetUp() override {
        // The refusal test compares against the field of view of 60 given here, and relies on
        // FollowCamera being given no target.
        ASSERT_EQ(h.loadScene(json::parse(R"({"objects": [
            {"name": "Player", "position": [1, 0, 2]},
            {"name": "Rig", "children": [
                {"name": "Camera", "components": [
                    {"type": "Camera", "fieldOfView": 60},
                    {"type": "FollowCamera"}]}]}]})")),
                  "");
        h.runFrames(1);
        camera = h.component<Camera>("Rig/Camera");
        follow = h.component<FollowCamera>("Rig/Camera");
        // A fatal failure in SetUp skips the test body, so the tests dereference both pointers
        // without checking them.
        ASSERT_TRUE(camera && follow);
    }
    engine::testing::Harness h;
    Camera* camera = nullptr;
    FollowCamera* follow = nullptr;
};

TEST_F(InspectorEdit, WritesTheFieldAsSetDoes) {
    // The value is passed as JSON text, and an empty result means the edit was accepted.
    EXPECT_EQ(editField(*camera, "fieldOfView", "45"), "");
    EXPECT_FLOAT_EQ(camera->fieldOfView, 45);

    // The same value through the codec path --set uses gives the same component state.
    const FieldInfo* offset = follow->typeInfo()->findField("offset");
    ASSERT_TRUE(offset);
    EXPECT_EQ(editField(*follow, "offset", "[1, 2, 3]"), "");
    // Saved before the second write, which goes to the same field and would otherwise replace the
    // state being compared.
    json viaInspector = offset->save(follow);
    ASSERT_EQ(writeField(*follow, *offset, json::array({1, 2, 3}), h.engine().activeScene()), "");
    EXPECT_EQ(offset->save(follow), viaInspector);
    // Two equal saves could both be wrong, so the value itself is checked too.
    EXPECT_EQ(follow->offset, glm::vec3(1, 2, 3));

    // References are paths in the component's scene, resolved at once.
    EXPECT_EQ(editField(*follow, "target", R"("Player")"), "");
    ASSERT_TRUE(follow->target);
    EXPECT_EQ(follow->target->gameObject().name(), "Player");
}

TEST_F(InspectorEdit, RefusedValuesLeaveTheFieldAndAreLogged) {
    // The reason is only a fragment of the expected error. "4 5" is refused because the text as a
    // whole must be one JSON value.
    struct Case {
        const char* field;
        const char* json;
        const char* reason;
    } cases[] = {
        {"fieldOfView", R"("wide")", "a number"},
        {"fieldOfView", "4 5", "not JSON"},
        {"fieldOfView", "", "not JSON"},
        {"zoom", "2", "no such field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.json);
        std::string err = editField(*camera, c.field, c.json);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // All four cases share one camera, so 60 must survive every refusal before it as well.
        EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
        EXPECT_TRUE(h.logged(LogLevel::Error, "Inspector: Camera." + std::string(c.field)));
    }
    // This is valid JSON, so the refusal comes from looking up the object, not from parsing.
    std::string err = editField(*follow, "target", R"("Nobody")");
    EXPECT_NE(err.find("no object \"Nobody\""), std::string::npos) << err;
    EXPECT_FALSE(follow->target);
}

TEST(InspectorHeadless, IsNeverCreated) {
    engine::testing::Harness h;
    EXPECT_EQ(installInspector(h.engine()), nullptr);
    EXPECT_EQ(h.engine().subsystem<Inspector>(), nullptr);
    EXPECT_EQ(Inspector::current(), nullptr);
}

} // namespace
