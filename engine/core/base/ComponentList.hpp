// ComponentList: the two moves of a module system's list of enabled components. Enabling
// puts a component last (the list keeps the order of enabling); disabling takes it out.
#pragma once

#include <algorithm>
#include <vector>

namespace engine {

template <class T> void addLast(std::vector<T*>& list, T& item) {
    std::erase(list, &item);
    list.push_back(&item);
}

template <class T> void removeFrom(std::vector<T*>& list, T& item) {
    std::erase(list, &item);
}

} // namespace engine
