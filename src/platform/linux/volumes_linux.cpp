// Volumes on Linux: the mount table (/proc/self/mountinfo), statvfs for the sizes,
// sysfs for what kind of device a block device is.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/file_io.h"
#include "platform/linux/mount_table.h"
#include "platform/system.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace linux_mounts {

// A backslash followed by three octal digits becomes that byte, so "\040" gives a space. Values of
// 256 or more, such as "\777", and incomplete escapes are kept as written.
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto octal = [](char c) { return c >= '0' && c <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value < 256) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

namespace {

// Runs of spaces or tabs separate the fields, and no empty field is produced.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

template <typename F>
void forEachLine(std::string_view text, F f) {
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        f(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

// "8:1" gives major 8 and minor 1. An empty side (":1" or "8:") or any non-digit makes it return
// false.
bool parseDeviceNumbers(std::string_view s, unsigned& major, unsigned& minor) {
    std::size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= s.size()) return false;
    auto number = [](std::string_view d, unsigned& out) {
        unsigned v = 0;
        for (char c : d) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        out = v;
        return true;
    };
    return number(s.substr(0, colon), major) && number(s.substr(colon + 1), minor);
}

}  // namespace

// The "-" separator is searched for from field 6 onward because optional fields sit between the
// options and it. At least two fields must follow the separator: fstype and source. The root field
// is not used.
std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> out;
    forEachLine(text, [&](std::string_view line) {
        auto f = splitFields(line);
        // id parent major:minor root mount-point options [optional...] - fstype source super-options
        if (f.size() < 7) return;
        auto dash = std::find(f.begin() + 6, f.end(), std::string_view("-"));
        if (dash == f.end() || f.end() - dash < 3) return;
        MountEntry e;
        if (!parseDeviceNumbers(f[2], e.major, e.minor)) return;
        e.mountPoint = UnescapeMountField(f[4]);
        e.fileSystem = UnescapeMountField(*(dash + 1));
        e.source = UnescapeMountField(*(dash + 2));
        out.push_back(std::move(e));
    });
    return out;
}

// Fallback format: source, mount point and fstype. The device numbers stay as MountEntry sets them
// by default.
std::vector<MountEntry> ParseMounts(std::string_view text) {
    std::vector<MountEntry> out;
    forEachLine(text, [&](std::string_view line) {
        auto f = splitFields(line);
        if (f.size() < 3) return;
        MountEntry e;
        e.source = UnescapeMountField(f[0]);
        e.mountPoint = UnescapeMountField(f[1]);
        e.fileSystem = UnescapeMountField(f[2]);
        out.push_back(std::move(e));
    });
    return out;
}

namespace {

// A prefix match on whole path components: "/proc" matches "/proc" and "/proc/1" but not
// "/processes".
bool under(std::string_view path, std::string_view folder) {
    return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
                              path[folder.size()] == '/');
}

bool oneOf(std::string_view value, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool IsPseudoMount(const MountEntry& e) {
    // An empty or non-absolute mount point is treated as a pseudo mount.
    if (e.mountPoint.empty() || e.mountPoint.front() != '/') return true;
    if (under(e.mountPoint, "/proc") || under(e.mountPoint, "/sys") || under(e.mountPoint, "/dev")) return true;
    return oneOf(e.fileSystem, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs",
                                "pstore", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs",
                                "bpf", "binfmt_misc", "autofs", "rpc_pipefs", "nsfs", "efivarfs", "selinuxfs",
                                "nfsd", "sockfs", "pipefs", "usbfs", "binder", "fuse.gvfsd-fuse", "fuse.portal",
                                "fuse.lxcfs", "fuse.xdg-document-portal"});
}

// The order of the checks matters. Remote types come first, then optical, then RAM (tmpfs, ramfs
// or a zram source), then read-only images. Only then does a block device or a local type count as
// Removable or Fixed. For example, ext4 on "/dev/sdb1" with the removable flag set gives
// Removable.
VolumeKind ClassifyMount(const MountEntry& e, const DeviceTraits& device) {
    const std::string& t = e.fileSystem;
    if (oneOf(t, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "ceph", "glusterfs", "lustre",
                  "virtiofs", "sshfs", "fuse.sshfs", "fuse.glusterfs", "fuse.rclone", "fuse.s3fs", "davfs",
                  "fuse.davfs2", "fuse.cephfs"}))
        return VolumeKind::Remote;
    if (oneOf(t, {"iso9660", "udf"}) || device.optical) return VolumeKind::CDROM;
    if (oneOf(t, {"tmpfs", "ramfs"}) || e.source.rfind("/dev/zram", 0) == 0) return VolumeKind::RAM;
    // Read-only images (snaps, live systems) hold nothing to clean or size.
    if (oneOf(t, {"squashfs", "erofs"})) return VolumeKind::Unknown;
    bool blockDevice = e.major != 0 || e.source.rfind("/dev/", 0) == 0;
    // These are local disks whose device number is not the disk's (btrfs, zfs,
    // the union root of a container).
    bool localWithoutDevice = oneOf(t, {"btrfs", "zfs", "bcachefs", "overlay", "aufs"});
    if (blockDevice || localWithoutDevice) {
        if (device.removable) return VolumeKind::Removable;
        return VolumeKind::Fixed;
    }
    return VolumeKind::Unknown;
}

// Mounts keep their table order, except that a point mounted again moves to the position of its
// later entry.
std::vector<MountEntry> VisibleMounts(const std::vector<MountEntry>& entries) {
    std::vector<MountEntry> out;
    for (const auto& e : entries) {
        if (IsPseudoMount(e)) continue;
        // A later mount on the same point hides the earlier one.
        std::erase_if(out, [&](const MountEntry& o) { return o.mountPoint == e.mountPoint; });
        out.push_back(e);
    }
    return out;
}

