#pragma once
// Environment and user folders seam.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidyrex::platform {

class Environment {
public:
    virtual ~Environment() = default;

    // The variable's value, or nullopt when it is not set.
    virtual std::optional<std::string> variable(std::string_view name) const = 0;
    // The user's home folder.
    virtual std::filesystem::path homeFolder() const = 0;
    // Per-user data folder root ($XDG_DATA_HOME, default ~/.local/share).
    virtual std::filesystem::path dataHome() const = 0;
    // Per-user configuration root ($XDG_CONFIG_HOME, default ~/.config).
    virtual std::filesystem::path configHome() const = 0;
    // The program folder: holds Language/, config/ and Help/ (read only).
    virtual std::filesystem::path programFolder() const = 0;
    // Full path of the running program file.
    virtual std::filesystem::path executablePath() const = 0;
};

}  // namespace tidyrex::platform
