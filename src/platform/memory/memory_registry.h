#pragma once
// The registry for tests: the same hive semantics as the persisted store, kept in
// memory only.

#include "platform/registry_hive.h"

namespace tidyrex::platform {

class MemoryRegistry final : public HiveRegistry {
public:
    // Nothing to persist: true unless writes are made to fail.
    bool flush() override;

    // While on, every change and every flush fails and leaves the data as it was
    // (a full disk or a read-only store).
    void setFailWrites(bool fail) { failWrites_ = fail; }
    // How often flush was called (tests check that closing a key writes it out).
    int flushCount() const { return flushCount_; }

protected:
    bool writable(RegRoot) const override { return !failWrites_; }

private:
    bool failWrites_ = false;
    int flushCount_ = 0;
};

}  // namespace tidyrex::platform
