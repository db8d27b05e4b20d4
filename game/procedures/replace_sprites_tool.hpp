#pragma once
// The stitching procedure: the needle closes a wound one stitch at a time. Touching the offered
// stitch point starts its stitch animation; once the animation time has passed the wound picture
// shows one more stitch and the next point is offered. After the last stitch the next tool of the
// task takes over (completing the task is left to it).
//
// Frames of one stitch:
//   contact with the offered point   its Animator goes on, objectToDisableWhileAnimation hides,
//                                    its box collider goes off (the contact ends: one contact,
//                                    one stitch), ReplaceSprite is invoked after
//                                    animationCompletionTime seconds of game time
//   ReplaceSprite                    picture `index`, the point goes, index + 1; then either
//                                    "Next Stitch" with the next point and the hidden object
//                                    shown again, or after the last one the hand-over and
//                                    "Task Completed" (the hidden object stays hidden)
//
// Finger plan: the needle's plain Carry onto the offered point (only that one is active).
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/sprite.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace heelwell::game {

class TriggerScript;

class ReplaceSpritesTool : public engine::Component {
  // Fields in declared order.
  engine::Ref<TriggerScript> ts;

 public:
  // Stitch points in stitching order; only the current one is active.
  std::vector<engine::Ref<engine::GameObject>> stitchesTriggers;
  // Entry k: the wound after stitch k.
  std::vector<const engine::Sprite*> spritesToReplace;
  engine::Ref<engine::SpriteRenderer> spriteRenderer;

 private:
  int32_t index = 0;  // stitches finished, and the position of the current point

 public:
  float animationCompletionTime = 0;
  engine::Ref<engine::GameObject> objectToDisableWhileAnimation;
  std::vector<engine::Ref<engine::GameObject>> objectsToDestroyWhenDone;
  engine::Ref<engine::GameObject> nextTool;  // optional

  static void Describe(engine::TypeInfo<ReplaceSpritesTool>& t);

  // Finishes the current stitch.
  void ReplaceSprite();
  int32_t stitchesDone() const { return index; }

  void Awake() override;
  void Update() override;
};

}  // namespace heelwell::game
