// The menu's best score: a small label that shows the stored best each time the menu opens, and
// nothing before there is one.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class GameObject;
class Text;

class BestScoreLabel : public Behaviour {
public:
    GameObject* label = nullptr;  // hidden while there is no best
    Text* text = nullptr;

    void OnEnable() override;
    void Start() override;

private:
    void Refresh();
};

}  // namespace rw
