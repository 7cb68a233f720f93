// The game scene's screens, laid out and styled: the intro, the main menu with its free-run
// offer, settings (also the pause screen) with the reset dialog, the shop, the death screen, the
// in-run display and the countdown. The builder makes the objects and elements and hands back
// the ones the behaviours are wired to.
#pragma once

#include <array>
#include <vector>

#include "platform/Scene.h"
#include "platform/ui/Widgets.h"

namespace rw {

struct ScreenObjects {
    // Intro.
    GameObject* intro = nullptr;
    std::array<GameObject*, 2> introPages{};
    std::array<GameObject*, 2> blackBlocks{};

    // Main menu.
    GameObject* mainMenu = nullptr;
    GameObject* freeRunPanel = nullptr;
    Text* freeRunActiveText = nullptr;
    Button* freeRunButton = nullptr;
    GameObject* freeRunOverlay = nullptr;
    std::array<Image*, 2> freeRunWatchImages{};
    std::vector<Image*> freeRunTrackImages;
    std::vector<GameObject*> coinDisplays;  // each has a Text

    // Settings.
    GameObject* settings = nullptr;
    std::array<GameObject*, 2> musicTick{};
    std::array<GameObject*, 2> gameSoundsTick{};
    std::array<GameObject*, 2> gyroText{};
    std::array<GameObject*, 2> reducedMotionMarks{};
    std::array<GameObject*, 2> vibrationMarks{};
    std::array<GameObject*, 3> graphicsMarks{};  // AUTO, HIGH, LOW
    Slider* gyroSlider = nullptr;
    Image* sensitivityBlockImage = nullptr;
    GameObject* resetDataWarning = nullptr;

    // Shop.
    GameObject* shop = nullptr;
    GameObject* activeText = nullptr;
    GameObject* selectText = nullptr;
    Text* buyText = nullptr;
    GameObject* buyImage = nullptr;
    Image* coinImage = nullptr;
    GameObject* shopCoinDisplay = nullptr;

    // Death screen.
    GameObject* highScore = nullptr;
    Text* sessionCoinsText = nullptr;
    GameObject* reviveOffer = nullptr;
    // Over the offer (not inside it, so that it can keep taps from the offer's button).
    Image* reviveOfferOverlay = nullptr;
    Image* reviveCountdownImage = nullptr;
    std::array<Image*, 2> reviveBlockImages{};
    GameObject* againText = nullptr;
    Image* adBlockImage = nullptr;
    Text* currentScoreText = nullptr;
    Text* highScoreText = nullptr;

    // In-run display.
    GameObject* inGamePause = nullptr;
    GameObject* runDisplay = nullptr;  // tagged "CanvasOthers"
    Text* runCoinText = nullptr;
    Text* counterText = nullptr;
    GameObject* firstRunHint = nullptr;  // a prompt in the first runs; holds firstRunHintText
    Text* firstRunHintText = nullptr;
    GameObject* steeringControls = nullptr;  // tagged "CanvasOthers"
    Slider* steeringSlider = nullptr;
    GameObject* scoreAndJump = nullptr;  // tagged "SkorVeZıplama"
    Text* scoreText = nullptr;
    GameObject* jumpButtonBig = nullptr;
    GameObject* jumpButtonSmall = nullptr;
};

ScreenObjects BuildScreens(Scene& scene);

// The splash scene's screen: a fading logo and a loading line.
struct SplashObjects {
    Image* textImage = nullptr;
    GameObject* loadingText = nullptr;
};
SplashObjects BuildSplashScreen(Scene& scene);

}  // namespace rw
