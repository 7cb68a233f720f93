#include "ui/CounterText.h"

#include "platform/GameObject.h"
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
    if (text) text->text.clear();
    gameObject().SetActive(false);
}

}  // namespace rw
