// Stabilizes raw 24-bit BGR video with the engine, from a file or standard input to a file or
// standard output, so that the engine runs between any decoder and encoder in a pipe:
//
//   ffmpeg -i in.mp4 -f rawvideo -pix_fmt bgr24 - |
//     stabilize_raw --size 1280x720 |
//     ffmpeg -f rawvideo -pix_fmt bgr24 -s 1280x720 -r 25 -i - out.mp4
//
// The engine's parameters are those the stabilization filter passes, derived from the same
// choices (edges cropped, zoomed up or filled; target window), and can be overridden.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AvailableMemory.h"
#include "RawFrames.h"
#include "RawInput.h"
#include "RawOutput.h"
#include "ToolOptions.h"
#include "VisibilityWindow.h"
#include "iException.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "rgb/iXRGB.h"

namespace {

constexpr const char* kUsage =
    "Usage: stabilize_raw --size WxH [options]\n"
    "Reads raw 24-bit BGR frames (no header, top row first), stabilizes them and writes them\n"
    "in the same format. Progress goes to standard error, and at the end the best visibility\n"
    "window: the part of the frame that every stabilized frame covers.\n"
    "\n"
    "  --size WxH            input frame size in columns x rows (required)\n"
    "  -i, --input PATH      input; '-' for standard input (default '-')\n"
    "  -o, --output PATH     output; '-' for standard output (default '-')\n"
    "  --lengths N|V,H,Z,R   filter lengths in frames for vertical pan, horizontal pan, zoom and\n"
    "                        rotation, 0 to 80 each; 0 or 1 leaves that motion as it is\n"
    "                        (default 20). Double them for field material.\n"
    "  --quality Q           quality mode of the motion estimator, 3 to 7 (default 7, the\n"
    "                        filter's default)\n"
    "  --window X,Y,W,H      target window: the part of the frame that must stay covered, and\n"
    "                        the output size when cropping (default: the whole frame)\n"
    "  --zoom-up             scale the target window up to the whole frame instead of cropping\n"
    "  --fill                fill uncovered pixels from neighbouring frames instead of cropping\n"
    "  --fields              every input image is one field of interlaced video\n"
    "  --crop 0|1            override: crop every frame to the target window (default: 1 unless\n"
    "                        zooming up or filling)\n"
    "  --limit 0|1           override: limit every correction so that the target window stays\n"
    "                        covered (default: 1, except when filling or when cropping to the\n"
    "                        whole frame)\n"
    "  --look-ahead N        frames of look-ahead, 0 to 8: the motion of up to N frame pairs\n"
    "                        is estimated at once, beside the warp (default: the threads less\n"
    "                        one, 1 to 8, fewer for large frames); the output is the same, N\n"
    "                        frames later\n"
    "  -q, --quiet           no progress\n"
    "  -h, --help            this text\n"
    "\n"
    "An output file is written under a temporary name and renamed when the run succeeds (an\n"
    "interrupted run removes it); a symbolic link is written through to its target, a device\n"
    "or FIFO such as /dev/null is written in place, and a file whose permissions forbid writing\n"
    "is refused.\n"
    "\n"
    "The output lags the input by the longest filter length + 1 + the look-ahead frames; every\n"
    "frame comes out, once and in order. Raw frames carry no size: a --size that does not match\n"
    "the input but divides its length goes unnoticed, except that no window may stay visible\n"
    "at the end (a warning then says so). Exit status: 0 done, 1 failure while stabilizing,\n"
    "2 bad options or input.\n"
    "\n";

struct Options {
  long cols = 0;
  long rows = 0;
  std::string input = "-";
  std::string output = "-";
  std::vector<long> lengths{20, 20, 20, 20};
  long quality = 7;
  bool windowGiven = false;
  long winX = 0;
  long winY = 0;
  long winW = 0;
  long winH = 0;
  bool zoomUp = false;
  bool fill = false;
  bool fields = false;
  long crop = -1;   // -1: derived
  long limit = -1;  // -1: derived
  long lookAhead = -1;  // -1: derived from the threads
  bool quiet = false;
};

Options Parse(int argc, char** argv) {
  Options o;
  bool sizeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(rawvideo::kEnvironmentHelp, stdout);
      std::exit(0);
    }
    if (arg == "--zoom-up") {
      o.zoomUp = true;
      continue;
    }
    if (arg == "--fill") {
      o.fill = true;
      continue;
    }
    if (arg == "--fields") {
      o.fields = true;
      continue;
    }
    if (arg == "-q" || arg == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (i + 1 >= argc) throw rawvideo::UsageError("unknown option or missing value: '" + arg + "' (see --help)");
    const std::string value = argv[++i];
    if (arg == "--size") {
      rawvideo::ParseSize(value, o.cols, o.rows);
      sizeGiven = true;
    } else if (arg == "-i" || arg == "--input") {
      o.input = value;
    } else if (arg == "-o" || arg == "--output") {
      o.output = value;
    } else if (arg == "--lengths") {
      o.lengths = rawvideo::ParseList(value, 0, 80, "--lengths");
      if (o.lengths.size() == 1) o.lengths.assign(4, o.lengths[0]);
      if (o.lengths.size() != 4) throw rawvideo::UsageError("--lengths takes one number or four (V,H,Z,R)");
    } else if (arg == "--quality") {
      o.quality = rawvideo::ParseLong(value, 3, 7, "--quality");
    } else if (arg == "--window") {
      const std::vector<long> w = rawvideo::ParseList(value, 0, rawvideo::kMaxSide, "--window");
      if (w.size() != 4) throw rawvideo::UsageError("--window takes four numbers X,Y,W,H");
      o.winX = w[0];
      o.winY = w[1];
      o.winW = w[2];
      o.winH = w[3];
      o.windowGiven = true;
    } else if (arg == "--crop") {
      o.crop = rawvideo::ParseLong(value, 0, 1, "--crop");
    } else if (arg == "--limit") {
      o.limit = rawvideo::ParseLong(value, 0, 1, "--limit");
    } else if (arg == "--look-ahead") {
      o.lookAhead = rawvideo::ParseLong(value, 0, Korvane::iStabilizer::kMaxLookAhead, "--look-ahead");
    } else {
      throw rawvideo::UsageError("unknown option '" + arg + "' (see --help)");
    }
  }
  if (!sizeGiven) throw rawvideo::UsageError("--size WxH is required (see --help)");
  rawvideo::CheckEnvironment();
  if (!o.windowGiven) {
    o.winW = o.cols;
    o.winH = o.rows;
  }
  if (o.winW < 1 || o.winH < 1 || o.winX + o.winW > o.cols || o.winY + o.winH > o.rows)
    throw rawvideo::UsageError("--window must have a width and a height and lie inside the " +
                               std::to_string(o.cols) + "x" + std::to_string(o.rows) + " frame");
  if (o.zoomUp && o.fill) throw rawvideo::UsageError("--zoom-up and --fill exclude each other");
  // The filter's rules: crop unless zooming up or filling; limit unless filling, or cropping
  // to the whole frame (where a limit could only cancel the correction).
  if (o.crop < 0) o.crop = (o.zoomUp || o.fill) ? 0 : 1;
  const bool wholeFrame = o.winX == 0 && o.winY == 0 && o.winW == o.cols && o.winH == o.rows;
  if (o.limit < 0) o.limit = (o.fill || (o.crop == 1 && wholeFrame)) ? 0 : 1;
  return o;
}

