// GUIDs, strings, object creation and the failures of creation.

#include <gtest/gtest.h>

#include <cstring>

#include "ChildProcess.h"
#include "Com.h"
#include "FilterSetup.h"
#include "PlatformTestSupport.h"
#include "SystemMessages.h"

using namespace platformtest;

// The braced form is printed in upper-case hex, but parsing accepts lower-case, so text from
// either source names the same GUID.
TEST(Guid, PrintsAndParsesTheRegistryForm) {
  const GUID g = CLSID_TestSource;
  const std::string text = vt::GuidToString(g);
  EXPECT_EQ("{6A1F0C01-3B7D-4E52-9A10-5C2E70110001}", text);
  GUID back{};
  ASSERT_TRUE(vt::GuidFromString("{6a1f0c01-3b7d-4e52-9a10-5c2e70110001}", &back));
  EXPECT_EQ(g, back);
  OLECHAR wide[39];
  // The wide form needs 38 characters of braced text plus the terminator, and 39 is also the count
  // returned.
  ASSERT_EQ(39, StringFromGUID2(g, wide, 39));
  CLSID parsed{};
  EXPECT_EQ(S_OK, CLSIDFromString(wide, &parsed));
  EXPECT_EQ(g, parsed);
  // With one character less than that, the call writes nothing and returns 0.
  EXPECT_EQ(0, StringFromGUID2(g, wide, 38));
}

TEST(Guid, RefusesMalformedText) {
  // Each entry breaks one rule: empty text, no braces, a last group one digit short or one digit
  // long, a wrong separator, a non-hex digit, and text after the closing brace.
  const char* bad[] = {"",
                       "6A1F0C01-3B7D-4E52-9A10-5C2E70110001",
                       "{6A1F0C01-3B7D-4E52-9A10-5C2E7011000}",
                       "{6A1F0C01-3B7D-4E52-9A10-5C2E701100011}",
                       "{6A1F0C01+3B7D-4E52-9A10-5C2E70110001}",
                       "{6A1F0C0G-3B7D-4E52-9A10-5C2E70110001}",
                       "{6A1F0C01-3B7D-4E52-9A10-5C2E70110001}x"};
  for (const char* text : bad) {
    GUID g;
    EXPECT_FALSE(vt::GuidFromString(text, &g)) << text;
  }
  CLSID c;
  // The COM parser reports malformed text as CO_E_CLASSSTRING and a null string as E_POINTER, not
  // as a plain failure.
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(u"{xyz}", &c));
  EXPECT_EQ(E_POINTER, CLSIDFromString(nullptr, &c));
}

TEST(Strings, BstrKeepsLengthAndTerminator) {
  BSTR s = SysAllocString(u"Hello");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(5u, SysStringLen(s));
  // The length leaves out the terminator, yet a null character still follows the last one.
  EXPECT_EQ(0, s[5]);
  SysFreeString(s);
  // When the length is given, an embedded null is kept, so the length is 3 and not 1.
  BSTR embedded = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(3u, SysStringLen(embedded));
  SysFreeString(embedded);
  // A null string counts as length 0, allocating from null yields null, and freeing null is
  // accepted.
  EXPECT_EQ(0u, SysStringLen(nullptr));
  EXPECT_EQ(nullptr, SysAllocString(nullptr));
  SysFreeString(nullptr);
}

