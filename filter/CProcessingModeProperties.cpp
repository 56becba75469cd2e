/*
 * Runs the read-only Modes property page, which reports what the filter is doing. OnConnect needs
 * both the processing and the parameter interfaces. If either is missing, it releases whichever
 * one it got and keeps the pair it already held. OnActivate queries the filter once and fills each
 * static field. For each field it chooses between live values and the "N/A" or "<None>" texts,
 * based on the state and the returned error codes. Nothing on the page is editable, so it is never
 * marked dirty.
 */
#include "CProcessingModeProperties.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "DialogManager.h"
#include "ModuleResources.h"
#include "ProcessingMode.h"
#include "PropertyPageText.h"

VT_MODULE_RESOURCES(g_modesPageResources, R"(# the Modes page
DIALOG 107 0 0 237 148
STYLE 0x40000040
FONT 8 "MS Shell Dlg"
CONTROL "Processing Mode:" -1 "Static" 0x50000002 7 9 70 8
CONTROL "" 1101 "Static" 0x50000000 82 9 148 8
CONTROL "Description:" -1 "Static" 0x50000002 7 23 70 8
CONTROL "" 1003 "Static" 0x50000000 82 23 148 8
CONTROL "Warning Message:" -1 "Static" 0x50000002 7 37 70 8
CONTROL "" 1107 "Static" 0x50000000 82 37 148 34
CONTROL "Images Processed:" -1 "Static" 0x50000002 7 77 70 8
CONTROL "" 1109 "Static" 0x50000000 82 77 148 16
CONTROL "Visibility Window:" -1 "Static" 0x50000002 7 97 70 8
CONTROL "" 1111 "Static" 0x50000000 82 97 148 8
CONTROL "Parameter Error:" -1 "Static" 0x50000002 7 111 70 8
CONTROL "" 1113 "Static" 0x50000000 82 111 148 30
END
)");

namespace {

// These ids must match the DIALOG and CONTROL ids in the script above.
constexpr int kDialogId = 107;
constexpr int kTitleId = 1048;
constexpr int kStateField = 1101;
constexpr int kDescriptionField = 1003;
constexpr int kWarningField = 1107;
constexpr int kCountsField = 1109;
constexpr int kVisibilityField = 1111;
constexpr int kErrorField = 1113;

/// Milliseconds of a 100 ns time, low 32 bits, as the page has always shown them.
unsigned Milliseconds(REFERENCE_TIME t) { return static_cast<unsigned>(static_cast<uint64_t>(t / 10000)); }

}  // namespace

CUnknown* CProcessingModeProperties::CreateInstance(IUnknown* outer, HRESULT* phr) {
  // Allocation failure gives null, with E_OUTOFMEMORY stored only when phr is given.
  CUnknown* page = new (std::nothrow) CProcessingModeProperties(outer, phr);
  if (!page && phr) *phr = E_OUTOFMEMORY;
  return page;
}

CProcessingModeProperties::CProcessingModeProperties(IUnknown* outer, HRESULT*)
    : CBasePropertyPage("Processing Mode Page", outer, kDialogId, kTitleId) {}

// A frame that goes without disconnecting leaves its interfaces here.
CProcessingModeProperties::~CProcessingModeProperties() {
  vt::SafeRelease(m_pProcessing);
  vt::SafeRelease(m_pParams);
}

HRESULT CProcessingModeProperties::OnConnect(IUnknown* object) {
  if (!object) return E_POINTER;
  II_BV_Processing* processing = nullptr;
  II_BV_Params* params = nullptr;
  // The HRESULTs are not kept; the returned pointers are tested instead.
  object->QueryInterface(IID_II_BV_Processing, reinterpret_cast<void**>(&processing));
  object->QueryInterface(IID_II_BV_Params, reinterpret_cast<void**>(&params));
  // Both interfaces are required, so a partial success releases what it got and returns
  // E_NOINTERFACE.
  if (!processing || !params) {
    vt::SafeRelease(processing);
    vt::SafeRelease(params);
    return E_NOINTERFACE;
  }
  // The old pair is released before the new one is stored, so reconnecting does not leak
  // references.
  vt::SafeRelease(m_pProcessing);
  vt::SafeRelease(m_pParams);
  m_pProcessing = processing;
  m_pParams = params;
  m_bActivated = FALSE;
  return S_OK;
}

