#pragma once
// The rows of the Options dialog's lists and the small dialogs that add or change
// them: which entry is refused and why, the row a dialog adds, the row selected after
// a removal, sorting, and the two check commands. Repeats are exact texts (letter case
// counts); changes through the edit modes are not checked for repeats.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/rule_lists.h"

namespace tidyrex::options {

// The modes of the exclusion dialog and the lists they add to.
enum class ExclusionMode { File, Folder, EmptyFolder, Dupes };
ListKind ListOf(ExclusionMode mode);
// The mode of the exclusion dialog for a list (File for lists that are no exclusion list).
ExclusionMode ExclusionModeOf(ListKind kind);

// The mask dialog: both fields needed; a listed mask refused.
enum class MaskRefusal { None, Empty, Present };
MaskRefusal CheckNewMask(const std::vector<ListEntry>& list, std::string_view mask, std::string_view description);
// The mask row it adds: the user file's, switched on.
ListEntry NewMaskRow(std::string mask, std::string description);

// The exclusion dialog.
enum class ExclusionRefusal { None, Empty, Present };
ExclusionRefusal CheckNewExclusion(const std::vector<ListEntry>& list, std::string_view text);
ListEntry NewExclusionRow(ExclusionMode mode, std::string text);

// The change dialog: an empty first field closes it without changing anything.
bool ChangeAccepted(std::string_view firstField);

// The temporary-folder dialog (mode "New"): the folder needed; a listed folder refused.
enum class TempFolderRefusal { None, Empty, Exists };
TempFolderRefusal CheckNewTempFolder(const std::vector<ListEntry>& list, std::string_view folder);
// deleteFolder: the "Delete" method (the folder itself), else "Clean up" (its contents).
ListEntry NewTempFolderRow(std::string folder, bool deleteFolder, bool active);

// The custom-folder dialog.
inline constexpr std::int32_t kMaxDays = 1095;
// The days field after every change: digits only, at most 1095. An empty field is
// let through while typing.
enum class DaysRefusal { None, IllegalSymbol, OverLimit };
DaysRefusal CheckDaysWhileTyping(std::string_view text);
// At OK: folder and mask needed; days 0..1095 (an empty field is refused like an
// out-of-range one: a rule without an age limit would take every file); in mode
// "New" a row with the same folder and the same mask refused.
enum class CustomRefusal { None, FolderOrMaskEmpty, DaysLimit, Exists };
CustomRefusal CheckCustomFolder(const std::vector<ListEntry>* listForNew, std::string_view folder,
                                std::string_view mask, std::string_view days);
ListEntry NewCustomRow(std::string folder, std::string mask, std::string description, std::string days,
                       bool active);

// The row to select after row `removed` of a list of `countBefore` rows was deleted:
// the row now at that place, or the new last row; nullopt when the list is empty.
std::optional<std::size_t> SelectionAfterRemoval(std::size_t countBefore, std::size_t removed);

// Sorts the rows by the text key gives them, ascending, A to Z compared without
// regard to case; rows of equal text keep their order.
void SortRows(std::vector<ListEntry>& rows, const std::function<std::string(const ListEntry&)>& key);
// True when a sorts before b by those rules.
bool LessNoCaseAZ(std::string_view a, std::string_view b);

// "Check all" (true) and "Remove all" (false): every row's check mark; nothing deleted.
void SetAllActive(std::vector<ListEntry>& rows, bool active);

// The status line below a list: caption, ": " and the count.
std::string StatusLine(std::string_view caption, std::size_t count);

}  // namespace tidyrex::options