// mountinfo is preferred. /proc/self/mounts is read only when mountinfo is empty or unreadable.
std::vector<MountEntry> ReadMountTable() {
    std::string info = ReadFileBytes("/proc/self/mountinfo").value_or("");
    if (!info.empty()) return ParseMountInfo(info);
    return ParseMounts(ReadFileBytes("/proc/self/mounts").value_or(""));
}

}  // namespace linux_mounts

namespace {

using linux_mounts::MountEntry;

// An unreadable file gives an empty string.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<MountEntry> readMountTable() { return linux_mounts::ReadMountTable(); }

// When the table has no major number, a source under /dev/ is stat'ed for the device it names.
// /sys/dev/block/M:m is resolved to its sysfs device folder, which tells whether the disk is
// removable. A sysfs path through USB or MMC is also treated as removable.
linux_mounts::DeviceTraits deviceTraits(const MountEntry& e) {
    linux_mounts::DeviceTraits t;
    unsigned major = e.major, minor = e.minor;
    if (major == 0 && e.source.rfind("/dev/", 0) == 0) {
        struct stat st{};
        if (::stat(e.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            major = ::major(st.st_rdev);
            minor = ::minor(st.st_rdev);
        }
    }
    if (major == 0) return t;
    std::error_code ec;
    fs::path dev = fs::canonical("/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), ec);
    if (ec) return t;
    // A partition's flags live on its disk.
    if (fs::exists(dev / "partition", ec)) dev = dev.parent_path();
    std::string removable = readText(dev / "removable");
    t.removable = !removable.empty() && removable[0] == '1';
    std::string sysPath = dev.string();
    if (sysPath.find("/usb") != std::string::npos || sysPath.find("/mmc") != std::string::npos) t.removable = true;
    t.optical = major == 11;  // SCSI CD-ROM (sr)
    return t;
}

// udev's escaping of label names: "\x20" for a blank.
std::string unescapeUdev(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // "\x20" gives a space. A "\x" without two hex digits after it is copied literally.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 2, 2)), nullptr, 16)));
            i += 3;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

// Device node (canonical) -> label, from /dev/disk/by-label.
std::map<std::string, std::string> readLabels() {
    std::map<std::string, std::string> labels;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/dev/disk/by-label", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code ec2;
        fs::path target = fs::canonical(it->path(), ec2);
        if (!ec2) labels[target.string()] = unescapeUdev(it->path().filename().string());
    }
    return labels;
}

// stat follows links, so a link to a directory counts as a folder.
bool isFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class LinuxVolumes final : public Volumes {
public:
    std::vector<Volume> list() const override { return build(linux_mounts::VisibleMounts(readMountTable())); }

    // weakly_canonical resolves the links of the existing part of the path, with a lexical
    // fallback. The holder is the longest mount point containing the path. With >=, a later entry
    // on the same point wins, matching how VisibleMounts hides earlier ones.
    std::optional<Volume> volumeOf(const fs::path& path) const override {
        std::error_code ec;
        fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
        if (ec) p = fs::absolute(path, ec).lexically_normal();
        // The mount that holds the path, whether it becomes a volume or not: a path on
        // /proc belongs to no volume rather than to "/".
        auto entries = readMountTable();
        const MountEntry* holder = nullptr;
        for (const auto& e : entries) {
            if (!RootContains(e.mountPoint, p)) continue;
            if (!holder || e.mountPoint.size() >= holder->mountPoint.size()) holder = &e;
        }
        if (!holder || linux_mounts::IsPseudoMount(*holder)) return std::nullopt;
        // build may drop the holder, for example when its mount point is not a folder, and then no
        // volume is returned.
        for (auto& v : build({*holder}))
            if (v.root == holder->mountPoint) return v;
        return std::nullopt;
    }

private:
    // Labels are read at most once, and only if some source is under /dev/. A failing statvfs
    // leaves the volume not ready and its sizes unset.
    static std::vector<Volume> build(const std::vector<MountEntry>& mounts) {
        std::map<std::string, std::string> labels;
        bool labelsRead = false;
        std::vector<Volume> out;
        for (const auto& e : mounts) {
            if (!isFolder(e.mountPoint)) continue;  // a file bind-mounted into a container
            Volume v;
            v.root = e.mountPoint;
            v.device = e.source;
            v.fileSystem = e.fileSystem;
            v.kind = linux_mounts::ClassifyMount(e, deviceTraits(e));
            v.system = e.mountPoint == "/";
            struct statvfs s{};
            if (::statvfs(e.mountPoint.c_str(), &s) == 0) {
                v.ready = true;
                v.totalBytes = static_cast<std::uint64_t>(s.f_blocks) * s.f_frsize;
                // f_bavail counts the blocks available to unprivileged users, so the free space
                // can be below what the file system reserves for root.
                v.freeBytes = static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
            }
            if (e.source.rfind("/dev/", 0) == 0) {
                if (!labelsRead) {
                    labels = readLabels();
                    labelsRead = true;
                }
                std::error_code ec;
                fs::path node = fs::canonical(e.source, ec);
                if (!ec) {
                    auto it = labels.find(node.string());
                    if (it != labels.end()) v.label = it->second;
                }
            }
            out.push_back(std::move(v));
        }
        // Volumes are sorted by the bytes of their root paths; stable_sort keeps table order among
        // equal roots.
        std::stable_sort(out.begin(), out.end(),
                         [](const Volume& a, const Volume& b) { return a.root.native() < b.root.native(); });
        return out;
    }
};

}  // namespace

std::unique_ptr<Volumes> MakeSystemVolumes() { return std::make_unique<LinuxVolumes>(); }

}  // namespace tidyrex::platform
