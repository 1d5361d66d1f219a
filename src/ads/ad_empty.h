// AdEmpty: the game's single ad manager.
//
// One manager lives for the whole run: the first to wake takes `Instance`,
// keeps its scene object across scene loads, learns the store channel from
// the host and, once set up, switches the engine's log off. A manager that a
// later scene brings removes itself. It offers every ad operation that
// buttons, the trigger components and the two rewarded-ad dialogs below its
// object use, applies the store channels' rules for native ads and
// interstitials, and receives the host's answer to a rewarded request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/kernel/reflect.h"
#include "core/kernel/ref.h"

namespace core {
class UIText;
}

class AdEmpty : public core::Component {
public:
    // The store channel the host reports.
    enum class platformName : std::int32_t { VIVO = 0, MI = 1, OPPO = 2 };

    static void describe(core::TypeBuilder<AdEmpty>& t);

    // The manager in charge; cleared when its component goes, so it never dangles.
    static inline AdEmpty* Instance = nullptr;
    // The pending reward action; run once by a successful answer.
    std::function<void()> onReward;
    // Editor-set panels that no operation reads.
    core::ObjectRef Loading1;
    core::ObjectRef Loading2;

    AdEmpty() = default;
    ~AdEmpty() override;

    // Forgets the manager in charge and the channel, as at the start of a run.
    static void resetInstanceForTests();

    void ADShowKaiPing();
    void ADShowBanner();
    void ADShowReward(const std::string& award);
    void ADShowNative(bool apply);
    void ADShowNative_IntervalTime();
    void ADShowNative_IntervalNumber();
    void ADShowChaPing();
    void ADShowQuit();
    void ADShowMoreExciting();
    void ADShowMobileType();
    void YinSiZhengCe();
    void Btn_EnableShowBanner();
    void Btn_DisableShowBanner();
    void Btn_CloseNativeAd();
    // Shows `LoadingPanle` at once and hides it 2 seconds of real time later.
    void Input(core::ObjectRef LoadingPanle);
    platformName CurrentPlatform() const { return platform; }
    void Init();
    void SetAdTagToTrue();

    // The same host calls without any channel rule.
    static void ADShowKaiPing_Static(core::Engine& engine);
    static void ADShowBanner_Static(core::Engine& engine);
    static void ADShowNative_Static(core::Engine& engine);
    static void ADShowNative_IntervalTime_Static(core::Engine& engine);
    static void ADShowNative_IntervalNumber_Static(core::Engine& engine);
    static void ADShowChaPing_Static(core::Engine& engine);
    static void ADShowQuit_Static(core::Engine& engine);
    static void ADShowMoreExciting_Static(core::Engine& engine);
    static void ADShowMobileType_Static(core::Engine& engine);
    static void YinSiZhengCe_Static(core::Engine& engine);

    // The dialogs below the scene object of `Instance`, looked up and wired on
    // first use; null when there is no manager or no such object.
    core::SceneObject* LoopDialog();
    core::SceneObject* RewardDialog();
    // The caption of the reward dialog, looked up at each use.
    core::UIText* DialogText();

    // Rewarded offers, buttons and the host's answer act on the dialogs and the
    // pending action of `Instance`, whichever manager they are called on.
    void ShowRewardPanel(const std::string& dialog, std::function<void()> action);
    void ShowRewardPanel(const std::string& dialog);
    void Btn_Yes();
    void Btn_No();
    void Btn_YesLoop();
    void Btn_NoLoop();
    void ReceiveRewardFromAndroid(const std::string& rewardIndex);

    static constexpr const char* loopDialogPath = "CustomCanvas/Panel/LoopDialog";
    static constexpr const char* rewardDialogPath = "CustomCanvas/Panel/RewardDialog";
    static constexpr const char* rewardAward = "Reward";
    // A rewarded request the host took but never answers (its ad activity
    // closed without a word) would hold the game at time scale 0 for good.
    // The wait ends as a failed answer once the game has been back in the
    // foreground this many seconds of real time after losing it to the ad,
    // or, when it never lost the foreground, after the longer wait: longer
    // than any rewarded ad plays.
    static constexpr float rewardAnswerWaitAfterReturn = 5;
    static constexpr float rewardAnswerWaitInForeground = 90;

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onApplicationFocus(bool focused) override;

private:
    void ShowLoopDialog();

    void detectPlatform();
    // A rewarded request the host never took gets no answer from it; this one
    // stands in for it so that a game frozen for the ad plays on.
    void answerLostRequest();
    core::SceneObject* dialog(core::ObjectRef& cache, const char* path, void (AdEmpty::*yes)(), void (AdEmpty::*no)());
    core::Routine showLoadingPanel(core::ObjectRef panel);

    static inline platformName platform = platformName::VIVO;
    core::ObjectRef loopDialog;
    core::ObjectRef rewardDialog;
    bool AdTag = false;
    float delayShowTime = 300;
    float loopShowTime = 30;
    bool sceneHandlerAdded_ = false;
    // The rewarded request waiting for the host's answer, if any.
    bool awaitingReward_ = false;
    bool rewardLeftForeground_ = false;  // the game lost the foreground since the request
    float rewardForegroundSeconds_ = 0;  // real seconds in the foreground since the request or the return
};
