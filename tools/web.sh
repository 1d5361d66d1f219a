#!/usr/bin/env bash
# The game for the web: WebAssembly built with Debian's emscripten, on
# libraries compiled from Debian's own source packages (no download beyond
# Debian's archive: emcc works from the prebuilt libraries of its own cache,
# while its -sUSE_SDL=2 ports would download).
#
#   bash tools/web.sh            dependencies, then the page and the Node build
#   bash tools/web.sh deps       only the dependencies
#   bash tools/web.sh test       build, then the seed table against the native
#                                build and the page's test in headless chromium
#   bash tools/web.sh serve [PORT]  build, then serve the page on 127.0.0.1
#
# Outputs, in $WEB_BUILD_DIR (build-web/):
#   web/index.html, pillarleap.js, pillarleap.wasm, pillarleap.data   the page
#   app/pillarleap.js + .wasm   the same game for Node (the command line of the
#                               native executable, the host's files as its own)
# The dependencies are kept in $PL_WEB_DEPS_DIR (build-web-deps/): a library is
# built again only when its source version, emcc or its options change.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
source tools/debian_apt.sh

mode="${1:-build}"
case "$mode" in build | deps | test | serve) ;; *)
  echo "web.sh: unknown mode '$mode' (build, deps, test or serve)" >&2
  exit 2
  ;;
esac

command -v emcc >/dev/null || { echo "web.sh: no emcc (tools/setup.sh --web installs Debian's emscripten)" >&2; exit 1; }
deps="${PL_WEB_DEPS_DIR:-$root/build-web-deps}"
mkdir -p "$deps"
deps="$(cd "$deps" && pwd)"
prefix="$deps/prefix"
jobs="${WEB_JOBS:-$(nproc)}"
emversion="$(emcc --version | head -n 1)"
# Debian's Node modules (emscripten's acorn and friends) are found through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# One build of the dependencies at a time in one folder.
exec 9>"$deps/web.lock"
flock 9

# The same options for every library and for the game: exceptions the
# WebAssembly way (faster and smaller than emulating them in JavaScript), no
# fused multiply-add (as the native build: a seed plays the same run), -O2.
common_flags="-O2 -fwasm-exceptions -ffp-contract=off"

# Fetches and unpacks Debian's source package $1 into $deps/src/$1, once.
fetch_source() {
  local name="$1" dir="$deps/src/$1"
  if [ ! -f "$dir/.pl-unpacked" ]; then
    if [ -z "${DEBIAN_APT_DIR:-}" ]; then
      debian_apt_init "$deps/apt-source" "$(dpkg --print-architecture)"
      debian_apt_update
    fi
    local download="$deps/src/download-$name"
    rm -rf "$download" "$dir"
    debian_apt_download_dir "$download"
    echo "== Fetching Debian's source package $name"
    if ! (cd "$download" && debian_apt -qq source --download-only "$name" >/dev/null); then
      echo "web.sh: could not fetch the source package $name from the Debian bookworm suites" >&2
      exit 1
    fi
    local dsc
    dsc="$(ls "$download"/*.dsc | head -n 1)"
    if ! (cd "$download" && dpkg-source -x "$dsc" "$dir" >"$download/dpkg-source.log" 2>&1); then
      cat "$download/dpkg-source.log" >&2
      echo "web.sh: could not unpack $dsc" >&2
      exit 1
    fi
    basename "$dsc" .dsc >"$dir/.pl-unpacked"
    rm -rf "$download"
  fi
}
source_of() {
  echo "$deps/src/$1"
}

# True (and quiet) when library $1 is already built from the same source with
# the same emcc and options ($2).
built() {
  [ "$(cat "$prefix/.built-$1" 2>/dev/null)" = "$2" ]
}
mark_built() {
  echo "$2" >"$prefix/.built-$1"
}

