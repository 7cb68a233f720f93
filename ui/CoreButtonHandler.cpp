/*
 * Runs the menu buttons and settings rows of the game scene. Awake decides whether this is a first
 * launch; Start finds the player, the music and the displays while they can still be found, then
 * opens the intro or the menu. Buttons tell the player object which screen to open, pick the song
 * and redraw the rows they reveal. Settings live in the store: a switch flips a field, writes it
 * and applies it, and the refresh methods load the fields again. The music object can go away, so
 * it is checked before use.
 */
#include "ui/CoreButtonHandler.h"

#include <algorithm>
#include <cstdint>

#include "effects/MaterialChangeScript.h"
#include "effects/ThemeSongScript.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/services/GameServices.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "shop/BallChoseSettings.h"
#include "shop/BallSelection.h"
#include "shop/CoinCount.h"
#include "ui/ControlButtonsOrganizer.h"
#include "ui/GameRestarter.h"
#include "ui/GyroSlider.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"
#include "ui/SceneNumbers.h"

namespace rw {

namespace {

// Exactly one of the pair shows: the first while the setting is on.
void ShowPair(const std::array<GameObject*, 2>& marks, bool on) {
    Show(marks[0], on);
    Show(marks[1], !on);
}

}  // namespace

// A missing value or 2 means a new game and 1 means an old one; another number leaves the field as
// it was. This must be settled before Start, which picks the first screen by it.
void CoreButtonHandler::Awake() {
    const std::optional<std::int32_t> v = prefreads::Int(prefs(), prefkeys::kIsGameNew);
    if (!v || *v == 2) isGameNew = true;
    if (v && *v == 1) isGameNew = false;
}

void CoreButtonHandler::Start() {
    Scene& s = scene();
    music = s.FindWithTag("Music", true);
    musicScript = music ? music->GetComponent<ThemeSongScript>() : nullptr;
    _player = s.FindObjectOfType<Top>(true);
    playerAudioSource = _player ? _player->gameObject().GetComponent<AudioSource>() : nullptr;
    neonScript = s.FindObjectOfType<MaterialChangeScript>(true);
    // Every screen still shows at this point; a display on a screen hidden from here on would
    // not be found later.
    coinCount = s.FindObjectsOfType<CoinCount>();
    // This search leaves out hidden objects, so it must come before the next line hides the
    // object; later code uses the kept reference.
    skorVeZiplama = s.FindWithTag("SkorVeZıplama");
    Show(skorVeZiplama, false);

    if (!_player) log::Error("the menu handler found no ball; no screen can be shown");
    if (isGameNew) {
        if (_player) _player->InIntroScene();
    } else {
        BackToMainMenu();
    }
    SetSoundsAtStart();
    // LiveMusic may have found another player inside SetSoundsAtStart and cleared the script, so
    // it is fetched again.
    musicScript = music ? music->GetComponent<ThemeSongScript>() : nullptr;
}

// ---- Menu flow --------------------------------------------------------------------------------

void CoreButtonHandler::BackToMainMenu() {
    Show(skorVeZiplama, false);
    // During a pause the same button leads back into the run: it clears the flag, resumes and
    // returns before any menu step. The next press then reaches the menu.
    if (isGamePaused) {
        isGamePaused = false;
        PickSong("GameMusic");
        if (_player) _player->ContinueGame();
        return;
    }
    PickSong("MenuMusic");
    if (_player) _player->InMenuScene();
    RefreshCoinDisplays();
}

void CoreButtonHandler::StartGameButton() {
    // A ticket from the leaderboard server came after this scene was built: the run is dealt
    // from it in a scene built anew, started as PLAY AGAIN starts one.
    if (const GameServicesClient* services = engine().gameServices();
        services && !services->runTicket() && services->ticketWaiting()) {
        // RestartButton loads the game scene again, so the steps below are left out for the old
        // one.
        RestartButton();
        return;
    }
    Show(skorVeZiplama, true);
    if (neonScript) neonScript->DoColorChange(true);
    if (_player) _player->StartGame();
    prefs().SetInt(prefkeys::kNeonRainbow, 0);
    PickSong("GameMusic");
}

void CoreButtonHandler::GoToSettingsButton() {
    PickSong("MenuMusic");
    Show(skorVeZiplama, false);
    if (_player) _player->InSettingsScene();
    RefreshGyroRow();
    RefreshSoundRows();
    StartGyroSlider();
}

void CoreButtonHandler::GoToShopping() {
    Show(skorVeZiplama, false);
    if (_player) _player->InShopScene();
    if (auto* shop = scene().FindObjectOfType<BallChoseSettings>(true))
        shop->SetUpShop();
    else
        log::Error("the scene has no shop to set up");
    RefreshCoinDisplays();
}

void CoreButtonHandler::LoadMainMenu() {
    PickSong("MenuMusic");
    engine().LoadScene(scene_numbers::kGame);
}

void CoreButtonHandler::RestartButton() {
    Show(skorVeZiplama, false);
    // The restarter is told before the load because it is found in the scene that is about to be
    // replaced.
    if (auto* restarter = scene().FindObjectOfType<GameRestarter>(true))
        restarter->RestartGame();
    else
        log::Error("no GameRestarter to remember the restart; the new scene opens on the menu");
    engine().LoadScene(scene_numbers::kGame);
}

void CoreButtonHandler::InGamePause() {
    PickSong("GameMusic");
    if (_player) _player->PauseGame();
    // This flag makes the next BackToMainMenu resume the run instead of opening the menu.
    isGamePaused = true;
    Show(skorVeZiplama, false);
    RefreshSoundRows();
    RefreshGyroRow();
    StartGyroSlider();
}

// ---- Settings ---------------------------------------------------------------------------------

void CoreButtonHandler::SetSoundsAtStart() {
    KeyValueStore& store = prefs();
    isMusicOn = prefreads::SettingCreatedOn(store, prefkeys::kMusicOn);

    // A missing key is written as 1 and counts as on; gameSound itself stays empty, hence
    // value_or(1). Of the stored numbers only 1 is on, so 0 and 2 both mute.
    const std::optional<std::int32_t> gameSound = prefreads::Int(store, prefkeys::kGameSoundOn);
    if (!gameSound) {
        log::Info("gameSound key yok");
        store.SetInt(prefkeys::kGameSoundOn, 1);
    }
    isGameSoundOn = gameSound.value_or(1) == 1;
    SetGameSoundVolume(isGameSoundOn ? 1.0f : 0.0f);

    // Music is silenced by switching its player off, not by a volume.
    Show(LiveMusic(), isMusicOn);
    ShowPair(musicTick, isMusicOn);
    ShowPair(gameSoundsTick, isGameSoundOn);
}

void CoreButtonHandler::RefreshGyroRow() {
    // The plain read: a missing key shows as off here, though the ball treats it as on.
    isGyro = prefreads::SettingPlain(prefs(), prefkeys::kGyroEnabled);
    ShowPair(gyroText, isGyro);
    if (sensitivityBlockImage) sensitivityBlockImage->gameObject().SetActive(!isGyro);
}

void CoreButtonHandler::RefreshSoundRows() {
    // The start-up routine also applies both settings again, so opening a screen with these rows
    // resets the volume and the music object, not just the marks.
    SetSoundsAtStart();
    ShowPair(musicTick, isMusicOn);
    ShowPair(gameSoundsTick, isGameSoundOn);
}

void CoreButtonHandler::StartGyroSlider() {
    if (auto* slider = scene().FindObjectOfType<GyroSlider>(true))
        slider->StartGyroSettings();
    else
        log::Error("the settings screen has no sensitivity slider");
}

// Flips the field, not the stored value, so the field must have been loaded before; Start and
// RefreshSoundRows do that.
void CoreButtonHandler::MusicSwitch() {
    isMusicOn = !isMusicOn;
    Show(LiveMusic(), isMusicOn);
    prefs().SetInt(prefkeys::kMusicOn, isMusicOn ? 1 : 0);
    ShowPair(musicTick, isMusicOn);
}

void CoreButtonHandler::GameSoundsSwitch() {
    isGameSoundOn = !isGameSoundOn;
    prefs().SetInt(prefkeys::kGameSoundOn, isGameSoundOn ? 1 : 0);
    SetGameSoundVolume(isGameSoundOn ? 1.0f : 0.0f);
    ShowPair(gameSoundsTick, isGameSoundOn);
}

void CoreButtonHandler::GyroSwitch() {
    // With no stored key the row shows off, so the first press stores 1, not 0.
    isGyro = !isGyro;
    // The store is written before the organizer is called, because ApplyControlLayout reads the
    // setting from there.
    prefs().SetInt(prefkeys::kGyroEnabled, isGyro ? 1 : 0);
    if (sensitivityBlockImage) sensitivityBlockImage->gameObject().SetActive(!isGyro);
    // The in-run controls may sit on a hidden screen while the game is paused.
    if (auto* organizer = scene().FindObjectOfType<ControlButtonsOrganizer>(true))
        organizer->ApplyControlLayout();
    ShowPair(gyroText, isGyro);
}

// Deletes nothing yet; that waits for AcceptResetData, while DeclineResetData just hides the
// warning.
void CoreButtonHandler::ResetDataButton() {
    Show(resetDataWarning, true);
}

void CoreButtonHandler::AcceptResetData() {
    KeyValueStore& store = prefs();
    // Keys outside this list survive the reset, unlike ReinstallGame, which empties the store.
    for (std::string_view key : prefkeys::kDataResetKeys) store.DeleteKey(key);
    Show(resetDataWarning, false);
    // Opening the settings again reads the rows from the store, so they no longer show deleted
    // values.
    GoToSettingsButton();
}

void CoreButtonHandler::DeclineResetData() {
    Show(resetDataWarning, false);
}

// ---- Developer shortcuts --------------------------------------------------------------------

void CoreButtonHandler::Update() {
    // A player's stray B would empty the wallet: the keys work only where the developer tools do.
    if (!debugKeys) return;
    const Input& in = input();
    if (in.GetKeyDown(Key::M)) {
        KeyValueStore& store = prefs();
        // The shop makes the list again, with only the first ball owned, when it next opens.
        store.DeleteKey(prefkeys::kPurchasedBalls);
        if (auto* selection = scene().FindObjectOfType<BallSelection>(true))
            selection->SelectBall(0);
        else
            log::Error("error: no BallSelection to put the first ball on");
        // Stored here as well, so the first ball is chosen even in a scene with no BallSelection.
        store.SetInt(prefkeys::kBallSelection, 0);
    }
    if (in.GetKeyDown(Key::N)) AddCoins(100);
    if (in.GetKeyDown(Key::B)) {
        prefs().SetInt(prefkeys::kCoin, 0);
        RefreshCoinDisplays();
    }
}

void CoreButtonHandler::GiveCoin() {
    AddCoins(1000);
}

void CoreButtonHandler::ReinstallGame() {
    // The screens keep what they show; the next start of the scene is a first launch.
    prefs().DeleteAll();
}

// ---- Helpers ----------------------------------------------------------------------------------

void CoreButtonHandler::RefreshCoinDisplays() {
    // The displays were collected once in Start; one made later would not be refreshed.
    for (CoinCount* display : coinCount)
        if (display) display->ShowCoinAmount();
}

void CoreButtonHandler::AddCoins(int amount) {
    // The total is stored first because the displays are drawn from the store.
    prefreads::AddToWallet(prefs(), amount);
    RefreshCoinDisplays();
}

void CoreButtonHandler::PickSong(const char* musicType) {
    if (!music) {
        // The script belonged to the object that went; it must not be touched.
        musicScript = nullptr;
        return;
    }
    // LiveMusic leaves the script empty when it switches to another object, so it is looked up at
    // the next use.
    if (!musicScript) musicScript = music->GetComponent<ThemeSongScript>();
    if (musicScript) musicScript->PickSong(musicType);
}

// Returns the known music object, or searches again once it is gone; the result is null when the
// search finds none.
GameObject* CoreButtonHandler::LiveMusic() {
    if (!music) {
        // Inactive too: a player switched off by the music setting is still the one to use.
        music = scene().FindWithTag("Music", true);
        musicScript = nullptr;
    }
    return music.get();
}

void CoreButtonHandler::SetGameSoundVolume(float volume) {
    // With no sound source on the player the setting is still stored, but there is no volume to
    // change.
    if (playerAudioSource) playerAudioSource->volume = volume;
}

void RegisterCoreButtonHandler(Registry& r) {
    // The computed coinCount is the number of displays found by Start, not a number of coins.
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
                  [](const CoreButtonHandler& h) { return IsShown(h.resetDataWarning); });
}

}  // namespace rw
