/*
 * Carries ad requests from the game to the host and brings the answer to a rewarded request back.
 * An offer stores its action in onReward, directly or by way of a dialog button ADShowReward()
 * makes the request, and ReceiveRewardFromAndroid() runs the action on success and sets the time
 * scale to 1. Between the two, update() and onApplicationFocus() time the wait and post a failed
 * answer if the host stays silent. The dialogs and the pending action are reached through
 * Instance, so awake() must have run on a manager before an offer can work.
 */
#include "ads/ad_empty.h"

#include <exception>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "ads/advertising_system.h"
#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_text.h"

void AdEmpty::describe(core::TypeBuilder<AdEmpty>& t) {
    t.name("AdEmpty");
    t.field("Loading1", &AdEmpty::Loading1);
    t.field("Loading2", &AdEmpty::Loading2);
    t.op("ADShowKaiPing", &AdEmpty::ADShowKaiPing);
    t.op("ADShowBanner", &AdEmpty::ADShowBanner);
    t.op("ADShowReward", &AdEmpty::ADShowReward);
    t.op("ADShowNative", &AdEmpty::ADShowNative);
    t.op("ADShowNative_IntervalTime", &AdEmpty::ADShowNative_IntervalTime);
    t.op("ADShowNative_IntervalNumber", &AdEmpty::ADShowNative_IntervalNumber);
    t.op("ADShowChaPing", &AdEmpty::ADShowChaPing);
    t.op("ADShowQuit", &AdEmpty::ADShowQuit);
    t.op("ADShowMoreExciting", &AdEmpty::ADShowMoreExciting);
    t.op("ADShowMobileType", &AdEmpty::ADShowMobileType);
    t.op("YinSiZhengCe", &AdEmpty::YinSiZhengCe);
    t.op("Btn_EnableShowBanner", &AdEmpty::Btn_EnableShowBanner);
    t.op("Btn_DisableShowBanner", &AdEmpty::Btn_DisableShowBanner);
    t.op("Btn_CloseNativeAd", &AdEmpty::Btn_CloseNativeAd);
    t.op("Input", &AdEmpty::Input);
    t.op("Init", &AdEmpty::Init);
    t.op("SetAdTagToTrue", &AdEmpty::SetAdTagToTrue);
    // ShowRewardPanel is overloaded, so the cast has to pick the version that takes only a
    // caption.
    t.op("ShowRewardPanel", static_cast<void (AdEmpty::*)(const std::string&)>(&AdEmpty::ShowRewardPanel));
    t.op("Btn_Yes", &AdEmpty::Btn_Yes);
    t.op("Btn_No", &AdEmpty::Btn_No);
    t.op("Btn_YesLoop", &AdEmpty::Btn_YesLoop);
    t.op("Btn_NoLoop", &AdEmpty::Btn_NoLoop);
    t.op("ShowLoopDialog", &AdEmpty::ShowLoopDialog);
    t.op("ReceiveRewardFromAndroid", &AdEmpty::ReceiveRewardFromAndroid);
}

// A duplicate that removed itself in awake() also ends here, and it must not clear the pointer to
// the manager still in charge.
AdEmpty::~AdEmpty() {
    if (Instance == this) Instance = nullptr;
}

void AdEmpty::resetInstanceForTests() {
    Instance = nullptr;
    platform = platformName::VIVO;
}

void AdEmpty::awake() {
    core::Log& log = engine().log();
    log.info("awake()...");
    // A manager whose object is already on its way out no longer counts, so the
    // newcomer takes over instead of leaving the run without one.
    if (Instance && Instance != this && !Instance->object().destroyed()) {
        log.info("销毁自身");
        // Returning here keeps a duplicate from replacing Instance or being kept across scene
        // loads.
        object().destroy();
        return;
    }
    log.info("赋值自身instance");
    Instance = this;
    scene().keepAcrossLoads(object());
    detectPlatform();
}

void AdEmpty::start() {
    engine().log().setEnabled(false);
    Init();
}

// A host that throws, reports nothing or reports another name leaves the channel as it was, which
// is VIVO at the start of a run. The match is exact, so "mi" does not select MI.
void AdEmpty::detectPlatform() {
    std::optional<std::string> reported;
    try {
        reported = engine().host().staticString("platformName");
    } catch (const std::exception&) {
        return;
    }
    if (!reported) return;
    if (*reported == "MI") platform = platformName::MI;
    else if (*reported == "VIVO") platform = platformName::VIVO;
    else if (*reported == "OPPO") platform = platformName::OPPO;
}

