// Module paths, version blocks, string tables, the resource script, streams and the
// message sink.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ElfSection.h"
#include "MessageSink.h"
#include "ModuleResources.h"
#include "PlatformTestSupport.h"
#include "Streams.h"

using namespace platformtest;

TEST(Module, PathsOfModulesAndProgram) {
  HMODULE module = LoadLibraryA(VT_TEST_FILTERS_PATH);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(VT_TEST_FILTERS_PATH_REAL, vt::ModuleFileName(module));
  char small[8];
  // A buffer too small for the path is filled to its full size and 8 is returned; the last byte
  // holds the terminator, which leaves 7 characters.
  EXPECT_EQ(8u, GetModuleFileNameA(module, small, sizeof small));  // truncated
  EXPECT_EQ(7u, std::strlen(small));
  char program[4096];
  const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  ASSERT_GT(n, 0u);
  // The program's path is only checked for the test executable's name.
  EXPECT_NE(std::string::npos, std::string(program).find("platform_tests"));
  static const int local = 0;
  // A static variable lives in the program image, so its address maps to the program's own handle.
  EXPECT_EQ(GetModuleHandleA(nullptr), vt::ModuleOfAddress(&local));
  // The address of an exported function maps back to the module that exports it.
  EXPECT_EQ(module, vt::ModuleOfAddress(reinterpret_cast<const void*>(GetProcAddress(module, "DllGetClassObject"))));
  EXPECT_NE(nullptr, GetProcAddress(module, "DllGetClassObject"));
  EXPECT_EQ(nullptr, GetProcAddress(module, "NoSuchExport"));
  FreeLibrary(module);
  // A failed load returns null and leaves a non-empty error text for LastLoadError.
  EXPECT_EQ(nullptr, LoadLibraryA("/nonexistent/module.so"));
  EXPECT_FALSE(vt::LastLoadError().empty());
}

