// Luminance masks seen at the chroma grid of the YUV 4:2:0 images.

#include "YuvMasks.h"

#include <algorithm>

#include "iImageUC.h"
#include "iUcharField.h"

namespace yuvmasks {

namespace {

// Each output byte summarises the 2 x 2 block of S at twice its position: with kOr it is 1 when
// any of the four is nonzero, otherwise 1 only when all four are.
template <bool kOr>
void Reduce(const iUcharField& S, iImageUC& out) {
  const long nv = S.Getnv();
  const long nh = S.Getnh();
  // Odd sizes round up: for nv = 5 there are 3 output rows, and the last one reads source row 4
  // twice because the second row index is clamped to nv - 1.
  const long outNv = (nv + 1) / 2;
  const long outNh = (nh + 1) / 2;
  out.Resize(outNv, outNh);
  const unsigned char* const* s = S.Rows();
  unsigned char* const* o = out.Rows();
  for (long i = 0; i < outNv; ++i) {
    const unsigned char* r0 = s[2 * i];
    const unsigned char* r1 = s[std::min(2 * i + 1, nv - 1)];
    for (long j = 0; j < outNh; ++j) {
      const long h0 = 2 * j;
      const long h1 = std::min(2 * j + 1, nh - 1);
      if (kOr)
        o[i][j] = (r0[h0] | r0[h1] | r1[h0] | r1[h1]) != 0 ? 1 : 0;
      else
        o[i][j] = r0[h0] != 0 && r0[h1] != 0 && r1[h0] != 0 && r1[h1] != 0 ? 1 : 0;
    }
  }
}

}  // namespace

void ReduceOr(const iUcharField& S, iImageUC& out) {
  Reduce<true>(S, out);
}

void ReduceAnd(const iUcharField& S, iImageUC& out) {
  Reduce<false>(S, out);
}

}  // namespace yuvmasks
