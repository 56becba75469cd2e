// The program's start and end as a child process: signals that stop a run, a reader of the
// progress that goes away, temporary outputs of earlier runs, and the settings the end of
// a start without a job writes back.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "ChildProcess.h"

namespace apptest {
namespace {

constexpr const char* kFavoriteKey = "Software\\Korvane\\Vantaglide Application\\Favorite";

/// Sets a file's times that many seconds away from now.
void SetAge(const std::string& path, int seconds) {
  const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

/// The number of video packets of a written file; 0 when it does not open.
size_t VideoFrames(const std::string& path) {
  const cliptest::FileFacts facts = cliptest::ReadFile(path, false);
  if (!facts.opened || facts.videoIndex < 0) return 0;
  return facts.streams[static_cast<size_t>(facts.videoIndex)].packetSizes.size();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
  close(fd);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Whether a signal sent to the process waits to be taken (by any of its threads).
bool SignalPending(pid_t pid, int number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  bool pending = false;
  while (std::getline(status, line)) {
    if (line.rfind("ShdPnd:", 0) != 0 && line.rfind("SigPnd:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    if (mask & (1ULL << (number - 1))) pending = true;
  }
  return pending;
}

/// Sends a signal from a process of its own, not the receiver's parent.
void SignalFromElsewhere(pid_t pid, int number) {
  const pid_t sender = fork();
  if (sender == 0) _exit(kill(pid, number) == 0 ? 0 : 1);
  int status = 0;
  if (sender > 0) waitpid(sender, &status, 0);
  EXPECT_TRUE(sender > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

/// The state letter of a process (R, S, T, Z, ...), 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name = text.rfind(") ");
  return name == std::string::npos || name + 2 >= text.size() ? 0 : text[name + 2];
}

/// The program as the first process of a PID namespace of its own, as a container's first
/// process: its parent is outside the namespace, so it names none (getppid() gives 0), and a
/// signal from outside names no sender (si_pid 0). Started through a process that makes the
/// namespace, waits for the program and ends with its status (128 + a signal that ended it).
class FirstOfItsNamespace {
 public:
  explicit FirstOfItsNamespace(const std::vector<std::string>& args) {
    int err[2], pid[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    if (pipe2(pid, O_CLOEXEC) != 0) {
      close(err[0]);
      close(err[1]);
      return;
    }
    std::vector<char*> argv{const_cast<char*>(VANTAGLIDE_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_outer = fork();
    if (m_outer == 0) {
      if (unshare(CLONE_NEWPID) != 0) _exit(125);
      const pid_t inner = fork();
      if (inner == 0) {
        dup2(err[1], STDERR_FILENO);
        execv(VANTAGLIDE_PATH, argv.data());
        _exit(127);
      }
      if (write(pid[1], &inner, sizeof inner) != sizeof inner) _exit(125);
      int status = 0;
      if (inner < 0 || waitpid(inner, &status, 0) != inner) _exit(125);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(err[1]);
    close(pid[1]);
    m_err = err[0];
    if (m_outer > 0 && read(pid[0], &m_inner, sizeof m_inner) != sizeof m_inner) m_inner = -1;
    close(pid[0]);
  }
  ~FirstOfItsNamespace() {
    if (m_inner > 0 && ProcessState(m_inner)) kill(m_inner, SIGKILL);
    if (m_outer > 0) Wait();
    if (m_err >= 0) close(m_err);
  }
  FirstOfItsNamespace(const FirstOfItsNamespace&) = delete;
  FirstOfItsNamespace& operator=(const FirstOfItsNamespace&) = delete;

  /// The program's pid as seen from here; -1 when no namespace could be made.
  pid_t Pid() const { return m_inner; }
  bool WaitForError(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_err >= 0 && m_text.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{m_err, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(m_err, buffer, sizeof buffer);
      if (n <= 0) break;
      m_text.append(buffer, static_cast<size_t>(n));
    }
    return m_text.find(text) != std::string::npos;
  }
  const std::string& Err() const { return m_text; }
  /// The program's exit status, or 128 + the signal that ended it.
  int Wait() {
    WaitForError("\n<never printed>\n", 120000);
    int status = 0;
    waitpid(m_outer, &status, 0);
    m_outer = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_outer = -1, m_inner = -1;
  int m_err = -1;
  std::string m_text;
};

/// An X server that takes its first client and refuses every later one, as a server does that
/// goes away or is replaced between two connections: on 127.0.0.1, or as a local display that
/// listens on its abstract socket only (its socket file removed, as another server on the same
/// display number removes it when it exits).
class OneClientXServer {
 public:
  enum Where { kTcp, kAbstractSocket };
  explicit OneClientXServer(Where where = kTcp) : m_local(where == kAbstractSocket) {
    m_listener = socket(m_local ? AF_UNIX : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Display N listens on port 6000 + N, or on the abstract socket "/tmp/.X11-unix/XN" whose
    // file is not there: the first free one.
    for (int n = 100; m_listener >= 0 && n < 1000 && m_display < 0; ++n) {
      if (m_local ? BindAbstract(n) : BindTcp(n)) m_display = n;
    }
    if (m_display >= 0) m_thread = std::thread([this] { Serve(); });
  }
  ~OneClientXServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_clients) close(fd);
    if (m_listener >= 0) close(m_listener);
  }
  /// DISPLAY for this server, empty when no port was free.
  std::string Display() const {
    return m_display < 0 ? "" : (m_local ? ":" : "127.0.0.1:") + std::to_string(m_display);
  }
  int Connections() const { return m_connections; }

 private:
  bool BindTcp(int n) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(6000 + n));
    return bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_listener, 4) == 0;
  }
  bool BindAbstract(int n) {
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
    if (Exists(name)) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, name.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(m_listener, 4) == 0;
  }
  void Serve() {
    while (!m_stop) {
      pollfd p{m_listener, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      m_clients.push_back(fd);
      ReadSetupRequest(fd);
      const bool first = m_connections++ == 0;
      const std::vector<unsigned char> reply = first ? Accepted() : Refused();
      if (write(fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) continue;
    }
  }
  /// The client's setup request: 12 bytes, then its authorisation's name and data.
  static void ReadSetupRequest(int fd) {
    unsigned char head[12];
    if (!ReadAll(fd, head, sizeof head)) return;
    const bool little = head[0] == 'l';
    auto card16 = [&](int at) { return little ? head[at] | head[at + 1] << 8 : head[at] << 8 | head[at + 1]; };
    const auto padded = [](int n) { return (n + 3) / 4 * 4; };
    std::vector<unsigned char> rest(static_cast<size_t>(padded(card16(6)) + padded(card16(8))));
    ReadAll(fd, rest.data(), rest.size());
  }
  static bool ReadAll(int fd, unsigned char* data, size_t size) {
    while (size > 0) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return false;
      const ssize_t n = read(fd, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  /// Success (little-endian, as the clients here ask): no screens, no formats.
  static std::vector<unsigned char> Accepted() {
    std::vector<unsigned char> r(40, 0);
    r[0] = 1;
    r[2] = 11;                    // protocol 11.0
    r[6] = 8;                     // 32 more bytes
    r[10] = 0x20;                 // resource id base 0x00200000
    r[12] = 0xff, r[13] = 0xff;   // resource id mask 0x001fffff
    r[14] = 0x1f;
    r[26] = 0xff, r[27] = 0xff;  // maximum request length
    r[34] = 32, r[35] = 32;      // scanline unit and pad
    r[36] = 8, r[37] = 255;      // keycodes
    return r;
  }
  static std::vector<unsigned char> Refused() {
    const std::string reason = "no more clients";
    std::vector<unsigned char> r(8 + (reason.size() + 3) / 4 * 4, 0);
    r[1] = static_cast<unsigned char>(reason.size());
    r[2] = 11;
    r[6] = static_cast<unsigned char>((r.size() - 8) / 4);
    std::copy(reason.begin(), reason.end(), r.begin() + 8);
    return r;
  }

  bool m_local;
  int m_listener = -1;
  int m_display = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::vector<int> m_clients;
  std::thread m_thread;
};

class ProgramLife : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, RegisterFilterModule());
    WriteDwordValue(kSettingsKey, "output mode", 0);
  }
  /// A clip long enough that a run is still going a while after its first progress line.
  std::string LongClip() {
    cliptest::ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.frames = 300;
    const std::string source = m_dir.file("long.avi");
    EXPECT_TRUE(cliptest::MakeClip(source, spec));
    return source;
  }
  static std::vector<std::string> Job(const std::string& source, const std::string& destination) {
    return {"-in", source, "-out", destination, "-compr", "FFV1 Lossless"};
  }

  FreshStore m_store;
  TempDir m_dir;
};

TEST_F(ProgramLife, EachStopSignalEndsTheRunCleanly) {
  const std::string source = LongClip();
  const int kSignals[] = {SIGHUP, SIGQUIT, SIGTERM, SIGINT};
  std::vector<std::unique_ptr<Child>> children;
  for (int number : kSignals)
    children.push_back(std::make_unique<Child>(Job(source, m_dir.file("out" + std::to_string(number) + ".avi"))));
  int finishedEarly = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    const std::string destination = m_dir.file("out" + std::to_string(kSignals[i]) + ".avi");
    SCOPED_TRACE(strsignal(kSignals[i]));
    Child& child = *children[i];
    // The first progress line shows that the graph runs.
    ASSERT_TRUE(child.WaitForError(" %  frame", 120000)) << child.Err();
    child.Signal(kSignals[i]);
    const int status = child.Wait();
    if (status == 0) {
      ++finishedEarly;  // the run finished before the signal arrived
      continue;
    }
    EXPECT_EQ(130, status) << child.Err();
    EXPECT_FALSE(Exists(destination));
    EXPECT_NE(std::string::npos, child.Err().find("vantaglide: interrupted: nothing was written to " + destination))
        << child.Err();
  }
  EXPECT_FALSE(HasTemporary(m_dir.path()));
  if (finishedEarly == static_cast<int>(children.size())) GTEST_SKIP() << "every run finished before its signal";
}

TEST_F(ProgramLife, ASecondStopSignalEndsTheProgramByItWithoutTheTemporary) {
  const std::string source = LongClip();
  const std::string destination = m_dir.file("steady.avi");
  WriteFile(destination, "the older destination");
  Child child(Job(source, destination));
  ASSERT_TRUE(child.WaitForError(" %  frame", 120000)) << child.Err();
  // Both wait in the stopped program: whichever of its threads takes one first, the other
  // comes while that stop is under way.
  child.Signal(SIGSTOP);
  child.Signal(SIGHUP);
  child.Signal(SIGTERM);
  child.Signal(SIGCONT);
  const int status = child.Wait();
  if (status == 0) GTEST_SKIP() << "the run finished before its signals";
  EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGHUP) << status << "\n" << child.Err();
  EXPECT_FALSE(HasTemporary(m_dir.path()));
  EXPECT_EQ("the older destination", ReadWholeFile(destination));
}

TEST_F(ProgramLife, TheParentPassingOnTheStopSignalRepeatsTheStop) {
  // As a batch script does that got the signal with the program: the program's own copy
  // first (a process group's signal), or the script's first (Slurm signalling each process of
  // a task in turn, the script before the program).
  const struct {
    const char* order;
    bool parentFirst;
  } kOrders[] = {{"the program's copy first", false}, {"the script's copy first", true}};
  const std::string source = LongClip();
  for (const auto& c : kOrders) {
    SCOPED_TRACE(c.order);
    const std::string destination = m_dir.file(std::string(c.parentFirst ? "late" : "early") + ".avi");
    WriteFile(destination, "the older destination");
    Child child(Job(source, destination));
    ASSERT_TRUE(child.WaitForError(" %  frame", 120000)) << child.Err();
    const auto send = [&](bool fromParent) {
      if (fromParent) {
        child.Signal(SIGTERM);
      } else {
        SignalFromElsewhere(child.Pid(), SIGTERM);
      }
      const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (SignalPending(child.Pid(), SIGTERM) && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    };
    send(c.parentFirst);
    send(!c.parentFirst);
    const int status = child.Wait();
    if (status == 0) continue;  // the run finished before its signal
    EXPECT_EQ(130, status) << child.Err();
    EXPECT_NE(std::string::npos, child.Err().find("vantaglide: interrupted: nothing was written to " + destination))
        << child.Err();
    EXPECT_FALSE(HasTemporary(m_dir.path()));
    EXPECT_EQ("the older destination", ReadWholeFile(destination));
  }
}

TEST_F(ProgramLife, FirstOfItsNamespaceASecondStopSignalFromOutsideEndsItWithoutTheTemporary) {
  const std::string source = LongClip();
  const std::string destination = m_dir.file("steady.avi");
  WriteFile(destination, "the older destination");
  FirstOfItsNamespace program(Job(source, destination));
  if (program.Pid() <= 0) GTEST_SKIP() << "no PID namespace can be made here";
  ASSERT_TRUE(program.WaitForError(" %  frame", 120000)) << program.Err();
  // Both signals come from outside the namespace, without a sender the program could name.
  // The second waits in the stopped program until the first was taken.
  kill(program.Pid(), SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (SignalPending(program.Pid(), SIGTERM) && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  kill(program.Pid(), SIGSTOP);
  char state = ProcessState(program.Pid());
  while (state && state != 'T' && state != 'Z' && std::chrono::steady_clock::now() < end) {
    std::this_thread::yield();
    state = ProcessState(program.Pid());
  }
  if (state != 'T') GTEST_SKIP() << "the run ended before its second signal";
  kill(program.Pid(), SIGTERM);
  kill(program.Pid(), SIGCONT);
  const int status = program.Wait();
  if (status == 0) GTEST_SKIP() << "the run finished before its signals";
  EXPECT_EQ(128 + SIGTERM, status) << program.Err();
  EXPECT_FALSE(HasTemporary(m_dir.path()));
  EXPECT_EQ("the older destination", ReadWholeFile(destination));
}

TEST_F(ProgramLife, AProgressReaderThatGoesAwayLeavesACompletedFile) {
  const std::string source = LongClip();
  const std::string early = m_dir.file("early.avi");
  const std::string closed = m_dir.file("closed.avi");
  Child readerGoes(Job(source, early));
  ASSERT_TRUE(readerGoes.WaitForError(" %  frame", 120000)) << readerGoes.Err();
  readerGoes.CloseError();
  // Without standard error at all: what the program opens must not take its place.
  Child withoutError(Job(source, closed), Child::ErrorOutput::kClosed);
  EXPECT_EQ(0, readerGoes.Wait());
  EXPECT_EQ(0, withoutError.Wait());
  EXPECT_EQ(300u, VideoFrames(early));
  EXPECT_EQ(300u, VideoFrames(closed));
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

TEST_F(ProgramLife, TheTemporaryOfAKilledRunGoesAtTheNextRunOfItsDestination) {
  const std::string source = LongClip();
  const std::string destination = m_dir.file("steady.avi");
  {
    Child killed(Job(source, destination));
    ASSERT_TRUE(killed.WaitForError(" %  frame", 120000)) << killed.Err();
    killed.Signal(SIGKILL);
    if (killed.Wait() == 0) GTEST_SKIP() << "the run finished before it was killed";
  }
  ASSERT_TRUE(HasTemporary(m_dir.path()));
  const std::string small = MakeSmallClip(m_dir, "small.avi");
  Child next(Job(small, destination));
  ASSERT_EQ(0, next.Wait()) << next.Err();
  EXPECT_FALSE(HasTemporary(m_dir.path()));
  EXPECT_EQ(24u, VideoFrames(destination));
}

TEST_F(ProgramLife, OnlyUnheldOlderTemporariesOfTheSameDestinationGo) {
  const std::string held = m_dir.file("steady.avi.Ab12Cd.part");
  const std::string stale = m_dir.file("steady.avi.Zz99Yy.part");
  const std::string newer = m_dir.file("steady.avi.Nn55Mm.part");
  const std::string otherDestination = m_dir.file("other.avi.Qq11Rr.part");
  const std::string notTheirName = m_dir.file("steady.avi.notes.part");
  const std::string folder = m_dir.file("steady.avi.Dd44Ee.part");
  const std::string link = m_dir.file("steady.avi.Ll33Kk.part");
  for (const std::string& path : {held, stale, newer, otherDestination, notTheirName}) WriteFile(path, "RIFF");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  ASSERT_EQ(0, symlink(otherDestination.c_str(), link.c_str()));
  for (const std::string& path : {held, stale, otherDestination, notTheirName, folder, link}) SetAge(path, 3600);
  SetAge(newer, -3600);  // written after this run began
  // This process writes the held one, as a live run would.
  const int fd = open(held.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, flock(fd, LOCK_EX | LOCK_NB));

  const std::string small = MakeSmallClip(m_dir, "small.avi");
  Child run(Job(small, m_dir.file("steady.avi")));
  ASSERT_EQ(0, run.Wait()) << run.Err();
  close(fd);
  EXPECT_FALSE(Exists(stale));
  for (const std::string& path : {held, newer, otherDestination, notTheirName, folder, link})
    EXPECT_TRUE(Exists(path)) << path;
  EXPECT_EQ(24u, VideoFrames(m_dir.file("steady.avi")));
}

TEST_F(ProgramLife, AStartWithoutAJobWritesTheSettingsAndTheFavouriteBack) {
  const std::string source = MakeSmallClip(m_dir, "small.avi");
  const struct {
    std::vector<std::string> args;
    int status;
  } kCases[] = {
      {{"-?"}, 0},
      {{}, 2},
      {{"-in", m_dir.file("missing.avi"), "-out", m_dir.file("a.avi")}, 1},
      {{"-in", source}, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.empty() ? std::string("no options") : c.args[0]);
    FreshStore store;
    WriteDwordValue(kSettingsKey, "Compressor Mode", 7);  // no such mode: read as 0
    WriteStringValue(kFavoriteKey, "name", "Motion JPEG");
    WriteDwordValue(kFavoriteKey, "quality", 55);
    Child child(c.args);
    EXPECT_EQ(c.status, child.Wait()) << child.Err();
    DWORD value = 0;
    EXPECT_TRUE(ReadDwordValue(kSettingsKey, "Compressor Mode", &value));
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(ReadDwordValue(kSettingsKey, "viswin", &value));
    EXPECT_EQ(31u, value);
    EXPECT_TRUE(ReadDwordValue(kSettingsKey, "dvavifiletype", &value));
    EXPECT_EQ(2u, value);
    // The favourite comes back whole: the values it was stored without are its defaults.
    EXPECT_TRUE(ReadDwordValue(kFavoriteKey, "quality", &value));
    EXPECT_EQ(55u, value);
    EXPECT_TRUE(ReadDwordValue(kFavoriteKey, "bitrate", &value));
    EXPECT_EQ(1000000u, value);
    EXPECT_TRUE(ReadDwordValue(kFavoriteKey, "keyframe_valid", &value));
    EXPECT_EQ(0u, value);
  }
}

TEST_F(ProgramLife, WithoutADisplayTheWindowSaysSoInOneLineAndAJobStillRuns) {
  const std::string source = MakeSmallClip(m_dir, "small.avi");
  // A Wayland session's socket, without XWayland.
  const int wayland = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(wayland, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = m_dir.file("wayland-vg");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(0, bind(wayland, reinterpret_cast<sockaddr*>(&address), sizeof address));
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string reason;
  } kCases[] = {
      {{}, {}, "DISPLAY is not set"},
      {{"-in", source}, {}, "DISPLAY is not set"},
      {{}, {"DISPLAY=:7391"}, "the X display :7391 is not running"},
      {{}, {"QT_QPA_PLATFORM=xcb"}, "DISPLAY is not set"},
      {{}, {"WAYLAND_DISPLAY=wayland-vg", "XDG_RUNTIME_DIR=" + m_dir.path()}, "XWayland"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reason + " " + std::to_string(c.args.size()));
    Child child(c.args, c.environment);
    EXPECT_EQ(2, child.Wait());
    const std::string& err = child.Err();
    EXPECT_EQ(0u, err.find("vantaglide: cannot open the window: ")) << err;
    EXPECT_NE(std::string::npos, err.find(c.reason)) << err;
    EXPECT_NE(std::string::npos, err.find("vantaglide -in SOURCE -out DESTINATION.avi")) << err;
    EXPECT_EQ(err.size() - 1, err.find('\n')) << err;  // one line
  }
  close(wayland);
  Child job(Job(source, m_dir.file("steady.avi")));
  EXPECT_EQ(0, job.Wait()) << job.Err();
  EXPECT_EQ(24u, VideoFrames(m_dir.file("steady.avi")));
}

// Also on a local display whose socket file is gone: its server still runs.
TEST_F(ProgramLife, AnXServerThatRefusesTheToolkitAfterTheProbeGivesTheSameOneLine) {
  for (const auto where : {OneClientXServer::kTcp, OneClientXServer::kAbstractSocket}) {
    OneClientXServer server(where);
    SCOPED_TRACE(server.Display());
    ASSERT_FALSE(server.Display().empty()) << "no free display for the X server";
    Child child({}, {"DISPLAY=" + server.Display(), "XAUTHORITY=" + m_dir.file("no-cookies")});
    EXPECT_EQ(2, child.Wait());
    // The probe's connection was taken, the toolkit's refused.
    EXPECT_EQ(2, server.Connections());
    const std::string& err = child.Err();
    EXPECT_EQ(0u, err.find("vantaglide: cannot open the window: the X display " + server.Display() +
                           " refused the connection"))
        << err;
    EXPECT_NE(std::string::npos, err.find("vantaglide -in SOURCE -out DESTINATION.avi")) << err;
    EXPECT_EQ(err.size() - 1, err.find('\n')) << err;  // one line
  }
}

TEST_F(ProgramLife, ARunOfAJobLeavesTheStoredSettingsAsTheyWere) {
  const std::string source = MakeSmallClip(m_dir, "small.avi");
  WriteDwordValue(kSettingsKey, "Compressor Mode", 7);
  Child child(Job(source, m_dir.file("steady.avi")));
  ASSERT_EQ(0, child.Wait()) << child.Err();
  DWORD value = 0;
  EXPECT_TRUE(ReadDwordValue(kSettingsKey, "Compressor Mode", &value));
  EXPECT_EQ(7u, value);
  EXPECT_FALSE(ValueExists(kSettingsKey, "viswin"));
}

}  // namespace
}  // namespace apptest
