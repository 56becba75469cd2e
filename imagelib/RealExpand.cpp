// Fields and expansion of iImageR: the kernels first, then the members, which check their
// arguments and hand the rows to the kernels.

#include "RealExpand.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "Parallel.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iVectorR.h"

namespace realexpand {

namespace {

constexpr long kHaarRowsPerChunk = 32;
constexpr long kVerticalRowsPerChunk = 16;

/// Copies one row; the copy of a row onto itself is skipped (memcpy forbids it).
void CopyRow(const RealDat* src, RealDat* dst, long nh) {
  if (src != dst && nh > 0) std::memcpy(dst, src, static_cast<size_t>(nh) * sizeof(RealDat));
}

/// Scalar replication of small samples k0 .. pairs - 1 and of the odd last column.
void HaarRowTail(const RealDat* s, long nhS, RealDat* b, long nhB, bool twice, long k0) {
  const long pairs = nhB / 2;
  if (twice) {
    for (long k = k0; k < pairs; ++k) {
      const RealDat x = s[k] * 2.0f;
      b[2 * k] = x;
      b[2 * k + 1] = x;
    }
    if (nhB % 2 != 0) b[nhB - 1] = s[nhS - 1] * 2.0f;
  } else {
    for (long k = k0; k < pairs; ++k) {
      b[2 * k] = s[k];
      b[2 * k + 1] = s[k];
    }
    if (nhB % 2 != 0) b[nhB - 1] = s[nhS - 1];
  }
}

/// Everything one ExpandHaar call hands to its row chunks; the chunks capture only its
/// address, so the callable needs no heap storage.
struct HaarJob {
  const RealDat* const* S;
  long nvS;
  long nhS;
  RealDat* const* out;
  long nhB;
  bool twice;
  void (*row)(const RealDat*, long, RealDat*, long, bool);
};

void HaarRows(const HaarJob& job, long r0, long r1) {
  for (long r = r0; r < r1; ++r) {
    const long sr = std::min(r / 2, job.nvS - 1);
    // The second row of a pair repeats the first when the first is in this chunk.
    if (r > r0 && std::min((r - 1) / 2, job.nvS - 1) == sr)
      CopyRow(job.out[r - 1], job.out[r], job.nhB);
    else
      job.row(job.S[sr], job.nhS, job.out[r], job.nhB, job.twice);
  }
}

}  // namespace

// ---------------------------------------------------------------- fields

void CopyRowsFromFrame(const RealDat* const* src, long first, long count, RealDat* const* dst, long nh) {
  for (long i = 0; i < count; ++i) CopyRow(src[first + 2 * i], dst[i], nh);
}

void CopyRowsToFrame(const RealDat* const* field, long count, RealDat* const* frame, long first, long nh) {
  for (long i = 0; i < count; ++i) CopyRow(field[i], frame[first + 2 * i], nh);
}

void InterpolateOddField(const RealDat* const* in, RealDat* const* out, long nv, long nh) {
  // Rising rows: row i + 1 of in is still unwritten when out is in.
  for (long i = 0; i + 1 < nv; ++i) {
    const RealDat* a = in[i];
    const RealDat* b = in[i + 1];
    RealDat* o = out[i];
    for (long h = 0; h < nh; ++h)
      o[h] = static_cast<RealDat>((static_cast<double>(a[h]) + static_cast<double>(b[h])) * 0.5);
  }
  if (nv > 0) CopyRow(in[nv - 1], out[nv - 1], nh);
}

// ---------------------------------------------------------------- Haar expansion

void HaarRowScalar(const RealDat* s, long nhS, RealDat* b, long nhB, bool twice) {
  HaarRowTail(s, nhS, b, nhB, twice, 0);
}

void HaarRowSSE2(const RealDat* s, long nhS, RealDat* b, long nhB, bool twice) {
  const long pairs = nhB / 2;
  const __m128 two = _mm_set1_ps(2.0f);
  long k = 0;
  // Four small samples give eight big ones; when s and b are one 1 x 1 sample the loop
  // does not run.
  for (; k + 4 <= pairs; k += 4) {
    __m128 x = _mm_loadu_ps(s + k);
    if (twice) x = _mm_mul_ps(x, two);
    _mm_storeu_ps(b + 2 * k, _mm_unpacklo_ps(x, x));
    _mm_storeu_ps(b + 2 * k + 4, _mm_unpackhi_ps(x, x));
  }
  HaarRowTail(s, nhS, b, nhB, twice, k);
}

void ExpandHaar(const RealDat* const* S, long nvS, long nhS, RealDat* const* out, long nvB, long nhB, bool twice) {
  const HaarJob job{S, nvS, nhS, out, nhB, twice, UseScalarPaths() ? HaarRowScalar : HaarRowSSE2};
  // Copying is a fraction of a sample operation: only large pictures are worth the threads.
  ParallelRowsIfWorth(nvB, kHaarRowsPerChunk, nhB / 8, [j = &job](long r0, long r1) { HaarRows(*j, r0, r1); });
}

// ---------------------------------------------------------------- vertical expansion

void SmoothRowBelow(const RealDat* above, RealDat* below, long nh) {
  // The same sums as the fill pass: neighbours left to right in double, times 1 / count.
  for (long h = 0; h < nh; ++h) {
    const long lo = std::max(h - 1, 0L);
    const long hi = std::min(h + 1, nh - 1);
    double sum = 0.0;
    for (long k = lo; k <= hi; ++k) sum += above[k];
    below[h] = static_cast<RealDat>(sum * (1.0 / static_cast<double>(hi - lo + 1)));
  }
}

void ExpandVertical(const RealDat* const* S, long nvS, long nhS, const RealDat* f, long L, RealDat* const* out) {
  const long g = L / 2;
  const long nP = 2 * nvS + L - 1;
  const size_t width = static_cast<size_t>(nhS);
  // The padded picture as a row table: inserted rows point into S, the odd offsets to one
  // shared zero row, and the replicas of the edge rows to rows of their own.
  std::vector<RealDat> zero(width, 0.0f);
  std::vector<RealDat> replicas(static_cast<size_t>(g) * width);
  std::vector<const RealDat*> P(static_cast<size_t>(nP), zero.data());
  for (long i = 0; i < nvS; ++i) P[static_cast<size_t>(g + 2 * i)] = S[i];
  for (long i = 0; i < g; ++i) {
    RealDat* replica = replicas.data() + static_cast<size_t>(i) * width;
    const long to = (i % 2 != 0) ? g - 1 - i : g + 2 * nvS + i;
    const long from = (i % 2 != 0) ? to + 2 : to - 2;
    SmoothRowBelow(P[static_cast<size_t>(from)], replica, nhS);
    P[static_cast<size_t>(to)] = replica;
  }
  const RealDat* const* rows = P.data();
  ParallelRowsIfWorth(2 * nvS, kVerticalRowsPerChunk, nhS * L, [&](long r0, long r1) {
    for (long r = r0; r < r1; ++r) {
      RealDat* o = out[r];
      for (long h = 0; h < nhS; ++h) {
        double sum = 0.0;
        for (long j = 0; j < L; ++j) sum += static_cast<double>(rows[r + j][h]) * static_cast<double>(f[j]);
        o[h] = static_cast<RealDat>(sum);
      }
    }
  });
}

// ---------------------------------------------------------------- intermediate grid

void ExpandIntermedGrid(const RealDat* const* S, long nvS, long nh, RealDat* const* out) {
  CopyRow(S[0], out[0], nh);
  for (long c = 1; c < nvS; ++c) {
    const RealDat* a = S[c - 1];
    const RealDat* b = S[c];
    RealDat* upper = out[2 * c - 1];
    RealDat* lower = out[2 * c];
    for (long h = 0; h < nh; ++h) {
      const double x = a[h];
      const double y = b[h];
      upper[h] = static_cast<RealDat>(0.75 * x + 0.25 * y);
      lower[h] = static_cast<RealDat>(0.25 * x + 0.75 * y);
    }
  }
}

// ---------------------------------------------------------------- zero insertion

void InsertSamples(const RealDat* const* small, const unsigned char* const* smallMask, RealDat* const* big,
                   const unsigned char* const* bigMask, long nvB, long nhB) {
  const long nt = (nvB + 1) / 2;
  const long nu = (nhB + 1) / 2;
  for (long t = 0; t < nt; ++t) {
    const RealDat* s = small[t];
    const unsigned char* sm = smallMask[t];
    RealDat* b = big[2 * t];
    const unsigned char* bm = bigMask[2 * t];
    for (long u = 0; u < nu; ++u)
      if (bm[2 * u] && sm[u]) b[2 * u] = s[u];
  }
}

}  // namespace realexpand

