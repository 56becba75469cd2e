// A language module for the tests: its language identifier and name, and a string table
// in that language. Built twice, as German and as French.

#include "ModuleResources.h"
#include "WinTypes.h"

#ifndef VT_TEST_LANGUAGE
#error "VT_TEST_LANGUAGE names the language identifier"
#endif

#if VT_TEST_LANGUAGE == 1031
VT_MODULE_RESOURCES(language_resources, "LANGUAGE 1031 1252\nSTRING 174 \"Filtergraph konnte nicht erstellt werden!\"\n"
                                        "STRING 179 \"%s\\n(Fehler %x)\"\n");
#define VT_TEST_LANGUAGE_NAME "Deutsch"
#else
VT_MODULE_RESOURCES(language_resources, "LANGUAGE 1036 1252\nSTRING 174 \"Impossible de construire le graphe !\"\n");
#define VT_TEST_LANGUAGE_NAME "Francais"
#endif

extern "C" __attribute__((visibility("default"))) WORD GetLanguage() { return VT_TEST_LANGUAGE; }

extern "C" __attribute__((visibility("default"))) void GetLanguageName(char* buffer, int size) {
  const char name[] = VT_TEST_LANGUAGE_NAME;
  int i = 0;
  for (; i + 1 < size && name[i]; ++i) buffer[i] = name[i];
  if (size > 0) buffer[i] = '\0';
}
