/*
 * Plans and runs the removal of inventory entries. KindOf picks the kind from the KeyName prefix
 * or from KeyRemovable, and Plan builds a RemovalPlan. A dpkg plan comes from a simulated apt-get
 * removal, turned into an exact dpkg --remove command; flatpak and snap plans come from the
 * deployment or revision files, with their bytes on disk; a program plan comes from the entry's
 * own argument list. Execute runs a plan through the injected runner, then checks what is still
 * installed. RemoveEntries drives a whole run: journal, confirmation, re-planning until the set is
 * stable, execution, and one journal outcome per item.
 */
#include "core/uninstall/removal_plan.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/text/encoding.h"
#include "core/uninstall/dpkg_status.h"
#include "core/uninstall/package_source.h"
#include "platform/file_io.h"

namespace tidyrex::uninstall {

namespace fs = std::filesystem;

namespace {

// The prefixes that FlatpakEntries and SnapEntries put on KeyName.
constexpr std::string_view kFlatpakUser = "flatpak:user:";
constexpr std::string_view kFlatpakSystem = "flatpak:system:";
constexpr std::string_view kSnap = "snap:";

// Also drops a trailing '\r', so lines of CR LF output still match their prefixes.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string readStatus(const fs::path& p) {
    // An empty path gives empty text, so no sizes are found and no package counts as present.
    if (p.empty()) return {};
    return DecodeAnsi(platform::ReadFileBytes(p).value_or(""));
}

// Bytes below a folder, not following links (a deployed flatpak holds many).
std::uint64_t folderBytes(const fs::path& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        // Folders denied by permission are skipped rather than ending the walk.
        if (it->is_regular_file(sec) && !it->is_symlink(sec)) total += it->file_size(sec);
    }
    return total;
}

bool deployed(const fs::path& installation, const std::string& id) {
    std::error_code ec;
    return fs::is_directory(installation / "app" / id / "current" / "active", ec);
}

struct FlatpakKey {
    bool user = false;
    std::string id;
};

// The id is the rest of the key and may be empty; planFlatpak checks it.
std::optional<FlatpakKey> flatpakKey(const std::string& key) {
    if (key.rfind(kFlatpakUser, 0) == 0) return FlatpakKey{true, key.substr(kFlatpakUser.size())};
    if (key.rfind(kFlatpakSystem, 0) == 0) return FlatpakKey{false, key.substr(kFlatpakSystem.size())};
    return std::nullopt;
}

std::optional<std::string> snapName(const std::string& key) {
    if (key.rfind(kSnap, 0) == 0) return key.substr(kSnap.size());
    return std::nullopt;
}

// The bytes of the snap's revisions kept in the snaps folder (0 when none is there).
std::uint64_t snapBytes(const fs::path& snapsFolder, const std::string& name, bool* found = nullptr) {
    std::uint64_t total = 0;
    bool any = false;
    std::error_code ec;
    for (fs::directory_iterator it(snapsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        if (file.size() <= 5 || file.compare(file.size() - 5, 5, ".snap") != 0) continue;
        auto u = file.rfind('_');
        // Only files whose part before the last '_' is exactly the name count: for "foo",
        // "foo_12.snap" counts, but "foo_bar_12.snap" and "foobar_3.snap" do not. found is set by
        // any match, even a file of 0 bytes.
        if (u == std::string::npos || file.compare(0, u, name) != 0 || u != name.size()) continue;
        std::error_code sec;
        if (!it->is_regular_file(sec)) continue;
        any = true;
        total += it->file_size(sec);
    }
    if (found) *found = any;
    return total;
}

// The first installation of the requested kind, user or system.
const platform::FlatpakInstallation* installationOf(const platform::PackageSystem& s, bool user) {
    for (const auto& i : s.flatpak)
        if (i.user == user) return &i;
    return nullptr;
}

}  // namespace

