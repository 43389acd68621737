#pragma once
// A startup configuration over real temporary folders and the in-memory registry.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/startup/inventory.h"
#include "core/startup/operations.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex::startup {

class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        cfg.registry = &reg;
        cfg.userFolder = dir / "config/autostart";
        cfg.commonFolder = dir / "xdg/autostart";
        cfg.storeFolder = dir / "data/Pelmora Tidyrex/Disabled_Startup";
    }

    void withRunLocations() {
        cfg.runLocations = RunLocations();
        for (const auto& l : cfg.runLocations)
            if (l.keyPath.find("RunServices") == std::string::npos) reg.createKey(l.root, l.keyPath);
    }

    std::string launcher(const std::string& exec) { return "[Desktop Entry]\nType=Application\nExec=" + exec + "\n"; }

    std::vector<StartupEntry> load() { return LoadStartupEntries(cfg); }

    // The row with this name (and location, when given); fails the test when missing.
    StartupEntry row(const std::string& name, const std::string& location = {}) {
        for (const auto& r : load())
            if (r.Name == name && (location.empty() || r.Location == location)) return r;
        ADD_FAILURE() << "no row " << name << " " << location;
        return {};
    }

    std::string userLoc() const { return FolderDisplay(cfg.userFolder); }
    std::string commonLoc() const { return FolderDisplay(cfg.commonFolder); }

    test::TempDir dir;
    platform::MemoryRegistry reg;
    StartupConfig cfg;
};

}  // namespace tidyrex::startup
