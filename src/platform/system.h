#pragma once
// Factories of the real implementations for the system the program runs on.

#include <memory>

#include "platform/environment.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "platform/volumes.h"

namespace tidyrex::platform {

std::unique_ptr<Environment> MakeSystemEnvironment();
// The persisted registry of this user (on Linux: one hive file per root under
// $XDG_CONFIG_HOME/pelmora-tidyrex/). Warnings (a corrupt hive set aside) go to warn.
std::unique_ptr<Registry> MakeSystemRegistry(const Environment& env, void (*warn)(const char* message) = nullptr);
// The user's locale (setlocale(LC_ALL, "") is applied by this call).
std::unique_ptr<Locale> MakeSystemLocale();
// The mounted volumes of this system.
std::unique_ptr<Volumes> MakeSystemVolumes();

}  // namespace tidyrex::platform