// True while a progress line on the terminal waits for its end.
bool g_progressLineOpen = false;

/// Prints progress on one line that is rewritten on a terminal (a few times a second), or as
/// a line every few seconds otherwise (a log).
class Progress {
public:
  explicit Progress(bool quiet) : m_quiet(quiet), m_tty(isatty(fileno(stderr)) != 0) {}
  void Update(long in, long out) {
    if (m_quiet) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_next) return;
    if (m_tty) {
      std::fprintf(stderr, "\rstabilize_raw: %ld frames in, %ld out", in, out);
      g_progressLineOpen = true;
      m_next = now + std::chrono::milliseconds(200);
    } else {
      std::fprintf(stderr, "stabilize_raw: %ld frames in, %ld out\n", in, out);
      m_next = now + std::chrono::seconds(5);
    }
  }
  void Done() {
    if (g_progressLineOpen) std::fputc('\n', stderr);
    g_progressLineOpen = false;
  }

private:
  bool m_quiet;
  bool m_tty;
  // The first report comes after a second, so short runs stay quiet.
  std::chrono::steady_clock::time_point m_next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
};

/// Frames read ahead at most: one being read, one waiting, one the engine takes in (few and
/// small: packed bytes).
constexpr size_t kReadSlots = 3;
/// Stabilized frames waiting at most: one being written while the engine makes the next (each
/// a wide image: more would only take memory).
constexpr size_t kWriteSlots = 2;

