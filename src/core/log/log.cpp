#include "core/log/log.h"

#include <algorithm>
#include <cstdio>

namespace core {

const char* toString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

Log::Log() : sink_(stderrSink()) {}

Log::Sink Log::stderrSink() {
    return [](LogLevel level, std::string_view text) {
        std::fprintf(stderr, "[%s] %.*s\n", toString(level), static_cast<int>(text.size()), text.data());
    };
}

void Log::write(LogLevel level, std::string_view text) {
    Sink sink;
    {
        std::lock_guard lock(mutex_);
        if (!enabled_) return;
        history_.push_back({level, std::string(text)});
        if (history_.size() > historyLimit) history_.pop_front();
        sink = sink_;
    }
    if (sink) sink(level, text);
}

void Log::warnOnce(std::string_view key, std::string_view text) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(onceKeys_.begin(), onceKeys_.end(), key) != onceKeys_.end()) return;
        onceKeys_.emplace_back(key);
    }
    warning(text);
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
    return static_cast<std::size_t>(std::count_if(history_.begin(), history_.end(), [&](const LogLine& l) {
        return l.text.find(needle) != std::string::npos;
    }));
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    history_.clear();
}

}  // namespace core