# A CMake project $1 (name) in source folder $2 with options "${@:3}".
cmake_dep() {
  local name="$1" src="$2"
  shift 2
  local wanted
  wanted="$(cat "$src/.pl-unpacked"); $emversion; $common_flags; $*"
  built "$name" "$wanted" && return 0
  echo "== Building $name for the web"
  local build="$deps/build/$name"
  rm -rf "$build"
  emcmake cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$common_flags" -DCMAKE_CXX_FLAGS_RELEASE="$common_flags" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build/$name.log" 2>&1 ||
    { tail -n 40 "$deps/build/$name.log" >&2; echo "web.sh: $name: configure failed (log: $deps/build/$name.log)" >&2; exit 1; }
  { cmake --build "$build" -j"$jobs" && cmake --install "$build"; } >>"$deps/build/$name.log" 2>&1 ||
    { tail -n 40 "$deps/build/$name.log" >&2; echo "web.sh: $name: build failed (log: $deps/build/$name.log)" >&2; exit 1; }
  rm -rf "$build"
  mark_built "$name" "$wanted"
}

build_deps() {
  mkdir -p "$prefix" "$deps/build" "$deps/src"
  local name
  for name in zlib libpng1.6 freetype libsdl2 libsdl2-ttf libsdl2-image libzip fmtlib nlohmann-json3 cli11 sqlite3; do
    fetch_source "$name"
  done

  # zlib with its own configure: its CMake build names the static library
  # differently on emscripten and installs a shared one beside it.
  local zsrc
  zsrc="$(source_of zlib)"
  local zwanted
  zwanted="$(cat "$zsrc/.pl-unpacked"); $emversion; $common_flags"
  if ! built zlib "$zwanted"; then
    echo "== Building zlib for the web"
    rm -rf "$deps/build/zlib" && cp -a "$zsrc" "$deps/build/zlib"
    (cd "$deps/build/zlib" && CFLAGS="$common_flags" emconfigure ./configure --static --prefix="$prefix" &&
      emmake make -j"$jobs" libz.a && emmake make install) >"$deps/build/zlib.log" 2>&1 ||
      { tail -n 40 "$deps/build/zlib.log" >&2; echo "web.sh: zlib: build failed" >&2; exit 1; }
    rm -rf "$deps/build/zlib"
    mark_built zlib "$zwanted"
  fi
  local zlib_args=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")

  cmake_dep libpng "$(source_of libpng1.6)" "${zlib_args[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -Dld-version-script=OFF
  # FreeType's gzip reader on the one zlib (its own copy would clash with it).
  cmake_dep freetype "$(source_of freetype)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON "${zlib_args[@]}"
  # SDL's emscripten backends (video on a canvas with WebGL, audio through
  # Web Audio, touch and pointer events); no threads, as the page has none.
  cmake_dep sdl2 "$(source_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    -DSDL_THREADS=OFF
  cmake_dep sdl2_ttf "$(source_of libsdl2-ttf)" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_INSTALL=ON
  cmake_dep sdl2_image "$(source_of libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_QOI=OFF \
    -DSDL2IMAGE_INSTALL=ON "${zlib_args[@]}" -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a"
  # libzip linked into the game (the desktop opens it at run time); its type
  # sizes are those of wasm32, given since its checks cannot run a test program.
  cmake_dep libzip "$(source_of libzip)" "${zlib_args[@]}" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DHAVE_INT8_T_LIBZIP=1 -DINT8_T_LIBZIP=1 -DHAVE_UINT8_T_LIBZIP=1 -DUINT8_T_LIBZIP=1 \
    -DHAVE_INT16_T_LIBZIP=1 -DINT16_T_LIBZIP=2 -DHAVE_UINT16_T_LIBZIP=1 -DUINT16_T_LIBZIP=2 \
    -DHAVE_INT32_T_LIBZIP=1 -DINT32_T_LIBZIP=4 -DHAVE_UINT32_T_LIBZIP=1 -DUINT32_T_LIBZIP=4 \
    -DHAVE_INT64_T_LIBZIP=1 -DINT64_T_LIBZIP=8 -DHAVE_UINT64_T_LIBZIP=1 -DUINT64_T_LIBZIP=8 \
    -DHAVE_SHORT_LIBZIP=1 -DSHORT_LIBZIP=2 -DHAVE_INT_LIBZIP=1 -DINT_LIBZIP=4 -DHAVE_LONG_LIBZIP=1 -DLONG_LIBZIP=4 \
    -DHAVE_LONG_LONG_LIBZIP=1 -DLONG_LONG_LIBZIP=8 -DHAVE_SIZEOF_OFF_T=1 -DSIZEOF_OFF_T=8 \
    -DHAVE_SIZEOF_SIZE_T=1 -DSIZEOF_SIZE_T=4
  cmake_dep fmt "$(source_of fmtlib)" -DFMT_TEST=OFF -DFMT_DOC=OFF
  cmake_dep nlohmann_json "$(source_of nlohmann-json3)" -DJSON_BuildTests=OFF
  cmake_dep cli11 "$(source_of cli11)" -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF
  # Box2D: the source tools/box2d.sh fetched and patched for the native build.
  local native_deps="${PL_DEPS_DIR:-$root/build-deps}" box2d_src="" d
  [ -f "$native_deps"/box2d-*/pl-build.txt ] 2>/dev/null || bash tools/box2d.sh
  for d in "$native_deps"/src/box2d-*-pl; do [ -f "$d/.pl-unpacked" ] && box2d_src="$d"; done
  [ -n "$box2d_src" ] || { echo "web.sh: no Box2D source in $native_deps/src (tools/box2d.sh fetches it)" >&2; exit 1; }
  cmake_dep box2d "$box2d_src" -DBOX2D_BUILD_DOCS=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF
  build_sqlite
}

