#pragma once
// The static class's procedure ("Static"): texts, pictures, rectangles and frames painted
// through the device context in the colours the parent answers to WM_CTLCOLORSTATIC. Seen by
// the layer's sources only.

#include "ControlProcedure.h"

namespace vtui {

/// STM_SETIMAGE's wParam bit by which the dialog manager hands the picture over to the static.
constexpr WPARAM kStaticOwnsImage = 0x100;

class StaticProcedure : public ControlProcedure {
public:
  StaticProcedure(CWnd* window, DWORD style);
  ~StaticProcedure() override;
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  void Paint(CWnd* window);

  HBITMAP m_bitmap = nullptr;
  /// The picture came from the dialog template: the static frees it.
  bool m_ownsBitmap = false;
};

}  // namespace vtui
