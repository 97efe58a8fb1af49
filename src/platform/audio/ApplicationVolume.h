// ApplicationVolume: the volume of this application's own sound (0.0 to
// 1.0), on top of each player's; the own player of the server sets it.
#pragma once

namespace ApplicationVolume {
void set(float volume);
float get();
}