// Runs from start() and can also be called by name; the flag keeps a repeated call from adding a
// second scene handler.
void AdEmpty::Init() {
    AdTag = true;
    if (!sceneHandlerAdded_) {
        sceneHandlerAdded_ = true;
        // The host pages its ads itself; a scene change needs nothing from the manager.
        engine().scenes().onSceneLoaded([](const std::string&, int) {});
    }
}

void AdEmpty::SetAdTagToTrue() { AdTag = true; }

void AdEmpty::ADShowKaiPing() { AdvertisingSystem::ADShowKaiPing(engine()); }

void AdEmpty::ADShowBanner() { AdvertisingSystem::ADShowBanner(engine()); }

// Starts the wait only when the host took the request. Otherwise a failed answer is posted at
// once, so both paths end in ReceiveRewardFromAndroid().
void AdEmpty::ADShowReward(const std::string& award) {
    AdTag = true;
    if (!AdvertisingSystem::ADShowReward(engine(), award)) {
        answerLostRequest();
        return;
    }
    awaitingReward_ = true;
    // The ad may have taken the foreground during the call above, when onApplicationFocus() still
    // ignored the change, so the current focus is read here.
    rewardLeftForeground_ = !engine().applicationFocused();
    rewardForegroundSeconds_ = 0;
}

// Every focus change during a wait restarts the count, while the flag stays set. After 3 seconds
// in front, a loss and a return, the count starts again from 0 and runs to 5.
void AdEmpty::onApplicationFocus(bool focused) {
    if (!awaitingReward_) return;
    if (!focused) rewardLeftForeground_ = true;
    rewardForegroundSeconds_ = 0;
}

void AdEmpty::update() {
    if (!awaitingReward_ || !engine().applicationFocused()) return;
    // Unscaled time is needed because Btn_Yes() and Btn_YesLoop() set the time scale to 0, which
    // would stop a scaled count.
    rewardForegroundSeconds_ += engine().time().unscaledDeltaTime();
    const float wait = rewardLeftForeground_ ? rewardAnswerWaitAfterReturn : rewardAnswerWaitInForeground;
    if (rewardForegroundSeconds_ < wait) return;
    // Cleared before the answer is posted, so that the next update() does not post another one
    // while the first is still to be delivered.
    awaitingReward_ = false;
    engine().log().warning(fmt::format("AdEmpty: the host has not answered the rewarded ad after {} s back in the "
                                       "foreground; it counts as a failed answer",
                                       wait));
    answerLostRequest();
}

// "fail" never equals rewardAward, so this answer leaves onReward unrun and only ends the wait and
// restores the time scale.
void AdEmpty::answerLostRequest() {
    // Goes the way a host answer goes, so it arrives in a later frame, also at time scale 0.
    engine().host().inbox().post({object().name(), "ReceiveRewardFromAndroid", "fail"});
}

// Passing true overrides the channel rule. On VIVO, ADShowNative(false) only logs a line while
// ADShowNative(true) reaches the host; on MI both do.
void AdEmpty::ADShowNative(bool apply) {
    if (platform == platformName::MI || apply) AdvertisingSystem::ADShowNative(engine());
    else engine().log().info("非小米平台，原生已禁用");
}

void AdEmpty::ADShowNative_IntervalTime() { AdvertisingSystem::ADShowNative_IntervalTime(engine()); }

void AdEmpty::ADShowNative_IntervalNumber() { AdvertisingSystem::ADShowNative_IntervalNumber(engine()); }

void AdEmpty::ADShowChaPing() {
    if (platform == platformName::OPPO) {
        // Calls the host layer directly, because this class's own ADShowNative(false) would refuse
        // on OPPO.
        AdvertisingSystem::ADShowNative(engine());
        engine().log().info("OPPO平台插屏自动转化为原生");
    } else {
        AdvertisingSystem::ADShowChaPing(engine());
    }
}

void AdEmpty::ADShowQuit() { AdvertisingSystem::ADShowQuit(engine()); }

void AdEmpty::ADShowMoreExciting() { AdvertisingSystem::ADShowMoreExciting(engine()); }

