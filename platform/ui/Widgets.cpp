#include "platform/ui/Widgets.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace rw {

float Slider::value() const {
    float v = drivenByInput ? gameObject().scene().engine().input().sliderValue() : value_;
    return Clamp(v, minValue, maxValue);
}

void Slider::SetValue(float v) {
    if (drivenByInput)
        gameObject().scene().engine().input().SetSliderValue(Clamp(v, minValue, maxValue));
    else
        value_ = Clamp(v, minValue, maxValue);
}

}  // namespace rw
