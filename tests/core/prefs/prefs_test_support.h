// Helpers shared by the preference store tests: a scratch folder per test and
// a quiet log whose warnings can be read back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/log/log.h"
#include "support/temp_dir.h"

namespace core::testing {

using TempDir = testing_support::TempDir;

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
