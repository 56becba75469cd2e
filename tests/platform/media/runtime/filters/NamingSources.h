#pragma once
// Sources of the kinds that name other files or addresses (a concatenation list, playlists,
// manifests, a session description, a subtitle index, a video in chunks), with the files they
// name: FIFOs (an open of one would wait) and real clips (an open of one would read another
// video). The opener's tests and the program's share them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ClipMaker.h"

namespace cliptest {

/// A source of a kind that names other files, with the files it names: FIFOs (an open of
/// one would wait) and real clips (an open of one would read another video).
struct NamingCase {
  const char* name;
  std::string text;
  std::vector<std::string> fifos;
  std::vector<std::string> clips;
  /// What the opener says the file is.
  const char* refusal;
};

inline std::string DashManifest(const std::string& base) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
         "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" "
         "type=\"static\" mediaPresentationDuration=\"PT1S\" minBufferTime=\"PT1S\">\n"
         " <Period>\n  <AdaptationSet mimeType=\"video/mp4\">\n"
         "   <Representation id=\"1\" bandwidth=\"100000\" width=\"160\" height=\"120\" "
         "codecs=\"mp4v.20.9\">\n"
         "    <BaseURL>" +
         base +
         "</BaseURL>\n"
         "   </Representation>\n  </AdaptationSet>\n </Period>\n</MPD>\n";
}

/// A Magic Lantern video's file header (52 bytes) announcing no frames of its own.
inline std::string MlvHeader() {
  std::string h = "MLVI";
  const auto put32 = [&h](uint32_t v) {
    for (int k = 0; k < 4; ++k) h.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  put32(52);
  h += std::string("v2.0\0\0\0\0", 8);
  h += std::string(8, '\x11');  // the recording's identifier
  h += std::string(8, '\0');    // file number, file count, flags
  h += std::string(4, '\0');    // video and audio classes: none
  put32(0);
  put32(0);
  put32(25);
  put32(1);
  return h;
}

inline const std::vector<NamingCase>& NamingCases() {
  static const std::vector<NamingCase> cases = {
      {"list.mp4",
       "ffconcat version 1.0\nfile 'clip.avi'\nfile 'named.avi'\n",
       {"named.avi"},
       {"clip.avi"},
       "an FFmpeg concatenation list"},
      {"play.mp4",
       "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nnamed.ts\n#EXTINF:1.0,\nclip.avi\n#EXT-X-ENDLIST\n",
       {"named.ts"},
       {"clip.avi"},
       "an HLS playlist"},
      {"play.m3u8",
       "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nnamed.ts\n#EXT-X-ENDLIST\n",
       {"named.ts"},
       {},
       "an HLS playlist"},
      {"clip.mp4", DashManifest("real.mp4"), {}, {"real.mp4"}, "a DASH manifest"},
      {"clip.mpd", DashManifest("named.mp4"), {"named.mp4"}, {}, "a DASH manifest"},
      {"stream.sdp",
       "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=clip\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
       "m=video 5004 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\n",
       {},
       {},
       "an SDP session description"},
      {"subs.idx",
       "# VobSub index file, v7 (do not modify this line!)\nsize: 720x576\nid: en, index: 0\n"
       "timestamp: 00:00:01:000, filepos: 000000000\n",
       {"subs.sub"},
       {},
       "a VobSub subtitle index"},
      {"shot.mlv", MlvHeader(), {"shot.m00"}, {}, "a Magic Lantern video (MLV)"},
  };
  return cases;
}

/// Writes the case's source into folder, with the FIFOs and clips it names.
inline void MakeNamingCase(const std::string& folder, const NamingCase& c) {
  const std::string source = folder + "/" + c.name;
  std::ofstream(source, std::ios::binary).write(c.text.data(), static_cast<std::streamsize>(c.text.size()));
  for (const std::string& fifo : c.fifos) ASSERT_EQ(0, mkfifo((folder + "/" + fifo).c_str(), 0600));
  for (const std::string& clip : c.clips) {
    ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.frames = 12;
    if (clip.find(".mp4") != std::string::npos) spec.format = "mp4";
    ASSERT_TRUE(MakeClip(folder + "/" + clip, spec));
  }
}

}  // namespace cliptest
