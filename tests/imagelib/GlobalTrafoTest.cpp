/*
 * Tests iGlobalTrafo, a 3x3 planar transform whose type is 0 for a four-parameter similarity, 1
 * for a six-parameter affine map and 2 for a projective map. The tests cover identity
 * construction, type detection and normalisation when a matrix is set, per-type limits on element
 * writes, inversion, products, the identity and translation predicates, and round trips through
 * corner coordinates. Failures are checked by comparing the thrown text with Err built from the
 * reporting function and its message. Three fixed matrices, one of each type, and the helpers
 * below are shared by the tests.
 */
#include "iGlobalTrafo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Point2D.h"
#include "TestSupport.h"
#include "iRealField.h"
#include "iVectorR.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;
using testsupport::TrafoMatrix;

// Builds a cleared vector of the list's length and converts each double to RealDat in order.
iVectorR Vector(std::initializer_list<double> e) {
  iVectorR v(static_cast<long>(e.size()), iClear::Yes);
  long i = 0;
  for (double x : e) v.Data()[i++] = static_cast<RealDat>(x);
  return v;
}

// Every element of t within tol of the nine values given.
void ExpectElements(const iGlobalTrafo& t, std::initializer_list<double> e, double tol) {
  // i walks the nine values row-major: i/3 is the row and i%3 the column, so i = 5 checks (1,2).
  long i = 0;
  for (double x : e) {
    EXPECT_NEAR(t.GetElement(i / 3, i % 3), x, tol) << "element (" << i / 3 << "," << i % 3 << ")";
    ++i;
  }
}

// An identity of the given type with v written to (0,2) and h to (1,2). Shift(0, 5, 1) is
// therefore a translation by 5 and 1.
iGlobalTrafo Shift(long type, double v, double h) {
  iGlobalTrafo t(type);
  t.SetElement(0, 2, static_cast<RealDat>(v));
  t.SetElement(1, 2, static_cast<RealDat>(h));
  return t;
}

// a00 equals a11, a01 equals -a10 and row 2 is (0,0,1), so this is detected as type 0. kAffine
// breaks those equalities with row 2 still (0,0,1), giving type 1. kProjective has nonzero entries
// in row 2, giving type 2.
const iRealField kSimilarity = TrafoMatrix({1, -0.1, 5, 0.1, 1, 3, 0, 0, 1});
const iRealField kAffine = TrafoMatrix({1.2, 0.3, -4, -0.2, 0.9, 7, 0, 0, 1});
const iRealField kProjective = TrafoMatrix({1.1, 0.05, 3, -0.04, 0.95, -2, 0.0004, -0.0003, 1});

}  // namespace

