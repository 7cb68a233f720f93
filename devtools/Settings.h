// The developer tuning page: eight speed and turning values on three pages of text fields, loaded
// from the store and saved back a page at a time. Nothing else in the game reads them.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GameObject;
class InputField;

class Settings : public Behaviour {
public:
    // The on-screen defaults button registers under this name.
    static constexpr std::string_view kDefaultsButton = "SetDefaults";
    // Page 3 keeps the game speed within ± this.
    static constexpr float kGameSpeedLimit = 10;

    InputField* forwardSpeedLimit = nullptr;    // page 1
    InputField* gameSpeed = nullptr;            // page 3
    InputField* coridorTurningSpeed = nullptr;  // page 2, and the five below
    InputField* coridorTurningSpeedLimit = nullptr;
    InputField* coridorTurningSpeedConstant = nullptr;
    InputField* coridorTurningSpeedLimitDelta = nullptr;
    InputField* outOfCoridorTurningCoefMax = nullptr;
    InputField* outOfCoridorTurningCoef = nullptr;
    // The page on view, 1 to 3; 0 until one is chosen.
    int pageNo = 0;
    // The group holding each page's fields and buttons: the page on view shows, the others hide.
    std::array<GameObject*, 3> pages{};

    void Update() override;

    void PageNo(int _pageNo);
    void LoadSettings1();
    void LoadSettings2();
    void LoadSettings3();
    void SaveSettings1();
    void SaveSettings2();
    void SaveSettings3();

    struct Entry {
        InputField* Settings::*field;
        std::string_view key;
        const char* defaultText;
    };
    // A page's fields in the order they are loaded, defaulted and saved; none for another page.
    static std::span<const Entry> PageEntries(int page);

private:
    void Load(int page);
    void Save(int page);
    void SetDefaults();
};

// Settings's fields and operations, for the snapshot and the script.
void RegisterSettings(Registry& registry);

}  // namespace rw