void AdEmpty::ADShowMobileType() { AdvertisingSystem::ADShowMobileType(engine()); }

void AdEmpty::YinSiZhengCe() { AdvertisingSystem::YinSiZhengCe(engine()); }

void AdEmpty::Btn_EnableShowBanner() {
    engine().log().info("EnableShowBanner");
    AdvertisingSystem::hostCall(engine(), "EnableShowBanner");
}

void AdEmpty::Btn_DisableShowBanner() {
    engine().log().info("DisableShowBanner");
    AdvertisingSystem::hostCall(engine(), "DisableShowBanner");
}

void AdEmpty::Btn_CloseNativeAd() {
    engine().log().info("CloseNativeAd");
    // The host's method has a different name from the log line above.
    AdvertisingSystem::hostCall(engine(), "DestroyNativeAd");
}

void AdEmpty::Input(core::ObjectRef LoadingPanle) {
    if (!LoadingPanle) return;
    startRoutine(showLoadingPanel(std::move(LoadingPanle)));
}

// The panel is taken by value so that the suspended routine owns its reference; a reference
// parameter would dangle once Input() had returned.
core::Routine AdEmpty::showLoadingPanel(core::ObjectRef panel) {
    panel->setActive(true);
    // Real time: the panel must go away also while an ad keeps the game frozen.
    co_await core::waitRealSeconds(2);
    // Tested again because the panel may have been destroyed during the two seconds.
    if (panel) panel->setActive(false);
}

void AdEmpty::ADShowKaiPing_Static(core::Engine& engine) { AdvertisingSystem::ADShowKaiPing(engine); }
void AdEmpty::ADShowBanner_Static(core::Engine& engine) { AdvertisingSystem::ADShowBanner(engine); }
void AdEmpty::ADShowNative_Static(core::Engine& engine) { AdvertisingSystem::ADShowNative(engine); }
void AdEmpty::ADShowNative_IntervalTime_Static(core::Engine& engine) {
    AdvertisingSystem::ADShowNative_IntervalTime(engine);
}
void AdEmpty::ADShowNative_IntervalNumber_Static(core::Engine& engine) {
    AdvertisingSystem::ADShowNative_IntervalNumber(engine);
}
// Unlike ADShowChaPing(), this asks for an interstitial on OPPO too.
void AdEmpty::ADShowChaPing_Static(core::Engine& engine) { AdvertisingSystem::ADShowChaPing(engine); }
void AdEmpty::ADShowQuit_Static(core::Engine& engine) { AdvertisingSystem::ADShowQuit(engine); }
void AdEmpty::ADShowMoreExciting_Static(core::Engine& engine) { AdvertisingSystem::ADShowMoreExciting(engine); }
void AdEmpty::ADShowMobileType_Static(core::Engine& engine) { AdvertisingSystem::ADShowMobileType(engine); }
void AdEmpty::YinSiZhengCe_Static(core::Engine& engine) { AdvertisingSystem::YinSiZhengCe(engine); }

// Finds a dialog once and wires its two buttons on that occasion only. Wiring on every call would
// stack listeners, and one click would then run the operation several times. A failed search
// leaves the cache null, so the next call searches again; a missing button is skipped and the
// dialog is still returned.
core::SceneObject* AdEmpty::dialog(core::ObjectRef& cache, const char* path, void (AdEmpty::*yes)(),
                                   void (AdEmpty::*no)()) {
    if (cache) return cache.get();
    cache = object().find(path);
    if (!cache) return nullptr;
    // The listeners look up the manager at the time of the click, so they stay
    // right whichever manager is in charge then.
    const auto wire = [&](const char* child, void (AdEmpty::*op)()) {
        core::SceneObject* button = cache->find(child);
        core::UIButton* ui = button ? button->getComponent<core::UIButton>() : nullptr;
        if (!ui) return;
        // The operation is captured by value, since the locals it comes from are gone by the time
        // of a click.
        ui->onClick().add([op] {
            if (Instance) (Instance->*op)();
        });
    };
    wire("Button_No", no);
    wire("Button_Yes", yes);
    return cache.get();
}

core::SceneObject* AdEmpty::LoopDialog() {
    if (!Instance) return nullptr;
    return Instance->dialog(Instance->loopDialog, loopDialogPath, &AdEmpty::Btn_YesLoop, &AdEmpty::Btn_NoLoop);
}

