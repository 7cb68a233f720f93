// The user interface's elements as the game sets and reads them. Layout and drawing belong to the
// interface toolkit; headless runs keep the state.
#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/render/Components.h"

namespace rw {

class Text : public Component {
public:
    std::string text;
};

class Image : public Component {
public:
    Color color;
    float fillAmount = 1;
    // Whether taps on the image stop here or reach what is under it.
    bool raycastTarget = true;
};

class Button : public Component {
public:
    bool interactable = true;
    // "Class.Operation" on the behaviour the button is bound to; the toolkit calls it on click.
    std::string onClick;
};

// A slider; the steering slider's value comes from the player's input, every other slider keeps
// its own.
class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    bool drivenByInput = false;

    float value() const;
    void SetValue(float v);

private:
    float value_ = 0;
};

}  // namespace rw
