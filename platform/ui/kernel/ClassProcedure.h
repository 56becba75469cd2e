#pragma once
// A window class's own procedure: what the standard controls do by default, beside the
// message map of whatever C++ object owns the window. It lives with the window (not with the
// object), so a subclassing object's map runs first and Default() still reaches it.

#include <memory>
#include <string>

#include "WindowMessages.h"

class CWnd;

namespace vtui {

class ClassProcedure {
public:
  virtual ~ClassProcedure() = default;
  /// Default processing of a message for this class; false leaves it to the generic one.
  virtual bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};

/// Makes the procedure of a new window of a registered class (before WM_CREATE).
using ClassProcedureMaker = std::unique_ptr<ClassProcedure> (*)(CWnd* window, const CREATESTRUCT& cs);
/// Makes the layer's own C++ object for a window of the class (LayerOwned below).
using WrapperMaker = CWnd* (*)();

/// Registers a window class's procedure and wrapper; names compare ignoring case, as
/// Windows does.
void RegisterClassProcedure(const std::string& className, ClassProcedureMaker maker, WrapperMaker wrapper);
/// The procedure for a new window of that class, or null for classes without one.
std::unique_ptr<ClassProcedure> MakeClassProcedure(const std::string& className, CWnd* window,
                                                   const CREATESTRUCT& cs);
/// A new layer-owned object of the class's C++ type (a plain window for other classes).
CWnd* MakeLayerOwnedWrapper(const std::string& className);

/// Marks the layer's own C++ objects of windows the dialog manager made: they delete
/// themselves with their window, or when a Parts' object subclasses it.
class LayerOwnedWindow {
public:
  virtual ~LayerOwnedWindow() = default;
};

/// A layer-owned object of window class T.
template <class T>
class LayerOwned : public T, public LayerOwnedWindow {
public:
  void PostNcDestroy() override { delete this; }
};

}  // namespace vtui
