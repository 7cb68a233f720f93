// The house provider's own rewarded clip. The provider runs the clip's clock and decides what a
// viewer's skip or close means; a presenter that the game supplies draws the clip and passes the
// viewer's presses back. Only the house provider has a stage; every other provider plays nothing
// the game draws.
#pragma once

namespace rw {

class RewardedVideoService;

class HouseClipPresenter {
public:
    virtual ~HouseClipPresenter() = default;
    // The clip starts; the reward comes after `rewardAfter` seconds of it.
    virtual void Begin(double rewardAfter) = 0;
    // Once a frame while the clip plays: the seconds still to watch for the reward (0 once it is
    // earned).
    virtual void Progress(double secondsLeft, bool rewardEarned) = 0;
    // The clip is over; the presenter takes it off the screen.
    virtual void End() = 0;
};

class HouseClipStage {
public:
    virtual ~HouseClipStage() = default;
    // One presenter at a time. Replacing the one that shows a clip (or setting none) ends the
    // clip at once, rewarded if the reward was already earned and skipped otherwise, since nobody
    // is left to close it.
    virtual void SetPresenter(HouseClipPresenter* presenter) = 0;
    virtual HouseClipPresenter* presenter() const = 0;
    virtual bool playing() const = 0;
    // The viewer leaves: skipped before the reward, finished after it. Nothing while no clip plays.
    virtual void Skip() = 0;
    // The viewer closes the clip after the reward: finished. Nothing before the reward is earned.
    virtual void Close() = 0;
};

// The stage of a house provider; null for any other service and for null.
HouseClipStage* HouseClipStageOf(RewardedVideoService* service);

}  // namespace rw
