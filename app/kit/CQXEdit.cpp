/*
 * Switches the media main window's accelerators off when this edit gains the focus and back on
 * when it loses it.
 */
#include "CQXEdit.h"

#include "CMediaFrameBaseWnd.h"

BEGIN_MESSAGE_MAP(CQXEdit, CEdit)
  ON_CONTROL_REFLECT(EN_SETFOCUS, OnSetFocusReflect)
  ON_CONTROL_REFLECT(EN_KILLFOCUS, OnKillFocusReflect)
END_MESSAGE_MAP()

void CQXEdit::OnSetFocusReflect() {
  // With no main frame found, nothing is switched.
  if (CMediaFrameBaseWnd* main = GetMediaMainFrame()) main->EnableAccelerators(false);
}

void CQXEdit::OnKillFocusReflect() {
  if (CMediaFrameBaseWnd* main = GetMediaMainFrame()) main->EnableAccelerators(true);
}
