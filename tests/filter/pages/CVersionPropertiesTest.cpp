// The Version page: the filter's, the engine's and the media support library's versions and
// dates as the filter gives them.

#include <gtest/gtest.h>

#include "BelvantisInterfaces.h"
#include "PagesTestSupport.h"

using namespace pagetest;
using filtertest::Filter;
using filtertest::TakeText;

namespace {

class VersionPage : public testing::Test {
 protected:
  platformtest::ComScope m_com;
};

}  // namespace

// The versions are read first through the filter's own interface, and each page field is then
// checked against a fixed text and against what the interface returned, so the page must show the
// interface's strings unchanged.
TEST_F(VersionPage, ShowsTheThreeVersionsAndDates) {
  Filter f = Filter::Create();
  BSTR version = nullptr, date = nullptr;
  ASSERT_EQ(S_OK, f.version->GetFilterVersion(&version, &date));
  const std::string filterVersion = TakeText(version), filterDate = TakeText(date);
  // Both pointers start empty again, so the second call gets no strings left from the first pair.
  version = date = nullptr;
  ASSERT_EQ(S_OK, f.version->GetEngineVersion(&version, &date));
  const std::string engineVersion = TakeText(version), engineDate = TakeText(date);

  ShownPage page(CLSID_BelvantisVersionPage, f.base.get());
  ASSERT_EQ(S_OK, page.connectResult);
  ASSERT_NE(nullptr, page.Show());
  EXPECT_EQ("2, 2, 0, 2", page.Text(1074));
  EXPECT_EQ(filterVersion, page.Text(1074));
  EXPECT_EQ(filterDate, page.Text(1080));
  EXPECT_FALSE(page.Text(1080).empty());
  EXPECT_EQ("4.2 , Build 5 ", page.Text(1091));
  EXPECT_EQ(engineVersion, page.Text(1091));
  EXPECT_EQ(engineDate, page.Text(1092));
  // Fields 1089 and 1090 have no interface value to compare with, so only their fixed texts are
  // checked.
  EXPECT_EQ("4.2 , Build 5 ", page.Text(1089));
  EXPECT_EQ("Jul 12 2001 14:36:03", page.Text(1090));
  // The labels as the template has them, trailing blanks included.
  EXPECT_EQ("Direct Show Filter: ", page.Text(1073));
  EXPECT_EQ("Stabilization Engine: ", page.Text(1075));
  EXPECT_EQ("Media Support Library: ", page.Text(1083));
  EXPECT_EQ("Version", page.Text(1081));
  EXPECT_EQ("Date", page.Text(1082));
  // Showing the page only reads values, so the page must not report changes.
  EXPECT_FALSE(page.Dirty());
  Snapshot(page.dialog, "VersionPage");
}
