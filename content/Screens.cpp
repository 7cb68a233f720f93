/*
 * Lays out the game's 2D screens as trees of boxes, images, texts and buttons, with positions,
 * sizes and colours written in place. Each builder opens one or more root canvases with Screen,
 * fills them with ui_kit pieces and stores in ScreenObjects the pointers that behaviours need
 * later. Buttons name their action as a "Class.Operation" string, so nothing here calls a
 * behaviour, and a renamed operation has to be renamed here too. BuildScreens runs the builders
 * for the game scene, while BuildSplashScreen makes the splash on its own with a smaller result
 * struct. Among children of one parent, those created later are drawn over earlier ones, so the
 * order of creation matters.
 */
#include "content/Screens.h"

#include "content/UiKit.h"
#include "platform/GameObject.h"
#include "ui/PausedTitle.h"

namespace rw {

using namespace ui_kit;

namespace {

// Every screen is a root group with a canvas; later orders draw over earlier ones.
enum Layer : int { kRunLayer = 0, kMenuLayer = 1, kOverlayLayer = 2, kIntroLayer = 3 };

// Makes a root object, since the parent is null, and gives it a canvas on the given layer. A null
// tag leaves the object untagged, as the intro and the splash are; tagged roots can be found as a
// group, and several may share one tag.
GameObject& Screen(Scene& scene, const char* name, const char* tag, int layer) {
    GameObject& g = ui_kit::Layer(scene, name, nullptr);
    if (tag) g.SetTag(tag);
    g.AddComponent<Canvas>().sortingOrder = layer;
    return g;
}

// Anchors are fractions of the parent with y growing downwards, and the position that follows is
// the offset of the box's centre from that point. From the top right, a 300 wide box at x = -180
// ends 30 short of the edge; from the bottom, y has to be negative to stay on the screen.
constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kCenter{0.5f, 0.5f};
constexpr Vec2 kTopLeft{0, 0};
constexpr Vec2 kTopRight{1, 0};
constexpr Vec2 kBottom{0.5f, 1};

// An image that a behaviour tints opaque white: its own colour moves into its picture, and the
// share of it that faded the outline and the glow into theirs, so the white tint keeps its look.
Image& ReadyForWhiteTint(Image& image) {
    // Copied by value because image.color is overwritten at the end while the products still need
    // the old colour. A picture red of 1 under a colour red of 0.3 becomes 0.3, and white times
    // that gives the same result as before.
    const Color c = image.color;
    image.picture = {image.picture.r * c.r, image.picture.g * c.g, image.picture.b * c.b,
                     image.picture.a * c.a};
    // The outline and the glow keep their own hue and take over the alpha alone: an outline alpha
    // of 0.8 under a colour alpha of 0.5 becomes 0.4.
    image.outlineColor.a *= c.a;
    image.glowColor.a *= c.a;
    image.color = kWhite;
    return image;
}

// A pill with a coin and the balance; the Text is on the returned object's "Amount" child.
GameObject& CoinPill(Scene& scene, GameObject& parent, Vec2 anchor, Vec2 center, Text*& amount) {
    // The caller gets the "Amount" child, not the pill, and its Text through the reference
    // parameter. Both callers keep the child, so whoever updates the balance finds the Text on
    // that object.
    GameObject& pill = Box(scene, "CoinPill", parent, anchor, center, {300, 104});
    Image& look = Panel(pill, kYellow, 52);
    look.glow = 14;
    // Decoration: taps pass through it to whatever lies behind.
    look.raycastTarget = false;
    CoinIcon(scene, "Coin", pill, {0, 0.5f}, {56, 0}, 68);
    GameObject& text = Box(scene, "Amount", pill, {0, 0.5f}, {190, 0}, {190, 90});
    amount = &TextOn(text, "0", 56, kWhite);
    // The box spans 95 to 285 of the pill's 300, so a longer balance grows to the right from
    // beside the coin.
    amount->align = HAlign::Left;
    return text;
}

// A settings row: the name on the left and, on the right, a switch that shows one mark per
// choice (the first shown until a behaviour says otherwise).
template <size_t N>
std::array<GameObject*, N> ChoiceRow(Scene& scene, GameObject& panel, const char* name,
                                     const char* label, float y, const char* onClick,
                                     const std::array<const char*, N>& marks) {
    // Long names ("REDUCED MOTION") take the room up to the switch; the font stays one size.
    Label(scene, std::string(name) + "Label", panel, label, kTopLeft, {330, y}, {560, 90}, 46,
          kSoftWhite)
        .align = HAlign::Left;
    // The button has no caption of its own because the marks below serve as one. It spans 640 to
    // 910 of the panel's 960, while the label ends at 610.
    Button& toggle = NeonButton(scene, std::string(name) + "Switch", panel, "", kTopLeft, {775, y},
                                {270, 104}, kCyan, onClick);
    GameObject& sw = toggle.gameObject();
    std::array<GameObject*, N> shown{};
    // All marks lie on the same spot over the button, so whatever switches a choice has to hide
    // the old mark as well as show the new one. The returned array keeps the order of the marks
    // passed in.
    for (size_t k = 0; k < N; ++k) {
        GameObject& mark = Box(scene, k == 0 ? "OnMark" : (k == 1 ? "OffMark" : "ThirdMark"), sw,
                               kCenter, {0, 0}, {270, 104});
        if (k == 0) {
            Text& on = TextOn(mark, marks[k], 46, kCyan);
            on.glow = 5;
            on.glowColor = WithAlpha(kCyan, 0.5f);
        } else {
            // With two choices the second means off and is dimmed; with three, each is a real
            // setting and keeps the bright colour.
            TextOn(mark, marks[k], 46, N == 2 ? kDimText : kCyan);
            mark.SetActive(false);
        }
        shown[k] = &mark;
    }
    return shown;
}

// The two-choice form of ChoiceRow: index 0 is the on mark and index 1 the off mark. The steering
// row uses it too, with TILT in the on place and SLIDER in the off place.
std::array<GameObject*, 2> SwitchRow(Scene& scene, GameObject& panel, const char* name,
                                     const char* label, float y, const char* onClick,
                                     const char* onMark, const char* offMark) {
    return ChoiceRow<2>(scene, panel, name, label, y, onClick, {onMark, offMark});
}

// Builds two pages under one canvas on the topmost layer: the welcome, which is showing at first,
// and the steering choice, which starts hidden. Both pages are stored by index so that the intro's
// script can swap them.
void BuildIntro(Scene& scene, ScreenObjects& s) {
    GameObject& intro = Screen(scene, "Intro", nullptr, kIntroLayer);
    s.intro = &intro;
    Backdrop(scene, intro, {0.0f, 0.0f, 0.03f, 0.86f});

    GameObject& welcome = ui_kit::Layer(scene, "IntroPage0", &intro);
    s.introPages[0] = &welcome;
    Text& title =
        Label(scene, "Title", welcome, "ROLLWAY", kTop, {0, 420}, {1000, 200}, 170, kWhite);
    title.glow = 40;
    title.glowColor = WithAlpha(kCyan, 0.9f);
    Text& body = Label(scene, "Body", welcome,
                       "Your ball rolls by itself down a neon track.\n\nSteer it across the lane, "
                       "jump over walls, collect coins and keep clear of mines.",
                       kTop, {0, 830}, {860, 480}, 54, kSoftWhite);
    body.wrap = true;
    body.style = FontStyle::Regular;
    NeonButton(scene, "NextButton", welcome, "NEXT  ▶", kTop, {0, 1400}, {560, 170}, kCyan,
               "IntroSettingsScript.NextButton", 72);

    GameObject& choice = ui_kit::Layer(scene, "IntroPage1", &intro);
    s.introPages[1] = &choice;
    choice.SetActive(false);
    Text& ask = Label(scene, "Title", choice, "HOW DO YOU WANT TO STEER?", kTop, {0, 330},
                      {960, 200}, 80, kWhite);
    ask.wrap = true;
    ask.glow = 24;
    ask.glowColor = WithAlpha(kCyan, 0.8f);

    // The data in which the two cards differ; x is the offset of the card's centre from the middle
    // of the screen. At -235 and 235 with a width of 430, the cards leave a gap of 40 between
    // them.
    struct Card {
        const char* name;
        const char* title;
        const char* body;
        float x;
        const char* onClick;
    };
    // The order counts: index 0 is tilt and index 1 the slider. The loops below choose the accent
    // colour, the small picture and the matching dimming block by that index, so swapping the
    // entries would mix them up.
    const Card cards[] = {
        {"TiltCard", "TILT", "Tilt the phone to steer; tap anywhere low to jump.", -235,
         "IntroSettingsScript.ChooseGyro"},
        {"ButtonsCard", "SLIDER", "Drag the slider to steer; tap the button to jump.", 235,
         "IntroSettingsScript.ChooseButtons"},
    };
    std::array<GameObject*, 2> cardObjects{};
    for (int k = 0; k < 2; ++k) {
        const Card& c = cards[k];
        // The whole card is one button. Its caption is empty because the title and the text are
        // separate labels placed over it.
        Button& b = NeonButton(scene, c.name, choice, "", kTop, {c.x, 900}, {430, 600},
                               k == 0 ? kCyan : kMagenta, c.onClick);
        GameObject& card = b.gameObject();
        cardObjects[k] = &card;
        Text& t = Label(scene, "Title", card, c.title, kTop, {0, 90}, {400, 100}, 56, kWhite);
        t.glow = 18;
        t.glowColor = WithAlpha(k == 0 ? kCyan : kMagenta, 0.9f);
        // A small picture of the control.
        if (k == 0) {
            GameObject& phone = Box(scene, "Phone", card, kTop, {0, 270}, {120, 210});
            Image& p = phone.AddComponent<Image>();
            // A picture with zero alpha leaves the middle empty, so the outline alone draws the
            // phone's shape.
            p.picture = {0, 0, 0, 0};
            p.cornerRadius = 22;
            p.outlineWidth = 8;
            p.outlineColor = kCyan;
            // Like the other parts of these small pictures, it ignores taps so that they reach the
            // card's button underneath.
            p.raycastTarget = false;
            p.rotation = 0;
            Label(scene, "TurnLeft", card, "↺", kTop, {-125, 270}, {100, 100}, 70, kCyan);
            Label(scene, "TurnRight", card, "↻", kTop, {125, 270}, {100, 100}, 70, kCyan);
        } else {
            // Only a drawing of a slider, made of two images with no Slider component. The knob
            // sits 40 right of the middle so that it looks moved.
            GameObject& track = Box(scene, "Slider", card, kTop, {0, 270}, {320, 18});
            Image& t2 = track.AddComponent<Image>();
            t2.color = WithAlpha(kMagenta, 0.6f);
            t2.cornerRadius = 9;
            t2.raycastTarget = false;
            GameObject& knob = Box(scene, "Knob", card, kTop, {40, 270}, {60, 60});
            Image& k2 = knob.AddComponent<Image>();
            k2.shape = ImageShape::Circle;
            k2.color = kWhite;
            k2.raycastTarget = false;
        }
        Text& body2 =
            Label(scene, "Body", card, c.body, kTop, {0, 470}, {380, 200}, 40, kSoftWhite);
        body2.wrap = true;
        body2.style = FontStyle::Regular;
    }
    // Each block dims the card that is not chosen: block 1 stands while tilt is chosen.
    for (int k = 0; k < 2; ++k) {
        // Block k has the same place and size as card k and comes after the cards, so it is drawn
        // over them.
        GameObject& dim = Box(scene, k == 0 ? "BlackBlock0" : "BlackBlock1", choice, kTop,
                              {k == 0 ? -235.0f : 235.0f, 900}, {430, 600});
        Image& im = dim.AddComponent<Image>();
        im.color = {0, 0, 0, 0.62f};
        im.cornerRadius = 130;
        // Taps go through the dimming, so the card that is not chosen can still be tapped to
        // change the choice.
        im.raycastTarget = false;
        s.blackBlocks[k] = &dim;
    }
    // With the block over the tilt card hidden and the other left standing, the page opens with
    // tilt shown as chosen.
    s.blackBlocks[0]->SetActive(false);
    NeonButton(scene, "IntroFinished", choice, "LET'S ROLL", kTop, {0, 1460}, {620, 170}, kGreen,
               "IntroSettingsScript.IntroFinished", 72);
    Label(scene, "Hint", choice, "You can change this later in the settings.", kTop, {0, 1620},
          {900, 70}, 38, kDimText)
        .style = FontStyle::Regular;
    // The same constant decides whether the jump hint in BuildRunDisplay mentions keys, so the two
    // texts agree.
    if (kKeyHints) {
        Text& keys = Label(scene, "KeysHint", choice,
                           "Keyboard: LEFT / RIGHT or A / D steer, UP or W jumps.", kTop, {0, 1720},
                           {960, 70}, 38, WithAlpha(kCyan, 0.8f));
        keys.style = FontStyle::Regular;
    }
}

// Builds two root canvases with the tag "Menu" on the same layer: the menu itself and the free-run
// offer. Code that shows or hides the menu by its tag reaches both, while the offer can also be
// switched alone through freeRunPanel.
void BuildMainMenu(Scene& scene, ScreenObjects& s) {
    GameObject& menu = Screen(scene, "MainMenu", "Menu", kMenuLayer);
    s.mainMenu = &menu;
    Text& title = Label(scene, "Title", menu, "ROLLWAY", kTop, {0, 300}, {1000, 220}, 180, kWhite);
    title.glow = 44;
    title.glowColor = WithAlpha(kCyan, 0.9f);
    Text& tagline = Label(scene, "Tagline", menu, "TILT  ·  ROLL  ·  SURVIVE", kTop, {0, 450},
                          {900, 70}, 44, kSoftWhite);
    tagline.glow = 12;
    tagline.glowColor = WithAlpha(kCyan, 0.9f);
    Text* amount = nullptr;
    s.coinDisplays.push_back(&CoinPill(scene, menu, kTopRight, {-180, 90}, amount));

    NeonButton(scene, "StartButton", menu, "PLAY", kTop, {0, 1360}, {640, 190}, kCyan,
               "CoreButtonHandler.StartGameButton", 104);
    struct Round {
        const char* name;
        const char* symbol;
        const char* caption;
        float x;
        Color accent;
        const char* onClick;
    };
    // Centres are 220 apart and the buttons 150 wide, which leaves 70 between neighbours and keeps
    // the row centred on the screen.
    const Round rounds[] = {
        {"SettingsButton", "⚙", "SETTINGS", -330, kCyan, "CoreButtonHandler.GoToSettingsButton"},
        {"ShopButton", "●", "SHOP", -110, kYellow, "CoreButtonHandler.GoToShopping"},
        {"LeaderboardButton", "★", "BEST", 110, kMagenta, "GPGSLeaderboards.OpenLeaderboard"},
        {"LinkButton", "♥", "MORE", 330, kGreen, "HyperLink.OpenChannel"},
    };
    // The game services decide whether the leaderboard button can be pressed.
    for (const Round& r : rounds)
        RoundButton(scene, r.name, menu, r.symbol, r.caption, kTop, {r.x, 1610}, 150, r.accent,
                    r.onClick);
    // The developer's counter button, off unless the developer tools switch it on.
    GameObject& deneme = Box(scene, "ScoreDeneme", menu, kTopLeft, {130, 90}, {200, 90});
    deneme.AddComponent<Button>().onClick = "ScoreDeneme.IncrementScore";
    TextOn(deneme, "", 40, kDimText);
    deneme.SetActive(false);

    // The free neon-rainbow run: a panel of its own, found with the menu's groups.
    GameObject& panel = Screen(scene, "MenuFreeRunPanel", "Menu", kMenuLayer);
    s.freeRunPanel = &panel;
    GameObject& card = Box(scene, "Card", panel, kTop, {0, 660}, {900, 250});
    // The card and the WATCH button go into the same list so that a behaviour can tint them
    // together. Each has to be prepared first, or a white tint would wipe out its own colour.
    s.freeRunTrackImages.push_back(&ReadyForWhiteTint(Panel(card, kMagenta)));
    Text& head =
        Label(scene, "Title", card, "FREE RAINBOW RUN", kTopLeft, {330, 80}, {580, 70}, 52, kWhite);
    head.align = HAlign::Left;
    head.glow = 14;
    head.glowColor = WithAlpha(kMagenta, 0.9f);
    Text& what = Label(scene, "Body", card,
                       "Watch a video: a neon rainbow track and double coins "
                       "for one run.",
                       kTopLeft, {300, 165}, {520, 100}, 34, kSoftWhite);
    what.align = HAlign::Left;
    what.style = FontStyle::Regular;
    what.wrap = true;
    // The rewarded-video part binds the offer and decides when it can be pressed.
    Button& watch = NeonButton(scene, "WatchButton", card, "▶ WATCH", kTopRight, {-140, 150},
                               {230, 120}, kMagenta, "", 44);
    s.freeRunButton = &watch;
    // Relies on NeonButton having put an Image on the button's own object, as the result of
    // GetComponent is dereferenced without a check.
    s.freeRunTrackImages.push_back(&ReadyForWhiteTint(*watch.gameObject().GetComponent<Image>()));
    // Two small arrows point at the offer while it can be taken.
    for (int k = 0; k < 2; ++k) {
        // The centres lie 318 and 292 in from the card's right edge, between the text, which ends
        // at 340, and the button, which begins at 255.
        GameObject& arrow = Box(scene, k == 0 ? "WatchAd0" : "WatchAd1", card, kTopRight,
                                {-318.0f + k * 26.0f, 150}, {26, 30});
        Image& im = arrow.AddComponent<Image>();
        im.shape = ImageShape::TriangleUp;
        im.rotation = 90;
        im.color = kMagenta;
        im.glow = 10;
        im.glowColor = WithAlpha(kMagenta, 0.8f);
        im.raycastTarget = false;
        s.freeRunWatchImages[k] = &im;
    }
    // Dims the offer, and keeps taps from it, while no video can be shown.
    GameObject& overlay = Box(scene, "Overlay", card, kCenter, {0, 0}, {900, 250});
    // raycastTarget keeps its default here, unlike on the decorations, because this image has to
    // catch the taps meant for the button below it. It comes after the button for the same reason.
    Image& dim = overlay.AddComponent<Image>();
    dim.color = {0, 0, 0, 0.5f};
    dim.cornerRadius = 36;
    s.freeRunOverlay = &overlay;
    // A tag in the card's top corner, above the button it stands for, while the mode is on;
    // drawn over the dimming: the mode is on whether or not a video could be shown.
    GameObject& active = Box(scene, "ActiveText", card, kTopRight, {-140, 50}, {250, 64});
    // The text starts empty, so the tag shows nothing until a behaviour writes into it.
    s.freeRunActiveText = &TextOn(active, "", 50, kYellow);
    s.freeRunActiveText->glow = 18;
    s.freeRunActiveText->glowColor = WithAlpha(kMagenta, 1.0f);
}

// Builds the settings panel from top to bottom, then the reset question over it. The same screen
// serves the menu and a paused run. Each switch row hands back its marks, which go into
// ScreenObjects so that behaviours can show the stored choice.
void BuildSettings(Scene& scene, ScreenObjects& s) {
    GameObject& settings = Screen(scene, "Settings", "Settings", kOverlayLayer);
    s.settings = &settings;
    Backdrop(scene, settings);
    // Over the panel while a run is paused: the same settings, and BACK resumes.
    Text& paused =
        Label(scene, "PausedTitle", settings, "PAUSED", kTop, {0, 95}, {900, 130}, 100, kWhite);
    paused.glow = 30;
    paused.glowColor = WithAlpha(kMagenta, 0.9f);
    paused.gameObject().SetActive(false);
    // The behaviour sits on the settings root and reaches the title through a pointer, so it does
    // not depend on the title's object, which starts inactive.
    settings.AddComponent<PausedTitle>().title = &paused.gameObject();
    // Six rows, the sensitivity, RESET DATA and BACK: the panel fills the screen under the
    // PAUSED title.
    GameObject& panel = Box(scene, "Panel", settings, kTop, {0, 1005}, {960, 1670});
    Panel(panel, kCyan, 48);
    Text& title = Label(scene, "Title", panel, "SETTINGS", kTop, {0, 95}, {900, 120}, 90, kWhite);
    title.glow = 26;
    title.glowColor = WithAlpha(kCyan, 0.9f);

    // Row k is centred at 235 + 128k, so the sixth lies at 875. Switches are 104 high, which
    // leaves 24 between rows; the last ends at 927, above the sensitivity label that begins at
    // 970. Another row would need everything below to move.
    constexpr float kFirstRow = 235, kRowStep = 128;
    s.musicTick = SwitchRow(scene, panel, "Music", "MUSIC", kFirstRow,
                            "CoreButtonHandler.MusicSwitch", "ON", "OFF");
    s.gameSoundsTick = SwitchRow(scene, panel, "GameSounds", "SOUNDS", kFirstRow + kRowStep,
                                 "CoreButtonHandler.GameSoundsSwitch", "ON", "OFF");
    s.gyroText = SwitchRow(scene, panel, "Gyro", "STEERING", kFirstRow + 2 * kRowStep,
                           "CoreButtonHandler.GyroSwitch", "TILT", "SLIDER");
    s.reducedMotionMarks =
        SwitchRow(scene, panel, "ReducedMotion", "REDUCED MOTION", kFirstRow + 3 * kRowStep,
                  "ComfortSettings.ReducedMotionSwitch", "ON", "OFF");
    s.vibrationMarks = SwitchRow(scene, panel, "Vibration", "VIBRATION", kFirstRow + 4 * kRowStep,
                                 "ComfortSettings.VibrationSwitch", "ON", "OFF");
    s.graphicsMarks = ChoiceRow<3>(scene, panel, "Graphics", "GRAPHICS", kFirstRow + 5 * kRowStep,
                                   "ComfortSettings.GraphicsSwitch", {"AUTO", "HIGH", "LOW"});

    constexpr float kSensitivity = 1010;
    Label(scene, "SensitivityLabel", panel, "TILT SENSITIVITY", kTop, {0, kSensitivity}, {900, 80},
          46, kSoftWhite);
    GameObject& sliderRow =
        Box(scene, "SensitivityRow", panel, kTop, {0, kSensitivity + 110}, {900, 130});
    GameObject& sliderObject = Box(scene, "GyroSlider", sliderRow, {0, 0.5f}, {350, 0}, {500, 110});
    Slider& slider = sliderObject.AddComponent<Slider>();
    // Factors from 1/4 to 4: the position is the base-4 logarithm of the factor.
    slider.minValue = -1;
    // On this scale 0 stands for a factor of 1 and 0.5 for a factor of 2, so halving and doubling
    // are equally far from the middle.
    slider.maxValue = 1;
    s.gyroSlider = &slider;
    Label(scene, "Less", sliderRow, "−", {0, 0.5f}, {55, 0}, {60, 80}, 60, kDimText);
    Label(scene, "More", sliderRow, "+", {0, 0.5f}, {645, 0}, {60, 80}, 60, kDimText);
    NeonButton(scene, "SaveButton", sliderRow, "SAVE", {1, 0.5f}, {-120, 0}, {200, 104}, kGreen,
               "GyroSaver.SaveGyroSettings", 46);
    // Dims the sensitivity while the slider steers, and says why in the room under the slider,
    // clear of the slider and SAVE.
    GameObject& cover =
        Box(scene, "SensitivityBlockImage", panel, kTop, {0, kSensitivity + 90}, {920, 290});
    Image& coverImage = cover.AddComponent<Image>();
    coverImage.color = {0.0f, 0.0f, 0.05f, 0.78f};
    coverImage.cornerRadius = 30;
    Label(scene, "Why", cover, "used with tilt steering only", kBottom, {0, -32}, {900, 60}, 40,
          kDimText)
        .style = FontStyle::Regular;
    // The object is switched off, not the image, while the pointer kept below is to the Image.
    // Showing the cover therefore means activating the object that the image is on.
    cover.SetActive(false);
    s.sensitivityBlockImage = &coverImage;

    NeonButton(scene, "ResetDataButton", panel, "RESET DATA", kTop, {0, 1340}, {560, 120}, kMagenta,
               "CoreButtonHandler.ResetDataButton", 52);
    NeonButton(scene, "BackButton", panel, "BACK", kTop, {0, 1530}, {560, 140}, kCyan,
               "CoreButtonHandler.BackToMainMenu", 68);

    // A child of the settings, so it goes away with them, and created after the panel so that its
    // backdrop dims the whole panel. It starts hidden.
    GameObject& dialog = ui_kit::Layer(scene, "ResetDataWarning", &settings);
    s.resetDataWarning = &dialog;
    Backdrop(scene, dialog, {0, 0, 0, 0.7f});
    GameObject& box = Box(scene, "Dialog", dialog, kCenter, {0, 0}, {880, 720});
    // Opaque: the settings behind must not show through the question.
    Panel(box, kMagenta, 44).color = {0.03f, 0.02f, 0.08f, 1};
    Text& q = Label(scene, "Title", box, "RESET DATA?", kTop, {0, 110}, {800, 110}, 80, kWhite);
    q.glow = 20;
    q.glowColor = WithAlpha(kMagenta, 0.9f);
    Text& d = Label(scene, "Body", box,
                    "Your best score, the ball in use and the sound and sensitivity settings go "
                    "back to the start. Coins and bought balls stay.",
                    kTop, {0, 310}, {760, 260}, 42, kSoftWhite);
    d.wrap = true;
    d.style = FontStyle::Regular;
    // Accepting and declining are operations of their own, apart from the RESET DATA button in the
    // panel, so asking the question and carrying out the reset stay separate steps.
    NeonButton(scene, "AcceptResetData", box, "RESET", kTop, {-190, 580}, {320, 140}, kMagenta,
               "CoreButtonHandler.AcceptResetData", 56);
    NeonButton(scene, "DeclineResetData", box, "KEEP", kTop, {190, 580}, {320, 140}, kCyan,
               "CoreButtonHandler.DeclineResetData", 56);
    dialog.SetActive(false);
}

// Builds the frame around the ball on show: the balance, the ring, the arrows and one button that
// buys, selects or reports the ball in use. There is no backdrop, unlike in the settings or on the
// death screen, because the ball is not part of this canvas and has to show through.
void BuildShop(Scene& scene, ScreenObjects& s) {
    GameObject& shop = Screen(scene, "Shop", "Shop", kMenuLayer);
    s.shop = &shop;
    Text& title = Label(scene, "Title", shop, "BALL SHOP", kTop, {0, 210}, {900, 140}, 110, kWhite);
    title.glow = 30;
    title.glowColor = WithAlpha(kYellow, 0.8f);
    Text* amount = nullptr;
    // Kept in a field of its own, not in the coinDisplays list that the menu's pill joins.
    s.shopCoinDisplay = &CoinPill(scene, shop, kTopRight, {-180, 90}, amount);

    // The ball on show turns in the middle of the screen, between the arrows.
    GameObject& stage = Box(scene, "Stage", shop, kTop, {0, 880}, {620, 620});
    Image& ring = stage.AddComponent<Image>();
    ring.shape = ImageShape::Circle;
    // A clear picture makes the circle hollow, leaving its outline and glow around the ball.
    ring.picture = {0, 0, 0, 0};
    ring.outlineWidth = 6;
    ring.outlineColor = WithAlpha(kYellow, 0.7f);
    ring.glow = 30;
    ring.glowColor = WithAlpha(kYellow, 0.35f);
    ring.raycastTarget = false;
    // The arrows' inner edges are 335 from the middle and the ring's edge is 310, so 25 stays free
    // on either side.
    RoundButton(scene, "LeftButton", shop, "◀", "", kTop, {-420, 880}, 170, kCyan,
                "BallChoseSettings.LeftClick");
    RoundButton(scene, "RightButton", shop, "▶", "", kTop, {420, 880}, 170, kCyan,
                "BallChoseSettings.RightClick");

    // The caption is empty because the children below take its place: IN USE, SELECT, or BUY with
    // a price and a coin. The one operation has to work out from the ball on show which of them
    // applies.
    Button& choose = NeonButton(scene, "ChooseButton", shop, "", kTop, {0, 1380}, {620, 190},
                                kYellow, "BallChoseSettings.ChooseButton");
    GameObject& b = choose.gameObject();
    GameObject& inUse = Box(scene, "ActiveText", b, kCenter, {0, 0}, {620, 190});
    Text& inUseText = TextOn(inUse, "IN USE", 72, kCyan);
    inUseText.glow = 6;
    inUseText.glowColor = WithAlpha(kCyan, 0.5f);
    s.activeText = &inUse;
    GameObject& select = Box(scene, "SelectText", b, kCenter, {0, 0}, {620, 190});
    TextOn(select, "SELECT", 80, kWhite);
    s.selectText = &select;
    GameObject& buy = Box(scene, "BuyImage", b, kCenter, {-170, 0}, {220, 190});
    TextOn(buy, "BUY", 64, kWhite);
    s.buyImage = &buy;
    GameObject& price = Box(scene, "BuyText", b, kCenter, {70, 0}, {230, 190});
    s.buyText = &TextOn(price, "0", 72, kYellow);
    // The price box ends at 185 and the coin begins at 195, so aligning right keeps the last digit
    // beside the coin while a longer price grows towards BUY.
    s.buyText->align = HAlign::Right;
    GameObject& coin = CoinIcon(scene, "CoinImage", b, kCenter, {235, 0}, 80);
    s.coinImage = coin.GetComponent<Image>();
    // These share the button's face with IN USE, which is the state shown first, so they start
    // hidden to keep the texts from overlapping.
    select.SetActive(false);
    buy.SetActive(false);
    price.SetActive(false);

    NeonButton(scene, "BackButton", shop, "BACK", kTop, {0, 1660}, {480, 140}, kCyan,
               "CoreButtonHandler.BackToMainMenu", 64);
}

// Builds what follows a crash: the score board, the revive offer and the two ways on. It reads
// downwards as the board (220 to 780), the question (810 to 880), the offer (885 to 1135) and then
// the buttons, so a taller offer would run into the question above it.
void BuildDeathScreen(Scene& scene, ScreenObjects& s) {
    GameObject& screen = Screen(scene, "HighScore", "HighScore", kOverlayLayer);
    s.highScore = &screen;
    // Half transparent, so the track stays visible behind the scores.
    Backdrop(scene, screen, {0, 0, 0.03f, 0.5f});

    GameObject& board = Box(scene, "ScoreBoard", screen, kTop, {0, 500}, {900, 560});
    Panel(board, kCyan, 48);
    Label(scene, "ScoreCaption", board, "SCORE", kTop, {0, 80}, {800, 70}, 46, kDimText);
    s.currentScoreText =
        &Label(scene, "CurrentScoreText", board, "0", kTop, {0, 190}, {860, 150}, 140, kWhite);
    s.currentScoreText->glow = 34;
    s.currentScoreText->glowColor = WithAlpha(kCyan, 0.9f);
    Label(scene, "BestCaption", board, "BEST", kTop, {-200, 340}, {360, 60}, 40, kDimText);
    s.highScoreText =
        &Label(scene, "HighScoreText", board, "0", kTop, {-200, 420}, {400, 100}, 76, kYellow);
    Label(scene, "CoinsCaption", board, "COINS", kTop, {200, 340}, {360, 60}, 40, kDimText);
    CoinIcon(scene, "Coin", board, kTop, {110, 420}, 64);
    // The coins' number is left-aligned from 150 so that it grows away from the coin icon at 110.
    GameObject& coins = Box(scene, "SessionCoins", board, kTop, {250, 420}, {200, 100});
    s.sessionCoinsText = &TextOn(coins, "0", 76, kWhite);
    s.sessionCoinsText->align = HAlign::Left;

    GameObject& offer = Box(scene, "ReviveOffer", screen, kTop, {0, 1010}, {900, 250});
    Panel(offer, kGreen, 48);
    // The rewarded-video part binds it.
    offer.AddComponent<Button>();
    s.reviveOffer = &offer;
    // The countdown ring fills as the offer runs out.
    GameObject& ring = Box(scene, "Countdown", offer, {0, 0.5f}, {130, 0}, {170, 170});
    Image& ringImage = ring.AddComponent<Image>();
    ringImage.shape = ImageShape::Circle;
    ringImage.color = WithAlpha(kGreen, 0.85f);
    // A radial fill of 0 draws nothing, so the ring starts empty and grows as the countdown raises
    // fillAmount towards 1. The play symbol is created after it and stays on top.
    ringImage.fillMethod = FillMethod::Radial;
    ringImage.fillAmount = 0;
    ringImage.raycastTarget = false;
    s.reviveCountdownImage = &ringImage;
    Label(scene, "Play", offer, "▶", {0, 0.5f}, {130, 0}, {170, 170}, 80, kWhite);
    Text& revive =
        Label(scene, "Title", offer, "REVIVE", {0, 0.5f}, {520, -40}, {560, 100}, 84, kWhite);
    revive.glow = 22;
    revive.glowColor = WithAlpha(kGreen, 0.9f);
    Label(scene, "Body", offer, "watch a video, roll on", {0, 0.5f}, {520, 50}, {560, 70}, 40,
          kSoftWhite)
        .style = FontStyle::Regular;
    for (int k = 0; k < 2; ++k) {
        // Each bar is 12 wide with its centre 6 in from an end of the offer, so its outer side
        // lies flush with the card's edge.
        GameObject& bar = Box(scene, k == 0 ? "BlockImage0" : "BlockImage1", offer,
                              {k == 0 ? 0.0f : 1.0f, 0.5f}, {k == 0 ? 6.0f : -6.0f, 0}, {12, 170});
        Image& im = bar.AddComponent<Image>();
        im.color = kGreen;
        im.cornerRadius = 6;
        im.glow = 20;
        im.glowColor = WithAlpha(kGreen, 0.8f);
        im.raycastTarget = false;
        s.reviveBlockImages[k] = &im;
    }
    // Covers the offer once the run has been revived. Inside the offer, so that when the offer
    // goes after a revive the cover goes with it rather than standing as an empty black box.
    GameObject& block = Box(scene, "AdBlockImage", offer, kCenter, {0, 0}, {920, 270});
    s.adBlockImage = &block.AddComponent<Image>();
    s.adBlockImage->color = {0, 0, 0, 0};
    s.adBlockImage->cornerRadius = 48;
    s.adBlockImage->raycastTarget = false;
    // A sibling of the offer with the same place and size, not a child. Hiding the offer does not
    // hide this dimming, so the two have to be switched separately. It keeps the default
    // raycastTarget and so takes taps that would otherwise reach the offer.
    GameObject& offerDim = Box(scene, "ReviveOfferOverlay", screen, kTop, {0, 1010}, {900, 250});
    s.reviveOfferOverlay = &offerDim.AddComponent<Image>();
    s.reviveOfferOverlay->color = {0, 0, 0, 0.5f};
    s.reviveOfferOverlay->cornerRadius = 48;
    // This too hangs on the screen, not on the offer, and needs its own switching when the offer
    // goes.
    GameObject& again = Box(scene, "AgainText", screen, kTop, {0, 845}, {900, 70});
    TextOn(again, "ONE MORE CHANCE?", 46, kGreen);
    s.againText = &again;

    NeonButton(scene, "RestartButton", screen, "PLAY AGAIN", kTop, {0, 1390}, {640, 180}, kCyan,
               "CoreButtonHandler.RestartButton", 84);
    NeonButton(scene, "MenuButton", screen, "MENU", kTop, {0, 1600}, {440, 140}, kMagenta,
               "CoreButtonHandler.LoadMainMenu", 60);
}

// Builds four root canvases on the lowest layer: the pause button, the coins with the countdown
// and the hint, the steering slider, and the score with the jump buttons. Keeping them apart lets
// behaviours switch each by its pointer or tag. The second and third share the tag "CanvasOthers",
// so a search by that tag finds both.
void BuildRunDisplay(Scene& scene, ScreenObjects& s) {
    GameObject& pause = Screen(scene, "InGamePause", "InGamePause", kRunLayer);
    s.inGamePause = &pause;
    Button& pauseButton = RoundButton(scene, "PauseButton", pause, "", "", kTopRight, {-100, 100},
                                      120, kCyan, "CoreButtonHandler.InGamePause");
    // The arrow keys steer and jump during a run, so this button and the steering slider are kept
    // out of navigation.
    pauseButton.navigable = false;
    PauseIcon(scene, pauseButton.gameObject(), 50, kWhite);

    GameObject& hud = Screen(scene, "RunDisplay", "CanvasOthers", kRunLayer);
    s.runDisplay = &hud;
    // Not made with CoinPill: this one is smaller, sits on the left because the pause button has
    // the right corner, and keeps the Text itself instead of its object.
    GameObject& pill = Box(scene, "CoinPill", hud, kTopLeft, {170, 100}, {280, 100});
    Image& look = Panel(pill, kYellow, 50);
    look.glow = 12;
    look.raycastTarget = false;
    CoinIcon(scene, "Coin", pill, {0, 0.5f}, {54, 0}, 64);
    GameObject& coinText = Box(scene, "CoinText", pill, {0, 0.5f}, {180, 0}, {180, 90});
    s.runCoinText = &TextOn(coinText, "0", 56, kWhite);
    s.runCoinText->align = HAlign::Left;
    GameObject& counter = Box(scene, "CounterText", hud, kTop, {0, 760}, {600, 400});
    // Empty until a behaviour writes a number, so the large text in the middle of the screen shows
    // nothing at first.
    s.counterText = &TextOn(counter, "", 320, kWhite);
    s.counterText->glow = 60;
    s.counterText->glowColor = WithAlpha(kMagenta, 0.9f);
    // Under the score, over the track's far end where the hazards come from, clear of the ball.
    GameObject& hint = Box(scene, "FirstRunHint", hud, kTop, {0, 290}, {940, 120});
    Image& hintLook = Panel(hint, kYellow, 60);
    // Replaces the panel's own fill with a nearly opaque dark one so that the hint stays readable
    // over the moving track.
    hintLook.color = {0.02f, 0.02f, 0.08f, 0.88f};
    hintLook.raycastTarget = false;
    // Both the Text and its object are stored: one to change the words, the other to show the
    // hint, which starts hidden.
    s.firstRunHintText = &TextOn(hint, "", 52, kWhite);
    s.firstRunHintText->glow = 14;
    s.firstRunHintText->glowColor = WithAlpha(kYellow, 0.8f);
    hint.SetActive(false);
    s.firstRunHint = &hint;

    GameObject& controls = Screen(scene, "SteeringControls", "CanvasOthers", kRunLayer);
    s.steeringControls = &controls;
    // Placed left of the middle, the slider's box spans -500 to 180. The round jump button begins
    // at 250, so a thumb on each does not meet the other.
    GameObject& sliderObject =
        Box(scene, "SteeringSlider", controls, kBottom, {-160, -170}, {680, 160});
    Slider& slider = sliderObject.AddComponent<Slider>();
    slider.minValue = -1;
    slider.maxValue = 1;
    slider.drivenByInput = true;
    slider.navigable = false;
    slider.trackThickness = 22;
    slider.handleSize = 110;
    // Zero alpha hides the fill and leaves the track and the handle. On a range of -1 to 1 the
    // rest position is the middle, and a fill would make it look like a half-full bar.
    slider.fillColor = WithAlpha(kMagenta, 0.0f);
    slider.trackColor = WithAlpha(kMagenta, 0.5f);
    s.steeringSlider = &slider;

    // Lookups have to use this tag exactly as spelt, with its non-ASCII letter.
    GameObject& run = Screen(scene, "ScoreAndJump", "SkorVeZıplama", kRunLayer);
    s.scoreAndJump = &run;
    GameObject& score = Box(scene, "ScoreText", run, kTop, {0, 100}, {520, 120});
    s.scoreText = &TextOn(score, "0", 96, kWhite);
    s.scoreText->glow = 24;
    s.scoreText->glowColor = WithAlpha(kCyan, 0.9f);
    GameObject& jumps = ui_kit::Layer(scene, "JumpButtons", &run);
    // With tilt steering the whole lower part of the screen jumps; with the slider a round
    // button beside it does.
    GameObject& big = Box(scene, "JumpButtonBig", jumps, kBottom, {0, -250}, {1040, 460});
    Image& bigLook = big.AddComponent<Image>();
    // A fill of 5 percent barely tints the track behind it, while the faint outline shows how far
    // the tap area reaches.
    bigLook.color = {0.1f, 1, 1, 0.05f};
    bigLook.cornerRadius = 60;
    bigLook.outlineWidth = 3;
    bigLook.outlineColor = WithAlpha(kCyan, 0.25f);
    Label(scene, "Hint", big, kKeyHints ? "TAP, UP OR W TO JUMP" : "TAP TO JUMP", kBottom, {0, -60},
          {800, 60}, 40, WithAlpha(kCyan, 0.65f));
    s.jumpButtonBig = &big;
    // Stored next to the large button so that a behaviour can switch between the two; neither is
    // hidden here.
    GameObject& small = Box(scene, "JumpButtonSmall", jumps, kBottom, {370, -170}, {240, 240});
    Image& smallLook = Panel(small, kCyan);
    smallLook.shape = ImageShape::Circle;
    Text& arrow = Label(scene, "Symbol", small, "▲", kCenter, {0, 0}, {240, 240}, 110, kWhite);
    arrow.glow = 20;
    arrow.glowColor = WithAlpha(kCyan, 0.9f);
    s.jumpButtonSmall = &small;
}

}  // namespace

// Fills one ScreenObjects and returns it by value; its pointers refer to objects that live in the
// scene, so they must not be used after the scene is gone. Each builder writes its own fields and
// reads none that another has set. Which screen covers which is decided by the layers.
ScreenObjects BuildScreens(Scene& scene) {
    ScreenObjects s;
    BuildRunDisplay(scene, s);
    BuildMainMenu(scene, s);
    BuildShop(scene, s);
    BuildSettings(scene, s);
    BuildDeathScreen(scene, s);
    BuildIntro(scene, s);
    return s;
}

// Builds the opening picture: a glowing ball, the title and a loading line. Its result has two
// pointers, the image a behaviour can fade and the line it can show.
SplashObjects BuildSplashScreen(Scene& scene) {
    SplashObjects s;
    GameObject& screen = Screen(scene, "Splash", nullptr, kIntroLayer);
    Image& back = screen.AddComponent<Image>();
    // Fully opaque, unlike the intro's backdrop, so nothing behind the splash can be seen.
    back.color = {0.0f, 0.0f, 0.03f, 1};
    GameObject& logo = Box(scene, "Logo", screen, kTop, {0, 820}, {300, 300});
    Image& ball = logo.AddComponent<Image>();
    ball.shape = ImageShape::Circle;
    ball.color = kWhite;
    ball.glow = 90;
    ball.glowColor = WithAlpha(kCyan, 0.9f);
    // Despite the field's name this is the round ball picture, not the title, which is not handed
    // out.
    s.textImage = &ball;
    Text& title =
        Label(scene, "Title", screen, "ROLLWAY", kTop, {0, 1140}, {1000, 200}, 160, kWhite);
    title.glow = 40;
    title.glowColor = WithAlpha(kCyan, 0.9f);
    GameObject& loading = Box(scene, "LoadingText", screen, kTop, {0, 1600}, {900, 80});
    TextOn(loading, "loading…", 48, kDimText).style = FontStyle::Regular;
    // Hidden at first; whoever starts the loading has to activate it through loadingText.
    loading.SetActive(false);
    s.loadingText = &loading;
    return s;
}

}  // namespace rw
