#pragma once
// A command's update as a window's update handler leaves it, without a menu or button.

#include "CCmdUI.h"

/// Records a command's update: -1 while the handler did not say.
class RecordingCmdUI : public CCmdUI {
 public:
  int enabled = -1;
  int checked = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
  void SetCheck(int check) override { checked = check; }
};
