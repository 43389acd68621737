#pragma once
// Fixtures of the Windows seam tests, made with the raw Win32 calls (not with the code
// under test): registry values, junctions, files held open, the program folder.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tidyrex::test::win {

// The folder of the running test program (tidyrex-cli.exe and the helpers are beside it).
std::filesystem::path ProgramFolder();

// The raw bytes and type of a registry value, read with RegQueryValueExW.
struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};
std::optional<RawValue> ReadRaw(HKEY root, const std::wstring& key, const std::wstring& name);
// Writes a REG_SZ value (creating the key) with RegSetValueExW.
void WriteRawString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text);
// Deletes the key with everything below it (ignores a missing one).
void DeleteRawKey(HKEY root, const std::wstring& key);
// The REG_SZ text of raw bytes (up to the first zero).
std::wstring TextOf(const RawValue& value);

// Makes link (a new folder) a junction to target (an absolute folder path).
bool MakeJunction(const std::filesystem::path& link, const std::filesystem::path& target);

// Holds a file open without any sharing until destroyed.
class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

// Whether the file exists, asked with the wide call on the "\\?\" form.
bool Exists(const std::filesystem::path& path);

// The items of the Recycle Bin whose original location is folder: their names.
std::vector<std::wstring> RecycledNamesFrom(const std::filesystem::path& folder);
// Restores the recycled item of that name from folder through the Recycle Bin's own
// "restore" command; false when it could not.
bool RestoreFromRecycleBin(const std::filesystem::path& folder, const std::wstring& name);

// UTF-8 text of wide text, and back.
std::string Utf8(const std::wstring& w);
std::wstring Wide(const std::string& s);

}  // namespace tidyrex::test::win
