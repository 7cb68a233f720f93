/*
 * Builds the full-screen clip that shows off the ball collection and hands its parts to a
 * HouseClip behaviour. BuildHouseClip makes the canvas and the behaviour, then lays out captions,
 * stage lights, balls, price, dots, progress bar and buttons, storing pointers to the parts that
 * change. BuildSlide runs once per ball; slides and dots are pushed in ball order, so one number
 * finds a ball's look, price, slide and dot. Nothing here keeps time or animates: the ball name,
 * price and countdown start empty, and the canvas, the balls and the close button start inactive.
 */
#include "content/HouseClipLayout.h"

#include <string>

#include "ads/HouseClip.h"
#include "content/Meshes.h"
#include "content/SceneValues.h"
#include "content/UiKit.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ui/Widgets.h"

namespace rw {

using namespace ui_kit;

namespace {

// Read from HouseClip rather than repeated here, so a change there moves the balls, halo, ring and
// floor glow together.
constexpr float kStageY = HouseClip::kStageY;
constexpr float kBallSize = HouseClip::kBallSize;

// Over every screen of the game, the intro included.
constexpr int kClipLayer = 10;

// Anchors are fractions of the parent, and offsets from them grow right and down. From kTop, {0,
// 290} lies 290 units below the middle of the top edge; from kTopRight a negative x moves inwards.
constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kCenter{0.5f, 0.5f};
constexpr Vec2 kTopLeft{0, 0};
constexpr Vec2 kTopRight{1, 0};

// Each ball of the collection drawn flat: a neon disc with a sign of its shape.
struct BallLook {
    // Both strings are literals, so a slide can keep the bare pointer to its name for as long as
    // it likes.
    const char* name;
    const char* emblem;
    Color accent;
};
// Indexed by ball number, so the order must follow the collection's. Raising kBallCount without
// adding a row still compiles and leaves a null name and emblem in the new entry.
constexpr BallLook kLooks[meshes::kBallCount] = {
    {"CLASSIC", "◐", kCyan},
    {"GEM", "◆", kMagenta},
    {"DIE", "⚄", kYellow},
    {"CRYSTAL", "◈", {0.55f, 0.75f, 1, 1}},
    {"GEODE", "◎", kGreen},
    {"STAR", "★", {1, 0.6f, 0.2f, 1}},
    {"WHEEL", "⚙", {0.75f, 0.45f, 1, 1}},
    {"CHECKER", "▦", {1, 0.45f, 0.6f, 1}},
};

// The number must lie in 0 to kBallCount - 1, since it indexes kLooks unchecked. The inner ring,
// emblem and glint are children of the ball's object, so switching that one object shows or hides
// the whole slide.
HouseClip::Slide BuildSlide(Scene& scene, GameObject& parent, int number) {
    const BallLook& look = kLooks[number];
    HouseClip::Slide s;
    s.name = look.name;
    // The price list may be shorter than the collection: with six prices, balls 6 and 7 get 0
    // instead of a read past the end.
    s.price = number < static_cast<int>(scene_values::ballPrices.size())
                  ? scene_values::ballPrices[static_cast<std::size_t>(number)]
                  : 0;
    s.accent = look.accent;
    GameObject& ball = Box(scene, std::string("ClipBall") + std::to_string(number), parent, kTop,
                           {0, kStageY}, {kBallSize, kBallSize});
    s.ball = &ball;
    Image& body = ball.AddComponent<Image>();
    body.shape = ImageShape::Circle;
    body.picture = {0.03f, 0.03f, 0.1f, 1};
    body.outlineWidth = 12;
    body.glow = 70;
    body.raycastTarget = false;
    s.tinted.push_back(&body);
    // An inner ring, so the disc reads as a ball rather than a coin.
    GameObject& inner =
        Box(scene, "Inner", ball, kCenter, {0, 0}, {kBallSize * 0.74f, kBallSize * 0.74f});
    Image& ring = inner.AddComponent<Image>();
    ring.shape = ImageShape::Circle;
    // A transparent middle leaves just the outline, so the dark disc shows through the ring.
    ring.picture = {0, 0, 0, 0};
    ring.outlineWidth = 4;
    ring.raycastTarget = false;
    s.tinted.push_back(&ring);
    GameObject& emblem = Box(scene, "Emblem", ball, kCenter, {0, 8}, {kBallSize, kBallSize});
    s.emblem = &TextOn(emblem, look.emblem, 200, look.accent);
    s.emblem->glow = 40;
    // A glint up and to the left, where the light comes from.
    GameObject& glint = Box(scene, "Glint", ball, kCenter, {-78, -78}, {44, 44});
    Image& g = glint.AddComponent<Image>();
    g.shape = ImageShape::Circle;
    g.color = {1, 1, 1, 0.55f};
    g.glow = 20;
    g.glowColor = {1, 1, 1, 0.4f};
    g.raycastTarget = false;
    // Runs once both images are in the list, so outline and glow take the same hue, the glow at
    // 0.6 alpha.
    for (Image* im : s.tinted) {
        im->outlineColor = look.accent;
        im->glowColor = WithAlpha(look.accent, 0.6f);
    }
    // All slides stand at the same spot on the stage, so they start hidden and would overlap if
    // two were active.
    ball.SetActive(false);
    return s;
}

}  // namespace

HouseClip& BuildHouseClip(Scene& scene) {
    GameObject& root = ui_kit::Layer(scene, "HouseClip", nullptr);
    root.AddComponent<Canvas>().sortingOrder = kClipLayer;
    // The behaviour sits on its own object, outside the canvas, so hiding the canvas does not
    // switch it off too.
    auto& clip = scene.CreateObject("HouseClipPresenter").AddComponent<HouseClip>();
    clip.canvas = &root;
    clip.textColor = kWhite;
    clip.earnedColor = kGreen;
    clip.priceColor = kYellow;
    clip.dotColor = kDimText;

    // Opaque, and it takes every tap: nothing under the clip shows or can be pressed.
    Backdrop(scene, root, {0.0f, 0.0f, 0.025f, 1});

    // Positions are centres: 250 with a width of 420 puts the text's left edge 40 units from the
    // screen's.
    Text& sponsor = Label(scene, "Sponsor", root, "ROLLWAY PRESENTS", kTopLeft, {250, 110},
                          {420, 60}, 34, kDimText);
    sponsor.align = HAlign::Left;
    Text& title =
        Label(scene, "Title", root, "THE BALL SHOP", kTop, {0, 290}, {1000, 140}, 104, kWhite);
    title.glow = 30;
    title.glowColor = WithAlpha(kYellow, 0.8f);
    Text& tagline = Label(scene, "Tagline", root, "Collect coins on the track. Roll in style.",
                          kTop, {0, 400}, {960, 70}, 42, kSoftWhite);
    tagline.style = FontStyle::Regular;

    GameObject& halo = Box(scene, "Halo", root, kTop, {0, kStageY}, {760, 760});
    clip.halo = &halo.AddComponent<Image>();
    clip.halo->shape = ImageShape::Circle;
    clip.halo->glow = 160;
    clip.halo->raycastTarget = false;
    GameObject& ring = Box(scene, "Ring", root, kTop, {0, kStageY}, {600, 600});
    clip.ring = &ring.AddComponent<Image>();
    clip.ring->shape = ImageShape::Circle;
    clip.ring->picture = {0, 0, 0, 0};
    clip.ring->outlineWidth = 6;
    clip.ring->glow = 36;
    clip.ring->raycastTarget = false;
    // The corner radius of 11 is half the height of 22, which rounds the ends of this strip fully.
    GameObject& floor = Box(scene, "Floor", root, kTop, {0, kStageY + 230}, {240, 22});
    clip.floorGlow = &floor.AddComponent<Image>();
    clip.floorGlow->cornerRadius = 11;
    clip.floorGlow->glow = 30;
    clip.floorGlow->raycastTarget = false;

    for (int k = 0; k < meshes::kBallCount; ++k) clip.slides.push_back(BuildSlide(scene, root, k));

    clip.nameText = &Label(scene, "BallName", root, "", kTop, {0, 1250}, {900, 120}, 96, kWhite);
    clip.nameText->glow = 26;
    GameObject& price = Box(scene, "Price", root, kTop, {0, 1360}, {400, 90});
    clip.coin = &CoinIcon(scene, "Coin", price, {0, 0.5f}, {120, 0}, 64);
    // Centred at 270 and 220 wide, it starts at 160, just right of the coin's centre at 120. Left
    // alignment makes a longer price grow away from the coin.
    GameObject& amount = Box(scene, "Amount", price, {0, 0.5f}, {270, 0}, {220, 90});
    clip.priceText = &TextOn(amount, "", 64, kYellow);
    clip.priceText->align = HAlign::Left;

    const float dotSpacing = 46;
    // Centres the row of dots: with eight balls the first is at -46 * 7 / 2 = -161 and the last at
    // 161.
    const float firstDot = -dotSpacing * (meshes::kBallCount - 1) / 2.0f;
    for (int k = 0; k < meshes::kBallCount; ++k) {
        GameObject& dot = Box(scene, "Dot", root, kTop,
                              {firstDot + dotSpacing * static_cast<float>(k), 1470}, {20, 20});
        Image& im = dot.AddComponent<Image>();
        im.shape = ImageShape::Circle;
        im.glow = 12;
        im.raycastTarget = false;
        clip.dots.push_back(&im);
    }

    clip.countdownText =
        &Label(scene, "RewardCountdown", root, "", kTop, {0, 1620}, {900, 90}, 60, kWhite);
    GameObject& track = Box(scene, "ProgressTrack", root, kTop, {0, 1710}, {800, 18});
    Image& back = track.AddComponent<Image>();
    back.color = WithAlpha(kDimText, 0.25f);
    back.cornerRadius = 9;
    back.raycastTarget = false;
    // Same place and size as the track beneath, so changing fillAmount alone makes the bar
    // advance.
    GameObject& fill = Box(scene, "ProgressFill", root, kTop, {0, 1710}, {800, 18});
    clip.progress = &fill.AddComponent<Image>();
    clip.progress->color = kGreen;
    clip.progress->cornerRadius = 9;
    clip.progress->glow = 16;
    clip.progress->glowColor = WithAlpha(kGreen, 0.7f);
    clip.progress->fillMethod = FillMethod::Horizontal;
    clip.progress->fillAmount = 0;
    clip.progress->raycastTarget = false;

    // The handler is given as text, so renaming the method means changing this string too; the
    // compiler will not notice a mismatch.
    Button& skip = NeonButton(scene, "SkipButton", root, "SKIP", kTopRight, {-170, 110}, {240, 100},
                              kDimText, "HouseClip.Skip", 46);
    clip.skipButton = &skip.gameObject();
    Button& close = RoundButton(scene, "CloseButton", root, "✕", "", kTopRight, {-110, 110}, 120,
                                kGreen, "HouseClip.Close");
    // Shares the corner with the skip button, both ending 50 units from the right edge. They
    // overlap, so one must be hidden while the other shows.
    clip.closeButton = &close.gameObject();
    clip.closeButton->SetActive(false);

    root.SetActive(false);
    return clip;
}

}  // namespace rw
