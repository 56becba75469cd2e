#pragma once

#include <cstdio>
#include <memory>

#include "iTypes.h"

class iImageR;
class iYUV420;

/// YUV 4:2:2 picture: Y of nv x nh, U (Cb) and V (Cr) of nv x nh/2, centred at 0. It carries
/// the planar 4:2:2 and Abekas files of the image classes, which convert it to and from 4:2:0.
class iYUV422 {
public:
  /// nh must be even; the planes are zero-filled when init is Yes.
  iYUV422(long nv, long nh, iClear init);
  /// Copies of three planes: Y with an even number of rows, U and V of its rows and half its
  /// columns.
  iYUV422(const iImageR& Y, const iImageR& U, const iImageR& V);
  iYUV422(const iYUV422&) = delete;
  iYUV422& operator=(const iYUV422&) = delete;
  ~iYUV422();

  long Getnv() const;
  long Getnh() const;
  /// A copy of the luminance.
  void GetY(iImageR& y) const;
  /// The planes.
  const iImageR& GetYPlane() const { return *Y; }
  const iImageR& GetUPlane() const { return *U; }
  const iImageR& GetVPlane() const { return *V; }

  /// One planar frame at the stream's position: Y bytes, then U and V bytes with the offset 128.
  void ReadYuv422(FILE* f);
  void WriteYuv422(FILE* f) const;
  /// One Abekas file of exactly 2 nv nh bytes: per pixel pair Cb, Y left, Cr, Y right.
  void ReadAbekas(const char* path);
  void WriteAbekas(const char* path) const;

  /// 4:2:0 to 4:2:2: chroma expanded over the frame, or over each field by itself.
  void ConvertFrom420Progressive(const iYUV420& src);
  void ConvertFrom420Interlace(const iYUV420& src);

private:
  /// Puts y, u and v in place of the planes; the old planes go to the caller's pointers.
  void AdoptPlanes(std::unique_ptr<iImageR>& y, std::unique_ptr<iImageR>& u, std::unique_ptr<iImageR>& v);

  iImageR* Y;  ///< luminance (owned)
  iImageR* U;  ///< Cb, centred at 0 (owned)
  iImageR* V;  ///< Cr, centred at 0 (owned)
};
