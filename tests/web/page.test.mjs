// The web build's page in headless chromium at a phone's size (390 × 844 CSS
// pixels, three device pixels to one, touch): it loads, a tap starts a game,
// a touch held and released leaps and the score rises, a switch the player
// set is still set after a reload, and a second tab plays without writing
// the store. Run by tools/web.sh test; screenshots and the time to the first
// drawn frame go to $PL_WEB_OUT.
//
//   PL_WEB_DIR   the built page (default ../../build-web/web)
//   PL_WEB_OUT   where screenshots and metrics.json go (default ../../build-web/page-test)
//   CHROMIUM     the browser (default: chromium on PATH)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFile, mkdir, writeFile } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(process.env.PL_WEB_DIR || path.join(here, "../../build-web/web"));
const outDir = path.resolve(process.env.PL_WEB_OUT || path.join(here, "../../build-web/page-test"));
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".png": "image/png" };

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {
      // next
    }
  }
  throw new Error("no chromium on PATH (apt-get install chromium, or set CHROMIUM)");
}

let server, base, browser;
const metrics = {};

before(async () => {
  await mkdir(outDir, { recursive: true });
  server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(webDir, name);
    if (!file.startsWith(webDir + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${server.address().port}/`;
  const root = process.getuid?.() === 0;
  browser = await chromium.launch({
    executablePath: findChromium(),
    // Chromium's own sandbox stays on, except as root, where it cannot start.
    chromiumSandbox: !root,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
  await writeFile(path.join(outDir, "metrics.json"), JSON.stringify(metrics, null, 2) + "\n");
});

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

async function open(context, problems) {
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    if (m.type() === "error" && !/favicon/.test(m.text())) problems.push(`console error: ${m.text()}`);
  });
  const started = Date.now();
  await page.goto(base + "index.html");
  await page.waitForFunction(() => window.Module?.pillarleapState?.().frames >= 1, null, { timeout: 60000 });
  return { page, firstFrameMs: Date.now() - started };
}

const state = (page) => page.evaluate(() => Module.pillarleapState());
const where = async (page, object) => {
  const at = await page.evaluate((p) => Module.pillarleapWhere(p), object);
  assert.ok(at, `${object} is not shown`);
  return at;
};
async function tap(page, object) {
  const at = await where(page, object);
  await page.touchscreen.tap(at.x, at.y);
}
async function waitForScene(page, name) {
  await page.waitForFunction((n) => Module.pillarleapState().scene === n, name, { timeout: 20000 });
}
// A real touch held for `ms` milliseconds, then lifted.
async function hold(page, cdp, x, y, ms) {
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
  await page.waitForTimeout(ms);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

test("a touch plays the game on a phone-sized page, and the store outlives a reload", async () => {
  const problems = [];
  const context = await browser.newContext(phone);
  const { page, firstFrameMs } = await open(context, problems);
  metrics.firstFrameMs = firstFrameMs;
  await waitForScene(page, "MainMenu");
  assert.equal(await page.evaluate(() => Module.pillarleapOwnsStore()), true);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
  });
  // The whole viewport, in the device's own pixels.
  assert.deepEqual(canvas, { width: 1170, height: 2532, cssWidth: 390, cssHeight: 844 });
  await page.waitForTimeout(500);
  await page.screenshot({ path: path.join(outDir, "menu.png") });

  // The sound switch: stored at once, and still off after the reload below.
  const soundBefore = await page.evaluate(() => Module.pillarleapStored("SoundVolume", true));
  assert.equal(soundBefore, 1);
  await tap(page, "MenuCanvas/BottomBar/ButtonSound");
  await page.waitForFunction(() => Module.pillarleapStored("SoundVolume", true) === 0, null, { timeout: 5000 });
  // The game's sound runs once the page has been touched. (Headless chromium
  // lets sound start without a touch too, so this cannot show that the touch
  // is what started it.)
  const sound = await page.evaluate(() => Module.pillarleapSound());
  assert.ok(sound.length >= 1 && sound.every((s) => s === "running"), JSON.stringify(sound));

  await tap(page, "MenuCanvas/Center/ButtonPlay");
  await waitForScene(page, "Game");
  // Every run starts paused: the pause panel's play button starts it.
  await page.waitForTimeout(300);
  await tap(page, "PauseCanvas/Panel/ButtonPlay");
  await page.waitForTimeout(400);
  const cdp = await context.newCDPSession(page);
  const jump = await where(page, "GameCanvas/JumpControl");
  assert.equal((await state(page)).score, 0);
  let score = 0;
  let shot = false;
  const shown = (object) => page.evaluate((p) => Module.pillarleapWhere(p) !== null, object);
  // Charged for about half a second and released, the character leaps onto
  // the next pillar; a leap that falls short or long ends the run, and the
  // game over screen's restart button starts another (paused again).
  for (const ms of [560, 500, 640, 720, 460, 600]) {
    if (await shown("GameOverCanvas/ButtonRestart")) {
      await tap(page, "GameOverCanvas/ButtonRestart");
      await page.waitForFunction(() => Module.pillarleapWhere("PauseCanvas/Panel/ButtonPlay") !== null, null, { timeout: 10000 });
      await tap(page, "PauseCanvas/Panel/ButtonPlay");
      await page.waitForTimeout(400);
    }
    await hold(page, cdp, jump.x, jump.y, ms);
    if (!shot) {
      await page.waitForTimeout(250);
      await page.screenshot({ path: path.join(outDir, "leap.png") });
      shot = true;
    }
    await page.waitForTimeout(2500);
    score = (await state(page)).score ?? 0;
    if (score > 0) break;
  }
  assert.ok(score > 0, `the score did not rise (${JSON.stringify(await state(page))})`);
  await page.screenshot({ path: path.join(outDir, "game.png") });

  await page.waitForFunction(() => Module.pillarleapSaved(), null, { timeout: 10000 });
  await page.reload();
  await page.waitForFunction(() => window.Module?.pillarleapState?.().frames >= 1, null, { timeout: 60000 });
  await waitForScene(page, "MainMenu");
  assert.equal(await page.evaluate(() => Module.pillarleapStored("SoundVolume", true)), 0);
  await page.waitForTimeout(500);
  await page.screenshot({ path: path.join(outDir, "menu-after-reload.png") });

  // A second tab on the same store reads it and writes nothing.
  const second = await open(context, problems);
  assert.equal(await second.page.evaluate(() => Module.pillarleapOwnsStore()), false);
  assert.equal(await second.page.evaluate(() => Module.pillarleapStored("SoundVolume", true)), 0);
  assert.match(await second.page.textContent("#notice"), /another tab/);
  await second.page.screenshot({ path: path.join(outDir, "second-tab.png") });
  await context.close();
  assert.deepEqual(problems, []);
});

const canvasSize = (page) =>
  page.evaluate(() => {
    const c = document.getElementById("canvas");
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });

test("turned sideways and back, the game fills the screen again and lays itself out anew", async () => {
  const context = await browser.newContext(phone);
  const problems = [];
  const { page } = await open(context, problems);
  await waitForScene(page, "MainMenu");
  const upright = await where(page, "MenuCanvas/Center/ButtonPlay");
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction(() => document.getElementById("canvas").width === 2532, null, { timeout: 5000 });
  assert.deepEqual(await canvasSize(page), [2532, 1170, 844, 390]);
  await page.waitForTimeout(300);
  const sideways = await where(page, "MenuCanvas/Center/ButtonPlay");
  assert.ok(Math.abs(sideways.x - 422) < 2 && sideways.y < upright.y, JSON.stringify({ upright, sideways }));
  await page.screenshot({ path: path.join(outDir, "menu-landscape.png") });
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(() => document.getElementById("canvas").width === 1170, null, { timeout: 5000 });
  assert.deepEqual(await canvasSize(page), [1170, 2532, 390, 844]);
  await context.close();
  assert.deepEqual(problems, []);
});

test("a window wider than 21:9 shows the game at 21:9, centred", async () => {
  const context = await browser.newContext({ viewport: { width: 1600, height: 500 } });
  const problems = [];
  const { page } = await open(context, problems);
  await waitForScene(page, "MainMenu");
  const [width, height, cssWidth, cssHeight] = await canvasSize(page);
  assert.equal(cssHeight, 500);
  assert.ok(Math.abs(cssWidth - (500 * 21) / 9) <= 1, `${cssWidth}x${cssHeight}`);
  assert.ok(Math.abs(width / height - 21 / 9) < 0.01, `${width}x${height}`);
  await context.close();
  assert.deepEqual(problems, []);
});

test("without WebGL the page says so instead of a blank screen", async () => {
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : original.call(this, kind, ...rest);
    };
  });
  const page = await context.newPage();
  await page.goto(base + "index.html");
  await page.waitForSelector("#problem", { state: "visible" });
  assert.match(await page.textContent("#problem-text"), /WebGL/);
  await context.close();
});

test("without WebAssembly the page says so", async () => {
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    delete window.WebAssembly;
  });
  const page = await context.newPage();
  await page.goto(base + "index.html");
  await page.waitForSelector("#problem", { state: "visible" });
  assert.match(await page.textContent("#problem-text"), /WebAssembly/);
  await context.close();
});
