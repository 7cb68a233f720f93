/*
 * Moves the tuning values between the store and the page's text fields by way of three tables,
 * each row tying a field to its store key and default text. Loading, saving, defaulting and
 * registration walk the same tables, so a new row is covered by all four. Load and save operations
 * name their page themselves, whereas the defaults button acts on the page last chosen through
 * PageNo and changes only the text until that page is saved.
 */
#include "devtools/Settings.h"

#include <algorithm>
#include <string>

#include "devtools/NumberText.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

using Entry = Settings::Entry;

constexpr Entry kPage1[] = {
    {&Settings::forwardSpeedLimit, prefkeys::kForwardSpeedLimit, "3"},
};
constexpr Entry kPage2[] = {
    {&Settings::coridorTurningSpeed, prefkeys::kCoridorTurningSpeed, "200"},
    {&Settings::coridorTurningSpeedLimit, prefkeys::kCoridorTurningSpeedLimit, "100"},
    {&Settings::coridorTurningSpeedConstant, prefkeys::kCoridorTurningSpeedConstant, "1"},
    {&Settings::coridorTurningSpeedLimitDelta, prefkeys::kCoridorTurningSpeedLimitDelta, "4"},
    {&Settings::outOfCoridorTurningCoefMax, prefkeys::kOutOfCoridorTurningCoefMax, "50"},
    {&Settings::outOfCoridorTurningCoef, prefkeys::kOutOfCoridorTurningCoef, "40"},
};
constexpr Entry kPage3[] = {
    {&Settings::gameSpeed, prefkeys::kGameSpeed, "1"},
};

// Code changes the text under a field that may be in the middle of an edit.
void SetText(InputField& field, std::string text) {
    field.text = std::move(text);
    // A caret past the end of a shorter text is pulled back: at 7 in the old text, it lands at 3
    // once the text is "200".
    field.caret = std::min(field.caret, static_cast<int>(field.text.size()));
}

}  // namespace

std::span<const Entry> Settings::PageEntries(int page) {
    switch (page) {
        case 1:
            return kPage1;
        case 2:
            return kPage2;
        case 3:
            return kPage3;
        default:
            return {};
    }
}

void Settings::Update() {
    if (input().GetButtonDown(kDefaultsButton)) SetDefaults();
}

// The number is kept even when it is out of range, but the groups then stay as they were and
// SetDefaults finds no rows to fill.
void Settings::PageNo(int _pageNo) {
    pageNo = _pageNo;
    if (pageNo < 1 || pageNo > 3) return;
    for (int k = 0; k < 3; ++k)
        if (pages[k]) pages[k]->SetActive(k + 1 == pageNo);
}

void Settings::LoadSettings1() {
    Load(1);
}
void Settings::LoadSettings2() {
    Load(2);
}
void Settings::LoadSettings3() {
    Load(3);
}
void Settings::SaveSettings1() {
    Save(1);
}
void Settings::SaveSettings2() {
    Save(2);
}
void Settings::SaveSettings3() {
    Save(3);
}

void Settings::Load(int page) {
    for (const Entry& e : PageEntries(page)) {
        InputField* field = this->*e.field;
        if (!field) {
            log::Error("error: the tuning page has no field for ", e.key);
            // One missing field does not stop the rest of the page from loading, unlike in Save.
            continue;
        }
        SetText(*field, number_text::FormatFloat(prefreads::Tuning(prefs(), e.key)));
    }
}

void Settings::Save(int page) {
    const std::span<const Entry> entries = PageEntries(page);
    // Every field shows the comma form before anything is read, the ones after a bad field too.
    for (const Entry& e : entries)
        if (InputField* field = this->*e.field) {
            std::string text = field->text;
            std::replace(text.begin(), text.end(), '.', ',');
            SetText(*field, std::move(text));
        }
    // Rows are parsed and stored one at a time, so a failure leaves the earlier rows already
    // written: with a bad third field on page 2, the first two values are new and the last four
    // keep their old ones.
    for (const Entry& e : entries) {
        InputField* field = this->*e.field;
        if (!field) {
            log::Error("error: the tuning page has no field for ", e.key,
                       "; it and the later values of page ", page, " were not saved");
            return;
        }
        float value = 0;
        std::string why;
        if (!number_text::ParseFloat(field->text, value, why)) {
            log::Error("error: tuning value ", e.key, " \"", field->text, "\": ", why,
                       "; it and the later values of page ", page, " keep their stored values");
            return;
        }
        // The clamp applies to the stored number and not to the text: "25" is stored as 10 while
        // the field goes on showing 25.
        if (e.key == prefkeys::kGameSpeed)
            value = std::clamp(value, -kGameSpeedLimit, kGameSpeedLimit);
        prefs().SetFloat(e.key, value);
    }
}

void Settings::SetDefaults() {
    for (const Entry& e : PageEntries(pageNo))
        if (InputField* field = this->*e.field) SetText(*field, e.defaultText);
}

void RegisterSettings(Registry& r) {
    auto settings = r.Class<Settings>("Settings");
    settings.Operation("PageNo", &Settings::PageNo)
        .Operation("LoadSettings1", &Settings::LoadSettings1)
        .Operation("LoadSettings2", &Settings::LoadSettings2)
        .Operation("LoadSettings3", &Settings::LoadSettings3)
        .Operation("SaveSettings1", &Settings::SaveSettings1)
        .Operation("SaveSettings2", &Settings::SaveSettings2)
        .Operation("SaveSettings3", &Settings::SaveSettings3)
        .Field("pageNo", &Settings::pageNo);
    // The member pointer is captured rather than the field's address, so each read finds the field
    // the instance holds at that moment, and a null one reads as empty text.
    for (int page = 1; page <= 3; ++page)
        for (const Settings::Entry& e : Settings::PageEntries(page))
            settings.Computed(std::string(e.key), [field = e.field](const Settings& s) {
                const InputField* f = s.*field;
                return f ? f->text : std::string();
            });
}

}  // namespace rw
