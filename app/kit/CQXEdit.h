#pragma once
// An edit field that switches the main window's keyboard accelerators off while it has the
// focus, so single-key accelerators do not take the keys typed into it.

#include "CEdit.h"

class CQXEdit : public CEdit {
 public:
  CQXEdit() = default;
  ~CQXEdit() override = default;

 protected:
  DECLARE_MESSAGE_MAP()

  void OnSetFocusReflect();
  void OnKillFocusReflect();
};
