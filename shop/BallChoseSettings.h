// The ball shop: one ball of the collection on show at a time, browsed with two arrows; a ball
// not owned can be bought with coins, an owned one put in use. Ownership is stored as one '0' or
// '1' per ball.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace rw {

class Registry;

class BallSelection;
class CoinCount;
class GameObject;
class Image;
class Text;

class BallChoseSettings : public Behaviour {
public:
    // The arrows' search wraps over ball numbers -1 to 50, so the shop holds at most 51 balls.
    static constexpr int kMaxBalls = 51;

    std::vector<GameObject*> balls;  // the display balls, in ball-number order
    std::int32_t ballChosen = 0;     // the ball on show
    Vec3 chosenPos{-60.9f, 21.7968f, -48.71729f};
    Vec3 outPos{80, 80, 80};
    std::vector<std::int32_t> allBalls;
    GameObject* activeText = nullptr;
    GameObject* selectText = nullptr;
    Text* buyText = nullptr;
    GameObject* buyImage = nullptr;
    Image* coinImage = nullptr;
    std::string purchasedBallsCoder;
    std::vector<char16_t> purchasedBalls;
    BallSelection* ballSelection = nullptr;
    CoinCount* _coinCount = nullptr;
    std::vector<std::int32_t> ballPrices;

    void Start() override;

    // Runs again at each opening of the shop: reread the store, show the ball in use.
    void SetUpShop();
    void ChooseBall();
    void LeftClick();
    void RightClick();
    void ChooseButton();

    // purchasedBalls as UTF-8 text, one character per ball.
    std::string OwnershipCharacters() const;

private:
    bool Contains(std::int32_t ball) const;
    // Whether ballChosen names a ball the shop knows; logs when it does not.
    bool ChosenIsKnown() const;
    // The price of a ball; false, with an error line, when the scene gave it none.
    bool PriceOf(std::int32_t ball, std::int32_t& price) const;
    void LoadOwnership(std::size_t n);
    // The labels of a ball on show that is not owned (price shown) or owned (no price).
    void ShowPrice(bool shown);
};

// BallChoseSettings's fields and operations, for the snapshot and the script.
void RegisterBallChoseSettings(Registry& registry);

}  // namespace rw