core::SceneObject* AdEmpty::RewardDialog() {
    if (!Instance) return nullptr;
    return Instance->dialog(Instance->rewardDialog, rewardDialogPath, &AdEmpty::Btn_Yes, &AdEmpty::Btn_No);
}

core::UIText* AdEmpty::DialogText() {
    core::SceneObject* dialogObject = RewardDialog();
    core::SceneObject* text = dialogObject ? dialogObject->find("Text_Dialog") : nullptr;
    return text ? text->getComponent<core::UIText>() : nullptr;
}

namespace {

// Accepts null, so callers can pass on the result of a dialog lookup unchecked.
void show(core::SceneObject* dialog, bool visible) {
    if (dialog) dialog->setActive(visible);
}

}  // namespace

// An empty caption skips the dialog and requests the ad at once. Otherwise the action waits in
// onReward until Btn_Yes() makes the request.
void AdEmpty::ShowRewardPanel(const std::string& dialog, std::function<void()> action) {
    AdEmpty* manager = Instance;
    if (!manager) return;
    if (dialog.empty()) {
        // Stored before the request, so the action is in place whenever the answer comes.
        manager->onReward = std::move(action);
        manager->ADShowReward(rewardAward);
        return;
    }
    if (core::UIText* caption = DialogText()) caption->setText(dialog);
    show(RewardDialog(), true);
    manager->onReward = std::move(action);
}

void AdEmpty::ShowRewardPanel(const std::string& dialog) {
    AdEmpty* manager = Instance;
    if (!manager) return;
    // A caption alone grants nothing: the pending action only stands in for
    // whatever an earlier offer left, so that one does not run for this ad.
    manager->onReward = [] {};
    if (core::UIText* caption = DialogText()) caption->setText(dialog);
    show(RewardDialog(), true);
    manager->ADShowReward(rewardAward);
}

void AdEmpty::Btn_Yes() {
    AdEmpty* manager = Instance;
    if (!manager) return;
    // The game stays frozen until ReceiveRewardFromAndroid() sets the scale back to 1. A refused
    // or unanswered request gets there too, through the posted "fail".
    manager->engine().time().setTimeScale(0);
    show(RewardDialog(), false);
    manager->ADShowReward(rewardAward);
}

void AdEmpty::Btn_No() {
    AdEmpty* manager = Instance;
    if (!manager) return;
    show(RewardDialog(), false);
    manager->ADShowChaPing();
}

void AdEmpty::Btn_YesLoop() {
    AdEmpty* manager = Instance;
    if (!manager) return;
    manager->engine().time().setTimeScale(0);
    show(LoopDialog(), false);
    // This dialog grants nothing, so an empty action replaces one that an earlier offer may have
    // left.
    manager->onReward = [] {};
    manager->ADShowReward(rewardAward);
}

void AdEmpty::Btn_NoLoop() {
    AdEmpty* manager = Instance;
    if (!manager) return;
    show(LoopDialog(), false);
    manager->ADShowChaPing();
}

// Does nothing in the scene with index 0. Passing true requests the native ad on every channel,
// not just MI.
void AdEmpty::ShowLoopDialog() {
    AdEmpty* manager = Instance;
    if (!manager || manager->engine().scenes().currentIndex() == 0) return;
    manager->ADShowNative(true);
    show(LoopDialog(), true);
}

void AdEmpty::ReceiveRewardFromAndroid(const std::string& rewardIndex) {
    // Only the exact text counts: "Reward" earns the action, while "reward" and "Reward_fail" do
    // not.
    const bool earned = rewardIndex.find("fail") == std::string::npos && rewardIndex == rewardAward;
    AdEmpty* manager = Instance;
    awaitingReward_ = false;
    // The answer may be delivered to a manager other than Instance, so the wait is ended on both.
    if (manager) manager->awaitingReward_ = false;
    if (earned && manager && manager->onReward) {
        // Taken out before it runs, so an action that makes a new offer keeps
        // that offer pending and a nested answer cannot run it twice.
        std::function<void()> action = std::move(manager->onReward);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        manager->onReward = nullptr;
        action();
    }
    // Runs on success and failure alike, and after the action, so it also replaces a time scale
    // the action set.
    engine().time().setTimeScale(1);
}