// ==== iImageR: fields and expansion ====

namespace {

/// Rows an odd field of a frame of nv rows may have: floor(nv / 2), one more when nv or
/// floor(nv / 2) is odd (the extra row repeats the last one).
bool OddFieldRowsFit(long frameRows, long fieldRows) {
  const long fo = frameRows / 2;
  return fieldRows == fo || (fieldRows == fo + 1 && (frameRows % 2 != 0 || fo % 2 != 0));
}

/// Rows an even field may have: ceil(nv / 2), one more when that is odd.
bool EvenFieldRowsFit(long frameRows, long fieldRows) {
  const long fe = (frameRows + 1) / 2;
  return fieldRows == fe || (fieldRows == fe + 1 && fe % 2 != 0);
}

/// nBig is 2 nSmall or 2 nSmall +- 1, and not negative.
bool HaarSizeFits(long nSmall, long nBig) {
  return nBig >= 0 && (nBig == 2 * nSmall || nBig == 2 * nSmall - 1 || nBig == 2 * nSmall + 1);
}

}  // namespace

void iImageR::GetOddField(iImageR& OddField) const {
  if (OddField.nh != nh || !OddFieldRowsFit(nv, OddField.nv))
    ErrExit("iImageR::GetOddField", "image sizes do not match: (nv,nh)=(%ld,%ld), OddField=(%ld,%ld)", nv, nh,
            OddField.nv, OddField.nh);
  const long fo = nv / 2;
  realexpand::CopyRowsFromFrame(F, 1, fo, OddField.F, nh);
  if (OddField.nv > fo && fo > 0) realexpand::CopyRowsFromFrame(OddField.F, fo - 1, 1, OddField.F + fo, nh);
}

