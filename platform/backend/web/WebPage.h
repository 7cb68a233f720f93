// What the page offers a game beyond its canvas: a short line to the player, the screen kept on,
// the phone's vibration. Each does nothing where the browser lacks it.
#pragma once

namespace rw::webpage {

// Shown over the game for a few seconds; lines that come while one shows are added to it.
void Notice(const char* text);
// Asks the browser to keep the screen on (true) or lets it dim again (false).
void KeepScreenOn(bool on);
void Vibrate(int milliseconds);
// Whether the page covers the game with its "turn your phone" notice (a phone held sideways).
bool Sideways();

}  // namespace rw::webpage
