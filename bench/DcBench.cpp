// The device context's common paths: copies and masks of a 1280x720 image, a gradient
// fill, and a hundred lines of text.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "CDC.h"
#include "CQXQShade.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Each pixel is i times seed, kept to its low 24 bits, so different seeds give the source and the
// target different content.
std::shared_ptr<vtui::Surface> MakeSurface(uint32_t seed) {
  auto surface = std::make_shared<vtui::Surface>();
  surface->width = kWidth;
  surface->height = kHeight;
  surface->pixels.resize(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < surface->pixels.size(); ++i) surface->pixels[i] = static_cast<uint32_t>(i * seed) & 0xFFFFFF;
  return surface;
}

// Copies the whole source onto the target with rop once per iteration. ClobberMemory keeps the
// writes from being optimised away, and the byte count is four per pixel.
void Blit(benchmark::State& state, DWORD rop) {
  CDC source, target;
  source.AttachSurface(MakeSurface(2654435761u));
  target.AttachSurface(MakeSurface(40503u));
  for (auto _ : state) {
    target.BitBlt(0, 0, kWidth, kHeight, &source, 0, 0, rop);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_BitBltSrcCopy(benchmark::State& state) { Blit(state, SRCCOPY); }
void BM_BitBltSrcAnd(benchmark::State& state) { Blit(state, SRCAND); }

void BM_GradientFill(benchmark::State& state) {
  CDC target;
  target.AttachSurface(MakeSurface(7u));
  CQXQShade shade(0x6A51FD, 0x50FAFE);
  int height = kHeight;
  for (auto _ : state) {
    // A new height each time, so every paint builds the gradient as a resized pane does.
    height = height == kHeight ? kHeight - 1 : kHeight;
    shade.Paint(&target, 0, 0, kWidth, height);
    benchmark::ClobberMemory();
  }
  // The byte count uses the full kHeight, even on the iterations that paint one row fewer.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_HundredTextLines(benchmark::State& state) {
  int argc = 1;
  char name[] = "DcBench";
  char* argv[] = {name, nullptr};
  // The static application is made only on the first run and kept for the rest of the process. The
  // last setenv argument 0 keeps any platform already chosen in the environment.
  static QApplication* application = [&] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  (void)application;
  CDC target;
  target.AttachSurface(MakeSurface(11u));
  CFont font;
  font.CreatePointFont(80, "MS Shell Dlg");
  target.SelectObject(&font);
  target.SetBkMode(TRANSPARENT);
  for (auto _ : state) {
    for (int line = 0; line < 100; ++line) {
      // Rows step by 7 pixels while each rectangle is 14 tall, so neighbouring bands overlap by
      // half. The last band, 693 to 707, still lies inside the 720 rows.
      RECT rect{4, line * 7, kWidth, line * 7 + 14};
      target.DrawText("Stabilizing &frame 1234 of 5678 - 21.7% done", &rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    }
  }
  // One item is one drawn line, so the rate column reads lines per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}

}  // namespace

// Each benchmark is timed in microseconds per iteration.
BENCHMARK(BM_BitBltSrcCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitBltSrcAnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradientFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HundredTextLines)->Unit(benchmark::kMicrosecond);
