// The simulated consent facility: regions, the form overlay, and consent kept across runs.
#include "services/consent/simulated_consent_facility.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "engine/util/log.hpp"

namespace heelwell::services {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The id that Make gives to its facilities. GameParameters lists a different id by default, so its
// EEA debug geography has no effect unless a test passes this one.
constexpr const char* kThisDevice = "0123456789abcdef0123456789abcdef";

// Waits for one callback that arrives on the facility's worker thread.
template <class T>
struct Awaited {
  std::promise<std::pair<T, std::thread::id>> promise;
  // Must stay declared after promise: members are initialised in declaration order, and this one
  // is taken from it.
  std::future<std::pair<T, std::thread::id>> future = promise.get_future();

  // Records the calling thread along with the value, so a test can tell a worker callback from a
  // direct one. A promise takes one value, so a second call would throw.
  void Set(T value) { promise.set_value({std::move(value), std::this_thread::get_id()}); }
  // Can be called once, because future.get() uses up the result. On a timeout it records a failure
  // and returns empty values, so the test goes on instead of blocking.
  std::pair<T, std::thread::id> Get() {
    if (future.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "no callback within 10 s";
      return {};
    }
    return future.get();
  }
};

using LoadAnswer = std::pair<std::shared_ptr<ConsentForm>, std::optional<FormError>>;

// Gives a test a folder of its own and helpers that turn the facility's callbacks into plain
// return values. Facilities from Make share one state file in that folder, so making a second one
// after the first plays the part of the next run.
class SimulatedConsentFacilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("heelwell_consent_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::unique_ptr<SimulatedConsentFacility> Make(ConsentRegion region) {
    SimulatedConsentFacility::Config config;
    config.region = region;
    config.stateFile = StateFile();
    config.deviceHashedId = kThisDevice;
    // Short enough to keep the tests quick, while the answers still arrive through the worker.
    config.latency = 1ms;
    return std::make_unique<SimulatedConsentFacility>(config);
  }

  fs::path StateFile() const { return dir / SimulatedConsentFacility::kFileName; }

  static ConsentRequestParameters GameParameters(
      std::string testDevice = "ffffffffffffffffffffffffffffffff") {
    ConsentRequestParameters parameters;
    parameters.debugSettings.geography = DebugGeography::Eea;
    parameters.debugSettings.testDeviceHashedIds = {std::move(testDevice)};
    return parameters;
  }

  // Blocks until the update has answered, and returns no value on success. The callback refers to
  // the local done, which stays alive because Get waits for it.
  static std::optional<FormError> Update(ConsentFacility& facility,
                                         const ConsentRequestParameters& parameters) {
    Awaited<std::optional<FormError>> done;
    facility.RequestConsentInfoUpdate(parameters,
                                      [&](std::optional<FormError> error) { done.Set(error); });
    auto [error, thread] = done.Get();
    EXPECT_NE(thread, std::this_thread::get_id())
        << "consent callbacks come from the facility's worker";
    return error;
  }

  static LoadAnswer Load(ConsentFacility& facility) {
    Awaited<LoadAnswer> done;
    facility.LoadConsentForm(
        [&](std::shared_ptr<ConsentForm> form, std::optional<FormError> error) {
          done.Set({std::move(form), std::move(error)});
        });
    auto [answer, thread] = done.Get();
    EXPECT_NE(thread, std::this_thread::get_id());
    // Comparing two booleans with != demands exactly one of them. A form without an error gives
    // true != false and passes; both together or neither give equal sides and fail.
    EXPECT_NE(answer.first != nullptr, answer.second.has_value())
        << "a form or an error, never both";
    return answer;
  }

  // Shows `form`, answers it as the player would, and returns what its callback received.
  static std::optional<FormError> ShowAndAnswer(ConsentFacility& facility, ConsentForm& form,
                                                bool accept) {
    Awaited<std::optional<FormError>> dismissed;
    form.Show([&](std::optional<FormError> error) { dismissed.Set(error); });
    // Checked right after Show, so the overlay must be up by the time Show returns.
    EXPECT_TRUE(facility.Overlay().visible);
    EXPECT_FALSE(facility.Overlay().acceptLabel.empty());
    accept ? facility.Accept() : facility.Decline();
    // The overlay must also be down when Accept or Decline returns, before the dismissal callback
    // is waited for.
    EXPECT_FALSE(facility.Overlay().visible);
    return dismissed.Get().first;
  }

  fs::path dir;
};

