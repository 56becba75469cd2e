// The video compressor category: the fixed list in its fixed order with names, FOURCCs
// and monikers whose display names come back to the same compressor; the settings
// interfaces of a compressor.

#include "FilterTestSupport.h"
#include "TestFilters.h"
#include "filters/SystemFilters.h"

namespace filtertest {
namespace {

// One entry of the category: its friendly name, its FccHandler value, and the moniker's display
// name in UTF-16.
struct Listed {
  std::string name;
  std::string fcc;
  std::u16string display;
};

// Walks the compressor category through the system device enumerator, reading each moniker's
// property bag and display name in enumeration order. If the enumerator is null, the loop does not
// run and the list is empty.
std::vector<Listed> Category() {
  std::vector<Listed> list;
  ComPtr<ICreateDevEnum> devices;
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                   devices.putVoid()));
  ComPtr<IEnumMoniker> monikers;
  EXPECT_EQ(S_OK, devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0));
  IMoniker* raw = nullptr;
  ULONG n = 0;
  while (monikers && monikers->Next(1, &raw, &n) == S_OK) {
    // Adopt takes over the reference Next returned, without adding one.
    ComPtr<IMoniker> moniker = ComPtr<IMoniker>::Adopt(raw);
    ComPtr<IPropertyBag> bag;
    EXPECT_EQ(S_OK, moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid()));
    Listed l;
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(S_OK, bag->Read(u"FriendlyName", &v, nullptr));
    l.name = vt::Utf16ToUtf8(vt::WideString(v.bstrVal));
    VariantClear(&v);
    // VariantClear above freed the first string, so this read starts from an empty VARIANT.
    EXPECT_EQ(S_OK, bag->Read(u"FccHandler", &v, nullptr));
    l.fcc = vt::Utf16ToUtf8(vt::WideString(v.bstrVal));
    VariantClear(&v);
    LPOLESTR display = nullptr;
    EXPECT_EQ(S_OK, moniker->GetDisplayName(nullptr, nullptr, &display));
    l.display = vt::WideString(display);
    // The display name from GetDisplayName is task memory, so it is freed with CoTaskMemFree after
    // being copied.
    CoTaskMemFree(display);
    list.push_back(l);
  }
  return list;
}

TEST(CompressorCategory, ListsTheFixedCompressorsInOrderWithMonikersThatParseBack) {
  ComScope com;
  const std::vector<Listed> list = Category();
  // H.264 is there because Debian's libavcodec has x264.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"MPEG-4 Part 2", "FMP4"},    {"Motion JPEG", "MJPG"},      {"FFV1 Lossless", "FFV1"},
      {"HuffYUV Lossless", "HFYU"}, {"DV Video Encoder", "dvsd"}, {"H.264 (x264)", "H264"}};
  // Checking the count first keeps the indexed comparisons below within both lists, and also
  // checks that nothing extra is listed.
  ASSERT_EQ(expected.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list[i].name);
    EXPECT_EQ(expected[i].first, list[i].name);
    EXPECT_EQ(expected[i].second, list[i].fcc);
    // The display name is all the application keeps; it must bring the same compressor back.
    ComPtr<IBindCtx> context;
    ASSERT_EQ(S_OK, CreateBindCtx(0, context.put()));
    ComPtr<IMoniker> parsed;
    ULONG eaten = 0;
    ASSERT_EQ(S_OK, MkParseDisplayName(context.get(), list[i].display.c_str(), &eaten, parsed.put()));
    // The whole display name must be consumed, not just a prefix.
    EXPECT_EQ(list[i].display.size(), eaten);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(S_OK, parsed->BindToStorage(context.get(), nullptr, IID_IPropertyBag, bag.putVoid()));
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(S_OK, bag->Read(u"FriendlyName", &v, nullptr));
    EXPECT_EQ(list[i].name, vt::Utf16ToUtf8(vt::WideString(v.bstrVal)));
    VariantClear(&v);
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, parsed->BindToObject(context.get(), nullptr, IID_IBaseFilter, filter.putVoid()));
    CLSID clsid = GUID_NULL;
    filter->GetClassID(&clsid);
    // The DV entry binds to the DV encoder class; every other entry binds to the generic
    // compressor filter.
    EXPECT_EQ(list[i].fcc == "dvsd" ? CLSID_DVVideoEnc : CLSID_VideoCompressorFilter, clsid);
  }
}

