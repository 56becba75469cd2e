#pragma once
// Version of the media-support library (the bitmap bridge), and the display form the filter
// gives every version record.

#include <string>

#include "VersionRecord.h"

/// Fills v with the bridge's version: 4.2, build 5, release, tag "HEAD", "Jul 12 2001 14:36:03".
void GetMediaSupportLibraryVersion(VersionRecord& v);

/// "%d.%d%c, Build %d%c": major, minor, a blank for a release build (else 'x'), build, 'a' for
/// an alpha build (else a blank).
std::string VersionDisplayText(const VersionRecord& v);