// The parameters ask for EEA treatment but list another device, so the region Other decides and
// the status moves from Unknown to NotRequired.
TEST_F(SimulatedConsentFacilityTest, OtherRegionNeedsNoConsentAndShowsNothing) {
  auto facility = Make(ConsentRegion::Other);
  EXPECT_EQ(facility->GetConsentStatus(), ConsentStatus::Unknown);
  EXPECT_FALSE(Update(*facility, GameParameters()).has_value());
  EXPECT_EQ(facility->GetConsentStatus(), ConsentStatus::NotRequired);
  // The form may still load; the game does not show it when consent is not required.
  EXPECT_TRUE(facility->IsConsentFormAvailable());
  EXPECT_NE(Load(*facility).first, nullptr);
  EXPECT_FALSE(facility->Overlay().visible);
}

TEST_F(SimulatedConsentFacilityTest, EeaConsentAcceptedIsKeptForTheNextRun) {
  {
    auto facility = Make(ConsentRegion::Eea);
    EXPECT_FALSE(Update(*facility, GameParameters()).has_value());
    EXPECT_EQ(facility->GetConsentStatus(), ConsentStatus::Required);
    auto [form, error] = Load(*facility);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(ShowAndAnswer(*facility, *form, /*accept=*/true).has_value());
    EXPECT_EQ(facility->GetConsentStatus(), ConsentStatus::Obtained);
  }
  // The first facility is gone by now, so the answer can only come from the state file. The update
  // that follows must not turn it back into Required.
  auto nextRun = Make(ConsentRegion::Eea);
  EXPECT_EQ(nextRun->GetConsentStatus(), ConsentStatus::Obtained) << "known before the update";
  EXPECT_FALSE(Update(*nextRun, GameParameters()).has_value());
  EXPECT_EQ(nextRun->GetConsentStatus(), ConsentStatus::Obtained);
}

TEST_F(SimulatedConsentFacilityTest, DeclineKeepsConsentRequiredAndAFreshFormShowsAgain) {
  auto facility = Make(ConsentRegion::Eea);
  Update(*facility, GameParameters());
  auto first = Load(*facility).first;
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(ShowAndAnswer(*facility, *first, /*accept=*/false).has_value());
  EXPECT_EQ(facility->GetConsentStatus(), ConsentStatus::Required);

  // A form is shown once; the next showing needs a fresh form.
  Awaited<std::optional<FormError>> again;
  // The refusal arrives through the callback as an error, and the overlay must stay down.
  first->Show([&](std::optional<FormError> error) { again.Set(error); });
  EXPECT_TRUE(again.Get().first.has_value());
  EXPECT_FALSE(facility->Overlay().visible);

  auto second = Load(*facility).first;
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(ShowAndAnswer(*facility, *second, /*accept=*/false).has_value());
  // A facility that has no saved state reports Unknown, so Required before any update shows that
  // this status was saved as well.
  EXPECT_EQ(Make(ConsentRegion::Eea)->GetConsentStatus(), ConsentStatus::Required);
}

TEST_F(SimulatedConsentFacilityTest, SecondFormCannotShowOverTheFirst) {
  auto facility = Make(ConsentRegion::Eea);
  Update(*facility, GameParameters());
  auto first = Load(*facility).first;
  // Both forms are loaded before either is shown, so the refusal below concerns showing and not
  // loading.
  auto second = Load(*facility).first;
  ASSERT_TRUE(first && second);
  // This form is left unanswered to keep the overlay occupied, and the facility is then destroyed
  // with it still up.
  first->Show([](std::optional<FormError>) {});
  Awaited<std::optional<FormError>> refused;
  second->Show([&](std::optional<FormError> error) { refused.Set(error); });
  EXPECT_TRUE(refused.Get().first.has_value());
  EXPECT_TRUE(facility->Overlay().visible) << "the first form stays up";
}

TEST_F(SimulatedConsentFacilityTest, AnswersWithoutAShownFormAreIgnored) {
  auto facility = Make(ConsentRegion::Eea);
  Update(*facility, GameParameters());
  // No form is on screen, so this must not count as consent; otherwise the status would become
  // Obtained.
  facility->Accept();
  EXPECT_EQ(facility->GetConsentStatus(), ConsentStatus::Required);
}

TEST_F(SimulatedConsentFacilityTest, DebugGeographyAppliesOnlyToListedTestDevices) {
  struct Case {
    ConsentRegion region;
    DebugGeography geography;
    const char* testDevice;
    ConsentStatus expected;
  };
  // Row one lists this device, so EEA replaces Other and consent is required. Row two lists
  // another id, so Other stands. Row three moves a listed device out of the EEA, and row four
  // disables the override, so the real region applies. The rows share one state file: row two
  // starts from the Required saved by row one, and its update must replace it.
  for (const Case& c :
       {Case{ConsentRegion::Other, DebugGeography::Eea, kThisDevice, ConsentStatus::Required},
        Case{ConsentRegion::Other, DebugGeography::Eea, "00000000000000000000000000000000",
             ConsentStatus::NotRequired},
        Case{ConsentRegion::Eea, DebugGeography::NotEea, kThisDevice, ConsentStatus::NotRequired},
        Case{ConsentRegion::Eea, DebugGeography::Disabled, kThisDevice, ConsentStatus::Required}}) {
    auto facility = Make(c.region);
    ConsentRequestParameters parameters = GameParameters(c.testDevice);
    parameters.debugSettings.geography = c.geography;
    Update(*facility, parameters);
    EXPECT_EQ(facility->GetConsentStatus(), c.expected) << c.testDevice;
  }
}

