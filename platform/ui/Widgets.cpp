/*
 * Lays elements out inside their parents and keeps slider values in range. Place and Stretch only
 * write anchors and offsets, which Resolve turns into a rectangle once the parent's is known.
 * SetValue limits what it stores, and value() limits it again on reading, because the bounds are
 * public fields and may have changed since.
 */
#include "platform/ui/Widgets.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace rw {

void UiRect::Place(Vec2 anchor, Vec2 center, Vec2 size) {
    anchorMin = anchorMax = anchor;
    offsetMin = {center.x - size.x / 2, center.y - size.y / 2};
    offsetMax = {center.x + size.x / 2, center.y + size.y / 2};
}

void UiRect::Stretch(float left, float top, float right, float bottom) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    offsetMin = {left, top};
    // Margins point inwards, so these two are negated: in a 1080-wide parent, a right margin of 40
    // ends the element at 1040.
    offsetMax = {-right, -bottom};
}

Rect UiRect::Resolve(const Rect& p) const {
    float x0 = p.x + anchorMin.x * p.w + offsetMin.x;
    float y0 = p.y + anchorMin.y * p.h + offsetMin.y;
    float x1 = p.x + anchorMax.x * p.w + offsetMax.x;
    float y1 = p.y + anchorMax.y * p.h + offsetMax.y;
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

float Slider::value() const {
    float v = drivenByInput ? gameObject().scene().engine().input().sliderValue() : value_;
    return Clamp(v, minValue, maxValue);
}

void Slider::SetValue(float v) {
    if (!std::isfinite(v)) v = minValue;
    v = Clamp(v, minValue, maxValue);
    if (wholeNumbers) v = std::round(v);
    float before = value();
    if (drivenByInput)
        gameObject().scene().engine().input().SetSliderValue(v);
    else
        value_ = v;
    if (v != before)
        for (auto& listener : onValueChanged) listener(v);
}

float Slider::normalizedValue() const {
    float range = maxValue - minValue;
    return range > 0 ? (value() - minValue) / range : 0;
}

}  // namespace rw
