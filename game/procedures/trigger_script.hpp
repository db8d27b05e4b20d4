#pragma once
// The tool's contact point: remembers the last touched object that bears the tag it looks for,
// and answers whether the tool touches such an object now.
//
// What every procedure may rely on (it reads GetTriggerObject in its Update):
//   1. contact is only reported while the tool is held: the detector sits on the tool's trigger
//      collider, which the draggable tool switches on only then, so releasing ends the contact;
//   2. GetTriggerObject reports a state, not an event: the same target in every frame of a
//      contact. A procedure that must act once per target takes the target out of play itself;
//   3. switching a touched collider off, or deactivating its object, ends the contact at once,
//      judged against the tag current then. A destroyed target is never answered, even before
//      the end of its contact is reported (here: from the moment it is marked for destruction);
//   4. a change of tag acts on later reports; a contact already recorded keeps being answered
//      until an end of contact with an object of the current tag is reported;
//   5. with several targets touching, the detector follows the one reported last; the end of any
//      one of them clears inTrigger until the next report of another.
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class TriggerScript : public engine::Component {
 public:
  bool inTrigger = false;

  static void Describe(engine::TypeInfo<TriggerScript>& t);

  // `go` while in contact and `go` still exists; otherwise null. No side effects.
  engine::GameObject* GetTriggerObject() const;
  void ChangeTagToFind(const std::string& tagName);
  const std::string& tagToFind() const { return triggerTag; }

  void OnTriggerStay2D(engine::Collider2D& other) override;
  void OnTriggerExit2D(engine::Collider2D& other) override;

 private:
  std::string triggerTag;
  engine::Ref<engine::GameObject> particleEffect;  // optional: shown while in contact
  engine::Ref<engine::GameObject> go;              // the latest target; never cleared
};

}  // namespace heelwell::game
