/*
 * Builds a small graph of objects whose methods are closures looked up by name, leading from the
 * activity to the package manager, the package list and each package's info. Every step makes
 * fresh objects; the state they share is one process-wide list of package names. The typed
 * accessors go through call or get and throw BridgeError when the value found is of another type.
 */
#include "engine/platform/DeviceBridge.hpp"

namespace engine {

namespace {
std::vector<std::string> installedPackages;

std::shared_ptr<BridgeObject> makePackageInfo(const std::string& name) {
    auto info = std::make_shared<BridgeObject>("android.content.pm.PackageInfo");
    info->defineField("packageName", name);
    return info;
}

std::shared_ptr<BridgeObject> makePackageList() {
    auto list = std::make_shared<BridgeObject>("java.util.List");
    // Both closures capture a copy of the names, so a list already handed out keeps its size and
    // contents when setInstalledPackages runs later.
    auto packages = installedPackages;
    list->defineMethod("size", [packages](const std::vector<BridgeValue>&) -> BridgeValue {
        return int(packages.size());
    });
    list->defineMethod("get", [packages](const std::vector<BridgeValue>& args) -> BridgeValue {
        if (args.size() != 1 || !std::holds_alternative<int>(args[0]))
            throw BridgeError("List.get takes one index");
        int i = std::get<int>(args[0]);
        // With two packages, 0 and 1 pass, while -1 and 2 throw.
        if (i < 0 || std::size_t(i) >= packages.size())
            throw BridgeError("List.get: index " + std::to_string(i) + " out of bounds");
        return makePackageInfo(packages[std::size_t(i)]);
    });
    return list;
}
} // namespace

BridgeValue BridgeObject::call(std::string_view method,
                               const std::vector<BridgeValue>& args) const {
    // The map's std::less<> comparator lets the string_view be looked up without building a
    // std::string.
    auto it = methods_.find(method);
    if (it == methods_.end())
        throw BridgeError(className_ + " has no method " + std::string(method));
    return it->second(args);
}

std::shared_ptr<BridgeObject> BridgeObject::callObject(std::string_view method,
                                                       const std::vector<BridgeValue>& args) const {
    BridgeValue v = call(method, args);
    // get_if gives null for any other alternative, including the empty one, so a mismatch ends in
    // a BridgeError that names the class and method.
    if (auto* o = std::get_if<std::shared_ptr<BridgeObject>>(&v))
        return *o;
    throw BridgeError(className_ + "." + std::string(method) + " did not return an object");
}

int BridgeObject::callInt(std::string_view method, const std::vector<BridgeValue>& args) const {
    BridgeValue v = call(method, args);
    if (auto* i = std::get_if<int>(&v))
        return *i;
    throw BridgeError(className_ + "." + std::string(method) + " did not return an int");
}

BridgeValue BridgeObject::get(std::string_view field) const {
    auto it = fields_.find(field);
    if (it == fields_.end())
        throw BridgeError(className_ + " has no field " + std::string(field));
    return it->second;
}

std::string BridgeObject::getString(std::string_view field) const {
    BridgeValue v = get(field);
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    throw BridgeError(className_ + "." + std::string(field) + " is not a string");
}

std::shared_ptr<BridgeObject> DeviceBridge::currentActivity() {
    auto activity = std::make_shared<BridgeObject>("android.app.Activity");
    activity->defineMethod("getPackageManager", [](const std::vector<BridgeValue>&) -> BridgeValue {
        auto pm = std::make_shared<BridgeObject>("android.content.pm.PackageManager");
        // The arguments are ignored, so a caller may pass flags or nothing.
        pm->defineMethod(
            "getInstalledPackages",
            [](const std::vector<BridgeValue>&) -> BridgeValue { return makePackageList(); });
        return pm;
    });
    return activity;
}

BridgeValue DeviceBridge::getStatic(std::string_view className, std::string_view field) {
    // The field name alone decides the result; className only goes into the error text.
    if (field == "currentActivity")
        return currentActivity();
    throw BridgeError(std::string(className) + " has no static field " + std::string(field));
}

void DeviceBridge::setInstalledPackages(std::vector<std::string> packages) {
    installedPackages = std::move(packages);
}

} // namespace engine
