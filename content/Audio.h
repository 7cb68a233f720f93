// The music player's object in the game scene.
#pragma once

namespace rw {

class Scene;

// The object tagged "Music": a looping audio source and the ThemeSongScript that picks and fades
// its song. Only the first one built survives scene loads; later ones remove themselves.
void BuildMusicPlayer(Scene& scene);

}  // namespace rw
