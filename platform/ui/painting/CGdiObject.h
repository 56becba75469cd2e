#pragma once
// The base of the drawing objects: owns one handle and deletes it with itself.

#include "CObject.h"
#include "GdiTypes.h"

class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() override;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  /// The handle, or null when the object holds none.
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  /// Takes a handle over; FALSE when one is already held or the handle is null.
  BOOL Attach(HGDIOBJ object);
  /// Gives the handle up without deleting it.
  HGDIOBJ Detach();
  /// Deletes the held handle (never a stock one); FALSE when none is held.
  BOOL DeleteObject();
  /// Makes this object a stock object of the given index (NULL_BRUSH, BLACK_PEN...).
  BOOL CreateStockObject(int index);
  /// The object that owns a handle: its wrapper, the permanent wrapper of a stock object, or
  /// a wrapper lent for a handle no object owns (it lives as long as the handle).
  static CGdiObject* FromHandle(HGDIOBJ object);

  HGDIOBJ m_hObject = nullptr;
};

/// A stock object's handle (WHITE_BRUSH, NULL_BRUSH, BLACK_PEN, DEFAULT_GUI_FONT...), or null.
HGDIOBJ GetStockObject(int index);
/// Deletes a handle that no wrapper owns; stock objects stay.
BOOL DeleteObject(HGDIOBJ object);