std::vector<std::string> RemovalPlan::names() const {
    std::vector<std::string> out;
    for (const auto& p : packages) out.push_back(p.name);
    // Sorted, so two plans compare equal whatever order apt printed the packages in.
    std::sort(out.begin(), out.end());
    return out;
}

AptSimulation ParseAptSimulation(std::string_view output) {
    AptSimulation sim;
    for (const std::string& raw : SplitLines(output)) {
        std::string_view line = trim(raw);
        // apt-get -s prints lines like "Remv libfoo1 [1.2-3]", which give the name libfoo1 and the
        // version 1.2-3. Purg lines count as removals too, and a line without brackets leaves the
        // version empty.
        if (line.rfind("Remv ", 0) == 0 || line.rfind("Purg ", 0) == 0) {
            std::string_view rest = trim(line.substr(5));
            PlannedPackage p;
            auto space = rest.find(' ');
            p.name = std::string(rest.substr(0, space));
            if (space != std::string_view::npos) {
                std::string_view v = trim(rest.substr(space));
                if (v.size() >= 2 && v.front() == '[') {
                    auto close = v.find(']');
                    if (close != std::string_view::npos) p.version = std::string(v.substr(1, close - 1));
                }
            }
            if (!p.name.empty()) sim.removed.push_back(std::move(p));
        } else if (line.rfind("Inst ", 0) == 0 || line.rfind("Conf ", 0) == 0) {
            sim.other.emplace_back(line);
        } else if (line.rfind("E: ", 0) == 0) {
            // Error lines are kept without their "E: " prefix.
            sim.errors.emplace_back(line.substr(3));
        }
    }
    return sim;
}

std::map<std::string, std::uint64_t> InstalledSizes(std::string_view status) {
    std::map<std::string, std::uint64_t> out;
    for (const auto& s : ParseStanzas(status)) {
        auto pkg = s.get("Package");
        auto size = s.get("Installed-Size");
        if (!pkg || !size) continue;
        std::uint64_t kib = 0;
        // Installed-Size is in KiB, read digit by digit up to the first other character: "1536"
        // gives 1572864 bytes, and a missing number gives 0.
        for (char c : trim(*size)) {
            if (c < '0' || c > '9') break;
            kib = kib * 10 + static_cast<std::uint64_t>(c - '0');
        }
        std::uint64_t bytes = kib * 1024;
        out.emplace(*pkg, bytes);
        // Also keyed by name:arch, since apt may print a package that way; emplace keeps the first
        // stanza of a repeated key.
        if (auto arch = s.get("Architecture"); arch && !arch->empty()) out.emplace(*pkg + ":" + *arch, bytes);
    }
    return out;
}

// Prefixes are tested first, then KeyRemovable, which registry entries set. Anything else is taken
// as a dpkg package named by its KeyName.
RemovalKind KindOf(const TMyUninstallList& entry) {
    if (flatpakKey(entry.KeyName)) return RemovalKind::Flatpak;
    if (snapName(entry.KeyName)) return RemovalKind::Snap;
    if (entry.KeyRemovable) return RemovalKind::Program;
    return RemovalKind::Dpkg;
}

std::string LastLines(std::string_view output, std::size_t count) {
    std::vector<std::string> lines;
    for (std::string& l : SplitLines(output)) {
        // Progress lines redraw themselves with carriage returns: keep their last state.
        if (auto cr = l.find_last_of('\r'); cr != std::string::npos && cr + 1 < l.size()) l = l.substr(cr + 1);
        // Blank lines are dropped before the last ones are counted.
        if (!trim(l).empty()) lines.push_back(std::string(trim(l)));
    }
    std::string out;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        if (!out.empty()) out += '\n';
        out += lines[i];
    }
    return out;
}

