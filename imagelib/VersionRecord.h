#pragma once
// The library version that the stabilization filter asks for and shows.

#include <cstdint>
#include <string>

/// Version of the library as filled by GetLibraryVersion.
/// The filter shows it as "%d.%d%c, Build %d%c": a blank for a release build and 'x'
/// otherwise, then 'a' for an alpha build and a blank otherwise; the tag is not shown.
struct VersionRecord {
  int32_t m_major = 0;
  int32_t m_minor = 0;
  int32_t m_build = 0;
  /// 1 for a release build.
  unsigned char releaseFlag = 0;
  /// 1 for an alpha build.
  unsigned char alphaFlag = 0;
  /// Source-control tag the library was built from.
  std::string m_tag;
  /// Build date and time, "Mmm dd yyyy hh:mm:ss".
  std::string m_date;
};
