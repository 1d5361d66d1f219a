// Opening addresses with the system: which addresses reach the opener, and
// what it is given for a page of the game's own data, from a folder and from
// an archive.
#include "core/device/device.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_engine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestEngine;

struct AddressCase {
    const char* address;
    core::AddressKind kind;
    const char* refusal = "";  // a phrase of the reason, for a refused address
};

TEST(CheckAddress, AcceptsWebAddressesAndDataPagesOnly) {
    using K = core::AddressKind;
    const AddressCase cases[] = {
        {"https://example.org/privacy", K::Web},
        {"http://example.org", K::Web},
        {"HTTPS://Example.org:8443/a/b?x=1&y=$(id);z#top", K::Web},
        {"https://[2001:db8::1]:443/p", K::Web},
        {"https://example.org/%E9%9A%90%E7%A7%81", K::Web},
        {"privacy.html", K::DataPage},
        {"pages/Policy.HTM", K::DataPage},

        {"", K::Refused, "empty"},
        {"-", K::Refused, "'-'"},
        {"--help", K::Refused, "option"},
        {"-https://example.org", K::Refused, "option"},
        {"file:///etc/shadow", K::Refused, "not file:"},
        {"javascript:alert(1)", K::Refused, "not javascript:"},
        {"market://details?id=x", K::Refused, "not market:"},
        {"mailto:a@example.org", K::Refused, "not mailto:"},
        {"https:example.org", K::Refused, "\"//\""},
        {"https://", K::Refused, "no well-formed host"},
        {"https:///etc/shadow", K::Refused, "no well-formed host"},
        {"https://:80/", K::Refused, "no well-formed host"},
        {"https://-x.org/", K::Refused, "no well-formed host"},
        {"https://example.org:99999999/", K::Refused, "no well-formed host"},
        {"https://user:pass@example.org/", K::Refused, "names a user"},
        {"https://example.org/a b", K::Refused, "whitespace"},
        {"https://example.org/\tx", K::Refused, "whitespace"},
        {"https://example.org/\nx", K::Refused, "control"},
        {"https://example.org/\x7f", K::Refused, "control"},
        {"https://example.org/\xe9\x9a\x90", K::Refused, "outside ASCII"},
        {"https://example.org/\"x\"", K::Refused, "may not hold"},
        {"https://example.org/a\\b", K::Refused, "may not hold"},
        {"https://example.org/%zz", K::Refused, "%-escape"},
        {"https://example.org/%4", K::Refused, "%-escape"},
        {"privacy.txt", K::Refused, "neither a web address"},
        {"www.example.org", K::Refused, "neither a web address"},
        {"privacy.html?x=1", K::Refused, "plain path"},
        {"pages/a%20b.html", K::Refused, "plain path"},
    };
    for (const AddressCase& c : cases) {
        const core::AddressCheck got = core::checkAddress(c.address);
        EXPECT_EQ(got.kind, c.kind) << "\"" << c.address << "\" (" << got.refusal << ")";
        if (c.kind == K::Refused) {
            EXPECT_NE(got.refusal.find(c.refusal), std::string::npos)
                << "\"" << c.address << "\": expected a reason with \"" << c.refusal << "\", got \"" << got.refusal << "\"";
        }
    }
    EXPECT_EQ(core::checkAddress(std::string("https://example.org/") + '\0' + "x").kind, K::Refused) << "a NUL byte";
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An engine over `dataRoot` whose system opener records what it is given.
struct Opening {
    std::vector<std::string> given;
    TestEngine t;
    explicit Opening(std::string dataRoot, bool systemAccepts = true, std::string appFolderName = {})
        : t(config(std::move(dataRoot), systemAccepts, std::move(appFolderName))) {}

    core::EngineConfig config(std::string dataRoot, bool systemAccepts, std::string appFolderName) {
        core::EngineConfig c;
        c.dataRoot = std::move(dataRoot);
        c.appFolderName = std::move(appFolderName);
        c.urlOpener = [this, systemAccepts](const std::string& url) {
            given.push_back(url);
            return systemAccepts;
        };
        return c;
    }
};

TEST(OpenUrl, ARefusedAddressNeverReachesTheOpenerAndIsNotASuccess) {
    Opening o(PL_SOURCE_DATA);
    o.t->log().setEnabled(false);  // as the ad manager leaves it: refusals are still told
    for (const char* refused : {"file:///etc/shadow", "--version", "https://example.org/a b", "privacy.txt", ""}) {
        EXPECT_FALSE(o.t->device().openUrl(refused)) << refused;
    }
    EXPECT_TRUE(o.given.empty()) << o.given.front();
    EXPECT_EQ(o.t.logCount("Refused to open"), 5u);
    EXPECT_EQ(o.t.logCount("empty address"), 1u);

    EXPECT_TRUE(o.t->device().openUrl("https://example.org/privacy?a=1&b=$(rm%20-rf%20~);id"));
    EXPECT_EQ(o.given, std::vector<std::string>{"https://example.org/privacy?a=1&b=$(rm%20-rf%20~);id"})
        << "a web address reaches the opener untouched, never a shell";
}

TEST(OpenUrl, ASystemThatCannotOpenIsNotASuccess) {
    Opening o(PL_SOURCE_DATA, false);
    EXPECT_FALSE(o.t->device().openUrl("https://example.org/"));
    EXPECT_EQ(o.given.size(), 1u);
    EXPECT_EQ(o.t.logCount("The system could not open \"https://example.org/\""), 1u);
}

TEST(OpenUrl, APageOfADataFolderOpensAsTheFileItself) {
    Opening o(PL_SOURCE_DATA);
    ASSERT_TRUE(o.t->device().openUrl("./privacy.html"));
    const std::string expected = "file://" + fs::canonical(fs::path(PL_SOURCE_DATA) / "privacy.html").string();
    EXPECT_EQ(o.given, std::vector<std::string>{expected});

    EXPECT_FALSE(o.t->device().openUrl("missing.html"));
    EXPECT_FALSE(o.t->device().openUrl("../data/privacy.html"));
    EXPECT_FALSE(o.t->device().openUrl("/etc/passwd.html"));
    EXPECT_EQ(o.given.size(), 1u) << o.given.back();
    EXPECT_EQ(o.t.logCount("no such file"), 1u);
    EXPECT_EQ(o.t.logCount("\"..\""), 1u);
    EXPECT_EQ(o.t.logCount("absolute path"), 1u);
}

TEST(OpenUrl, AFolderPageIsEscapedAndALinkOutOfTheDataIsRefused) {
    TempDir dir("pl-pages");
    const fs::path root = dir.path() / "my data #1";
    fs::create_directories(root);
    std::ofstream(root / "privacy.html") << "<p>policy</p>";
    std::ofstream(dir.path() / "outside.html") << "<p>not ours</p>";
    fs::create_symlink(dir.path() / "outside.html", root / "out.html");
    Opening o(root.string());
    ASSERT_TRUE(o.t->device().openUrl("privacy.html"));
    ASSERT_EQ(o.given.size(), 1u);
    EXPECT_NE(o.given[0].find("/my%20data%20%231/privacy.html"), std::string::npos) << o.given[0];
    EXPECT_FALSE(o.t->device().openUrl("out.html"));
    EXPECT_EQ(o.given.size(), 1u);
    EXPECT_EQ(o.t.logCount("leads out of the data root"), 1u);
}

// The copies' folder is named after the app the game names, or plainly "pages-…".
TEST(OpenUrl, APageInsideAnArchiveIsExtractedAndOpened) {
    for (const std::string appFolder : {"", "some-game"}) {
        Opening o(PL_DATA_ZIP, true, appFolder);
        ASSERT_TRUE(o.t->device().openUrl("privacy.html"));
        ASSERT_EQ(o.given.size(), 1u);
        const std::string prefix = "file://";
        ASSERT_EQ(o.given[0].substr(0, prefix.size()), prefix);
        const fs::path copy = o.given[0].substr(prefix.size());
        EXPECT_EQ(readAll(copy), readAll(fs::path(PL_SOURCE_DATA) / "privacy.html"));
        EXPECT_EQ(fs::status(copy.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all)
            << "the copy sits in a folder only the player can enter";
        const std::string folder = copy.parent_path().filename().string();
        const std::string named = appFolder.empty() ? "pages-" : appFolder + "-pages-";
        EXPECT_EQ(folder.substr(0, named.size()), named) << folder;
        EXPECT_EQ(folder.size(), named.size() + 6) << folder;

        EXPECT_FALSE(o.t->device().openUrl("none.html"));
        EXPECT_EQ(o.given.size(), 1u);
        EXPECT_EQ(o.t.logCount("no such file in the archive"), 1u);
        fs::remove_all(copy.parent_path());
    }
}

}  // namespace
