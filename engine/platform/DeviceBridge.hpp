// A small stand-in for the device's Java objects: objects with methods called by name
// and fields read by name. Its installed-package list is a setting.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class BridgeObject;
using BridgeValue = std::variant<std::monostate, int, std::string, std::shared_ptr<BridgeObject>>;

// Thrown for a method or field the object does not have.
class BridgeError : public std::runtime_error {
public:
    explicit BridgeError(const std::string& what) : std::runtime_error(what) {}
};

class BridgeObject {
public:
    using Method = std::function<BridgeValue(const std::vector<BridgeValue>&)>;

    explicit BridgeObject(std::string className) : className_(std::move(className)) {}
    [[nodiscard]] const std::string& className() const { return className_; }

    // Calls `method`; throws BridgeError when there is none.
    BridgeValue call(std::string_view method, const std::vector<BridgeValue>& args = {}) const;
    [[nodiscard]] std::shared_ptr<BridgeObject>
    callObject(std::string_view method, const std::vector<BridgeValue>& args = {}) const;
    [[nodiscard]] int callInt(std::string_view method,
                              const std::vector<BridgeValue>& args = {}) const;
    // Reads `field`; throws BridgeError when there is none.
    [[nodiscard]] BridgeValue get(std::string_view field) const;
    [[nodiscard]] std::string getString(std::string_view field) const;

    void defineMethod(std::string name, Method method) {
        methods_[std::move(name)] = std::move(method);
    }
    void defineField(std::string name, BridgeValue value) {
        fields_[std::move(name)] = std::move(value);
    }

private:
    std::string className_;
    std::map<std::string, Method, std::less<>> methods_;
    std::map<std::string, BridgeValue, std::less<>> fields_;
};

class DeviceBridge {
public:
    // The class-wide "currentActivity" of the player class: getPackageManager() gives an
    // object whose getInstalledPackages(flags) lists the installed packages (size(),
    // get(i), each with the field "packageName").
    [[nodiscard]] static std::shared_ptr<BridgeObject> currentActivity();
    // Reads a class-wide field by name ("currentActivity").
    [[nodiscard]] static BridgeValue getStatic(std::string_view className, std::string_view field);
    // The stand-in's package list (a setting).
    static void setInstalledPackages(std::vector<std::string> packages);
};

} // namespace engine
