/*
 * Builds the filter object, answers its interface lookups and its property page list, and
 * implements the version interface. The constructor reads the module's location, then its file
 * version, then the registry switches kept under that version, and only then resets the processing
 * state; the destructor writes the switches back before releasing the engine and the queued sample
 * times. Each version method frees the caller's two BSTRs and stores new ones, built from the
 * module file's version block and last-write date or from the libraries' version records.
 */
#include "CBelvantisFilter.h"

#include <sys/stat.h>

#include <ctime>
#include <new>
#include <vector>

#include "Automation.h"
#include "CFrameRoad.h"
#include "LibUtil.h"
#include "MediaSupportVersion.h"
#include "Module.h"
#include "ModuleResources.h"
#include "iStabilizer.h"

namespace {

/// The file version a module without a version block answers (and names its switches by).
constexpr const char* kDefaultFileVersion = "2, 2, 0, 2";
// Language 0x0409 with code page 0x04E4 (1252), the pair the module's version block declares.
constexpr const char* kFileVersionValue = "\\StringFileInfo\\040904E4\\FileVersion";

/// Frees the two BSTRs the caller passed in and stores two new ones.
HRESULT StoreTexts(const std::string& first, const std::string& second, BSTR* a, BSTR* b) {
  // Both strings are freed before either allocation; when an allocation fails its pointer is null
  // and the call answers E_OUTOFMEMORY, while the other pointer may still hold a new string the
  // caller owns.
  SysFreeString(*a);
  SysFreeString(*b);
  *a = SysAllocString(vt::Utf8ToUtf16(first).c_str());
  *b = SysAllocString(vt::Utf8ToUtf16(second).c_str());
  return *a && *b ? S_OK : E_OUTOFMEMORY;
}

/// "Sept 03, 2002": the local date of the file's last write; empty when it cannot be read.
std::string FileDateText(const std::string& path) {
  // Indexed by tm_mon; for example tm_mon 8, tm_mday 3, tm_year 102 gives "Sept 03, 2002".
  static const char* const kMonths[] = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return "";
  std::tm local{};
  const time_t written = st.st_mtime;
  // A month outside 0 to 11 would index past the table, so it gives an empty date.
  if (!localtime_r(&written, &local) || local.tm_mon < 0 || local.tm_mon > 11) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%s %02d, %04d", kMonths[local.tm_mon], local.tm_mday,
                local.tm_year + 1900);
  return text;
}

/// An address inside this module's code, whatever file the filter was linked into.
const char kModuleAnchor = 0;

}  // namespace

CUnknown* CBelvantisFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
  // With nothrow new a failed allocation returns null instead of throwing, and the failure is
  // reported through phr.
  auto* filter = new (std::nothrow) CBelvantisFilter(outer, phr);
  if (!filter && phr) *phr = E_OUTOFMEMORY;
  return filter;
}

CBelvantisFilter::CBelvantisFilter(IUnknown* outer, HRESULT* phr) : CBelvantisFilter(outer, phr, 0) {}

CBelvantisFilter::CBelvantisFilter(IUnknown* outer, HRESULT* phr, int fillMode)
    : CTransformFilter(nullptr, outer, CLSID_Belvantis), CPersistStream(outer, phr) {
  m_FillMode = fillMode;
  ReadModulePath();
  // Must come before ReadSettings, which builds its registry key from m_FileVersion.
  ReadFileVersion();
  ReadSettings();
  ResetState();
}

CBelvantisFilter::~CBelvantisFilter() {
  // Stores the current switches under the version key, so the next filter of this version starts
  // with them.
  WriteSettings();
  m_pStabilizer.reset();
  m_TimeQueue.Clear();
}

HRESULT CBelvantisFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_ISpecifyPropertyPages)
    return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
  if (riid == IID_II_BV_Processing) return GetInterface(static_cast<II_BV_Processing*>(this), object);
  if (riid == IID_II_BV_Params) return GetInterface(static_cast<II_BV_Params*>(this), object);
  if (riid == IID_II_BV_Version) return GetInterface(static_cast<II_BV_Version*>(this), object);
  if (riid == IID_IPersistStream) return GetInterface(static_cast<IPersistStream*>(this), object);
  return CTransformFilter::NonDelegatingQueryInterface(riid, object);
}