TEST(CompressorCategory, StreamConfigAndCompressionSettingsOfACompressor) {
  ComScope com;
  ComPtr<IBaseFilter> compressor;
  // CompressorNamed returns an empty pointer when no entry has that name, which this turns into
  // E_FAIL.
  ASSERT_EQ(S_OK, (compressor = CompressorNamed("MPEG-4 Part 2")) ? S_OK : E_FAIL);
  ComPtr<IAMStreamConfig> config;
  ASSERT_EQ(S_OK, compressor->QueryInterface(IID_IAMStreamConfig, config.putVoid()));
  ComPtr<IAMVideoCompression> compression;
  // Both settings interfaces come from the same filter object, reached through each other.
  ASSERT_EQ(S_OK, config->QueryInterface(IID_IAMVideoCompression, compression.putVoid()));
  // Without a picture there is no format yet.
  AM_MEDIA_TYPE* format = nullptr;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, config->GetFormat(&format));
  // Quality from 0 to 1; below 0 the encoder's default; above 1 refused.
  EXPECT_EQ(S_OK, compression->put_Quality(0.3));
  double quality = 0;
  EXPECT_EQ(S_OK, compression->get_Quality(&quality));
  EXPECT_DOUBLE_EQ(0.3, quality);
  EXPECT_EQ(E_INVALIDARG, compression->put_Quality(1.5));
  EXPECT_EQ(S_OK, compression->put_Quality(-1));
  EXPECT_EQ(S_OK, compression->get_Quality(&quality));
  EXPECT_LT(quality, 0);
  EXPECT_EQ(S_OK, compression->put_KeyFrameRate(15));
  LONG rate = 0;
  EXPECT_EQ(S_OK, compression->get_KeyFrameRate(&rate));
  EXPECT_EQ(15, rate);
  LONG caps = 0, defaultKeys = 0, defaultP = 0;
  double defaultQuality = 0;
  int versionSize = 0, descriptionSize = 0;
  // Null string buffers ask only for the sizes of the version and description strings.
  EXPECT_EQ(S_OK, compression->GetInfo(nullptr, &versionSize, nullptr, &descriptionSize, &defaultKeys, &defaultP,
                                       &defaultQuality, &caps));
  EXPECT_GT(descriptionSize, 0);
  EXPECT_DOUBLE_EQ(0.75, defaultQuality);
  EXPECT_EQ(0x7, caps);  // quality, data rate and key frames
  // Connected to a picture, the format is the stream of its FOURCC; the data rate written
  // into it is kept.
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.putVoid()));
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TestSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.putVoid()));
  ComPtr<ITestSource> test;
  source->QueryInterface(IID_ITestSource, test.putVoid());
  test->SetVideo(64, 48, 2, 400000, 24);
  ASSERT_TRUE(SUCCEEDED(graph->AddFilter(source.get(), nullptr)));
  ASSERT_TRUE(SUCCEEDED(graph->AddFilter(compressor.get(), nullptr)));
  // A null media type lets the two pins agree on a format between themselves.
  ASSERT_EQ(S_OK, graph->ConnectDirect(platformtest::Pin(source.get(), PINDIR_OUTPUT).get(),
                                       platformtest::Pin(compressor.get(), PINDIR_INPUT).get(), nullptr));
  ASSERT_EQ(S_OK, config->GetFormat(&format));
  ASSERT_TRUE(format);
  EXPECT_EQ(FourccGuid(MakeFourcc('F', 'M', 'P', '4')), format->subtype);
  // Changes the returned copy; SetFormat must store it for the second GetFormat to show 750000.
  reinterpret_cast<VIDEOINFOHEADER*>(format->pbFormat)->dwBitRate = 750000;
  EXPECT_EQ(S_OK, config->SetFormat(format));
  DeleteMediaType(format);
  ASSERT_EQ(S_OK, config->GetFormat(&format));
  EXPECT_EQ(750000u, reinterpret_cast<VIDEOINFOHEADER*>(format->pbFormat)->dwBitRate);
  DeleteMediaType(format);
  // A lossless compressor offers neither quality nor data rate.
  ComPtr<IBaseFilter> lossless = CompressorNamed("FFV1 Lossless");
  ASSERT_TRUE(lossless);
  ComPtr<IAMVideoCompression> losslessCompression;
  ASSERT_EQ(S_OK, lossless->QueryInterface(IID_IAMVideoCompression, losslessCompression.putVoid()));
  EXPECT_EQ(S_OK, losslessCompression->GetInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &caps));
  // 0x4 is the key-frame bit alone.
  EXPECT_EQ(0x4, caps);
}

}  // namespace
}  // namespace filtertest