TEST(GlobalTrafoModel, ConstructorsGiveIdentity) {
  for (long type : {0L, 1L, 2L}) {
    iGlobalTrafo t(type);
    EXPECT_EQ(t.GetType(), type);
    ExpectElements(t, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
  }
  // A default-constructed transform has type 0.
  EXPECT_EQ(iGlobalTrafo().GetType(), 0);
  EXPECT_EQ(ThrownText([] { iGlobalTrafo t(3); }),
            Err("iGlobalTrafo::iGlobalTrafo", "type (3) must be in [0,2]"));
  iGlobalTrafo t(0);
  EXPECT_EQ(ThrownText([&] { t.SetIdentity(-1); }),
            Err("iGlobalTrafo::SetIdentity", "type (-1) must be in [0,2]"));
}

// Each case gives an input matrix, the type detected for it and the nine elements expected
// afterwards.
TEST(GlobalTrafoModel, SetTrafoMatrixDetectsType) {
  const struct {
    iRealField m;
    long type;
    std::initializer_list<double> result;
  } cases[] = {
      {TrafoMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1}), 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {TrafoMatrix({2, 0, 0, 0, 2, 0, 0, 0, 2}), 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {TrafoMatrix({1, 0.5, 0, 0, 1, 0, 0, 0, 1}), 1, {1, 0.5, 0, 0, 1, 0, 0, 0, 1}},
      {TrafoMatrix({1, 0, 0, 0, 1, 0, 0.001, 0, 1}), 2, {1, 0, 0, 0, 1, 0, 0.001, 0, 1}},
      // Below the tolerance, row 2 is cleared and the similarity made exact.
      {TrafoMatrix({1, -0.1, 2, 0.1000002, 1.0000003, 3, 1e-7, -1e-7, 1}), 0,
       {1, -0.1000002, 2, 0.1000002, 1, 3, 0, 0, 1}},
      {TrafoMatrix({2, 1, 4, -1, 2, 6, 0, 0, 2}), 0, {1, 0.5, 2, -0.5, 1, 3, 0, 0, 1}},
  };
  // In the near-similarity case, row 2 entries of 1e-7 are cleared, a00 and a10 are kept, a11
  // becomes a00 (1) and a01 becomes -a10 (-0.1000002). The last case is divided by a22 = 2 and
  // then meets the similarity rules.
  for (const auto& c : cases) {
    iGlobalTrafo t(c.m);
    EXPECT_EQ(t.GetType(), c.type);
    ExpectElements(t, c.result, 1e-7);
  }
  // With row 2 exactly (0,0,1), the similarity constraints are checked with exact equality rather
  // than a tolerance.
  iGlobalTrafo exact(TrafoMatrix({1, -0.1, 2, 0.1000002, 1.0000003, 3, 0, 0, 1}));
  EXPECT_EQ(exact.GetElement(0, 1), -exact.GetElement(1, 0));
  EXPECT_EQ(exact.GetElement(1, 1), exact.GetElement(0, 0));
}

TEST(GlobalTrafoModel, SetTrafoMatrixFailures) {
  iGlobalTrafo t(kAffine);
  // An a22 of zero cannot be normalised away, so the set throws from Normalize.
  EXPECT_EQ(ThrownText([&] { t.SetTrafoMatrix(TrafoMatrix({1, 0, 0, 0, 1, 0, 0, 0, 0})); }),
            Err("iGlobalTrafo::Normalize", "a33 (0) too small"));
  // A failed set leaves the transform as it was.
  EXPECT_EQ(t.GetType(), 1);
  ExpectElements(t, {1.2, 0.3, -4, -0.2, 0.9, 7, 0, 0, 1}, 1e-7);
  // The shape is checked before any element is read.
  EXPECT_EQ(ThrownText([&] { t.SetTrafoMatrix(iRealField(2, 3, iClear::Yes)); }),
            Err("iGlobalTrafo::SetTrafoMatrix", "Input matrix (2,3) must be a 3x3 matrix"));
}

TEST(GlobalTrafoModel, GetTrafoMatrixCopies) {
  iGlobalTrafo t(kProjective);
  // out starts as 1x5 and must come back resized to 3x3.
  iRealField out(1, 5, iClear::Yes);
  t.GetTrafoMatrix(out);
  EXPECT_TRUE(out.isEqual(t.GetTrafoMatrix(), 1e-12f));
  EXPECT_EQ(out.Getnv(), 3);
  EXPECT_EQ(out.Getnh(), 3);
  EXPECT_FLOAT_EQ(out.GetElement(2, 0), 0.0004f);
}

TEST(GlobalTrafoModel, CopyAndAssign) {
  iGlobalTrafo a(kProjective);
  iGlobalTrafo b(a);
  iGlobalTrafo c(0);
  c = a;
  // Assigning c to itself through a const reference must leave its type and values intact.
  const iGlobalTrafo& same = c;
  c = same;
  for (const iGlobalTrafo* t : {&b, &c}) {
    EXPECT_EQ(t->GetType(), 2);
    EXPECT_TRUE(t->GetTrafoMatrix().isEqual(a.GetTrafoMatrix(), 1e-12f));
  }
  // Copies do not share storage.
  b.SetElement(0, 0, 3);
  EXPECT_FLOAT_EQ(a.GetElement(0, 0), 1.1f);
}

TEST(GlobalTrafoElements, IndexChecks) {
  iGlobalTrafo t(2);
  const struct {
    long v, h;
    const char* message;
  } cases[] = {
      {3, 0, "v (3) must be in [0,2]"},
      {-1, 0, "v (-1) must be in [0,2]"},
      {0, 3, "h (3) must be in [0,2]"},
      {2, -1, "h (-1) must be in [0,2]"},
  };
  // Each bad index is tried on both the getter and the setter, and both must report the same
  // message.
  for (const auto& c : cases) {
    EXPECT_EQ(ThrownText([&] { t.GetElement(c.v, c.h); }), Err("iGlobalTrafo::GetElement", c.message));
    EXPECT_EQ(ThrownText([&] { t.SetElement(c.v, c.h, 1); }), Err("iGlobalTrafo::SetElement", c.message));
  }
}

TEST(GlobalTrafoElements, SimilarityKeepsItsConstraints) {
  const struct {
    long v, h;
    RealDat x;
    std::initializer_list<double> result;
  } cases[] = {
      {0, 1, 0.2f, {1, 0.2, 0, -0.2, 1, 0, 0, 0, 1}},
      {1, 0, 0.3f, {1, -0.3, 0, 0.3, 1, 0, 0, 0, 1}},
      {0, 0, 1.5f, {1.5, 0, 0, 0, 1.5, 0, 0, 0, 1}},
      {1, 1, 0.5f, {0.5, 0, 0, 0, 0.5, 0, 0, 0, 1}},
      {0, 2, 5.0f, {1, 0, 5, 0, 1, 0, 0, 0, 1}},
      {1, 2, 3.0f, {1, 0, 0, 0, 1, 3, 0, 0, 1}},
  };
  // A write to a similarity keeps it a similarity: (0,1) also sets (1,0) to its negative, and
  // either diagonal entry sets both. Translation entries are written alone.
  for (const auto& c : cases) {
    iGlobalTrafo t(0);
    t.SetElement(c.v, c.h, c.x);
    ExpectElements(t, c.result, 1e-7);
  }
  iGlobalTrafo t(0);
  // Every row-2 entry is refused for type 0, whatever value is written.
  for (long h : {0L, 1L, 2L}) {
    EXPECT_EQ(ThrownText([&] { t.SetElement(2, h, 1); }),
              Err("iGlobalTrafo::SetElement",
                  "v,h (2," + std::to_string(h) + ") for four parameter model not allowed"));
  }
}

TEST(GlobalTrafoElements, AffineAndProjective) {
  iGlobalTrafo affine(1);
  affine.SetElement(0, 1, 0.5f);
  affine.SetElement(1, 2, -7.0f);
  ExpectElements(affine, {1, 0.5, 0, 0, 1, -7, 0, 0, 1}, 0);
  // Row 2 is refused for the affine type.
  EXPECT_EQ(ThrownText([&] { affine.SetElement(2, 1, 1); }),
            Err("iGlobalTrafo::SetElement", "v (2,1) must be <2 for six parameter model (affine)"));

  iGlobalTrafo projective(2);
  projective.SetElement(0, 2, 4.0f);
  // Writing a22 = 2 divides every entry by 2, so a02 goes from 4 to 2 and the diagonal from 1 to
  // 0.5.
  projective.SetElement(2, 2, 2.0f);  // normalised at once
  ExpectElements(projective, {0.5, 0, 2, 0, 0.5, 0, 0, 0, 1}, 0);
  // Writing a22 = 0 throws, and the following check shows the matrix is left unchanged.
  EXPECT_EQ(ThrownText([&] { projective.SetElement(2, 2, 0.0f); }),
            Err("iGlobalTrafo::Normalize", "a33 (0) too small"));
  ExpectElements(projective, {0.5, 0, 2, 0, 0.5, 0, 0, 0, 1}, 0);
}

TEST(GlobalTrafoNormalize, DividesByA22) {
  iGlobalTrafo t(2);
  t.SetElement(0, 0, 3.0f);  // not in row or column 2: no normalisation yet
  // TryNormalize returns 1 when a22 is usable.
  EXPECT_EQ(t.TryNormalize(), 1);
  ExpectElements(t, {3, 0, 0, 0, 1, 0, 0, 0, 1}, 0);

  // a22 = 0 reached through a product that does not normalise.
  iGlobalTrafo a(TrafoMatrix({1, 0, 0, 0, 1, 0, 1, 0, 1}));
  // Row 2 of a, (1,0,1), times b gives (1, 0, 1*(-1) + 1*1) = (1,0,0), so the product has a22 = 0.
  // Row 0 becomes (1,0,-1).
  iGlobalTrafo b = Shift(1, -1, 0);
  iGlobalTrafo product(a);
  // operator*= returns false when the product could not be normalised, and the product keeps type
  // 2.
  EXPECT_FALSE(product *= b);
  EXPECT_EQ(product.GetType(), 2);
  EXPECT_EQ(product.GetElement(2, 2), 0.0f);
  // TryNormalize reports 0 and leaves the entries as they were, so a02 is still -1.
  EXPECT_EQ(product.TryNormalize(), 0);
  EXPECT_EQ(product.GetElement(0, 2), -1.0f);
  EXPECT_EQ(ThrownText([&] { product.Normalize(); }), Err("iGlobalTrafo::Normalize", "a33 (0) too small"));
  // The throwing form leaves this unchanged.
  EXPECT_EQ(ThrownText([&] { a.MultRight(b); }), Err("iGlobalTrafo::Normalize", "a33 (0) too small"));
  ExpectElements(a, {1, 0, 0, 0, 1, 0, 1, 0, 1}, 0);
}

TEST(GlobalTrafoInverse, ComposesToIdentity) {
  // One transform of each type is checked. The inverse keeps the input's type and composes to
  // identity from both sides.
  for (const iRealField* m : {&kSimilarity, &kAffine, &kProjective}) {
    const iGlobalTrafo t(*m);
    iGlobalTrafo inverse(0);
    ASSERT_EQ(t.CalcInverse(inverse), 1);
    EXPECT_EQ(inverse.GetType(), t.GetType());
    iGlobalTrafo left(inverse);
    left.MultRight(t);
    EXPECT_TRUE(left.isIdentity(1e-6f)) << "type " << t.GetType();
    iGlobalTrafo right(t);
    right.MultRight(inverse);
    EXPECT_TRUE(right.isIdentity(1e-6f)) << "type " << t.GetType();

    // Invert, TryInvert and GetInverse must all give the same matrix as CalcInverse.
    iGlobalTrafo inverted(t);
    inverted.Invert();
    EXPECT_TRUE(inverted.GetTrafoMatrix().isEqual(inverse.GetTrafoMatrix(), 1e-12f));
    iGlobalTrafo tried(t);
    EXPECT_EQ(tried.TryInvert(), 1);
    EXPECT_TRUE(tried.GetTrafoMatrix().isEqual(inverse.GetTrafoMatrix(), 1e-12f));
    iGlobalTrafo got(0);
    t.GetInverse(got);
    EXPECT_TRUE(got.GetTrafoMatrix().isEqual(inverse.GetTrafoMatrix(), 1e-12f));
  }
}

TEST(GlobalTrafoInverse, SingularMatrices) {
  // Each matrix is singular while keeping its type: a zero linear part for type 0, proportional
  // rows for type 1 and proportional first two rows for type 2.
  const struct {
    iRealField m;
    long type;
  } cases[] = {
      {TrafoMatrix({0, 0, 5, 0, 0, 3, 0, 0, 1}), 0},
      {TrafoMatrix({1, 2, 5, 2, 4, 3, 0, 0, 1}), 1},
      {TrafoMatrix({1, 2, 0, 2, 4, 0, 0.5, 1, 1}), 2},
  };
  for (const auto& c : cases) {
    iGlobalTrafo t(c.m);
    ASSERT_EQ(t.GetType(), c.type);
    // out starts projective so that the reset to an identity of the input's type is visible.
    iGlobalTrafo out(kProjective);
    EXPECT_EQ(t.CalcInverse(out), 0);
    EXPECT_EQ(out.GetType(), c.type);
    EXPECT_TRUE(out.isIdentity(1e-12f));
    // Only CalcInverse and TryInvert report failure through a return value. GetInverse and Invert
    // throw.
    EXPECT_EQ(ThrownText([&] { t.GetInverse(out); }), Err("iGlobalTrafo::GetInverse", "I am not invertible"));
    iGlobalTrafo unchanged(t);
    EXPECT_EQ(ThrownText([&] { unchanged.Invert(); }),
              Err("iGlobalTrafo::GetInverse", "I am not invertible"));
    EXPECT_EQ(unchanged.TryInvert(), 0);
    EXPECT_TRUE(unchanged.GetTrafoMatrix().isEqual(t.GetTrafoMatrix(), 1e-12f));
  }
}

TEST(GlobalTrafoInverse, FailedNormalisationKeepsInverse) {
  // Invertible, but its inverse has a22 = 0 and cannot be normalised.
  const iGlobalTrafo t(TrafoMatrix({1, 1, 0, 1, 1, 1, 1, 0, 1}));
  ASSERT_EQ(t.GetType(), 2);
  iGlobalTrafo out(0);
  // CalcInverse returns 0 here, but out still holds the unnormalised inverse rather than an
  // identity.
  EXPECT_EQ(t.CalcInverse(out), 0);
  EXPECT_EQ(out.GetType(), 2);
  ExpectElements(out, {1, -1, 1, 0, 1, -1, -1, 1, 0}, 1e-7);
  const iRealField product = t.GetTrafoMatrix() * out.GetTrafoMatrix();
  EXPECT_TRUE(product.isEqual(TrafoMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1}), 1e-6f));
}

