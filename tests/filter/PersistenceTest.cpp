// The parameters in saved graphs (the persisted stream) and the registry switches: the bytes
// a new filter saves, exact round trips, damaged and foreign streams, switches written when a
// filter goes and honoured when one is made, and the property pages they offer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FillModeFilter.h"
#include "FilterTestSupport.h"
#include "ProcessingMode.h"
#include "Registry.h"
#include "Streams.h"

using namespace filtertest;

namespace {

// Tests how the filter saves its parameters to a stream and loads them back, and how it reads and
// writes its switches under kSwitchKey in the current user's registry. Saved and StreamOf move
// bytes between a Filter and a memory stream. Block builds the expected layout, a 12-character
// UTF-16 header followed by 32-bit little-endian values, so the tests can compare whole byte
// blocks, and any change to the layout or to a default shows as a mismatch. SetSwitch and
// ReadSwitch write and read single switches. The fixture registers both modules in a private store
// before each test.
constexpr const char* kSwitchKey = "Software\\Korvane\\Belvantis DirectShow Filter\\2, 2, 0, 2";
// The seven switches in the order of the defaults array in the switch test; index 0 is the save
// switch.
constexpr const char* kSwitchNames[] = {"Save Settings To Filter Graph", "Use Filter Graph Settings",
                                        "Show Mode Property Page",       "Show Motion Property Page",
                                        "Show Smoothing Property Page",  "Show Results Property Page",
                                        "Show Version Property Page"};

/// A registry store of the test's own, with the modules registered in it.
class Persistence : public testing::Test {
protected:
  // An ASSERT failing in SetUp ends the test before its body runs.
  void SetUp() override {
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(BELVANTIS_PATH, "DllRegisterServer"));
  }
  // Declared before the store, whose file lives in this folder.
  platformtest::TempDir m_dir;
  platformtest::ScopedStore m_store{m_dir.file("registry.sqlite3")};
  platformtest::ComScope m_com;
};

// Saves into a new memory stream, finds its length by seeking to the end, rewinds and reads
// everything back. Passing FALSE keeps the dirty flag set, which the round-trip test relies on.
std::vector<BYTE> Saved(const Filter& f, BOOL clearDirty = TRUE) {
  ComPtr<IStream> stream;
  EXPECT_EQ(S_OK, vt::CreateMemoryStream(stream.put()));
  EXPECT_EQ(S_OK, f.persist->Save(stream.get(), clearDirty));
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  stream->Seek(zero, STREAM_SEEK_END, &end);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::vector<BYTE> bytes(static_cast<size_t>(end.QuadPart));
  ULONG read = 0;
  // An empty save gives an empty vector and no Read call.
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  return bytes;
}

// Writes the bytes and rewinds so Load starts at the first byte; an empty vector gives an empty
// stream.
ComPtr<IStream> StreamOf(const std::vector<BYTE>& bytes) {
  ComPtr<IStream> stream;
  EXPECT_EQ(S_OK, vt::CreateMemoryStream(stream.put()));
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

// The header is the 12 characters of "00000000000 ", each followed by a zero byte (24 bytes). Each
// value then adds 4 bytes, least significant first, so -4 gives FC FF FF FF and fourteen values
// make the 80-byte block the round trips expect.
std::vector<BYTE> Block(std::initializer_list<int32_t> values) {
  std::vector<BYTE> bytes;
  for (char c : std::string("00000000000 ")) {
    bytes.push_back(static_cast<BYTE>(c));
    bytes.push_back(0);
  }
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
  return bytes;
}

void SetSwitch(const char* name, DWORD value) {
  HKEY key = nullptr;
  // Creates the key when missing, so a switch can be set before any filter has written one.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
  RegCloseKey(key);
}

/// The switch's stored type and value; type 0 when missing.
std::pair<DWORD, DWORD> ReadSwitch(const char* name) {
  HKEY key = nullptr;
  // A missing key gives {0, 0}.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSwitchKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {0, 0};
  DWORD type = 0, value = 0, size = 4;
  // A failed query, such as a value too wide for the 4-byte buffer, is reported as type 0; a
  // missing value also reads 0.
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    type = 0;
  RegCloseKey(key);
  return {type, value};
}

std::vector<GUID> Pages(const Filter& f) {
  ComPtr<ISpecifyPropertyPages> pages;
  EXPECT_EQ(S_OK, f.base->QueryInterface(IID_ISpecifyPropertyPages, pages.putVoid()));
  // Pre-filled with a count of 99 so the test catches GetPages leaving the count unwritten.
  CAUUID list{99, nullptr};
  EXPECT_EQ(S_OK, pages->GetPages(&list));
  std::vector<GUID> result(list.pElems, list.pElems + list.cElems);
  if (list.cElems == 0) {
    // An empty page list must come with a null array, not an empty allocation.
    EXPECT_EQ(nullptr, list.pElems);
  }
  // The GUIDs are copied into the result before the task memory is freed.
  CoTaskMemFree(list.pElems);
  return result;
}

}  // namespace