HRESULT CProcessingModeProperties::OnDisconnect() {
  // E_UNEXPECTED is returned only when neither interface is held.
  if (!m_pProcessing && !m_pParams) return E_UNEXPECTED;
  vt::SafeRelease(m_pProcessing);
  vt::SafeRelease(m_pParams);
  return S_OK;
}

HRESULT CProcessingModeProperties::OnActivate() {
  // Activating before a successful connect fails without touching the fields.
  if (!m_pProcessing || !m_pParams) return E_UNEXPECTED;
  char text[160];
  int state = 0;
  m_pProcessing->GetProcessingMode(&state);
  std::snprintf(text, sizeof text, "%d", state);
  SetDlgItemText(m_Dlg, kStateField, text);
  // A state outside 0..7 shows its number with an empty description. kTexts holds entries past 7
  // (index 8 is "<None>") that are not states.
  const bool known = state >= 0 && state <= kProcessingComplete;
  SetDlgItemText(m_Dlg, kDescriptionField, known ? processingmode::kTexts[state] : "");

  int code = 0;
  BSTR warning = nullptr;
  m_pProcessing->GetWarning(&code, &warning);
  // TakeBstr frees the BSTR and turns null into an empty string.
  const std::string warningText = pagetext::TakeBstr(warning);
  // The warning text is shown only for a nonzero code; otherwise the field shows "<None>", even if
  // a text came back.
  SetDlgItemText(m_Dlg, kWarningField, code != 0 ? warningText.c_str() : processingmode::kTexts[processingmode::kNoneText]);

  // Below state 3 no images have flowed yet, so the counts show "N/A".
  if (state < kReadingImages) {
    SetDlgItemText(m_Dlg, kCountsField, processingmode::kTexts[processingmode::kNotAvailableText]);
  } else {
    int received = 0, delivered = 0;
    m_pProcessing->GetImagesReceived(&received);
    m_pProcessing->GetImagesDelivered(&delivered);
    std::string counts;
    // Received and delivered are joined by a dash, e.g. "120-118".
    std::snprintf(text, sizeof text, "%u-%u", static_cast<unsigned>(received), static_cast<unsigned>(delivered));
    counts = text;
    // Frame times are added only while output is still under way, which means states 3 to 5.
    if (state < kImageOutputComplete) {
      m_pProcessing->GetOutputFrameTime(&m_OutputStart, &m_OutputStop);
      // Milliseconds divides 100 ns units by 10000, so a start of 25,000,000 shows as 2500.
      std::snprintf(text, sizeof text, ", Output Frame Time: %u-%u", Milliseconds(m_OutputStart),
                    Milliseconds(m_OutputStop));
      counts += text;
    }
    SetDlgItemText(m_Dlg, kCountsField, counts.c_str());
  }

  // The visibility window is known only once processing is complete (state 7).
  if (state == kProcessingComplete) {
    int x = 0, y = 0, width = 0, height = 0;
    m_pProcessing->GetVisibilityWindow(&x, &y, &width, &height);
    // For example, "640 by 480 at (0,0)".
    std::snprintf(text, sizeof text, "%d by %d at (%d,%d)", width, height, x, y);
    SetDlgItemText(m_Dlg, kVisibilityField, text);
  } else {
    SetDlgItemText(m_Dlg, kVisibilityField, processingmode::kTexts[processingmode::kNotAvailableText]);
  }

  BSTR error = nullptr;
  code = 0;
  // The parameter error follows the same rule as the warning: its text for a nonzero code, else
  // "<None>".
  m_pParams->GetParameterError(&code, &error);
  const std::string errorText = pagetext::TakeBstr(error);
  SetDlgItemText(m_Dlg, kErrorField, code != 0 ? errorText.c_str() : processingmode::kTexts[processingmode::kNoneText]);
  m_bActivated = TRUE;
  return S_OK;
}
