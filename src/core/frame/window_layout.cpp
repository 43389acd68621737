/*
 * Turns stored registry and Options values into start-up choices: whether the splash shows, where
 * the program path is recorded, and a window placement planned against the screen.
 * SaveWindowGeometry writes back the four values that placement is read from.
 */
#include "core/frame/window_layout.h"

#include <algorithm>

#include "core/settings/settings.h"

namespace tidyrex {

bool SplashShown(const platform::Registry& registry) {
    auto v = registry.readValue(platform::RegRoot::CurrentUser, kOptionsKey, "ShowSplash");
    // A missing value, or one not stored as a DWORD, leaves the splash on.
    if (!v) return true;
    if (v->type == platform::RegType::Dword) return v->dword != 0;
    return true;
}

bool RecordProgramPath(platform::Registry& registry, const std::filesystem::path& exePath) {
    Settings s(registry);
    if (!s.OpenKey(kProductKey, true)) return false;
    bool ok = s.WriteString("ExeName", exePath.string());
    s.CloseKey();
    return ok;
}

StoredGeometry ReadStoredGeometry(const Options& options) {
    return {options.State(), options.Height(), options.Width(), options.MenuWidth()};
}

WindowGeometry PlanWindowGeometry(const StoredGeometry& stored, const Rect& screen) {
    WindowGeometry g;
    g.menuWidth = std::clamp(stored.menuWidth, kMinMenuWidth, kMaxMenuWidth);
    if (stored.state == 1) {
        g.placement = WindowPlacement::Maximised;
        return g;
    }
    if (stored.state != 2) {
        g.placement = WindowPlacement::Designed;
        return g;
    }
    g.placement = WindowPlacement::Centred;
    int width = std::max(stored.width, kMinWindowWidth);
    int height = std::max(stored.height, kMinWindowHeight);
    // Example: a stored 500 x 900 on a 1366 x 728 screen at 0,0 becomes 742 x 728, at left 683 -
    // 371 = 312 and top 364 - 364 = 0. A screen of zero width or height skips the cut.
    if (screen.width > 0) width = std::max(std::min(width, screen.width), kMinWindowWidth);
    if (screen.height > 0) height = std::max(std::min(height, screen.height), kMinWindowHeight);
    g.frame.width = width;
    g.frame.height = height;
    g.frame.left = screen.left + screen.width / 2 - width / 2;
    g.frame.top = screen.top + screen.height / 2 - height / 2;
    return g;
}

bool SaveWindowGeometry(Options& options, bool maximised, int height, int width, int menuWidth) {
    bool ok = options.setInteger("State", maximised ? 1 : 2);
    // ok stays on the right of && so every value is still written after an earlier one fails.
    ok = options.setInteger("Height", height) && ok;
    ok = options.setInteger("Width", width) && ok;
    ok = options.setInteger("MenuWidth", menuWidth) && ok;
    return ok;
}

}  // namespace tidyrex
