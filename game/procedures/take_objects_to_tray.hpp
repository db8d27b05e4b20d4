#pragma once
// The tray collection procedure: the tool picks the items off the foot one at a time and carries
// each to the tray, which comes in for the delivery and goes out again. Items are matched by
// their picture: the item on the foot, its picture on the tool and its picture on the tray show
// the same sprite.
//
// States, alternating once per item:
//   empty     isHoldingItem false, detector tag objectToFindTag, tray out. A contact whose
//             picture matches a tool item: the item on the foot is hidden (its contact ends
//             while the tag is still the item tag), the tag becomes trayTag, the tool shows the
//             item, the tray comes in (its Tween forward) -> carrying
//   carrying  isHoldingItem true, detector tag trayTag. Any contact (only the tray's tag is
//             reported): the tray shows the item, the tool is empty, the tray goes out (Tween
//             backward), the tag becomes objectToFindTag, the item leaves toolItems; the last one
//             completes the procedure, then the metal sound plays -> empty
// After a delivery the detector keeps answering the tray (its end of contact no longer matches
// the tag), and the pick-up step finds no tool item with the tray's picture: nothing happens.
// Pictures match when both renderers show the same sprite; an object without one matches nothing.
//
// Finger plan: the tool's plain Carry; its detector's tag leads it to an item, then to the tray.
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "game/procedures/tool_hints.hpp"

namespace heelwell::game {

class TriggerScript;

class TakeObjectsToTray : public engine::Component, public ToolHints<TakeObjectsToTray> {
  friend class ToolHints<TakeObjectsToTray>;

 public:
  // Fields in declared order.
  std::vector<engine::Ref<engine::GameObject>> trayItems;
  std::vector<engine::Ref<engine::GameObject>> toolItems;
  bool isHoldingItem = false;

 private:
  engine::Ref<TriggerScript> ts;

 public:
  engine::Ref<engine::GameObject> tray;
  std::string trayTag = "TakeBandageTray";
  std::string objectToFindTag = "TakeBandage";
  engine::Ref<engine::GameObject> objectToDestroyAfterTaskCompletion;
  bool enableNextTool = false;
  engine::Ref<engine::GameObject> nextTool;
  engine::Ref<engine::GameObject> toolToAnimate;
  std::vector<engine::Ref<engine::GameObject>> tutorialArrows;

 private:
  engine::Vec3 toolScaleOriginal{1, 1, 1};

 public:
  static void Describe(engine::TypeInfo<TakeObjectsToTray>& t);

  // Reports objectToDestroyAfterTaskCompletion, or hands over to nextTool and destroys the tool.
  void TaskComplete();

  void Awake() override;
  void Update() override;

 private:
  void Deliver();
  void PickUp(engine::GameObject& touched);
};

}  // namespace heelwell::game
