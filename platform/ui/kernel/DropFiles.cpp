/*
 * Keeps each drop that MakeDrop creates in a mutex-guarded map keyed by the drop's own address.
 * The queries and DragFinish act only on handles still in that map, and each of them holds the
 * lock for its whole lookup. The map owns every drop, so DragFinish's erase also frees it.
 */
#include "DropFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>


struct HDROP__ {
  std::vector<std::string> files;
  POINT point{0, 0};
};

namespace {

constexpr UINT kCountQuery = 0xFFFFFFFF;

// Live drops by handle, so a stale or made-up handle is recognised instead of read.
std::mutex g_dropsLock;
std::unordered_map<HDROP, std::unique_ptr<HDROP__>> g_drops;

}  // namespace

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  std::lock_guard<std::mutex> lock(g_dropsLock);
  const auto found = g_drops.find(drop);
  if (found == g_drops.end()) return 0;
  const std::vector<std::string>& files = found->second->files;
  if (index == kCountQuery) return static_cast<UINT>(files.size());
  if (index >= files.size()) return 0;
  const std::string& file = files[index];
  if (buffer == nullptr) return static_cast<UINT>(file.size());
  if (size == 0) return 0;
  // Copies at most size - 1 characters to leave room for the terminator, so a 10-character path in
  // a 5-byte buffer copies 4 and answers 4.
  const size_t copied = std::min<size_t>(file.size(), size - 1);
  std::memcpy(buffer, file.data(), copied);
  buffer[copied] = '\0';
  return static_cast<UINT>(copied);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  std::lock_guard<std::mutex> lock(g_dropsLock);
  const auto found = g_drops.find(drop);
  if (found == g_drops.end() || point == nullptr) return FALSE;
  *point = found->second->point;
  return TRUE;
}

void DragFinish(HDROP drop) {
  std::lock_guard<std::mutex> lock(g_dropsLock);
  g_drops.erase(drop);
}

namespace vtui {

HDROP MakeDrop(const std::vector<std::string>& files, POINT point) {
  auto made = std::make_unique<HDROP__>();
  made->files = files;
  made->point = point;
  // The handle is taken before the move, because the unique_ptr is empty afterwards.
  const HDROP handle = made.get();
  std::lock_guard<std::mutex> lock(g_dropsLock);
  g_drops.emplace(handle, std::move(made));
  return handle;
}

}  // namespace vtui
