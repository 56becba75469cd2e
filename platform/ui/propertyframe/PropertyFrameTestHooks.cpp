/*
 * Keeps one process-wide frame hook in a function object that is allocated once and never freed.
 */
#include "PropertyFrameTestHooks.h"

namespace vtui {

namespace {

std::function<void(CPropertyFrame&)>& Hook() {
  static auto* hook = new std::function<void(CPropertyFrame&)>;
  return *hook;
}

}  // namespace

void SetPropertyFrameHook(std::function<void(CPropertyFrame& frame)> hook) { Hook() = std::move(hook); }

const std::function<void(CPropertyFrame& frame)>& PropertyFrameHook() { return Hook(); }

}  // namespace vtui
