// The tutorial scene's component types and the two small scene components that go with
// them, registered under "match.<Class>".
#pragma once

namespace game::match {

void registerTutorialComponents();

} // namespace game::match
