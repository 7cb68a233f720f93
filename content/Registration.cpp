// The one list of the game's described classes. Each class describes itself beside its own code;
// the functions are called from here, not from static initialisers, which a static library would
// drop at link time. This order is the order of a snapshot's members.
#include "content/Scenes.h"

#include "ads/DateTimer.h"
#include "ads/FreeTrackAdManager.h"
#include "ads/HouseClip.h"
#include "ads/ReviveAdsManager.h"
#include "ads/ReviveCountDown.h"
#include "devtools/DevMenu.h"
#include "devtools/FPSDisplay.h"
#include "devtools/FpsCounterNew.h"
#include "devtools/Noclip.h"
#include "devtools/Settings.h"
#include "devtools/VirtualButton.h"
#include "effects/BestMarker.h"
#include "effects/MaterialChangeScript.h"
#include "effects/PowerUpHud.h"
#include "effects/ThemeSongScript.h"
#include "pickups/Coins.h"
#include "platform/Registry.h"
#include "replay/ReplayShelf.h"
#include "run/Top.h"
#include "scoring/GPGSAuthentication.h"
#include "scoring/GPGSLeaderboards.h"
#include "scoring/LeaderboardScreen.h"
#include "scoring/MenuSceneManager.h"
#include "scoring/NewBestMoment.h"
#include "scoring/Score.h"
#include "scoring/ScoreDeneme.h"
#include "shop/BallChoseSettings.h"
#include "shop/BallSelection.h"
#include "shop/CoinCount.h"
#include "track/TrackManager2.h"
#include "ui/ComfortSettings.h"
#include "ui/ControlButtonsOrganizer.h"
#include "ui/CoreButtonHandler.h"
#include "ui/CounterText.h"
#include "ui/FirstRunHints.h"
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

void RegisterGameClasses(Registry& registry) {
    // Neon colours, balls and music.
    RegisterMaterialChangeScript(registry);
    RegisterBallSelection(registry);
    RegisterThemeSongScript(registry);

    // The track and the run.
    RegisterTrackManager2(registry);
    RegisterTop(registry);
    RegisterCounterText(registry);
    RegisterJumpButtonScript(registry);
    RegisterCoins(registry);

    // Menus, settings and the intro.
    RegisterCoreButtonHandler(registry);
    RegisterHyperLink(registry);
    RegisterSplashScript(registry);
    RegisterMainMenuScript(registry);
    RegisterNavigationBarBackToMainMenu(registry);
    RegisterNavigationBarHighScore(registry);
    RegisterNavigationBarPause(registry);
    RegisterNavigationBarQuit(registry);
    RegisterGyroSlider(registry);
    RegisterGyroSaver(registry);
    RegisterComfortSettings(registry);
    RegisterFirstRunHints(registry);
    RegisterControlButtonsOrganizer(registry);
    RegisterIntroSettingsScript(registry);

    // The shop.
    RegisterBallChoseSettings(registry);
    RegisterCoinCount(registry);

    // Scoring.
    RegisterScore(registry);
    RegisterMenuSceneManager(registry);
    RegisterScoreDeneme(registry);
    RegisterNewBestMoment(registry);

    // What the player feels of a run.
    RegisterPowerUpHud(registry);
    RegisterBestMarker(registry);

    // Rewarded videos.
    RegisterFreeTrackAdManager(registry);
    RegisterReviveAdsManager(registry);
    RegisterReviveCountDown(registry);
    RegisterDateTimer(registry);
    RegisterHouseClip(registry);

    // Sign-in and the leaderboard.
    RegisterGPGSAuthentication(registry);
    RegisterGPGSLeaderboards(registry);
    RegisterLeaderboardScreen(registry);

    // Developer tools.
    RegisterFPSDisplay(registry);
    RegisterFpsCounterNew(registry);
    RegisterNoclip(registry);
    RegisterSettings(registry);
    RegisterDevMenu(registry);
    RegisterVirtualButton(registry);
    RegisterReplayShelf(registry);
}

}  // namespace rw
