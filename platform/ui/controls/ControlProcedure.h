#pragma once
// What the standard controls' procedures share: their window by handle (a subclassing object
// takes the window over), notifications to the parent, colours asked of the parent when they
// paint, and the toolkit widget inside. Seen by the layer's sources only.

#include <memory>

#include "CRect.h"
#include "ClassProcedure.h"
#include "ControlMessages.h"
#include "GdiTypes.h"

class CDC;
class QObject;
class QWidget;

namespace vtui {

class InputForwarder;

class ControlProcedure : public ClassProcedure {
public:
  explicit ControlProcedure(CWnd* window);
  ~ControlProcedure() override;

protected:
  /// The window's current object; null once it is gone.
  CWnd* Window() const;
  UINT Id() const;
  /// WM_COMMAND (id, code) with the control's handle to the parent.
  void NotifyParent(UINT code);
  /// WM_NOTIFY to the parent with the header filled in; the parent's answer.
  LRESULT NotifyParent(NMHDR* header, int code);
  /// Puts the system colours on dc and asks the parent (message is a WM_CTLCOLOR...); the
  /// brush to paint with: the parent's, or the system brush of kind when it answers none.
  HBRUSH AskColours(CDC& dc, UINT message);
  /// Fills the client area with brush; the hollow brush copies the parent's pixels under
  /// the control, so the parent's background shows through.
  void PaintBackground(CDC& dc, HBRUSH brush);
  /// The toolkit widget that fills the window, its input going through the window first.
  void Embed(InputForwarder* inner);
  /// The inner widget, or null.
  QWidget* Inner() const;
  /// Default processing shared by the controls: input to the inner widget, text, enabling,
  /// focus. False for what the control must do itself.
  bool HandleCommon(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  /// Context of toolkit connections: they end with the procedure.
  QObject* Guard() const { return m_guard.get(); }

  HWND m_hwnd;
  InputForwarder* m_input = nullptr;

private:
  std::unique_ptr<QObject> m_guard;
};

/// Copies the text into a caller's buffer of size characters (cut to fit, terminated); the
/// length copied.
LRESULT CopyText(const std::string& text, char* buffer, size_t size);

}  // namespace vtui
