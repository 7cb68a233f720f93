#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/services/HouseClip.h"
#include "platform/services/RewardedVideo.h"

namespace rw {

namespace {

constexpr const char* kProviderNames = "house, never, fail, instant";

// What every provider shares: the listeners, the reports waiting for the next Update, and the
// identity it was initialised with.
class Provider : public RewardedVideoService {
public:
    Provider(std::string name, std::string placement)
        : name_(std::move(name)), placement_(std::move(placement)) {}

    void Initialize(const std::string& gameId, bool testMode) override {
        // A game identifier is public (it is in every build of the game), so it may be logged.
        log::Info("rewarded videos: ", name_, " provider, game \"", gameId, "\", test mode ",
                  testMode ? "on" : "off");
        gameId_ = gameId;
        testMode_ = testMode;
        // Every load of the game scene initialises again; what is loaded stays loaded.
        if (initialized_) return;
        initialized_ = true;
        OnInitialized();
    }

    void AddListener(RewardedVideoListener* listener) override {
        if (listener && !Listening(listener)) listeners_.push_back(listener);
    }

    void RemoveListener(RewardedVideoListener* listener) override {
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                         listeners_.end());
    }

    void Update(Engine&, double dt) override {
        Advance(dt);
        Deliver();
    }

protected:
    bool initialized() const { return initialized_; }
    const std::string& defaultPlacement() const { return placement_; }

    virtual void OnInitialized() {}
    // The provider's clocks, before this Update's reports go out.
    virtual void Advance(double) {}

    void ReportReady(const std::string& placement) { Queue({Kind::Ready, placement}); }
    void ReportError(const std::string& message) { Queue({Kind::Error, message}); }
    void ReportStarted(const std::string& placement) { Queue({Kind::Started, placement}); }
    void ReportFinished(const std::string& placement, ShowResult result) {
        Queue({Kind::Finished, placement, result});
    }
    // A show that will not happen says why, then finishes as failed, so whoever asked is not
    // left waiting for a video that never comes.
    void Refuse(const std::string& placement, const std::string& why) {
        ReportError(why);
        ReportFinished(placement, ShowResult::Failed);
    }

private:
    enum class Kind { Ready, Error, Started, Finished };
    struct Report {
        Kind kind;
        std::string text;  // the placement, or the error's message
        ShowResult result = ShowResult::Finished;
    };

    void Queue(Report r) { pending_.push_back(std::move(r)); }
    bool Listening(const RewardedVideoListener* l) const {
        return std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end();
    }

    void Deliver() {
        // Reports a listener causes while being called wait for the next Update.
        std::vector<Report> due;
        due.swap(pending_);
        for (const Report& r : due) {
            // Listeners change while they are called (the game's own renews itself after every
            // finished video); each report goes to those registered when it went out and still
            // registered when their turn comes.
            std::vector<RewardedVideoListener*> now = listeners_;
            for (RewardedVideoListener* l : now) {
                if (!Listening(l)) continue;
                switch (r.kind) {
                    case Kind::Ready:
                        l->OnAdReady(r.text);
                        break;
                    case Kind::Error:
                        l->OnAdError(r.text);
                        break;
                    case Kind::Started:
                        l->OnAdStarted(r.text);
                        break;
                    case Kind::Finished:
                        l->OnAdFinished(r.text, r.result);
                        break;
                }
            }
        }
    }

    std::string name_;
    std::string placement_;
    std::string gameId_;
    bool testMode_ = false;
    bool initialized_ = false;
    std::vector<RewardedVideoListener*> listeners_;
    std::vector<Report> pending_;
};

// Never has a video: for playing without the network, and for the offers' dimmed look.
class NeverProvider final : public Provider {
public:
    using Provider::Provider;
    bool IsReady() override { return false; }
    void Show(const std::string& placement) override {
        Refuse(placement,
               initialized() ? "no video is available" : "the video service is not initialised");
    }
};

// Says it is ready, and every show fails.
class FailProvider final : public Provider {
public:
    using Provider::Provider;
    bool IsReady() override { return initialized(); }
    void Show(const std::string& placement) override {
        Refuse(placement, initialized() ? "the video could not be played"
                                        : "the video service is not initialised");
    }

protected:
    void OnInitialized() override { ReportReady(defaultPlacement()); }
};

// Always ready; a show starts and is watched to the end by the next Update.
class InstantProvider final : public Provider {
public:
    using Provider::Provider;
    bool IsReady() override { return initialized(); }
    void Show(const std::string& placement) override {
        if (!initialized()) return Refuse(placement, "the video service is not initialised");
        ReportStarted(placement);
        ReportFinished(placement, ShowResult::Finished);
    }

protected:
    void OnInitialized() override { ReportReady(defaultPlacement()); }
};

// The game's own clip, drawn by the presenter the game gives the stage: ready a while after
// initialising and after every clip, as a network provider is once it has loaded one.
class HouseProvider final : public Provider, public HouseClipStage {
public:
    HouseProvider(std::string placement, double loadDelay, double rewardAfter)
        : Provider("house", std::move(placement)),
          loadDelay_(loadDelay),
          rewardAfter_(rewardAfter) {}

