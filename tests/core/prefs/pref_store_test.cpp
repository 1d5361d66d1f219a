// What every PrefStore promises, checked on the memory store and on the file
// store; the file store is closed and opened again before each check, so the
// checks see what reached the disk.
#include "core/prefs/pref_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "core/prefs/sqlite_pref_store.h"
#include "prefs_test_support.h"

namespace core {
namespace {

using namespace std::string_view_literals;

// Runs one set of checks against both the in-memory and the SQLite implementation of PrefStore.
// The parameter picks the implementation in make(), and a test writes through the shared store
// pointer, calls reopen() and reads back, so on the SQLite store the values come from a new
// connection. TearDown then demands that the whole run logged no warning or error.
struct StoreKind {
    const char* name;
    bool onDisk;
};

class PrefStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works with an empty
        // folder path.
        ASSERT_FALSE(dir_.path().empty()) << "cannot make a scratch folder";
        store = make();
    }

    void TearDown() override {
        // The store is closed before the log is read, so problems met while closing count too. It
        // also has to go before the fixture's members do: store is declared first and would
        // otherwise be destroyed last, after the log and the folder it uses.
        store.reset();
        EXPECT_THAT(log_.problems(), ::testing::IsEmpty());
    }

    std::unique_ptr<PrefStore> make() {
        if (!GetParam().onDisk) return std::make_unique<MemoryPrefStore>();
        return SqlitePrefStore::open((dir_.path() / "prefs.sqlite3").string(), log_);
    }

    void reopen() {
        // A memory store keeps nothing beyond its own life, so closing it would lose the values
        // under test.
        if (!GetParam().onDisk) return;
        // The old store is closed first; assigning directly would open the new one while the old
        // one still held the file.
        store.reset();
        store = make();
    }

    std::unique_ptr<PrefStore> store;

private:
    testing::TempDir dir_;
    testing::QuietLog log_;
};

TEST_P(PrefStoreContract, IntsRoundTrip) {
    const struct {
        const char* key;
        int value;
    } cases[] = {
        {"zero", 0},
        {"one", 1},
        {"minusOne", -1},
        {"max", std::numeric_limits<int>::max()},
        {"min", std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) store->setInt(c.key, c.value);
    reopen();
    for (const auto& c : cases) {
        EXPECT_TRUE(store->hasKey(c.key)) << c.key;
        // The fallback 12345 matches no stored value, so a lost key cannot pass for a hit.
        EXPECT_EQ(store->getInt(c.key, 12345), c.value) << c.key;
    }
}

TEST_P(PrefStoreContract, FloatsRoundTripBitForBit) {
    const struct {
        const char* key;
        float value;
    } cases[] = {
        {"pointSeven", 0.7f},
        {"third", 1.0f / 3.0f},
        {"negativeZero", -0.0f},
        {"smallestSubnormal", std::numeric_limits<float>::denorm_min()},
        {"max", std::numeric_limits<float>::max()},
        {"lowest", std::numeric_limits<float>::lowest()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"minusInfinity", -std::numeric_limits<float>::infinity()},
        {"quietNaN", std::numeric_limits<float>::quiet_NaN()},
        {"nanWithPayload", std::bit_cast<float>(std::uint32_t{0xFFC12345})},
        {"integral", 2.0f},
    };
    for (const auto& c : cases) store->setFloat(c.key, c.value);
    reopen();
    for (const auto& c : cases) {
        const float back = store->getFloat(c.key, 12345.0f);
        // Bits are compared because float equality would reject a NaN that came back intact and
        // accept 0.0 in place of -0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(c.value))
            << c.key << ": wrote " << c.value << ", read " << back;
    }
}

TEST_P(PrefStoreContract, AbsentAndWrongTypeReadsGiveTheFallback) {
    store->setInt("anInt", 5);
    store->setFloat("aFloat", 2.5f);
    reopen();
    EXPECT_EQ(store->getInt("absent", -7), -7);
    EXPECT_EQ(store->getFloat("absent", -7.5f), -7.5f);
    EXPECT_FALSE(store->hasKey("absent"));
    // Types are not converted: the stored int 5 read as a float gives the fallback -1.5, not 5.0.
    EXPECT_EQ(store->getFloat("anInt", -1.5f), -1.5f);
    EXPECT_EQ(store->getInt("aFloat", -1), -1);
    EXPECT_TRUE(store->hasKey("anInt"));
    EXPECT_TRUE(store->hasKey("aFloat"));
}

TEST_P(PrefStoreContract, WritingTheOtherTypeReplacesTheKey) {
    store->setInt("key", 3);
    store->setFloat("key", 1.5f);
    reopen();
    EXPECT_EQ(store->getInt("key", -1), -1) << "the int should be gone";
    EXPECT_EQ(store->getFloat("key", -1.0f), 1.5f);

    store->setInt("key", 7);
    reopen();
    EXPECT_EQ(store->getFloat("key", -1.0f), -1.0f) << "the float should be gone";
    EXPECT_EQ(store->getInt("key", -1), 7);
}

TEST_P(PrefStoreContract, AnyTextIsAKeyOfItsOwn) {
    const std::string_view keys[] = {
        ""sv,
        " "sv,
        "当前角色"sv,
        "\xF0\x9F\x8E\xAE"sv,
        "it's"sv,
        "\"quoted\""sv,
        "'; DROP TABLE prefs; --"sv,
        "x'); DELETE FROM prefs; --"sv,
        "?1"sv,
        "%_*"sv,
        "a"sv,
        "a\0b"sv,
        "A"sv,
        "a "sv,
    };
    const std::string longKey(10000, 'k');
    // Every key is written before any is read, each with its index as value, so two keys that were
    // merged would show up. If "a\0b" were cut at its zero byte, its 11 would overwrite the 10
    // stored under "a".
    for (int i = 0; i < static_cast<int>(std::size(keys)); ++i) store->setInt(keys[i], i);
    store->setInt(longKey, -1);
    reopen();
    for (int i = 0; i < static_cast<int>(std::size(keys)); ++i) {
        EXPECT_EQ(store->getInt(keys[i], -100), i) << "key \"" << keys[i] << "\" (" << keys[i].size() << " bytes)";
    }
    EXPECT_EQ(store->getInt(longKey, -100), -1);
    // This is the first half of a stored key, which must not match by prefix.
    EXPECT_FALSE(store->hasKey("当前"));
}

TEST_P(PrefStoreContract, DeletedKeysStayDeleted) {
    store->setInt("a", 1);
    store->setFloat("b", 2.0f);
    store->setInt("c", 3);
    store->deleteKey("b");
    // Deleting a key that was never written is allowed and must not log a problem, which TearDown
    // checks.
    store->deleteKey("neverWritten");
    reopen();
    EXPECT_TRUE(store->hasKey("a"));
    EXPECT_FALSE(store->hasKey("b"));
    EXPECT_EQ(store->getFloat("b", -1.0f), -1.0f);
    EXPECT_EQ(store->getInt("c", -1), 3);

    store->deleteAll();
    reopen();
    EXPECT_FALSE(store->hasKey("a"));
    EXPECT_FALSE(store->hasKey("c"));

    // Clearing must leave a store that still accepts and keeps writes.
    store->setInt("afterClear", 9);
    reopen();
    EXPECT_EQ(store->getInt("afterClear", -1), 9);
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefStoreContract,
                         ::testing::Values(StoreKind{"Memory", false}, StoreKind{"Sqlite", true}),
                         [](const ::testing::TestParamInfo<StoreKind>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace core
