/*
 * Steps a text through 3, 2 and 1, a second apiece, then blanks it and switches its own object
 * off. The widget is looked up by whichever runs first, Start or a countdown.
 */
#include "ui/CounterText.h"

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/ui/Widgets.h"

namespace rw {

void CounterText::Start() {
    text = gameObject().GetComponent<Text>();
    if (text) text->text.clear();
}

Sequence CounterText::CountDown() {
    // A countdown may come before this object's first frame (it starts switched off).
    if (!text) text = gameObject().GetComponent<Text>();
    for (const char* digit : {"3", "2", "1"}) {
        if (text) text->text = digit;
        co_await WaitForSeconds(1);
    }
    // Cleared before switching off, so no stale "1" remains when the object is shown again.
    if (text) text->text.clear();
    gameObject().SetActive(false);
}

void RegisterCounterText(Registry& r) {
    r.Class<CounterText>("CounterText")
        .Computed("text",
                  [](const CounterText& c) {
                      // Looks the widget up without storing it, as neither Start nor a countdown
                      // may have run yet.
                      const Text* text = c.text ? c.text : c.gameObject().GetComponent<Text>();
                      return text ? text->text : std::string();
                  })
        .Computed("active",
                  [](const CounterText& c) { return c.gameObject().activeInHierarchy(); });
}

}  // namespace rw
