// Remembers, across the scene load, that the restart button was pressed.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class GameRestarter : public Behaviour {
public:
    bool restartGame = false;

    void Awake() override;
    void RestartGame() { restartGame = true; }
    // Answers true once per press.
    void IsGameRestarting(bool& restarting);
};

}  // namespace rw
