// web/host.js, the page's host, on its own: the Android host's operations
// and answers, the ad hook, the privacy page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";
import path from "node:path";
import { fileURLToPath } from "node:url";

const source = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../web/host.js"), "utf8");

// A host as the page makes it, with what it sent, opened and logged recorded.
function makeHost({ ads, platformName } = {}) {
  const window = { pillarleapAds: ads };
  const context = vm.createContext({ window, console, setTimeout, Promise });
  vm.runInContext(source, context);
  const sent = [], logged = [];
  let privacyOpened = 0;
  const host = window.PillarleapHost.createHost({
    post: (object, method, argument) => sent.push([object, method, argument]),
    openPrivacy: () => ++privacyOpened,
    log: (line) => logged.push(line),
    platformName,
  });
  return { host, sent, logged, privacy: () => privacyOpened };
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

// The Android host activity's void methods without an argument, but the privacy policy.
const androidAdMethods = [
  "ADShowKaiPing", "ADShowBanner", "ADShowNative", "ADShowNative_IntervalTime", "ADShowNative_IntervalNumber",
  "ADShowChaPing", "ADShowQuit", "MoreExciting", "ADShowMobileType", "EnableShowBanner", "DisableShowBanner",
  "DestroyNativeAd",
];

test("every ad operation of the Android host is answered with a log line and the page's hook", () => {
  const shown = [];
  const { host, logged } = makeHost({ ads: { show: (kind, argument) => shown.push([kind, argument]) } });
  for (const op of androidAdMethods) assert.equal(host.call(op, null), true, op);
  assert.deepEqual(shown.map(([kind, argument]) => `${kind}:${argument}`), androidAdMethods.map((m) => `${m}:null`));
  const operations = androidAdMethods;
  assert.equal(logged.length, operations.length);
  assert.match(logged[0], /\[host\] ADShowKaiPing: no ad network on this page; handed to window\.pillarleapAds\.show/);
});

test("a hook that throws costs only a log line", () => {
  const { host, logged } = makeHost({ ads: { show: () => { throw new Error("boom"); } } });
  assert.equal(host.call("ADShowBanner", null), true);
  assert.ok(logged.some((line) => /threw: Error: boom/.test(line)));
});

test("a rewarded request is answered exactly once, later, to the ad manager", async () => {
  const cases = [
    ["no hook", undefined, "fail"],
    ["earned", { reward: () => Promise.resolve(true) }, "Reward"],
    ["not earned", { reward: () => Promise.resolve(false) }, "fail"],
    ["rejected", { reward: () => Promise.reject(new Error("closed")) }, "fail"],
    ["threw", { reward: () => { throw new Error("no fill"); } }, "fail"],
    ["not a promise", { reward: () => true }, "Reward"],
  ];
  for (const [name, ads, answer] of cases) {
    const { host, sent } = makeHost({ ads });
    assert.equal(host.call("ADShowReward", "Reward"), true, name);
    assert.deepEqual(sent, [], `${name}: answered during the call`);
    await settle();
    assert.deepEqual(sent, [["AdManager", "ReceiveRewardFromAndroid", answer]], name);
  }
});

test("calls that no Android method matches fail", () => {
  const { host, sent } = makeHost();
  assert.equal(host.call("ADShowReward", null), false, "ADShowReward takes a string");
  assert.equal(host.call("ADShowBanner", "x"), false, "ADShowBanner takes none");
  assert.equal(host.call("noSuchMethod", null), false);
  assert.equal(host.call("LoadScene", "Game"), false);
  assert.deepEqual(sent, []);
});

test("the privacy policy opens the page's privacy page", () => {
  const { host, privacy } = makeHost();
  assert.equal(host.call("YinSiZhengCe", null), true);
  assert.equal(privacy(), 1);
});

test("platformName is the page's, and no other field exists", () => {
  assert.equal(makeHost().host.staticString("platformName"), null);
  assert.equal(makeHost({ platformName: "OPPO" }).host.staticString("platformName"), "OPPO");
  assert.equal(makeHost({ platformName: "OPPO" }).host.staticString("currentActivity"), null);
});
