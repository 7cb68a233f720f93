/*
 * Assembles the game scene and the splash scene, and registers them with the engine along with the
 * shared clips and materials. BuildGameScene is the backbone: it calls the builders in turn, and
 * later ones find earlier work through returned references, object names, tags or component
 * searches. Many of those lookups are used without a check, so the order of calls is part of the
 * contract. The builders mostly create objects and copy tuning numbers from the scene values into
 * component fields; the components do the work once the scene runs.
 */
#include "content/Audio.h"
#include "content/Meshes.h"
#include "content/PickupTemplates.h"
#include "content/SceneParts.h"
#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "content/Screens.h"
#include "content/Synth.h"
#include "content/TrackTemplates.h"
#include "content/UiKit.h"
#include "effects/BallShadow.h"
#include "effects/CameraRig.h"
#include "effects/FollowMyBall.h"
#include "effects/MaterialChangeScript.h"
#include "effects/MineContrast.h"
#include "effects/MotionCalmer.h"
#include "pickups/CoinMagnet.h"
#include "pickups/Coins.h"
#include "platform/Engine.h"
#include "platform/Interpolation.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"
#include "platform/render/Mesh.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/HighScoreShowCurrentCoins.h"
#include "scoring/MenuSceneManager.h"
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
#include "ui/GameRestarter.h"
#include "ui/GyroSaver.h"
#include "ui/GyroSlider.h"
#include "ui/HyperLink.h"
#include "ui/IntroSettingsScript.h"
#include "ui/JumpButtonScript.h"
#include "ui/NavigationBarBackToMainMenu.h"
#include "ui/NavigationBarHighScore.h"
#include "ui/NavigationBarPause.h"
#include "ui/NavigationBarQuit.h"
#include "ui/SplashScript.h"