RemovalPlan PackageRemover::Plan(const TMyUninstallList& entry) const {
    RemovalPlan plan;
    plan.entry = entry;
    plan.kind = KindOf(entry);
    switch (plan.kind) {
        case RemovalKind::Dpkg: return planDpkg(std::move(plan));
        case RemovalKind::Flatpak: return planFlatpak(std::move(plan));
        case RemovalKind::Snap: return planSnap(std::move(plan));
        case RemovalKind::Program: break;
    }
    // A program with its own uninstaller: what goes is up to that uninstaller.
    plan.packages.push_back({entry.DisplayName, entry.DisplayVersion, 0});
    plan.command = entry.UninstallArgv;
    plan.ok = !plan.command.empty();
    // With no argument list the plan fails, and its error shows the uninstall string when there is
    // one.
    if (!plan.ok) plan.error = entry.UninstallString.empty() ? "no uninstall command" : entry.UninstallString;
    return plan;
}

RemovalPlan PackageRemover::planDpkg(RemovalPlan plan) const {
    const std::string& name = plan.entry.KeyName;
    // The name goes onto apt-get's and dpkg's command lines, so it is checked first; "--" ends
    // their options too.
    if (!IsValidPackageName(name)) {
        plan.error = "\"" + name + "\" is not a valid package name";
        return plan;
    }
    if (system_.aptGetProgram.empty() || system_.dpkgProgram.empty()) {
        plan.error = "apt-get and dpkg are needed to remove packages";
        return plan;
    }
    std::string output;
    platform::ProcessOutcome outcome = runner_({{system_.aptGetProgram.string(), "-s", "remove", "--", name},
                                                true,
                                                [&](std::string_view chunk) { output += chunk; }});
    if (!outcome.started) {
        plan.error = outcome.error;
        return plan;
    }
    AptSimulation sim = ParseAptSimulation(output);
    // On failure, apt's E: lines are joined; without any, the last 6 lines of output become the
    // message.
    if (!outcome.succeeded()) {
        std::string message;
        for (const auto& e : sim.errors) message += (message.empty() ? "" : "\n") + e;
        plan.error = message.empty() ? LastLines(output, 6) : message;
        return plan;
    }
    // No Remv line means apt would remove nothing, so the package is treated as not installed.
    if (sim.removed.empty()) {
        plan.notInstalled = true;
        plan.error = LastLines(output, 1);
        return plan;
    }
    auto sizes = InstalledSizes(readStatus(system_.dpkgStatus));
    for (auto& p : sim.removed) {
        // Each name apt reports goes onto the dpkg command, so it must pass the same check.
        if (!IsValidPackageName(p.name)) {
            plan.error = "the package manager named an unexpected package \"" + p.name + "\"";
            return plan;
        }
        if (auto it = sizes.find(p.name); it != sizes.end()) p.bytes = it->second;
        plan.bytesFreed += p.bytes;
    }
    plan.packages = std::move(sim.removed);
    plan.otherChanges = std::move(sim.other);
    // The packages and bytes stay in the plan, so a refused removal can still be shown.
    if (!plan.otherChanges.empty()) {
        // dpkg removes exactly the set and installs nothing: a removal that needs more
        // than that is left to the package manager itself.
        plan.error = "the removal would also install or configure other packages";
        return plan;
    }
    // dpkg removes exactly these packages and refuses if anything else depends on them.
    plan.command = system_.elevation;
    for (std::string a : {system_.dpkgProgram.string(), std::string("--remove"), std::string("--")})
        plan.command.push_back(std::move(a));
    for (const auto& p : plan.packages) plan.command.push_back(p.name);
    plan.ok = true;
    return plan;
}

