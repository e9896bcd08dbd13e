// Listed: the base of a component that its module's system keeps in a list while it is
// enabled on an active object. It joins the list on enable and leaves it on disable; the
// system's add and remove keep the list in the order of enabling. With no running engine
// (or no such system) both do nothing.
//
//     class Camera : public Listed<Camera, RenderSystem> { ... };
//     extern template class Listed<Camera, RenderSystem>;   // in Camera.hpp
//     template class Listed<Camera, RenderSystem>;          // in Camera.cpp
//
// The system needs only a forward declaration in the component's header: the members are
// compiled once, in the component's own file, where the system is complete.
//
// A type that does more on enable or disable overrides the hook and calls join() or
// leave() where its work needs it. A type that others may derive from also calls leave()
// from its destructor: a subclass's onDisable may not reach ours, and the list must not
// keep a freed component (leaving twice does nothing).
#pragma once

namespace engine {

class Component;

template <class Self, class System, class Base = Component> class Listed : public Base {
public:
    void onEnable() override;
    void onDisable() override;

protected:
    Listed() = default;
    ~Listed() override = default;

    // Puts this component last in its system's list (moves it there if listed already).
    void join();
    // Takes this component out of its system's list, if it is there.
    void leave();
};

template <class Self, class System, class Base> void Listed<Self, System, Base>::onEnable() {
    join();
}

template <class Self, class System, class Base> void Listed<Self, System, Base>::onDisable() {
    leave();
}

template <class Self, class System, class Base> void Listed<Self, System, Base>::join() {
    if (System* system = System::current())
        system->add(static_cast<Self&>(*this));
}

template <class Self, class System, class Base> void Listed<Self, System, Base>::leave() {
    if (System* system = System::current())
        system->remove(static_cast<Self&>(*this));
}

} // namespace engine
