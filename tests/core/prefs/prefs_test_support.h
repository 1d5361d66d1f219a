// Helpers shared by the preference store tests: a scratch folder per test and
// a quiet log whose warnings can be read back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/log/log.h"

namespace core::testing {

// A fresh folder under /tmp, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pillarleap-prefs-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A log that keeps its lines to itself instead of printing them.
class QuietLog : public Log {
public:
    QuietLog() { setSink({}); }

    // Warning and error lines, oldest first.
    std::vector<std::string> problems() const {
        std::vector<std::string> out;
        for (const LogLine& line : lines()) {
            if (line.level != LogLevel::Info) out.push_back(line.text);
        }
        return out;
    }
};

}  // namespace core::testing