TEST(GlobalTrafoProduct, ValuesAndOrder) {
  // SetElement(0,0) on a similarity also sets a11, so zoom scales both axes by 2.
  iGlobalTrafo zoom(0);
  zoom.SetElement(0, 0, 2.0f);
  const iGlobalTrafo shift = Shift(0, 5, 1);

  // zoom x shift scales the translation (5,1) to (10,2), while shift x zoom keeps (5,1). MultRight
  // therefore puts the argument on the right.
  iGlobalTrafo right(zoom);
  right.MultRight(shift);  // zoom x shift
  ExpectElements(right, {2, 0, 10, 0, 2, 2, 0, 0, 1}, 0);
  iGlobalTrafo left(zoom);
  left.MultLeft(shift);  // shift x zoom
  ExpectElements(left, {2, 0, 5, 0, 2, 1, 0, 0, 1}, 0);
  iGlobalTrafo star(zoom);
  EXPECT_TRUE(star *= shift);
  ExpectElements(star, {2, 0, 10, 0, 2, 2, 0, 0, 1}, 0);

  // The result's type follows the factors (0) and not the type product had before.
  iGlobalTrafo product(1);
  product.SetProduct(zoom, shift);
  ExpectElements(product, {2, 0, 10, 0, 2, 2, 0, 0, 1}, 0);
  EXPECT_EQ(product.GetType(), 0);
  // The result may be either factor.
  iGlobalTrafo b(shift);
  // Either argument may alias the result without corrupting the product.
  b.SetProduct(zoom, b);
  ExpectElements(b, {2, 0, 10, 0, 2, 2, 0, 0, 1}, 0);
  iGlobalTrafo a(zoom);
  a.SetProduct(a, shift);
  ExpectElements(a, {2, 0, 10, 0, 2, 2, 0, 0, 1}, 0);
  iGlobalTrafo square(zoom);
  // Multiplying by itself squares the scale: 2*2 = 4.
  square.MultRight(square);
  ExpectElements(square, {4, 0, 0, 0, 4, 0, 0, 0, 1}, 0);
}

