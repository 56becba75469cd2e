#pragma once
// The temporary files the file writer writes a destination to: "<name>.XXXXXX.part" beside
// it, locked (flock) by their writer while it runs. A run killed outright leaves its file
// behind; a later run of the same destination removes such files once nobody holds them.
// A program that ends at once on a signal removes the files its runs hold from its handler,
// through the record below.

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

/// Records the temporary file at path (as its writer named it) as being written by this
/// process. Answers the record's slot, or -1 when the path is too long or every slot is taken
/// (the file is then left to RemoveStaleTemporaryOutputs).
int RecordTemporaryOutput(const char* path) noexcept;

/// Forgets a recorded file once it was renamed or removed; -1 is no record.
void ForgetTemporaryOutput(int slot) noexcept;

/// Removes every recorded file. Async-signal-safe: for the handler of a signal that ends the
/// process at once. A file renamed meanwhile is not found under its recorded name.
void RemoveRecordedTemporaryOutputs() noexcept;

}  // namespace vt
