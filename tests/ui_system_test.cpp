/*
 * Drives the interface the way a player would, with queued pointers, keys and text, and checks
 * layout, drawing, clicks, sliders, keyboard focus, text editing and the script commands on top of
 * them. Tests build elements with Box and MakeButton, queue input in reference units through Px,
 * and then call Step, since queued input takes effect in the next engine frame. Results are read
 * from counters in Clicker, from listeners, from the components or from the draw list. Buttons
 * find their bound operation by name in the global registry, so the fixture registers Clicker
 * before a test clicks anything. Two derived fixtures add a grid of buttons for focus and a text
 * field for editing.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/Script.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UiSystem.h"

namespace rw {
namespace {

// Counts what the interface does to it: bound clicks and pointer-downs.
class Clicker : public Behaviour, public PointerDownHandler {
public:
    int clicks = 0;
    int downs = 0;
    std::string said;
    void Hit() { ++clicks; }
    // Receives the button's onClickArgument, which shows that the argument travels with the click.
    void Say(std::string what) { said = std::move(what); }
    void OnPointerDown() override { ++downs; }
};

class UiTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture while the registry is global, so registering the same
    // class and operations again must be harmless.
    void SetUp() override {
        Registry::Global()
            .Class<Clicker>("UiTestClicker")
            .Operation("Hit", &Clicker::Hit)
            .Operation("Say", &Clicker::Say);
    }

    // An element at a rectangle of its parent, in reference units from the parent's top-left.
    GameObject& Box(const char* name, GameObject* parent, Rect r) {
        GameObject& o = scene.CreateObject(name, parent ? &parent->transform() : nullptr);
        auto& u = o.AddComponent<UiRect>();
        // With both anchors on the parent's top-left corner the offsets are plain coordinates:
        // {100, 100, 400, 200} gives offsetMin {100, 100} and offsetMax {500, 300}.
        u.anchorMin = u.anchorMax = {0, 0};
        u.offsetMin = {r.x, r.y};
        u.offsetMax = {r.x + r.w, r.y + r.h};
        return o;
    }
    // The Image gives the button a surface to draw, tint and hit. The default binding counts a
    // click in a Clicker, and tests that need another operation pass its name.
    Button& MakeButton(const char* name, GameObject* parent, Rect r,
                       const char* onClick = "UiTestClicker.Hit") {
        GameObject& o = Box(name, parent, r);
        o.AddComponent<Image>();
        Button& b = o.AddComponent<Button>();
        b.onClick = onClick;
        return b;
    }
    GameObject& CanvasRoot(const char* name, int order) {
        GameObject& o = scene.CreateObject(name);
        o.AddComponent<Canvas>().sortingOrder = order;
        return o;
    }

    // Tests give positions in reference units and this turns them into window pixels, so the
    // numbers in a gesture can be compared directly with the rectangles passed to Box.
    Vec2 Px(float x, float y) const { return ui.ReferenceToScreen({x, y}); }
    void Down(int id, float x, float y) { input.QueuePointer(id, PointerPhase::Down, Px(x, y)); }
    void Move(int id, float x, float y) { input.QueuePointer(id, PointerPhase::Move, Px(x, y)); }
    void Up(int id, float x, float y) { input.QueuePointer(id, PointerPhase::Up, Px(x, y)); }
    void Step(int frames = 1) {
        for (int k = 0; k < frames; ++k) engine.Frame(1.0 / 60);
    }
    // Press and release are queued for the same frame, so the interface has to work through the
    // events in order and not just look at the pointer's final state.
    void Tap(float x, float y) {
        Down(0, x, y);
        Up(0, x, y);
        Step();
    }
    void Press(UiKey key) {
        input.QueueUiKey(key);
        Step();
    }
    // Recognises the keyboard focus ring in a draw list by its look: a shape with a fully
    // transparent fill and a visible outline.
    static bool IsRing(const DrawCommand& c) {
        return c.kind == DrawCommand::Kind::Shape && c.shape.color.a == 0 &&
               c.shape.outlineWidth > 0;
    }

    // The order matters: the engine is built on the store, and the three references are bound to
    // parts of the engine, so each must follow what it uses.
    MemoryStore store;
    Engine engine{store};
    Scene& scene = engine.scene();
    UiSystem& ui = engine.ui();
    Input& input = engine.input();
};

TEST_F(UiTest, LayoutFollowsAnchorsAndScalesIntoAnyWindow) {
    GameObject& root = scene.CreateObject("Screen");
    root.AddComponent<Image>();
    GameObject& panel = scene.CreateObject("Panel", &root.transform());
    // The margins are left, top, right and bottom: 1080 - 40 - 40 leaves a width of 1000, and 1920
    // - 100 - 200 a height of 1620.
    panel.AddComponent<UiRect>().Stretch(40, 100, 40, 200);
    GameObject& centered = scene.CreateObject("Centered", &panel.transform());
    // The panel's middle is (40 + 500, 100 + 810) = (540, 910). Half the size of 200 by 100 is
    // taken off, which puts the top-left at (440, 860).
    centered.AddComponent<UiRect>().Place({0.5f, 0.5f}, {0, 0}, {200, 100});
    GameObject& inner = scene.CreateObject("Inner", &centered.transform());
    // Inner is given no UiRect of its own here and is expected to fill its parent's rectangle,
    // just as the root fills the whole reference screen.
    inner.AddComponent<Text>();
    GameObject& corner = scene.CreateObject("Corner", &panel.transform());
    // Anchored to the panel's top-right corner (1040, 100), the offset puts the centre at (990,
    // 150) and the top-left at (940, 100).
    corner.AddComponent<UiRect>().Place({1, 0}, {-50, 50}, {100, 100});
    GameObject& hidden = Box("Hidden", &panel, {0, 0, 10, 10});
    hidden.SetActive(false);

    struct Expect {
        GameObject* object;
        Rect reference;
    };
    const Expect expected[] = {
        {&root, {0, 0, 1080, 1920}},       {&panel, {40, 100, 1000, 1620}},
        {&centered, {440, 860, 200, 100}}, {&inner, {440, 860, 200, 100}},
        {&corner, {940, 100, 100, 100}},
    };
    struct Window {
        int w, h;
        float scale, ox, oy;
    };
    // The scale is the smaller of w / 1080 and h / 1920, and the space left over is split evenly.
    // For 1920 by 1080 that is 0.5625, a picture 607.5 wide and bars of (1920 - 607.5) / 2 =
    // 656.25.
    const Window windows[] = {
        {1080, 1920, 1, 0, 0},
        {1920, 1080, 0.5625f, 656.25f, 0},  // landscape: bars left and right
        {540, 1200, 0.5f, 0, 120},          // taller than 9:16: bars above and below
    };
    for (const Window& w : windows) {
        ui.SetScreenSize(w.w, w.h);
        for (const Expect& e : expected) {
            Rect r;
            ASSERT_TRUE(ui.ScreenRect(*e.object, r)) << e.object->name();
            SCOPED_TRACE(e.object->name() + " in " + std::to_string(w.w) + "x" +
                         std::to_string(w.h));
            // For Centered in the landscape window x is 656.25 + 440 * 0.5625 = 903.75. The
            // tolerance absorbs float rounding.
            EXPECT_NEAR(r.x, w.ox + e.reference.x * w.scale, 1e-3);
            EXPECT_NEAR(r.y, w.oy + e.reference.y * w.scale, 1e-3);
            EXPECT_NEAR(r.w, e.reference.w * w.scale, 1e-3);
            EXPECT_NEAR(r.h, e.reference.h * w.scale, 1e-3);
        }
        Rect r;
        // An inactive element has no screen rectangle, and the call says so by returning false.
        EXPECT_FALSE(ui.ScreenRect(hidden, r));
        Vec2 back = ui.ScreenToReference(ui.ReferenceToScreen({123, 456}));
        EXPECT_NEAR(back.x, 123, 1e-3);
        EXPECT_NEAR(back.y, 456, 1e-3);
    }
}

TEST_F(UiTest, DrawsCanvasesByOrderThenParentsBeforeChildren) {
    ui.SetScreenSize(540, 960);  // half scale
    // Puts an id into the red channel, so the order of the drawn shapes can be read back as a list
    // of numbers.
    auto image = [&](GameObject& o, float id) -> Image& {
        Image& img = o.AddComponent<Image>();
        img.color = {id, 0, 0, 1};
        return img;
    };
    GameObject& front = CanvasRoot("Front", 5);
    image(front, 0.1f);
    GameObject& f1 = Box("F1", &front, {0, 0, 100, 100});
    image(f1, 0.2f).cornerRadius = 20;
    image(Box("F1a", &f1, {0, 0, 50, 50}), 0.3f);
    GameObject& f2 = Box("F2", &front, {0, 200, 100, 100});
    image(f2, 0.4f);
    f2.AddComponent<Text>().text = "hi";
    // Back has no Canvas and is created after Front, yet is expected first, before Mid at order 0
    // and Front at order 5.
    image(scene.CreateObject("Back"), 0.5f);
    image(CanvasRoot("Mid", 0), 0.6f);
    GameObject& gone = scene.CreateObject("Gone");
    image(gone, 0.7f);
    gone.SetActive(false);

    Step();
    // The label is issued after the frame and before the list is built. Its box is black, which
    // accounts for the closing 0 in the expected reds.
    ui.Label({10, 10, 200, 40}, "fps", GuiStyle{.background = {0, 0, 0, 0.5f}});
    const DrawList& list = ui.BuildDrawList(scene);
    std::vector<float> shapes;
    for (const DrawCommand& c : list.commands)
        if (c.kind == DrawCommand::Kind::Shape) shapes.push_back(c.shape.color.r);
    // Children follow their parent before the next sibling starts, so F1a (0.3) comes between F1
    // (0.2) and F2 (0.4). The inactive Gone (0.7) is absent.
    EXPECT_EQ(shapes, (std::vector<float>{0.5f, 0.6f, 0.1f, 0.2f, 0.3f, 0.4f, 0}));

    const DrawCommand* text = nullptr;
    for (const DrawCommand& c : list.commands)
        if (c.kind == DrawCommand::Kind::Text && c.text.text == "hi") text = &c;
    ASSERT_NE(text, nullptr);
    // Sizes are scaled along with positions. At half scale a font size of 30 stands for 60
    // reference units, and F2's {0, 200, 100, 100} becomes {0, 100, 50, 50}.
    EXPECT_FLOAT_EQ(text->text.fontSize, 30);
    EXPECT_EQ(text->text.rect, (Rect{0, 100, 50, 50}));
    // Index 3 is F1, after Back, Mid and Front. Its corner radius of 20 is halved too.
    EXPECT_FLOAT_EQ(list.commands[3].shape.cornerRadius, 10);
    // The label and its box come last.
    ASSERT_GE(list.commands.size(), 2u);
    EXPECT_EQ(list.commands.back().text.text, "fps");
    EXPECT_EQ(list.commands[list.commands.size() - 2].shape.color.a, 0.5f);
}

TEST_F(UiTest, HitsPassThroughDecorationsAndStopAtPanels) {
    auto& counter = scene.CreateObject("Counter").AddComponent<Clicker>();
    GameObject& root = scene.CreateObject("Screen");
    Button& under = MakeButton("Under", &root, {100, 100, 400, 200});
    // Covers the whole screen above the button but opts out of hits, so (300, 200) still finds the
    // button and (900, 1800) finds nothing.
    Box("Glass", &root, {0, 0, 1080, 1920}).AddComponent<Image>().raycastTarget = false;
    Step();
    EXPECT_EQ(ui.HitTest(scene, Px(300, 200)), &under.gameObject());
    EXPECT_EQ(ui.HitTest(scene, Px(900, 1800)), nullptr);
    Tap(300, 200);
    EXPECT_EQ(counter.clicks, 1);

    // A tap on a catching child goes to the button it belongs to.
    GameObject& label = Box("Label", &under.gameObject(), {0, 0, 400, 200});
    label.AddComponent<Text>().raycastTarget = true;
    Step();
    // HitTest reports the topmost catching element itself, here the label. Passing the click up to
    // the button that owns it is a separate step, checked by the tap.
    EXPECT_EQ(ui.HitTest(scene, Px(300, 200)), &label);
    Tap(300, 200);
    EXPECT_EQ(counter.clicks, 2);

    // A later sibling lies on top. It has an Image that catches hits but no button among its
    // ancestors, so the tap ends there and the count stays at 2.
    GameObject& panel = Box("Panel", &root, {0, 0, 600, 600});
    panel.AddComponent<Image>();
    Step();
    EXPECT_EQ(ui.HitTest(scene, Px(300, 200)), &panel);
    Tap(300, 200);
    EXPECT_EQ(counter.clicks, 2);
}

TEST_F(UiTest, ClicksOnReleaseInsideTheSameButton) {
    auto& counter = scene.CreateObject("Counter").AddComponent<Clicker>();
    GameObject& root = scene.CreateObject("Screen");
    Button& go = MakeButton("Go", &root, {100, 100, 400, 200});
    // Starting at -1 tells a listener that was not called apart from one called before the bound
    // operation, which would have seen 0.
    int clicksSeenByListener = -1;
    go.onClickListeners.push_back([&] { clicksSeenByListener = counter.clicks; });

    Down(0, 300, 200);
    Step();
    EXPECT_EQ(counter.clicks, 0) << "a press is not a click";
    Up(0, 300, 200);
    Step();
    EXPECT_EQ(counter.clicks, 1);
    EXPECT_EQ(clicksSeenByListener, 1) << "listeners run after the bound operation";

    struct Gesture {
        Vec2 down, via, up;
        int clicks;
    };
    // Each row is pressed, moved and released within one frame. A click needs both ends on the
    // same button, while the path between them and the exact release point do not matter.
    const Gesture gestures[] = {
        {{300, 200}, {800, 800}, {800, 800}, 0},  // slid off
        {{800, 800}, {300, 200}, {300, 200}, 0},  // came from elsewhere
        {{300, 200}, {800, 800}, {310, 210}, 1},  // left and came back
    };
    for (const Gesture& g : gestures) {
        int before = counter.clicks;
        Down(0, g.down.x, g.down.y);
        Move(0, g.via.x, g.via.y);
        Up(0, g.up.x, g.up.y);
        Step();
        EXPECT_EQ(counter.clicks - before, g.clicks);
    }

    // A disabled button neither clicks nor lets the tap through to what is under it.
    MakeButton("Behind", &root, {100, 400, 400, 200});
    // Made after Behind on the same rectangle, so it lies on top. If the disabled button let the
    // tap fall through, Behind would raise the counter.
    Button& off = MakeButton("Off", &root, {100, 400, 400, 200});
    off.interactable = false;
    int before = counter.clicks;
    Tap(300, 500);
    EXPECT_EQ(counter.clicks, before);
}

TEST_F(UiTest, ButtonTintsItsImageByState) {
    Button& go = MakeButton("Go", nullptr, {100, 100, 400, 200});
    go.gameObject().GetComponent<Image>()->color = {0.5f, 0.5f, 0.5f, 1};
    // Steps a frame so that queued input takes effect, then reads the first draw command. The
    // button's image is the sole element in the scene, so it comes first even when a focus ring
    // follows.
    auto shade = [&] {
        Step();
        return ui.BuildDrawList(scene).commands.at(0).shape.color;
    };
    EXPECT_EQ(shade(), (Color{0.5f, 0.5f, 0.5f, 1}));
    // The mouse position is set apart from the pointer events, so hovering needs no press.
    input.SetMousePosition(Px(300, 200));
    EXPECT_FLOAT_EQ(shade().r, 0.5f * 1.15f) << "hovered";
    Down(0, 300, 200);
    EXPECT_FLOAT_EQ(shade().r, 0.35f) << "pressed";
    Move(0, 800, 800);
    // Without this the mouse would still rest on the button and the hover tint would hide the
    // plain colour that the test expects.
    input.ClearMousePosition();
    EXPECT_FLOAT_EQ(shade().r, 0.5f) << "held but slid off";
    Up(0, 800, 800);
    ui.SetFocus(&go.gameObject());
    EXPECT_FLOAT_EQ(shade().r, 0.5f * 1.15f) << "focused from the keyboard";
    go.interactable = false;
    // The mouse is on the button again, so this also shows that the disabled look wins over hover.
    // It halves the colour, 0.5 to 0.25, and lowers alpha from 1 to 0.6.
    input.SetMousePosition(Px(300, 200));
    Color off = shade();
    EXPECT_FLOAT_EQ(off.r, 0.25f);
    EXPECT_FLOAT_EQ(off.a, 0.6f);
}

TEST_F(UiTest, BoundOperationsReachTargetsAndErrorsNameTheButton) {
    auto& counter = scene.CreateObject("Counter").AddComponent<Clicker>();
    GameObject& other = scene.CreateObject("Other");
    auto& aimed = other.AddComponent<Clicker>();
    GameObject& root = scene.CreateObject("Screen");
    // "Whatever" is not a registered class here. With a target set, the operation is looked up on
    // that behaviour, so the name before the dot does not decide who receives the click.
    Button& say = MakeButton("Say", &root, {0, 0, 500, 200}, "Whatever.Say");
    say.target = &aimed;
    say.onClickArgument = "hi";
    Button& broken = MakeButton("Broken", &root, {0, 300, 500, 200}, "UiTestClicker.Nope");
    bool listened = false;
    // A binding that cannot be resolved is logged but does not stop the button's own listeners
    // from running.
    broken.onClickListeners.push_back([&] { listened = true; });

    Tap(250, 100);
    EXPECT_EQ(aimed.said, "hi");
    EXPECT_EQ(counter.said, "");

    log::Capture capture(log::Level::Error);
    Tap(250, 400);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "button Broken: no operation"));
    EXPECT_TRUE(listened);

    // The target is freed: the click reports it instead of calling into freed memory.
    scene.Destroy(other);
    Step();
    Tap(250, 100);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "button Say: its target behaviour is gone"));
}

TEST_F(UiTest, PointerDownHandlersFireAtTouch) {
    GameObject& jump = Box("Jump", nullptr, {600, 1500, 300, 300});
    jump.AddComponent<Image>();
    auto& handler = jump.AddComponent<Clicker>();
    Box("Icon", &jump, {50, 50, 100, 100}).AddComponent<Image>();

    // The point (850, 1750) is on the jump area but outside the icon, which spans 650..750 by
    // 1550..1650. The later touch at (700, 1600) hits the icon's middle.
    Down(1, 850, 1750);
    Step();
    EXPECT_EQ(handler.downs, 1) << "at the touch, not the release";
    Up(1, 850, 1750);
    Down(2, 700, 1600);  // on the icon: it goes to the handler above it
    Step();
    EXPECT_EQ(handler.downs, 2);
    Up(2, 700, 1600);
    // The object still shows and still catches the touch, but a disabled behaviour is not called.
    handler.SetEnabled(false);
    Down(1, 850, 1750);
    Step();
    EXPECT_EQ(handler.downs, 2);
}

TEST_F(UiTest, SliderFollowsItsPointerEvenOutsideIt) {
    GameObject& o = Box("Volume", nullptr, {100, 800, 800, 100});
    Slider& slider = o.AddComponent<Slider>();
    slider.maxValue = 10;
    std::vector<float> values;
    slider.onValueChanged.push_back([&](float v) { values.push_back(v); });

    // The value is the share of the width times the maximum: (500 - 100) / 800 * 10 = 5, and 740
    // gives 8. At 2000 it is clamped to 10, and the height of the pointer is ignored.
    Down(0, 500, 850);
    Move(0, 740, 850);
    Move(0, 2000, 100);
    Step();
    // All three events fall into one frame, and each change is reported on its own rather than
    // merged into the last value.
    EXPECT_EQ(values, (std::vector<float>{5, 8, 10}));
    Move(0, -500, 2000);
    Up(0, -500, 2000);
    Move(0, 500, 850);  // the mouse moving after the release
    Step();
    EXPECT_FLOAT_EQ(slider.value(), 0);
    // The fourth value is the 0 from the far left. The release at the same spot adds nothing, and
    // the move after it no longer belongs to a drag.
    EXPECT_EQ(values.size(), 4u);
}

TEST_F(UiTest, EveryPointerPlaysOnItsOwn) {
    auto& counter = scene.CreateObject("Counter").AddComponent<Clicker>();
    Slider& slider = Box("Steer", nullptr, {100, 800, 800, 100}).AddComponent<Slider>();
    GameObject& jump = Box("Jump", nullptr, {600, 1500, 300, 300});
    jump.AddComponent<Image>();
    auto& handler = jump.AddComponent<Clicker>();
    MakeButton("Go", nullptr, {100, 1500, 300, 300});

    Down(1, 300, 850);
    Step();
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    Down(2, 750, 1650);
    Move(1, 700, 850);
    // Queued after the steering finger's move on purpose: if it did drag the slider, the value
    // would end at 0.5 and not at 0.75.
    Move(2, 500, 850);  // the jump finger sliding onto the slider does not drag it
    Step();
    EXPECT_EQ(handler.downs, 1);
    EXPECT_FLOAT_EQ(slider.value(), 0.75f);
    // Pointer 3 taps the button while pointer 1 still holds the slider, and the drag goes on
    // afterwards to (900 - 100) / 800 = 1.
    Down(3, 250, 1650);
    Up(3, 250, 1650);
    Move(1, 900, 850);
    Step();
    EXPECT_EQ(counter.clicks, 1);
    EXPECT_FLOAT_EQ(slider.value(), 1);
}

// Lays out a front canvas with A and B above C and D, and one button on a canvas behind it. That
// gives arrow keys a clear neighbour in each direction and gives Tab a second canvas to cross.
class UiFocusTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        counter = &scene.CreateObject("Counter").AddComponent<Clicker>();
        GameObject& back = CanvasRoot("Back", 0);
        backButton = &MakeButton("BackButton", &back, {0, 0, 100, 100}).gameObject();
        GameObject& front = CanvasRoot("Front", 1);
        // Sits closer to the top-left corner than A, so a first focus landing on A shows that
        // elements with navigable off are passed over.
        MakeButton("Steer", &front, {0, 0, 50, 50}).navigable = false;
        a = &MakeButton("A", &front, {100, 300, 300, 200}).gameObject();
        b = &MakeButton("B", &front, {600, 300, 300, 200}).gameObject();
        c = &MakeButton("C", &front, {100, 800, 300, 200}).gameObject();
        d = &MakeButton("D", &front, {600, 800, 300, 200}).gameObject();
    }
    Clicker* counter = nullptr;
    GameObject *backButton = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(UiFocusTest, FirstKeyOnlyFocusesTheTopLeftOfTheFrontCanvas) {
    for (UiKey key : {UiKey::Right, UiKey::Tab, UiKey::Submit, UiKey::Up}) {
        // Every key starts from no focus. Even Submit just places the focus, which is why no click
        // is counted at the end.
        ui.SetFocus(nullptr);
        Press(key);
        EXPECT_EQ(ui.focused(), a) << static_cast<int>(key);
        EXPECT_TRUE(ui.focusVisible());
    }
    EXPECT_EQ(counter->clicks, 0);
    EXPECT_FALSE(input.submitted()) << "the interface took the Enter";
}

TEST_F(UiFocusTest, ArrowsMoveSpatiallyTabWrapsEnterClicks) {
    ui.SetFocus(a);
    struct Move {
        UiKey key;
        GameObject* lands;
    };
    // The rows form a chain, each starting where the one before it landed. Up from A crosses to
    // the back canvas, and Tab runs through BackButton, A, B, C and D before wrapping, in both
    // directions.
    const Move moves[] = {
        {UiKey::Right, b}, {UiKey::Down, d},         {UiKey::Down, d},  // nothing below
        {UiKey::Left, c},  {UiKey::Up, a},           {UiKey::Up, backButton},
        {UiKey::Tab, a},   {UiKey::Tab, b},          {UiKey::Tab, c},
        {UiKey::Tab, d},   {UiKey::Tab, backButton}, {UiKey::BackTab, d},
    };
    for (const Move& m : moves) {
        Press(m.key);
        EXPECT_EQ(ui.focused(), m.lands) << "after key " << static_cast<int>(m.key);
    }
    ui.SetFocus(b);
    Press(UiKey::Submit);
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_FALSE(input.submitted());

    const DrawList& list = ui.BuildDrawList(scene);
    ASSERT_FALSE(list.commands.empty());
    // The ring is the last command, so it is drawn over everything else, and it reaches past the
    // button on both sides.
    const DrawCommand& ring = list.commands.back();
    ASSERT_TRUE(IsRing(ring));
    Rect br;
    ASSERT_TRUE(ui.ScreenRect(*b, br));
    EXPECT_LT(ring.shape.rect.x, br.x);
    EXPECT_GT(ring.shape.rect.x + ring.shape.rect.w, br.x + br.w);

    // A tap focuses without a ring.
    Tap(250, 900);
    EXPECT_EQ(ui.focused(), c);
    EXPECT_FALSE(ui.focusVisible());
    for (const DrawCommand& cmd : ui.BuildDrawList(scene).commands) EXPECT_FALSE(IsRing(cmd));
}

TEST_F(UiFocusTest, SidewaysKeysStepAFocusedSlider) {
    Slider& s = Box("Volume", nullptr, {100, 1300, 800, 100}).AddComponent<Slider>();
    s.maxValue = 2;
    s.SetValue(1);
    Step();
    ui.SetFocus(&s.gameObject());
    // A key moves the slider by a tenth of its range: with 0 to 2 that is 0.2, so 1 becomes 1.2
    // and two steps back give 0.8. The key is used up by the slider, so the focus stays.
    Press(UiKey::Right);
    EXPECT_FLOAT_EQ(s.value(), 1.2f);
    Press(UiKey::Left);
    Press(UiKey::Left);
    EXPECT_FLOAT_EQ(s.value(), 0.8f);
    EXPECT_EQ(ui.focused(), &s.gameObject());
    // With whole numbers the value goes from 3 straight to 4.
    s.wholeNumbers = true;
    s.maxValue = 10;
    s.SetValue(3);
    Press(UiKey::Right);
    EXPECT_FLOAT_EQ(s.value(), 4);
}

TEST_F(UiFocusTest, FocusDropsWhenHiddenDestroyedOrDisabled) {
    ui.SetFocus(a);
    a->SetActive(false);
    Step();
    EXPECT_EQ(ui.focused(), nullptr);
    a->SetActive(true);
    Step();
    EXPECT_EQ(ui.focused(), nullptr) << "the focus does not come back by itself";

    ui.SetFocus(b);
    scene.Destroy(*b);
    // The focus is gone as soon as Destroy is called, before the next frame frees the object, so
    // no caller can pick up a dying one. The pointer b must not be used after the step.
    EXPECT_EQ(ui.focused(), nullptr);
    Step();  // b is freed here
    // With nothing focused, the key acts as a first key again and lands on A, which is active once
    // more.
    Press(UiKey::Right);
    EXPECT_EQ(ui.focused(), a);

    ui.SetFocus(c);
    c->GetComponent<Button>()->interactable = false;
    Step();
    EXPECT_EQ(ui.focused(), nullptr);
}

// Holds one field at 100..900 by 100..220 and records what its two callbacks report. Assigning
// field->text directly bypasses input, so tests use it to set a starting text.
class UiFieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject& o = Box("Name", nullptr, {100, 100, 800, 120});
        o.AddComponent<Image>();
        field = &o.AddComponent<InputField>();
        field->placeholder = "name";
        field->onValueChanged.push_back([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.push_back([this](const std::string& t) { ends.push_back(t); });
    }
    // The whole string goes in as one piece, so a typed word counts as one change and not one per
    // letter.
    void Type(const std::string& text) {
        input.QueueText(text);
        Step();
    }
    // Finds the field's text as the first Text command. The pointer leads into the interface's
    // draw list, so it relies on that list outliving the call and is fetched anew after the field
    // changes.
    const DrawCommand* FieldText() {
        for (const DrawCommand& c : ui.BuildDrawList(scene).commands)
            if (c.kind == DrawCommand::Kind::Text) return &c;
        return nullptr;
    }
    InputField* field = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(UiFieldTest, TypesEditsAndEndsOnEnter) {
    Tap(850, 160);
    ASSERT_EQ(ui.editing(), &field->gameObject());
    EXPECT_TRUE(field->focused);
    Type("Ana");
    EXPECT_EQ(field->text, "Ana");
    EXPECT_EQ(field->caret, 3);
    // From "Ana" with the caret at 3: Left goes to 2, Backspace removes the n, Home goes to 0,
    // Delete removes the A and End goes behind the remaining a. The two removals are the "Aa" and
    // "a" in the list of changes.
    for (UiKey k : {UiKey::Left, UiKey::Backspace, UiKey::Home, UiKey::Delete, UiKey::End})
        input.QueueUiKey(k);
    Step();
    EXPECT_EQ(field->text, "a");
    Type("ı");
    EXPECT_EQ(field->text, "aı");
    Press(UiKey::Backspace);
    EXPECT_EQ(field->text, "a") << "one code point, both of its bytes";
    // The line break is dropped from the paste and the rest goes in as a single change.
    input.QueuePaste("x\ny");
    Step();
    EXPECT_EQ(field->text, "axy");
    EXPECT_EQ(changes, (std::vector<std::string>{"Ana", "Aa", "a", "aı", "a", "axy"}));

    Press(UiKey::Submit);
    EXPECT_EQ(ends, (std::vector<std::string>{"axy"}));
    EXPECT_EQ(ui.editing(), nullptr);
    EXPECT_EQ(ui.focused(), nullptr);
    EXPECT_FALSE(field->focused);
    EXPECT_FALSE(input.submitted());
    EXPECT_FALSE(input.textInputActive());
}

TEST_F(UiFieldTest, TapPlacesTheCaretAndATapOutsideEndsTheEdit) {
    field->text = "wide words";
    // The text starts 24 units inside the field's left edge at 100. Two units further in is still
    // the front half of the first letter, so the caret goes before it.
    Tap(100 + 24 + 2, 160);
    EXPECT_EQ(field->caret, 0);
    Tap(880, 160);
    EXPECT_EQ(field->caret, static_cast<int>(field->text.size()));
    // Tapping again within the field moves the caret and keeps the edit open.
    EXPECT_TRUE(ends.empty());
    Tap(500, 1500);
    EXPECT_EQ(ends, (std::vector<std::string>{"wide words"}));
    EXPECT_EQ(ui.editing(), nullptr);

    // Typing with no field being edited goes nowhere.
    Type("lost");
    EXPECT_EQ(field->text, "wide words");
}

TEST_F(UiFieldTest, EscapeEndsTheEditAndOnlyThenIsTakenFromTheGame) {
    Tap(500, 160);
    // One press of Escape arrives twice, as a game key and as an interface key. Ending the edit
    // must also hide the game key, or the game would react to the same press.
    input.QueueKeyDown(Key::Escape);
    input.QueueUiKey(UiKey::Escape);
    Step();
    EXPECT_EQ(ui.editing(), nullptr);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_FALSE(input.GetKeyDown(Key::Escape));

    input.QueueKeyDown(Key::Escape);
    input.QueueUiKey(UiKey::Escape);
    Step();
    EXPECT_TRUE(input.GetKeyDown(Key::Escape)) << "the game's back key, with no edit to end";
}

TEST_F(UiFieldTest, HidingTheEditedFieldEndsTheEdit) {
    Tap(500, 160);
    Type("x");
    field->gameObject().SetActive(false);
    // The edit is ended by the next frame, not by SetActive itself. The end callback still gets
    // the typed text, and text input is switched off.
    Step();
    EXPECT_EQ(ends, (std::vector<std::string>{"x"}));
    EXPECT_EQ(ui.editing(), nullptr);
    EXPECT_FALSE(input.textInputActive());
}

TEST_F(UiFieldTest, LimitCountsCodePoints) {
    field->characterLimit = 3;
    Tap(500, 160);
    Type("ışığ");
    // Four code points are typed and three fit. These take 6 bytes, so a limit counted in bytes
    // would have cut the text much earlier.
    EXPECT_EQ(field->text, "ışı");
    Type("a");
    EXPECT_EQ(field->text, "ışı");
    // Input refused in full does not count as a change.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(UiFieldTest, CaretBlinksAndThePlaceholderShowsWhenEmpty) {
    Tap(500, 160);
    const DrawCommand* t = FieldText();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text.text, "name");
    EXPECT_EQ(t->text.color, field->placeholderColor);
    EXPECT_EQ(t->text.caret, 0);
    EXPECT_GT(t->clip.w, 0);
    Step(40);  // two thirds of a second without typing: the caret's off half
    // A caret of -1 means that none is drawn.
    EXPECT_EQ(FieldText()->text.caret, -1);
    Type("ab");
    t = FieldText();
    EXPECT_EQ(t->text.text, "ab");
    // Typing restarts the blink, so the caret shows at once although it was in its off half a
    // frame earlier.
    EXPECT_EQ(t->text.caret, 2);
    Tap(500, 1500);
    EXPECT_EQ(FieldText()->text.caret, -1);
}

TEST_F(UiFieldTest, LongTextScrollsToKeepTheCaretInView) {
    field->text = std::string(40, 'W');
    Tap(500, 160);
    Press(UiKey::End);
    // The field's inner edges at scale 1: 24 units of padding inside 100..900.
    const float right = 876;
    // Measured at the size the field draws with at scale 1. The inner width is 876 - 124 = 752, so
    // more than twice that cannot fit and has to scroll.
    const float width = Font::Builtin(FontStyle::Regular).MeasureLine(field->text, 54);
    ASSERT_GT(width, 2 * 752);
    const DrawCommand* t = FieldText();
    // With the caret at the end, the text is shifted left until its end meets the inner right
    // edge. Home brings its start back to 100 + 24 = 124.
    EXPECT_NEAR(t->text.rect.x + width, right, 0.5f);
    EXPECT_EQ(t->clip.y, 100);
    Press(UiKey::Home);
    EXPECT_NEAR(FieldText()->text.rect.x, 124, 0.5f);
}

TEST(UiTextFilter, NumericFieldsKeepWhatIsTypedAndRefuseWhatNoNumberHolds) {
    struct Case {
        InputContent content;
        const char* start;
        int caret;
        const char* typed;
        const char* result;
    };
    // Accepted input goes in at the caret, so "5" at 0 before "-1" gives "5-1". One refused
    // character rejects the whole piece: "1x5" after "7" leaves "7" and not "715". Control
    // characters are merely left out.
    const Case cases[] = {
        // Mistakes stay where they were typed: the owner reads the text and reports them.
        {InputContent::Decimal, "", 0, "-1.5.2", "-1.5.2"},
        {InputContent::Decimal, "", 0, "3,1.4", "3,1.4"},
        {InputContent::Decimal, "", 0, "1,234.5", "1,234.5"},
        {InputContent::Decimal, "", 0, "+2.5E-1", "+2.5E-1"},
        {InputContent::Decimal, "1", 1, "e3", "1e3"},
        {InputContent::Decimal, "-2", 0, ".", ".-2"},
        {InputContent::Integer, "", 0, "--5", "--5"},
        {InputContent::Integer, "-1", 0, "5", "5-1"},
        {InputContent::Integer, "12", 0, "-", "-12"},
        // What no number holds goes in not at all, with the rest of its paste.
        {InputContent::Decimal, "", 0, "a-b", ""},
        {InputContent::Decimal, "7", 1, "1x5", "7"},
        {InputContent::Integer, "", 0, "12a-3", ""},
        {InputContent::Integer, "7", 1, "1.5", "7"},
        {InputContent::Integer, "7", 1, "1e3", "7"},
        {InputContent::Decimal, "", 0, "1\n2", "12"},  // control characters are dropped, as ever
        {InputContent::Standard, "", 0, "a\nb\tc\r", "abc"},
        {InputContent::Standard, "", 0, "ok\xC4", "ok"},  // a sequence cut short is dropped
    };
    for (const Case& c : cases) {
        std::string text = c.start;
        int caret = c.caret;
        // The last argument is the length limit, and 0 means there is none.
        InsertFiltered(text, caret, c.typed, c.content, 0);
        EXPECT_EQ(text, c.result) << c.typed;
    }
}

TEST(UiTextFilter, CaretStaysOnCodePointBoundaries) {
    std::string text = "aış";
    int caret = 2;  // inside the dotless i
    // The bytes are a at 0, the dotless i at 1 and 2, and the last letter at 3 and 4. An offset of
    // 2 snaps back to 1, and offsets outside the text are clamped to 5 and 0.
    EXPECT_EQ(SnapCaret(text, caret), 1);
    EXPECT_EQ(SnapCaret(text, 99), static_cast<int>(text.size()));
    EXPECT_EQ(SnapCaret(text, -4), 0);
    caret = static_cast<int>(text.size());
    // Left steps over the whole two-byte letter, from 5 to 3, and Delete then removes both of its
    // bytes.
    ApplyEditKey(text, caret, EditKey::Left);
    EXPECT_EQ(caret, 3);
    ApplyEditKey(text, caret, EditKey::Delete);
    EXPECT_EQ(text, "aı");
}

TEST_F(UiTest, ScriptCommandsTapTypeAndNavigate) {
    // At this default size the scale is 1, so the coordinates in the script lines match the
    // rectangles below.
    EXPECT_EQ(ui.screenWidth(), 1080);
    EXPECT_EQ(ui.screenHeight(), 1920);
    auto& counter = scene.CreateObject("Counter").AddComponent<Clicker>();
    MakeButton("Go", nullptr, {100, 100, 400, 200});
    Slider& slider = Box("Steer", nullptr, {100, 800, 800, 100}).AddComponent<Slider>();
    InputField& field = Box("Name", nullptr, {100, 1200, 800, 120}).AddComponent<InputField>();
    Box("Hidden", nullptr, {0, 0, 10, 10}).SetActive(false);

    std::ostringstream out;
    ScriptRunner runner(engine, Registry::Global(), out);
    // Parses and runs one line and returns the error text, which is empty on success. A line that
    // does not parse fails the test here and is not executed.
    auto run = [&](const std::string& line) {
        std::string error;
        auto command = ParseCommand(line, Registry::Global(), error);
        EXPECT_TRUE(command) << line << ": " << error;
        if (!command) return error;
        runner.Execute(*command, error);
        return error;
    };
    // The lines depend on their order: input is queued until a "frames" line runs it, and "type"
    // needs the edit that "click Name" opened. "nav enter" closes that edit, and "nav tab" then
    // gives the focus to an element again.
    for (const char* line : {"click Go", "tap 300 200", "press 300 850", "drag 740 850", "frames 1",
                             "release 740 850", "click Name", "frames 1", "type hi there",
                             "nav enter", "frames 1", "nav tab", "frames 1"})
        EXPECT_EQ(run(line), "") << line;
    EXPECT_EQ(counter.clicks, 2);
    // Dragged to 740: (740 - 100) / 800 = 0.8.
    EXPECT_FLOAT_EQ(slider.value(), 0.8f);
    EXPECT_EQ(field.text, "hi there");
    EXPECT_EQ(ui.editing(), nullptr);
    EXPECT_NE(ui.focused(), nullptr);

    // The line parses, since the name is looked up on execution, where a hidden element counts as
    // not there.
    EXPECT_EQ(run("click Hidden"), "no element named \"Hidden\" is shown");

    struct Bad {
        const char* line;
        const char* says;
    };
    // These are turned down while parsing, before anything reaches the engine. "nan" is refused as
    // a coordinate although many number readers accept it.
    const Bad bad[] = {
        {"tap 1", "usage: tap X Y"},
        {"drag 1 nan", "drag needs two numbers"},
        {"nav sideways", "no navigation key \"sideways\""},
        {"click", "usage: click NAME"},
        {"type", "usage: type TEXT"},
    };
    for (const Bad& b : bad) {
        std::string error;
        EXPECT_FALSE(ParseCommand(b.line, Registry::Global(), error)) << b.line;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.line << " -> " << error;
    }
}

}  // namespace
}  // namespace rw
