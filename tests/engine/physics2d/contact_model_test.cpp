// The physics system against a plain model on random scenes: every frame the reports of the step
// must be exactly what all-pairs testing of the current shapes gives, in the documented order
// (exits first, then stays, each pair by the order in which its colliders joined, the earlier
// side first). The mixes move few or many colliders among resting ones, move and re-parent their
// parents, change shapes and trigger flags, and switch colliders off and on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/util/random.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

using Journal = std::vector<std::string>;

Journal& Log() {
  static Journal log;
  return log;
}

class Listener : public Component {
 public:
  void OnTriggerStay2D(Collider2D& other) override {
    Log().push_back(gameObject().name() + ".stay(" + other.gameObject().name() + ")");
  }
  void OnTriggerExit2D(Collider2D& other) override {
    Log().push_back(gameObject().name() + ".exit(" + other.gameObject().name() + ")");
  }
};

struct Mix {
  const char* name;
  uint64_t seed;
  float moves;      // share of colliders moved, turned or scaled each frame
  float parents;    // share of parents moved each frame
  float reparents;  // share of colliders (and parents) given another parent each frame
  float changes;    // share of colliders whose size, offset or trigger flag changes each frame
  float toggles;    // share of colliders switched off or on each frame
};

void PrintTo(const Mix& m, std::ostream* os) {
  *os << m.name;
}

class ContactModelTest : public ::testing::TestWithParam<Mix>, public heelwell::testing::TestWorld {
 protected:
  struct Tracked {
    Collider2D* collider;
    uint64_t seq;  // when it last joined, by the model's count
    bool on = true;
  };
  using Pair = std::pair<size_t, size_t>;  // indices into tracked_, the earlier joiner first

  ContactModelTest() : random_(GetParam().seed) { Log().clear(); }

  Vec3 RandomPosition(float spread) {
    return {random_.Range(-spread, spread), random_.Range(-spread, spread), 0};
  }
  Vec3 RandomScale() { return {random_.Range(0.5f, 1.6f), random_.Range(0.5f, 1.6f), 1}; }

  void Add(GameObject* go, bool circle, bool trigger) {
    Collider2D* c;
    if (circle) {
      auto* shape = go->AddComponent<CircleCollider2D>();
      shape->SetRadius(random_.Range(0.05f, 1.2f));
      c = shape;
    } else {
      auto* shape = go->AddComponent<BoxCollider2D>();
      shape->SetSize({random_.Range(0.0f, 2.5f), random_.Range(0.0f, 2.5f)});
      c = shape;
    }
    c->SetTrigger(trigger);
    if (!go->GetComponent<Listener>()) go->AddComponent<Listener>();
    tracked_.push_back({c, ++seq_});
  }

  void BuildScene() {
    for (int h = 0; h < 8; ++h) {
      GameObject* hand = world().CreateGameObject(
          "H" + std::to_string(h), h >= 4 ? hands_[static_cast<size_t>(h - 4)] : nullptr);
      hand->transform().SetLocalPosition(RandomPosition(8));
      hand->transform().SetLocalEulerAngles({0, 0, random_.Range(0.0f, 360.0f)});
      hand->transform().SetLocalScale(RandomScale());
      hands_.push_back(hand);
    }
    for (int i = 0; i < 160; ++i) {
      GameObject* parent = i % 3 == 0 ? hands_[static_cast<size_t>(random_.Range(0, 8))] : nullptr;
      GameObject* go = world().CreateGameObject("C" + std::to_string(i), parent);
      go->transform().SetLocalPosition(RandomPosition(10));
      go->transform().SetLocalEulerAngles({0, 0, i % 2 ? random_.Range(0.0f, 90.0f) : 0.0f});
      Add(go, i % 3 == 1, i % 4 == 0);
      if (i % 40 == 0) Add(go, true, true);  // a second collider on the same object
    }
    // The odd ones: a solid larger than the scene, a collider far away, and one whose scale
    // has no finite bounds.
    GameObject* floor = world().CreateGameObject("Floor");
    floor->AddComponent<BoxCollider2D>()->SetSize({1e4f, 1e4f});
    floor->AddComponent<Listener>();
    tracked_.push_back({floor->GetComponent<Collider2D>(), ++seq_});
    GameObject* far = world().CreateGameObject("Far");
    far->transform().SetLocalPosition({3e7f, -3e7f, 0});
    Add(far, false, true);
    odd_ = world().CreateGameObject("Odd");
    Add(odd_, false, true);
  }

