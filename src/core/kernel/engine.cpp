/*
 * Runs the game frame by frame and connects it to its message watchers and its host. frame()
 * begins time, input and systems, delivers host messages, runs the fixed steps, then starts,
 * updates, routines, late steps and drawing, and last removes destroyed objects and applies a
 * pending scene change. Messages sent during a frame are logged by noteMessage and told to the
 * watchers by readMessageLog before the removals; outside a frame they are told at once. Host
 * messages must match the list of allowed operations, and refusals are counted by kind so that
 * repeats do not fill the log.
 */
#include "core/kernel/engine.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/data/data_files.h"
#include "core/kernel/type_info.h"
#include "core/kernel/value.h"
#include "core/kernel/component.h"
#include "core/kernel/scene_object.h"
#include "core/kernel/assets.h"
#include "core/kernel/component_types.h"
#include "core/kernel/internal/scene_loader.h"
#include "core/kernel/scene_manager.h"
#include "core/kernel/templates.h"

namespace core {

// Members are initialised in the order the class declares them, not the order written here. files_
// reads dataRoot_ and assets_ copies files_, so those declarations must keep that order. Without a
// given store or host, the run gets a MemoryPrefStore and a DesktopHostBridge.
Engine::Engine(EngineConfig config)
    : dataRoot_(std::move(config.dataRoot)),
      files_(DataFiles::openOrExplain(dataRoot_)),
      random_(config.seed),
      input_(log_),
      device_(log_, config.platform, std::move(config.urlOpener), files_),
      prefs_(config.prefs ? std::move(config.prefs) : std::make_unique<MemoryPrefStore>()),
      host_(config.host ? std::move(config.host) : std::make_unique<DesktopHostBridge>()),
      routines_(time_, log_, [](const Component& owner) { return owner.object().name(); }),
      types_(std::make_unique<ComponentTypes>()),
      assets_(std::make_unique<Assets>(files_)),
      templates_(std::make_unique<Templates>(*this)),
      loader_(std::make_unique<SceneLoader>(*this)),
      scene_(*this),
      scenes_(std::make_unique<SceneManager>(*this)),
      hostOperations_(config.hostOperations),
      fixedFrameTime_(config.fixedFrameTime),
      render_(config.render) {
    if (!config.logToStderr) log_.setSink({});
    files_->nameCopiesAfter(std::move(config.appFolderName));
    applyProjectInput();
}

// The watchers go first: what they watch (a system, a test's records) may be
// gone before the scene is, and the scene's teardown is nothing to watch.
Engine::~Engine() {
    // Passing true reports every count still open without waiting, as no later frame will.
    reportHostRefusals(true);
    observers_.clear();
    watched_ = false;
}

void Engine::applyProjectInput() {
    for (const auto& [name, keys] : scenes_->project().input) input_.defineButton(name, keys);
}

namespace {

// A name the host sent, fit for one log line: at most 64 bytes, control
// characters shown as '?', so a hostile host cannot forge or flood lines.
std::string printable(std::string_view name) {
    constexpr std::size_t limit = 64;
    std::string out;
    for (char c : name.substr(0, limit)) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for being
        // below 0x20, turning UTF-8 letters into '?'.
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    if (name.size() > limit) out += "...";
    return out;
}

bool carries(const SceneObject& object, std::string_view type) {
    for (const auto& c : object.components())
        if (c->type().name == type) return true;
    return false;
}

}  // namespace

Engine::MessageObserverToken Engine::addMessageObserver(MessageObserver observer) {
    const MessageObserverToken token = nextObserverToken_++;
    // An empty observer is not stored, but still gets a token, whose removal finds nothing. The
    // function sits behind a unique_ptr so that it stays in place when a watcher adds another and
    // the vector grows. The last value is the first log index it hears: added after 3 logged
    // messages, it starts at index 3.
    if (observer)
        observers_.push_back({token, std::make_unique<MessageObserver>(std::move(observer)), false,
                              loggingFrame_ ? logged_ : 0});
    watched_ = !observers_.empty();
    return token;
}

void Engine::removeMessageObserver(MessageObserverToken token) {
    const auto it = std::find_if(observers_.begin(), observers_.end(),
                                 [token](const ObserverEntry& e) { return e.token == token && !e.removed; });
    if (it == observers_.end()) return;
    // Erasing during a telling would shift the entries under the loop in tellObservers and could
    // destroy the function that is running, so the entry is only marked.
    if (tellingObservers_ > 0) {
        it->removed = true;  // it may be the one running now
        removedWhileTelling_ = true;
    } else {
        observers_.erase(it);
    }
    watched_ = !observers_.empty();
}

void Engine::noteMessage(SceneObject& target, std::string_view message, const Value& arg) {
    if (!loggingFrame_ || tellingObservers_ > 0) {
        tellObservers(target, message, arg);
        return;
    }
    // logged_ counts this frame's entries, not the vector's size: slots left from earlier frames
    // are filled again, which reuses their strings' memory. The raw target pointer holds because
    // the log is read before destroyed objects are removed.
    if (logged_ == messageLog_.size()) {
        messageLog_.push_back({&target, std::string(message), arg});
    } else {
        LoggedMessage& entry = messageLog_[logged_];
        entry.target = &target;
        entry.message.assign(message);
        entry.arg = arg;
    }
    ++logged_;
}

void Engine::readMessageLog() {
    // Cleared first, so that noteMessage does not append while the loop holds a reference into
    // messageLog_.
    loggingFrame_ = false;
    // What a watcher sends meanwhile is told at once, so the log stays as it is.
    for (std::size_t i = 0; i < logged_ && watched_; ++i) {
        const LoggedMessage& m = messageLog_[i];
        try {
            tellObservers(*m.target, m.message, m.arg, i);
        } catch (const std::exception& e) {
            // A watcher that throws ends the telling of this one message, so the watchers after it
            // miss it; the next message is told as usual.
            log_.error(fmt::format("A watcher of message {} to \"{}\" failed: {}", m.message, m.target->name(), e.what()));
        }
    }
    logged_ = 0;
    // These indexes refer to the log just read. Left at 3, one would make its watcher miss the
    // first three messages of the next frame.
    for (ObserverEntry& e : observers_) e.hearsFrom = 0;
}

void Engine::tellObservers(SceneObject& target, std::string_view message, const Value& arg, std::size_t logIndex) {
    // Watchers removed while told leave once the outermost telling ends
    // (a watcher may send a message of its own), even if one of them throws.
    struct Telling {
        Engine& engine;
        explicit Telling(Engine& e) : engine(e) { ++engine.tellingObservers_; }
        ~Telling() {
            // Only the outermost telling cleans up, since an inner one would erase entries the
            // outer loop still counts on. The exchange reads the flag and clears it in one step.
            if (--engine.tellingObservers_ > 0 || !std::exchange(engine.removedWhileTelling_, false)) return;
            std::erase_if(engine.observers_, [](const ObserverEntry& e) { return e.removed; });
            engine.watched_ = !engine.observers_.empty();
        }
    } telling(*this);
    // Watchers added while this message is told first hear the next one.
    const std::size_t count = observers_.size();
    // Entries are reached by index because a watcher may add another and move the vector's
    // storage. A message told at once goes to every watcher not removed; a logged one only to
    // those whose hearsFrom it has reached.
    for (std::size_t i = 0; i < count; ++i)
        if (!observers_[i].removed && (logIndex == notLogged || logIndex >= observers_[i].hearsFrom))
            (*observers_[i].observer)(target, message, arg);
}

void Engine::refuseHostMessage(const std::string& kind, LogLevel level, const std::string& line) {
    auto it = hostRefusals_.find(kind);
    // Once maxRefusalKinds kinds are known, new ones share the entry "other", so names that keep
    // changing do not add an entry each.
    if (it == hostRefusals_.end() && hostRefusals_.size() >= maxRefusalKinds) it = hostRefusals_.find("other");
    if (it == hostRefusals_.end()) {
        const bool other = hostRefusals_.size() >= maxRefusalKinds;
        // The first refusal of a kind is logged in full and so starts with 0 unreported; later
        // ones are only counted until reportHostRefusals sums them up.
        hostRefusals_.emplace(other ? "other" : kind, HostRefusal{0, time_.realTimeSinceStart()});
        if (level == LogLevel::Error) log_.error(line);
        else log_.diagnostic(level, line);
        return;
    }
    ++it->second.unreported;
}

void Engine::reportHostRefusals(bool all) {
    const double now = time_.realTimeSinceStart();
    for (auto& [kind, r] : hostRefusals_) {
        // A kind still inside its waiting time keeps its count for a later call.
        if (r.unreported == 0 || (!all && now - r.reportedAt < refusalReportSeconds)) continue;
        log_.diagnostic(LogLevel::Warning,
                        fmt::format("Host messages refused: {} more of the kind {}", r.unreported, kind));
        r.unreported = 0;
        r.reportedAt = now;
    }
}

void Engine::deliverHostMessages() {
    HostInbox& inbox = host_->inbox();
    if (const std::size_t dropped = inbox.takeDropped(); dropped > 0) {
        refuseHostMessage("inbox full", LogLevel::Warning,
                          fmt::format("Host messages refused: the inbox holds {} already ({} dropped); the host "
                                      "sends more than the game can hear",
                                      HostInbox::capacity, dropped));
        // The call above accounts for one dropped message, by its line or its count. With 5
        // dropped, the other 4 are added here.
        if (dropped > 1) hostRefusals_["inbox full"].unreported += dropped - 1;
    }
    for (HostMessage& m : inbox.drain(HostInbox::perFrame)) {
        auto meant = [&](const HostOperation& op) { return op.operation == m.method; };
        const bool listed = std::any_of(hostOperations_.begin(), hostOperations_.end(), meant);
        // The object is looked up only for a listed operation. An unlisted one leaves target null
        // and is refused further down as not reachable.
        SceneObject* target = listed ? scene_.find(m.objectName) : nullptr;
        if (listed && !target) {
            refuseHostMessage(fmt::format("{}({}) for \"{}\", no such object", printable(m.method),
                                          printable(m.argument), printable(m.objectName)),
                              LogLevel::Error,
                              fmt::format("Host message {} for \"{}\": no active object of that name",
                                          printable(m.method), printable(m.objectName)));
            continue;
        }
        // Testing `listed` first keeps the null target from being used. Operation and component
        // must match in the same entry: with A.x and B.y listed, x sent to an object that carries
        // only B is refused.
        const bool allowed = listed && std::any_of(hostOperations_.begin(), hostOperations_.end(),
                                                   [&](const HostOperation& op) {
                                                       return meant(op) && carries(*target, op.component);
                                                   });
        if (!allowed) {
            // Not silenced by the ad manager's log switch: a refused host message is a fault to find.
            std::string reachable;
            for (const HostOperation& op : hostOperations_)
                reachable += fmt::format("{}{}.{}", reachable.empty() ? "" : ", ", op.component, op.operation);
            refuseHostMessage(fmt::format("{}({}) for \"{}\", not reachable", printable(m.method),
                                          printable(m.argument), printable(m.objectName)),
                              LogLevel::Warning,
                              fmt::format("Host message {} for \"{}\" refused: a host may reach only {}",
                                          printable(m.method), printable(m.objectName),
                                          reachable.empty() ? "nothing" : reachable));
            continue;
        }
        target->sendMessage(m.method, Value(std::move(m.argument)));
    }
    reportHostRefusals(false);
}

void Engine::setApplicationFocus(bool focused) {
    // Repeated reports of the same state end here, so systems and components hear each change
    // once.
    if (focused == focused_) return;
    focused_ = focused;
    // Held keys and pointers (the UI system's part) are let go first, while
    // the controls they hold are still shown: a pause that hides a held
    // control would otherwise leave its release with no one to hear it.
    if (!focused) input_.releaseAll();
    for (auto& s : systems_) s.system->applicationFocus(focused);

    // Snapshot first: a component's answer may create objects.
    std::vector<ComponentRef<Component>> listeners;
    scene_.forEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyed()) return;
        for (const auto& c : o.components())
            if (c->enabled()) listeners.emplace_back(c.get());
    });
    for (const ComponentRef<Component>& ref : listeners) {
        Component* c = ref.get();
        // An earlier listener's answer may have removed this one or switched it off, so it is
        // checked again just before its call.
        if (!c || !c->isActiveAndEnabled()) continue;
        try {
            c->onApplicationFocus(focused);
        } catch (const std::exception& e) {
            log_.error(fmt::format("{}.onApplicationFocus on \"{}\" failed: {}", c->type().name, c->object().name(),
                                   e.what()));
        }
    }
}

