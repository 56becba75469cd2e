#pragma once
// A control window of a dialog template whose class the layer does not make yet: a plain
// child window with the template's text, style and id, gone with its dialog.

#include "CWnd.h"

namespace vtui {

class PlainControl : public CWnd {
public:
  /// Goes with its window, as the controls of a dialog do.
  void PostNcDestroy() override { delete this; }
};

}  // namespace vtui
