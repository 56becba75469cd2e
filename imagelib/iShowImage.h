#pragma once

class iImageR;
class iUcharField;

/// Display window of byte pictures. No display exists in this system: constructing a
/// window fails with "Not implemented", and so do its operations.
class iShowImage {
public:
  /// Grey picture with a title and a legend line.
  iShowImage(const iUcharField& picture, const char* title, const char* legend);
  /// Colour picture of three byte planes of one size.
  iShowImage(const iUcharField& R, const iUcharField& G, const iUcharField& B, const char* title);
  ~iShowImage();
  iShowImage(const iShowImage&) = delete;
  iShowImage& operator=(const iShowImage&) = delete;

  /// Puts the window on the screen.
  void Show();
  /// Runs the window's event loop until it is closed.
  void DoEventLoop();
};

/// Shows three planes as an RGB picture; the planes must have one size.
void ShowColor(const iImageR& R, const iImageR& G, const iImageR& B, const char* title);