TEST_F(SimulatedConsentFacilityTest, FormErrorsBeforeUpdateAndForUnderAgePlayers) {
  auto facility = Make(ConsentRegion::Eea);
  EXPECT_FALSE(facility->IsConsentFormAvailable());
  EXPECT_TRUE(Load(*facility).second.has_value()) << "no form before the information update";

  ConsentRequestParameters underAge = GameParameters();
  // The tag takes the form away even after an update in the EEA, so loading has to report an error
  // that can be described in words.
  underAge.tagForUnderAgeOfConsent = true;
  Update(*facility, underAge);
  EXPECT_FALSE(facility->IsConsentFormAvailable());
  auto [form, error] = Load(*facility);
  EXPECT_EQ(form, nullptr);
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(Describe(*error).empty());
}

TEST_F(SimulatedConsentFacilityTest, UnreadableStateFileStartsUnknownAndIsMovedAside) {
  // The inputs cover text that is not JSON, JSON of the wrong shape, missing fields, an unknown
  // status name, a field of the wrong type and bytes that are not UTF-8. All of them must lead to
  // the same recovery.
  for (const std::string& content :
       {std::string("not json at all"), std::string(""), std::string("[1,2]"), std::string("{}"),
        std::string(R"({"consentObtained":true,"status":"Perhaps"})"),
        std::string(R"({"consentObtained":"yes","status":"Obtained"})"),
        std::string("\xFF\xFE{")}) {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // Make reads it.
    std::ofstream(StateFile(), std::ios::binary | std::ios::trunc) << content;
    fs::path aside = StateFile();
    // += appends to the file name itself, whereas /= would make a path below it.
    aside += ".unreadable";
    // Clears the copy left by the previous round, so the comparison below cannot pass on an old
    // file.
    fs::remove(aside);
    engine::LogCapture log;
    auto facility = Make(ConsentRegion::Eea);
    EXPECT_EQ(facility->GetConsentStatus(), ConsentStatus::Unknown) << content;
    EXPECT_EQ(log.CountContaining("unreadable", engine::LogLevel::Error), 1) << content;
    std::ifstream kept(aside, std::ios::binary);
    std::stringstream keptText;
    keptText << kept.rdbuf();
    EXPECT_EQ(keptText.str(), content) << "the unreadable file is kept, not deleted";
    // The facility still works and writes a good file.
    Update(*facility, GameParameters());
    EXPECT_EQ(facility->GetConsentStatus(), ConsentStatus::Required);
    EXPECT_EQ(Make(ConsentRegion::Eea)->GetConsentStatus(), ConsentStatus::Required) << content;
  }
}

TEST_F(SimulatedConsentFacilityTest, DestroyingDropsQueuedAnswersAndLeavesFormsHarmless) {
  // Atomic because a callback that did run would do so on the facility's worker thread.
  std::atomic<int> callbacks{0};
  std::shared_ptr<ConsentForm> form;
  {
    auto facility = Make(ConsentRegion::Eea);
    Update(*facility, GameParameters());
    // Kept in the outer scope so that the form outlives the facility that made it.
    form = Load(*facility).first;
    ASSERT_NE(form, nullptr);
  }
  {
    SimulatedConsentFacility::Config slow;
    slow.region = ConsentRegion::Eea;
    // With a delay of 60 seconds neither answer is due when the scope ends, so the destructor has
    // to drop both requests instead of waiting for them.
    slow.latency = 60s;
    SimulatedConsentFacility facility(slow);
    facility.RequestConsentInfoUpdate(GameParameters(),
                                      [&](std::optional<FormError>) { ++callbacks; });
    facility.LoadConsentForm(
        [&](std::shared_ptr<ConsentForm>, std::optional<FormError>) { ++callbacks; });
  }
  EXPECT_EQ(callbacks.load(), 0);
  // A form that outlives its facility reports an error instead of touching freed state.
  std::optional<FormError> error;
  // The result is read straight after the call, without Awaited: no worker is left, so Show must
  // run the callback before it returns.
  form->Show([&](std::optional<FormError> e) { error = e; });
  EXPECT_TRUE(error.has_value());
}

}  // namespace
}  // namespace heelwell::services
