#pragma once
// Logging with levels, to stderr and to any number of sinks (tests capture the game's milestones).
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace heelwell::engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* LogLevelName(LogLevel level);

struct LogRecord {
  LogLevel level;
  std::string message;
};

// Process-wide log. Safe to call from any thread; sinks are called under a lock, in order.
class Log {
 public:
  using Sink = std::function<void(const LogRecord&)>;

  static void Write(LogLevel level, std::string_view message);
  static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }

  // Messages below this level are not written to stderr (sinks still see everything).
  static void SetStderrLevel(LogLevel level);
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

// Holds back the messages of the thread that makes it until Take(): work moved to a helper
// thread hands its messages over, and the thread that waits for it writes them where the work
// used to be, so the log reads the same however the threads ran. Messages still held when it
// goes are written then. One at a time on a thread.
class LogHold {
 public:
  LogHold();
  ~LogHold();
  LogHold(const LogHold&) = delete;
  LogHold& operator=(const LogHold&) = delete;
  // The messages held so far, in order; the thread's later messages are written as usual.
  std::vector<LogRecord> Take();
  // Writes `records` as if logged now, in order.
  static void Write(const std::vector<LogRecord>& records);

 private:
  std::vector<LogRecord> held_;
  bool holding_ = true;
};

// Records every message while alive; used by tests to assert what the game logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> Records() const;
  // How many messages equal `message` exactly (any level).
  int Count(std::string_view message) const;
  // How many messages contain `fragment` at `level` or above.
  int CountContaining(std::string_view fragment, LogLevel atLeast = LogLevel::Debug) const;
  void Clear();

 private:
  int id_;
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

// Joins the arguments with operator<< into one string: Str("level ", n, " done").
template <class... Args>
std::string Str(const Args&... args);

}  // namespace heelwell::engine

#include <sstream>
template <class... Args>
std::string heelwell::engine::Str(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}
