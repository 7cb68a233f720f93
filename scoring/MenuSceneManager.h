// The score screen: the last run's score and the best one.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"

namespace rw {

class Text;

// Its set-up would open the tuning page's first page when it sits in the tuning scene; until that
// page exists it has no set-up at all.
class MenuSceneManager : public Behaviour {
public:
    Text* currentScoreText = nullptr;
    Text* highScoreText = nullptr;
    std::int32_t currentScore = 0;
    std::int32_t highScore = 0;

    // Takes the score the counter handed over, keeps it if it beats the best, and shows both.
    void ShowScores();
};

}  // namespace rw
