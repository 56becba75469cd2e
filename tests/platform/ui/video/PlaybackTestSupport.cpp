/*
 * Builds the test clips once into a folder that lives for the whole program, and wraps a filter
 * graph in a Player. The graph and its player interfaces are created first, a clip is rendered
 * with Open, and then the wait helpers poll the graph. ShownFrame reads the renderer's current
 * picture and decodes the frame number drawn into it.
 */
#include "PlaybackTestSupport.h"

#include <memory>

namespace playbacktest {

const Clips& TestClips() {
  static std::unique_ptr<platformtest::TempDir> dir;
  static Clips clips;
  // A folder means the clips already exist. A failed MakeClip only records a test failure, so the
  // paths are still returned.
  if (dir) return clips;
  dir = std::make_unique<platformtest::TempDir>();
  cliptest::ClipSpec spec;
  spec.frames = 100;
  spec.frameCode = true;
  spec.gop = 12;
  clips.coded = dir->file("coded.avi");
  EXPECT_TRUE(cliptest::MakeClip(clips.coded, spec));
  spec.frames = 50;
  spec.audio = true;
  clips.withSound = dir->file("sound.avi");
  EXPECT_TRUE(cliptest::MakeClip(clips.withSound, spec));
  cliptest::ClipSpec sound;
  sound.video = AV_CODEC_ID_NONE;
  sound.audio = true;
  sound.frames = 50;  // 2 s at the clip's rate
  clips.soundOnly = dir->file("soundonly.avi");
  EXPECT_TRUE(cliptest::MakeClip(clips.soundOnly, sound));
  clips.unknown = dir->file("unknown.avi");
  EXPECT_EQ(2, cliptest::CopyWithFourcc(clips.coded, clips.unknown, "FMP4", "QZQZ"));
  return clips;
}

Player::Player() {
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.putVoid()));
  // Without a graph, no interface is asked for and each one stays null.
  if (!graph) return;
  graph->QueryInterface(IID_IMediaControl, control.putVoid());
  graph->QueryInterface(IID_IMediaEventEx, events.putVoid());
  graph->QueryInterface(IID_IMediaPosition, position.putVoid());
  graph->QueryInterface(IID_IMediaSeeking, seeking.putVoid());
  graph->QueryInterface(IID_IBasicVideo, video.putVoid());
  graph->QueryInterface(IID_IVideoWindow, window.putVoid());
  graph->QueryInterface(IID_IBasicAudio, audio.putVoid());
}

HRESULT Player::Open(const std::string& path) {
  return graph->RenderFile(vt::Utf8ToUtf16(path).c_str(), nullptr);
}

int Player::ShownFrame() {
  LONG bytes = 0;
  // A first call with no buffer asks only for the size. Anything smaller than a header means there
  // is no picture.
  if (video->GetCurrentImage(&bytes, nullptr) != S_OK || bytes < static_cast<LONG>(sizeof(BITMAPINFOHEADER)))
    return -1;
  // Rounds up to whole LONGs so the header is aligned. For example, 230440 bytes (a 40-byte header
  // plus 320x240x3) gives 57610 LONGs.
  std::vector<LONG> image((static_cast<size_t>(bytes) + sizeof(LONG) - 1) / sizeof(LONG));
  if (video->GetCurrentImage(&bytes, image.data()) != S_OK) return -1;
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
  // The pixel rows start biSize bytes in, right after the header.
  const auto* rows = reinterpret_cast<const uint8_t*>(image.data()) + header->biSize;
  return cliptest::ReadFrameCode(rows, header->biWidth, header->biHeight, DibWidthBytes(header->biWidth, 24));
}

bool Player::WaitForFrame(const std::function<bool(int)>& done, int limitMs) {
  const auto start = std::chrono::steady_clock::now();
  // ShownFrame's -1 also reaches done, which must reject it. Polls every 5 ms.
  while (!done(ShownFrame())) {
    if (SecondsSince(start) * 1000 > limitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool Player::WaitReady() {
  OAFilterState state = 0;
  // GetState returns S_OK only once the state change has finished within 20 s.
  return control->GetState(20000, &state) == S_OK;
}

bool Player::WaitForEvent(LONG code, int limitMs) {
  const auto start = std::chrono::steady_clock::now();
  while (SecondsSince(start) * 1000 < limitMs) {
    LONG got = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Each GetEvent waits up to 100 ms, so the limit is checked again at least that often. Events
    // of other codes are taken and lost.
    if (events->GetEvent(&got, &p1, &p2, 100) != S_OK) continue;
    events->FreeEventParams(got, p1, p2);
    if (got == code) return true;
  }
  return false;
}

ComPtr<IBaseFilter> Player::FilterOf(REFCLSID clsid) {
  ComPtr<IEnumFilters> list;
  if (FAILED(graph->EnumFilters(list.put()))) return {};
  IBaseFilter* f = nullptr;
  while (list->Next(1, &f, nullptr) == S_OK) {
    // Adopt keeps the reference that Next returned, so filters that don't match are released.
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(f);
    CLSID id{};
    if (SUCCEEDED(filter->GetClassID(&id)) && id == clsid) return filter;
  }
  return {};
}

}  // namespace playbacktest