// For every operand pair and every product form, the result's type is the larger of the two factor
// types.
TEST(GlobalTrafoProduct, KeepsMoreGeneralType) {
  const iGlobalTrafo types[] = {iGlobalTrafo(kSimilarity), iGlobalTrafo(kAffine), iGlobalTrafo(kProjective)};
  for (long i = 0; i < 3; ++i) {
    for (long j = 0; j < 3; ++j) {
      const long expected = std::max(i, j);
      iGlobalTrafo r(types[i]);
      r.MultRight(types[j]);
      iGlobalTrafo l(types[i]);
      l.MultLeft(types[j]);
      iGlobalTrafo s(0);
      s.SetProduct(types[i], types[j]);
      iGlobalTrafo o(types[i]);
      o *= types[j];
      EXPECT_EQ(r.GetType(), expected) << i << " x " << j;
      EXPECT_EQ(l.GetType(), expected) << j << " x " << i;
      EXPECT_EQ(s.GetType(), expected) << i << " x " << j;
      EXPECT_EQ(o.GetType(), expected) << i << " x " << j;
    }
  }
}

TEST(GlobalTrafoTests, IdentityAndTranslation) {
  for (long type : {0L, 1L, 2L}) {
    const iGlobalTrafo identity(type);
    // A tolerance of zero fails even an exact identity, so the test is passed only with a strictly
    // positive tolerance. A negative tolerance gives false instead of throwing.
    EXPECT_TRUE(identity.isIdentity(1e-6f));
    EXPECT_FALSE(identity.isIdentity(0.0f));
    EXPECT_FALSE(identity.isIdentity(-1.0f));

    const iGlobalTrafo shift = Shift(type, 5, 3);
    EXPECT_FALSE(shift.isIdentity(0.01f));
    EXPECT_TRUE(shift.isTranslation(0.01f)) << "type " << type;
    EXPECT_FALSE(shift.isTranslation(0.0f)) << "type " << type;
    // Unlike isIdentity, isTranslation throws on a negative tolerance.
    EXPECT_EQ(ThrownText([&] { shift.isTranslation(-1.0f); }),
              Err("iGlobalTrafo::isTranslation", "Tolerance (-1) must be >= 0"));
  }
  // Each entry of the linear part that the type tests.
  EXPECT_FALSE(iGlobalTrafo(kSimilarity).isTranslation(0.01f));
  EXPECT_FALSE(iGlobalTrafo(TrafoMatrix({1, 0.5, 0, 0, 1, 0, 0, 0, 1})).isTranslation(0.01f));
  EXPECT_FALSE(iGlobalTrafo(TrafoMatrix({1, 0, 0, 0, 1.5, 0, 0, 0, 1})).isTranslation(0.01f));
  EXPECT_FALSE(iGlobalTrafo(TrafoMatrix({1, 0, 0, 0, 1, 0, 0, 0.1, 1})).isTranslation(0.01f));
  // Row-2 entries below the tolerance (0.001 < 0.01) still count as a translation.
  EXPECT_TRUE(iGlobalTrafo(TrafoMatrix({1, 0, 4, 0, 1, 0, 0.001, 0, 1})).isTranslation(0.01f));
}

