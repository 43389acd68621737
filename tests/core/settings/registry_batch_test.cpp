// A batch of settings changes: one write of the store at Commit, and the store as it
// was when the batch is dropped or its write fails.

#include <gtest/gtest.h>

#include "core/settings/options.h"
#include "core/settings/registry_batch.h"
#include "core/settings/settings.h"
#include "platform/memory/memory_registry.h"

namespace tidyrex {
namespace {

using platform::MemoryRegistry;
using platform::RegRoot;
using platform::RegValue;

// Forwards to a memory store; its flush can be made to fail while changes still land
// in memory (a full disk at the moment of saving).
class FlushFailing final : public platform::Registry {
public:
    MemoryRegistry inner;
    bool failFlush = false;
    bool keyExists(RegRoot r, std::string_view k) const override { return inner.keyExists(r, k); }
    bool createKey(RegRoot r, std::string_view k) override { return inner.createKey(r, k); }
    bool deleteKey(RegRoot r, std::string_view k) override { return inner.deleteKey(r, k); }
    std::vector<std::string> subKeys(RegRoot r, std::string_view k) const override { return inner.subKeys(r, k); }
    std::vector<std::string> valueNames(RegRoot r, std::string_view k) const override {
        return inner.valueNames(r, k);
    }
    std::optional<RegValue> readValue(RegRoot r, std::string_view k, std::string_view n) const override {
        return inner.readValue(r, k, n);
    }
    bool writeValue(RegRoot r, std::string_view k, std::string_view n, const RegValue& v) override {
        return inner.writeValue(r, k, n, v);
    }
    bool deleteValue(RegRoot r, std::string_view k, std::string_view n) override { return inner.deleteValue(r, k, n); }
    bool flush() override { return inner.flush() && !failFlush; }
};

constexpr std::string_view kKey = "\\Software\\Pelmora Software\\Tidyrex\\Options";

TEST(RegistryBatch, ManyWritesThroughTheAccessorReachTheStoreInOneFlush) {
    MemoryRegistry reg;
    int before = reg.flushCount();
    {
        RegistryBatch batch(reg);
        Options options(batch, "/data");
        EXPECT_TRUE(options.setBool("ShowHF", false));
        EXPECT_TRUE(options.setInteger("Priority", 6));
        EXPECT_TRUE(options.setString("Language", "german.lng"));
        EXPECT_EQ(reg.flushCount(), before) << "each accessor close must not write the store";
        // Reads through the batch and through the store see the changes at once.
        EXPECT_EQ(options.Priority(), 6);
        EXPECT_EQ(reg.readValue(RegRoot::CurrentUser, kKey, "Language"), RegValue::String("german.lng"));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(reg.flushCount(), before + 1);
    Options after(reg, "/data");
    EXPECT_FALSE(after.ShowHF());
    EXPECT_EQ(after.Priority(), 6);
}

// What a dropped batch or a failed write must leave: the values, keys and sub-keys as before.
struct RollbackCase {
    const char* name;
    bool commitFails;  // false: the batch is dropped without Commit
};

class RollbackTest : public ::testing::TestWithParam<RollbackCase> {};

TEST_P(RollbackTest, StoreIsAsBefore) {
    FlushFailing reg;
    reg.inner.writeValue(RegRoot::CurrentUser, kKey, "Sound", RegValue::Dword(1));
    reg.inner.writeValue(RegRoot::CurrentUser, std::string(kKey) + "\\Masks", "*.log", RegValue::Dword(0));
    reg.inner.writeValue(RegRoot::CurrentUser, std::string(kKey) + "\\Masks\\Deep", "x", RegValue::String("y"));
    reg.failFlush = GetParam().commitFails;
    {
        RegistryBatch batch(reg);
        Settings s(batch);
        ASSERT_TRUE(s.OpenKey(kKey, true));
        s.WriteBool("Sound", false);          // changed value
        s.WriteInteger("Priority", 2);        // new value
        s.DeleteValue("Sound");               // then removed
        s.CloseKey();
        ASSERT_TRUE(s.OpenKey("\\Software\\Pelmora Software\\Tidyrex\\New\\Level", true));  // new keys
        s.WriteString("a", "b");
        s.CloseKey();
        s.DeleteKey(std::string(kKey) + "\\Masks");  // a removed tree
        if (GetParam().commitFails) EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(reg.inner.readValue(RegRoot::CurrentUser, kKey, "Sound"), RegValue::Dword(1));
    EXPECT_FALSE(reg.inner.readValue(RegRoot::CurrentUser, kKey, "Priority").has_value());
    EXPECT_FALSE(reg.inner.keyExists(RegRoot::CurrentUser, "\\Software\\Pelmora Software\\Tidyrex\\New"));
    EXPECT_EQ(reg.inner.readValue(RegRoot::CurrentUser, std::string(kKey) + "\\Masks", "*.log"), RegValue::Dword(0));
    EXPECT_EQ(reg.inner.readValue(RegRoot::CurrentUser, std::string(kKey) + "\\Masks\\Deep", "x"),
              RegValue::String("y"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RollbackTest,
                         ::testing::Values(RollbackCase{"dropped", false}, RollbackCase{"write_failed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryBatch, RefusedChangeFailsTheCommitAndWritesNothing) {
    MemoryRegistry reg;
    reg.writeValue(RegRoot::CurrentUser, kKey, "Sound", RegValue::Dword(1));
    int before = reg.flushCount();
    RegistryBatch batch(reg);
    reg.setFailWrites(true);
    Options options(batch, "/data");
    EXPECT_FALSE(options.setBool("Sound", false));
    EXPECT_TRUE(batch.failed());
    reg.setFailWrites(false);
    EXPECT_FALSE(batch.Commit());
    EXPECT_EQ(reg.flushCount(), before);
    EXPECT_TRUE(Options(reg, "/data").Sound());
}

}  // namespace
}  // namespace tidyrex
