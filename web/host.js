// The host of the game in a web page: what the host activity is on Android.
//
// The game calls void operations by name (core::WebHostBridge → call(method,
// argument)) and reads one static string ("platformName"); the host answers a
// rewarded-ad request with exactly one named message, "ReceiveRewardFromAndroid"
// to the scene object "AdManager": "Reward" when the reward was earned, a text
// with "fail" otherwise. The same operations and answers as the Android host.
//
// A web page has no ad network of its own. Where an ad would show, the host
// writes one log line and calls the page's hook, if it has one:
//
//   window.pillarleapAds = {
//     show(kind, argument) { ... }   // kind: the operation's name ("ADShowBanner", ...)
//     reward(argument) { return Promise<boolean> }   // true: the reward was earned
//   };
//
// Without a hook a rewarded request answers "fail" (no ad was watched). The
// privacy policy ("YinSiZhengCe") opens the page's own privacy.html over the
// game. Any other method name is not an operation: the call fails, as a
// missing Java method does on Android.
"use strict";

(function () {
  const adOperations = [
    "ADShowKaiPing", "ADShowBanner", "ADShowNative", "ADShowNative_IntervalTime", "ADShowNative_IntervalNumber",
    "ADShowChaPing", "ADShowQuit", "MoreExciting", "ADShowMobileType", "EnableShowBanner", "DisableShowBanner",
    "DestroyNativeAd",
  ];
  const answerTo = "AdManager";

  // `post(object, method, argument)` delivers an answer to the game;
  // `openPrivacy()` shows the privacy page; `log(line)` writes a log line.
  function createHost({ post, openPrivacy, log = (line) => console.info(line), platformName = null, ads = () => window.pillarleapAds }) {
    const hook = () => ads() || null;

    function showAd(kind, argument) {
      log(`[host] ${kind}${argument === null ? "" : `(${JSON.stringify(argument)})`}: no ad network on this page` +
          (hook() && typeof hook().show === "function" ? "; handed to window.pillarleapAds.show" : ""));
      const h = hook();
      if (h && typeof h.show === "function") {
        try {
          h.show(kind, argument);
        } catch (e) {
          log(`[host] window.pillarleapAds.show(${kind}) threw: ${e}`);
        }
      }
    }

    // Exactly one answer, in a later frame, whatever the hook does.
    function reward(argument) {
      const h = hook();
      let answered = false;
      const answer = (text) => {
        if (answered) return;
        answered = true;
        log(`[host] ADShowReward answered ${JSON.stringify(text)}`);
        post(answerTo, "ReceiveRewardFromAndroid", text);
      };
      if (!h || typeof h.reward !== "function") {
        log(`[host] ADShowReward(${JSON.stringify(argument)}): no ad network on this page; answering "fail"`);
        setTimeout(() => answer("fail"), 0);
        return;
      }
      log(`[host] ADShowReward(${JSON.stringify(argument)}): handed to window.pillarleapAds.reward`);
      let pending;
      try {
        pending = Promise.resolve(h.reward(argument));
      } catch (e) {
        pending = Promise.reject(e);
      }
      pending.then((earned) => answer(earned === true ? argument : "fail"), () => answer("fail"));
    }

    return {
      call(method, argument) {
        if (method === "ADShowReward") {
          if (argument === null) return false;  // Android's method takes one string
          reward(argument);
          return true;
        }
        if (argument !== null) return false;  // the other operations take none
        if (method === "YinSiZhengCe") {
          log("[host] YinSiZhengCe: privacy policy");
          openPrivacy();
          return true;
        }
        if (adOperations.includes(method)) {
          showAd(method, null);
          return true;
        }
        log(`[host] no operation ${JSON.stringify(method)}`);
        return false;
      },
      staticString(field) {
        return field === "platformName" && typeof platformName === "string" ? platformName : null;
      },
    };
  }

  window.PillarleapHost = { createHost, adOperations };
})();
