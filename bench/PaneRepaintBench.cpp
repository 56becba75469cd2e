// A full repaint of a 1280x800 main window with six panes (captions, borders, a button bar),
// each painted through its off-screen bitmap. A frame's budget is 16 ms on one core.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <vector>

#include "CMediaFrameBaseWnd.h"
#include "CToolBarWnd.h"

namespace {

class BenchBar : public CToolBarWnd {
 public:
  void CreateButtons() override {
    for (int i = 0; i < 8; ++i) {
      if (i == 4) AddSeparator();
      AddButton(0, 32771 + i, 0, 0, 0, 0);  // no images: the layout and frames only
    }
  }
};

void BM_RepaintSixPanes(benchmark::State& state) {
  int argc = 1;
  char name[] = "PaneRepaintBench";
  char* argv[] = {name, nullptr};
  static QApplication* application = [&] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_FONT_DPI", "96", 1);
    return new QApplication(argc, argv);
  }();
  (void)application;
  auto* main = new CMediaFrameBaseWnd;
  main->CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW, 0, 0, 1280, 800, nullptr, nullptr);
  main->ShowWindow(SW_SHOW);
  std::vector<CMediaFrameBaseWnd*> panes;
  const CRect places[] = {{0, 0, 1280, 48},    {0, 48, 640, 420},   {640, 48, 1280, 420},
                          {0, 420, 640, 760}, {640, 420, 1280, 760}, {0, 760, 1280, 800}};
  for (int i = 0; i < 6; ++i) {
    CMediaFrameBaseWnd* pane = i == 0 ? new BenchBar : new CMediaFrameBaseWnd;
    pane->CreateEx(0, nullptr, "Pane", WS_CHILD | WS_VISIBLE, places[i], main, static_cast<UINT>(100 + i));
    if (i >= 1 && i <= 4) {
      pane->SetCaption(true);
      pane->SetTitle("Pane with a caption");
    }
    panes.push_back(pane);
  }
  for (auto _ : state) {
    main->Invalidate();
    main->UpdateWindow();
    for (CMediaFrameBaseWnd* pane : panes) {
      pane->Invalidate();
      pane->UpdateWindow();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  main->DestroyWindow();
}
BENCHMARK(BM_RepaintSixPanes)->Unit(benchmark::kMillisecond);

}  // namespace
