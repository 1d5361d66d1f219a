// The game's own font (a subset cut by tools/font_subset.py) must hold every
// character its texts can show: the data's strings and the captions the
// sources set at run time. A phone or a browser has no system font to fill
// a gap, so a missing glyph would draw as a box there.
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/log/log.h"
#include "core/render/font.h"
#include "support/game.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Code points of UTF-8 text (the data and sources are well-formed UTF-8).
void addCodePoints(const std::string& text, std::set<char32_t>& out) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(length);
        if (cp >= 0x20) out.insert(cp);
    }
}

void addJsonStrings(const nlohmann::json& value, std::set<char32_t>& out) {
    if (value.is_string()) {
        addCodePoints(value.get<std::string>(), out);
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            addCodePoints(it.key(), out);
            addJsonStrings(it.value(), out);
        }
    } else if (value.is_array()) {
        for (const auto& v : value) addJsonStrings(v, out);
    }
}

// Where each character was seen first, for the failure message.
struct Texts {
    std::set<char32_t> chars;
    std::map<char32_t, std::string> firstSeen;

    void add(const std::string& text, const std::string& where) {
        std::set<char32_t> found;
        addCodePoints(text, found);
        for (char32_t c : found)
            if (chars.insert(c).second) firstSeen[c] = where;
    }
};

Texts gameTexts() {
    Texts texts;
    for (const auto& entry : fs::recursive_directory_iterator(PL_SOURCE_DATA)) {
        if (entry.path().extension() != ".json") continue;
        std::set<char32_t> found;
        addJsonStrings(nlohmann::json::parse(readFile(entry.path())), found);
        for (char32_t c : found)
            if (texts.chars.insert(c).second) texts.firstSeen[c] = entry.path().filename().string();
    }
    // Captions the code sets: string literals with a character beyond ASCII.
    const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    for (const auto& entry : fs::recursive_directory_iterator(PL_SOURCE_TREE)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string source = readFile(entry.path());
        for (std::sregex_iterator m(source.begin(), source.end(), literal), end; m != end; ++m) {
            const std::string body = (*m)[1].str();
            if (std::any_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                texts.add(body, entry.path().filename().string());
        }
    }
    return texts;
}

std::string projectFont() {
    return nlohmann::json::parse(readFile(fs::path(PL_SOURCE_DATA) / "project.json")).value("font", "");
}

TEST(GameFont, HoldsEveryCharacterOfTheGamesTexts) {
    const std::string font = projectFont();
    ASSERT_FALSE(font.empty()) << "project.json names no font";
    core::Log log;
    auto face = core::Font::load((fs::path(PL_SOURCE_DATA) / font).string(), log, {});
    ASSERT_FALSE(face->empty()) << font << " does not load";

    const Texts texts = gameTexts();
    // The captions the shipped game is known to show, so a scan that found
    // nothing cannot pass.
    for (const char* caption : {"分数", "最高分", "新纪录"}) {
        std::set<char32_t> wanted;
        addCodePoints(caption, wanted);
        for (char32_t c : wanted) EXPECT_TRUE(texts.chars.count(c)) << caption << " not found among the texts";
    }
    std::string missing;
    for (char32_t c : texts.chars)
        if (!face->providesGlyph(c))
            missing += fmt::format(" U+{:04X} (from {})", static_cast<unsigned>(c), texts.firstSeen.at(c));
    EXPECT_TRUE(missing.empty()) << font << " lacks" << missing
                                 << "; run /usr/bin/python3 tools/font_subset.py to cut it again";
}

TEST(GameFont, LacksWhatNoTextUses) {
    // A subset, not the whole face: a glyph no text has stays out of the data.
    core::Log log;
    auto face = core::Font::load((fs::path(PL_SOURCE_DATA) / projectFont()).string(), log, {});
    ASSERT_FALSE(face->empty());
    const Texts texts = gameTexts();
    for (char32_t c : {U'龍', U'の', U'한'}) {
        if (texts.chars.count(c)) continue;
        EXPECT_FALSE(face->providesGlyph(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(GameFont, IsTheFontTextsAreSetIn) {
    testing_support::Game scene(testing_support::TestGame::shipped().size(540, 960));
    auto font = scene.ui().font("");
    ASSERT_FALSE(font->empty());
    EXPECT_NE(font->facePaths().front().find(projectFont()), std::string::npos) << font->facePaths().front();
    // Chinese captions come from it, not from a system font.
    EXPECT_EQ(font->faceFor(U'分'), font->facePaths().front());
}

}  // namespace
