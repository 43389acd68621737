/*
 * Fetches the version file from the update folder, keeps it on disk only long enough to read it
 * back, parses its [Version] numbers and, when they are newer, asks through the request's
 * callbacks whether to open the downloads page. CheckForUpdate drives the whole path. The helpers
 * above it parse numbers, lower-case text and delete files without throwing.
 */
#include "core/frame/update_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include "core/frame/program_info.h"
#include "core/text/ini_file.h"
#include "platform/file_io.h"

namespace tidyrex {
namespace {

// Reads one [Version] key as a whole integer. Spaces and tabs at either end and one leading '+'
// are dropped. An empty value, trailing text or a number outside int range gives the fallback, so
// " +5 " is 5 while "5x" keeps the default.
int IntegerOr(const IniFile& ini, std::string_view key, int fallback) {
    auto text = ini.Value("Version", key);
    if (!text) return fallback;
    std::string_view s = *text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return fallback;
    return value;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char so that bytes above 0x7F never reach std::tolower as negative
    // values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

void RemoveQuietly(const std::filesystem::path& p) {
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, and that failure is ignored.
    std::filesystem::remove(p, ec);
}

}  // namespace

VersionInfo ParseVersionFile(std::string_view bytes) {
    IniFile ini = IniFile::Parse(bytes);
    VersionInfo v;
    v.major = IntegerOr(ini, "New_Maj_Name", v.major);
    v.minor = IntegerOr(ini, "New_Min_Name", v.minor);
    v.beta = IntegerOr(ini, "New_Beta_Name", v.beta);
    return v;
}

bool IsNewerVersion(const VersionInfo& v) {
    return kVersionMajor < v.major || (kVersionMajor == v.major && kVersionMinor < v.minor);
}

std::string WithHttpPrefix(std::string_view address) {
    std::string lower = Lower(address);
    if (lower.find("http://") != std::string::npos || lower.find("https://") != std::string::npos)
        return std::string(address);
    return "http://" + std::string(address);
}

UpdateCheckResult CheckForUpdate(platform::Http& http, const UpdateCheckRequest& request) {
    UpdateCheckResult result;
    const std::string address = WithHttpPrefix(request.updateFolder + std::string(kVersionFileName));
    // The destructor runs on every return below, so the version file is removed even when it was
    // never written.
    struct Cleanup {
        const std::filesystem::path& file;
        ~Cleanup() { RemoveQuietly(file); }
    } cleanup{request.versionFile};

    if (http.connectionKind() == platform::ConnectionKind::None) {
        result.outcome = UpdateOutcome::Offline;
        return result;
    }
    // This first request, made with false, is only checked for an answer of 200 or 302; the second
    // one fetches the body.
    platform::HttpResponse head = http.get(address, false);
    if (!head.answered || (head.status != 200 && head.status != 302)) {
        result.outcome = UpdateOutcome::NoAnswer;
        result.error = head.error;
        return result;
    }
    platform::HttpResponse body = http.get(address, true);
    if (!body.answered) {
        result.outcome = UpdateOutcome::DownloadFailed;
        result.error = body.error;
        return result;
    }
    std::string error;
    if (!platform::WriteFileAtomic(request.versionFile, body.body, &error)) {
        result.outcome = UpdateOutcome::WriteFailed;
        result.error = error;
        return result;
    }
    // A file that cannot be read back parses as empty text, which leaves every number at its
    // VersionInfo default.
    auto stored = platform::ReadFileBytes(request.versionFile);
    result.version = ParseVersionFile(stored ? *stored : std::string());
    if (!IsNewerVersion(result.version)) {
        result.outcome = UpdateOutcome::NotNewer;
        return result;
    }
    // Without an askOpenDownloads callback the answer counts as No.
    bool open = request.askOpenDownloads && request.askOpenDownloads();
    if (open && request.openAddress) request.openAddress(request.downloadPage);
    result.outcome = open ? UpdateOutcome::NewerOpened : UpdateOutcome::NewerDeclined;
    return result;
}

}  // namespace tidyrex
