// The compressor list: its order, selection and removal, codes, and the settings each
// compressor keeps in the registry.

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CTesselineCompressors.h"
#include "MediaTypes.h"

namespace apptest {
namespace {

constexpr const char* kStoreKey = "Software\\Korvane\\CompressorSettings\\";

// Builds the entries' names in index order, so the tests below can compare the whole list or its
// tail at once.
std::vector<std::string> Names(const CTesselineCompressors& list) {
  std::vector<std::string> names;
  for (size_t i = 0; i < list.GetCount(); ++i) names.push_back(list.GetAt(i)->GetName());
  return names;
}

TEST(CompressorList, PseudoEntriesFirstThenTheCompressorsInReverseOrder) {
  ComScope com;
  CTesselineCompressors list;
  list.Enumerate(0);
  const std::vector<std::string> names = Names(list);
  // Two entries that stand for no compressor come first, then at least the five listed compressors
  // checked below.
  ASSERT_GE(names.size(), 7u);
  EXPECT_EQ("<Same as Input>", names[0]);
  EXPECT_EQ("<Uncompressed>", names[1]);
  // The runtime lists MPEG-4 first and HuffYUV before DV: reversed here.
  const std::vector<std::string> tail(names.end() - 5, names.end());
  // The last five entries are compared as one block, so both their order and that nothing sits
  // between them are checked.
  EXPECT_EQ((std::vector<std::string>{"DV Video Encoder", "HuffYUV Lossless", "FFV1 Lossless", "Motion JPEG",
                                      "MPEG-4 Part 2"}),
            tail);
  ASSERT_NE(nullptr, list.GetCurrent());
  EXPECT_EQ("<Same as Input>", list.GetCurrent()->GetName());
  // The two leading entries carry no four-character code and an empty display name, unlike a real
  // compressor at the end of the list.
  EXPECT_EQ(0u, list.GetAt(0)->GetFourcc());
  EXPECT_TRUE(list.GetAt(0)->GetDisplayName().empty());
  EXPECT_FALSE(list.GetAt(names.size() - 1)->GetDisplayName().empty());
  EXPECT_EQ(MakeFourcc('F', 'M', 'P', '4'), list.GetAt(names.size() - 1)->GetFourcc());
  EXPECT_EQ(MakeFourcc('D', 'V', 'S', 'D'), list.GetAt(names.size() - 5)->GetFourcc());  // upper-cased
}

TEST(CompressorList, SelectIgnoresCaseRemoveDoesNot) {
  ComScope com;
  CTesselineCompressors list;
  list.Enumerate(0);
  const size_t count = list.GetCount();
  // Select answers 1 on a match and 0 otherwise; matching ignores case, so the lower-case name
  // finds the entry.
  EXPECT_EQ(1, list.Select("<uncompressed>"));
  EXPECT_EQ("<Uncompressed>", list.GetCurrent()->GetName());
  EXPECT_EQ(0, list.Select("No Such Codec"));
  // A failed Select leaves no current entry rather than keeping the previous one.
  EXPECT_EQ(nullptr, list.GetCurrent());
  // Remove compares names exactly, so this differently cased name removes nothing and the count
  // stays.
  list.Remove("<same as input>");
  EXPECT_EQ(count, list.GetCount());
  EXPECT_EQ(1, list.Select("Motion JPEG"));
  list.Remove("Motion JPEG");
  EXPECT_EQ(count - 1, list.GetCount());
  EXPECT_EQ(nullptr, list.GetCurrent());  // the current entry went with it
  EXPECT_EQ("MPEG-4 Part 2", list.FindNameByFourcc(MakeFourcc('F', 'M', 'P', '4')));
  EXPECT_EQ("", list.FindNameByFourcc(MakeFourcc('N', 'O', 'N', 'E')));
  // FindNameByFourcc takes only the exact stored code, whereas FindNameByCodec below also accepts
  // other tags and other case.
  EXPECT_EQ("", list.FindNameByFourcc(MakeFourcc('f', 'm', 'p', '4')));  // exact code
}

TEST(CompressorList, CodecsAreFoundByAnyOfTheirTags) {
  ComScope com;
  CTesselineCompressors list;
  list.Enumerate(0);
  const struct {
    DWORD tag;
    const char* name;
  } kCases[] = {{MakeFourcc('F', 'M', 'P', '4'), "MPEG-4 Part 2"}, {MakeFourcc('X', 'V', 'I', 'D'), "MPEG-4 Part 2"},
                {MakeFourcc('D', 'I', 'V', 'X'), "MPEG-4 Part 2"}, {MakeFourcc('m', 'p', '4', 'v'), "MPEG-4 Part 2"},
                {MakeFourcc('d', 'v', 's', 'd'), "DV Video Encoder"}, {MakeFourcc('M', 'J', 'P', 'G'), "Motion JPEG"},
                {MakeFourcc('F', 'F', 'V', '1'), "FFV1 Lossless"},  {MakeFourcc('H', 'F', 'Y', 'U'), "HuffYUV Lossless"},
                {MakeFourcc('Q', 'Q', 'Q', 'Q'), ""},               {0, ""}};
  for (const auto& c : kCases) EXPECT_EQ(c.name, list.FindNameByCodec(c.tag)) << std::hex << c.tag;
  // CanonicalFourcc maps known alias tags to one code and otherwise only upper-cases: qqqq becomes
  // QQQQ.
  EXPECT_EQ(MakeFourcc('H', '2', '6', '4'), CanonicalFourcc(MakeFourcc('A', 'V', 'C', '1')));
  EXPECT_EQ(MakeFourcc('F', 'M', 'P', '4'), CanonicalFourcc(MakeFourcc('x', 'v', 'i', 'd')));
  EXPECT_EQ(MakeFourcc('Q', 'Q', 'Q', 'Q'), CanonicalFourcc(MakeFourcc('q', 'q', 'q', 'q')));
  // The H.264 entry is checked only when the runtime lists it.
  if (!list.FindNameByFourcc(MakeFourcc('H', '2', '6', '4')).empty()) {
    EXPECT_EQ("H.264 (x264)", list.FindNameByCodec(MakeFourcc('A', 'V', 'C', '1')));
  }
}

TEST(CompressorList, StoredSettingsLoadPerValueAndChangedOnesAreSaved) {
  // The fresh store comes first, so the values written below land in it and the lists read from
  // it.
  FreshStore store;
  ComScope com;
  const std::string key = std::string(kStoreKey) + "Motion JPEG";
  WriteDwordValue(key, "bitrate", 3000000);
  WriteDwordValue(key, "bitrate_valid", 1);
  WriteStringValue(key, "quality", "40");  // another type: ignored
  WriteDwordValue(key, "keyframe", 25);
  {
    CTesselineCompressors list;
    // Enumerate(1) loads each compressor's stored values; Enumerate(0) leaves the defaults.
    list.Enumerate(1);
    ASSERT_EQ(1, list.Select("Motion JPEG"));
    const CCompressorSetting& s = list.GetCurrent()->GetSetting();
    // The stored bitrate, its flag and the keyframe value load one by one, while the quality stays
    // at 75 because its value was stored as a string.
    EXPECT_EQ(CCompressorSetting(3000000, 1, 75, 1, 25, 0), s);
    // Without the load flag the defaults stay.
    CTesselineCompressors plain;
    plain.Enumerate(0);
    plain.Select("Motion JPEG");
    EXPECT_EQ(CCompressorSetting(), plain.GetCurrent()->GetSetting());
    // A changed entry saves its values when it goes; an unchanged one writes nothing.
    ASSERT_EQ(1, list.Select("FFV1 Lossless"));
    list.GetCurrent()->SetSetting(CCompressorSetting(1000000, 0, 75, 1, 8, 1));
    // Without SetChanged the list writes nothing when it is destroyed, as the untouched entries
    // below show.
    list.GetCurrent()->SetChanged(1);
  }
  // The list was destroyed at the closing brace above; that is when the changed entry wrote its
  // values.
  DWORD v = 0;
  const std::string ffv1 = std::string(kStoreKey) + "FFV1 Lossless";
  EXPECT_TRUE(ReadDwordValue(ffv1, "keyframe_valid", &v));
  EXPECT_EQ(1u, v);
  EXPECT_TRUE(ReadDwordValue(ffv1, "bitrate_valid", &v));
  EXPECT_EQ(0u, v);
  EXPECT_FALSE(ValueExists(std::string(kStoreKey) + "HuffYUV Lossless", "bitrate"));
  // Motion JPEG was loaded but never marked changed, so no flag was written for it.
  EXPECT_FALSE(ValueExists(key, "quality_valid"));
}

}  // namespace
}  // namespace apptest
