#pragma once
// What a call opens in a folder, for the tests of sources that must not open the files they
// name: the kernel's open events of the files there (inotify), and FIFOs found with a reader
// waiting on them. A reader that waits is given a writer at once and reads an empty file, so a
// call that opens a FIFO goes on instead of waiting for ever, and the test can say so.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

namespace cliptest {

/// The names in folder that call opened (in this process or in another), other than those
/// allowed. The call runs on a thread of its own; a FIFO of the list that it opens would keep
/// it waiting for a writer, so each is given one as soon as a reader waits (and the call reads
/// an empty file from it). seen, when given, is told of every open as it is seen, allowed
/// names included.
inline std::set<std::string> NamesOpened(const std::string& folder, const std::vector<std::string>& fifos,
                                         const std::set<std::string>& allowed,
                                         const std::function<void()>& call,
                                         const std::function<void(const std::string&)>& seen = nullptr) {
  std::set<std::string> names;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
  const auto takeEvents = [&] {
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) {
          if (!allowed.count(event->name)) names.insert(event->name);
          if (seen) seen(event->name);
        }
        at += sizeof(inotify_event) + event->len;
      }
    }
  };
  auto done = std::async(std::launch::async, call);
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool late = false;
  while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    takeEvents();
    for (const std::string& fifo : fifos) {
      // Succeeds only while a reader has the FIFO open.
      const int writer = open((folder + "/" + fifo).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) {
        names.insert(fifo);
        close(writer);
      }
    }
    if (!late && std::chrono::steady_clock::now() > end) {
      late = true;
      ADD_FAILURE() << "the call still runs after two minutes";
    }
  }
  done.get();
  takeEvents();
  close(watch);
  return names;
}

}  // namespace cliptest
