#pragma once
// The liquid mixing mini-game: a random recipe of three different shelf items (drawn from the
// world's seeded random source) is shown as three markers; the player drags the items into the
// bottle in recipe order while the next expected item glows. The potion is then capped and the
// task completed, or its colour handed to the next tool of the task.
//
// Frames of one recipe step, from the accepting AddItem (game time):
//   at once   tick shown, every shelf item dropped and locked (box colliders off), the bottle's
//             trigger "<index>" set, the item leaves the recipe
//   + 1 s     the liquid starts blending towards the item's colour (each frame it closes
//             changingColorSpeed x dt of the remaining difference, until within 0.00001)
//   + 3 s     the glow moves to the next expected item, the shelf unlocks; after the third step
//             FinishedAddingItems ("Finished Potion", the cap, then report or hand-over)
// A wrong item changes nothing.
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/sequence.hpp"
#include "engine/render/particle_effect.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace heelwell::game {

class LiquidMakingManager : public engine::Component {
 public:
  static constexpr int kShelfItems = 6;
  static constexpr size_t kRecipeSteps = 3;
  static constexpr float kBlendDelay = 1.0f;   // from the accepted item to the blend
  static constexpr float kUnlockDelay = 2.0f;  // from the blend to the unlocked shelf
  // Logged when the glow finds no expected item left.
  static constexpr const char* kEmptyRecipeMessage = "Potion recipe is empty: no shelf item glows";

  // Fields in declared order.
  engine::Ref<engine::Animator> bottoleAnimator;  // one trigger per shelf item, "0" to "5"
  std::vector<int32_t> sequence;                  // the recipe still to add, next expected first
  std::vector<engine::Ref<engine::GameObject>> shelfItems;
  std::vector<engine::Ref<engine::GameObject>> circleOneItems;    // markers of step 1, by item
  std::vector<engine::Ref<engine::GameObject>> circleTwoItems;    // markers of step 2
  std::vector<engine::Ref<engine::GameObject>> circleThreeItems;  // markers of step 3
  std::vector<engine::Color> itemColors;
  engine::Ref<engine::SpriteRenderer> bottleWater;
  engine::Ref<engine::GameObject> bottleCap;

 private:
  bool changingColor = false;
  int32_t addingColor = 0;

 public:
  float changingColorSpeed = 1;  // fraction of the remaining difference closed per second
  engine::Ref<engine::GameObject> objectToDestroyOnCompletion;
  engine::Ref<engine::SpriteRenderer> nextBottleLiquid;
  engine::Ref<engine::ParticleEffect> dropParticle;
  engine::Ref<engine::SpriteRenderer> dropSquire;
  engine::Ref<engine::SpriteRenderer> animatorDropSquire;
  engine::Ref<engine::GameObject> enableNextTool;  // optional: hand the colour on instead
  std::vector<engine::Ref<engine::GameObject>> objectiveCompleteIndicators;  // one tick per step
  std::vector<engine::Ref<engine::GameObject>> shelfItemGlow;                // one per item

 private:
  int32_t objectiveIndex = 0;

 public:
  static void Describe(engine::TypeInfo<LiquidMakingManager>& t);

  void GenerateRandomSequence();
  void AddItem(int index);
  void FinishedAddingItems();

  bool isChangingColor() const { return changingColor; }
  int32_t stepsDone() const { return objectiveIndex; }

  void Start() override;
  void Update() override;

 private:
  void Indicate();
  engine::Sequence DisableItemsTemporarily(int index);
  void SetShelfUnlocked(bool unlocked);
};

}  // namespace heelwell::game