TEST(Strings, Utf8AndUtf16RoundTrip) {
  // Each text, including the empty one, must come back byte for byte after the round trip through
  // UTF-16.
  const std::string texts[] = {"", "plain", "Gr\xC3\xBC\xC3\x9F""e", "\xE2\x82\xAC 5", "\xF0\x9F\x8E\xA5 clip"};
  for (const std::string& t : texts) EXPECT_EQ(t, vt::Utf16ToUtf8(vt::Utf8ToUtf16(t))) << t;
  EXPECT_EQ(2u, vt::Utf8ToUtf16("\xF0\x9F\x8E\xA5").size());  // one surrogate pair
  // A lead byte with nothing after it becomes one replacement character.
  EXPECT_EQ(u"\uFFFD", vt::Utf8ToUtf16("\xC3"));              // cut sequence
  // Only the part after the first unit is compared, so the check holds whatever the first byte
  // becomes; the next unit must be a replacement and the x must survive.
  EXPECT_EQ(u"\uFFFDx", vt::Utf8ToUtf16("\xC0\xAFx").substr(1)); // overlong form
  // With a length of -1 and no buffer, the call answers the size it needs, terminator included:
  // three letters give 4.
  const int needed = MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0);
  EXPECT_EQ(4, needed);
  WCHAR out[4];
  EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 4));
  // A buffer one unit short makes the call fail with 0 instead of truncating.
  EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 3));
  // With MB_ERR_INVALID_CHARS, a byte that is invalid in the code page makes the whole call fail.
  EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\xFF", -1, out, 4));
  char narrow[8];
  EXPECT_EQ(4, WideCharToMultiByte(CP_ACP, 0, u"abc", -1, narrow, 8, nullptr, nullptr));
  EXPECT_STREQ("abc", narrow);
}

TEST(ObjectModel, InitialisationCountsPerThread) {
  EXPECT_FALSE(vt::IsComInitialized());
  // The first call gives S_OK, a repeat with the same model S_FALSE, another model
  // RPC_E_CHANGED_MODE, and a new thread starts uninitialised.
  EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  std::thread([] { EXPECT_FALSE(vt::IsComInitialized()); }).join();
  CoUninitialize();
  // The two successful calls need two CoUninitialize calls, so the failed RPC_E_CHANGED_MODE call
  // added nothing to the count.
  EXPECT_TRUE(vt::IsComInitialized());
  CoUninitialize();
  EXPECT_FALSE(vt::IsComInitialized());
  CoUninitialize();  // one too many does no harm
}

TEST(ObjectModel, CreationFailuresAreClearResults) {
  // The three class IDs differ only in their last byte, and only the last two are registered
  // below.
  constexpr CLSID kUnknown = {0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 5}};
  constexpr CLSID kNoEntries = {0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 6}};
  constexpr CLSID kMissingFile = {0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 7}};
  // The out pointer starts as a non-null dummy, so the check after each call shows that a failure
  // sets it to null.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_TestSource, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
  EXPECT_EQ(nullptr, object);
  ComScope com;
  // One class points at VT_BAD_MODULE_PATH and one at a file that does not exist, so creation
  // fails at different points; kUnknown is never registered.
  ASSERT_EQ(S_OK, vt::RegisterServer(kNoEntries, u"no entries", VT_BAD_MODULE_PATH));
  ASSERT_EQ(S_OK, vt::RegisterServer(kMissingFile, u"missing", "/nonexistent/module.so"));
  struct Case {
    CLSID clsid;
    HRESULT expected;
  } cases[] = {
      {kUnknown, REGDB_E_CLASSNOTREG},
      {kNoEntries, CO_E_ERRORINDLL},
      {kMissingFile, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.expected, CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object))
        << vt::GuidToString(c.clsid);
    EXPECT_EQ(nullptr, object);
  }
  // A null out pointer is refused with E_POINTER before anything is created.
  EXPECT_EQ(E_POINTER, CoCreateInstance(CLSID_TestSource, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr));
  // A class the module has, asked for an interface it does not give.
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_TestSource, nullptr, CLSCTX_INPROC_SERVER, IID_IStream, &object));
  EXPECT_EQ(nullptr, object);
  // The two registrations are removed so they do not outlast the test.
  vt::UnregisterServer(kNoEntries);
  vt::UnregisterServer(kMissingFile);
}

