/*
 * Hands out class names built from style, cursor, brush and icon, and remembers each name's cursor
 * and brush for ClassLook. One mutex guards the shared map.
 */
#include "WindowClasses.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Look {
  HCURSOR cursor;
  HBRUSH brush;
};

std::mutex g_lock;
std::map<std::string, Look>& Classes() {
  // The map is never deleted, so returned names stay valid even during static destruction.
  static auto* classes = new std::map<std::string, Look>;
  return *classes;
}

}  // namespace

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  char name[96];
  // Equal arguments print the same name, and emplace keeps the first entry, so a repeat call
  // returns the same pointer.
  std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                static_cast<void*>(background), static_cast<void*>(icon));
  std::lock_guard<std::mutex> guard(g_lock);
  // The map's key keeps the text alive for the caller.
  auto it = Classes().emplace(name, Look{cursor, background}).first;
  return it->first.c_str();
}

namespace vtui {

void ClassLook(const std::string& className, HCURSOR* cursor, HBRUSH* brush) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Classes().find(className);
  *cursor = it == Classes().end() ? nullptr : it->second.cursor;
  *brush = it == Classes().end() ? nullptr : it->second.brush;
}

}  // namespace vtui
