// Messages held back on a helper thread are written where the waiting thread puts them, so the
// log's order does not depend on how the threads ran.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

// Runs holds on a helper thread and on the test's own thread while a capture records what reaches
// the log, then compares the captured order as plain text. One test collects the held messages
// with Take and writes them back later from the main thread; the other lets the end of the hold's
// scope release them.
std::vector<std::string> Messages(const LogCapture& log) {
  std::vector<std::string> messages;
  for (const LogRecord& record : log.Records()) messages.push_back(record.message);
  return messages;
}

TEST(LogHold, AHelpersMessagesAreWrittenWhereTheWaitingThreadPutsThem) {
  LogCapture log;
  std::vector<LogRecord> held;
  std::thread helper([&held] {
    LogHold hold;
    Log::Warning("helper: first");
    Log::Info("helper: second");
    // Take also ends the holding: the next Info reaches the log directly, so it comes first in the
    // expected list although the helper logged it last.
    held = hold.Take();
    Log::Info("helper: after the hold");
  });
  // The helper fills held through a reference, so it must have finished before held is read.
  helper.join();
  Log::Info("main: before");
  LogHold::Write(held);
  Log::Info("main: after");
  EXPECT_EQ(Messages(log),
            (std::vector<std::string>{"helper: after the hold", "main: before", "helper: first",
                                      "helper: second", "main: after"}));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(log.Records()[2].level, LogLevel::Warning);
}

TEST(LogHold, OnlyItsOwnThreadIsHeldAndWhatIsNotTakenIsWrittenWhenItGoes) {
  LogCapture log;
  {
    LogHold hold;
    Log::Info("held");
    std::thread other([] { Log::Info("another thread"); });
    other.join();
    // Checked inside the scope, while "held" is still kept back; the second check after the brace
    // sees it released.
    EXPECT_EQ(Messages(log), std::vector<std::string>{"another thread"});
  }
  EXPECT_EQ(Messages(log), (std::vector<std::string>{"another thread", "held"}));
  Log::Info("no longer held");
  EXPECT_EQ(Messages(log).back(), "no longer held");
}

}  // namespace
}  // namespace heelwell::engine