TEST(GlobalTrafoTests, ScaleUpByTwo) {
  // The translation doubles from (5,3) to (10,6), row-2 entries halve (0.002 to 0.001) and the
  // linear part is unchanged. This matches conjugating by diag(2,2,1).
  iGlobalTrafo affine(TrafoMatrix({1.2, 0.3, 5, -0.2, 0.9, 3, 0, 0, 1}));
  affine.ScaleUpByTwo();
  ExpectElements(affine, {1.2, 0.3, 10, -0.2, 0.9, 6, 0, 0, 1}, 1e-7);
  iGlobalTrafo projective(TrafoMatrix({1, 0, 5, 0, 1, 3, 0.002, -0.004, 1}));
  projective.ScaleUpByTwo();
  ExpectElements(projective, {1, 0, 10, 0, 1, 6, 0.001, -0.002, 1}, 1e-9);
}

TEST(GlobalTrafoTests, FromVector) {
  iGlobalTrafo t(TrafoMatrix({1, 0, 0, 0, 1, 0, 0.1, 0, 1}));
  // The four values become a02 = 5, a12 = 3, a00 = a11 = 1 + 0.1 and a10 = 0.02 = -a01. The type
  // is reset to 0 and row 2 is cleared, even though t was projective.
  t.FromVector(Vector({5, 3, 0.1, 0.02}));
  EXPECT_EQ(t.GetType(), 0);
  ExpectElements(t, {1.1, -0.02, 5, 0.02, 1.1, 3, 0, 0, 1}, 1e-7);
  EXPECT_EQ(ThrownText([&] { t.FromVector(Vector({1, 2, 3})); }),
            Err("iGlobalTrafo::FromVector", "number of input global parameters (3) must be 4"));
}

