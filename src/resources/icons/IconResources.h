#pragma once

namespace resources {

// Registers the embedded action-bar icons (:/viewer/action_bar/...); static
// libraries need it said once before the first icon is loaded.
void initIconResources();

} // namespace resources
