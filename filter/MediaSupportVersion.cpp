/*
 * Fills the media support library's fixed version record and formats any version record for
 * display.
 */
#include "MediaSupportVersion.h"

#include <cstdio>

void GetMediaSupportLibraryVersion(VersionRecord& v) {
  v.m_major = 4;
  v.m_minor = 2;
  v.m_build = 5;
  v.releaseFlag = 1;
  v.alphaFlag = 0;
  v.m_tag = "HEAD";
  v.m_date = "Jul 12 2001 14:36:03";
}

std::string VersionDisplayText(const VersionRecord& v) {
  char text[64];
  // For example, version 4.2, a release build, build 5 and not alpha gives "4.2 , Build 5 ".
  std::snprintf(text, sizeof text, "%d.%d%c, Build %d%c", static_cast<int>(v.m_major),
                static_cast<int>(v.m_minor), v.releaseFlag ? ' ' : 'x', static_cast<int>(v.m_build),
                v.alphaFlag ? 'a' : ' ');
  return text;
}
