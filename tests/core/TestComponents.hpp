// Small components that record what the engine calls on them.
#pragma once

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/scene/Event.hpp"
#include "engine/core/scene/Prefab.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coretest {

// Everything any recorder saw, in order: "name.hook".
std::vector<std::string>& journal();

// Several recorders write to one journal, so give each its own label to tell them apart: with
// label "a", start adds "a.start".
class Recorder : public engine::Behaviour {
public:
    std::string label = "r";
    bool throwInUpdate = false;
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    // Notes before it throws, so the journal shows the update even when it fails.
    void update() override {
        note("update");
        if (throwInUpdate)
            throw std::runtime_error("boom");
    }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void note(const std::string& hook) { journal().push_back(label + "." + hook); }
};

// Named operations and coroutines whose calls are stamped with the game time.
class Clocked : public engine::Behaviour {
public:
    std::vector<double> ticks;
    std::vector<std::string> calls;
    // A negative value never cancels. Otherwise the repetition ends in the Tick that brings ticks
    // to this size; 0 and 1 both end it in the first.
    int cancelAfter = -1;
    bool scheduleInTick = false;
    void Tick();
    void Other();
    void Chained();
    engine::Coroutine Routine();
};

enum class Colour { Red, Green };

struct Entry {
    std::string label;
    int count = 0;
    // The strings are the keys under which the members are registered, apart from the C++ names.
    static void reflect(engine::RecordBuilder<Entry>& b) {
        b.field("label", &Entry::label).field("count", &Entry::count);
    }
};

// Every kind of field a scene file can set.
class Fields : public engine::Behaviour {
public:
    int number = 0;
    float speed = 1;
    bool flag = false;
    std::string text;
    glm::vec3 offset{0};
    Colour colour = Colour::Red;
    std::vector<int> numbers;
    std::vector<Entry> entries;
    engine::Ref<engine::GameObject> other;
    engine::Ref<Recorder> recorder;
    std::vector<engine::Ref<engine::GameObject>> points;
    engine::Prefab prefab;
    engine::Event<> onPoke;
    // Filled by the operations below and not registered as a field, so it shows only what was
    // called, in call order.
    std::vector<std::string> received;
    void Take(std::string s) { received.push_back(s); }
    void TakeInt(int n) { received.push_back(std::to_string(n)); }
    // The prefix tells the overloads apart: Take(7) records "int:7", while Take("7") records "7".
    void Take(int n) { received.push_back("int:" + std::to_string(n)); }
    void Poke() { received.push_back("poke"); }
};

void registerTestTypes();

namespace fs = std::filesystem;

// A throw-away assets folder with scenes/ and prefabs/.
class AssetDir {
public:
    AssetDir() {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // folders within one process apart: process 42 gets names ending in "42-0", then "42-1".
        root_ = fs::temp_directory_path() / ("fusetag-scenes-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter()++));
        fs::create_directories(root_ / "scenes");
        fs::create_directories(root_ / "prefabs");
    }
    ~AssetDir() { fs::remove_all(root_); }
    void write(const std::string& rel, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the text can be read
        // as soon as write returns. It makes no folders: rel must lie in one that exists.
        std::ofstream(root_ / rel) << text;
    }
    [[nodiscard]] const fs::path& root() const { return root_; }

private:
    static int& counter() {
        static int c = 0;
        return c;
    }
    fs::path root_;
};

} // namespace coretest

// Stands outside coretest because a template of engine cannot be specialised from within an
// unrelated namespace. A new Colour needs a pair here and a larger array size.
template <> struct engine::EnumNames<coretest::Colour> {
    static constexpr std::array<std::pair<std::string_view, coretest::Colour>, 2> values{
        {{"Red", coretest::Colour::Red}, {"Green", coretest::Colour::Green}}};
};
