#include "services/services.hpp"

#include <memory>
#include <string>
#include <vector>

#include "app/screen.hpp"
#include "app/state.hpp"
#include "build_settings.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace vantor {

namespace {

// ---------------------------------------------------------------------------------------------
// Share controllers

constexpr int kPollTimer = 0;
constexpr int kPollFrames = 30;

// The figures a post reports: `level` from the app state record, the other two from the file.
struct Record {
    double level = 1;
    double total = 0;
    double days = 0;
};

using MessageFn = std::string (*)(const Record&);

std::string recordSentence(const Record& r) {
    return "I have done a total of " + countText(r.total, "push up", "push ups") + " in " +
           countText(r.days, "training day", "training days") + ".";
}

// The completion screens' post leads with the level the user has just finished.
std::string levelMessage(const Record& r) {
    return "I have finished level " + numberText(r.level) + ". " + recordSentence(r);
}

// Polls the social client's login status, asks for a login when needed and posts the user's
// record once authorised. The two kinds differ only in their message. They outlive room
// switches; the screens that create them destroy them when they leave. The request's outcome
// is told to the user by showShareOutcome, which hears it even after this controller has gone.
class ShareController : public Controller {
  public:
    ShareController(std::string name, MessageFn message)
        : Controller(std::move(name)), message_(message) {}

    bool roomBound() const override { return false; }

    void onCreate() override {
        platform().social.init();
        state().AskedForLogin = 0;
        permissions_ = {"publish_stream"};
        setTimer(kPollTimer, 1);
    }

    void onTimer(int timer) override {
        if (timer != kPollTimer) return;
        using State = LoginStatus::State;
        const LoginStatus status = platform().social.loginStatus();
        platform().log.line("facebook status: " + status.text);
        switch (status.state) {
            case State::Authorised:
                post();
                destroySelf();
                break;
            case State::Denied:
                if (state().AskedForLogin != 0) {
                    destroySelf();  // the user refused the login this app asked for
                    break;
                }
                [[fallthrough]];
            case State::Idle:
            case State::Failed:
                askForLogin();
                setTimer(kPollTimer, kPollFrames);
                break;
            case State::Processing:
            case State::Other:
                setTimer(kPollTimer, kPollFrames);
                break;
        }
    }

    // Ended by itself or by a screen: the permission list goes now, not at the sweep.
    void onEnd() override { std::vector<std::string>().swap(permissions_); }

  private:
    void askForLogin() {
        platform().social.login(permissions_);
        state().AskedForLogin = 1;
    }

    void post() {
        Record record{state().level, save::kTotalDefault, save::kDayDefault};
        IniStore& s = store();
        s.open(save::kFileName);
        record.total = s.readReal(save::kSave1, save::kTotal, save::kTotalDefault);
        record.days = s.readReal(save::kSave1, save::kDay, save::kDayDefault);
        s.close();
        const Params params{
            {"message", message_(record)},
            {"picture", std::string(build::kPostPicture)},
            {"link", std::string(build::kPostLink)},
            {"name", "Vantor Chest Workout"},
            {"caption", std::string(build::kPostCaption)},
            {"description", std::string(build::kPostDescription)},
        };
        platform().social.graphRequest("me/feed", "POST", params);
    }

    MessageFn message_;
    std::vector<std::string> permissions_;
};

// ---------------------------------------------------------------------------------------------
// Advertising controller

// Puts up the banner at its creation and shows one interstitial, in the first frame whose status
// query reads "Ready". Created once per launch by the shell; a restart leaves it running.
class AdvertisingController : public Controller {
  public:
    using Controller::Controller;

    bool roomBound() const override { return false; }

    void onCreate() override {
        Ads& ads = platform().ads;
        ads.init(build::kAdBannerUnit, build::kAdInterstitialUnit);
        ads.addBanner();
        ads.loadInterstitial();
        state().inter = 0;
    }

    // Polls the interstitial's status, which the ads service changes only in a frame it wakes
    // the engine for; the interstitial is the backend's to show, and `inter` is drawn by no one.
    void onUpdate() override {
        if (state().inter != 0) return;
        if (platform().ads.interstitialStatus() == InterstitialStatus::Ready) {
            platform().ads.showInterstitial();
            state().inter = 1;
        }
    }
};

}  // namespace

void addServices(Registry& registry) {
    registry.add<AdvertisingController>(kAdvertisingName);
    registry.add(kShareName,
                 [] { return std::make_unique<ShareController>(kShareName, levelMessage); });
    registry.add(kRecordShareName, [] {
        return std::make_unique<ShareController>(kRecordShareName, recordSentence);
    });
}

std::string shareOutcomeText(const SocialOutcome& outcome) {
    // A post is announced only once a network client has posted it.
    switch (outcome.outcome) {
        case RequestOutcome::Sent:
            return "Your Record Have Been Posted To Facebook!";
        case RequestOutcome::Failed:
            return "Your record could not be posted to Facebook. Please try again later.";
        case RequestOutcome::Shared:
            return "Your record was shared.";
        case RequestOutcome::NotShared:
            return "Your record was not shared.";
        case RequestOutcome::SharePageOpened:
            return std::string(
                       "Facebook's share page is open in your browser with the app's link. ") +
                   (outcome.copied ? "Your record is copied: paste it into your post there."
                                   : "Your record could not be copied: write it into your post.") +
                   " Nothing is posted until you post it.";
        case RequestOutcome::SharePageFailed:
            return "Facebook's share page could not be opened, so nothing was shared.";
    }
    return {};
}

void showShareOutcome(Platform& platform, const SocialOutcome& outcome) {
    platform.dialogs.messageBox(shareOutcomeText(outcome));
}

}  // namespace vantor
