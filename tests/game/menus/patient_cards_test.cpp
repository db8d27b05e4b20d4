// The patients' cards in the menu: every patient plays the same ten levels from the first, so what
// a card says brought the patient in is what the first level treats (muddy soles and blisters),
// and no card promises an ailment that the patient will not meet first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "support/object_tree.hpp"
#include "support/test_world.hpp"

namespace heelwell::game {
namespace {

using engine::GameObject;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Every text under `root`, joined.
std::string TextsOf(const GameObject& root) {
  std::string all;
  for (const engine::Text* t : root.GetComponentsInChildren<engine::Text>(true))
    all += t->text + "\n";
  return Lower(all);
}

// What the later levels treat; none of it brings a patient in on the first visit.
const char* const kLaterAilments[] = {"splinter", "thorn",   "cut",       "bone",   "fall",
                                      "fracture", "toenail", "nail",      "callus", "vein",
                                      "rash",     "wart",    "infection", "stitch", "sprain"};

class PatientCards : public ::testing::TestWithParam<const char*>,
                     public heelwell::testing::TestWorld {};

TEST_P(PatientCards, SayWhatTheFirstLevelTreatsAndPromiseNothingElse) {
  std::vector<engine::ContentError> errors;
  const std::vector<GameObject*>* roots = world().content().Load("scenes/menu.json", &errors);
  ASSERT_NE(roots, nullptr);
  const std::string patient = GetParam();
  std::vector<const GameObject*> views;  // the card in the selection and the details view
  for (const GameObject* root : *roots)
    for (const std::string& name : {patient + "Card", patient + "Details"})
      if (const GameObject* go = heelwell::testing::FindInTree(*root, name)) views.push_back(go);
  ASSERT_EQ(views.size(), 2u) << "the card and the details of " << patient;
  for (const GameObject* view : views) {
    const std::string texts = TextsOf(*view);
    SCOPED_TRACE(view->name() + ": " + texts);
    EXPECT_NE(texts.find("mud"), std::string::npos);
    EXPECT_NE(texts.find("blister"), std::string::npos);
    for (const char* later : kLaterAilments)
      EXPECT_EQ(texts.find(later), std::string::npos) << later;
  }
}

INSTANTIATE_TEST_SUITE_P(Menu, PatientCards, ::testing::Values("Rosa", "Omar", "Lin", "Theo"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace heelwell::game
