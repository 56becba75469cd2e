/*
 * Maps each DV setting's stored value to the index of its radio group and back, through three
 * value tables whose order is the radios' order. OnInitDialog loads the indexes and pushes them to
 * the controls; OnOK reads the controls and saves only indexes that fall inside a table.
 */
#include "CDVOptionsPage.h"

#include "CImgStabApp.h"
#include "DataExchange.h"

namespace {

// Stored value of each choice, in radio order.
constexpr int kFileTypes[] = {1, 2};
constexpr int kVideoFormats[] = {2001, 2000};
constexpr int kResolutions[] = {2012, 2013, 2014, 2015};

template <size_t N>
void ChoiceFromValue(const int (&values)[N], int stored, int* choice) {
  // The scan does not stop at a match, so the last match wins; no match leaves *choice untouched,
  // -1 on a fresh page.
  for (size_t i = 0; i < N; ++i)
    if (values[i] == stored) *choice = static_cast<int>(i);
}

template <size_t N>
void ValueFromChoice(const int (&values)[N], int choice, int* stored) {
  // A choice of -1 or past the table leaves the setting as stored; choice 1 of kVideoFormats
  // stores 2000.
  if (choice >= 0 && static_cast<size_t>(choice) < N) *stored = values[choice];
}

}  // namespace

CDVOptionsPage::CDVOptionsPage(CImgStabAppSettings* settings)
    : CPropertyPage(180),
      m_settings(settings ? settings : (GetImgStabApp() ? &GetImgStabApp()->GetSettings() : nullptr)) {}

void CDVOptionsPage::DoDataExchange(CDataExchange* exchange) {
  CPropertyPage::DoDataExchange(exchange);
  DDX_Radio(exchange, 1019, m_dvAviFileType);
  DDX_Radio(exchange, 1029, m_videoFormat);
  DDX_Radio(exchange, 1000, m_resolution);
}

BOOL CDVOptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  LoadFromSettings();
  UpdateData(FALSE);
  return TRUE;
}

void CDVOptionsPage::LoadFromSettings() {
  if (!m_settings) return;
  ChoiceFromValue(kFileTypes, m_settings->dvAviFileType, &m_dvAviFileType);
  ChoiceFromValue(kVideoFormats, m_settings->dvVideoFormat, &m_videoFormat);
  ChoiceFromValue(kResolutions, m_settings->dvResolution, &m_resolution);
}

void CDVOptionsPage::SaveToSettings() {
  if (!m_settings) return;
  ValueFromChoice(kFileTypes, m_dvAviFileType, &m_settings->dvAviFileType);
  ValueFromChoice(kVideoFormats, m_videoFormat, &m_settings->dvVideoFormat);
  ValueFromChoice(kResolutions, m_resolution, &m_settings->dvResolution);
}

void CDVOptionsPage::OnOK() {
  UpdateData(TRUE);
  SaveToSettings();
  CPropertyPage::OnOK();
}
