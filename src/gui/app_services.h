#pragma once
// What the window needs from outside (system seams, prompter, browser); tests give
// their own.

#include <QUrl>

#include <functional>
#include <memory>

#include "core/frame/command_line.h"
#include "gui/prompter.h"
#include "platform/environment.h"
#include "platform/http.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "platform/volumes.h"

namespace tidyrex::gui {

struct AppServices {
    platform::Environment* env = nullptr;
    platform::Registry* registry = nullptr;
    platform::Locale* locale = nullptr;
    Prompter* prompter = nullptr;
    std::function<std::unique_ptr<platform::Http>()> makeHttp;  // for the update check
    std::function<void(const QUrl&)> openUrl;                   // browser and help viewer
    StartSwitch startSwitch = StartSwitch::None;
    platform::Volumes* volumes = nullptr;  // the scan targets' volumes; null: the system's
    bool administrator = false;            // runs as root: told once that it acts on root's home
};

}  // namespace tidyrex::gui