void iImageR::GetEvenField(iImageR& EvenField) const {
  if (EvenField.nh != nh || !EvenFieldRowsFit(nv, EvenField.nv))
    ErrExit("iImageR::GetEvenField", "image sizes do not match: (nv,nh)=(%ld,%ld), EvenField=(%ld,%ld)", nv, nh,
            EvenField.nv, EvenField.nh);
  const long fe = (nv + 1) / 2;
  realexpand::CopyRowsFromFrame(F, 0, fe, EvenField.F, nh);
  if (EvenField.nv > fe && fe > 0) realexpand::CopyRowsFromFrame(EvenField.F, fe - 1, 1, EvenField.F + fe, nh);
}

void iImageR::PutOddField(const iImageR& OddField) {
  if (OddField.nh != nh || !OddFieldRowsFit(nv, OddField.nv))
    ErrExit("iImageR::PutOddField", "image sizes do not match: (nv,nh)=(%ld,%ld), OddField=(%ld,%ld)", nv, nh,
            OddField.nv, OddField.nh);
  realexpand::CopyRowsToFrame(OddField.F, nv / 2, F, 1, nh);
}

void iImageR::PutEvenField(const iImageR& EvenField) {
  if (EvenField.nh != nh || !EvenFieldRowsFit(nv, EvenField.nv))
    ErrExit("iImageR::PutEvenField", "image sizes do not match: (nv,nh)=(%ld,%ld), EvenField=(%ld,%ld)", nv, nh,
            EvenField.nv, EvenField.nh);
  realexpand::CopyRowsToFrame(EvenField.F, (nv + 1) / 2, F, 0, nh);
}

void iImageR::GetOddField(iImage* field) const {
  iImageR* target = iImageAs<iImageR>(field);
  if (!target) ErrExit("iImageR::GetOddField", "OddField must be an iImageR object");
  // Resizing the target would destroy this frame when both are one image: read a copy.
  iImageR copy;
  const iImageR* frame = this;
  if (target == this) frame = &(copy = *this);
  target->Resize(frame->nv / 2, frame->nh);
  frame->GetOddField(*target);
}

