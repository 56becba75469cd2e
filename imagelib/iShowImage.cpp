/*
 * A display layer that is not implemented: both constructors, Show and DoEventLoop report "Not
 * implemented" through ErrExit. ShowColor checks that three real planes have one size, turns each
 * one into bytes and hands them to a colour window.
 */
#include "iShowImage.h"

#include "ErrExit.h"
#include "iImageR.h"
#include "iUcharField.h"

iShowImage::iShowImage(const iUcharField&, const char*, const char*) {
  ErrExit("iShowImage::iShowImage", "Not implemented");
}

iShowImage::iShowImage(const iUcharField&, const iUcharField&, const iUcharField&, const char*) {
  ErrExit("iShowImage::iShowImage", "Not implemented");
}

iShowImage::~iShowImage() = default;

void iShowImage::Show() { ErrExit("iShowImage::Show", "Not implemented"); }

void iShowImage::DoEventLoop() { ErrExit("iShowImage::DoEventLoop", "Not implemented"); }

void ShowColor(const iImageR& R, const iImageR& G, const iImageR& B, const char* title) {
  if (R.Getnv() != G.Getnv() || R.Getnv() != B.Getnv() || R.Getnh() != G.Getnh() || R.Getnh() != B.Getnh())
    ErrExit("ShowColor", "R,G,B do not have the same size");
  iUcharField r, g, b;
  // Each plane is rounded half away from zero and then clamped to 0..255. For example, 254.6
  // becomes 255, 300 becomes 255 and -0.7 becomes 0.
  r.FromRealRoundClip(R);
  g.FromRealRoundClip(G);
  b.FromRealRoundClip(B);
  iShowImage window(r, g, b, title);
  window.Show();
  window.DoEventLoop();
}