RemovalPlan PackageRemover::planFlatpak(RemovalPlan plan) const {
    auto key = flatpakKey(plan.entry.KeyName);
    // A lighter check than the listing's: the id must not be empty, start with '-' or contain '/'.
    if (key->id.empty() || key->id.front() == '-' || key->id.find('/') != std::string::npos) {
        plan.error = "\"" + key->id + "\" is not a valid application id";
        return plan;
    }
    const platform::FlatpakInstallation* inst = installationOf(system_, key->user);
    // No installation of that kind, or no active deployment, means not installed.
    if (!inst || !deployed(inst->folder, key->id)) {
        plan.notInstalled = true;
        plan.error = key->id + " is not installed";
        return plan;
    }
    // Uninstalling an application removes its deployment; runtimes stay.
    PlannedPackage p{key->id, plan.entry.DisplayVersion, folderBytes(inst->folder / "app" / key->id)};
    plan.bytesFreed = p.bytes;
    plan.packages.push_back(std::move(p));
    // The package and its bytes are filled in before this check, so a plan that cannot run still
    // shows what it covers.
    if (system_.flatpakProgram.empty()) {
        plan.error = "flatpak is needed to remove this application";
        return plan;
    }
    // flatpak asks for rights itself where the system installation needs them.
    plan.command = {system_.flatpakProgram.string(), "uninstall", "--noninteractive",
                    key->user ? "--user" : "--system", "--", key->id};
    plan.ok = true;
    return plan;
}

RemovalPlan PackageRemover::planSnap(RemovalPlan plan) const {
    const std::string name = *snapName(plan.entry.KeyName);
    if (!IsValidSnapName(name)) {
        plan.error = "\"" + name + "\" is not a valid snap name";
        return plan;
    }
    bool found = false;
    // Without a snapd installation nothing is found, so the snap counts as not installed.
    std::uint64_t bytes = system_.snap ? snapBytes(system_.snap->snapsFolder, name, &found) : 0;
    if (!found) {
        plan.notInstalled = true;
        plan.error = name + " is not installed";
        return plan;
    }
    plan.packages.push_back({name, plan.entry.DisplayVersion, bytes});
    plan.bytesFreed = bytes;
    if (system_.snapProgram.empty()) {
        plan.error = "snap is needed to remove this snap";
        return plan;
    }
    // snapd removes exactly this snap (its other revisions and data with it).
    plan.command = system_.elevation;
    for (std::string a : {system_.snapProgram.string(), std::string("remove"), name}) plan.command.push_back(std::move(a));
    plan.ok = true;
    return plan;
}

std::vector<std::string> PackageRemover::StillInstalled(const RemovalPlan& plan) const {
    std::vector<std::string> out;
    // A snap stays installed while any of its revision files is left.
    if (plan.kind == RemovalKind::Snap) {
        const std::string name = *snapName(plan.entry.KeyName);
        bool found = false;
        if (system_.snap) snapBytes(system_.snap->snapsFolder, name, &found);
        if (found) out.push_back(name);
        return out;
    }
    if (plan.kind == RemovalKind::Flatpak) {
        auto key = flatpakKey(plan.entry.KeyName);
        const platform::FlatpakInstallation* inst = installationOf(system_, key->user);
        if (inst && deployed(inst->folder, key->id)) out.push_back(key->id);
        return out;
    }
    // Program removals cannot be checked here, so nothing is reported as remaining.
    if (plan.kind != RemovalKind::Dpkg) return out;
    // Installed (or half-way) packages of the status database, by name and name:arch.
    std::set<std::string> present;
    for (const auto& s : ParseStanzas(readStatus(system_.dpkgStatus))) {
        auto pkg = s.get("Package");
        auto st = s.get("Status");
        if (!pkg || !st) continue;
        std::string state = std::string(trim(*st));
        // The last word of Status is the state: "install ok installed" gives installed, which
        // counts, while "deinstall ok config-files" does not. A Status without spaces is taken
        // whole, since npos + 1 is 0.
        state = state.substr(state.find_last_of(' ') + 1);
        if (state == "not-installed" || state == "config-files") continue;
        present.insert(*pkg);
        if (auto arch = s.get("Architecture"); arch && !arch->empty()) present.insert(*pkg + ":" + *arch);
    }
    for (const auto& p : plan.packages)
        if (present.count(p.name)) out.push_back(p.name);
    return out;
}