TEST_F(Persistence, NewFilterSavesHeaderAndFourteenValues) {
  Filter f = Filter::Create();
  ULARGE_INTEGER max{};
  ASSERT_EQ(S_OK, f.persist->GetSizeMax(&max));
  // The size limit is 336 bytes, although a save actually writes 80.
  EXPECT_EQ(336u, max.QuadPart);
  EXPECT_EQ(S_FALSE, f.persist->IsDirty());
  // A new filter is not dirty, and it saves the two marks 1 and 3 followed by its defaults:
  // interpolation mode 7 and the four lengths of 20.
  EXPECT_EQ(Block({1, 3, 0, 0, 0, 0, 0, 0, 0, 7, 20, 20, 20, 20}), Saved(f));
  CLSID clsid{};
  ASSERT_EQ(S_OK, f.persist->GetClassID(&clsid));
  EXPECT_EQ(CLSID_Belvantis, clsid);
}

TEST_F(Persistence, RoundTripsExactly) {
  struct Case {
    const char* what;
    int fields;
    bool fieldsFirst;  ///< field mode on before the lengths are set (so they are doubled)
    int mode;          ///< 0: the default
    int x, y, w, h, zoom;
    int hPan, vPan, zoomLength, rotation;
  };
  const Case cases[] = {
      {"rotation 10, zoom 30", 0, false, 0, 0, 0, 0, 0, 0, 20, 20, 30, 10},
      {"field mode, lengths in fields", 1, true, 3, 10, 10, 100, 80, 0, 20, 5, 30, 40},
      {"field mode after the lengths", 1, false, 6, 0, 0, 64, 48, 1, 20, 20, 20, 20},
      {"zoom frames negative", 0, false, 1, 1, 2, 3, 4, -3, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Filter a = Filter::Create();
    if (c.fieldsFirst) {
      ASSERT_EQ(S_OK, a.params->SetFieldMode(c.fields));
    }
    ASSERT_EQ(S_OK, a.params->SetFilterLengths(c.hPan, c.vPan, c.zoomLength, c.rotation)) << c.what;
    if (!c.fieldsFirst) {
      ASSERT_EQ(S_OK, a.params->SetFieldMode(c.fields));
    }
    if (c.mode) {
      ASSERT_EQ(S_OK, a.params->SetInterpolationMode(c.mode));
    }
    if (c.w) {
      ASSERT_EQ(S_OK, a.params->SetTargetWindow(c.x, c.y, c.w, c.h));
    }
    ASSERT_EQ(S_OK, a.params->SetZoomFrames(c.zoom));
    EXPECT_EQ(S_OK, a.persist->IsDirty());
    // Saving with FALSE must leave the filter dirty, as the check after it shows.
    const std::vector<BYTE> saved = Saved(a, FALSE);
    ASSERT_EQ(80u, saved.size());
    EXPECT_EQ(S_OK, a.persist->IsDirty());

    // Into a filter whose every value differs first.
    Filter b = Filter::Create();
    // b starts with every value different from the saved one, including the interpolation mode, so
    // the load must overwrite each of them.
    ASSERT_EQ(S_OK, b.params->SetInterpolationMode(c.mode == 4 ? 5 : 4));
    ASSERT_EQ(S_OK, b.params->SetFilterLengths(7, 7, 7, 7));
    ASSERT_EQ(S_OK, b.params->SetTargetWindow(5, 5, 11, 11));
    ASSERT_EQ(S_OK, b.persist->Load(StreamOf(saved).get())) << c.what;
    // Saving b again must give exactly the same bytes, and the load clears the dirty flag.
    EXPECT_EQ(saved, Saved(b)) << c.what;
    EXPECT_EQ(0, b.Error()) << c.what;
    EXPECT_EQ(S_FALSE, b.persist->IsDirty());
    int h = -1, v = -1, z = -1, r = -1;
    ASSERT_EQ(S_OK, b.params->GetFilterLengths(&h, &v, &z, &r));
    // Lengths set while field mode is on read back doubled: in the second case rotation 40 becomes
    // 80 and zoom length 30 becomes 60. In the third case the lengths are set before field mode
    // and stay 20.
    EXPECT_EQ(c.rotation * (c.fieldsFirst ? 2 : 1), r) << c.what;
    EXPECT_EQ(c.zoomLength * (c.fieldsFirst ? 2 : 1), z) << c.what;
  }
}

namespace {

/// Everything the getters of II_BV_Params answer.
struct Params {
  int mode, fill, frameWidth, frameHeight, x, y, w, h, zoom, hPan, vPan, zoomLength, rotation, fields;
  // All fourteen members are int, so comparing bytes compares the values.
  bool operator==(const Params& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

// Lets gtest print both sides of a failed Params comparison.
std::ostream& operator<<(std::ostream& os, const Params& p) {
  return os << "mode " << p.mode << " fill " << p.fill << " frame " << p.frameWidth << "x" << p.frameHeight
            << " window " << p.x << "," << p.y << "," << p.w << "," << p.h << " zoom " << p.zoom
            << " lengths " << p.hPan << "," << p.vPan << "," << p.zoomLength << "," << p.rotation
            << " fields " << p.fields;
}

/// The values of a saved block after the 24-byte header (shorter streams give none).
std::vector<int32_t> BlockValues(const std::vector<BYTE>& bytes) {
  std::vector<int32_t> values;
  // Starts after the 24-byte header and drops a trailing partial value.
  for (size_t at = 24; at + 4 <= bytes.size(); at += 4) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    values.push_back(static_cast<int32_t>(u));
  }
  return values;
}

Params GetParams(const Filter& f) {
  Params p{};
  EXPECT_EQ(S_OK, f.params->GetInterpolationMode(&p.mode));
  EXPECT_EQ(S_OK, f.params->GetFillMode(&p.fill));
  // The target window getter also reports the frame size, which is compared too.
  EXPECT_EQ(S_OK, f.params->GetTargetWindow(&p.frameWidth, &p.frameHeight, &p.x, &p.y, &p.w, &p.h));
  EXPECT_EQ(S_OK, f.params->GetZoomFrames(&p.zoom));
  EXPECT_EQ(S_OK, f.params->GetFilterLengths(&p.hPan, &p.vPan, &p.zoomLength, &p.rotation));
  EXPECT_EQ(S_OK, f.params->GetFieldMode(&p.fields));
  return p;
}

}  // namespace

TEST_F(Persistence, EveryStateTheSettersReachSavesLoadsAndSavesAlike) {
  using Setter = std::function<HRESULT(II_BV_Params*)>;
  auto mode = [](int v) -> Setter { return [v](II_BV_Params* p) { return p->SetInterpolationMode(v); }; };
  auto fill = [](int v) -> Setter { return [v](II_BV_Params* p) { return p->SetFillMode(v); }; };
  auto window = [](int x, int y, int w, int h) -> Setter {
    return [=](II_BV_Params* p) { return p->SetTargetWindow(x, y, w, h); };
  };
  auto zoom = [](int v) -> Setter { return [v](II_BV_Params* p) { return p->SetZoomFrames(v); }; };
  auto lengths = [](int h, int v, int z, int r) -> Setter {
    return [=](II_BV_Params* p) { return p->SetFilterLengths(h, v, z, r); };
  };
  auto fields = [](int v) -> Setter { return [v](II_BV_Params* p) { return p->SetFieldMode(v); }; };
  struct Case {
    const char* what;
    bool fillFilter;            ///< a filter whose frames take the fill-mode road
    std::vector<Setter> steps;  ///< applied in order; refused values are part of the row
  };
  const Case cases[] = {
      {"new filter", false, {}},
      {"interpolation 1", false, {mode(1)}},
      {"interpolation 2", false, {mode(2)}},
      {"interpolation 3", false, {mode(3)}},
      {"interpolation 4", false, {mode(4)}},
      {"interpolation 5", false, {mode(5)}},
      {"interpolation 6", false, {mode(6)}},
      {"interpolation refused", false, {mode(0), mode(7), mode(-1), mode(INT32_MIN), mode(INT32_MAX)}},
      {"interpolation changed twice", false, {mode(6), mode(2)}},
      {"fill mode", false, {fill(1), fill(-1)}},
      {"window empty", false, {window(0, 0, 0, 0)}},
      {"window without width", false, {window(10, 20, 0, 30)}},
      {"window without height", false, {window(10, 20, 30, 0)}},
      {"window odd", false, {window(3, 5, 33, 7)}},
      {"window of a PAL frame", false, {window(0, 0, 720, 576)}},
      {"window at the largest edge", false, {window(INT32_MAX - 1, INT32_MAX - 1, 1, 1)}},
      {"window as wide as may be", false, {window(0, 0, INT32_MAX, 0)}},
      {"window as tall as may be", false, {window(0, 0, 1, 536870911)}},
      {"window refused",
       false,
       {window(-1, 0, 10, 10), window(INT32_MAX, 0, 10, 10), window(0, 0, 60000, 60000)}},
      {"window set and emptied", false, {window(3, 5, 33, 7), window(0, 0, 0, 0)}},
      {"zoom 1", false, {zoom(1)}},
      {"zoom 0 after 1", false, {zoom(1), zoom(0)}},
      {"zoom negative", false, {zoom(-1)}},
      {"zoom lowest", false, {zoom(INT32_MIN)}},
      {"zoom highest", false, {zoom(INT32_MAX)}},
      {"field mode 1", false, {fields(1)}},
      {"field mode negative", false, {fields(-7)}},
      {"field mode extremes", false, {fields(INT32_MAX), fields(INT32_MIN)}},
      {"field mode on and off", false, {fields(1), fields(0)}},
      {"lengths zero but one", false, {lengths(0, 0, 0, 2)}},
      {"lengths odd", false, {lengths(3, 17, 29, 39)}},
      {"lengths at the limit", false, {lengths(40, 40, 40, 40)}},
      {"lengths beyond the limit", false, {lengths(41, INT32_MAX, 0, 1)}},
      {"lengths refused", false, {lengths(1, 1, 1, 1), lengths(-1, 20, 20, 20), lengths(0, 0, 0, INT32_MIN)}},
      {"lengths in fields", false, {fields(1), lengths(40, 3, 1, 0)}},
      {"lengths in fields, lowest", false, {fields(1), lengths(1, 0, 0, 0)}},
      {"lengths in negative field mode", false, {fields(-1), lengths(25, 25, 25, 25)}},
      {"lengths then field mode", false, {lengths(33, 2, 5, 40), fields(1)}},
      {"lengths in fields, field mode off", false, {fields(1), lengths(40, 40, 40, 40), fields(0)}},
      {"lengths in fields, field mode off, odd", false, {fields(1), lengths(25, 3, 7, 1), fields(0)}},
      {"lengths in fields, field mode changed", false, {fields(1), lengths(21, 40, 2, 30), fields(-1)}},
      {"everything",
       false,
       {fields(1), lengths(12, 30, 7, 40), mode(4), window(8, 6, 40, 30), zoom(-3), fill(1)}},
      {"everything, field mode off at the end",
       false,
       {mode(3), window(1, 1, 62, 46), zoom(1), fields(1), lengths(40, 21, 2, 0), fields(0), mode(5)}},
      {"fill road", true, {}},
      {"fill road with settings",
       true,
       {window(2, 2, 10, 10), zoom(1), fields(1), lengths(30, 0, 0, 3), mode(6), fields(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The filter of each row is made the same way for the save and for the load.
    auto make = [&] { return c.fillFilter ? Filter::Wrap(CFillModeFilter::Make()) : Filter::Create(); };
    Filter a = make();
    // Setter results are ignored: a refused value must leave the state as the earlier steps set
    // it.
    for (const Setter& step : c.steps) step(a.params.get());
    const Params before = GetParams(a);
    const std::vector<BYTE> saved = Saved(a);
    ASSERT_EQ(80u, saved.size());

    Filter b = make();
    ASSERT_EQ(S_OK, b.persist->Load(StreamOf(saved).get()));
    // The loaded filter must answer every getter exactly as the saved one did.
    EXPECT_EQ(before, GetParams(b));
    const std::vector<BYTE> again = Saved(b);
    // Comparing the decoded values first gives a readable failure; the byte comparison then also
    // covers the header.
    EXPECT_EQ(BlockValues(saved), BlockValues(again));
    EXPECT_TRUE(saved == again);
  }
}

TEST_F(Persistence, ForeignBlocksAreIgnoredAndDamagedStreamsChangeNothing) {
  Filter f = Filter::Create();
  ASSERT_EQ(S_OK, f.params->SetFilterLengths(11, 12, 13, 14));
  // The reference state against which every failed or ignored load is checked.
  const std::vector<BYTE> before = Saved(f);
  const std::vector<BYTE> good = Block({1, 3, 4, 4, 20, 20, 0, 0, 1, 5, 30, 30, 30, 30});
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    HRESULT hr;
  };
  std::vector<BYTE> badDigit = good, badBlank = good, newer = good;
  // Byte 4 is the third header character; byte 22 is the twelfth, the blank.
  badDigit[4] = 'x';
  badBlank[22] = '0';
  // Byte 20 is the eleventh header character.
  newer[20] = '1';
  const Case cases[] = {
      {"second mark 2", Block({1, 2, 4, 4, 20, 20, 0, 0, 1, 5, 30, 30, 30, 30}), S_OK},
      {"first mark 0", Block({0, 3, 4, 4, 20, 20, 0, 0, 1, 5, 30, 30, 30, 30}), S_OK},
      {"empty", {}, VFW_E_FILE_TOO_SHORT},
      {"half a header", std::vector<BYTE>(good.begin(), good.begin() + 10), VFW_E_FILE_TOO_SHORT},
      {"header only", std::vector<BYTE>(good.begin(), good.begin() + 24), VFW_E_FILE_TOO_SHORT},
      {"half a mark", std::vector<BYTE>(good.begin(), good.begin() + 30), VFW_E_FILE_TOO_SHORT},
      {"marks only", std::vector<BYTE>(good.begin(), good.begin() + 32), VFW_E_FILE_TOO_SHORT},
      {"one value short", std::vector<BYTE>(good.begin(), good.end() - 4), VFW_E_FILE_TOO_SHORT},
      {"one byte short", std::vector<BYTE>(good.begin(), good.end() - 1), VFW_E_FILE_TOO_SHORT},
      {"letter in the version", badDigit, VFW_E_INVALID_FILE_VERSION},
      {"no blank after the version", badBlank, VFW_E_INVALID_FILE_VERSION},
      {"newer software version", newer, VFW_E_INVALID_FILE_VERSION},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.hr, f.persist->Load(StreamOf(c.bytes).get())) << c.what;
    // Each case, including the ones that return S_OK, leaves the saved bytes unchanged, so no load
    // applies part of a stream.
    EXPECT_EQ(before, Saved(f)) << c.what;
  }
  EXPECT_EQ(E_POINTER, f.persist->Load(nullptr));
  EXPECT_EQ(S_OK, f.persist->Load(StreamOf(good).get()));
  // The undamaged block does load, and saving reproduces it byte for byte.
  EXPECT_EQ(good, Saved(f));
}

TEST_F(Persistence, StreamValuesPassTheSetterChecks) {
  // A negative window and lengths too short are refused as a setter refuses them; the other
  // values still apply.
  Filter f = Filter::Create();
  // x is -4, so the whole window is refused, and lengths of 1, 1, 0, 0 are refused; the
  // interpolation mode 5 still applies.
  ASSERT_EQ(S_OK, f.persist->Load(StreamOf(Block({1, 3, -4, 4, 20, 20, 0, 0, 0, 5, 1, 1, 0, 0})).get()));
  EXPECT_EQ(82, f.Error());
  int fw, fh, x = -1, y = -1, w = -1, h = -1, mode = -1;
  ASSERT_EQ(S_OK, f.params->GetTargetWindow(&fw, &fh, &x, &y, &w, &h));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, w);
  ASSERT_EQ(S_OK, f.params->GetInterpolationMode(&mode));
  EXPECT_EQ(5, mode);
  // The saved block keeps an empty window and the default lengths of 20, but mode 5.
  EXPECT_EQ(Block({1, 3, 0, 0, 0, 0, 0, 0, 0, 5, 20, 20, 20, 20}), Saved(f));

  // Once a frame is known, a window beyond it is refused too; an interpolation mode outside
  // 1 to 7 is refused; lengths above the limit are cut to it (and, being a change, clear the
  // errors before them). A stream's limit is twice the setter's, which lengths set in field
  // mode keep after field mode is turned off.
  FilterGraph g;
  g.Create();
  // A 64 by 48 input makes the frame known, so window checks take its size into account.
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(64, 48, 1, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.ConnectInput());
  ASSERT_EQ(S_OK, g.filter.params->SetTargetWindow(2, 2, 30, 30));
  ASSERT_EQ(S_OK,
            g.filter.persist->Load(StreamOf(Block({1, 3, 0, 0, 65, 48, 0, 0, 0, 9, 90, 20, 20, 20})).get()));
  EXPECT_EQ(0, g.filter.Error());
  EXPECT_EQ(Block({1, 3, 2, 2, 30, 30, 0, 0, 0, 7, 80, 20, 20, 20}), Saved(g.filter));
  ASSERT_EQ(S_OK,
            g.filter.persist->Load(StreamOf(Block({1, 3, 40, 0, 30, 30, 0, 0, 0, 7, 0, 0, 0, 0})).get()));
  EXPECT_EQ(82, g.filter.Error());
  EXPECT_EQ(Block({1, 3, 2, 2, 30, 30, 0, 0, 0, 7, 80, 20, 20, 20}), Saved(g.filter));
}

TEST_F(Persistence, SwitchesAreWrittenWhenAFilterGoesAndHonouredWhenOneIsMade) {
  // No filter has run in this store yet, so the switch does not exist.
  EXPECT_EQ(0u, ReadSwitch(kSwitchNames[0]).first);
  { Filter f = Filter::Create(); }
  const DWORD defaults[] = {1, 1, 0, 1, 0, 1, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(REG_DWORD, ReadSwitch(kSwitchNames[i]).first) << kSwitchNames[i];
    EXPECT_EQ(defaults[i], ReadSwitch(kSwitchNames[i]).second) << kSwitchNames[i];
  }

  // Not saving: the stream is the header alone. A text value is no switch: its default holds
  // and the filter writes the switch back as a number.
  SetSwitch("Save Settings To Filter Graph", 0);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kSwitchKey, 0, KEY_ALL_ACCESS, &key));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Show Motion Property Page", 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>("0"), 2));
  RegCloseKey(key);
  {
    Filter f = Filter::Create();
    ASSERT_EQ(S_OK, f.params->SetInterpolationMode(3));
    // With saving off, a save writes only the 24-byte header, while the size limit stays 336.
    EXPECT_EQ(24u, Saved(f).size());
    ULARGE_INTEGER max{};
    ASSERT_EQ(S_OK, f.persist->GetSizeMax(&max));
    EXPECT_EQ(336u, max.QuadPart);
    const std::vector<GUID> pages = Pages(f);
    // The motion page is listed first, showing that the text value did not turn it off.
    ASSERT_EQ(2u, pages.size());
    EXPECT_EQ(CLSID_BelvantisMotionPage, pages[0]);
  }
  // On destruction the save switch stays 0 and the text value is replaced by the number 1.
  EXPECT_EQ(0u, ReadSwitch("Save Settings To Filter Graph").second);
  EXPECT_EQ(REG_DWORD, ReadSwitch("Show Motion Property Page").first);
  EXPECT_EQ(1u, ReadSwitch("Show Motion Property Page").second);

  // Not using: a load reads the header only and the filter keeps its own values.
  SetSwitch("Use Filter Graph Settings", 0);
  Filter f = Filter::Create();
  ASSERT_EQ(S_OK, f.persist->Load(StreamOf(Block({1, 3, 4, 4, 20, 20, 0, 0, 1, 5, 30, 30, 30, 30})).get()));
  int mode = -1, fields = -1;
  ASSERT_EQ(S_OK, f.params->GetInterpolationMode(&mode));
  ASSERT_EQ(S_OK, f.params->GetFieldMode(&fields));
  // The block carries mode 5 and a 1 in the field-mode position, but with the switch off the
  // filter keeps mode 7 and field mode 0.
  EXPECT_EQ(7, mode);
  EXPECT_EQ(0, fields);
}

