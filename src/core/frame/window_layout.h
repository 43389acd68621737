#pragma once
// Start-up decisions of the main window that depend only on the settings: the
// splash, the program path record, and the window geometry restored and saved.

#include <filesystem>

#include "core/settings/options.h"
#include "platform/registry.h"

namespace tidyrex {

inline constexpr int kMinWindowWidth = 742;
inline constexpr int kMinWindowHeight = 548;
inline constexpr int kDefaultMenuWidth = 241;
inline constexpr int kMinMenuWidth = 30;
inline constexpr int kMaxMenuWidth = 350;

// The splash is shown when the Options key is missing, has no ShowSplash, or
// ShowSplash is true. Reads only; creates nothing.
bool SplashShown(const platform::Registry& registry);

// Writes ExeName (the program file's full path) into the product key, creating it.
bool RecordProgramPath(platform::Registry& registry, const std::filesystem::path& exePath);

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

enum class WindowPlacement { Maximised, Centred, Designed };

struct WindowGeometry {
    WindowPlacement placement = WindowPlacement::Designed;
    Rect frame;          // outer frame for Centred; unused otherwise
    int menuWidth = kDefaultMenuWidth;
};

struct StoredGeometry {
    int state = 2;    // 1 maximised, 2 normal, other: leave the designed layout
    int height = 0;
    int width = 0;
    int menuWidth = kDefaultMenuWidth;
};

// The stored values (State 2, sizes 0 and MenuWidth 241 when missing).
StoredGeometry ReadStoredGeometry(const Options& options);

// State 1 maximises; State 2 gives Height x Width raised to the minimum size and
// centred on the screen's available area with integer halves; other states keep the
// designed layout. A size larger than the screen is cut to it (never below the
// minimum), so the window never starts off screen. The sidebar width is kept within
// 30..350.
WindowGeometry PlanWindowGeometry(const StoredGeometry& stored, const Rect& screen);

// Saves State (1 maximised, else 2), Height, Width and MenuWidth.
bool SaveWindowGeometry(Options& options, bool maximised, int height, int width, int menuWidth);

}  // namespace tidyrex
