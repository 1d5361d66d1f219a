// Engine: one running game — its services, its scene and the frame loop.
//
// Everything a component needs is reached from here through its object, so
// two engines can run side by side in one process (tests do). A frame runs,
// in order: events and host messages, fixed steps (physics, then routines
// waiting for the fixed step), set-ups, per-frame steps, routines, animation
// and other late systems, rendering, then end-of-frame removal and scene load.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/device/device.h"
#include "core/host/host_bridge.h"
#include "core/input/input.h"
#include "core/log/log.h"
#include "core/prefs/pref_store.h"
#include "core/random/random.h"
#include "core/kernel/routine_scheduler.h"
#include "core/kernel/scene.h"
#include "core/time/time.h"

namespace core {

// Held by pointer, so that a file using the engine pulls in the scene
// loader's headers (and the JSON library with them) only when it loads.
class Assets;
class ComponentTypes;
class DataFiles;
class SceneLoader;
class SceneManager;
class Templates;
class Value;

// A facility with a part in the frame (physics, animation, rendering, audio).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void beginFrame() {}
    virtual void fixedStep(float /*dt*/) {}
    virtual void lateStep(float /*dt*/) {}
    virtual void render() {}
    virtual void endFrame() {}
    // The application lost or regained the player's attention (see Engine::setApplicationFocus).
    virtual void applicationFocus(bool /*focused*/) {}
};

struct EngineConfig {
    // A data folder or a .zip archive of the same tree (see core/data/data_files.h).
    std::string dataRoot = "data";
    std::unique_ptr<PrefStore> prefs;      // default: in memory
    std::unique_ptr<HostBridge> host;      // default: the desktop bridge (no host)
    std::uint32_t seed = 5489u;
    Platform platform = buildPlatform();
    Device::Opener urlOpener;              // default: the system's
    // What the host's messages may reach (see core/host/host_bridge.h);
    // nothing unless the game names it. The list must outlive the engine.
    std::span<const HostOperation> hostOperations;
    // The app's name as a folder name, for the temporary folders the engine
    // makes (see DataFiles::nameCopiesAfter); none unless the game gives it.
    std::string appFolderName;
    double fixedFrameTime = 1.0 / 60.0;    // the frame time of step()
    bool render = false;                   // run render systems every frame
    bool logToStderr = true;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Log& log() { return log_; }
    Time& time() { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Device& device() { return device_; }
    PrefStore& prefs() { return *prefs_; }
    HostBridge& host() { return *host_; }
    RoutineScheduler& routines() { return routines_; }
    ComponentTypes& types() { return *types_; }
    Assets& assets() { return *assets_; }
    Templates& templates() { return *templates_; }
    SceneLoader& loader() { return *loader_; }
    Scene& scene() { return scene_; }
    SceneManager& scenes() { return *scenes_; }
    const std::string& dataRoot() const { return dataRoot_; }
    // The only way to the game's data files.
    DataFiles& files() { return *files_; }
    const std::shared_ptr<DataFiles>& sharedFiles() const { return files_; }

    // Applies the project's input map to the virtual buttons.
    void applyProjectInput();

    template <class T>
    T& addSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        systems_.push_back({&typeid(T), std::move(system)});
        return ref;
    }
    template <class T>
    T* system() const {
        // By address first: comparing two different classes' type_info
        // compares their names. The second pass finds a class whose type_info
        // another shared library holds a copy of.
        for (const auto& s : systems_)
            if (s.type == &typeid(T)) return static_cast<T*>(s.system.get());
        for (const auto& s : systems_)
            if (*s.type == typeid(T)) return static_cast<T*>(s.system.get());
        return nullptr;
    }

    // Runs one frame that took `realSeconds` of wall time.
    void frame(double realSeconds);
    // Runs `frames` frames of the fixed frame time (headless, reproducible).
    void step(int frames = 1);
    // The window lost focus, was minimised or the app went to the background
    // (false), or came back (true). On a loss it first lets go of every held
    // button and UI pointer; then it tells every enabled component on an
    // active object (Component::onApplicationFocus), then every system (the
    // audio system pauses or resumes its device). Repeating the current
    // state does nothing, since SDL reports one loss several ways (focus
    // lost, then minimised). Call it between frames, from the event pump's
    // callbacks.
    void setApplicationFocus(bool focused);
    bool applicationFocused() const { return focused_; }