RemovalResult PackageRemover::Execute(const RemovalPlan& plan,
                                      const std::function<void(std::string_view)>& output) const {
    RemovalResult r;
    r.entry = plan.entry;
    r.plan = plan;
    // A plan that is not ok is never run; the result carries its error.
    if (!plan.ok || plan.command.empty()) {
        r.message = plan.error;
        return r;
    }
    std::string text;
    // Output is gathered for the message and also passed on live to the caller's callback.
    r.outcome = runner_({plan.command, false, [&](std::string_view chunk) {
                             text += chunk;
                             if (output) output(chunk);
                         }});
    if (!r.outcome.started) {
        r.message = r.outcome.error;
        return r;
    }
    // Only dpkg and snap commands carry the elevation prefix, so only they are checked for the
    // prompt's exit codes.
    bool elevated = (plan.kind == RemovalKind::Dpkg || plan.kind == RemovalKind::Snap) && !system_.elevation.empty();
    if (elevated && r.outcome.signal == 0 && (r.outcome.exitCode == 126 || r.outcome.exitCode == 127)) {
        // pkexec: the dialog was dismissed (126); no authorisation could be obtained,
        // often because no authentication agent runs to ask for the password (127).
        r.status = r.outcome.exitCode == 126 ? RemovalStatus::Cancelled : RemovalStatus::NotAuthorised;
        r.message = LastLines(text, 4);
        if (r.status == RemovalStatus::NotAuthorised) {
            r.terminalCommand = {"sudo"};
            // The elevation prefix is swapped for sudo: with elevation {"pkexec"}, {"pkexec",
            // "dpkg", "--remove", "--", "foo"} becomes {"sudo", "dpkg", "--remove", "--", "foo"}.
            r.terminalCommand.insert(r.terminalCommand.end(),
                                     plan.command.begin() + static_cast<std::ptrdiff_t>(system_.elevation.size()),
                                     plan.command.end());
        }
        return r;
    }
    r.remaining = StillInstalled(plan);
    // Removed needs both a successful run and nothing left. A clean exit that leaves a package is
    // Failed, and so is a failed exit that removed everything.
    if (r.outcome.succeeded() && r.remaining.empty()) {
        r.status = RemovalStatus::Removed;
        return r;
    }
    r.status = RemovalStatus::Failed;
    r.message = LastLines(text, 8);
    // When there are no output lines, the signal or exit code becomes the message.
    if (r.message.empty())
        r.message = r.outcome.signal ? "ended by signal " + std::to_string(r.outcome.signal)
                                     : "ended with code " + std::to_string(r.outcome.exitCode);
    return r;
}

namespace {

// The item type written to the journal.
std::string_view kindName(RemovalKind k) {
    switch (k) {
        case RemovalKind::Dpkg: return "package";
        case RemovalKind::Flatpak: return "flatpak";
        case RemovalKind::Snap: return "snap";
        case RemovalKind::Program: return "program";
    }
    return "program";
}

void journalResult(journal::RunJournal& run, std::size_t number, const RemovalResult& r) {
    using journal::ItemStatus;
    std::string remaining;
    // For example, remaining {"foo", "libfoo"} with the message "dpkg: error" gives "still
    // installed: foo libfoo; dpkg: error".
    for (const auto& p : r.remaining) remaining += (remaining.empty() ? "still installed: " : " ") + p;
    std::string why = r.message;
    if (!remaining.empty()) why = why.empty() ? remaining : remaining + "; " + why;
    switch (r.status) {
        case RemovalStatus::Removed: run.outcome(number, ItemStatus::Done, "removed"); break;
        case RemovalStatus::Declined: run.outcome(number, ItemStatus::Skipped, "declined", "the user said no"); break;
        case RemovalStatus::Cancelled: run.outcome(number, ItemStatus::Skipped, "cancelled", why); break;
        case RemovalStatus::NotAuthorised: run.outcome(number, ItemStatus::Skipped, "not-authorised", why); break;
        case RemovalStatus::NotStarted: run.outcome(number, ItemStatus::Failed, "not-started", why); break;
        case RemovalStatus::Failed: run.outcome(number, ItemStatus::Failed, "failed", why); break;
    }
}

}  // namespace