# SQLite from Debian's source tree: its amalgamation (sqlite3.c) made by its
# own configure and make with the machine's compiler and tclsh, then compiled
# for the web as a static library: no threads, no extension loading.
build_sqlite() {
  local src
  src="$(source_of sqlite3)"
  local flags="$common_flags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION"
  local wanted
  wanted="$(cat "$src/.pl-unpacked"); $emversion; $flags"
  built sqlite3 "$wanted" && return 0
  echo "== Building SQLite for the web"
  local build="$deps/build/sqlite3"
  rm -rf "$build" && mkdir -p "$build"
  (cd "$build" && "$src/configure" --disable-tcl --disable-readline >/dev/null && make sqlite3.c >/dev/null &&
    emcc $flags -c sqlite3.c -o sqlite3.o && emar rcs libsqlite3.a sqlite3.o &&
    mkdir -p "$prefix/lib" "$prefix/include" && cp libsqlite3.a "$prefix/lib/" && cp sqlite3.h "$src/src/sqlite3ext.h" "$prefix/include/") \
    >"$deps/build/sqlite3.log" 2>&1 ||
    { tail -n 40 "$deps/build/sqlite3.log" >&2; echo "web.sh: sqlite3: build failed" >&2; exit 1; }
  rm -rf "$build"
  mark_built sqlite3 "$wanted"
}

build_deps
[ "$mode" = deps ] && exit 0

# The game: one configuration, two links of the same objects (app/CMakeLists.txt).
build_dir="${WEB_BUILD_DIR:-$root/build-web}"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
mkdir -p "$build_dir"
emcmake cmake -S "$root" -B "$build_dir" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$common_flags" -DCMAKE_CXX_FLAGS_RELEASE="$common_flags" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DPL_BOX2D_PREFIX="$prefix" \
  -DPL_BUILD_TESTS=OFF -DPL_BUILD_BENCH=OFF >"$build_dir/configure.log" 2>&1 ||
  { tail -n 40 "$build_dir/configure.log" >&2; echo "web.sh: configure failed (log: $build_dir/configure.log)" >&2; exit 1; }
cmake --build "$build_dir" -j"$jobs"

# What a player downloads: each file raw and gzipped (as a server sends it
# compressed), and the total.
sizes() {
  local f raw gz total_raw=0 total_gz=0
  echo "== Page sizes (bytes, raw and gzip -9)"
  for f in index.html page.js host.js pillarleap.js pillarleap.wasm pillarleap.data; do
    raw=$(stat -c %s "$build_dir/web/$f")
    gz=$(gzip -9c "$build_dir/web/$f" | wc -c)
    total_raw=$((total_raw + raw))
    total_gz=$((total_gz + gz))
    printf '%-16s %9d %9d\n' "$f" "$raw" "$gz"
  done
  printf '%-16s %9d %9d\n' total "$total_raw" "$total_gz"
}

