// The persisted registry: one hive file per root under
// $XDG_CONFIG_HOME/pelmora-tidyrex/, loaded at construction and rewritten whole
// (atomically) for every root that changed when flush() runs.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/file_io.h"
#include "platform/registry_hive.h"
#include "platform/system.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;

const char* FileName(RegRoot root) {
    switch (root) {
    case RegRoot::CurrentUser: return "current-user.reg";
    case RegRoot::LocalMachine: return "local-machine.reg";
    case RegRoot::ClassesRoot: return "classes-root.reg";
    }
    return "unknown.reg";
}

constexpr RegRoot kRoots[] = {RegRoot::CurrentUser, RegRoot::LocalMachine, RegRoot::ClassesRoot};

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

class LinuxRegistry final : public HiveRegistry {
public:
    LinuxRegistry(fs::path folder, void (*warn)(const char*)) : folder_(std::move(folder)), warn_(warn) {
        for (RegRoot root : kRoots) load(root);
    }

    ~LinuxRegistry() override { flush(); }

    bool flush() override {
        bool ok = true;
        for (RegRoot root : kRoots) {
            int i = Index(root);
            if (!dirty_[i]) continue;
            // A file we could not read is never replaced: the changes stay in memory.
            if (locked_[i]) {
                ok = false;
                continue;
            }
            std::string error;
            if (!ensureFolder(error) || !WriteFileAtomic(path(root), hive(root).toText(), &error)) {
                // Said once until a save succeeds again; every later flush retries.
                if (!saveFailed_[i]) report("cannot save the settings file " + path(root).string() + ": " + error);
                saveFailed_[i] = true;
                ok = false;
                continue;
            }
            dirty_[i] = false;
            saveFailed_[i] = false;
        }
        return ok;
    }

protected:
    void changed(RegRoot root) override { dirty_[Index(root)] = true; }

private:
    fs::path path(RegRoot root) const { return folder_ / FileName(root); }

    void report(const std::string& message) const {
        if (warn_) warn_(message.c_str());
    }

    void load(RegRoot root) {
        const fs::path file = path(root);
        std::error_code ec;
        fs::file_status st = fs::status(file, ec);
        if (st.type() == fs::file_type::not_found) return;  // first run: empty, defaults apply
        int i = Index(root);
        if (ec || st.type() != fs::file_type::regular) {
            locked_[i] = true;
            report("the settings file " + file.string() +
                   " is not a readable file; it is left untouched and changes to these settings are not saved");
            return;
        }
        auto bytes = ReadFileBytes(file);
        if (!bytes) {
            locked_[i] = true;
            report("cannot read the settings file " + file.string() +
                   "; it is left untouched and changes to these settings are not saved");
            return;
        }
        RegistryHive::ParseError error;
        auto parsed = RegistryHive::parse(*bytes, &error);
        if (parsed) {
            hive(root) = std::move(*parsed);
            return;
        }
        setAside(root, error);
    }

    // Keeps a damaged file under another name so that nothing the user had is lost,
    // and starts this root empty.
    void setAside(RegRoot root, const RegistryHive::ParseError& error) {
        const fs::path file = path(root);
        const std::string base = file.string() + ".corrupt-" + Timestamp();
        std::string target = base;
        std::error_code ec;
        for (int n = 2; fs::symlink_status(target, ec).type() != fs::file_type::not_found; ++n)
            target = base + "-" + std::to_string(n);
        std::string what = "the settings file " + file.string() + " is damaged (line " + std::to_string(error.line) +
                           ": " + error.message + ")";
        if (std::rename(file.c_str(), target.c_str()) != 0) {
            locked_[Index(root)] = true;
            report(what + " and cannot be renamed (" + std::strerror(errno) +
                   "); it is left untouched, defaults apply and changes to these settings are not saved");
            return;
        }
        report(what + "; it was kept as " + target + " and default settings apply");
    }

    bool ensureFolder(std::string& error) {
        std::error_code ec;
        if (fs::is_directory(folder_, ec)) return true;
        fs::create_directories(folder_, ec);
        if (ec) {
            error = "cannot create " + folder_.string() + ": " + ec.message();
            return false;
        }
        // Settings are private to the user.
        ::chmod(folder_.c_str(), 0700);
        return true;
    }

    fs::path folder_;
    void (*warn_)(const char*);
    bool dirty_[kRootCount] = {};
    bool locked_[kRootCount] = {};
    bool saveFailed_[kRootCount] = {};
};

}  // namespace

std::unique_ptr<Registry> MakeSystemRegistry(const Environment& env, void (*warn)(const char* message)) {
    return std::make_unique<LinuxRegistry>(env.configHome() / "pelmora-tidyrex", warn);
}

}  // namespace tidyrex::platform
