#include "core/input/data_fingerprint.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "core/data/data_files.h"
#include "core/util/fnv1a.h"

namespace core {

namespace {

// Calls `each` with the text of every JSON string in `json` (escapes kept as
// written: names of data files have none).
template <class F>
void forEachString(std::string_view json, F&& each) {
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '"') continue;
        const std::size_t start = ++i;
        while (i < json.size() && json[i] != '"') i += json[i] == '\\' ? 2 : 1;
        if (i > json.size()) return;
        each(json.substr(start, i - start));
    }
}

}  // namespace

std::string dataFingerprint(DataFiles& files) {
    std::map<std::string, std::string> read;  // path -> bytes, in path order
    std::set<std::string, std::less<>> tried;
    std::deque<std::string> queue{"project.json"};
    while (!queue.empty()) {
        const std::string path = std::move(queue.front());
        queue.pop_front();
        if (!files.exists(path)) continue;
        DataRead file = files.read(path);
        // A file there but refused (past its cap) still counts, so such data
        // do not fingerprint as data without it.
        const std::string bytes = file ? std::move(file.bytes) : std::string("\x01unreadable");
        forEachString(bytes, [&](std::string_view s) {
            if (s.empty() || s.size() > 200) return;
            auto consider = [&](std::string candidate) {
                if (tried.insert(candidate).second) queue.push_back(std::move(candidate));
            };
            // A file named by its path ("scenes/Game.json" in the scene list)...
            if (s.size() > 5 && s.substr(s.size() - 5) == ".json") consider(std::string(s));
            // ...or an asset by its name alone.
            if (s.find('/') != std::string_view::npos || s.find('\\') != std::string_view::npos) return;
            for (const char* folder : {"scenes/", "templates/", "anims/"}) consider(folder + std::string(s) + ".json");
        });
        read.emplace(path, bytes);
    }
    Fnv1a64 hash;
    for (const auto& [path, bytes] : read) {
        hash.add(path);
        hash.add(static_cast<std::uint64_t>(bytes.size()));
        hash.add(bytes);
    }
    return fmt::format("fnv1a64:{:016x}", hash.value());
}

}  // namespace core
