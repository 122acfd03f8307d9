#pragma once
// Whether the desktop prefers a dark appearance: the freedesktop portal's
// "org.freedesktop.appearance" / "color-scheme" (1 dark, 2 light, 0 no preference). Without a
// portal, or with no preference, the answer is light.

namespace nuvaro {

bool systemPrefersDark();

}  // namespace nuvaro
