// Log: the engine's diagnostic channel, one per engine instance.
//
// Lines go to a sink (the platform's log by default: SDL's logging, which is
// logcat on Android and stderr on the desktop) and are kept in a bounded
// history so that tests can read what was logged. The global switch drops
// every later line of the game and of message dispatch, as the game's ad
// layer requires once it has started; the engine's diagnostics that a player
// or developer needs to find a fault (a refused scene or data file, a
// missing font or sound device, a preference store that cannot write) are
// written with diagnostic() and reach the sink whatever the switch says.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    Log();

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);
    // A line the switch does not silence (see the header comment).
    void diagnostic(LogLevel level, std::string_view text);

    // Logs `text` as a diagnostic warning the first time `key` is seen, never
    // again. For fallbacks a player should hear about once (no font, no sound card).
    void warnOnce(std::string_view key, std::string_view text);

    void setEnabled(bool enabled);
    bool enabled() const;

    // Replaces where lines go; an empty sink silences output but history is kept.
    void setSink(Sink sink);
    // Sink that writes to the platform's log through SDL (SDL_LogMessage in
    // the application category, at the line's priority).
    static Sink platformSink();

    // History of lines written while enabled, and of diagnostics, oldest first (bounded).
    std::vector<LogLine> lines() const;
    // How many history lines contain `needle`.
    std::size_t count(std::string_view needle) const;
    void clear();

    static constexpr std::size_t historyLimit = 4096;

private:
    void emit(LogLevel level, std::string_view text, bool always);

    mutable std::mutex mutex_;
    bool enabled_ = true;
    Sink sink_;
    std::deque<LogLine> history_;
    std::vector<std::string> onceKeys_;
};

const char* toString(LogLevel level);

}  // namespace core