  void Disturb(int frame) {
    const Mix& mix = GetParam();
    auto chance = [&](float share) { return random_.Value01() < share; };
    for (GameObject* hand : hands_)
      if (chance(mix.parents)) {
        Transform& t = hand->transform();
        t.SetLocalPosition(t.localPosition() + RandomPosition(1));
        t.SetLocalEulerAngles({0, 0, t.localEulerAngles().z + random_.Range(-20.0f, 20.0f)});
      }
    for (size_t h = 4; h < hands_.size(); ++h)
      if (chance(mix.reparents)) hands_[h]->SetParent(chance(0.5f) ? nullptr : hands_[h - 4]);
    for (Tracked& t : tracked_) {
      Collider2D& c = *t.collider;
      GameObject& go = c.gameObject();
      if (&go == odd_ || go.name() == "Far") continue;
      Transform& tr = go.transform();
      if (chance(mix.moves)) {
        switch (random_.Range(0, 3)) {
          case 0:
            tr.SetLocalPosition(tr.localPosition() + RandomPosition(2));
            break;
          case 1:
            tr.SetLocalEulerAngles({0, 0, random_.Range(0.0f, 360.0f)});
            break;
          default:
            tr.SetLocalScale(RandomScale());
            break;
        }
      }
      if (chance(mix.reparents) && go.name() != "Floor")
        go.SetParent(chance(0.3f) ? nullptr : hands_[static_cast<size_t>(random_.Range(0, 8))]);
      if (chance(mix.changes)) {
        switch (random_.Range(0, 3)) {
          case 0:
            c.SetTrigger(!c.isTrigger());
            break;
          case 1:
            c.SetOffset({random_.Range(-1.0f, 1.0f), random_.Range(-1.0f, 1.0f)});
            break;
          default:
            if (auto* box = dynamic_cast<BoxCollider2D*>(&c))
              box->SetSize({random_.Range(0.0f, 2.5f), random_.Range(0.0f, 2.5f)});
            else
              static_cast<CircleCollider2D&>(c).SetRadius(random_.Range(0.05f, 1.2f));
        }
      }
      if (chance(mix.toggles)) Toggle(t);
    }
    if (frame % 4 == 3) {  // the odd one goes out of bounds and back
      const bool unbounded = std::isfinite(odd_->transform().localScale().x);
      odd_->transform().SetLocalScale(
          {unbounded ? std::numeric_limits<float>::infinity() : 1.0f, 1, 1});
    }
  }

  void Toggle(Tracked& t) {
    t.on = !t.on;
    t.collider->SetEnabled(t.on);
    if (t.on) {
      t.seq = ++seq_;
    } else {  // its contacts end at once, outside the step
      std::erase_if(last_, [&](const Pair& p) {
        return tracked_[p.first].collider == t.collider ||
               tracked_[p.second].collider == t.collider;
      });
    }
  }

  static WorldShape ShapeOf(const Collider2D& c) {
    if (const auto* box = dynamic_cast<const BoxCollider2D*>(&c)) return WorldShape::Of(*box);
    return WorldShape::Of(static_cast<const CircleCollider2D&>(c));
  }

  // Every reportable overlapping pair, by all-pairs testing, in report order.
  std::vector<Pair> ModelPairs() const {
    std::vector<WorldShape> shapes;
    for (const Tracked& t : tracked_) shapes.push_back(ShapeOf(*t.collider));
    std::vector<Pair> pairs;
    for (size_t i = 0; i < tracked_.size(); ++i)
      for (size_t j = i + 1; j < tracked_.size(); ++j) {
        const Tracked& a = tracked_[i];
        const Tracked& b = tracked_[j];
        if (!a.on || !b.on || &a.collider->gameObject() == &b.collider->gameObject()) continue;
        if (!a.collider->isTrigger() && !b.collider->isTrigger()) continue;
        if (!shapes[i].Overlaps(shapes[j])) continue;
        pairs.push_back(a.seq < b.seq ? Pair{i, j} : Pair{j, i});
      }
    std::sort(pairs.begin(), pairs.end(),
              [&](const Pair& x, const Pair& y) { return Key(x) < Key(y); });
    return pairs;
  }
  std::pair<uint64_t, uint64_t> Key(const Pair& p) const {
    return {tracked_[p.first].seq, tracked_[p.second].seq};
  }
  std::string NameOf(size_t i) const { return tracked_[i].collider->gameObject().name(); }

  Journal Expected(const std::vector<Pair>& now) const {
    Journal out;
    for (const Pair& p : last_)
      if (std::find(now.begin(), now.end(), p) == now.end()) {
        out.push_back(NameOf(p.first) + ".exit(" + NameOf(p.second) + ")");
        out.push_back(NameOf(p.second) + ".exit(" + NameOf(p.first) + ")");
      }
    for (const Pair& p : now) {
      out.push_back(NameOf(p.first) + ".stay(" + NameOf(p.second) + ")");
      out.push_back(NameOf(p.second) + ".stay(" + NameOf(p.first) + ")");
    }
    return out;
  }

  Random random_;
  std::vector<GameObject*> hands_;
  std::vector<Tracked> tracked_;
  GameObject* odd_ = nullptr;
  uint64_t seq_ = 0;
  std::vector<Pair> last_;  // the model's set after the last step, in report order
};

TEST_P(ContactModelTest, EveryStepReportsWhatAllPairsTestingFindsInJoinOrder) {
  BuildScene();
  size_t seen = 0;
  for (int frame = 0; frame < 40; ++frame) {
    if (frame > 0) Disturb(frame);
    Log().clear();
    world().GetSystem<Physics2D>()->PhysicsStep(world());
    const std::vector<Pair> now = ModelPairs();
    ASSERT_EQ(Log(), Expected(now)) << "frame " << frame;
    EXPECT_EQ(world().GetSystem<Physics2D>()->ContactCount(), now.size());
    last_ = now;
    seen += now.size();
  }
  EXPECT_GT(seen, 100u) << "the scene should be busy enough to mean something";
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, ContactModelTest,
    ::testing::Values(Mix{"AllRestingAfterTheFirstFrame", 1, 0, 0, 0, 0, 0},
                      Mix{"FewMoveAmongManyResting", 2, 0.02f, 0, 0, 0, 0},
                      Mix{"HalfMove", 3, 0.5f, 0, 0, 0, 0},
                      Mix{"ParentsMoveAndChildrenChangeParents", 4, 0, 0.5f, 0.05f, 0, 0},
                      Mix{"ShapesAndTriggerFlagsChangeAndCollidersSwitch", 5, 0, 0, 0, 0.05f,
                          0.05f},
                      Mix{"EverythingAtOnce", 6, 0.1f, 0.3f, 0.03f, 0.03f, 0.03f}),
    [](const ::testing::TestParamInfo<Mix>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace heelwell::engine