void Engine::frame(double realSeconds) {
    // A frame that a failure ends early still has its log read, its objects all still there.
    struct LogReader {
        Engine& engine;
        ~LogReader() {
            // Does its work only when an exception leaves the frame early; on the normal path the
            // log has been read and the flag cleared by then.
            if (engine.loggingFrame_ && engine.logged_ > 0) engine.readMessageLog();
            engine.loggingFrame_ = false;
        }
    } logReader{*this};
    loggingFrame_ = true;
    time_.beginFrame(realSeconds);
    input_.beginFrame();
    for (auto& s : systems_) s.system->beginFrame();
    // Delivered before the steps, so what a host message changes is already in place for this
    // frame's fixed steps and updates.
    deliverHostMessages();

    // Runs as many times as the time asks for, which may be none in a short frame.
    while (time_.nextFixedStep()) {
        time_.setInFixedStep(true);
        for (auto& s : systems_) s.system->fixedStep(time_.fixedDeltaTime());
        routines_.resumeFixedStep();
        time_.setInFixedStep(false);
    }

    scene_.runStarts();
    scene_.runUpdates();
    routines_.resumeFrame();
    for (auto& s : systems_) s.system->lateStep(time_.deltaTime());
    if (render_)
        for (auto& s : systems_) s.system->render();
    // Before the removals: every object the log names is still there.
    if (logged_ > 0) readMessageLog();
    else loggingFrame_ = false;

    scene_.flushDestroyed();
    for (auto& s : systems_) s.system->endFrame();
    // Comes last, when no step of this frame has work left to do on the old scene's objects.
    scenes_->applyPending();
}

void Engine::step(int frames) {
    // Uses the configured frame time, not the clock: with 0.02 set, step(3) calls frame(0.02)
    // three times, however long they really take.
    for (int i = 0; i < frames; ++i) frame(fixedFrameTime_);
}

}  // namespace core
