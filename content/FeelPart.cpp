/*
 * Adds the ball's power-up timers, the new-best celebration, the best score on the menu, the
 * best-score gate and the interface sounds to a scene that is already standing. BuildFeelPart
 * looks the ball up once and passes it to the builders that need it; each builder makes its
 * objects, gives them their look and fills the fields of the component that drives them. The
 * builders take components off the ball and the screens, so those must be wired before this part
 * runs. Several objects start hidden and are left to their component to show.
 */
#include "content/Meshes.h"
#include "content/SceneParts.h"
#include "content/SceneValues.h"
#include "content/Screens.h"
#include "content/UiKit.h"
#include "effects/BestMarker.h"
#include "effects/InterfaceSounds.h"
#include "effects/PowerUpHud.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Components.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/BestScoreLabel.h"
#include "scoring/MenuSceneManager.h"
#include "scoring/NewBestMoment.h"
#include "scoring/Score.h"
#include "shop/BallChoseSettings.h"

namespace rw {

using namespace ui_kit;
namespace sv = scene_values;

namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kTopLeft{0, 0};
constexpr Vec2 kCenter{0.5f, 0.5f};

Image& Disc(Scene& scene, const char* name, GameObject& parent, Vec2 center, float diameter,
            Color color) {
    // The disc's middle sits at the given offset from the parent's middle, with y growing
    // downwards, so concentric discs just share a centre.
    Image& im =
        Box(scene, name, parent, kCenter, center, {diameter, diameter}).AddComponent<Image>();
    im.shape = ImageShape::Circle;
    im.color = color;
    im.raycastTarget = false;
    return im;
}

Image& Bar(Scene& scene, const char* name, GameObject& parent, Vec2 center, Vec2 size,
           Color color) {
    Image& im = Box(scene, name, parent, kCenter, center, size).AddComponent<Image>();
    im.color = color;
    // The rounding follows the width alone: a bar 50 wide gets a radius of 15. Callers that want
    // square corners set it back to 0 through the returned reference.
    im.cornerRadius = size.x * 0.3f;
    im.raycastTarget = false;
    return im;
}

// A round icon with a ring of the power-up's colour round a dark middle; the ring's fill is the
// time left, drained clockwise from the top.
PowerUpHud::Icon RingIcon(Scene& scene, const char* name, GameObject& parent, Color accent) {
    const float d = sv::kHudIconSize;
    GameObject& icon = Box(scene, name, parent, kTopLeft, {0, 0}, {d, d});
    Image& back = icon.AddComponent<Image>();
    back.shape = ImageShape::Circle;
    back.color = WithAlpha(accent, 0.18f);
    back.glow = 18;
    back.glowColor = WithAlpha(accent, 0.45f);
    back.raycastTarget = false;
    // As wide as the icon itself; the middle made after it covers 78 percent of that width, so a
    // rim of 11 percent shows on each side. On an icon 100 wide the rim is 11.
    Image& ring = Disc(scene, "Ring", icon, {0, 0}, d, accent);
    ring.fillMethod = FillMethod::Radial;
    Disc(scene, "Middle", icon, {0, 0}, d * 0.78f, {0.02f, 0.02f, 0.08f, 1});
    icon.SetActive(false);
    // Both pointers refer to objects the scene holds: the icon for showing and hiding, the ring
    // for its fill.
    return {&icon, &ring};
}

// An hourglass: two triangles meeting at their tips.
void HourglassSymbol(Scene& scene, GameObject& icon, Color c) {
    for (int k = 0; k < 2; ++k) {
        // Each triangle is 26 high and centred 13 from the middle, so the upper one spans -26 to 0
        // and the lower one 0 to 26, and they touch at 0.
        Image& im = Box(scene, k == 0 ? "Top" : "Bottom", icon, kCenter,
                        {0, k == 0 ? -13.0f : 13.0f}, {44, 26})
                        .AddComponent<Image>();
        im.shape = ImageShape::TriangleUp;
        // The shape points up by itself, so the upper half is turned over to point down at the
        // lower one.
        im.rotation = k == 0 ? 180.0f : 0.0f;
        im.color = c;
        im.raycastTarget = false;
    }
    // Centred at 28 and 6 high, each plate reaches from 25 to 31 and overlaps the triangle's wide
    // end at 26, leaving no gap.
    Bar(scene, "Cap", icon, {0, -28}, {50, 6}, kSoftWhite);
    Bar(scene, "Base", icon, {0, 28}, {50, 6}, kSoftWhite);
}

// A horseshoe magnet, poles up: a half ring under two arms with pale tips.
void MagnetSymbol(Scene& scene, GameObject& icon, Color c) {
    Image& bend = Disc(scene, "Bend", icon, {0, 4}, 44, kWhite);
    // A clear fill leaves just the outline, which turns the disc into a ring.
    bend.picture = {0, 0, 0, 0};
    bend.outlineWidth = 12;
    bend.outlineColor = c;
    // Hides the upper half of the ring: the disc spans -18 to 26 and the cover -18 to 4, the
    // disc's centre line. Its colour must match the dark middle in RingIcon, or the patch shows.
    Bar(scene, "Cover", icon, {0, -7}, {46, 22}, {0.02f, 0.02f, 0.08f, 1}).cornerRadius = 0;
    for (float side : {-1.0f, 1.0f}) {
        // The arms run from 10 to 22 either side of the centre, 22 being the bend's radius, and
        // end at 4, where the uncovered half ring begins.
        Bar(scene, "Arm", icon, {side * 16, -8}, {12, 24}, c).cornerRadius = 0;
        Bar(scene, "Pole", icon, {side * 16, -22}, {12, 8}, kSoftWhite).cornerRadius = 0;
    }
}

void BuildPowerUpHud(Scene& scene, const ScreenObjects& s, Top& ball) {
    GameObject& hud = Box(scene, "PowerUps", *s.runDisplay, kTopLeft, {0, 0}, {0, 0});
    // The box is made with no size and then stretched over its parent, so the icons are laid out
    // against the whole run display.
    hud.GetComponent<UiRect>()->Stretch();
    auto& icons = hud.AddComponent<PowerUpHud>();
    icons.ball = &ball;
    icons.first = sv::kHudIconFirst;
    icons.step = {sv::kHudIconSize + 30, 0};
    // The slot numbers come from PowerUpHud, so each icon lands where that component looks for it.
    // The symbol is added after the ring and middle, so it is drawn on top of them.
    icons.icons[PowerUpHud::kSlowDown] = RingIcon(scene, "SlowDownIcon", hud, kGreen);
    HourglassSymbol(scene, *icons.icons[PowerUpHud::kSlowDown].icon, kGreen);
    icons.icons[PowerUpHud::kMagnet] = RingIcon(scene, "MagnetIcon", hud, kMagenta);
    MagnetSymbol(scene, *icons.icons[PowerUpHud::kMagnet].icon, kMagenta);
}

void BuildNewBest(Scene& scene, const ScreenObjects& s, Top& ball) {
    GameObject& screen = *s.highScore;
    Text& banner = Label(scene, "NewBestBanner", screen, "NEW BEST!", kTop, {0, 140}, {1000, 170},
                         120, kYellow);
    banner.glow = 40;
    banner.glowColor = WithAlpha(kMagenta, 0.95f);
    banner.gameObject().SetActive(false);
    // Round the score on the board (the board's top is 220 down, the score 190 into it).
    GameObject& ring = Box(scene, "NewBestBurst", screen, kTop, {0, 410}, {340, 340});
    Image& burst = ring.AddComponent<Image>();
    burst.shape = ImageShape::Circle;
    burst.picture = {0, 0, 0, 0};
    burst.outlineWidth = 10;
    burst.outlineColor = kYellow;
    burst.glow = 40;
    burst.glowColor = WithAlpha(kYellow, 0.7f);
    burst.raycastTarget = false;
    ring.SetActive(false);

    // The component has an object of its own, so hiding the screen, the banner or the ring does
    // not switch it off too.
    auto& moment = scene.CreateObject("NewBestMoment").AddComponent<NewBestMoment>();
    moment.ball = &ball;
    // Taken from the screen rather than made here, so MenuSceneManager must have been added to it
    // first.
    moment.scores = s.highScore->GetComponent<MenuSceneManager>();
    moment.deathScreen = &screen;
    moment.banner = &banner.gameObject();
    moment.scoreText = s.currentScoreText;
    moment.burst = &burst;
    moment.sound = ball.gameObject().GetComponent<AudioSource>();
    moment.newBestSFX = sv::newBestSFX;
    moment.volume = sv::volumeSFX;
    moment.countTime = sv::kNewBestCountTime;
}

void BuildMenuBest(Scene& scene, const ScreenObjects& s) {
    GameObject& pill = Box(scene, "BestPill", *s.mainMenu, kTopLeft, {180, 90}, {300, 104});
    Image& look = Panel(pill, kMagenta, 52);
    look.glow = 14;
    look.raycastTarget = false;
    Text& text = TextOn(pill, "BEST 0", 46, kWhite);
    text.glow = 8;
    text.glowColor = WithAlpha(kMagenta, 0.8f);
    pill.SetActive(false);
    // The component sits on the menu, not on the pill, because the pill starts inactive and could
    // not wake itself.
    auto& label = s.mainMenu->AddComponent<BestScoreLabel>();
    label.label = &pill;
    label.text = &text;
}

void BuildBestGate(Scene& scene, Top& ball) {
    GameObject& gate = scene.CreateObject("BestGate");
    auto& look = gate.AddComponent<MeshRenderer>();
    look.mesh = meshes::kBestGate;
    look.material = materials::kBestGate;
    // Just the renderer is off; the object stays active so that its BestMarker keeps running and
    // can turn the look on.
    look.enabled = false;
    auto& marker = gate.AddComponent<BestMarker>();
    marker.ball = &ball;
    marker.score = scene.FindObjectOfType<Score>(true);
}

void BuildInterfaceSounds(Scene& scene, const ScreenObjects& s, Top& ball) {
    auto& sounds = scene.CreateObject("InterfaceSounds").AddComponent<InterfaceSounds>();
    sounds.sound = ball.gameObject().GetComponent<AudioSource>();
    sounds.ball = &ball;
    // WireMenus adds this component to the shop, so it has to run before this.
    sounds.shop = s.shop->GetComponent<BallChoseSettings>();
    if (GameObject* choose = scene.Find("ChooseButton", true))
        sounds.buyButton = choose->GetComponent<Button>();
    sounds.tapSFX = sv::tapSFX;
    sounds.buySFX = sv::buySFX;
    sounds.speedUpSFX = sv::speedUpSFX;
    sounds.volume = sv::volumeSFX;
}

}  // namespace

void BuildFeelPart(Scene& scene, const ScreenObjects& screens) {
    Top* ball = scene.FindObjectOfType<Top>(true);
    // With no ball in the scene the whole part is left out, including the menu label, which does
    // not need one.
    if (!ball) return;
    BuildPowerUpHud(scene, screens, *ball);
    BuildNewBest(scene, screens, *ball);
    BuildMenuBest(scene, screens);
    BuildBestGate(scene, *ball);
    BuildInterfaceSounds(scene, screens, *ball);
}

}  // namespace rw
