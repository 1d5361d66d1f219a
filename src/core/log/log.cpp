/*
 * Every line, from write(), diagnostic() or warnOnce(), ends in emit(), which checks the switch,
 * stores the line and then hands it to the sink. One mutex guards the switch, sink, history and
 * seen keys, so threads may log at once.
 */
#include "core/log/log.h"

#include <SDL2/SDL_log.h>

#include <algorithm>

namespace core {

const char* toString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

Log::Log() : sink_(platformSink()) {}

Log::Sink Log::platformSink() {
    return [](LogLevel level, std::string_view text) {
        const SDL_LogPriority priority = level == LogLevel::Error     ? SDL_LOG_PRIORITY_ERROR
                                         : level == LogLevel::Warning ? SDL_LOG_PRIORITY_WARN
                                                                      : SDL_LOG_PRIORITY_INFO;
        // A string_view need not end in a null, so the length is passed; the fixed format keeps a
        // percent sign in the text literal.
        SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, priority, "%.*s", static_cast<int>(text.size()), text.data());
    };
}

void Log::write(LogLevel level, std::string_view text) { emit(level, text, false); }

void Log::diagnostic(LogLevel level, std::string_view text) { emit(level, text, true); }

void Log::emit(LogLevel level, std::string_view text, bool always) {
    // The sink is copied under the lock and called after it is released, so a sink may itself log
    // without deadlocking on mutex_.
    Sink sink;
    {
        std::lock_guard lock(mutex_);
        if (!enabled_ && !always) return;
        history_.push_back({level, std::string(text)});
        // The 4097th line pushes out the oldest.
        if (history_.size() > historyLimit) history_.pop_front();
        sink = sink_;
    }
    if (sink) sink(level, text);
}

void Log::warnOnce(std::string_view key, std::string_view text) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(onceKeys_.begin(), onceKeys_.end(), key) != onceKeys_.end()) return;
        // The key is stored before the lock is dropped, so two threads with the same key log once;
        // diagnostic() then takes the same non-recursive mutex.
        onceKeys_.emplace_back(key);
    }
    diagnostic(LogLevel::Warning, text);
}

void Log::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

bool Log::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void Log::setSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

std::vector<LogLine> Log::lines() const {
    std::lock_guard lock(mutex_);
    return {history_.begin(), history_.end()};
}

std::size_t Log::count(std::string_view needle) const {
    std::lock_guard lock(mutex_);
    // Counts lines, not occurrences: a line holding the needle twice adds one.
    return static_cast<std::size_t>(std::count_if(history_.begin(), history_.end(), [&](const LogLine& l) {
        return l.text.find(needle) != std::string::npos;
    }));
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    // onceKeys_ stays, so a warning already given is not repeated after a clear.
    history_.clear();
}

}  // namespace core