TEST(Module, VersionBlockOfAModuleFile) {
  // handle starts at 1, so the check after the call shows that it is set to 0.
  DWORD handle = 1;
  const DWORD size = GetFileVersionInfoSizeA(VT_TEST_FILTERS_PATH, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(0u, handle);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(VT_TEST_FILTERS_PATH, 0, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // The string block is keyed by the same language and code page pair that the Translation entry
  // below gives back.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", &value, &length));
  EXPECT_STREQ("1, 0, 0, 3", static_cast<const char*>(value));
  // The length counts the terminator: the ten characters of the version text plus one give 11.
  EXPECT_EQ(11u, length);
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  const WORD* translation = static_cast<const WORD*>(value);
  EXPECT_EQ(0x0409, translation[0]);
  EXPECT_EQ(0x04E4, translation[1]);
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(kFixedFileInfoSignature, fixed->dwSignature);
  // Each word packs two parts of 1,0,0,3 as 16-bit halves: MS is 1 << 16 | 0, and LS is 0 << 16 |
  // 3.
  EXPECT_EQ(0x00010000u, fixed->dwFileVersionMS);
  EXPECT_EQ(0x00000003u, fixed->dwFileVersionLS);
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\Missing", &value, &length));
  // A language block the module does not have fails, even for a name that exists under another
  // block.
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\04070000\\FileVersion", &value, &length));
  EXPECT_EQ(0u, GetFileVersionInfoSizeA("/nonexistent", &handle));
  EXPECT_EQ(0u, GetFileVersionInfoSizeA(VT_BAD_MODULE_PATH, &handle));  // a module without a version block
  // A buffer one byte short of the size reported earlier is refused.
  EXPECT_FALSE(GetFileVersionInfoA(VT_TEST_FILTERS_PATH, 0, size - 1, block.data()));
}

TEST(Module, StringTableOfAModule) {
  HMODULE module = LoadLibraryA(VT_TEST_FILTERS_PATH);
  ASSERT_NE(nullptr, module);
  char text[64];
  // The count leaves out the terminator, and the embedded newline is one of the 17 characters.
  EXPECT_EQ(17, LoadStringA(module, 101, text, sizeof text));
  EXPECT_STREQ("Line one\nline two", text);
  // With a buffer of 5, the text is cut to 4 characters plus the terminator.
  EXPECT_EQ(4, LoadStringA(module, 100, text, 5));
  EXPECT_STREQ("Test", text);
  // An id that is not in the table returns 0 and leaves an empty string in the buffer.
  EXPECT_EQ(0, LoadStringA(module, 999, text, sizeof text));
  EXPECT_STREQ("", text);
  // A null buffer also gives 0.
  EXPECT_EQ(0, LoadStringA(module, 100, nullptr, 10));
  // The program itself carries no string table.
  EXPECT_EQ(0, LoadStringA(nullptr, 100, text, sizeof text));
  FreeLibrary(module);
}

TEST(Module, ALoadedModuleKeepsItsResourcesWhenItsFileIsRemovedOrReplaced) {
  const struct {
    const char* what;
    bool replaced;
  } cases[] = {{"removed", false}, {"replaced by a file that is no module", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string copy = dir.file("copy.so");
    // Working on a copy in a temporary directory lets the file be removed or replaced without
    // touching the module that other tests load.
    std::filesystem::copy_file(VT_TEST_FILTERS_PATH, copy);
    HMODULE module = LoadLibraryA(copy.c_str());
    ASSERT_NE(nullptr, module);
    std::filesystem::remove(copy);
    // The replacement is plain text written at the same path after the original was removed.
    if (c.replaced) std::ofstream(copy) << "not a module\n";
    // Loaded once more while still loaded: the same module, and one FreeLibrary leaves it loaded.
    HMODULE again = LoadLibraryA(copy.c_str());
    // The second load must give back the handle of the module already loaded; the extra reference
    // it took is then dropped.
    EXPECT_EQ(module, again);
    if (again) FreeLibrary(again);
    char text[64];
    // The strings and the bitmap are still read from the loaded module after its file has gone.
    EXPECT_EQ(17, LoadStringA(module, 101, text, sizeof text));
    EXPECT_STREQ("Line one\nline two", text);
    HRSRC bitmap = FindResource(module, MAKEINTRESOURCE(7), RT_BITMAP);
    ASSERT_NE(nullptr, bitmap);
    // 40 + 64 + 8 makes 112 bytes.
    EXPECT_EQ(40u + 64 + 8, SizeofResource(module, bitmap));
    FreeLibrary(module);
  }
}

TEST(ResourceScript, ParsesEveryKeywordAndRefusesBadLines) {
  vt::ModuleResources r;
  std::string error;
  // The script shows that commas and spaces both separate version parts, that the code page may be
  // written in hex, and that strings use escapes for quotes, hex bytes, tabs and backslashes.
  ASSERT_TRUE(vt::ParseResourceScript(
      "# comment\n\nFILEVERSION 2,2,0,2\nPRODUCTVERSION 2 2 0 2\nLANGUAGE 1031 0x4E4\n"
      "VALUE \"FileVersion\" \"2, 2, 0, 2\"\nSTRING 152 \"a \\\"quoted\\\" \\x41\\tb\\\\\"\n",
      &r, &error))
      << error;
  EXPECT_EQ(2, r.fileVersion[0]);
  EXPECT_EQ(2, r.fileVersion[3]);
  EXPECT_EQ(1031, r.language);
  // 0x4E4 is read as hex and stored as code page 1252, that is 4 × 256 + 14 × 16 + 4.
  EXPECT_EQ(1252, r.codePage);
  // Value names are stored in lower case, so FileVersion is found under fileversion.
  EXPECT_EQ("2, 2, 0, 2", r.values["fileversion"]);
  EXPECT_EQ("a \"quoted\" A\tb\\", r.strings[152]);
  // Each bad line breaks one rule: three version parts, a part of 70000, a string id of 70000, an
  // unclosed quote, an unknown escape, a hex escape that gives a null, an empty value name, an
  // unknown keyword, and an id that is not a number.
  const char* bad[] = {"FILEVERSION 1,2,3\n", "FILEVERSION 1,2,3,70000\n", "STRING 70000 \"x\"\n",
                       "STRING 1 \"open\n",   "STRING 1 \"bad \\q\"\n",  "STRING 1 \"nul \\x00\"\n",
                       "VALUE \"\" \"x\"\n",  "SOMETHING 1\n",          "STRING x \"y\"\n"};
  for (const char* text : bad) EXPECT_FALSE(vt::ParseResourceScript(text, &r, &error)) << text;
}

TEST(ResourceScript, DamagedModuleFilesGiveNoResources) {
  std::ifstream in(VT_TEST_FILTERS_PATH, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string image = all.str();
  TempDir dir;
  // Cut at several places: never a crash, and no resources once the section is gone.
  for (size_t cut : {size_t(0), size_t(10), size_t(64), image.size() / 2, image.size() - 1}) {
    // The cuts run from an empty file up to one byte short of the whole image, and
    // ReadModuleResources must refuse each one.
    const std::string path = dir.file("cut.so");
    // trunc rewrites the same path each round, so nothing of an earlier, longer cut is left
    // behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << image.substr(0, cut);
    vt::ModuleResources r;
    EXPECT_FALSE(vt::ReadModuleResources(path, &r)) << cut;
  }
  std::string section;
  // The resource script is stored as text in the module file's .vt_resources section.
  EXPECT_TRUE(vt::ReadElfSectionFromFile(VT_TEST_FILTERS_PATH, ".vt_resources", &section));
  EXPECT_NE(std::string::npos, section.find("FILEVERSION 1,0,0,3"));
  EXPECT_FALSE(vt::ReadElfSectionFromFile(VT_TEST_FILTERS_PATH, ".no_such_section", &section));
}

TEST(Streams, MemoryStreamReadsWhatWasWritten) {
  ComPtr<IStream> s;
  ASSERT_EQ(S_OK, vt::CreateMemoryStream(s.put()));
  const char data[] = "0123456789";
  ULONG n = 0;
  EXPECT_EQ(S_OK, s->Write(data, 10, &n));
  EXPECT_EQ(10u, n);
  LARGE_INTEGER to{};
  to.QuadPart = 4;
  ULARGE_INTEGER at{};
  // Seek reports the new position through at.
  EXPECT_EQ(S_OK, s->Seek(to, STREAM_SEEK_SET, &at));
  EXPECT_EQ(4u, at.QuadPart);
  char back[16] = {};
  EXPECT_EQ(S_FALSE, s->Read(back, 16, &n));  // short read at the end
  EXPECT_EQ(6u, n);
  EXPECT_STREQ("456789", back);
  // The position is 10 after the read, so 10 − 20 would go before the start, and the seek is
  // refused.
  to.QuadPart = -20;
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(to, STREAM_SEEK_CUR, nullptr));
  STATSTG st;
  // The size stays 10 after the reads and the refused seek.
  EXPECT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
  EXPECT_EQ(10u, st.cbSize.QuadPart);
  // A null buffer is refused with STG_E_INVALIDPOINTER instead of being written through.
  EXPECT_EQ(STG_E_INVALIDPOINTER, s->Read(nullptr, 1, &n));
}

TEST(Streams, FileStreamWritesAndReadsAFile) {
  TempDir dir;
  const std::string path = dir.file("stream.bin");
  {
    // The writing stream goes out of scope at the end of this block, before the file is opened
    // again for reading.
    ComPtr<IStream> s;
    ASSERT_EQ(S_OK, vt::CreateFileStream(path, STGM_WRITE | STGM_CREATE, s.put()));
    EXPECT_EQ(S_OK, s->Write("abcdef", 6, nullptr));
  }
  ComPtr<IStream> s;
  ASSERT_EQ(S_OK, vt::CreateFileStream(path, STGM_READ, s.put()));
  char back[8] = {};
  ULONG n = 0;
  // Eight bytes are asked for but only six exist, so the short read gives S_FALSE.
  EXPECT_EQ(S_FALSE, s->Read(back, 8, &n));
  EXPECT_EQ(6u, n);
  EXPECT_EQ(STG_E_WRITEFAULT, s->Write("x", 1, nullptr));  // opened for reading only
  ComPtr<IStream> missing;
  // A missing file gives the Win32 file-not-found code as an HRESULT.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), vt::CreateFileStream(dir.file("none"), STGM_READ, missing.put()));
}

namespace {

// Filled by Capture so the test can see what the sink received.
std::string g_text, g_caption;
// The sink answers IDYES, so the test can tell that MessageBoxA returns the sink's answer.
int Capture(const std::string& text, const std::string& caption, UINT) {
  g_text = text;
  g_caption = caption;
  return IDYES;
}

}  // namespace

TEST(MessageSink, MessagesGoToTheInstalledSink) {
  // The earlier sink is saved so it can be put back, and later messages reach it again.
  vt::MessageSinkFunction previous = vt::SetMessageSink(&Capture);
  EXPECT_EQ(IDYES, MessageBoxA(nullptr, "Could not build filter graph!", "Vantaglide", MB_ICONERROR));
  EXPECT_EQ("Could not build filter graph!", g_text);
  EXPECT_EQ("Vantaglide", g_caption);
  vt::SetMessageSink(previous);
  EXPECT_EQ("platform_tests", vt::ProgramName());
  testing::internal::CaptureStderr();
  // Once the earlier sink is back, the message goes to stderr as program name, colon, text and
  // newline; a null caption is accepted, and MB_OK answers IDOK.
  EXPECT_EQ(IDOK, MessageBoxA(nullptr, "text", nullptr, MB_OK));
  EXPECT_EQ("platform_tests: text\n", testing::internal::GetCapturedStderr());
}
