#pragma once
// The runtime's own classes: created by CoCreateInstance without any registration, and,
// when they carry setup data, offered by intelligent connect (merit above
// MERIT_DO_NOT_USE), by the system device enumerator (a category) and by AddSourceFilter
// (a file probe). A new built-in class is one more row of the table in MediaBuiltins.cpp;
// the system filters on FFmpeg live in filters/.

#include <cstddef>

#include "Com.h"
#include "FilterSetup.h"
#include "MediaInterfaces.h"

namespace vt {

/// How well a source filter reads a file: 0 not at all, higher is better.
using FileProbeFunction = int (*)(const char* path);

struct MediaBuiltin {
  CLSID clsid;
  const char* name;
  CreateInstanceFunction create;
  /// Mapper data (pins and merit) for intelligent connect, or null.
  const AMOVIESETUP_FILTER* setup;
  /// Device category the system device enumerator lists it under, or null.
  const CLSID* category;
  /// Property bag of its device moniker: "FriendlyName" is name, "FccHandler" this.
  const char* fccHandler;
  /// For source filters that AddSourceFilter may choose, or null.
  FileProbeFunction probe;
  /// Whether the class can work here (a compressor whose encoder the libraries lack is
  /// not listed in its category); null for always.
  bool (*available)();
};

/// The table and its length.
const MediaBuiltin* MediaBuiltins(size_t* count);

/// Makes a built-in class (a renderer) be created by another function, for CoCreateInstance
/// and intelligent connect alike: a program with a window puts its renderers in place of
/// the null ones. Called at start-up, before graphs are built; false for an unknown class.
bool ReplaceBuiltinClass(REFCLSID clsid, CreateInstanceFunction create);

/// Posts a window message (the window layer's PostMessage): FALSE when the window is gone.
using NotifyWindowPoster = BOOL (*)(OAHWND window, UINT message, uintptr_t wParam, intptr_t lParam);
/// Lends the runtime the window layer's PostMessage, for IMediaEventEx::SetNotifyWindow.
void SetNotifyWindowPoster(NotifyWindowPoster poster);
/// The poster lent, or null.
NotifyWindowPoster GetNotifyWindowPoster();

}  // namespace vt
