/*
 * Sends a message either to the hold of its own thread or, under one process-wide mutex, to stderr
 * and then to the sinks. A LogHold points its thread at a private list until Take() detaches it;
 * LogHold::Write can then put the list through Log::Write again, on whichever thread calls it. A
 * LogCapture is a sink that copies records under its own mutex, so they can be read while other
 * threads log.
 */
#include "engine/util/log.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

namespace heelwell::engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Sink>> sinks;
  int nextId = 1;
  // Atomic because SetStderrLevel stores it without taking the mutex.
  std::atomic<int> stderrLevel{static_cast<int>(LogLevel::Info)};
};

LogState& State() {
  static LogState state;
  return state;
}

// The messages of this thread that a LogHold keeps back, if one does.
thread_local std::vector<LogRecord>* heldHere = nullptr;

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  LogRecord record{level, std::string(message)};
  // The pointer is thread-local, so no lock is needed; stderr and the sinks see nothing yet.
  if (heldHere) {
    heldHere->push_back(std::move(record));
    return;
  }
  std::lock_guard lock(s.mutex);
  if (static_cast<int>(level) >= s.stderrLevel.load()) {
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
                 message.data());
  }
  // Sinks run with the mutex held, so one that logs, adds or removes a sink here would deadlock.
  for (auto& [id, sink] : s.sinks) sink(record);
}

LogHold::LogHold() {
  heldHere = &held_;
}

LogHold::~LogHold() {
  // Take() runs first and detaches the thread; otherwise Write would only append the records to
  // the hold again.
  if (holding_) Write(Take());
}

std::vector<LogRecord> LogHold::Take() {
  if (holding_ && heldHere == &held_) heldHere = nullptr;
  holding_ = false;
  return std::move(held_);
}

void LogHold::Write(const std::vector<LogRecord>& records) {
  for (const LogRecord& record : records) Log::Write(record.level, record.message);
}

void Log::SetStderrLevel(LogLevel level) {
  State().stderrLevel = static_cast<int>(level);
}

int Log::AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

LogCapture::LogCapture()
    : id_(Log::AddSink([this](const LogRecord& r) {
        std::lock_guard lock(mutex_);
        records_.push_back(r);
      })) {}

LogCapture::~LogCapture() {
  // Waits for the mutex that sinks run under, so no call is still using the members when they are
  // destroyed.
  Log::RemoveSink(id_);
}

std::vector<LogRecord> LogCapture::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

int LogCapture::Count(std::string_view message) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                        [&](const LogRecord& r) { return r.message == message; }));
}

int LogCapture::CountContaining(std::string_view fragment, LogLevel atLeast) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(records_.begin(), records_.end(), [&](const LogRecord& r) {
    return r.level >= atLeast && r.message.find(fragment) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace heelwell::engine
