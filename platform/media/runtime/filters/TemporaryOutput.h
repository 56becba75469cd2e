#pragma once
// The temporary files the file writer writes a destination to: "<name>.XXXXXX.part" beside
// it, locked (flock) by their writer while it runs. A run killed outright leaves its file
// behind; a later run of the same destination removes such files once nobody holds them.

#include <time.h>

#include <string>

namespace vt {

/// True when entry (a name in a folder, outside bytes) is a temporary file of the
/// destination named destinationName (the destination's name without its folder).
bool IsTemporaryOutputOf(const std::string& entry, const std::string& destinationName);

/// Removes the temporary files of the destination at target (its real path) that are
/// regular files of this user, last changed before startedBefore, and locked by no
/// process. Anything that cannot be checked is left alone.
void RemoveStaleTemporaryOutputs(const std::string& target, const timespec& startedBefore);

}  // namespace vt
