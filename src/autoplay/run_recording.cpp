/*
 * Captures what a run starts from and hears, keeps it as text on disk, and checks and feeds it
 * back for a replay. startRecording takes the header and stored values before play, and
 * finishRecording adds the inputs once the frame count is known. On the way back, checkRecording
 * parses the text and compares it with the running engine, recordedStore rebuilds the stored
 * values, and applyRecorded carries out one input at a time. The file helpers report failure
 * through a message that names the path, and checkWritable and writeTextFile share the same way of
 * making a temporary file, so the early check exercises the step the later write begins with.
 */
#include "autoplay/run_recording.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/data/data_files.h"
#include "core/kernel/engine.h"
#include "core/input/data_fingerprint.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_system.h"
#include "core/util/quoted.h"
#include "progress/stored_keys.h"

namespace Pillarleap {

namespace {

// Selects the getter startRecording calls for a key, and so whether the recorded value is an int
// or a float.
enum class KeyType { Int, Float };

struct StoredKey {
    std::string_view key;
    KeyType type;
};

// The stored-keys table with each key's type; the best-score keys, one per
// scene, are added from the project's scene list.
constexpr StoredKey storedKeys[] = {
    {Keys::CurrentPlayer, KeyType::Int},   {Keys::Tokens, KeyType::Float},         {Keys::CharactersUnlocked, KeyType::Int},
    {Keys::TotalPowerups, KeyType::Int},   {Keys::LongestDistance, KeyType::Int},  {Keys::LongestStreak, KeyType::Int},
    {Keys::LongestPowerup, KeyType::Int},  {Keys::SoundVolume, KeyType::Float},
};

}  // namespace

// Walks up from the object and puts each parent's name in front: for C under B under A the path
// grows from "C" to "B/C" to "A/B/C". An object without a parent gives just its name.
// applyRecorded looks a recorded click's button up by name in the scene.
std::string objectPath(const core::SceneObject& object) {
    std::string path = object.name();
    for (const core::SceneObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

core::InputRecording startRecording(core::Engine& engine, std::string_view tag, std::uint32_t seed,
                                    const std::string& scene, int width, int height) {
    core::InputRecording r;
    r.tag = std::string(tag);
    r.seed = seed;
    r.dataVersion = core::dataFingerprint(engine.files());
    r.scene = scene;
    r.width = width;
    r.height = height;
    const core::PrefStore& prefs = engine.prefs();
    // A key the store lacks is left out rather than recorded as 0, so the replay's store lacks it
    // too and the game meets the same "not set" state. The 0 passed to the getters is only their
    // fallback argument.
    auto keep = [&](std::string key, KeyType type) {
        if (!prefs.hasKey(key)) return;
        if (type == KeyType::Int) r.prefs.push_back({key, prefs.getInt(key, 0)});
        else r.prefs.push_back({key, prefs.getFloat(key, 0)});
    };
    for (const StoredKey& k : storedKeys) keep(std::string(k.key), k.type);
    for (const auto& s : engine.scenes().project().scenes) keep(Keys::highScore(s.name), KeyType::Int);
    return r;
}

void finishRecording(core::InputRecording& recording, const core::InputRecorder& recorder, std::uint64_t frames) {
    recording.inputs = recorder.inputsBefore(frames);
    recording.frames = frames;
}

// Starts from an empty store, so it holds nothing but the recorded keys; values from the player's
// own store don't leak into the replay. The caller owns the result.
std::unique_ptr<core::PrefStore> recordedStore(const core::InputRecording& recording) {
    auto store = std::make_unique<core::MemoryPrefStore>();
    for (const core::RecordedPref& p : recording.prefs) store->set(p.key, p.value);
    return store;
}

std::optional<core::InputRecording> checkRecording(const std::string& text, std::string_view tag,
                                                   const std::string& file, core::Engine& engine, std::string& error) {
    const auto& project = engine.scenes().project();
    // The project's button names go to the parser, which checks the recording's buttons against
    // them.
    std::vector<std::string> buttons;
    for (const auto& [name, keys] : project.input) buttons.push_back(name);
    auto recording = core::InputRecording::parse(text, tag, file, error, &buttons);
    // The parser was handed `error`, so nothing is added to it here.
    if (!recording) return std::nullopt;
    bool listed = false;
    for (const auto& s : project.scenes) listed = listed || s.name == recording->scene;
    if (!listed) {
        error = fmt::format("{}: the scene {} is not in the scene list of {}", file, core::quoted(recording->scene),
                            engine.files().describe("project.json"));
        return std::nullopt;
    }
    // Same fingerprint function as in startRecording, so the two strings match only when both runs
    // computed the same value from their data files.
    const std::string here = core::dataFingerprint(engine.files());
    if (here != recording->dataVersion) {
        error = fmt::format(
            "{}: recorded on data version {}, but {} is version {}: a replay plays only on the data it was recorded on",
            file, core::escaped(recording->dataVersion), engine.files().root().empty() ? "the game's data" : engine.files().root(), here);
        return std::nullopt;
    }
    return recording;
}

bool applyRecorded(core::Engine& engine, const core::RecordedInput& input) {
    using Kind = core::RecordedInput::Kind;
    auto* ui = engine.system<core::UiSystem>();
    switch (input.kind) {
        case Kind::PointerDown:
            // Without a UI system a pointer input is dropped and still counts as applied; only a
            // click can report failure.
            if (ui) ui->pointerDown(input.pointer, input.pixel);
            return true;
        case Kind::PointerMove:
            if (ui) ui->pointerMove(input.pointer, input.pixel);
            return true;
        case Kind::PointerUp:
            if (ui) ui->pointerUp(input.pointer, input.pixel);
            return true;
        case Kind::Click: {
            // The object may be gone, or be there without a button component; both mean the replay
            // has no button to click.
            core::SceneObject* o = engine.scene().find(input.name);
            auto* button = o ? o->getComponent<core::UIButton>() : nullptr;
            if (!button) return false;
            button->click();
            return true;
        }
        case Kind::FocusLost: engine.setApplicationFocus(false); return true;
        case Kind::FocusGained: engine.setApplicationFocus(true); return true;
        case Kind::Press: engine.input().pressButton(input.name); return true;
        case Kind::Release: engine.input().releaseButton(input.name); return true;
    }
    return true;
}

// Recordings are the player's own files, not game data: they are read and
// written where the player names them, not through the data layer.
bool readTextFile(const std::string& path, std::string& text, std::string& error, std::size_t cap) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be opened for reading", path);
        return false;
    }
    text.clear();
    char chunk[64 * 1024];
    while (in) {
        // The last read usually comes up short and sets the fail state, which ends the loop, but
        // gcount still tells how many bytes arrived, so the tail is appended first.
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so a file of exactly `cap` bytes passes and `text` never grows
        // more than one 64 KiB chunk past the cap. On refusal `text` keeps what was read so far.
        if (text.size() > cap) {
            error = fmt::format("{}: refused: it holds more than {} bytes, past what a recording may", path, cap);
            return false;
        }
    }
    // Reaching the end also leaves the stream in a failed state, so only bad(), a real read error,
    // counts here.
    if (in.bad()) {
        error = fmt::format("{}: could not be read", path);
        return false;
    }
    return true;
}

namespace {

// The folder a file of `path` goes in, for its temporary sibling.
std::string folderOf(const std::string& path) {
    // "out/run.txt" gives "out", "run.txt" gives ".", and "/run.txt" gives "/", where cutting at
    // the slash would leave an empty name.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh file beside `path` (same folder, so a rename over `path` is
// atomic), open for writing; -1 with errno set when none can be made.
int temporaryBeside(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temporary = folderOf(path) + "/." + name + ".XXXXXX";
    // mkstemp replaces the XXXXXX in place, so `temporary` holds the real name afterwards, which
    // callers need to rename or unlink the file.
    return ::mkstemp(temporary.data());
}

// Reads errno as it is now, so it has to run before another call can change it.
std::string lastError() { return std::strerror(errno); }

}  // namespace

std::string checkWritable(const std::string& path) {
    struct stat st{};
    if (path.empty()) return "no file named";
    if (path.back() == '/') return fmt::format("{}: names a folder, not a file", path);
    // A failed stat is no refusal: the file usually doesn't exist yet, and the trial file below
    // settles whether the folder takes one.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fmt::format("{}: is a folder, not a file", path);
        if (!S_ISREG(st.st_mode)) return fmt::format("{}: is not a regular file", path);
    }
    std::string temporary;
    const int fd = temporaryBeside(path, temporary);
    if (fd < 0) return fmt::format("{}: cannot be written in {} ({})", path, folderOf(path), lastError());
    ::close(fd);
    ::unlink(temporary.c_str());
    return {};
}

bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
    // Written whole under a temporary name and renamed over `path`: a run
    // that ends while it writes (or a full disk) leaves the old file or the
    // new one, never half of one.
    std::string temporary;
    const int fd = temporaryBeside(path, temporary);
    if (fd < 0) {
        error = fmt::format("{}: could not be written in {} ({})", path, folderOf(path), lastError());
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so `done` moves on by what was taken. An
        // interrupted call is tried again; any other error, or no progress, leaves `done` short,
        // which counts as failure below.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The contents are flushed to disk before the rename, so the final name isn't given to data
    // still waiting to be written.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    // Kept now because the calls that follow may overwrite errno.
    const std::string why = written ? "" : lastError();
    // mkstemp makes the file for its owner alone; a recording is an ordinary file of the player's.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // The order matters: close runs first, so the descriptor is released even after a failed
    // write, and rename is reached only when writing and closing both succeeded. An empty `why` in
    // the message means that close or rename failed, and errno is then read before the unlink.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = fmt::format("{}: could not be written ({})", path, why.empty() ? lastError() : why);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace Pillarleap