HRESULT CBelvantisFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_Belvantis;
  return S_OK;
}

int CBelvantisFilter::ReadModulePath() {
  const std::string path = vt::ModuleFileName(vt::ModuleOfAddress(&kModuleAnchor));
  // Splits at the last '/'; a path without one leaves both fields as they were and answers 0. For
  // "/Belvantis.ax" the folder is empty, so it becomes "/".
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return 0;
  m_ModuleFileName = path.substr(slash + 1);
  m_ModuleFolder = path.substr(0, slash);
  // The root folder keeps its separator.
  if (m_ModuleFolder.find('/') == std::string::npos) m_ModuleFolder += '/';
  return 1;
}

void CBelvantisFilter::ReadFileVersion() {
  m_FileVersion = kDefaultFileVersion;
  const std::string path = vt::ModuleFileName(vt::ModuleOfAddress(&kModuleAnchor));
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), kFileVersionValue, &value, &length) || !value || length == 0) return;
  const char* text = static_cast<const char*>(value);
  std::string version(text, length);
  // The length may count the terminating NUL; the text is cut at the first NUL so that no NUL
  // enters the version or the key name.
  version.resize(version.find('\0') == std::string::npos ? version.size() : version.find('\0'));
  if (!version.empty()) m_FileVersion = version;
}

HRESULT CBelvantisFilter::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  GUID list[5];
  ULONG count = 0;
  // The Motion, Smoothing and Results pages are offered only while parameters can be set, and
  // Version only before the ready state; at most five pages fit list.
  const bool canSet = CanSetParameters();
  if (m_ShowModePage) list[count++] = CLSID_BelvantisModesPage;
  if (m_ShowMotionPage && canSet) list[count++] = CLSID_BelvantisMotionPage;
  if (m_ShowSmoothingPage && canSet) list[count++] = CLSID_BelvantisSmoothingPage;
  if (m_ShowResultsPage && canSet) list[count++] = CLSID_BelvantisResultsPage;
  if (m_ShowVersionPage && IsBeforeReady()) list[count++] = CLSID_BelvantisVersionPage;
  // With no page the call still succeeds with zero elements; otherwise the caller frees pElems
  // with CoTaskMemFree.
  pages->cElems = 0;
  pages->pElems = nullptr;
  if (count == 0) return S_OK;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < count; ++i) pages->pElems[i] = list[i];
  pages->cElems = count;
  return S_OK;
}

HRESULT CBelvantisFilter::GetModulePath(BSTR* folder, BSTR* fileName) {
  if (!folder || !fileName) return E_POINTER;
  return vt::Guarded([&] { return StoreTexts(m_ModuleFolder, m_ModuleFileName, folder, fileName); });
}

HRESULT CBelvantisFilter::GetFilterVersion(BSTR* version, BSTR* date) {
  if (!version || !date) return E_POINTER;
  return vt::Guarded([&] {
    std::string path = m_ModuleFolder;
    // Adds one separator unless the folder already ends with one, as "/" does.
    if (!path.empty() && path.back() != '/') path += '/';
    // With no module file name known, the date is left empty instead of stat'ing the folder.
    return StoreTexts(m_FileVersion, m_ModuleFileName.empty() ? "" : FileDateText(path + m_ModuleFileName),
                      version, date);
  });
}

HRESULT CBelvantisFilter::GetEngineVersion(BSTR* version, BSTR* date) {
  if (!version || !date) return E_POINTER;
  return vt::Guarded([&] {
    VersionRecord record;
    GetLibraryVersion(record);
    return StoreTexts(VersionDisplayText(record), record.m_date, version, date);
  });
}

HRESULT CBelvantisFilter::GetMediaSupportVersion(BSTR* version, BSTR* date) {
  if (!version || !date) return E_POINTER;
  return vt::Guarded([&] {
    VersionRecord record;
    GetMediaSupportLibraryVersion(record);
    return StoreTexts(VersionDisplayText(record), record.m_date, version, date);
  });
}
