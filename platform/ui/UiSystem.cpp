#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/Engine.h"

namespace rw {

UiSystem::UiSystem(Engine& engine) : engine_(&engine) {}

void UiSystem::SetScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

float UiSystem::scale() const {
    return std::min(width_ / kReferenceWidth, height_ / kReferenceHeight);
}

Vec2 UiSystem::ScreenToReference(Vec2 p) const {
    float s = scale();
    float ox = (width_ - kReferenceWidth * s) / 2, oy = (height_ - kReferenceHeight * s) / 2;
    return {(p.x - ox) / s, (p.y - oy) / s};
}

Vec2 UiSystem::ReferenceToScreen(Vec2 r) const {
    float s = scale();
    float ox = (width_ - kReferenceWidth * s) / 2, oy = (height_ - kReferenceHeight * s) / 2;
    return {ox + r.x * s, oy + r.y * s};
}

void UiSystem::ProcessInput(Scene&) {}
bool UiSystem::ScreenRect(const GameObject&, Rect&) const { return false; }
GameObject* UiSystem::HitTest(Scene&, Vec2) const { return nullptr; }
void UiSystem::SetFocus(GameObject* object) { focused_ = object; }

void UiSystem::Label(Rect pixels, const std::string& text, const GuiStyle& style) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.text.rect = pixels;
    c.text.text = text;
    c.text.fontSize = style.fontSize;
    c.text.color = style.color;
    c.text.style = style.style;
    c.text.align = style.align;
    c.text.valign = style.valign;
    immediate_.push_back(std::move(c));
}

void UiSystem::BeginGui() { immediate_.clear(); }

const DrawList& UiSystem::BuildDrawList(Scene&) {
    drawList_.Clear();
    drawList_.width = width_;
    drawList_.height = height_;
    drawList_.commands.insert(drawList_.commands.end(), immediate_.begin(), immediate_.end());
    return drawList_;
}

const std::vector<LaidOutElement>& UiSystem::Layout(Scene&) { return laidOut_; }

}  // namespace rw
