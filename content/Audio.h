// The music player's object in the game scene, and its names for the headless runner.
#pragma once

namespace rw {

class Registry;
class Scene;

// The object tagged "Music": a looping audio source and the ThemeSongScript that picks and fades
// its song. Only the first one built survives scene loads; later ones remove themselves.
void BuildMusicPlayer(Scene& scene);

// ThemeSongScript's fields and PickSong, with its source's clip, volume and playing state.
void DescribeAudio(Registry& registry);

}  // namespace rw
