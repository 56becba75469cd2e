#include "CDataExchange.h"

#include "DialogManager.h"

namespace {

/// Thrown by Fail and caught by Run: the exchange stops where it failed.
struct ExchangeFailed {};

}  // namespace

CDataExchange::CDataExchange(CWnd* window, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(window) {}

HWND CDataExchange::PrepareCtrl(int id) {
  CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  if (!control) {
    // A member tied to a control the template lacks: nothing to exchange with.
    m_hWndLastControl = nullptr;
    Fail();
  }
  m_hWndLastControl = control->m_hWnd;
  m_bEditLastControl = FALSE;
  return control->m_hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  const HWND control = PrepareCtrl(id);
  m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl) {
    if (CWnd* control = CWnd::FromHandle(m_hWndLastControl)) {
      control->SetFocus();
      // The text at fault is selected, ready to be typed over.
      if (m_bEditLastControl) control->SendMessage(EM_SETSEL, 0, -1);
    }
  }
  throw ExchangeFailed{};
}

bool CDataExchange::Run(const std::function<void(CDataExchange*)>& exchange) {
  try {
    exchange(this);
    return true;
  } catch (const ExchangeFailed&) {
    return false;
  }
}
