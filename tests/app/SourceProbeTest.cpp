// The probe that names a failing source's cause reads the file as the source filter does:
// a list or playlist whose lines name other files is no video of its own, so the probe
// cannot be sent to read (or fetch) what the user did not choose.

#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "CSourceProbe.h"

namespace apptest {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(SourceProbe, AListOrPlaylistNamingAClipIsNoVideoWhileTheClipItselfIs) {
  TempDir dir;
  const std::string clip = MakeSmallClip(dir, "clip.avi");
  const CSourceProbe direct(clip);
  ASSERT_TRUE(direct.HasVideo());
  EXPECT_EQ(160, direct.Width());
  EXPECT_EQ("", direct.Refusal());

  const struct {
    const char* name;
    std::string text;
    const char* kind;
  } kLists[] = {
      {"list.ffconcat", "ffconcat version 1.0\nfile '" + clip + "'\n", "an FFmpeg concatenation list"},
      {"list.txt", "ffconcat version 1.0\nfile 'clip.avi'\n", "an FFmpeg concatenation list"},
      {"play.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + clip + "\n#EXT-X-ENDLIST\n",
       "an HLS playlist"},
      // A manifest under a video's name, whose base address is the clip beside it.
      {"steady.mp4",
       "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
       "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" "
       "type=\"static\" mediaPresentationDuration=\"PT1S\" minBufferTime=\"PT1S\"><Period><AdaptationSet "
       "mimeType=\"video/x-msvideo\">"
       "<Representation id=\"1\" bandwidth=\"100000\"><BaseURL>clip.avi</BaseURL></Representation>"
       "</AdaptationSet></Period></MPD>\n",
       "a DASH manifest"},
  };
  for (const auto& list : kLists) {
    SCOPED_TRACE(list.name);
    const std::string path = dir.file(list.name);
    WriteText(path, list.text);
    const CSourceProbe probe(path);
    EXPECT_TRUE(probe.IsReadable());
    EXPECT_FALSE(probe.IsMedia());
    EXPECT_FALSE(probe.HasVideo());
    EXPECT_EQ(0, probe.Width());
    EXPECT_EQ(list.kind, probe.Refusal());
  }
}

}  // namespace
}  // namespace apptest
