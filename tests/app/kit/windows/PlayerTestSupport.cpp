/*
 * Support for the player tests. RecordingListener counts and lists the calls it records by name,
 * and PlayerParent owns a shown top-level window for a player. DeliverUntil and DeliverFor deliver
 * posted events, with a short sleep between passes, until a condition holds or time runs out.
 * ShownFrame reads the frame code a window shows from its backing surface. Clips builds the test
 * clip files once per process and removes them at exit.
 */
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "ClipMaker.h"
#include "KitTestLoop.h"

namespace kittest {

// Each call whose name matches adds 1, since the bool comparison converts to 0 or 1.
int RecordingListener::Count(const std::string& what) const {
  int n = 0;
  for (const Call& c : calls) n += c.what == what;
  return n;
}

std::vector<std::string> RecordingListener::Names() const {
  std::vector<std::string> names;
  for (const Call& c : calls) names.push_back(c.what);
  return names;
}

// onError runs before the error is added, so the hook sees the calls up to, but not including,
// this one.
void RecordingListener::OnPlayerError(LPCSTR text) {
  if (onError) onError(text);
  // Recorded as it reads after the hook ran: the text must stay as it came for the whole call.
  Add("error", text);
}

// A failed CreateEx is only a non-fatal expectation, and the window is shown either way so it gets
// painted.
PlayerParent::PlayerParent() {
  EXPECT_TRUE(window.CreateEx(0, nullptr, "Player parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
  window.ShowWindow(SW_SHOW);
}

PlayerParent::~PlayerParent() { window.DestroyWindow(); }

// Events are delivered before each check, so a condition met by events already posted returns true
// without sleeping. The deadline is tested only after a failed check, so a zero timeout still
// gives one delivery and one check.
bool DeliverUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    DeliverPosted();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The condition never holds, so this delivers for the whole time given.
void DeliverFor(double seconds) {
  DeliverUntil([] { return false; }, seconds);
}

// Returns -2 when there is no window or the surface is empty. UpdateWindow first paints anything
// pending so the surface is current.
int ShownFrame(CWnd* window) {
  if (!window || !window->GetSafeHwnd()) return -2;
  window->UpdateWindow();
  const std::shared_ptr<vtui::Surface> surface = window->BackingSurface();
  if (!surface || surface->width <= 0 || surface->height <= 0) return -2;
  // The frame code is read from bottom-up rows of 24-bit pixels, as a renderer keeps them.
  const int stride = surface->width * 3;
  // Surface row y becomes buffer row height - 1 - y. Each 0x00RRGGBB pixel is written as blue,
  // green, red, so 0x00102030 becomes 0x30, 0x20, 0x10.
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * surface->height);
  for (int y = 0; y < surface->height; ++y) {
    const uint32_t* in = surface->Row(y);
    uint8_t* out = rows.data() + static_cast<size_t>(surface->height - 1 - y) * stride;
    for (int x = 0; x < surface->width; ++x) {
      out[3 * x] = static_cast<uint8_t>(in[x]);
      out[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
      out[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
    }
  }
  return cliptest::ReadFrameCode(rows.data(), surface->width, surface->height, stride, kClipHeight);
}

namespace {

/// Removes the clips when the run ends.
struct ClipFiles {
  PlayerClips clips;
  ClipFiles() {
    // The process id keeps tests that run in parallel processes from sharing file names.
    const std::string base = ::testing::TempDir() + "vgkit_" + std::to_string(getpid()) + "_";
    clips.numbered = base + "numbered.avi";
    clips.withSound = base + "sound.avi";
    clips.soundOnly = base + "tone.avi";
    clips.unknownCodec = base + "unknown.avi";
    clips.damaged = base + "damaged.avi";
    // Nothing writes this path, so it names a file that does not exist.
    clips.missing = base + "missing.avi";
    cliptest::ClipSpec numbered;
    numbered.width = kClipWidth;
    numbered.height = kClipHeight;
    numbered.frames = 100;
    numbered.shake = 0;
    numbered.frameCode = true;
    EXPECT_TRUE(cliptest::MakeClip(clips.numbered, numbered));
    cliptest::ClipSpec sound = numbered;
    sound.audio = true;
    EXPECT_TRUE(cliptest::MakeClip(clips.withSound, sound));
    cliptest::ClipSpec tone;
    tone.video = AV_CODEC_ID_NONE;
    tone.audio = true;
    tone.frames = 50;
    EXPECT_TRUE(cliptest::MakeClip(clips.soundOnly, tone));
    EXPECT_EQ(2, cliptest::CopyWithFourcc(clips.numbered, clips.unknownCodec, "FMP4", "QZQZ"));
    std::ifstream in(clips.numbered, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The damaged clip is the first 70% of the numbered clip's bytes. For example, 1,000,000 bytes
    // become 700,000.
    std::ofstream(clips.damaged, std::ios::binary) << bytes.substr(0, bytes.size() * 7 / 10);
  }
  // The missing clip is never created, so it is left out. std::remove's result is ignored.
  ~ClipFiles() {
    for (const std::string* p :
         {&clips.numbered, &clips.withSound, &clips.soundOnly, &clips.unknownCodec, &clips.damaged})
      std::remove(p->c_str());
  }
};

}  // namespace

// The static is built on the first call only and destroyed at program exit, which removes the
// files. Failures while building are reported in the test that calls Clips first.
const PlayerClips& Clips() {
  static ClipFiles files;
  return files.clips;
}

}  // namespace kittest
