#include "content/Audio.h"
#include "content/SceneParts.h"
#include "content/Scenes.h"
#include "effects/MaterialChangeScript.h"
#include "shop/BallChoseSettings.h"
#include "shop/BallSelection.h"
#include "shop/CoinCount.h"

#include <initializer_list>
#include <string_view>

#include "pickups/Coins.h"
#include "platform/Registry.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/MenuSceneManager.h"
#include "scoring/Score.h"
#include "scoring/ScoreDeneme.h"
#include "track/TrackManager2.h"
#include "ui/ControlButtonsOrganizer.h"
#include "ui/CoreButtonHandler.h"
#include "ui/CounterText.h"
#include "ui/GyroSaver.h"
#include "ui/GyroSlider.h"
#include "ui/HyperLink.h"
#include "ui/IntroSettingsScript.h"
#include "ui/JumpButtonScript.h"
#include "ui/MainMenuScript.h"
#include "ui/NavigationBarBackToMainMenu.h"
#include "ui/NavigationBarHighScore.h"
#include "ui/NavigationBarPause.h"
#include "ui/NavigationBarQuit.h"
#include "ui/SplashScript.h"

namespace rw {

namespace {

// Objects of the scene with any of the tags, templates and objects being destroyed left out.
int LiveTagged(const TrackManager2& t, std::initializer_list<std::string_view> tags) {
    std::size_t n = 0;
    for (std::string_view tag : tags) n += t.scene().FindGameObjectsWithTag(tag, true).size();
    return static_cast<int>(n);
}

// Children of a piece with any of the tags; none for a destroyed piece.
int TaggedChildren(const GameObject* piece, std::initializer_list<std::string_view> tags) {
    if (!piece) return 0;
    int n = 0;
    for (const Transform* child : piece->transform().children()) {
        const GameObject& o = child->gameObject();
        if (o.isDestroyed()) continue;
        for (std::string_view tag : tags) n += o.CompareTag(tag);
    }
    return n;
}

void DescribeTrackManager2(Registry& r) {
    r.Class<TrackManager2>("TrackManager2")
        .Operation("ExtandTrack", &TrackManager2::ExtandTrack)
        .Field("i", &TrackManager2::i)
        .Field("trackCycle", &TrackManager2::trackCycle)
        .Field("trackPassed", &TrackManager2::trackPassed)
        .Field("emptyStraightTrackRatio", &TrackManager2::emptyStraightTrackRatio)
        .Field("isMined", &TrackManager2::isMined)
        .Field("isObstacleOn", &TrackManager2::isObstacleOn)
        .Computed("liveCoins", [](const TrackManager2& t) { return LiveTagged(t, {"Coin"}); })
        .Computed("liveMines", [](const TrackManager2& t) { return LiveTagged(t, {"Mine"}); })
        .Computed("livePowerUps",
                  [](const TrackManager2& t) {
                      return LiveTagged(t, {"SlowDown", "CoinMagnet"});
                  })
        .Snapshot([](const TrackManager2& t, JsonWriter& json) {
            json.Key("pieces").BeginArray();
            const auto& sources = t.pieceSources();
            for (size_t k = 0; k < t.trackPiecesList.size(); ++k) {
                json.BeginObject();
                json.Field("kind", static_cast<int>(t.towardsList[k]));
                json.Field("heading", static_cast<int>(t.directionList[k]));
                json.Field("template",
                           k < sources.size() ? TrackManager2::SourceName(sources[k]) : "?");
                const GameObject* piece = t.trackPiecesList[k].get();
                json.Field("alive", piece != nullptr);
                json.Field("coins", TaggedChildren(piece, {"Coin"}));
                json.Field("mines", TaggedChildren(piece, {"Mine"}));
                json.Field("powerUps", TaggedChildren(piece, {"SlowDown", "CoinMagnet"}));
                json.EndObject();
            }
            json.EndArray();
        });
}

bool AnyShown(const Scene& scene, const char* tag) {
    for (GameObject* o : scene.FindGameObjectsWithTag(tag, true))
        if (o->activeInHierarchy()) return true;
    return false;
}

void DescribeTop(Registry& r) {
    r.Class<Top>("Top")
        .Operation("StartGame", &Top::StartGame)
        .Operation("InMenuScene", &Top::InMenuScene)
        .Operation("InSettingsScene", &Top::InSettingsScene)
        .Operation("InShopScene", &Top::InShopScene)
        .Operation("InIntroScene", &Top::InIntroScene)
        .Operation("PauseGame", &Top::PauseGame)
        .Operation("ContinueGame", &Top::ContinueGame)
        .Operation("Dead", &Top::Dead)
        .Operation("Resurrect", &Top::Resurrect)
        .Operation("JumpButtonPressed", &Top::JumpButtonPressed)
        .Field("isGamePlaying", &Top::isGamePlaying)
        .Field("isSpeedingUp", &Top::isSpeedingUp)
        .Field("isDead", &Top::isDead)
        .Field("invulnerable", &Top::invulnerable)
        .Field("isRewarded", &Top::isRewarded)
        .Field("trackNo", &Top::trackNo)
        .Field("counter", &Top::counter)
        .Field("speedCoef", &Top::speedCoef)
        .Field("timeMultiplierCoef", &Top::timeMultiplierCoef)
        .Field("rotationSpeed", &Top::rotationSpeed)
        .Field("gyroInput", &Top::gyroInput)
        .Field("isGyroEnabled", &Top::isGyroEnabled)
        .Field("gyroSensitivity", &Top::gyroSensitivity)
        .Field("gyroLowerSensitivity", &Top::gyroLowerSensitivity)
        .Field("isJumping", &Top::isJumping)
        .Field("isJumpSoundOn", &Top::isJumpSoundOn)
        .Field("altitude", &Top::altitude)
        .Field("jumpVelocity", &Top::jumpVelocity)
        .Field("currentJumpVelocity", &Top::currentJumpVelocity)
        .Field("speedingUpTimer", &Top::speedingUpTimer)
        .Field("speedingUpDummyTimer", &Top::speedingUpDummyTimer)
        .Field("slowDownCoef", &Top::slowDownCoef)
        .Field("isMagnetOn", &Top::isMagnetOn)
        .Field("isSlowdownOn", &Top::isSlowdownOn)
        .Field("doubleCoin", &Top::doubleCoin)
        .Field("passedTrackCycle", &Top::passedTrackCycle)
        .Computed("ball", [](const Top& t) { return t.transform().position(); })
        .Computed("middle",
                  [](const Top& t) { return t.middle ? t.middle->transform().position() : Vec3{}; })
        .Computed(
            "middleEuler",
            [](const Top& t) { return t.middle ? t.middle->transform().eulerAngles() : Vec3{}; })
        .Snapshot([](const Top& t, JsonWriter& json) {
            const Scene& scene = t.scene();
            json.Key("screens").BeginObject();
            for (const char* tag : {"Menu", "Settings", "Shop", "HighScore", "InGamePause",
                                    "CanvasOthers", "SkorVeZıplama"})
                json.Field(tag, AnyShown(scene, tag));
            json.Field("Intro", t.introCanvas && t.introCanvas->activeInHierarchy());
            json.EndObject();
        });
}

void DescribeRunDisplay(Registry& r) {
    r.Class<CounterText>("CounterText")
        .Computed("text",
                  [](const CounterText& c) {
                      const Text* text = c.text ? c.text : c.gameObject().GetComponent<Text>();
                      return text ? text->text : std::string();
                  })
        .Computed("active",
                  [](const CounterText& c) { return c.gameObject().activeInHierarchy(); });
    r.Class<JumpButtonScript>("JumpButtonScript")
        .Operation("OnPointerDown", &JumpButtonScript::OnPointerDown);
    r.Class<Coins>("Coins").Field("currentCoinCount", &Coins::currentCoinCount);
}

bool Shown(const GameObject* object) {
    return object && object->activeInHierarchy();
}

void DescribeMenus(Registry& r) {
    r.Class<CoreButtonHandler>("CoreButtonHandler")
        .Operation("StartGameButton", &CoreButtonHandler::StartGameButton)
        .Operation("BackToMainMenu", &CoreButtonHandler::BackToMainMenu)
        .Operation("GoToSettingsButton", &CoreButtonHandler::GoToSettingsButton)
        .Operation("GoToShopping", &CoreButtonHandler::GoToShopping)
        .Operation("LoadMainMenu", &CoreButtonHandler::LoadMainMenu)
        .Operation("RestartButton", &CoreButtonHandler::RestartButton)
        .Operation("InGamePause", &CoreButtonHandler::InGamePause)
        .Operation("MusicSwitch", &CoreButtonHandler::MusicSwitch)
        .Operation("GameSoundsSwitch", &CoreButtonHandler::GameSoundsSwitch)
        .Operation("GyroSwitch", &CoreButtonHandler::GyroSwitch)
        .Operation("ResetDataButton", &CoreButtonHandler::ResetDataButton)
        .Operation("AcceptResetData", &CoreButtonHandler::AcceptResetData)
        .Operation("DeclineResetData", &CoreButtonHandler::DeclineResetData)
        .Operation("GiveCoin", &CoreButtonHandler::GiveCoin)
        .Operation("ReinstallGame", &CoreButtonHandler::ReinstallGame)
        .Field("isGameNew", &CoreButtonHandler::isGameNew)
        .Field("isGamePaused", &CoreButtonHandler::isGamePaused)
        .Field("isMusicOn", &CoreButtonHandler::isMusicOn)
        .Field("isGameSoundOn", &CoreButtonHandler::isGameSoundOn)
        .Field("isGyro", &CoreButtonHandler::isGyro)
        .Computed("coinCount",
                  [](const CoreButtonHandler& h) { return static_cast<int>(h.coinCount.size()); })
        .Computed("resetDataWarning",
                  [](const CoreButtonHandler& h) { return Shown(h.resetDataWarning); });
    r.Class<HyperLink>("HyperLink").Operation("OpenChannel", &HyperLink::OpenChannel);
    r.Class<SplashScript>("SplashScript")
        .Field("counter", &SplashScript::counter)
        .Field("counterTime", &SplashScript::counterTime)
        .Computed("textImageAlpha",
                  [](const SplashScript& s) { return s.textImage ? s.textImage->color.a : 0.0f; })
        .Computed("loadingText", [](const SplashScript& s) { return Shown(s.loadingText); });
    r.Class<MainMenuScript>("MainMenuScript");
    r.Class<NavigationBarBackToMainMenu>("NavigationBarBackToMainMenu");
    r.Class<NavigationBarHighScore>("NavigationBarHighScore");
    r.Class<NavigationBarPause>("NavigationBarPause");
    r.Class<NavigationBarQuit>("NavigationBarQuit");
}

void DescribeSettings(Registry& r) {
    r.Class<GyroSlider>("GyroSlider")
        .Operation("StartGyroSettings", &GyroSlider::StartGyroSettings)
        .Operation("SetGyroSensitivity", &GyroSlider::SetGyroSensitivity)
        .Field("gyroSensitivity", &GyroSlider::gyroSensitivity)
        .Computed("sliderValue",
                  [](const GyroSlider& g) { return g.gyroSlider ? g.gyroSlider->value() : 0.0f; });
    r.Class<GyroSaver>("GyroSaver").Operation("SaveGyroSettings", &GyroSaver::SaveGyroSettings);
    r.Class<ControlButtonsOrganizer>("ControlButtonsOrganizer")
        .Operation("ApplyControlLayout", &ControlButtonsOrganizer::ApplyControlLayout)
        .Field("isGyroEnabled", &ControlButtonsOrganizer::isGyroEnabled);
    r.Class<IntroSettingsScript>("IntroSettingsScript")
        .Operation("NextButton", &IntroSettingsScript::NextButton)
        .Operation("ChooseGyro", &IntroSettingsScript::ChooseGyro)
        .Operation("ChooseButtons", &IntroSettingsScript::ChooseButtons)
        .Operation("IntroFinished", &IntroSettingsScript::IntroFinished);
}

void DescribeShop(Registry& r) {
    r.Class<BallChoseSettings>("BallChoseSettings")
        .Operation("SetUpShop", &BallChoseSettings::SetUpShop)
        .Operation("ChooseBall", &BallChoseSettings::ChooseBall)
        .Operation("LeftClick", &BallChoseSettings::LeftClick)
        .Operation("RightClick", &BallChoseSettings::RightClick)
        .Operation("ChooseButton", &BallChoseSettings::ChooseButton)
        .Field("ballChosen", &BallChoseSettings::ballChosen)
        .Field("chosenPos", &BallChoseSettings::chosenPos)
        .Field("outPos", &BallChoseSettings::outPos)
        .Field("purchasedBallsCoder", &BallChoseSettings::purchasedBallsCoder)
        .Computed("purchasedBalls",
                  [](const BallChoseSettings& b) { return b.OwnershipCharacters(); })
        .Computed("ballCount",
                  [](const BallChoseSettings& b) { return static_cast<int>(b.balls.size()); })
        .Computed("activeText", [](const BallChoseSettings& b) { return Shown(b.activeText); })
        .Computed("selectText", [](const BallChoseSettings& b) { return Shown(b.selectText); })
        .Computed("buyText",
                  [](const BallChoseSettings& b) {
                      return b.buyText && b.buyText->gameObject().activeInHierarchy()
                                 ? b.buyText->text
                                 : std::string();
                  })
        .Computed("buyImage", [](const BallChoseSettings& b) { return Shown(b.buyImage); });
    r.Class<CoinCount>("CoinCount")
        .Operation("ShowCoinAmount", &CoinCount::ShowCoinAmount)
        .Operation("DecreaseCoin", &CoinCount::DecreaseCoin)
        .Computed("text", [](const CoinCount& c) {
            return c._coinText ? c._coinText->text : std::string();
        });
}

void DescribeScoring(Registry& r) {
    r.Class<Score>("Score")
        .Operation("ResetSpeed", &Score::ResetSpeed)
        .Field("realScore", &Score::realScore)
        .Field("scoreCycle", &Score::scoreCycle)
        .Field("scorePassed", &Score::scorePassed)
        .Field("isDead", &Score::isDead)
        .Field("isAuthenticated", &Score::isAuthenticated);
    r.Class<MenuSceneManager>("MenuSceneManager")
        .Field("currentScore", &MenuSceneManager::currentScore)
        .Field("highScore", &MenuSceneManager::highScore);
    r.Class<ScoreDeneme>("ScoreDeneme")
        .Operation("IncrementScore", &ScoreDeneme::IncrementScore)
        .Computed("score", [](const ScoreDeneme&) { return ScoreDeneme::score; });
}

void DescribeBalls(Registry& r) {
    r.Class<BallSelection>("BallSelection")
        .Operation("SelectBall", &BallSelection::SelectBall)
        .Field("ballSelection", &BallSelection::ballSelection);
}

void DescribeNeon(Registry& r) {
    r.Class<MaterialChangeScript>("MaterialChangeScript")
        .Operation("DoColorChange", &MaterialChangeScript::DoColorChange)
        .Operation("TurnNeonToOriginal", &MaterialChangeScript::TurnNeonToOriginal)
        .Field("isRainbow", &MaterialChangeScript::isRainbow)
        .Field("colorChanging", &MaterialChangeScript::colorChanging)
        .Field("renkler", &MaterialChangeScript::renkler)
        .Field("dummyTimer", &MaterialChangeScript::dummyTimer)
        .Computed("color", [](const MaterialChangeScript& m) {
            return Vec3{m.d1, m.d2, m.d3};
        });
    r.Class<WarpParticlesColorChanger>("WarpParticlesColorChanger")
        .Field("isRainbow", &WarpParticlesColorChanger::isRainbow);
}

}  // namespace

void RegisterGameClasses(Registry& registry) {
    DescribeNeon(registry);
    DescribeBalls(registry);
    DescribeAudio(registry);
    DescribeTrackManager2(registry);
    DescribeTop(registry);
    DescribeRunDisplay(registry);
    DescribeMenus(registry);
    DescribeSettings(registry);
    DescribeShop(registry);
    DescribeScoring(registry);
    RegisterAdsClasses(registry);
    RegisterGameServicesClasses(registry);
    RegisterDevToolsClasses(registry);
}

}  // namespace rw
