#pragma once

namespace goo {
// Makes every game component known by its file name. Call once before loading any scene.
void RegisterGameComponents();
}  // namespace goo