    bool IsReady() override { return initialized() && state_ == State::Ready; }

    void Show(const std::string& placement) override {
        if (!initialized()) return Refuse(placement, "the video service is not initialised");
        switch (state_) {
            case State::Loading:
                return Refuse(placement, "no video is loaded yet");
            case State::Starting:
            case State::Playing:
                // The clip that plays will report its own end; this request gets no video.
                return ReportError("a video is already playing");
            case State::Ready:
                state_ = State::Starting;
                showing_ = placement;
                return;
        }
    }

    void SetPresenter(HouseClipPresenter* presenter) override {
        if (presenter == presenter_) return;
        presenter_ = presenter;
        if (state_ == State::Playing) Finish(Earned() ? ShowResult::Finished : ShowResult::Skipped);
    }
    HouseClipPresenter* presenter() const override { return presenter_; }
    bool playing() const override { return state_ == State::Playing; }

    void Skip() override {
        if (state_ != State::Playing) return;
        if (presenter_) presenter_->End();
        Finish(Earned() ? ShowResult::Finished : ShowResult::Skipped);
    }

    void Close() override {
        if (state_ != State::Playing || !Earned()) return;
        if (presenter_) presenter_->End();
        Finish(ShowResult::Finished);
    }

protected:
    void OnInitialized() override { Load(); }

    void Advance(double dt) override {
        switch (state_) {
            case State::Loading:
                loadLeft_ -= dt;
                if (loadLeft_ <= 0) {
                    state_ = State::Ready;
                    ReportReady(defaultPlacement());
                }
                break;
            case State::Ready:
                break;
            case State::Starting:
                if (!presenter_) {
                    // The clip is still loaded; only nothing can show it.
                    state_ = State::Ready;
                    Refuse(showing_, "nothing is there to show the house clip");
                    break;
                }
                state_ = State::Playing;
                watched_ = 0;
                ReportStarted(showing_);
                presenter_->Begin(rewardAfter_);
                presenter_->Progress(rewardAfter_, Earned());
                break;
            case State::Playing:
                watched_ += dt;
                if (presenter_)
                    presenter_->Progress(std::max(0.0, rewardAfter_ - watched_), Earned());
                break;
        }
    }

private:
    enum class State { Loading, Ready, Starting, Playing };

    bool Earned() const { return watched_ >= rewardAfter_; }

    void Load() {
        state_ = State::Loading;
        loadLeft_ = loadDelay_;
        watched_ = 0;
    }

    void Finish(ShowResult result) {
        Load();
        ReportFinished(showing_, result);
    }

    double loadDelay_;
    double rewardAfter_;
    State state_ = State::Loading;
    double loadLeft_ = 0;
    double watched_ = 0;
    std::string showing_;
    HouseClipPresenter* presenter_ = nullptr;
};

// A configured number of seconds; a negative one is a mistake of the file, read as none.
double Seconds(const Config& config, const char* key, double fallback) {
    double v = config.GetNumber(key, fallback);
    if (v < 0) {
        log::Error("configuration: ", key, " = ", v, " is not a number of seconds; using 0");
        return 0;
    }
    return v;
}

}  // namespace

HouseClipStage* HouseClipStageOf(RewardedVideoService* service) {
    return dynamic_cast<HouseProvider*>(service);
}

std::unique_ptr<RewardedVideoService> MakeRewardedVideoService(const std::string& name,
                                                               const Config& config,
                                                               std::string& error) {
    const std::string chosen = name.empty() ? "house" : name;
    std::string placement = config.Get("ads.defaultPlacement", "default");
    if (chosen == "house")
        return std::make_unique<HouseProvider>(std::move(placement),
                                               Seconds(config, "ads.house.loadDelay", 2),
                                               Seconds(config, "ads.house.rewardAfter", 5));
    if (chosen == "never") return std::make_unique<NeverProvider>("never", std::move(placement));
    if (chosen == "fail") return std::make_unique<FailProvider>("fail", std::move(placement));
    if (chosen == "instant")
        return std::make_unique<InstantProvider>("instant", std::move(placement));
    error = "no rewarded-video provider \"" + chosen + "\" (there are: " + kProviderNames + ")";
    return nullptr;
}

}  // namespace rw
