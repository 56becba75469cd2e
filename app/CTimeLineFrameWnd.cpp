/*
 * The timeline pane frame owns a CTimeLineScrollView, created anew on WM_CREATE and deleted in the
 * destructor. It also holds two hover buttons whose commands zoom that view. OnSize stacks both
 * buttons in a left column kButtonSize wide and gives the view the rest of the content area. A
 * zoom scales the track width, the scroll sizes, the zoom factor and every item's left and right
 * edges by two together. This keeps items in place relative to the ruler.
 */
#include "CTimeLineFrameWnd.h"

#include "CImgStabApp.h"
#include "ControlMessages.h"
#include "CTimeLineScrollView.h"

namespace {
constexpr UINT kTitleString = 187;
constexpr UINT kContextMenu = 178;
constexpr COLORREF kWindowColour = 0xB4A0A0;
}  // namespace

BEGIN_MESSAGE_MAP(CTimeLineFrameWnd, CImgBaseFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_COMMAND(CTimeLineFrameWnd::kZoomInCommand, OnZoomIn)
  ON_COMMAND(CTimeLineFrameWnd::kZoomOutCommand, OnZoomOut)
END_MESSAGE_MAP()

CTimeLineFrameWnd::CTimeLineFrameWnd() {
  m_border = true;
  m_caption = true;
  if (CImgStabApp* app = GetImgStabApp()) SetTitle(app->LoadAppString(kTitleString));
  SetContextMenu(kContextMenu, kContextMenu);
  m_guiSet.SetWindowBkColor(kWindowColour);
}

CTimeLineFrameWnd::~CTimeLineFrameWnd() {
  // The child window is destroyed before its object is deleted, so no live window is left without
  // its object.
  if (m_view && m_view->m_hWnd) m_view->DestroyWindow();
  delete m_view;
}

int CTimeLineFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CImgBaseFrameWnd::OnCreate(cs) == -1) return -1;
  // A repeated WM_CREATE tears down any earlier view the same way the destructor does.
  if (m_view && m_view->m_hWnd) m_view->DestroyWindow();
  delete m_view;
  m_view = new CTimeLineScrollView;
  int result = 0;
  // A part that cannot be made leaves the pane without it; the pane itself stays.
  if (!m_view->Create(nullptr, "TimeLineScrollView", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(), this, 0))
    result = 1;
  const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | BS_OWNERDRAW;
  if (!m_zoomIn.Create("+", buttonStyle, CRect(), this, kZoomInCommand)) result = 1;
  if (!m_zoomOut.Create("-", buttonStyle, CRect(), this, kZoomOutCommand)) result = 1;
  return result;
}

void CTimeLineFrameWnd::OnSize(UINT type, int cx, int cy) {
  CImgBaseFrameWnd::OnSize(type, cx, cy);
  const CRect content = GetContentRect();
  if (m_view && m_view->m_hWnd)
    m_view->MoveWindow(content.left + kButtonSize, content.top, content.Width() - kButtonSize, content.Height());
  if (m_zoomIn.m_hWnd) m_zoomIn.MoveWindow(content.left, content.top, kButtonSize, kButtonSize);
  if (m_zoomOut.m_hWnd) m_zoomOut.MoveWindow(content.left, content.top + kButtonSize, kButtonSize, kButtonSize);
}

void CTimeLineFrameWnd::OnZoomIn() {
  if (!m_view) return;
  const CSize total = m_view->GetTotalSize();
  const int width = total.cx * 2;
  // Checked before anything changes, so a refused zoom leaves width, factor and items alone. From
  // 0x4000, doubling gives 0x8000, which is still allowed; from 0x8000 nothing happens.
  if (width > kMaxWidth) return;
  m_view->GetTrack().SetSize(width, total.cy);
  m_view->SetScrollSizes(MM_TEXT, CSize(width, total.cy));
  m_view->SetZoomFactor(m_view->GetZoomFactor() * 2);
  CTimeLineTrackItemArray& items = m_view->GetTrack().GetItems();
  for (int i = 0; i < items.GetSize(); ++i) {
    items[i].left *= 2;
    items[i].right *= 2;
  }
  m_view->Invalidate();
}

void CTimeLineFrameWnd::OnZoomOut() {
  // A factor below 2 means not zoomed in, so zooming out stops at factor 1.
  if (!m_view || m_view->GetZoomFactor() < 2) return;
  m_view->SetZoomFactor(m_view->GetZoomFactor() / 2);
  const CSize total = m_view->GetTotalSize();
  // The total size still holds the zoomed width here; it is halved for both the track and the
  // scroll sizes.
  m_view->GetTrack().SetSize(total.cx / 2, total.cy);
  m_view->SetScrollSizes(MM_TEXT, CSize(total.cx / 2, total.cy));
  CTimeLineTrackItemArray& items = m_view->GetTrack().GetItems();
  for (int i = 0; i < items.GetSize(); ++i) {
    // Halving truncates, so an edge at 13 becomes 6, and a later zoom in puts it at 12.
    items[i].left /= 2;
    items[i].right /= 2;
  }
  m_view->Invalidate();
}
