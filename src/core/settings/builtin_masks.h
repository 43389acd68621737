#pragma once
// The mask entries the program brings of its own (not read from a list file).
// They join the mask list with the origin "internal"; their active flags live in
// the registry key Options\Masks.

#include <string>
#include <vector>

#include "platform/environment.h"

namespace tidyrex {

struct BuiltInMask {
    std::string mask;         // as shown in the list and used as the registry value name
    std::string description;  // the group of the found items
};

// The built-in entries for this system, in list order, each only when the file
// or folder it names exists. Paths use the system's separator. Never fails; an
// unreadable location simply gives no entry.
std::vector<BuiltInMask> BuiltInMaskEntries(const platform::Environment& env);

}  // namespace tidyrex