TEST(ObjectModel, BuiltinAndRegisteredClassesAreCreated) {
  ComScope com;
  // The filter graph is created from the built-in table, with no registry entry.
  EXPECT_NE(nullptr, vt::FindBuiltinClass(CLSID_FilterGraph));
  ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  ASSERT_TRUE(graph);
  EXPECT_EQ(VT_TEST_FILTERS_PATH_REAL, vt::RegisteredModulePath(CLSID_TestSink));
  // The test takes its own reference to the module so that DllCanUnloadNow can be asked before and
  // after the sink's lifetime.
  HMODULE module = LoadLibraryA(VT_TEST_FILTERS_PATH);
  ASSERT_NE(nullptr, module);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(nullptr, canUnload);
  {
    // The sink is released at the end of this block, after which the module must report that it
    // can be unloaded.
    ComPtr<IBaseFilter> sink = Create<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
    ASSERT_TRUE(sink);
    CLSID clsid;
    EXPECT_EQ(S_OK, sink->GetClassID(&clsid));
    EXPECT_EQ(CLSID_TestSink, clsid);
    EXPECT_EQ(S_FALSE, canUnload());  // an object of the module lives
  }
  EXPECT_EQ(S_OK, canUnload());
  FreeLibrary(module);
}

// The module's first load runs the media runtime's start-up, which registers its built-in
// classes with the object model: a program that has only the COM layer must not be inside
// the object model's own lock then. The child uses this process's store (VT_REGISTRY).
TEST(ObjectModel, AProgramWithOnlyTheComLayerCreatesAModuleClass) {
  // Each class gets its own child process, so a hang is caught by the timeout and reported for
  // that class.
  for (const CLSID& clsid : {CLSID_TestSource, CLSID_TestSink}) {
    const ChildProcess::Result r = ChildProcess::Run({VT_COM_CHILD_PATH, vt::GuidToString(clsid)});
    EXPECT_FALSE(r.timedOut) << "creating " << vt::GuidToString(clsid) << " hung";
    // On a non-zero status, the child's output and error text are printed to show why.
    EXPECT_EQ(0, r.status) << r.out << r.err;
  }
}

TEST(ObjectModel, TaskMemoryAndParsers) {
  void* block = CoTaskMemAlloc(16);
  ASSERT_NE(nullptr, block);
  // Realloc may move the block, so its result replaces the old pointer before the block is freed.
  block = CoTaskMemRealloc(block, 64);
  ASSERT_NE(nullptr, block);
  CoTaskMemFree(block);
  IMalloc* allocator = nullptr;
  ASSERT_EQ(S_OK, CoGetMalloc(1, &allocator));
  void* p = allocator->Alloc(8);
  // GetSize may report more than was asked for, so at least 8 is required.
  EXPECT_GE(allocator->GetSize(p), 8u);
  allocator->Free(p);
  allocator->Release();
  // Only 1 is accepted as the memory context, and 0 gives E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, CoGetMalloc(0, &allocator));
  ComPtr<IBindCtx> context;
  ASSERT_EQ(S_OK, CreateBindCtx(0, context.put()));
  IMoniker* moniker = nullptr;
  ULONG eaten = 0;
  // A display name that no parser knows gives MK_E_SYNTAX, and a null name gives E_POINTER.
  EXPECT_EQ(MK_E_SYNTAX, MkParseDisplayName(context.get(), u"nothing:known", &eaten, &moniker));
  EXPECT_EQ(E_POINTER, MkParseDisplayName(context.get(), nullptr, &eaten, &moniker));
}

TEST(SystemMessages, TextsForSystemErrors) {
  char text[128];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr);
  EXPECT_GT(n, 0u);
  // The system text keeps its CR LF ending, and the whole text fits in 128 bytes.
  EXPECT_STREQ("The system cannot find the file specified.\r\n", text);
  // A code with no system text gives 0, and so does a buffer of 8, which is too small for the
  // text.
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x0211, 0, text, sizeof text, nullptr));
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, text, 8, nullptr));
  // errno values map to HRESULTs: ENOENT to the Win32 file-not-found code, and ENOSPC to the value
  // that MakeHresult builds.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), vt::HresultFromErrno(ENOENT));
  EXPECT_EQ(MakeHresult(0x80070070), vt::HresultFromErrno(ENOSPC));
}
