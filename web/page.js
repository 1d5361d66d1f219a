// The page around the game: checks what the browser offers, shows the
// loading progress, keeps the store in IndexedDB, makes sure two tabs never
// write one store, starts sound on the first touch and starts the game.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const bar = document.querySelector("#bar > div");
  const status = document.getElementById("status");
  const notice = document.getElementById("notice");
  const privacy = document.getElementById("privacy");
  const storeDir = "/store";
  const storeFile = storeDir + "/prefs.sqlite3";
  const storeLock = "pillarleap-store";

  function showProblem(text) {
    loading.style.display = "none";
    canvas.style.display = "none";
    document.getElementById("problem-text").textContent = text;
    document.getElementById("problem").style.display = "flex";
    console.error("[page] " + text);
  }

  function showNotice(text) {
    notice.textContent = text;
    notice.style.display = "block";
    console.warn("[page] " + text);
  }

  // What the game cannot do without: WebAssembly, and WebGL for its drawing.
  function missingFeature() {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function")
      return "这个浏览器不支持 WebAssembly，无法运行游戏。This browser has no WebAssembly, which the game needs: " +
        "please open it in a current Chrome, Firefox, Safari or Edge.";
    const probe = document.createElement("canvas");
    let gl = null;
    try {
      gl = probe.getContext("webgl2") || probe.getContext("webgl");
    } catch (e) {
      gl = null;
    }
    if (!gl)
      return "这个浏览器没有启用 WebGL，无法显示游戏。WebGL is missing or switched off in this browser, and the game " +
        "draws with it: switch on hardware acceleration, or open the game in another browser.";
    return null;
  }

  // Browsers start sound only after the player touches the page: every sound
  // context the game makes is resumed on the first touch, click or key.
  const audioContexts = [];
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    const Recorded = class extends NativeAudioContext {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
      }
    };
    window.AudioContext = Recorded;
    if (window.webkitAudioContext) window.webkitAudioContext = Recorded;
  }
  function startSound() {
    for (const context of audioContexts) if (context.state === "suspended") context.resume().catch(() => {});
  }
  for (const type of ["touchend", "pointerup", "mousedown", "keydown"])
    window.addEventListener(type, startSound, { capture: true, passive: true });

  // The privacy page over the game; the game goes on beneath.
  function openPrivacy() {
    const frame = privacy.querySelector("iframe");
    frame.src = "privacy.html";
    privacy.style.display = "flex";
  }
  privacy.querySelector("button").addEventListener("click", () => {
    privacy.style.display = "none";
    canvas.focus();
  });

  // The one tab that owns the store holds this lock while it is open: a second
  // tab reads the saved values and plays without saving, as a second copy of
  // the game on a desktop does.
  function takeStoreLock() {
    if (!navigator.locks || typeof navigator.locks.request !== "function") {
      console.warn("[page] no Web Locks in this browser: this tab saves without checking for other tabs");
      return Promise.resolve(true);
    }
    return new Promise((resolve) => {
      navigator.locks
        .request(storeLock, { ifAvailable: true }, (lock) => {
          resolve(lock !== null);
          // Held until the tab closes.
          return lock ? new Promise(() => {}) : undefined;
        })
        .catch(() => resolve(false));
    });
  }

  const problem = missingFeature();
  if (problem) {
    showProblem(problem);
    return;
  }

  let ownsStore = false;
  let saving = false;
  let lastSaved = "";
  // What the store's files look like now (names, sizes and times), to save
  // only when a write changed them.
  function storeShape(FS) {
    try {
      return FS.readdir(storeDir)
        .filter((name) => name !== "." && name !== "..")
        .map((name) => {
          const st = FS.stat(storeDir + "/" + name);
          return `${name}:${st.size}:${st.mtime.getTime()}`;
        })
        .join(",");
    } catch (e) {
      return "";
    }
  }
  function save(done) {
    const FS = Module.FS;
    if (!ownsStore || saving || !FS) return done && done();
    const shape = storeShape(FS);
    if (shape === lastSaved) return done && done();
    saving = true;
    FS.syncfs(false, (error) => {
      saving = false;
      if (error) showNotice("无法保存进度 The game could not save to this browser's storage (" + error + "); it plays on.");
      else lastSaved = shape;
      if (done) done();
    });
  }

  const args = () => {
    const width = Math.max(270, Math.round(window.innerWidth));
    const height = Math.max(270, Math.round(window.innerHeight));
    return ["--data", "/data", "--prefs", storeFile, "--size", `${width}x${height}`];
  };

  let total = 0;
  const Module = {
    canvas,
    noInitialRun: true,
    arguments: [],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus(text) {
      // The file packager says "Downloading data... (loaded/total)".
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
      if (m) {
        total = Number(m[2]);
        const share = total > 0 ? Number(m[1]) / total : 0;
        bar.style.width = `${Math.round(share * 100)}%`;
        status.textContent = `正在加载 Loading… ${Math.round(share * 100)} %`;
      }
    },
    monitorRunDependencies() {},
    locateFile: (path) => path,
    preRun: [
      () => {
        const FS = Module.FS;
        FS.mkdir(storeDir);
        FS.mount(Module.IDBFS, {}, storeDir);
        Module.addRunDependency("store");
        Promise.all([
          takeStoreLock(),
          new Promise((resolve) => FS.syncfs(true, (error) => resolve(error || null))),
        ]).then(([owner, error]) => {
          ownsStore = owner && !error;
          if (error) showNotice("无法读取保存的进度 This browser's storage cannot be read (" + error + "): this visit is not saved.");
          else if (!owner) showNotice("游戏已在另一个标签页中打开，这里的进度不会保存。The game is open in another tab: this tab plays without saving.");
          lastSaved = storeShape(FS);
          Module.removeRunDependency("store");
        });
      },
    ],
    onRuntimeInitialized() {
      bar.style.width = "100%";
      Module.pillarleapHostPost = (object, method, argument) =>
        Module.ccall("pl_host_post", "number", ["string", "string", "string"], [object, method, argument]) === 1;
      Module.pillarleapHost = window.PillarleapHost.createHost({
        post: (object, method, argument) => Module.pillarleapHostPost(object, method, argument),
        openPrivacy,
      });
      Module.pillarleapState = () => JSON.parse(Module.ccall("pl_page_state", "string", [], []));
      Module.pillarleapWhere = (path) => JSON.parse(Module.ccall("pl_page_where", "string", ["string"], [path]));
      Module.pillarleapStored = (key, isFloat) => {
        const value = Module.ccall("pl_page_stored", "number", ["string", "number"], [key, isFloat ? 1 : 0]);
        return Number.isNaN(value) ? null : value;
      };
      // For the page's tests: whether this tab owns the store, whether every
      // write so far is in the browser's storage, the sound contexts' states.
      Module.pillarleapOwnsStore = () => ownsStore;
      Module.pillarleapSound = () => audioContexts.map((context) => context.state);
      Module.pillarleapSaved = () => ownsStore && !saving && storeShape(Module.FS) === lastSaved;
      loading.style.display = "none";
      canvas.focus();
      try {
        Module.callMain(args());
      } catch (e) {
        if (e !== "unwind" && !(e && e.name === "ExitStatus")) throw e;
      }
      setInterval(() => save(), 250);
    },
    onAbort(what) {
      showProblem("游戏无法启动 The game could not start: " + what + ". Reload the page to try again.");
    },
    onGameEnded() {
      save();
    },
  };
  window.Module = Module;
  // Whatever the last second wrote goes to storage before the tab goes away.
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") save();
  });
  window.addEventListener("pagehide", () => save());

  const script = document.createElement("script");
  script.src = "pillarleap.js";
  script.async = true;
  script.onerror = () => showProblem("游戏文件无法下载 The game's files could not be downloaded. Check the connection and reload.");
  document.body.appendChild(script);
})();