TEST(GlobalTrafoCorners, WarpQuadrilateral) {
  iVectorR out;
  // The identity maps the corners (0,0), (10,0), (10,20) and (0,20), stored x before y, so a
  // projective map yields eight values.
  iGlobalTrafo(2).WarpQuadrilateral(out, 10, 20);
  ASSERT_EQ(out.GetLength(), 8);
  const RealDat expected[] = {0, 0, 10, 0, 10, 20, 0, 20};
  for (long i = 0; i < 8; ++i) EXPECT_EQ(out.GetElement(i), expected[i]) << i;

  iGlobalTrafo back(0);
  // Eight coordinates are read back as a projective transform.
  back.ExtractGlobalTrafoFromCoordinates(out, 10, 20);
  EXPECT_EQ(back.GetType(), 2);
  EXPECT_TRUE(back.isIdentity(1e-12f));

  // A similarity maps two corners: (0,0) goes to the translation (5,3), and (10,0) goes to (1*10 +
  // 5, 0.1*10 + 3) = (15,4).
  iGlobalTrafo(kSimilarity).WarpQuadrilateral(out, 10, 20);
  ASSERT_EQ(out.GetLength(), 4);
  const RealDat similarity[] = {5, 3, 15, 4};
  for (long i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out.GetElement(i), similarity[i]) << i;
  // An affine map adds a third corner, (0,20) rather than (10,20): 0.3*20 - 4 = 2 and 0.9*20 + 7 =
  // 25.
  iGlobalTrafo(kAffine).WarpQuadrilateral(out, 10, 20);
  ASSERT_EQ(out.GetLength(), 6);
  const RealDat affine[] = {-4, 7, 8, 5, 2, 25};
  for (long i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out.GetElement(i), affine[i]) << i;
}

