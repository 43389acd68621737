/*
 * Decides whether a root-run program would write into another user's folders by checking the owner
 * of each root where its files go, and builds the refusal text naming that owner.
 */
#include "core/frame/home_guard.h"

namespace tidyrex {

std::vector<std::filesystem::path> OwnFileRoots(const platform::Environment& env) {
    return {env.homeFolder(), env.configHome(), env.dataHome()};
}

std::optional<ForeignPlace> ForeignPlaceForRoot(bool administrator, const std::vector<std::filesystem::path>& roots,
                                                const OwnerLookup& ownerOf) {
    // A program that is not administrator never refuses.
    if (!administrator) return std::nullopt;
    for (const auto& root : roots) {
        auto owner = ownerOf(root);
        // Roots are tried in the order home, config, data; roots whose owner is unknown or is uid
        // 0 are passed over, and the first other owner wins.
        if (owner && owner->uid != 0) return ForeignPlace{root, *owner};
    }
    return std::nullopt;
}

std::string ForeignHomeRefusal(const ForeignPlace& place, const std::string& program) {
    const std::string& user = place.owner.name;
    return "The program runs as root, but " + place.path.string() + " belongs to " + user +
           ". It writes none of its files there (settings, lists, journal, Trash): they would be owned by root in " +
           user + "'s home. Start it as " + user + " (\"" + program + "\" without sudo), or as root with root's " +
           "own home (\"sudo -H " + program + "\").";
}

}  // namespace tidyrex