void iImageR::GetEvenField(iImage* field) const {
  iImageR* target = iImageAs<iImageR>(field);
  if (!target) ErrExit("iImageR::GetEvenField", "EvenField must be an iImageR object");
  // floor(nv / 2) rows hold the even field only for an even nv; fail before the target
  // is resized so that it keeps its picture.
  if (nv % 2 != 0)
    ErrExit("iImageR::GetEvenField", "image sizes do not match: (nv,nh)=(%ld,%ld), EvenField=(%ld,%ld)", nv, nh,
            nv / 2, nh);
  iImageR copy;
  const iImageR* frame = this;
  if (target == this) frame = &(copy = *this);
  target->Resize(frame->nv / 2, frame->nh);
  frame->GetEvenField(*target);
}

void iImageR::GetInterpolatedOddField(iImageR& OddSpatInter) const {
  if (OddSpatInter.nv != nv)
    ErrExit("iImageR::GetInterpolatedOddField",
            "current instance and OddSpatInter differ in vertical size\nnv %ld OddSpatInter.nv %ld", nv,
            OddSpatInter.nv);
  if (OddSpatInter.nh != nh)
    ErrExit("iImageR::GetInterpolatedOddField",
            "current instance and OddSpatInter differ in horizontal size\nnh %ld OddSpatInter.nh %ld", nh,
            OddSpatInter.nh);
  realexpand::InterpolateOddField(F, OddSpatInter.F, nv, nh);
}

void iImageR::GetVerticalUpsampledEven(iImage* target) const {
  iImageR* frame = iImageAs<iImageR>(target);
  if (!frame) ErrExit("iImageR::GetVerticalUpsampledEven", "pUpsampledEven must be an iImageR object");
  iImageR copy;
  const iImageR* field = this;
  if (frame == this) field = &(copy = *this);
  frame->Resize(2 * field->nv, field->nh);
  iImageR odd(field->nv, field->nh, iClear::Yes);
  field->GetInterpolatedOddField(odd);
  frame->PutEvenField(*field);
  frame->PutOddField(odd);
}

void iImageR::ExpandTo(const iImageR& IField, const iImageUC& SField, const iUcharField& SBig,
                       const iRealField& Mask) {
  constexpr const char* where = "iImageR::ExpandTo";
  if (IField.nv != SField.Getnv() || IField.nh != SField.Getnh())
    ErrExit(where, "IField and SField must have the same size");
  const long nvS = IField.nv;
  const long nhS = IField.nh;
  const long nvB = SBig.Getnv();
  const long nhB = SBig.Getnh();
  if (!(2 * nvS == nvB || 2 * nvS == nvB + 1) || !(2 * nhS == nhB || 2 * nhS == nhB + 1))
    ErrExit(where, "Size of SBig and SField are not consistent");
  if (nvS == 0 || nhS == 0) return;

  // The interpolation mask, scaled for the zero-inserted samples: a radius becomes a tent
  // applied along both directions, hence 2 for every one-dimensional mask and 4 for a
  // two-dimensional one.
  iRealField M(Mask);
  bool onlyScale = false;
  if (M.Getnv() == 1 && M.Getnh() == 1) {
    iVectorR tent;
    tent.Range2Mask(M.Rows()[0][0]);
    tent *= 2;
    // A tent of one element cannot travel as a 1 x 1 mask (that would mean a radius); the
    // separable filter with the single weight 2 scales every valid sample by 4.
    onlyScale = tent.GetLength() == 1;
    iRealField row(1, tent.GetLength(), iClear::No);
    std::copy_n(tent.Data(), tent.GetLength(), row.Data());
    M = std::move(row);
  } else if (M.Getnv() == 1 || M.Getnh() == 1) {
    M *= 2;
  } else {
    M *= 4;
  }

  // Copies with a one-pixel frame; the small picture gets its invalid samples next to
  // valid ones filled, the big mask grows by one pixel.
  iImageR I(IField);
  iImageUC S(SField);
  I.ChangeBorder(1, 1);
  S.ChangeBorder(1, 1);
  iImageUC SB(nvB, nhB, iClear::No);
  if (SB.Size() > 0) std::memcpy(SB.Data(), SBig.Data(), SB.Size());
  SB.ChangeBorder(1, 1);
  SB.Dilate8(1);
  ::Dilate8(I, S, 1);

  // The expansion is built aside so that this image stays as it was if the filter fails,
  // and so that IField may be this image.
  iImageR big(nvB + 2, nhB + 2, iClear::Yes);
  realexpand::InsertSamples(I.F, S.Rows(), big.F, SB.Rows(), nvB + 2, nhB + 2);
  if (onlyScale) {
    const unsigned char* valid = SB.Data();
    RealDat* x = big.Data();
    for (size_t i = 0, n = big.Size(); i < n; ++i)
      if (valid[i]) x[i] = (x[i] * 2.0f) * 2.0f;
  } else {
    big.Filt(SB, M);
  }
  big.ChangeBorder(-1, -1);
  big.ClearInvalidArea(SBig);
  iRealField::operator=(std::move(big));
}