std::vector<RemovalResult> RemoveEntries(const std::vector<TMyUninstallList>& entries, const PackageRemover& remover,
                                         const RemovalSteps& steps, std::stop_token stop) {
    std::vector<RemovalResult> results;
    std::vector<journal::ItemIdentity> plan;
    // Every entry goes into the journal's plan before anything runs.
    for (const auto& e : entries) {
        journal::ItemIdentity id;
        id.path = e.KeyName;
        id.type = std::string(kindName(KindOf(e)));
        id.name = e.DisplayName;
        id.detail = e.DisplayVersion;
        plan.push_back(std::move(id));
    }
    journal::RunJournal run(steps.journal, journal::RunKind::Uninstall, "package", std::move(plan));
    // A stop request ends the loop before the next entry, and entries not reached get no result.
    for (std::size_t i = 0; i < entries.size() && !stop.stop_requested(); ++i) {
        RemovalResult r;
        r.entry = entries[i];
        r.plan = remover.Plan(entries[i]);
        if (!r.plan.ok) {
            r.message = r.plan.error;
            results.push_back(std::move(r));
            // Item numbers are 1-based: each pass pushes exactly one result, so results.size()
            // equals i + 1 here.
            journalResult(run, results.size(), results.back());
            continue;
        }
        // Without a confirm callback, every entry is declined.
        if (!steps.confirm || !steps.confirm(r.plan, false)) {
            r.status = RemovalStatus::Declined;
            results.push_back(std::move(r));
            journalResult(run, results.size(), results.back());
            continue;
        }
        // Right before the run: the set must still be the one the user agreed to.
        bool go = true;
        // Re-plans until a fresh plan matches the last confirmed one in names and command. Each
        // change asks again, with the second argument true. A fourth differing re-plan declines
        // without asking, so the user is asked at most three more times.
        for (int round = 0; go; ++round) {
            RemovalPlan again = remover.Plan(entries[i]);
            if (!again.ok) {
                r.plan = std::move(again);
                r.message = r.plan.error;
                go = false;
                break;
            }
            if (again.names() == r.plan.names() && again.command == r.plan.command) break;
            r.plan = std::move(again);
            if (round >= 3 || stop.stop_requested() || !steps.confirm(r.plan, true)) {
                r.status = RemovalStatus::Declined;
                go = false;
            }
        }
        if (!go) {
            results.push_back(std::move(r));
            journalResult(run, results.size(), results.back());
            continue;
        }
        // Right before the run: exactly what goes, and how.
        std::vector<std::string> names;
        for (const auto& p : r.plan.packages) names.push_back(p.name);
        // The exact names and command go into the journal before the command starts.
        run.step(i + 1, std::move(names), r.plan.command);
        // starting gets the 0-based index and the total count.
        if (steps.starting) steps.starting(i, entries.size(), r.plan);
        results.push_back(remover.Execute(r.plan, steps.output));
        journalResult(run, i + 1, results.back());
    }
    // finish gets true exactly when a stop left entries without results.
    run.finish(results.size() < entries.size());
    if (steps.journaled) steps.journaled(run.record(), run.error());
    return results;
}

// The pointers point into results and hold only while that vector is unchanged.
std::vector<const RemovalResult*> NotStartedResults(const std::vector<RemovalResult>& results) {
    std::vector<const RemovalResult*> out;
    for (const auto& r : results)
        if (r.status == RemovalStatus::NotStarted) out.push_back(&r);
    return out;
}

}  // namespace tidyrex::uninstall
