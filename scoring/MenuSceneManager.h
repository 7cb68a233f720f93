// The score screen: the last run's score and the best one.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Text;

// In the tuning scene its set-up opens the tuning page on its first page.
class MenuSceneManager : public Behaviour {
public:
    Text* currentScoreText = nullptr;
    Text* highScoreText = nullptr;
    std::int32_t currentScore = 0;
    std::int32_t highScore = 0;

    void Start() override;

    // Takes the score the counter handed over, keeps it if it beats the best, and shows both.
    void ShowScores();
};

// MenuSceneManager's fields and operations, for the snapshot and the script.
void RegisterMenuSceneManager(Registry& registry);

}  // namespace rw