# Node runs the WebAssembly build: Debian's node 18+ has a fetch that takes
# the .wasm path for an address, so emscripten's loader is given the file
# reader instead.
node_game() {
  node --no-experimental-fetch "$build_dir/app/pillarleap.js" "$@"
}

if [ "$mode" = test ]; then
  # The seed table: the headless autoplay summary (wall time aside) of the
  # native build and of the WebAssembly build under Node, seed for seed; then
  # runs recorded by the native build replayed by the WebAssembly one.
  native_build="${BUILD_DIR:-build}"
  if [ ! -f "$native_build/CMakeCache.txt" ]; then
    cmake -S . -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  fi
  cmake --build "$native_build" -j"$jobs" --target pillarleap >/dev/null
  native_exe="$native_build/app/pillarleap"
  read -r -a seeds <<<"${WEB_SEEDS:-$(seq -s ' ' 1 20) 42}"
  seconds="${WEB_SEED_SECONDS:-600}"
  table="$build_dir/seeds"
  rm -rf "$table" && mkdir -p "$table"
  echo "== Seed table: seeds ${seeds[*]}; $seconds game seconds, native and WebAssembly (Node)"
  source tools/seed_table.sh
  export -f node_game
  export build_dir
  for seed in "${seeds[@]}"; do
    printf 'native %s %s --headless --autoplay --seconds %s --seed %s\n' "$seed" "$native_exe" "$seconds" "$seed"
    printf 'wasm %s node_game --headless --autoplay --seconds %s --seed %s\n' "$seed" "$seconds" "$seed"
  done | seed_table_run web.sh "$table" "$jobs"
  # Replays: a run the native build recorded (a weaker bot, so it dies,
  # continues and restarts) played back by the WebAssembly build.
  replays=(1 2 3)
  for seed in "${replays[@]}"; do
    printf 'record r%s %s --headless --autoplay --bot-skill 0.6 --seconds 300 --seed %s --record %s/r%s.rec\n' \
      "$seed" "$native_exe" "$seed" "$table" "$seed"
  done | seed_table_run web.sh "$table" "$jobs"
  for seed in "${replays[@]}"; do
    printf 'replay r%s node_game --headless --replay %s/r%s.rec\n' "$seed" "$table" "$seed"
  done | seed_table_run web.sh "$table" "$jobs"
  status=0
  for seed in "${seeds[@]}"; do
    seed_table_same "seed $seed" "$table/$seed.native.out" "$table/$seed.wasm.out" native wasm || status=1
  done
  for seed in "${replays[@]}"; do
    seed_table_same "replay of seed $seed" "$table/r$seed.record.out" "$table/r$seed.replay.out" native wasm || status=1
  done
  if [ "$status" -ne 0 ]; then
    echo "web.sh: the same seed plays out differently in the WebAssembly build" >&2
    exit 1
  fi
  echo "web: ${#seeds[@]} seeds and ${#replays[@]} replays the same as native"

  # The page's host on its own (tests/web/host.test.mjs), then the page in
  # headless chromium (tests/web/page.test.mjs), with the npm
  # packages its lockfile pins.
  echo "== The page in headless chromium at a phone's size"
  command -v chromium >/dev/null || { echo "web.sh: no chromium (tools/setup.sh --web installs it)" >&2; exit 1; }
  # npm trusts the system's certificate store as well as Node's own list, so
  # that a certificate authority the machine adds (a proxy's, say) counts.
  system_cas=/etc/ssl/certs/ca-certificates.crt
  (cd tests/web && { [ -d node_modules/playwright-core ] ||
    { if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r "$system_cas" ]; then export NODE_EXTRA_CA_CERTS="$system_cas"; fi
      npm ci --no-audit --no-fund --loglevel=error; }; })
  PL_WEB_DIR="$build_dir/web" PL_WEB_OUT="$build_dir/page-test" node --test tests/web/host.test.mjs tests/web/page.test.mjs
  sizes
fi

if [ "$mode" = serve ]; then
  port="${2:-8080}"
  echo "== The page at http://127.0.0.1:$port/ (Ctrl-C ends it)"
  cd "$build_dir/web" && exec python3 -m http.server "$port" --bind 127.0.0.1
fi