/// What ReadAhead::Next throws once the run is ending for a failure elsewhere.
struct ReadingStopped : std::runtime_error {
  ReadingStopped() : std::runtime_error("reading stopped") {}
};

/// Reads the input on a thread of its own into a small ring of frame buffers, so that the
/// thread running the engine finds each frame read. Every frame read comes out, in order,
/// before the end of the input or a failure to read, which reaches the caller as it would
/// have from RawInput::Read.
class ReadAhead {
public:
  ReadAhead(std::unique_ptr<rawvideo::RawInput> input, size_t frameBytes)
      : m_state(std::make_shared<State>(std::move(input), frameBytes)) {
    m_thread = std::thread([state = m_state] { state->Run(); });
  }
  /// Waits for a reader that has finished; one still inside a read (of a pipe that nothing
  /// writes) is told to stop and left to end by itself, owning what it uses: a failing run
  /// must not wait for its input.
  ~ReadAhead() {
    bool ended = false;
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      m_state->quit = true;
      ended = m_state->ended;
    }
    m_state->changed.notify_all();
    if (ended)
      m_thread.join();
    else
      m_thread.detach();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  /// The next frame (valid until the next call), or nullptr at the clean end of the input;
  /// throws the failure that ended the reading once the frames before it are taken.
  const unsigned char* Next() {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (m_taken) {
      // The engine has copied the frame handed out last: its slot takes the next read.
      m_state->head = (m_state->head + 1) % kReadSlots;
      --m_state->count;
      m_taken = false;
      m_state->changed.notify_all();
    }
    m_state->changed.wait(lock, [&] { return m_state->count > 0 || m_state->ended || m_state->stopped; });
    if (m_state->stopped) throw ReadingStopped();
    if (m_state->count == 0) {
      if (m_state->failure) std::rethrow_exception(m_state->failure);
      return nullptr;
    }
    m_taken = true;
    ++m_frames;
    return m_state->slots[m_state->head].data();
  }
  /// Frames handed out so far.
  long Frames() const { return m_frames; }
  /// Makes a Next that waits for a frame, and every later one, throw ReadingStopped: the run
  /// has failed elsewhere and must not wait for an input that may be idle. Any thread.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      m_state->stopped = true;
    }
    m_state->changed.notify_all();
  }

private:
  /// Everything the reading thread touches, kept alive by it for as long as it runs.
  struct State {
    State(std::unique_ptr<rawvideo::RawInput> in, size_t frameBytes) : input(std::move(in)) {
      for (auto& slot : slots) slot.resize(frameBytes);
    }
    void Run() {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        changed.wait(lock, [&] { return count < kReadSlots || quit; });
        if (quit) break;
        // The slot behind the waiting frames is the reader's alone until it is counted.
        unsigned char* frame = slots[(head + count) % kReadSlots].data();
        lock.unlock();
        bool read = false;
        std::exception_ptr error;
        try {
          read = input->Read(frame);
        } catch (...) {
          error = std::current_exception();
        }
        lock.lock();
        if (!read) {
          failure = error;
          break;
        }
        ++count;
        changed.notify_all();
      }
      ended = true;
      changed.notify_all();
    }

    std::unique_ptr<rawvideo::RawInput> input;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<unsigned char> slots[kReadSlots];
    size_t head = 0;   ///< the oldest frame read
    size_t count = 0;  ///< frames read and not yet given back
    bool ended = false;
    bool quit = false;     ///< the reading thread is to end
    bool stopped = false;  ///< Next is to throw ReadingStopped
    std::exception_ptr failure;
  };

  std::shared_ptr<State> m_state;
  std::thread m_thread;
  bool m_taken = false;  ///< the caller holds the head slot
  long m_frames = 0;
};

