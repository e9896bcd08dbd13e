// The direct baselines' count of touching pairs: the pairs whose manifold holds a point in
// contact, as the engine counts touching, so engine and direct figures compare.
#pragma once

#include <btBulletCollisionCommon.h>

namespace benchsupport {

inline int touchingPairs(btCollisionDispatcher& dispatcher) {
    int touching = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int k = 0; k < m->getNumContacts(); ++k)
            if (m->getContactPoint(k).getDistance() <= 0.01f) {
                ++touching;
                break;
            }
    }
    return touching;
}

} // namespace benchsupport
