/*
 * Exercises iImageUC, a byte image of nv rows by nh columns, and briefly the integer image
 * iImageI. It covers construction, resizing, PGM (P5) reading and writing, dilation, 2x2
 * reductions, bounding boxes, distance propagation, border changes and masked copies. Most
 * features get a hand-worked table plus a randomized comparison against a small reference routine
 * written here straight from the definition. Failures are checked by comparing ThrownText's result
 * with Err(where, message), then confirming the image kept its size and values. File tests write
 * into a per-test TempDir that deletes its files on destruction.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "iImageI.h"
#include "iImageUC.h"

namespace {

using testsupport::ByteImage;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::RandomByteImage;
using testsupport::ReadBytes;
using testsupport::ThrownText;
using testsupport::WriteBytes;

// ---------------------------------------------------------------------------------------
// Helpers

// Random mask with about one pixel in `sparsity` set, values 1 or 2 (any nonzero counts).
iImageUC RandomMask(long nv, long nh, int sparsity, unsigned seed) {
  // Seeding mt19937 makes every mask reproducible, so a failing case can be rerun with the seed
  // shown by the trace.
  std::mt19937 gen(seed);
  // Each pixel draws r uniformly from 0..sparsity-1, so r == 0 occurs with probability 1/sparsity.
  std::uniform_int_distribution<int> dist(0, sparsity - 1);
  // Clearing is not needed for correctness here, since the loop below writes every pixel.
  iImageUC img(nv, nh, iClear::Yes);
  for (size_t i = 0; i < img.Size(); ++i) {
    const int r = dist(gen);
    // The value 2 is used only when sparsity > 4, so the set fraction is 1/sparsity for small
    // sparsity but 2/sparsity above 4. For example, sparsity 9 sets about two pixels in nine, and
    // sparsity 2 sets half of them.
    img.Data()[i] = r == 0 ? 1 : (r == 1 && sparsity > 4 ? 2 : 0);
  }
  return img;
}

// Returns the pixel at row v, column h as an int, so gtest failure messages print numbers rather
// than characters.
int At(const iImageUC& img, long v, long h) { return img.Rows()[v][h]; }

// Creates a unique scratch directory under gtest's temp directory. It remembers every path it
// hands out, so the destructor can delete those files before removing the directory, which rmdir
// only removes when empty.
class TempDir {
public:
  TempDir() {
    std::string base = ::testing::TempDir();
    // Ensures exactly one slash separates the base directory from the directory name.
    if (base.empty() || base.back() != '/') base += '/';
    m_dir = base + "ImageUCTest_XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's writable buffer. On
    // failure only a non-fatal failure is recorded, and later file operations in the test will
    // fail.
    if (!mkdtemp(&m_dir[0])) ADD_FAILURE() << "mkdtemp failed";
  }
  ~TempDir() {
    // Some recorded paths are never created (missing.pgm, never.pgm), and a name used twice is
    // recorded twice. remove simply fails for these, and its result is ignored.
    for (const std::string& f : m_files) std::remove(f.c_str());
    rmdir(m_dir.c_str());
  }
  // Only records and returns the path; it does not create the file.
  std::string Path(const std::string& name) {
    m_files.push_back(m_dir + "/" + name);
    return m_files.back();
  }
  // Tests that call this in a loop with the same name overwrite one file on every iteration.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    WriteBytes(path, bytes);
    return path;
  }

private:
  std::string m_dir;
  std::vector<std::string> m_files;
};

// Counts the entries of /proc/self/fd, including "." and ".." and the descriptor opendir holds
// while listing. These extras are the same on every call, so comparing two counts still shows
// leaks. Without /proc the count is 0 both times and the comparison passes trivially.
long OpenDescriptors() {
  long n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// ---------------------------------------------------------------------------------------
// Construction and filling

TEST(ImageUCConstruct, SizesAndValues) {
  // A default-constructed image has no rows and no columns.
  iImageUC empty;
  EXPECT_EQ(empty.Getnv(), 0);
  EXPECT_EQ(empty.Getnh(), 0);

  iImageUC cleared(2, 3, iClear::Yes);
  EXPECT_EQ(ByteValues(cleared), std::vector<int>(6, 0));

  // The cast picks the constructor taking a fill byte, so all six pixels start as 7.
  iImageUC sevens(2, 3, static_cast<unsigned char>(7));
  EXPECT_EQ(sevens.Getnv(), 2);
  EXPECT_EQ(sevens.Getnh(), 3);
  EXPECT_EQ(ByteValues(sevens), std::vector<int>(6, 7));

  // Assigning a byte refills every pixel and keeps the 2x3 size.
  sevens = static_cast<unsigned char>(1);
  EXPECT_EQ(ByteValues(sevens), std::vector<int>(6, 1));
}

TEST(ImageUCConstruct, CopyAndMove) {
  const iImageUC src = ByteImage(2, 2, {1, 2, 3, 4});
  iImageUC copy(src);
  EXPECT_EQ(copy.Getnv(), 2);
  EXPECT_EQ(ByteValues(copy), ByteValues(src));

  iImageUC assigned(5, 1, iClear::Yes);
  // Assignment must replace the 5x1 shape with the source's 2x2 shape, not only its values.
  assigned = src;
  EXPECT_EQ(assigned.Getnv(), 2);
  EXPECT_EQ(assigned.Getnh(), 2);
  EXPECT_EQ(ByteValues(assigned), ByteValues(src));
  // Self-assignment must leave both the size and the values intact.
  assigned = assigned;
  EXPECT_EQ(ByteValues(assigned), ByteValues(src));

  // After a move, the source is expected to be left as an empty 0x0 image.
  iImageUC moved(std::move(copy));
  EXPECT_EQ(ByteValues(moved), ByteValues(src));
  EXPECT_EQ(copy.Getnv(), 0);
  EXPECT_EQ(copy.Getnh(), 0);
}

TEST(ImageUCConstruct, NegativeSizesFail) {
  // The reported location is iUcharField::constructor rather than an iImageUC name.
  EXPECT_EQ(ThrownText([] { iImageUC img(-1, 2, iClear::Yes); }),
            Err("iUcharField::constructor", "number of rows must be >= 0"));
}

TEST(ImageUCResize, ResizeAndClearAndResize) {
  iImageUC img = ByteImage(2, 2, {1, 2, 3, 4});
  img.Resize(2, 2);
  EXPECT_EQ(ByteValues(img), (std::vector<int>{1, 2, 3, 4}));  // same size: untouched
  img.ResizeAndClear(2, 2);
  EXPECT_EQ(ByteValues(img), std::vector<int>(4, 0));
  img = static_cast<unsigned char>(9);
  img.ResizeAndClear(3, 1);
  EXPECT_EQ(img.Getnv(), 3);
  EXPECT_EQ(img.Getnh(), 1);
  EXPECT_EQ(ByteValues(img), std::vector<int>(3, 0));
  img.Resize(4, 5);
  EXPECT_EQ(img.Getnv(), 4);
  EXPECT_EQ(img.Getnh(), 5);
  // Clearing to 0x0 is allowed and leaves Size() at zero.
  img.ResizeAndClear(0, 0);
  EXPECT_EQ(img.Size(), 0u);
}

TEST(ImageUCResize, NegativeSizesFail) {
  iImageUC img(2, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.ResizeAndClear(-1, 2); }), Err("iImageUC::ResizeAndClear", " new size must be >= 0"));
  EXPECT_EQ(ThrownText([&] { img.ResizeAndClear(2, -1); }), Err("iImageUC::ResizeAndClear", " new size must be >= 0"));
  EXPECT_EQ(ThrownText([&] { img.Resize(-3, 0); }), Err("iImageUC::Resize", " new size must be >= 0"));
  EXPECT_EQ(img.Getnv(), 2);
  EXPECT_EQ(img.Getnh(), 2);
}

TEST(ImageUCSum, CountsBytes) {
  // Sum adds the byte values rather than counting set pixels: 1+0+1+1+0+250 = 253. An empty image
  // sums to 0.
  EXPECT_EQ(ByteImage(2, 3, {1, 0, 1, 1, 0, 250}).Sum(), 253);
  EXPECT_EQ(iImageUC().Sum(), 0);
}

// ---------------------------------------------------------------------------------------
// PGM files

const std::string kSixSamples = std::string("\x01\x02\xff\x00\x0a\x23", 6);

// Each case is a PGM header followed by the expected rows (nv) and columns (nh). PGM lists width
// before height, so "3 2" yields nv 2, nh 3.
struct PgmGoodCase {
  const char* name;
  std::string header;
  long nv, nh;
};

TEST(ImageUCPgm, GoodHeadersTable) {
  // A comment of 150 characters ending in " 7 9" checks that digits after a long comment line are
  // never read as the sizes; the expected image stays 2x3.
  const std::string longComment = "#" + std::string(150, 'x') + " 7 9";
  const PgmGoodCase cases[] = {
      {"comment", "P5\n# a comment\n3 2\n255\n", 2, 3},
      {"no comment", "P5\n3 2\n255\n", 2, 3},
      {"several comments", "P5\n#one\n#\n# three\n3 2\n255\n", 2, 3},
      {"rest of magic line ignored", "P5 written by hand\n3 2\n255\n", 2, 3},
      {"long comment not split", "P5\n" + longComment + "\n3 2\n255\n", 2, 3},
      {"extra blanks", "P5\n   3    2   \n255\n", 2, 3},
      {"tab separated", "P5\n3\t2\n255\n", 2, 3},
      {"crlf line ends", "P5\r\n3 2\r\n255\r\n", 2, 3},
      {"maxval zero", "P5\n3 2\n0\n", 2, 3},
      {"small maxval does not scale", "P5\n3 2\n17\n", 2, 3},
      {"one column six rows", "P5\n1 6\n255\n", 6, 1},
      {"trailing text after digits", "P5\n3x 2y\n255abc\n", 2, 3},
  };
  // One directory serves all cases, and good.pgm is rewritten on each iteration.
  TempDir dir;
  for (const PgmGoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Bytes after the six samples must be ignored rather than rejected.
    const std::string path = dir.Write("good.pgm", c.header + kSixSamples + "trailing bytes are ignored");
    // Starting from 4x4 shows that ReadPGM resizes the image to the file's dimensions.
    iImageUC img(4, 4, iClear::Yes);
    img.ReadPGM(path.c_str());
    EXPECT_EQ(img.Getnv(), c.nv);
    EXPECT_EQ(img.Getnh(), c.nh);
    EXPECT_EQ(ByteValues(img), (std::vector<int>{1, 2, 255, 0, 10, 35}));

    // The two-argument constructor with "PGM" must give the same shape and values as ReadPGM on
    // the same file.
    iImageUC constructed("PGM", path.c_str());
    EXPECT_EQ(constructed.Getnv(), c.nv);
    EXPECT_EQ(ByteValues(constructed), ByteValues(img));
  }
}

// ReadPGMheader is called statically on an open FILE*. It must consume exactly the single
// whitespace byte after maxval, so the following fgetc calls return the first sample bytes.
TEST(ImageUCPgm, HeaderLeavesFileAtFirstSample) {
  TempDir dir;
  // The first samples are a line feed and a '#', which must not be taken as header text.
  const std::string path = dir.Write("first.pgm", "P5\n# c\n2 1\n255\n\n#");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The -5 starting values show that both outputs are actually written.
  long nv = -5;
  long nh = -5;
  iImageUC::ReadPGMheader(f, &nv, &nh);
  EXPECT_EQ(nv, 1);
  EXPECT_EQ(nh, 2);
  EXPECT_EQ(std::fgetc(f), '\n');
  EXPECT_EQ(std::fgetc(f), '#');
  std::fclose(f);
}

// A 0x0 header is accepted on reading, even though WritePGM refuses to write an empty image.
TEST(ImageUCPgm, EmptySizeGivesEmptyImage) {
  TempDir dir;
  const std::string path = dir.Write("empty.pgm", "P5\n0 0\n255\n");
  iImageUC img(2, 2, iClear::Yes);
  img.ReadPGM(path.c_str());
  EXPECT_EQ(img.Getnv(), 0);
  EXPECT_EQ(img.Getnh(), 0);
}

// Each case holds the file's bytes, the expected location of the error and its message.
struct PgmBadCase {
  const char* name;
  std::string bytes;
  std::string where;
  std::string message;
};

TEST(ImageUCPgm, BadFilesTableKeepImage) {
  const std::string hdr = "iImageUC::ReadPGMheader";
  const std::string sizeRange = "Image size out of range: ";
  // The sizes must sit on one line, width (nh) first: "3\n2" fails on nv, and an empty size line
  // fails on nh. A side of 2000000 is refused while 1048576 is accepted, and the product
  // 1048576x1048576 is refused while 1048576x1024 passes the header and fails only when its
  // samples run short. A number too large for a long is reported as LONG_MAX. Short or missing
  // samples fail in ReadCharData.
  const PgmBadCase cases[] = {
      {"empty file", "", hdr, "File is not a PGMheader with header P5 (0-255)"},
      {"wrong magic", "P6\n3 2\n255\n" + kSixSamples, hdr, "File is not a PGMheader with header P5 (0-255)"},
      {"magic on one char", "P\n3 2\n255\n", hdr, "File is not a PGMheader with header P5 (0-255)"},
      {"sizes on separate lines", "P5\n3\n2\n255\n" + kSixSamples, hdr, "Could not read nv"},
      {"empty size line", "P5\n\n3 2\n255\n", hdr, "Could not read nh"},
      {"blank size line", "P5\n   \n", hdr, "Could not read nh"},
      {"end after comments", "P5\n# nothing more", hdr, "Could not read nh"},
      {"maxval 300", "P5\n3 2\n300\n" + kSixSamples, hdr, "Range must be within 0 .. 255 for p5"},
      {"maxval 256", "P5\n3 2\n256\n" + kSixSamples, hdr, "Range must be within 0 .. 255 for p5"},
      {"maxval negative", "P5\n3 2\n-1\n" + kSixSamples, hdr, "Range must be within 0 .. 255 for p5"},
      {"negative nh", "P5\n-3 2\n255\n", hdr, sizeRange + "nh = -3, nv = 2"},
      {"negative nv", "P5\n3 -2\n255\n", hdr, sizeRange + "nh = 3, nv = -2"},
      {"side too large", "P5\n2000000 1\n255\n", hdr, sizeRange + "nh = 2000000, nv = 1"},
      {"product too large", "P5\n1048576 1048576\n255\n", hdr, sizeRange + "nh = 1048576, nv = 1048576"},
      {"product beyond 32 bits", "P5\n4294967297 4294967297\n255\n", hdr,
       sizeRange + "nh = 4294967297, nv = 4294967297"},
      {"beyond long", "P5\n99999999999999999999999 2\n255\n", hdr,
       sizeRange + "nh = " + std::to_string(LONG_MAX) + ", nv = 2"},
      {"samples short", "P5\n3 2\n255\n" + kSixSamples.substr(0, 5), "iImageUC::ReadCharData", "Read Error"},
      {"no samples", "P5\n3 2\n255\n", "iImageUC::ReadCharData", "Read Error"},
      // A header promising far more samples than the file holds is refused before allocating.
      {"size beyond the file", "P5\n1048576 1024\n255\n" + kSixSamples, "iImageUC::ReadCharData", "Read Error"},
  };
  TempDir dir;
  // Counted once before the loop, so a descriptor leaked by any of the failing cases shows up at
  // the end.
  const long descriptorsBefore = OpenDescriptors();
  for (const PgmBadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("bad.pgm", c.bytes);
    // The known 1x2 contents show that a failed read leaves the target image untouched.
    iImageUC img = ByteImage(1, 2, {7, 8});
    EXPECT_EQ(ThrownText([&] { img.ReadPGM(path.c_str()); }), Err(c.where, c.message));
    EXPECT_EQ(img.Getnv(), 1);
    EXPECT_EQ(img.Getnh(), 2);
    EXPECT_EQ(ByteValues(img), (std::vector<int>{7, 8}));
    // The constructor path must fail with exactly the same location and message as ReadPGM.
    EXPECT_EQ(ThrownText([&] { iImageUC constructed("PGM", path.c_str()); }), Err(c.where, c.message));
  }
  // Every failure path closed its file.
  EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

// An open failure names the entry point: iImageUC::ReadPGM for the method and
// iImageUC::constructor for the constructor. Both messages append the path as given.
TEST(ImageUCPgm, OpenFailuresAndKind) {
  TempDir dir;
  const std::string missing = dir.Path("missing.pgm");
  iImageUC img;
  EXPECT_EQ(ThrownText([&] { img.ReadPGM(missing.c_str()); }),
            Err("iImageUC::ReadPGM", "Could not open file: " + missing));
  EXPECT_EQ(ThrownText([&] { iImageUC c("PGM", missing.c_str()); }),
            Err("iImageUC::constructor", "Could not open file: " + missing));
  // A path with a percent sign is text, not a format.
  const std::string percent = dir.Path("100%s.pgm");
  EXPECT_EQ(ThrownText([&] { img.ReadPGM(percent.c_str()); }),
            Err("iImageUC::ReadPGM", "Could not open file: " + percent));

  const std::string good = dir.Write("good.pgm", "P5\n3 2\n255\n" + kSixSamples);
  // The kind must be exactly "PGM". Lowercase, a trailing space, another format name or an empty
  // string are all refused before the file is read.
  for (const char* kind : {"PPM", "pgm", "PGM ", ""}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(ThrownText([&] { iImageUC c(kind, good.c_str()); }),
              Err("iImageUC::constructor", "First parameter must be 'PGM'"));
  }
}

// WritePGM must produce "P5", then width and height, then maxval 255, each on its own line,
// followed by the rows' bytes, including the extremes 0 and 255.
TEST(ImageUCPgm, WriteHeaderAndRoundTrip) {
  TempDir dir;
  const std::string path = dir.Path("out.pgm");
  const iImageUC img = ByteImage(2, 3, {0, 1, 2, 253, 254, 255});
  img.WritePGM(path.c_str());
  EXPECT_EQ(ReadBytes(path), std::string("P5\n3 2\n255\n") + std::string("\x00\x01\x02\xfd\xfe\xff", 6));

  // Reading back into a 5x5 image checks both the resize and the byte-exact round trip.
  iImageUC back(5, 5, iClear::Yes);
  back.ReadPGM(path.c_str());
  EXPECT_EQ(back.Getnv(), 2);
  EXPECT_EQ(back.Getnh(), 3);
  EXPECT_EQ(ByteValues(back), ByteValues(img));

  // Larger than a stdio buffer, odd sizes.
  const iImageUC big = RandomByteImage(131, 257, 255, 5);
  big.WritePGM(path.c_str());
  iImageUC bigBack("PGM", path.c_str());
  EXPECT_EQ(bigBack.Getnv(), 131);
  EXPECT_EQ(bigBack.Getnh(), 257);
  EXPECT_EQ(ByteValues(bigBack), ByteValues(big));
}

// An image with either side zero is refused with "nv,nh must be > 0" before any file is created.
TEST(ImageUCPgm, WriteFailures) {
  TempDir dir;
  const std::string path = dir.Path("never.pgm");
  const std::pair<long, long> emptySizes[] = {{0, 0}, {0, 3}, {2, 0}};
  for (const auto& s : emptySizes) {
    const iImageUC img(s.first, s.second, iClear::Yes);
    EXPECT_EQ(ThrownText([&] { img.WritePGM(path.c_str()); }), Err("iImageUC::WritePGM", "nv,nh must be > 0"));
  }
  const iImageUC img(2, 2, iClear::Yes);
  // A path under a directory that does not exist makes the file creation fail.
  const std::string noDir = dir.Path("no/such/dir.pgm");
  EXPECT_EQ(ThrownText([&] { img.WritePGM(noDir.c_str()); }), Err("iImageUC::WritePGM", "File creation error"));
}

// /dev/full opens normally, but every write to it fails with a disk-full error. The probe skips
// the test where the device does not exist.
TEST(ImageUCPgm, FullDiskIsReported) {
  FILE* probe = std::fopen("/dev/full", "wb");
  if (!probe) GTEST_SKIP() << "/dev/full not available";
  std::fclose(probe);
  // A 2x2 image fits in the stdio buffer, so the error only surfaces when the buffer is flushed.
  // The failure must still be reported as coming from WriteCharData.
  const iImageUC small(2, 2, static_cast<unsigned char>(1));
  EXPECT_EQ(ThrownText([&] { small.WritePGM("/dev/full"); }), Err("iImageUC::WriteCharData", "Write Error"));
  // 300x300 = 90000 bytes overflows the buffer, so the failure occurs while the data is being
  // written.
  const iImageUC big(300, 300, static_cast<unsigned char>(1));
  EXPECT_EQ(ThrownText([&] { big.WritePGM("/dev/full"); }), Err("iImageUC::WriteCharData", "Write Error"));
}

// ReadCharData reads exactly Size() bytes from the file's current position. The 3 bytes of "abc"
// are too few for a 2x2 image but exactly enough for 1x3.
TEST(ImageUCPgm, CharDataShortRead) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  std::rewind(f);
  iImageUC img(2, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.ReadCharData(f); }), Err("iImageUC::ReadCharData", "Read Error"));
  std::rewind(f);
  iImageUC three(1, 3, iClear::Yes);
  three.ReadCharData(f);
  EXPECT_EQ(ByteValues(three), (std::vector<int>{'a', 'b', 'c'}));
  // An empty image asks for zero bytes, so reading at end of file succeeds.
  iImageUC empty;
  empty.ReadCharData(f);  // nothing to read at end of file is no error
  std::fclose(f);
}

// ---------------------------------------------------------------------------------------
// Dilation

// Straight from the definition: a zero pixel becomes 1 when any existing neighbour of the
// previous state is set.
void ReferenceDilate8(iImageUC& img, int n) {
  const long nv = img.Getnv();
  const long nh = img.Getnh();
  for (int it = 0; it < n; ++it) {
    const iImageUC copy(img);
    for (long v = 0; v < nv; ++v)
      for (long h = 0; h < nh; ++h) {
        // A nonzero pixel is left as is, so a 7 stays 7 rather than becoming 1.
        if (At(copy, v, h) != 0) continue;
        bool any = false;
        for (long dv = -1; dv <= 1; ++dv)
          for (long dh = -1; dh <= 1; ++dh) {
            const long y = v + dv;
            const long x = h + dh;
            // The bounds test drops neighbours outside the image, so edges neither wrap around nor
            // read out of range.
            if (y >= 0 && y < nv && x >= 0 && x < nh && At(copy, y, x) != 0) any = true;
          }
        img.Rows()[v][h] = any ? 1 : 0;
      }
  }
}

// n is a short, matching the cast applied before calling Dilate8 in the random test.
struct DilateCase {
  const char* name;
  long nv, nh;
  std::vector<int> in;
  short n;
  std::vector<int> out;
};

TEST(ImageUCDilate8, Table) {
  // After two iterations, a centre pixel of a 5x5 image reaches every pixel, since none is more
  // than two steps away in any direction. The case with 30000 iterations on 3x3 must end fully
  // set. A zero-valued 1x1 image has no neighbours to dilate from and stays 0.
  const DilateCase cases[] = {
      {"centre once", 5, 5, {0,0,0,0,0, 0,0,0,0,0, 0,0,1,0,0, 0,0,0,0,0, 0,0,0,0,0}, 1,
       {0,0,0,0,0, 0,1,1,1,0, 0,1,1,1,0, 0,1,1,1,0, 0,0,0,0,0}},
      {"centre twice", 5, 5, {0,0,0,0,0, 0,0,0,0,0, 0,0,1,0,0, 0,0,0,0,0, 0,0,0,0,0}, 2, std::vector<int>(25, 1)},
      {"zero iterations", 3, 3, {0,0,0, 0,1,0, 0,0,0}, 0, {0,0,0, 0,1,0, 0,0,0}},
      {"corner", 3, 4, {1,0,0,0, 0,0,0,0, 0,0,0,0}, 1, {1,1,0,0, 1,1,0,0, 0,0,0,0}},
      {"far corner", 3, 4, {0,0,0,0, 0,0,0,0, 0,0,0,1}, 1, {0,0,0,0, 0,0,1,1, 0,0,1,1}},
      {"single row", 1, 6, {0,0,1,0,0,0}, 1, {0,1,1,1,0,0}},
      {"single column", 5, 1, {0,0,0,0,1}, 2, {0,0,1,1,1}},
      {"nonzero values kept", 2, 3, {0,7,0, 0,0,0}, 1, {1,7,1, 1,1,1}},
      {"empty mask stays", 2, 2, {0,0, 0,0}, 5, {0,0, 0,0}},
      {"one by one zero", 1, 1, {0}, 3, {0}},
      {"one by one set", 1, 1, {4}, 3, {4}},
      {"many iterations", 3, 3, {0,0,0, 0,0,0, 0,0,1}, 30000, std::vector<int>(9, 1)},
  };
  for (const DilateCase& c : cases) {
    SCOPED_TRACE(c.name);
    iImageUC img = ByteImage(c.nv, c.nh, c.in);
    img.Dilate8(c.n);
    EXPECT_EQ(ByteValues(img), c.out);
  }
}

// Single rows and single columns are included, and each case gets a fresh seed, so every size and
// count combination sees a different mask.
TEST(ImageUCDilate8, MatchesDefinitionOnRandomMasks) {
  const std::pair<long, long> sizes[] = {{1, 7}, {7, 1}, {2, 2}, {5, 9}, {13, 4}, {31, 33}};
  unsigned seed = 1;
  for (const auto& s : sizes)
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(std::to_string(s.first) + "x" + std::to_string(s.second) + " n=" + std::to_string(n));
      iImageUC img = RandomMask(s.first, s.second, 9, ++seed);
      iImageUC expected(img);
      ReferenceDilate8(expected, n);
      img.Dilate8(static_cast<short>(n));
      EXPECT_EQ(ByteValues(img), ByteValues(expected));
    }
}

// Images with no pixels are left as they are. A negative count throws with the bare location
// "Dilate8".
TEST(ImageUCDilate8, EmptyImageAndNegativeCount) {
  iImageUC empty;
  empty.Dilate8(2);
  EXPECT_EQ(empty.Size(), 0u);
  iImageUC row(0, 4, iClear::Yes);
  row.Dilate8(2);
  iImageUC img(3, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.Dilate8(-1); }), Err("Dilate8", "Number of iterations must be >=0"));
}

// ---------------------------------------------------------------------------------------
// Reductions

void ReferenceReduce(const iImageUC& src, iImageUC& out, bool isOr) {
  const long nv = src.Getnv();
  const long nh = src.Getnh();
  // (n + 1) / 2 rounds up, so 3 rows give 2, 1 gives 1 and 0 gives 0.
  out.ResizeAndClear((nv + 1) / 2, (nh + 1) / 2);
  for (long i = 0; i < out.Getnv(); ++i)
    for (long j = 0; j < out.Getnh(); ++j) {
      bool any = false;
      bool all = true;
      // The min clips the last block of an odd dimension to a single row or column. A lone set
      // pixel there therefore yields 1 under AND as well as OR.
      for (long v = 2 * i; v < std::min(2 * i + 2, nv); ++v)
        for (long h = 2 * j; h < std::min(2 * j + 2, nh); ++h) {
          any = any || At(src, v, h) != 0;
          all = all && At(src, v, h) != 0;
        }
      out.Rows()[i][j] = (isOr ? any : all) ? 1 : 0;
    }
}

struct ReduceCase {
  const char* name;
  long nv, nh;
  std::vector<int> in;
  long outNv, outNh;
  std::vector<int> orOut, andOut;
};

// In "odd columns", the 2x3 input {1,1,1, 1,1,0} has a last block made only of column 2, holding 1
// and 0, so OR gives 1 and AND gives 0. In "single row", the blocks {1,0}, {0,0} and {1} give OR
// 1,0,1 and AND 0,0,1.
TEST(ImageUCReduce, Table) {
  const ReduceCase cases[] = {
      {"last pixel of 3x3", 3, 3, {0,0,0, 0,0,0, 0,0,1}, 2, 2, {0,0, 0,1}, {0,0, 0,1}},
      {"full 3x3", 3, 3, std::vector<int>(9, 1), 2, 2, {1,1, 1,1}, {1,1, 1,1}},
      {"one of a block", 2, 2, {0,0, 5,0}, 1, 1, {1}, {0}},
      {"odd columns", 2, 3, {1,1,1, 1,1,0}, 1, 2, {1,1}, {1,0}},
      {"odd rows", 3, 2, {0,0, 0,0, 1,1}, 2, 1, {0,1}, {0,1}},
      {"single pixel", 1, 1, {3}, 1, 1, {1}, {1}},
      {"single row", 1, 5, {1,0,0,0,1}, 1, 3, {1,0,1}, {0,0,1}},
      {"empty", 0, 0, {}, 0, 0, {}, {}},
      {"no rows", 0, 3, {}, 0, 2, {}, {}},
  };
  for (const ReduceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const iImageUC src = ByteImage(c.nv, c.nh, c.in);
    // Starting at 7x7 filled with 9 shows that ReduceOr resizes the target and overwrites every
    // pixel.
    iImageUC orImg(7, 7, static_cast<unsigned char>(9));
    orImg.ReduceOr(src);
    EXPECT_EQ(orImg.Getnv(), c.outNv);
    EXPECT_EQ(orImg.Getnh(), c.outNh);
    EXPECT_EQ(ByteValues(orImg), c.orOut);
    iImageUC andImg(c.outNv, c.outNh, static_cast<unsigned char>(9));  // same size: storage reused
    andImg.ReduceAnd(src);
    EXPECT_EQ(andImg.Getnv(), c.outNv);
    EXPECT_EQ(ByteValues(andImg), c.andOut);
    // ReduceOr with no argument reduces the image in place and must match the two-argument result.
    iImageUC inPlace(src);
    inPlace.ReduceOr();
    EXPECT_EQ(ByteValues(inPlace), c.orOut);
  }
}

// Sparsities 2, 3 and 8 give masks from about half set down to about a quarter set. The complement
// of each mask is also tested.
TEST(ImageUCReduce, MatchesDefinitionOnRandomMasks) {
  const std::pair<long, long> sizes[] = {{1, 1}, {1, 8}, {9, 1}, {2, 3}, {7, 7}, {16, 10}, {33, 65}};
  unsigned seed = 100;
  for (const auto& s : sizes)
    for (int sparsity : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(s.first) + "x" + std::to_string(s.second));
      const iImageUC src = RandomMask(s.first, s.second, sparsity, ++seed);
      // Masks of mostly set pixels exercise AND.
      iImageUC dense(src);
      dense.Not();
      for (const iImageUC* in : {&src, static_cast<const iImageUC*>(&dense)})
        for (bool isOr : {true, false}) {
          iImageUC expected;
          ReferenceReduce(*in, expected, isOr);
          iImageUC out;
          if (isOr)
            out.ReduceOr(*in);
          else
            out.ReduceAnd(*in);
          EXPECT_EQ(out.Getnv(), expected.Getnv());
          EXPECT_EQ(out.Getnh(), expected.Getnh());
          EXPECT_EQ(ByteValues(out), ByteValues(expected));
        }
    }
}

// Here the source and the target are the same object, so the reduction must not read pixels it has
// already overwritten. The expected result is computed from an untouched copy before the call.
TEST(ImageUCReduce, ReduceFromItself) {
  iImageUC img = RandomMask(9, 11, 4, 7);
  iImageUC expected;
  ReferenceReduce(img, expected, false);
  img.ReduceAnd(img);
  EXPECT_EQ(ByteValues(img), ByteValues(expected));
}

// ---------------------------------------------------------------------------------------
// Bounding box

struct BoxCase {
  const char* name;
  long nv, nh;
  std::vector<int> in;
  // All four bounds are inclusive row and column indices.
  long vFirst, vLast, hFirst, hLast;
};

TEST(ImageUCBoundingBox, Table) {
  // When no pixel is set, the box is reported as first = size and last = -1, so first > last. An
  // image with no rows or no columns instead reports all zeros. The "right end in first row only"
  // case checks that hLast comes from a pixel in row 0, even though later rows have pixels further
  // left.
  const BoxCase cases[] = {
      {"two pixels", 4, 5, {0,0,0,0,0, 0,1,0,0,0, 0,0,0,1,0, 0,0,0,0,0}, 1, 2, 1, 3},
      {"nothing set", 3, 4, std::vector<int>(12, 0), 3, -1, 4, -1},
      {"empty image", 0, 0, {}, 0, 0, 0, 0},
      {"no columns", 3, 0, {}, 0, 0, 0, 0},
      {"full", 2, 3, std::vector<int>(6, 1), 0, 1, 0, 2},
      {"single pixel", 3, 3, {0,0,0, 0,0,0, 0,0,9}, 2, 2, 2, 2},
      {"anti diagonal", 3, 3, {0,0,1, 0,1,0, 1,0,0}, 0, 2, 0, 2},
      {"right end in first row only", 3, 4, {0,0,0,1, 0,1,0,0, 1,0,0,0}, 0, 2, 0, 3},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const iImageUC img = ByteImage(c.nv, c.nh, c.in);
    // The sentinel 99 shows that every output is written, even for empty images.
    long vFirst = 99, vLast = 99, hFirst = 99, hLast = 99;
    img.GetBoundingBox(vFirst, vLast, hFirst, hLast);
    EXPECT_EQ(vFirst, c.vFirst);
    EXPECT_EQ(vLast, c.vLast);
    EXPECT_EQ(hFirst, c.hFirst);
    EXPECT_EQ(hLast, c.hLast);
  }
}

// The reference starts from the same empty-box convention (nv, -1, nh, -1). With sparsity 400 on a
// 17x23 image of 391 pixels, it is likely that no pixel or only a few are set.
TEST(ImageUCBoundingBox, MatchesDefinitionOnRandomMasks) {
  unsigned seed = 40;
  for (int sparsity : {5, 40, 400}) {
    const iImageUC img = RandomMask(17, 23, sparsity, ++seed);
    long ev = img.Getnv(), evl = -1, eh = img.Getnh(), ehl = -1;
    for (long v = 0; v < img.Getnv(); ++v)
      for (long h = 0; h < img.Getnh(); ++h)
        if (At(img, v, h)) {
          ev = std::min(ev, v);
          evl = std::max(evl, v);
          eh = std::min(eh, h);
          ehl = std::max(ehl, h);
        }
    long vFirst, vLast, hFirst, hLast;
    img.GetBoundingBox(vFirst, vLast, hFirst, hLast);
    EXPECT_EQ(vFirst, ev);
    EXPECT_EQ(vLast, evl);
    EXPECT_EQ(hFirst, eh);
    EXPECT_EQ(hLast, ehl);
  }
}

// ---------------------------------------------------------------------------------------
// Distance propagation

enum class Neighbours { Row, Column, Eight };

// The defining procedure: passes in row order, each pixel lowered to its smallest
// existing neighbour + 1 (formed without wrapping), until a pass changes nothing.
void ReferencePropagate(iImageUC& img, Neighbours kind) {
  const long nv = img.Getnv();
  const long nh = img.Getnh();
  bool changed = true;
  while (changed) {
    changed = false;
    for (long v = 0; v < nv; ++v)
      for (long h = 0; h < nh; ++h) {
        // 1000 is larger than any byte plus one, so a pixel with no neighbour inside the image (a
        // 1x1 image) is never lowered.
        int m = 1000;
        for (long dv = -1; dv <= 1; ++dv)
          for (long dh = -1; dh <= 1; ++dh) {
            if (dv == 0 && dh == 0) continue;
            // Row propagation looks only left and right, Column only up and down, and Eight at all
            // eight neighbours.
            if (kind == Neighbours::Row && dv != 0) continue;
            if (kind == Neighbours::Column && dh != 0) continue;
            const long y = v + dv;
            const long x = h + dh;
            if (y >= 0 && y < nv && x >= 0 && x < nh) m = std::min(m, At(img, y, x));
          }
        // The sum is formed in int, so 255 + 1 = 256 is never below a byte value and nothing
        // wraps. With 254 next to 255, m + 1 = 255 is not less than 255, so that pixel stays 255.
        // Updates happen in place, and the passes repeat until a pass changes nothing.
        if (m + 1 < At(img, v, h)) {
          img.Rows()[v][h] = static_cast<unsigned char>(m + 1);
          changed = true;
        }
      }
  }
}

struct DistanceCase {
  const char* name;
  long nv, nh;
  std::vector<int> in, out;
};

// In "two sources", the right source of value 2 gives 3 at index 5. Index 4 gets 4 from both
// sides, so the left source wins up to index 4. In "own value limits", the pixel already at 1 is
// lower than the 2 the left source would give, so it keeps 1.
TEST(ImageUCDistance, RowsTable) {
  const DistanceCase cases[] = {
      {"from the left", 1, 4, {0, 255, 255, 255}, {0, 1, 2, 3}},
      {"no source", 1, 3, {255, 255, 255}, {255, 255, 255}},
      {"from the right", 1, 4, {255, 255, 255, 0}, {3, 2, 1, 0}},
      {"two sources", 1, 7, {0, 255, 255, 255, 255, 255, 2}, {0, 1, 2, 3, 4, 3, 2}},
      {"own value limits", 1, 4, {0, 255, 1, 255}, {0, 1, 1, 2}},
      {"source value added", 1, 4, {10, 50, 50, 50}, {10, 11, 12, 13}},
      {"two pixels", 1, 2, {255, 4}, {5, 4}},
      {"254 next to 255 does not wrap", 1, 3, {254, 255, 255}, {254, 255, 255}},
      {"single pixel", 1, 1, {200}, {200}},
      {"rows independent", 2, 3, {0, 255, 255, 255, 255, 1}, {0, 1, 2, 3, 2, 1}},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    iImageUC img = ByteImage(c.nv, c.nh, c.in);
    img.DistanceTransformRows();
    EXPECT_EQ(ByteValues(img), c.out);
  }
}

// In "columns independent", column 1 holds 255, 255, 7 from top to bottom and becomes 9, 8, 7,
// while column 0 becomes 0, 1, 2. With one row there are no vertical neighbours, so the column
// transform leaves that image unchanged.
TEST(ImageUCDistance, ColumnsTable) {
  const DistanceCase cases[] = {
      {"from the top", 4, 1, {0, 255, 255, 255}, {0, 1, 2, 3}},
      {"no source", 3, 1, {255, 255, 255}, {255, 255, 255}},
      {"columns independent", 3, 2, {0, 255, 255, 255, 255, 7}, {0, 9, 1, 8, 2, 7}},
      {"single row untouched", 1, 3, {0, 255, 255}, {0, 255, 255}},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    iImageUC img = ByteImage(c.nv, c.nh, c.in);
    img.DistanceTransformColumns();
    EXPECT_EQ(ByteValues(img), c.out);
  }
}

// The value 255 marks pixels with no source. The tracked and untracked calls must give identical
// results. In "single column", a source of 5 at the bottom gives 7, 6, 5 going up.
TEST(ImageUCDistance, ChessboardTable) {
  const int x = 255;
  const DistanceCase cases[] = {
      {"centre source", 5, 5, {x,x,x,x,x, x,x,x,x,x, x,x,0,x,x, x,x,x,x,x, x,x,x,x,x},
       {2,2,2,2,2, 2,1,1,1,2, 2,1,0,1,2, 2,1,1,1,2, 2,2,2,2,2}},
      {"corner source", 3, 4, {x,x,x,x, x,x,x,x, x,x,x,0}, {3,2,2,2, 3,2,1,1, 3,2,1,0}},
      {"no source", 2, 2, {x,x, x,x}, {x,x, x,x}},
      {"single row", 1, 4, {0,x,x,x}, {0,1,2,3}},
      {"single column", 3, 1, {x,x,5}, {7,6,5}},
      {"own value limits", 2, 3, {0,x,x, x,x,1}, {0,1,2, 1,1,1}},
  };
  for (const DistanceCase& c : cases)
    for (bool track : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (track ? " tracked" : ""));
      iImageUC img = ByteImage(c.nv, c.nh, c.in);
      img.DistanceTransform(track);
      EXPECT_EQ(ByteValues(img), c.out);
    }
}

// Mode 0 keeps values below 8 as sparse sources in a field of 255. Mode 1 maps every byte into
// 250..255, near the top of the range. Mode 2 keeps the raw random bytes.
TEST(ImageUCDistance, MatchesDefinitionOnRandomImages) {
  const std::pair<long, long> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 7}, {20, 13}, {40, 41}};
  unsigned seed = 200;
  for (const auto& s : sizes)
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(std::to_string(s.first) + "x" + std::to_string(s.second) + " mode " + std::to_string(mode));
      // Few small sources in a sea of large values, high values near 255, and random bytes.
      iImageUC img = RandomByteImage(s.first, s.second, 255, ++seed);
      for (size_t i = 0; i < img.Size(); ++i) {
        unsigned char& b = img.Data()[i];
        if (mode == 0) b = b < 8 ? b : 255;
        if (mode == 1) b = static_cast<unsigned char>(250 + b % 6);
      }
      iImageUC rows(img), cols(img), eight(img), tracked(img);
      rows.DistanceTransformRows();
      cols.DistanceTransformColumns();
      eight.DistanceTransform(false);
      tracked.DistanceTransform(true);

      iImageUC eRows(img), eCols(img), eEight(img);
      ReferencePropagate(eRows, Neighbours::Row);
      ReferencePropagate(eCols, Neighbours::Column);
      // For a single row or single column, the eight-neighbour reference would have only the same
      // in-range neighbours as the row or column reference, so choosing the narrower one does not
      // change the expected result.
      ReferencePropagate(eEight, s.first == 1   ? Neighbours::Row
                                 : s.second == 1 ? Neighbours::Column
                                                 : Neighbours::Eight);
      EXPECT_EQ(ByteValues(rows), ByteValues(eRows));
      EXPECT_EQ(ByteValues(cols), ByteValues(eCols));
      EXPECT_EQ(ByteValues(eight), ByteValues(eEight));
      EXPECT_EQ(ByteValues(tracked), ByteValues(eEight));
    }
}

// A row pass followed by a column pass must give the city-block distance |dv| + |dh| from the zero
// pixel. For example, pixel (0,0) gets 2 + 3 = 5. The largest distance in this 6x7 image is 6, far
// below the background value of 255.
TEST(ImageUCDistance, RowsThenColumnsGiveCityBlock) {
  iImageUC img(6, 7, static_cast<unsigned char>(255));
  img.Rows()[2][3] = 0;
  img.DistanceTransformRows();
  img.DistanceTransformColumns();
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 7; ++h) EXPECT_EQ(At(img, v, h), std::abs(v - 2) + std::abs(h - 3)) << v << "," << h;
}

// Images with zero rows or zero columns must pass through all four transforms without error and
// remain empty.
TEST(ImageUCDistance, EmptyImages) {
  for (const auto& s : {std::pair<long, long>{0, 0}, {0, 5}, {5, 0}}) {
    iImageUC img(s.first, s.second, iClear::Yes);
    img.DistanceTransformRows();
    img.DistanceTransformColumns();
    img.DistanceTransform(true);
    img.DistanceTransform(false);
    EXPECT_EQ(img.Size(), 0u);
  }
}

// ---------------------------------------------------------------------------------------
// Borders

struct BorderCase {
  const char* name;
  long nv, nh;
  std::vector<int> in;
  // Positive amounts add rows or columns of zeros on that side; negative amounts remove them.
  long top, bottom, left, right;
  long outNv, outNh;
  std::vector<int> out;
};

TEST(ImageUCBorders, ModifyBordersTable) {
  // In "shift down and left", adding a top row while removing a bottom row keeps two rows, and
  // removing the left column while adding a right one keeps three columns. The first row {1,2,3}
  // therefore reappears in row 1 as {2,3,0}. Growing a 0x0 image by one top row and two right
  // columns gives 1x2 of zeros.
  const BorderCase cases[] = {
      {"add top and right", 2, 2, {1,2, 3,4}, 1, 0, 0, 2, 3, 4, {0,0,0,0, 1,2,0,0, 3,4,0,0}},
      {"add all sides", 1, 1, {5}, 1, 1, 1, 1, 3, 3, {0,0,0, 0,5,0, 0,0,0}},
      {"remove top and left", 3, 3, {1,2,3, 4,5,6, 7,8,9}, -1, 0, -1, 0, 2, 2, {5,6, 8,9}},
      {"remove bottom and right", 3, 3, {1,2,3, 4,5,6, 7,8,9}, 0, -2, 0, -1, 1, 2, {1,2}},
      {"shift down and left", 2, 3, {1,2,3, 4,5,6}, 1, -1, -1, 1, 2, 3, {0,0,0, 2,3,0}},
      {"all zero", 2, 2, {1,2, 3,4}, 0, 0, 0, 0, 2, 2, {1,2, 3,4}},
      {"all zero on empty", 0, 0, {}, 0, 0, 0, 0, 0, 0, {}},
      {"grow an empty image", 0, 0, {}, 1, 0, 0, 2, 1, 2, {0, 0}},
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    iImageUC img = ByteImage(c.nv, c.nh, c.in);
    img.ModifyBorders(c.top, c.bottom, c.left, c.right);
    EXPECT_EQ(img.Getnv(), c.outNv);
    EXPECT_EQ(img.Getnh(), c.outNh);
    EXPECT_EQ(ByteValues(img), c.out);
  }
}

// Each case would leave zero or fewer rows or columns, for example -2 rows on a 2-row image or -4
// columns on 4. All must be refused with the same message, including the LONG_MIN amounts, and the
// 2x4 size must remain.
TEST(ImageUCBorders, ModifyBordersRefusesEmptyOrNegative) {
  const std::string expected = Err("iImageUC::ModifyBorders", "number of rows/columns must be >= 0");
  struct Amounts {
    long top, bottom, left, right;
  };
  const Amounts cases[] = {{-2, 0, 0, 0}, {0, 0, -4, 0}, {-1, -1, -2, -2}, {-3, 0, 0, 0}, {LONG_MIN, 0, 0, 0},
                           {0, 0, LONG_MIN, LONG_MIN}};
  for (const Amounts& a : cases) {
    SCOPED_TRACE(std::to_string(a.top) + " " + std::to_string(a.left));
    iImageUC img = ByteImage(2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(ThrownText([&] { img.ModifyBorders(a.top, a.bottom, a.left, a.right); }), expected);
    EXPECT_EQ(img.Getnv(), 2);
    EXPECT_EQ(img.Getnh(), 4);
  }
}

// ChangeBorder(dv, dh) adds dv rows to both the top and the bottom and dh columns to both the left
// and the right. In "mixed", 2x4 with dv 1 and dh -1 becomes 4x2, keeping the inner columns {2,3}
// and {6,7} between rows of zeros. Unlike ModifyBorders, it may leave zero rows.
TEST(ImageUCBorders, ChangeBorderTable) {
  const BorderCase cases[] = {
      // top/bottom and left/right carry dv and dh.
      {"grow", 1, 1, {5}, 1, 1, 1, 1, 3, 3, {0,0,0, 0,5,0, 0,0,0}},
      {"shrink", 3, 3, {1,2,3, 4,5,6, 7,8,9}, -1, -1, -1, -1, 1, 1, {5}},
      {"rows only", 1, 2, {1,2}, 1, 1, 0, 0, 3, 2, {0,0, 1,2, 0,0}},
      {"to no rows", 2, 3, {1,2,3, 4,5,6}, -1, -1, 0, 0, 0, 3, {}},
      {"mixed", 2, 4, {1,2,3,4, 5,6,7,8}, 1, 1, -1, -1, 4, 2, {0,0, 2,3, 6,7, 0,0}},
      {"nothing", 2, 1, {1,2}, 0, 0, 0, 0, 2, 1, {1,2}},
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    iImageUC img = ByteImage(c.nv, c.nh, c.in);
    img.ChangeBorder(c.top, c.left);
    EXPECT_EQ(img.Getnv(), c.outNv);
    EXPECT_EQ(img.Getnh(), c.outNh);
    EXPECT_EQ(ByteValues(img), c.out);
  }
}

// -2 on 2 rows would give -2 rows, and -2 on 3 columns would give -1, so both are refused.
// LONG_MAX passes the size check but fails in AllocField. The final check shows that no failure
// altered the image.
TEST(ImageUCBorders, ChangeBorderFailures) {
  const std::string negative = Err("iImageUC::ChangeBorder", "number of rows/columns must be >= 0");
  iImageUC img = ByteImage(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(ThrownText([&] { img.ChangeBorder(-2, 0); }), negative);
  EXPECT_EQ(ThrownText([&] { img.ChangeBorder(0, -2); }), negative);
  EXPECT_EQ(ThrownText([&] { img.ChangeBorder(LONG_MIN, 0); }), negative);
  EXPECT_EQ(ThrownText([&] { img.ChangeBorder(LONG_MAX, 0); }), Err("AllocField", "Allocation error"));
  EXPECT_EQ(ByteValues(img), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// ---------------------------------------------------------------------------------------
// Masked copy

TEST(ImageUCSetEqual, CopiesWhereMaskIsSet) {
  iImageUC img = ByteImage(2, 3, {1, 2, 3, 4, 5, 6});
  const iImageUC src = ByteImage(2, 3, {10, 20, 30, 40, 50, 60});
  const iImageUC mask = ByteImage(2, 3, {0, 1, 7, 0, 0, 255});
  img.SetEqual(src, mask);
  EXPECT_EQ(ByteValues(img), (std::vector<int>{1, 20, 30, 4, 5, 60}));
}

// The target, source and mask must all have the same size. In the last case, source and mask agree
// with each other at 3x2 but still differ from the 2x3 target, and the call is refused. The target
// is left untouched after every refusal.
TEST(ImageUCSetEqual, SizesMustAgree) {
  struct Sizes {
    long srcNv, srcNh, maskNv, maskNh;
  };
  const Sizes cases[] = {{2, 4, 2, 3}, {3, 3, 2, 3}, {2, 3, 2, 4}, {2, 3, 1, 3}, {3, 2, 3, 2}};
  for (const Sizes& s : cases) {
    iImageUC img(2, 3, static_cast<unsigned char>(1));
    const iImageUC src(s.srcNv, s.srcNh, static_cast<unsigned char>(2));
    const iImageUC mask(s.maskNv, s.maskNh, static_cast<unsigned char>(1));
    EXPECT_EQ(ThrownText([&] { img.SetEqual(src, mask); }), Err("iImageUC::SetEqual", "Dimensions of fields differ"));
    EXPECT_EQ(ByteValues(img), std::vector<int>(6, 1));
  }
}

// ---------------------------------------------------------------------------------------
// Integer image

TEST(ImageI, ConstructFillAndResize) {
  iImageI empty;
  EXPECT_EQ(empty.Getnv(), 0);
  EXPECT_EQ(empty.Getnh(), 0);

  iImageI img(2, 3, iClear::Yes);
  EXPECT_EQ(std::vector<int32_t>(img.Data(), img.Data() + img.Size()), std::vector<int32_t>(6, 0));
  // The L suffix passes a long, filling every pixel with -7.
  img = -7L;
  EXPECT_EQ(std::vector<int32_t>(img.Data(), img.Data() + img.Size()), std::vector<int32_t>(6, -7));

  iImageI copy(img);
  EXPECT_EQ(copy.Getnv(), 2);
  EXPECT_EQ(copy.Data()[5], -7);

  img.ResizeAndClear(2, 3);
  EXPECT_EQ(std::vector<int32_t>(img.Data(), img.Data() + img.Size()), std::vector<int32_t>(6, 0));
  img.ResizeAndClear(4, 1);
  EXPECT_EQ(img.Getnv(), 4);
  EXPECT_EQ(img.Getnh(), 1);
  EXPECT_EQ(std::vector<int32_t>(img.Data(), img.Data() + img.Size()), std::vector<int32_t>(4, 0));
  EXPECT_EQ(copy.Data()[0], -7);  // the copy owns its storage
}

// Negative sizes are refused both in ResizeAndClear and at construction. The construction error is
// reported from iIntField::constructor.
TEST(ImageI, NegativeSizesFail) {
  iImageI img(1, 1, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.ResizeAndClear(-1, 0); }), Err("iImageI::ResizeAndClear", " new size must be >= 0"));
  EXPECT_EQ(ThrownText([&] { img.ResizeAndClear(0, -1); }), Err("iImageI::ResizeAndClear", " new size must be >= 0"));
  EXPECT_EQ(ThrownText([] { iImageI bad(-1, 1, iClear::Yes); }),
            Err("iIntField::constructor", "number of rows must be >= 0"));
}

}  // namespace