namespace rw {

namespace sv = scene_values;

namespace {

void BuildTrackManager(Scene& scene, GameObject& startPiece) {
    // The templates come back as lists of pointers, which are handed to the generator by kind, so
    // it can pick a kind first and a piece within it second.
    TrackTemplates t = BuildTrackTemplates(scene);
    auto& gen = scene.CreateObject("TrackManager").AddComponent<TrackManager2>();
    gen.straights = t.straights;
    gen.easyStraights = t.easyStraights;
    gen.obstacles = t.obstacles;
    gen.lava = t.lava;
    gen.rightTurning = t.rightTurning;
    gen.leftTurning = t.leftTurning;
    // Seeds the chain of pieces: the first generated piece has the start piece to join on to, so
    // that piece must exist before this call.
    gen.previousPiece = &startPiece;
    gen.trackCount = sv::trackCount;
    gen.continueTrackCount = sv::continueTrackCount;
    // The ratios and the probabilities below are copied into the generator's own lists, so
    // changing them there leaves the scene values as they were.
    gen.ratiosForTrackParts.assign(sv::ratiosForTrackParts.begin(), sv::ratiosForTrackParts.end());
    gen.emptyStraightTrackRatio = sv::emptyStraightTrackRatio;
    gen.emptyStraightTrackRatioLimit = sv::emptyStraightTrackRatioLimit;
    gen.coinProbabilities.assign(sv::coinProbabilities.begin(), sv::coinProbabilities.end());
    gen.objectProbabilities.assign(sv::objectProbabilities.begin(), sv::objectProbabilities.end());
    gen.powerUpChance = sv::powerUpChance;
    gen.yAdjustment = sv::yAdjustment;
    PickupTemplates p = BuildPickupTemplates(scene);
    gen.coin = p.coin;
    gen.mine = p.mine;
    gen.powerUps = p.powerUps;
    gen.fullMinedStraights = p.fullMinedStraights;
    gen.minePositions = p.minePositions;
}

// Where the shop shows its ball, and where the others wait out of sight.
constexpr Vec3 kShowcasePosition{-60.9f, 21.7968f, -48.71729f};
// About 200 units from the showcase: the offsets are 140.9, 58.2 and 128.7 along the three axes.
constexpr Vec3 kShowcaseParking{80, 80, 80};

// The shop's own camera, a child of the shop screen: it is found before the run's camera, so it
// is the one the scene is seen through exactly while the shop is open.
void BuildShopCamera(Scene& scene, const ScreenObjects& s) {
    // As a child of the shop screen it is switched on and off with it, with no code of its own.
    GameObject& cam = scene.CreateObject("ShopCamera", &s.shop->transform());
    // Set as a world position after parenting, so the place of the shop screen itself does not
    // matter. The camera sits lower than the ball and back along z, and keeps its default heading.
    cam.transform().SetPosition(kShowcasePosition +
                                Vec3{0, -sv::kShowcaseDrop, -sv::kShowcaseDistance});
    cam.AddComponent<Camera>().fieldOfView = 40;
}

// One display ball per ball of the collection, in ball-number order, turning where it waits.
std::vector<GameObject*> BuildDisplayBalls(Scene& scene) {
    std::vector<GameObject*> shown;
    // Used without a check, so BuildBallCollection has to run first.
    auto* selection = scene.FindObjectOfType<BallSelection>(true);
    for (GameObject* ball : selection->balls) {
        GameObject& copy = scene.Instantiate(*ball, kShowcaseParking);
        copy.SetName("Display" + ball->name());
        // The template's scale already evens out the different mesh sizes; multiplying it keeps
        // the balls equal on show. A template scale of 0.8 with a showcase scale of 2 would give
        // 1.6.
        Vec3 k = ball->transform().localScale() * sv::kShowcaseScale;
        copy.transform().SetLocalScale(k);
        auto& show = copy.AddComponent<BallShowcase>();
        // All three axes share one range, so no axis is favoured in the turning.
        show.xRotmin = show.yRotmin = show.zRotmin = sv::showcaseRotMin;
        show.xRotmax = show.yRotmax = show.zRotmax = sv::showcaseRotMax;
        show.timeMin = sv::showcaseTimeMin;
        show.timeMax = sv::showcaseTimeMax;
        // Pushed in the order of the collection, so a place in this list is the same ball number
        // as in the selection.
        shown.push_back(&copy);
    }
    return shown;
}

// The existing behaviours of the screens on the objects the layout made.
void WireScreens(Scene& scene, const ScreenObjects& s) {
    // Looked up by name and dereferenced at once: the layout must have made an object with exactly
    // this name, carrying a Text.
    GameObject& deneme = *scene.Find("ScoreDeneme", true);
    deneme.AddComponent<ScoreDeneme>().scoreText = deneme.GetComponent<Text>();

    // Its link to the run's coin counter is filled in at the end of BuildBall, when both
    // components exist.
    s.sessionCoinsText->gameObject().AddComponent<HighScoreShowCurrentCoins>();
    auto& scores = s.highScore->AddComponent<MenuSceneManager>();
    scores.currentScoreText = s.currentScoreText;
    scores.highScoreText = s.highScoreText;

    s.runCoinText->gameObject().AddComponent<Coins>();
    s.counterText->gameObject().AddComponent<CounterText>();

    // Sits on the score text itself. Other parts find it by its type, so the scene should hold one
    // Score.
    Score& sc = s.scoreText->gameObject().AddComponent<Score>();
    sc.speedStart = sv::speedStart;
    sc.cycleTime = sv::cycleTime;
    sc.incrementValue = sv::incrementValue;
    sc.warpSpeedStartValue = sv::warpSpeedStartValue;
    sc.warpSpeedIncrementValue = sv::warpSpeedIncrementValue;
    sc.warpParticleCountStart = sv::warpParticleCountStart;
    sc.warpParticleIncrement = sv::warpParticleIncrement;
    sc.rotationStart = sv::rotationStart;
    sc.rotationIncrement = sv::rotationIncrement;
    sc.rotationLimit = sv::rotationLimit;
    // Outside the run display, so hiding it never hides the streaks (the score plays and stops
    // them); the camera takes them along.
    auto& warp = scene.CreateObject("WarpParticles").AddComponent<ParticleSystem>();
    // The streaks begin at the same speed and count that the score is given as its starting
    // values, so the two agree before the first step up.
    warp.simulationSpeed = sv::warpSpeedStartValue;
    warp.emissionRate = static_cast<float>(sv::warpParticleCountStart);
    sc.ps = &warp;
    // Both sizes get the script here, but the ball does not exist yet; BuildBall fills in whom
    // they make jump.
    s.jumpButtonBig->AddComponent<JumpButtonScript>();
    s.jumpButtonSmall->AddComponent<JumpButtonScript>();
}

void BuildBall(Scene& scene, const ScreenObjects& screens) {
    // Makes the frame of the lane first, then the magnet volume and the burst, and the ball after
    // them, because Top is handed pointers to all of these.
    GameObject& middle = scene.CreateObject("middle");
    middle.AddComponent<Interpolated>();
    GameObject& left = scene.CreateObject("left", &middle.transform());
    // The two edges are children of the middle, so they move and turn with it and stay one lane
    // offset to either side, raised by the edge height.
    left.transform().SetLocalPosition({-sv::kLaneOffset, sv::kEdgeRise, 0});
    GameObject& right = scene.CreateObject("right", &middle.transform());
    right.transform().SetLocalPosition({sv::kLaneOffset, sv::kEdgeRise, 0});

    GameObject& magnet = scene.CreateObject("MagnetVolume");
    // The magnet waits at the parking place that Top itself defines, so both sides agree on where
    // it is when off.
    magnet.transform().SetPosition(Top::kMagnetParking);
    auto& magnetVolume = magnet.AddComponent<SphereCollider>();
    magnetVolume.radius = sv::kMagnetRadius;
    magnetVolume.layer = kLayerMagnet;
    // It rides on the ball while the magnet is on; the ball must not take it for an obstacle.
    magnetVolume.mask = ~(1u << kLayerPlayer);
    // Marks the volume as one that changes place, since it travels with the ball while the magnet
    // is on.
    magnetVolume.SetMoving(true);
    magnet.AddComponent<CoinMagnet>();

    GameObject& explosion = scene.CreateObject("Explosion");
    auto& particles = explosion.AddComponent<ParticleSystem>();
    StyleExplosion(particles);

    GameObject& ball = scene.CreateObject("Ball");
    // BuildCameraAndSky finds the ball by this tag, so the spelling has to match there.
    ball.SetTag("Player");
    ball.AddComponent<Interpolated>();
    auto& look = ball.AddComponent<MeshRenderer>();
    look.mesh = "ball0";
    look.material = "Neon";
    // One source serves several users: NewBestMoment and InterfaceSounds fetch it from the ball
    // and play through it.
    ball.AddComponent<AudioSource>();
    // The camera rig takes this animator from the ball, so it must be in place before the camera
    // is built.
    ball.AddComponent<Animator>();
    auto& ballVolume = ball.AddComponent<SphereCollider>();
    ballVolume.radius = sv::kBallRadius;
    ballVolume.layer = kLayerPlayer;
    // The counterpart of the magnet's mask: each volume leaves the other's layer out. A mask is
    // all bits set except one, so new layers are included by default.
    ballVolume.mask = ~(1u << kLayerMagnet);
    ballVolume.SetMoving(true);
    // The burst rides with the ball, which stays in place (only its look is hidden) when it dies.
    explosion.transform().SetParent(&ball.transform(), false);
    Top& top = ball.AddComponent<Top>();
    // These are plain pointers to objects the scene holds; Top does not own them.
    top.middle = &middle;
    top.left = &left;
    top.right = &right;
    top.virajHizi = sv::virajHizi;
    top.dummy = sv::dummy;
    top.yumusatma = sv::yumusatma;
    top.slowdownRate = sv::slowdownRate;
    top.volumeSFX = sv::volumeSFX;
    top.jumpSFX = sv::jumpSFX;
    top.pickupCoinSFX = sv::pickupCoinSFX;
    top.explosionSFX = sv::explosionSFX;
    top.pickupSlowDownSFX = sv::pickupSlowDownSFX;
    top.pickupMagnetSFX = sv::pickupMagnetSFX;
    top.reviveSFX = sv::reviveSFX;
    // The same constant that the track generator is given, so the ball and the generator agree on
    // the length of track for a continued run.
    top.continueTrackCount = sv::continueTrackCount;
    top.introCanvas = screens.intro;
    top.adsManager = screens.reviveOffer;
    top.adBlockImage = screens.adBlockImage;
    top.controlSlider = screens.steeringSlider;
    top.coinMagnet = &magnet;
    top.explosionParticles = &particles;

    GameObject& shadow = scene.CreateObject("BallShadow");
    auto& shadowLook = shadow.AddComponent<MeshRenderer>();
    shadowLook.mesh = meshes::kShadow;
    shadowLook.material = materials::kShadow;
    // Gets the middle and one edge as well as the ball, which between them describe the surface
    // the shadow lies on.
    BallShadow& shade = shadow.AddComponent<BallShadow>();
    shade.ball = &ball;
    shade.middle = &middle;
    shade.edge = &right;
    shade.material = materials::kShadow;
    shade.radius = sv::kShadowRadius;
    shade.strength = sv::kShadowStrength;
    shade.fadeHeight = sv::kShadowFadeHeight;
    shade.spread = sv::kShadowSpread;

    // The other half of the wiring begun in WireScreens. The script is fetched without a check, so
    // it must already be on both buttons.
    for (GameObject* b : {screens.jumpButtonBig, screens.jumpButtonSmall})
        b->GetComponent<JumpButtonScript>()->_player = &top;
    auto& hints = scene.CreateObject("FirstRunHints").AddComponent<FirstRunHints>();
    hints.ball = &top;
    hints.hint = screens.firstRunHint;
    hints.hintText = screens.firstRunHintText;
    hints.keyboard = ui_kit::kKeyHints;
    // Joins the coin text of the score screen to the run's counter. Both are searched for by type
    // and the first is used unchecked, so WireScreens must come before this.
    scene.FindObjectOfType<HighScoreShowCurrentCoins>()->coinsScript =
        scene.FindObjectOfType<Coins>();
}

}  // namespace

// The camera rides on the track's centre line under the ball, behind and above it, and leans into
// turns; the sky dome is centred on the same point so it never comes closer.
void BuildCameraAndSky(Scene& scene) {
    // Both lookups are used without a check, so BuildBall has to run first and must keep the name
    // and the tag.
    GameObject* middle = scene.Find("middle");
    GameObject* ball = scene.FindWithTag("Player");
    // A child of the middle with no offset of its own, so it keeps to the centre line and does not
    // take part in the ball's steering or jumps. It is found by its tag, whose spelling matters.
    GameObject& target = scene.CreateObject("CameraTarget", &middle->transform());
    target.SetTag("hedef");

    // Three nested objects keep the movements apart: the rig follows along the track, the pivot is
    // handed over for the rig's own turning, and the camera carries the offset and the pitch.
    // Putting two of these on one object would make them overwrite each other.
    GameObject& rig = scene.CreateObject("CameraRig");
    rig.AddComponent<FollowMyBall>();
    CameraRig& pose = rig.AddComponent<CameraRig>();
    pose.track = middle;
    pose.animator = ball->GetComponent<Animator>();
    GameObject& pivot = scene.CreateObject("CameraPivot", &rig.transform());
    pose.pivot = &pivot;
    GameObject& camera = scene.CreateObject("MainCamera", &pivot.transform());
    // The camera starts in the run pose; the rig is given both this pose and the menu's, so it can
    // move between them.
    camera.transform().SetLocalPosition(sv::kCameraOffset);
    camera.transform().SetLocalEulerAngles({sv::kCameraPitch, 0, 0});
    pose.lens = &camera.AddComponent<Camera>();
    pose.ball = ball->GetComponent<Top>();
    pose.menuOffset = sv::kMenuCameraOffset;
    pose.menuPitch = sv::kMenuCameraPitch;
    pose.menuFov = sv::kMenuCameraFov;
    pose.runOffset = sv::kCameraOffset;
    pose.runPitch = sv::kCameraPitch;
    pose.verticalFov = sv::kCameraVerticalFov;
    // Given next to the vertical angle so that a narrow, tall window still shows enough of the
    // track's width.
    pose.minHorizontalFov = sv::kCameraMinHorizontalFov;
    // The warp streaks fly in their own frame, so they ride ahead of the camera.
    if (GameObject* warp = scene.Find("WarpParticles")) {
        // Keeps the local rather than the world placement on the change of parent; the next step
        // then sets the distance ahead in the camera's own axes.
        warp->transform().SetParent(&camera.transform(), false);
        warp->transform().SetLocalPosition(sv::kWarpAhead);
        StyleWarpParticles(*warp->GetComponent<ParticleSystem>());
        warp->AddComponent<WarpParticlesColorChanger>();
    }

    GameObject& sky = scene.CreateObject("Sky");
    sky.AddComponent<FollowMyBall>();
    sky.AddComponent<SkyBoxRotate>().rotationSpeed = sv::kSkyRotationSpeed;
    auto& dome = sky.AddComponent<MeshRenderer>();
    dome.mesh = "sky";
    dome.material = "Sky";
    AddSkyLook(sky);
}

// The ball collection as templates, in ball-number order: each scaled so its widest point sits
// one ball radius from its centre, so every ball rolls on the lane.
void BuildBallCollection(Scene& scene) {
    // Built on the first call and kept for the life of the process, so later scenes reuse it. It
    // serves just to measure the balls here; the renderers refer to meshes by name.
    static const MeshLibrary library = [] {
        MeshLibrary l;
        BuildMeshes(l);
        return l;
    }();
    auto& selection = scene.CreateObject("BallSelection").AddComponent<BallSelection>();
    for (int k = 0; k < meshes::kBallCount; ++k) {
        std::string name = meshes::Ball(k);
        GameObject& ball = scene.CreateTemplate(name);
        auto& look = ball.AddComponent<MeshRenderer>();
        look.mesh = name;
        look.material = "Neon";
        const Mesh* mesh = library.Find(name);
        // A mesh that is missing or has no extent counts as one of ball radius, which gives a
        // scale of 1 and avoids dividing by zero.
        float radius = mesh && mesh->boundsRadius > 0 ? mesh->boundsRadius : sv::kBallRadius;
        // With a ball radius of 0.5 and a mesh reaching 0.625, the scale is 0.8, and 0.625 times
        // 0.8 is 0.5 again.
        float scale = sv::kBallRadius / radius;
        ball.transform().SetLocalScale({scale, scale, scale});
        // The radius is in the mesh's unscaled units; times the scale above it comes to the ball
        // radius. Using the ball radius here would apply the scale twice.
        ball.AddComponent<SphereCollider>().radius = radius;
        // The order of adding is the ball number, which the display balls follow.
        selection.balls.push_back(&ball);
    }
}

// The menu handler, the settings, the intro and the shop on the screens' objects.
void WireMenus(Scene& scene, const ScreenObjects& s, const std::vector<GameObject*>& displayBalls) {
    auto& handler = scene.CreateObject("CoreButtonHandler").AddComponent<CoreButtonHandler>();
    handler.musicTick = s.musicTick;
    handler.gameSoundsTick = s.gameSoundsTick;
    handler.gyroText = s.gyroText;
    handler.sensitivityBlockImage = s.sensitivityBlockImage;
    handler.resetDataWarning = s.resetDataWarning;

    s.gyroSlider->gameObject().AddComponent<GyroSlider>().gyroSlider = s.gyroSlider;
    s.settings->AddComponent<GyroSaver>();
    auto& comfort = s.settings->AddComponent<ComfortSettings>();
    comfort.reducedMotionMarks = s.reducedMotionMarks;
    comfort.vibrationMarks = s.vibrationMarks;
    comfort.graphicsMarks = s.graphicsMarks;
    // Receives the slider and both jump buttons, the pieces it has to arrange, while it sits on
    // the controls that contain them.
    auto& layout = s.steeringControls->AddComponent<ControlButtonsOrganizer>();
    layout._slider = &s.steeringSlider->gameObject();
    layout.buttonSmall = s.jumpButtonSmall;
    layout.buttonBig = s.jumpButtonBig;

    auto& intro = s.intro->AddComponent<IntroSettingsScript>();
    intro.introSettings.assign(s.introPages.begin(), s.introPages.end());
    intro.blackBlocks = s.blackBlocks;

    std::vector<CoinCount*> coins;
    for (GameObject* d : s.coinDisplays) coins.push_back(&d->AddComponent<CoinCount>());
    // The shop has its own coin display, and the shop screen gets a pointer to it so that a
    // purchase can be shown there.
    auto& shopCoins = s.shopCoinDisplay->AddComponent<CoinCount>();
    auto& shop = s.shop->AddComponent<BallChoseSettings>();
    // The list holds the display copies, not the templates, since these are the ones to be moved
    // in and out of view.
    shop.balls = displayBalls;
    // Prices are matched to balls by position, so they must be listed in ball-number order and
    // cover the whole collection.
    shop.ballPrices.assign(sv::ballPrices.begin(), sv::ballPrices.end());
    shop.activeText = s.activeText;
    shop.selectText = s.selectText;
    shop.buyText = s.buyText;
    shop.buyImage = s.buyImage;
    shop.coinImage = s.coinImage;
    shop._coinCount = &shopCoins;

    // The button is optional; without it there is simply no link to open.
    if (GameObject* link = scene.Find("LinkButton")) {
        auto& opener = link->AddComponent<HyperLink>();
        auto* button = link->GetComponent<Button>();
        // The press goes to the component just added, with the link passed along as its argument.
        button->target = &opener;
        button->onClickArgument = sv::kMoreLink;
    }

    // The back button (Escape) on each screen.
    s.settings->AddComponent<NavigationBarBackToMainMenu>();
    s.shop->AddComponent<NavigationBarBackToMainMenu>();
    s.highScore->AddComponent<NavigationBarHighScore>();
    s.inGamePause->AddComponent<NavigationBarPause>();
    s.mainMenu->AddComponent<NavigationBarQuit>();
}

void BuildGameScene(Scene& scene) {
    // The start piece comes first because the generator continues from it.
    GameObject& startPiece = BuildStartPiece(scene);
    BuildTrackManager(scene, startPiece);
    ScreenObjects screens = BuildScreens(scene);
    // Must follow BuildScreens, whose objects it uses, and precede BuildBall, which completes the
    // links of the components added here.
    WireScreens(scene, screens);
    // Has to stay ahead of BuildCameraAndSky: the shop's camera takes precedence by being found
    // first.
    BuildShopCamera(scene, screens);
    BuildBall(scene, screens);
    BuildCameraAndSky(scene);
    BuildMusicPlayer(scene);
    // The collection has to be filled before the display balls are copied from it.
    BuildBallCollection(scene);
    std::vector<GameObject*> displayBalls = BuildDisplayBalls(scene);
    GameObject& neon = scene.CreateObject("NeonColours");
    auto& sweep = neon.AddComponent<MaterialChangeScript>();
    sweep._player = scene.FindObjectOfType<Top>();
    auto& contrast = neon.AddComponent<MineContrast>();
    contrast.neonMaterial = materials::kNeon;
    contrast.mineMaterial = materials::kMine;
    contrast.hazard = materials::kMineRed;
    auto& calmer = scene.CreateObject("MotionCalmer").AddComponent<MotionCalmer>();
    // The calmer gets the three sources of motion: the colour sweep, the warp streaks and the
    // camera rig. They must therefore exist before this.
    calmer.neon = &sweep;
    if (GameObject* warp = scene.Find("WarpParticles", true))
        calmer.warp = warp->GetComponent<ParticleSystem>();
    calmer.rig = scene.FindObjectOfType<CameraRig>(true);
    // Adds the shop's behaviour, which BuildFeelPart later fetches, so the two cannot change
    // places.
    WireMenus(scene, screens, displayBalls);
    BuildAdsPart(scene, screens);
    BuildGameServicesPart(scene, screens);
    BuildDevToolsPart(scene, screens);
    // Comes late on purpose: it reads the ball, the score, the score screen's behaviour and the
    // shop's, all wired above.
    BuildFeelPart(scene, screens);
    scene.CreateObject("GameRestarter").AddComponent<GameRestarter>();
}

// The splash screen: its own scene, which loads the game.
void BuildSplashScene(Scene& scene) {
    // Makes the picture and the text first, because the script sits on the picture's own object.
    SplashObjects s = BuildSplashScreen(scene);
    auto& camera = scene.CreateObject("SplashCamera").AddComponent<Camera>();
    // There is nothing in the scene but the screen, so the clear colour, a near-black blue, is the
    // whole backdrop.
    camera.clearColor = {0.0f, 0.0f, 0.03f, 1};
    auto& splash = s.textImage->gameObject().AddComponent<SplashScript>();
    splash.counterTime = sv::kSplashTime;
    splash.textImage = s.textImage;
    splash.loadingText = s.loadingText;
}

void RegisterScenes(Engine& engine) {
    // The clips are made once a process and shared by every engine.
    BuildClips(engine.audio());
    // Materials belong to the given engine and are filled in before the scenes are registered, as
    // the builders name them by string.
    BuildMaterials(engine.materials());
    engine.RegisterScene(kSplashScene, BuildSplashScene);
    engine.RegisterScene(kGameScene, BuildGameScene);
    engine.RegisterScene(kTuningScene, BuildTuningScene);
}

}  // namespace rw
