/*
 * Off-screen buffer: the constructor selects a bitmap the size of the rectangle into a compatible
 * memory DC, and the destructor copies it to the target, then restores and frees it.
 */
#include "CQXMemDC.h"

CQXMemDC::CQXMemDC(CDC* target, const RECT& rect) : m_Target(target), m_Rect(rect) {
  CreateCompatibleDC(target);
  m_Bitmap.CreateCompatibleBitmap(target, rect.right - rect.left, rect.bottom - rect.top);
  m_OldBitmap = SelectObject(&m_Bitmap);
}

CQXMemDC::~CQXMemDC() {
  if (m_Target != nullptr && m_OldBitmap != nullptr) {
    // The copy happens before the old bitmap is selected back, while the drawn bitmap is still in
    // this DC.
    m_Target->BitBlt(m_Rect.left, m_Rect.top, m_Rect.right - m_Rect.left, m_Rect.bottom - m_Rect.top, this, m_Rect.left,
                     m_Rect.top, SRCCOPY);
  }
  if (m_OldBitmap != nullptr) SelectObject(m_OldBitmap);
  m_Bitmap.DeleteObject();
  DeleteDC();
}