    // The player asked to leave the game from inside it (a quit control):
    // the window's loop ends after the frame that asked, as when its window
    // is closed. Nothing else stops; headless runs play their frames out.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    void setRendering(bool on) { render_ = on; }
    bool rendering() const { return render_; }
    double fixedFrameTime() const { return fixedFrameTime_; }

    // Watchers of every named message sent (the tests' message watcher, the
    // run statistics, the autoplay bot). A send during a frame's steps goes
    // into the frame's message log, which the watchers read once the steps
    // and the drawing are done, before the frame's removals: every object
    // sent to is still there, and a send costs the frame a copy into the log,
    // not a call into each watcher. A send between frames, during the
    // frame's removals, systems' end of frame or a scene load, or from a
    // watcher while it is told, is told at once. Several watch at once, each
    // told in the order they were added, every message in the order sent. A
    // watcher may add or remove watchers while it is told: one added then
    // first hears the next message, one removed is not told again. A
    // watcher added during a frame hears the sends made after it was added. A token
    // that was removed, or never given, is ignored. With no watcher a send
    // pays one test.
    using MessageObserver = std::function<void(SceneObject& target, std::string_view message, const Value& arg)>;
    using MessageObserverToken = std::uint64_t;
    MessageObserverToken addMessageObserver(MessageObserver observer);
    void removeMessageObserver(MessageObserverToken token);
    void observeMessage(SceneObject& target, std::string_view message, const Value& arg) {
        if (watched_) noteMessage(target, message, arg);
    }

private:
    // Delivers the host's messages of this frame, refusing every one that
    // hostOperations_ does not list.
    void deliverHostMessages();
    void noteMessage(SceneObject& target, std::string_view message, const Value& arg);
    // `logIndex`: the message's place in the frame's log; a watcher added
    // after it was logged is not told. A message told at once has none.
    static constexpr std::size_t notLogged = static_cast<std::size_t>(-1);
    void tellObservers(SceneObject& target, std::string_view message, const Value& arg,
                       std::size_t logIndex = notLogged);
    // Tells the watchers the frame's logged messages, and ends the logging.
    void readMessageLog();

    std::string dataRoot_;
    std::shared_ptr<DataFiles> files_;
    Log log_;
    Time time_;
    Random random_;
    Input input_;
    Device device_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<HostBridge> host_;
    RoutineScheduler routines_;
    std::unique_ptr<ComponentTypes> types_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<Templates> templates_;
    std::unique_ptr<SceneLoader> loader_;
    struct SystemEntry {
        const std::type_info* type;
        std::unique_ptr<EngineSystem> system;
    };
    std::vector<SystemEntry> systems_;
    Scene scene_;
    std::unique_ptr<SceneManager> scenes_;
    struct ObserverEntry {
        MessageObserverToken token;
        // On the heap, so that a watcher adding another while it runs does not move itself.
        std::unique_ptr<MessageObserver> observer;
        bool removed = false;  // removed while watchers were being told: erased once they all were
        std::size_t hearsFrom = 0;  // the first entry of this frame's log it hears
    };
    std::vector<ObserverEntry> observers_;
    MessageObserverToken nextObserverToken_ = 1;
    int tellingObservers_ = 0;        // tellings under way (a watcher may send a message)
    bool removedWhileTelling_ = false;  // some entry is marked removed
    bool watched_ = false;
    // The frame's message log: its first logged_ entries are this frame's,
    // the rest kept for their storage (the names' and arguments' too).
    struct LoggedMessage {
        SceneObject* target;
        std::string message;
        Value arg;
    };
    std::vector<LoggedMessage> messageLog_;
    std::size_t logged_ = 0;
    bool loggingFrame_ = false;  // within a frame's steps: sends go into the log
    std::span<const HostOperation> hostOperations_;
    // Refusals of the host's messages, by kind (what was refused, of whom):
    // the first of a kind is logged, the rest counted and logged as a count
    // at most every refusalReportSeconds of real time.
    struct HostRefusal {
        std::size_t unreported = 0;
        double reportedAt = 0;
    };
    static constexpr std::size_t maxRefusalKinds = 4096;  // more kinds count as one, "other"
    static constexpr double refusalReportSeconds = 10;
    std::map<std::string, HostRefusal> hostRefusals_;
    void refuseHostMessage(const std::string& kind, LogLevel level, const std::string& line);
    void reportHostRefusals(bool all);
    double fixedFrameTime_;
    bool render_;
    bool focused_ = true;
    bool quitRequested_ = false;
};

}  // namespace core
