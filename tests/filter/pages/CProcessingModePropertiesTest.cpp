// The Modes page: state, description, warning, counts with the output frame time, visibility
// window and parameter error, read once when the page is shown.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "BelvantisInterfaces.h"
#include "PagesTestSupport.h"
#include "ProcessingMode.h"

using namespace pagetest;
using filtertest::Filter;
using filtertest::FilterGraph;

namespace {

constexpr int kStateField = 1101, kDescriptionField = 1003, kWarningField = 1107, kCountsField = 1109,
              kVisibilityField = 1111, kErrorField = 1113;

class ModesPage : public testing::Test {
 protected:
  platformtest::ComScope m_com;
};

}  // namespace

TEST_F(ModesPage, ANewFilterIsNotConnectedWithNothingToCount) {
  Filter f = Filter::Create();
  ShownPage page(CLSID_BelvantisModesPage, f.base.get());
  ASSERT_EQ(S_OK, page.connectResult);
  ASSERT_NE(nullptr, page.Show());
  EXPECT_EQ("0", page.Text(kStateField));
  EXPECT_EQ("Not Connected", page.Text(kDescriptionField));
  EXPECT_EQ("<None>", page.Text(kWarningField));
  EXPECT_EQ("N/A", page.Text(kCountsField));
  EXPECT_EQ("N/A", page.Text(kVisibilityField));
  EXPECT_EQ("<None>", page.Text(kErrorField));
  EXPECT_FALSE(page.Dirty());
}

TEST_F(ModesPage, WhileImagesAreProcessedItShowsTheCountsAndTheNextFramesTimes) {
  FilterGraph g;
  g.Create();
  filtertest::Feeder feed;
  feed.Start(g, 24, 16);
  // Lengths 2: the first frame leaves with the fourth sample, later by the look-ahead.
  const LONG received = 5 + filtertest::ModuleLookAhead(24, 16);
  for (LONG n = 0; n < received; ++n) ASSERT_EQ(S_OK, feed.Push(n));
  ASSERT_EQ(kReadWritingImages, g.filter.State());
  // A refused setter leaves its error for the page.
  ASSERT_EQ(E_POINTER, g.filter.params->SetInterpolationMode(3));
  REFERENCE_TIME start = -1, stop = -1;
  ASSERT_EQ(S_OK, g.filter.processing->GetOutputFrameTime(&start, &stop));
  ASSERT_GT(stop, start);
  char counts[96];
  std::snprintf(counts, sizeof counts, "%ld-2, Output Frame Time: %u-%u", static_cast<long>(received),
                static_cast<unsigned>(start / 10000), static_cast<unsigned>(stop / 10000));
  {
    ShownPage page(CLSID_BelvantisModesPage, g.filter.base.get());
    ASSERT_NE(nullptr, page.Show());
    EXPECT_EQ("4", page.Text(kStateField));
    EXPECT_EQ("Read/Writing Images", page.Text(kDescriptionField));
    EXPECT_EQ(counts, page.Text(kCountsField));
    EXPECT_EQ("N/A", page.Text(kVisibilityField));
    EXPECT_EQ("Stabilization Engine attribute can not be set in current processing mode", page.Text(kErrorField));
    EXPECT_EQ("<None>", page.Text(kWarningField));
    Snapshot(page.dialog, "ModesPage");
  }

  // At the end of the stream: every frame out, no frame time, the window that stayed visible.
  ASSERT_EQ(S_OK, feed.EndOfStream());
  ASSERT_EQ(kProcessingComplete, g.filter.State());
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(S_OK, g.filter.processing->GetVisibilityWindow(&x, &y, &w, &h));
  char visible[96];
  std::snprintf(visible, sizeof visible, "%d by %d at (%d,%d)", w, h, x, y);
  ShownPage page(CLSID_BelvantisModesPage, g.filter.base.get());
  ASSERT_NE(nullptr, page.Show());
  EXPECT_EQ("7", page.Text(kStateField));
  EXPECT_EQ("Processing Complete", page.Text(kDescriptionField));
  EXPECT_EQ(std::to_string(received) + "-" + std::to_string(received), page.Text(kCountsField));
  EXPECT_EQ(visible, page.Text(kVisibilityField));
  feed.Stop();
}

TEST_F(ModesPage, ShowsTheLastWarning) {
  // A second run that ends before its first frame is reported as empty (a warning).
  FilterGraph g;
  g.Create();
  filtertest::Feeder feed;
  feed.Start(g, 24, 16);
  for (LONG n = 0; n < 6; ++n) ASSERT_EQ(S_OK, feed.Push(n));
  ASSERT_EQ(S_OK, feed.EndOfStream());
  ASSERT_EQ(S_OK, g.sink->Stop());
  ASSERT_EQ(S_OK, g.filter.base->Stop());
  ASSERT_EQ(S_OK, g.sink->Run(0));
  ASSERT_EQ(S_OK, g.filter.base->Run(0));
  ASSERT_EQ(S_OK, feed.EndOfStream());
  ASSERT_NE(0, g.filter.Warning());
  const std::string warning = g.filter.WarningText();
  ASSERT_FALSE(warning.empty());
  ShownPage page(CLSID_BelvantisModesPage, g.filter.base.get());
  ASSERT_NE(nullptr, page.Show());
  EXPECT_EQ(warning, page.Text(kWarningField));
  feed.Stop();
}