TEST_F(Persistence, PagesFollowTheSwitchesAndTheState) {
  const GUID modes = CLSID_BelvantisModesPage, motion = CLSID_BelvantisMotionPage,
             smoothing = CLSID_BelvantisSmoothingPage, results = CLSID_BelvantisResultsPage,
             version = CLSID_BelvantisVersionPage;
  {
    // The default switches, while no run is under way and while one is.
    FilterGraph g;
    g.Create();
    // The default switches show only the motion and results pages.
    EXPECT_EQ((std::vector<GUID>{motion, results}), Pages(g.filter));
    Feeder feed;
    feed.Start(g, 24, 16);
    EXPECT_EQ((std::vector<GUID>{motion, results}), Pages(g.filter));
    // Pushing four frames plus the look-ahead brings the filter to writing images, when it offers
    // no pages.
    const LONG lookAhead = ModuleLookAhead(24, 16);
    for (LONG n = 0; n < 4 + lookAhead; ++n) {
      ASSERT_EQ(S_OK, feed.Push(n));
    }
    EXPECT_EQ(kReadWritingImages, g.filter.State());
    EXPECT_EQ(std::vector<GUID>{}, Pages(g.filter));
  }
  for (const char* name : kSwitchNames) SetSwitch(name, 1);
  {
    FilterGraph g;
    g.Create();
    // With every switch on, all five pages are offered while the filter is unconnected or only
    // connected to its input.
    EXPECT_EQ((std::vector<GUID>{modes, motion, smoothing, results, version}), Pages(g.filter));
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(24, 16, 1, kFrameTime, 24));
    ASSERT_EQ(S_OK, g.ConnectInput());
    EXPECT_EQ(kConnectedToInput, g.filter.State());
    EXPECT_EQ((std::vector<GUID>{modes, motion, smoothing, results, version}), Pages(g.filter));
  }
  FilterGraph g;
  g.Create();
  Feeder feed;
  feed.Start(g, 24, 16);
  EXPECT_EQ(kReadyForProcessing, g.filter.State());
  // Once the filter is ready for processing, the version page is dropped.
  EXPECT_EQ((std::vector<GUID>{modes, motion, smoothing, results}), Pages(g.filter));
  for (LONG n = 0; n < 4; ++n) {
    ASSERT_EQ(S_OK, feed.Push(n));
  }
  // After four frames only the modes page remains; end of stream brings back the four pages.
  EXPECT_EQ(std::vector<GUID>{modes}, Pages(g.filter));
  ASSERT_EQ(S_OK, feed.EndOfStream());
  EXPECT_EQ((std::vector<GUID>{modes, motion, smoothing, results}), Pages(g.filter));
}