/// Writes every stabilized frame, all of one size, on a thread of its own: the frames wait in
/// a small ring of images, so that the thread running the engine goes on with the next frame
/// while one is converted to bytes and written. A failure to write (a full disk, a closed
/// pipe) stops the writing and reaches the caller at its next hand-over or at Finish; the
/// input's reading stops then too, since the caller may be waiting for a frame.
class FrameWriter {
public:
  FrameWriter(rawvideo::RawOutput& out, ReadAhead& input) : m_out(out), m_input(input) {
    m_thread = std::thread([this] { Run(); });
  }
  ~FrameWriter() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_finishing = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  /// An image for the next stabilized frame, once one is free; throws the failure that
  /// stopped the writing.
  iXRGB& Free() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_count < kWriteSlots || m_failure; });
    if (m_failure) std::rethrow_exception(m_failure);
    return m_slots[(m_head + m_count) % kWriteSlots];
  }
  /// Hands over the image Free gave, filled with the next frame.
  void Write() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_count;
    }
    m_changed.notify_all();
  }
  /// Waits until every frame handed over is written; throws the failure that stopped the
  /// writing (also one of an earlier frame than a failure the caller is ending with).
  void Finish() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_count == 0 || m_failure; });
    if (m_failure) std::rethrow_exception(m_failure);
  }
  /// Frames written so far.
  long Frames() const { return m_frames.load(std::memory_order_relaxed); }
  /// The output size, once a frame was written (read after Finish).
  long Cols() const { return m_cols; }
  long Rows() const { return m_rows; }

private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [&] { return m_count > 0 || m_finishing; });
      if (m_count == 0) return;
      // The head image is the writer's alone until it is given back.
      const iXRGB& img = m_slots[m_head];
      lock.unlock();
      std::exception_ptr error;
      try {
        WriteBytes(img);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error) {
        m_failure = error;
        lock.unlock();
        m_changed.notify_all();
        m_input.Stop();
        return;
      }
      m_head = (m_head + 1) % kWriteSlots;
      --m_count;
      m_changed.notify_all();
    }
  }
  void WriteBytes(const iXRGB& img) {
    const long frames = m_frames.load(std::memory_order_relaxed);
    if (frames == 0) {
      m_rows = img.Getnv();
      m_cols = img.Getnh();
      m_bytes.resize(rawvideo::FrameBytes(m_cols, m_rows));
    } else if (img.Getnv() != m_rows || img.Getnh() != m_cols) {
      throw std::runtime_error("the engine changed the output size from " + std::to_string(m_cols) + "x" +
                               std::to_string(m_rows) + " to " + std::to_string(img.Getnh()) + "x" +
                               std::to_string(img.Getnv()));
    }
    synth::XrgbToBgr(img, m_bytes.data());
    m_out.Write(m_bytes.data(), m_bytes.size());
    m_frames.store(frames + 1, std::memory_order_relaxed);
  }

  rawvideo::RawOutput& m_out;
  ReadAhead& m_input;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  iXRGB m_slots[kWriteSlots];
  size_t m_head = 0;   ///< the oldest frame handed over
  size_t m_count = 0;  ///< frames handed over and not yet written
  bool m_finishing = false;
  std::exception_ptr m_failure;
  // The writing thread's own.
  std::vector<unsigned char> m_bytes;
  long m_rows = 0;
  long m_cols = 0;
  std::atomic<long> m_frames{0};
  std::thread m_thread;
};

