#include "devtools/FPSDisplay.h"

#include <charconv>
#include <cmath>

#include "platform/Charconv.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/UiSystem.h"

namespace rw {

namespace {

// Rounded half away from zero, as the label always read, and without the machine's number format.
std::string Fixed(double value, int decimals) {
    const double scale = decimals == 0 ? 1.0 : std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return FormatFixed(rounded, decimals);
}

}  // namespace

void FPSDisplay::Update() {
    if (isFPSOn) deltaTime += (time().unscaledDeltaTime - deltaTime) * kSmoothing;
}

void FPSDisplay::FPSSwitch() {
    isFPSOn = true;
}

std::string FPSDisplay::Format(float deltaTime) {
    const double seconds = deltaTime;
    // Until a frame with some length has been averaged there is no rate to show.
    const double fps = seconds > 0 ? 1.0 / seconds : 0.0;
    return Fixed(seconds * 1000.0, 1) + " ms (" + Fixed(fps, 0) + " fps)";
}

void FPSDisplay::OnGUI() {
    UiSystem& ui = engine().ui();
    const int w = ui.screenWidth(), h = ui.screenHeight();
    GuiStyle style;
    style.align = HAlign::Left;
    style.valign = VAlign::Top;
    style.fontSize = static_cast<float>(h * 4 / 100);
    style.color = {1, 1, 1, 1};
    const Rect rect{30, 0, static_cast<float>(w * 2), static_cast<float>(h * 4 / 100)};
    text = isFPSOn ? Format(deltaTime) : std::string();
    ui.Label(rect, text, style);
}

void RegisterFPSDisplay(Registry& r) {
    r.Class<FPSDisplay>("FPSDisplay")
        .Operation("FPSSwitch", &FPSDisplay::FPSSwitch)
        .Field("deltaTime", &FPSDisplay::deltaTime)
        .Field("isFPSOn", &FPSDisplay::isFPSOn)
        .Field("text", &FPSDisplay::text);
}

}  // namespace rw