void iImageR::ExpandVerticalTo(const iImageR& ISmall, const iVectorR& filter) {
  const long L = filter.GetLength();
  if (L % 2 == 0) ErrExit("iImageR::ExpandVerticalTo", "Only defined for odd filter size");
  iVectorR f(filter);
  f /= static_cast<RealDat>(f.Sum());
  f *= 2;
  iImageR copy;
  const iImageR* small = &ISmall;
  if (small == this) small = &(copy = ISmall);
  const long nvS = small->nv;
  const long nhS = small->nh;
  ResizeAndClear(2 * nvS, nhS);
  if (nvS == 0 || nhS == 0) return;
  realexpand::ExpandVertical(small->F, nvS, nhS, f.Data(), L, F);
}

void iImageR::ExpandHaarTo(const iImageR& ISmall, long nvBig, long nhBig) {
  const long nvS = ISmall.nv;
  const long nhS = ISmall.nh;
  if (!HaarSizeFits(nvS, nvBig))
    ErrExit("iImageR::ExpandHaarTo", "Vertical Size of ISmall (%ld) and nvBig (%ld) not consistent", nvS, nvBig);
  if (!HaarSizeFits(nhS, nhBig))
    ErrExit("iImageR::ExpandHaarTo", "Horizontal Size of ISmall (%ld) and nhBig (%ld) not consistent", nhS,
            nhBig);
  // A new size comes zeroed. When ISmall is this image the reallocation is what ISmall then
  // holds, so the expansion of an image onto itself at a new size gives zeros.
  if (nv != nvBig || nh != nhBig) ResizeAndClear(nvBig, nhBig);
  if (nvS == 0 || nhS == 0) return;
  realexpand::ExpandHaar(ISmall.F, nvS, nhS, F, nvBig, nhBig, false);
}

void iImageR::ExpandMotionHaarTo(const iImageR& ISmall, long nvBig, long nhBig) {
  const long nvS = ISmall.nv;
  const long nhS = ISmall.nh;
  if (!HaarSizeFits(nvS, nvBig))
    ErrExit("iImageR::ExpandMotionHaarTo", "Vertical Size of ISmall (%ld) and nvBig (%ld) not consistent", nvS,
            nvBig);
  if (!HaarSizeFits(nhS, nhBig))
    ErrExit("iImageR::ExpandMotionHaarTo", "Horizontal Size of ISmall (%ld) and nhBig (%ld) not consistent", nhS,
            nhBig);
  if (nv != nvBig || nh != nhBig) ResizeAndClear(nvBig, nhBig);  // as ExpandHaarTo
  if (nvS == 0 || nhS == 0) return;
  realexpand::ExpandHaar(ISmall.F, nvS, nhS, F, nvBig, nhBig, true);
}

void iImageR::ExpandIntermedGrid(const iImageR& ISmall) {
  if (nv != 2 * ISmall.nv || nh != ISmall.nh)
    ErrExit("iImageR::ExpandIntermedGrid",
            "current instance does not match size\n;nv = %ld, nh = %ld;  nvExpected = %ld,  nhExpected = %ld\n", nv,
            nh, ISmall.nv, ISmall.nh);
  if (nv == 0) return;
  realexpand::ExpandIntermedGrid(ISmall.F, ISmall.nv, nh, F);
}