int Run(const Options& o) {
  iVectorUC lengths(4, iClear::Yes);
  for (long i = 0; i < 4; ++i) lengths.SetElement(i, static_cast<unsigned char>(o.lengths[static_cast<size_t>(i)]));
  Korvane::iStabilizer engine(lengths, o.limit, o.crop, o.fill ? 1 : 0, 0, 0, o.zoomUp ? 1 : 0, 0, o.fields ? 1 : 0,
                              o.quality);
  // The pipe takes every frame at the end anyway, so the frames more of lag cost nothing, and
  // the motion estimation runs beside the warp, a pair on each thread.
  // Each frame of it beyond the first takes a pair estimator: the default keeps to the memory
  // available, as the first frame's check will.
  if (o.lookAhead >= 0) {
    engine.setLookAhead(o.lookAhead);
  } else {
    const uint64_t available = AvailableMemory::FromSystem().Bytes();
    long depth = Korvane::iStabilizer::LookAheadFor(engine.getThreadCount(), o.rows, o.cols);
    for (engine.setLookAhead(depth); depth > 1 && engine.estimateMemory(o.rows, o.cols) > available;)
      engine.setLookAhead(--depth);
  }
  VisibilityWindow target;
  target.left = static_cast<int32_t>(o.winX);
  target.right = static_cast<int32_t>(o.cols - (o.winX + o.winW));
  target.up = static_cast<int32_t>(o.winY);
  target.down = static_cast<int32_t>(o.rows - (o.winY + o.winH));
  target.width = static_cast<int32_t>(o.cols);
  target.height = static_cast<int32_t>(o.rows);
  engine.setVisibilityWindow(target);

  auto file = std::make_unique<rawvideo::RawInput>(o.input, rawvideo::FrameBytes(o.cols, o.rows));
  rawvideo::RawOutput output(o.output);
  // Reading and writing run on threads of their own, so this thread only runs the engine.
  ReadAhead input(std::move(file), rawvideo::FrameBytes(o.cols, o.rows));
  FrameWriter writer(output, input);
  Progress progress(o.quiet);
  const auto start = std::chrono::steady_clock::now();

  try {
    while (const unsigned char* frame = input.Next()) {
      // The engine keeps its frames as these bytes: they go in without a conversion.
      engine.putNextBGR(frame, o.rows, o.cols);
      if (engine.getNextImage(writer.Free()) == 1) writer.Write();
      progress.Update(input.Frames(), writer.Frames());
    }
    engine.setLastImage();
    while (engine.getNextImage(writer.Free()) == 1) {
      writer.Write();
      progress.Update(input.Frames(), writer.Frames());
    }
    writer.Finish();
  } catch (...) {
    // The frames handed over go out first, as they would have one by one, and a failure to
    // write one of them is what the run reports: it came before this one.
    writer.Finish();
    throw;
  }
  progress.Done();
  if (writer.Frames() != input.Frames()) {
    throw std::runtime_error("the engine gave " + std::to_string(writer.Frames()) + " frames for " +
                             std::to_string(input.Frames()));
  }
  VisibilityWindow best;
  engine.getBestVisibilityWindow(best);
  output.Commit();

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!o.quiet) {
    std::fprintf(stderr, "stabilize_raw: %ld frames of %ldx%ld stabilized into %ldx%ld frames in %.1f s (%.1f frames/s), "
                 "written to %s\n",
                 input.Frames(), o.cols, o.rows, writer.Cols(), writer.Rows(), seconds,
                 seconds > 0 ? static_cast<double>(input.Frames()) / seconds : 0.0, output.Name().c_str());
  }
  // Reported even when quiet: it is the run's result besides the frames.
  const long visibleCols = static_cast<long>(best.width) - best.left - best.right;
  const long visibleRows = static_cast<long>(best.height) - best.up - best.down;
  std::fprintf(stderr,
               "stabilize_raw: best visibility window: x %d, y %d, width %ld, height %ld "
               "(borders left %d, right %d, up %d, down %d of %dx%d)\n",
               best.left, best.up, visibleCols, visibleRows, best.left, best.right, best.up, best.down, best.width,
               best.height);
  if (input.Frames() > 1 && (visibleCols <= 0 || visibleRows <= 0)) {
    std::fprintf(stderr,
                 "stabilize_raw: warning: no part of the frame stays visible in every stabilized frame; if the "
                 "clip is not one wild shake, --size %ldx%ld may not be the size of the input's frames\n",
                 o.cols, o.rows);
  }
  return 0;
}

/// A failure on a line of its own, also after a progress line left open on a terminal.
int Fail(int status, const char* prefix, const char* text) {
  std::fprintf(stderr, "%sstabilize_raw: %s%s\n", g_progressLineOpen ? "\n" : "", prefix, text);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = Parse(argc, argv);
    return Run(options);
  } catch (const rawvideo::UsageError& e) {
    return Fail(2, "", e.what());
  } catch (const iException& e) {
    return Fail(1, "the engine failed: ", e.what());
  } catch (const std::exception& e) {
    return Fail(1, "", e.what());
  }
}