TEST(GlobalTrafoCorners, ExtractInvertsWarp) {
  for (const iRealField* m : {&kSimilarity, &kAffine, &kProjective}) {
    const iGlobalTrafo t(*m);
    iVectorR corners;
    // Warping and then extracting must recover the same type and entries for each shared matrix.
    t.WarpQuadrilateral(corners, 384, 288);
    iGlobalTrafo back(0);
    back.ExtractGlobalTrafoFromCoordinates(corners, 384, 288);
    EXPECT_EQ(back.GetType(), t.GetType());
    for (long v = 0; v < 3; ++v) {
      for (long h = 0; h < 3; ++h) {
        // The perspective entries are of order 1e-4, so they get a tolerance to match.
        const double tol = (v == 2 && h < 2) ? 1e-7 : 1e-5;
        EXPECT_NEAR(back.GetElement(v, h), t.GetElement(v, h), tol)
            << "type " << t.GetType() << " (" << v << "," << h << ")";
      }
    }
  }
}

TEST(GlobalTrafoCorners, Failures) {
  iVectorR out;
  const iGlobalTrafo t(1);
  // A zero size is rejected in either position.
  EXPECT_EQ(ThrownText([&] { t.WarpQuadrilateral(out, 0, 20); }),
            Err("iGlobalTrafo::WarpQuadrilateral", "x (0) and y (20) must not be zero"));
  EXPECT_EQ(ThrownText([&] { t.WarpQuadrilateral(out, 10, 0); }),
            Err("iGlobalTrafo::WarpQuadrilateral", "x (10) and y (0) must not be zero"));
  iGlobalTrafo back(0);
  // The coordinate count decides the type, so only 4, 6 or 8 values are accepted.
  EXPECT_EQ(ThrownText([&] { back.ExtractGlobalTrafoFromCoordinates(Vector({1, 2, 3, 4, 5}), 10, 20); }),
            Err("iGlobalTrafo::ExtractGlobalTrafoFromCoordinates",
                "number of coordinates must be in {4,6,8}, but not 5"));
  EXPECT_EQ(ThrownText([&] { back.ExtractGlobalTrafoFromCoordinates(Vector({1, 2, 3, 4}), 10, 0); }),
            Err("iGlobalTrafo::ExtractGlobalTrafoFromCoordinates", "x (10) and y (0) must not be zero"));
}

// Point2D::GlobalTrafo reads only rows 0 and 1. For (4,8): x = 2*4 + 0.5*8 + 1 = 13 and y = 0.25*4
// + 3*8 - 2 = 23.
TEST(GlobalTrafoPoint, MapsWithAffinePart) {
  // Row 2 is not used.
  const iRealField m = TrafoMatrix({2, 0.5, 1, 0.25, 3, -2, 9, 9, 9});
  const Point2D p = Point2D::GlobalTrafo(Point2D(4, 8), m);
  EXPECT_FLOAT_EQ(p.x, 13.0f);
  EXPECT_FLOAT_EQ(p.y, 23.0f);
  // A default Point2D is the origin.
  const Point2D origin;
  EXPECT_EQ(origin.x, 0.0f);
  EXPECT_EQ(origin.y, 0.0f);
  // A 3x2 matrix is rejected before any point is mapped.
  EXPECT_EQ(ThrownText([] { Point2D::GlobalTrafo(Point2D(1, 1), iRealField(3, 2, iClear::Yes)); }),
            Err("Point2D::GlobalTrafo", "transformation matrix must be 3x3"));
}
