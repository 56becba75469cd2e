/*
 * Keeps one registry of window classes, keyed by lowercased name, each entry holding a procedure
 * maker and a wrapper maker. Registration and both lookups share one mutex; lookups copy the
 * function pointer out under the lock and call it only after releasing it.
 */
#include "ClassProcedure.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "CWnd.h"

namespace vtui {

namespace {

struct ClassEntry {
  ClassProcedureMaker maker;
  WrapperMaker wrapper;
};

// Lowercases byte by byte, so "Button" and "BUTTON" share the key "button".
std::string Folded(const std::string& name) {
  std::string folded = name;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded;
}

std::mutex g_lock;
std::map<std::string, ClassEntry>& Classes() {
  // Built on first use and never destroyed, so registration from other static initializers works
  // regardless of order.
  static auto* classes = new std::map<std::string, ClassEntry>;
  return *classes;
}

}  // namespace

void RegisterClassProcedure(const std::string& className, ClassProcedureMaker maker, WrapperMaker wrapper) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Registering a name again replaces its entry.
  Classes()[Folded(className)] = ClassEntry{maker, wrapper};
}

std::unique_ptr<ClassProcedure> MakeClassProcedure(const std::string& className, CWnd* window,
                                                   const CREATESTRUCT& cs) {
  ClassProcedureMaker maker = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Classes().find(Folded(className));
    if (it != Classes().end()) maker = it->second.maker;
  }
  // Called outside the lock, so a maker may itself register or look up without deadlocking.
  return maker ? maker(window, cs) : nullptr;
}

CWnd* MakeLayerOwnedWrapper(const std::string& className) {
  WrapperMaker wrapper = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Classes().find(Folded(className));
    if (it != Classes().end()) wrapper = it->second.wrapper;
  }
  // Unregistered classes, or entries with a null wrapper, get a plain LayerOwned<CWnd>.
  return wrapper ? wrapper() : new LayerOwned<CWnd>;
}

}  // namespace vtui
