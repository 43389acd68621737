// tidyrex-cli analyze [--json] [--total] [--cross-mounts] FOLDER: the sizes and
// shares of a folder's sub-folders, largest first, as the analyzer lists them.

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/analyzer/folder_size.h"
#include "core/analyzer/row_sort.h"
#include "platform/interrupt.h"
#include "platform/system.h"

namespace tidyrex::cli {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The analyze command's options. CLI11 fills them through the shared_ptr in AddAnalyzeCommands
// before runAnalyze reads them.
struct AnalyzeArgs {
    bool json = false;
    bool totalOnly = false;
    bool crossMounts = false;
    bool showHidden = false;
    std::string folder;
};

int runAnalyze(const AnalyzeArgs& args, CliContext& ctx) {
    std::error_code ec;
    fs::path given(std::u8string(args.folder.begin(), args.folder.end()));
    // The error_code overloads keep file-system errors from throwing; a check that fails counts as
    // a missing folder.
    if (!fs::exists(given, ec)) return fail("folder does not exist: " + printable(args.folder));
    // The folder named on the command line may be reached through a link; nothing
    // found below it is followed.
    fs::path folder = fs::canonical(given, ec);
    if (ec) return fail("cannot resolve folder: " + printable(args.folder) + " (" + ec.message() + ")");
    if (!fs::is_directory(folder, ec)) return fail("not a folder: " + printable(args.folder));

    analyzer::AnalyzerOptions options;
    // By default the walk stays on the folder's own file system, and --cross-mounts lifts that
    // limit.
    options.oneFileSystem = !args.crossMounts;
    options.showHidden = args.showHidden;
    std::stop_source stopSource;
    // Ctrl-C requests a stop on stopSource. The walks get its token so they can end early, and
    // interrupted() tells a cut-short total apart from a finished one.
    platform::InterruptStop interrupt(stopSource);
    const std::u8string utf8 = folder.u8string();
    // The canonical path as UTF-8 bytes, which is the form the analyzer functions take.
    const std::string folderText(utf8.begin(), utf8.end());

    if (args.totalOnly) {
        // The --total path skips the row analysis and the volume checks and prints only the byte
        // sum.
        std::int64_t total = analyzer::FolderTotalSize(folderText, stopSource.get_token(), options);
        // Checked before printing, so a total cut short by Ctrl-C is never printed as the answer.
        if (interrupt.interrupted()) {
            fail("stopped");
            return kExitStopped;
        }
        if (args.json) {
            json out;
            putPath(out, "folder", folderText);
            out["total"] = total;
            std::cout << dumpJson(out) << "\n";
        }
        else std::cout << total << "\n";
        return 0;
    }

    auto volumes = platform::MakeSystemVolumes();
    analyzer::FolderAnalysis a = analyzer::AnalyzeFolder(folderText, *volumes, options, stopSource.get_token());
    // The checks run in order: volume readiness, then listing status, then stop. The first one
    // that fails decides the message.
    if (!a.ready) return fail("the volume of " + printable(a.folder) + " is not ready");
    if (a.status == platform::ListStatus::NoAccess) return fail("cannot read folder (no access): " + printable(a.folder));
    if (a.status != platform::ListStatus::Ok) return fail("cannot read folder: " + printable(a.folder));
    if (a.stopped) {
        fail("stopped");
        return kExitStopped;
    }
    // Folders below that cannot be read do not fail the command; they are counted, warned about,
    // and add 0 bytes.
    if (a.unreadableFolders > 0)
        std::cerr << "warning: " << a.unreadableFolders << " folder(s) below could not be read and count 0 b\n";

    analyzer::RowSortState sort;
    // Rows are put into the analyzer's after-analysis order before any output, so the JSON and the
    // text list the same order.
    analyzer::SortAfterAnalysis(a.rows, sort);

    if (args.json) {
        json rows = json::array();
        for (const auto& r : a.rows) {
            // A folder may be named "[FILES]" too: the kind tells the rows apart.
            json row;
            putPath(row, "name", r.name);
            // size and share start as null and are set only when the row has them, so a JSON
            // reader always finds both keys.
            row.update(json{{"size", nullptr},
                     {"share", nullptr},
                     {"kind", r.isHidden ? "hidden" : r.isFiles ? "files" : "folder"},
                     {"is_files_row", r.isFiles && !r.isHidden}});
            if (r.size) row["size"] = *r.size;
            if (r.share) row["share"] = *r.share;
            rows.push_back(std::move(row));
        }
        json out;
        putPath(out, "folder", a.folder);
        out["rows"] = std::move(rows);
        out["total"] = a.total;
        out["unreadable_folders"] = a.unreadableFolders;
        std::cout << dumpJson(out) << "\n";
        return 0;
    }

    std::cout << "Folder: " << printable(a.folder) << "\n";
    // The starting widths are those of the headers: "Folder" has 6 characters and "Size" has 4.
    std::size_t nameWidth = 6, sizeWidth = 4;
    std::vector<std::string> sizes;
    for (const auto& r : a.rows) {
        sizes.push_back(analyzer::SizeCellText(r, *ctx.locale));
        // The width is measured on the escaped text, because that is what gets printed, and it is
        // counted in bytes.
        nameWidth = std::max(nameWidth, printable(r.name).size());
        sizeWidth = std::max(sizeWidth, sizes.back().size());
    }
    std::cout << std::left << std::setw(static_cast<int>(nameWidth)) << "Folder" << "  " << std::right
              << std::setw(static_cast<int>(sizeWidth)) << "Size" << "  " << "Usage" << "\n";
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        std::cout << std::left << std::setw(static_cast<int>(nameWidth)) << printable(a.rows[i].name) << "  "
                  << std::right << std::setw(static_cast<int>(sizeWidth)) << sizes[i] << "  "
                  << std::setw(5) << analyzer::ShareCellText(a.rows[i]) << "\n";
    }
    // A row that has only a size, so that SizeCellText formats the total the same way as each row.
    analyzer::AnalyzerRow totalRow{"", false, a.total, std::nullopt};
    std::cout << "Total: " << analyzer::SizeCellText(totalRow, *ctx.locale) << "\n";
    return 0;
}

}  // namespace

void AddAnalyzeCommands(CLI::App& app, CommandTable& table) {
    // shared_ptr: the flags bind to its fields, and the handler's copy keeps it alive until the
    // command runs after parsing.
    auto args = std::make_shared<AnalyzeArgs>();
    CLI::App* cmd = app.add_subcommand("analyze", "Sizes and shares of a folder's sub-folders, largest first");
    cmd->add_flag("--json", args->json,
                  "Print JSON: {folder, rows:[{name,size,share,kind (folder, files or hidden),is_files_row}], total, "
                  "unreadable_folders}");
    cmd->add_flag("--show-hidden", args->showHidden,
                  "List hidden folders one by one (by default one [HIDDEN] row totals the hidden entries)");
    cmd->add_flag("--total", args->totalOnly,
                  "Print only the bytes of every file below FOLDER, hidden ones included");
    cmd->add_flag("--cross-mounts", args->crossMounts,
                  "Count volumes mounted below FOLDER too (by default they count 0 b)");
    cmd->add_option("FOLDER", args->folder, "The folder to analyse")->required();
    table.push_back(Command{cmd, [args](CliContext& ctx) { return runAnalyze(*args, ctx); }});
}

}  // namespace tidyrex::cli
