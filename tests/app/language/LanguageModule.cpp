// A language module for the tests: its language identifier and name. Built twice, as German
// and as French; the resources in that language come from the scripts beside this file.

#include "WinTypes.h"

#ifndef VT_TEST_LANGUAGE
#error "VT_TEST_LANGUAGE names the language identifier"
#endif

#if VT_TEST_LANGUAGE == 1031
#define VT_TEST_LANGUAGE_NAME "Deutsch"
#else
#define VT_TEST_LANGUAGE_NAME "Francais"
#endif

extern "C" __attribute__((visibility("default"))) WORD GetLanguage() { return VT_TEST_LANGUAGE; }

extern "C" __attribute__((visibility("default"))) void GetLanguageName(char* buffer, int size) {
  const char name[] = VT_TEST_LANGUAGE_NAME;
  int i = 0;
  for (; i + 1 < size && name[i]; ++i) buffer[i] = name[i];
  if (size > 0) buffer[i] = '\0';
}
