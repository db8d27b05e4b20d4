// Damaged and hostile content: a file that leads out of the content folder through a link, a
// JSON text nested deep enough to run a reader out of stack, and numbers outside their range.
#include "engine/content/content_file.hpp"

#include <gtest/gtest.h>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;
using heelwell::testing::ScratchDir;
using heelwell::testing::WriteWholeFile;

// `levels` objects, each the only child of the one before.
std::string NestedChildren(int levels) {
  // Each level adds an object and an array, and the outer text adds one of each, so the nesting is
  // 2 * levels + 2. The innermost list of children stays empty.
  std::string text = R"({"objects":[)";
  for (int i = 0; i < levels; ++i) text += R"({"name":"N","children":[)";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "]}";
}

// Written both inside and outside the content folder, so a refusal can come only from where the
// file lies, not from its text.
constexpr char kTemplate[] = R"({"objects":[{"name":"Tool"}]})";

// Gives each test a fresh scratch directory in which "content" and "elsewhere" are siblings, so
// that a link can lead out of the content folder and still hit a real file.
class ContentFolder : public ::testing::Test {
 protected:
  ContentFolder() {
    WriteWholeFile(content() / "templates/tool.json", kTemplate);
    WriteWholeFile(dir.path() / "elsewhere/tool.json", kTemplate);
  }
  fs::path content() const { return dir.path() / "content"; }
  // The parent folder is created first because create_symlink() does not make it. A relative
  // target is stored as written and counts from the folder of the link, not from the content
  // folder.
  void Link(const std::string& name, const fs::path& target) {
    fs::create_directories((content() / name).parent_path());
    fs::create_symlink(target, content() / name);
  }
  std::string Resolve(const std::string& name) {
    std::string error;
    const fs::path file = ContentFilePath(content(), name, &error);
    // Exactly one of the two must be set: a path without an error, or an error without a path.
    EXPECT_EQ(file.empty(), !error.empty()) << name;
    // fs::relative() resolves links on both sides, so an alias comes out under the name of the
    // file it points to. It also accepts a file that does not exist.
    return file.empty() ? "refused: " + error : fs::relative(file, content()).generic_string();
  }
  ScratchDir dir;
};

TEST_F(ContentFolder, ALinkIsFollowedInsideTheFolderAndRefusedWhereItLeadsOut) {
  Link("templates/alias.json", "tool.json");
  Link("templates/outside.json", dir.path() / "elsewhere/tool.json");
  Link("templates/up.json", "../../elsewhere/tool.json");
  // Links a whole folder, so the path "far/tool.json" leaves through its middle part and not
  // through its last.
  Link("far", dir.path() / "elsewhere");
  struct Case {
    const char* name;
    const char* expected;  // the file in the folder, or the start of the refusal
  } cases[] = {
      {"templates/tool.json", "templates/tool.json"},
      {"templates/alias.json", "templates/tool.json"},
      {"templates/missing.json", "templates/missing.json"},  // not there: for the reader to say
      {"templates/outside.json", "refused: a link that leads outside the content folder"},
      {"templates/up.json", "refused: a link that leads outside the content folder"},
      {"far/tool.json", "refused: a link that leads outside the content folder"},
      {"../elsewhere/tool.json", "refused: content paths are relative"},
      {"templates/../../elsewhere/tool.json", "refused: content paths are relative"},
      {"/etc/passwd", "refused: content paths are relative"},
      {"", "refused: content paths are relative"},
  };
  // Only the start is compared, so a refusal may go on with further detail after the expected
  // words.
  for (const Case& c : cases)
    EXPECT_EQ(Resolve(c.name).rfind(c.expected, 0), 0u) << c.name << " gave " << Resolve(c.name);
}

TEST_F(ContentFolder, TheFolderItselfMayBeALink) {
  // The root has to be resolved as well as the file: resolved files lie under "content", and
  // compared with the plain "installed" path they would all seem to be outside.
  fs::create_symlink(content(), dir.path() / "installed");
  std::string text, error;
  EXPECT_TRUE(ReadContentFile(dir.path() / "installed", "templates/tool.json", &text, &error))
      << error;
  EXPECT_EQ(text, kTemplate);
}

TEST_F(ContentFolder, TheLibraryAndTheCheckRefuseATemplateThatLeadsOut) {
  Link("templates/outside.json", dir.path() / "elsewhere/tool.json");
  heelwell::testing::TestWorld tw(content());
  std::vector<ContentError> errors;
  EXPECT_EQ(tw.world().content().LoadTemplate("templates/outside.json", &errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].ToString().find("templates/outside.json: /: a link that leads outside"),
            std::string::npos)
      << errors[0].ToString();
  // The refusal must not spoil the library for other templates. This call also passes no error
  // list.
  EXPECT_NE(tw.world().content().LoadTemplate("templates/tool.json", nullptr), nullptr);
  // The check names it once, and also a link that no reader would open.
  Link("art/stolen.svg", "/etc/hostname");
  std::string all;
  for (const ContentError& e : tw.world().content().CheckAll()) all += e.ToString() + "\n";
  EXPECT_NE(all.find("templates/outside.json: /: a link that leads outside"), std::string::npos)
      << all;
  // Searches again from one character past the first hit. If there was no first hit, npos + 1
  // wraps to 0 and the search simply finds nothing again.
  EXPECT_EQ(all.find("templates/outside.json", all.find("templates/outside.json") + 1),
            std::string::npos)
      << "named twice: " << all;
  EXPECT_NE(all.find("art/stolen.svg: /: a link that leads outside"), std::string::npos) << all;
}

TEST(JsonNesting, TheLimitCountsArraysAndObjectsButNotBracketsInTexts) {
  const auto nested = [](int levels, const std::string& inner) {
    return std::string(static_cast<size_t>(levels), '[') + inner +
           std::string(static_cast<size_t>(levels), ']');
  };
  EXPECT_EQ(JsonNestingProblem(nested(kMaxJsonNesting, "1")), "");
  // The offset counts from 0, so byte 100 is the 101st bracket, the first one over the limit.
  EXPECT_EQ(JsonNestingProblem(nested(kMaxJsonNesting + 1, "1")),
            "nested deeper than 100 levels (at byte 100)");
  // The escaped quote must not end the text; otherwise the three brackets after it would count as
  // levels 101 to 103.
  EXPECT_EQ(JsonNestingProblem(nested(kMaxJsonNesting, R"("[[[{{{\"[[[")")), "");
  // The brackets are never closed, yet the depth is what gets reported, at the same byte as above.
  EXPECT_EQ(JsonNestingProblem(std::string(1000, '[')),
            "nested deeper than 100 levels (at byte 100)");
}

// Inheriting from TestWorld gives each test its own world, reached directly through world().
class DeepContent : public ::testing::Test, public heelwell::testing::TestWorld {};

TEST_F(DeepContent, ChildrenNestedFarTooDeepAreAContentErrorNotACrash) {
  // 100,000 levels ran the loader (and the JSON library's copies) out of stack; under
  // AddressSanitizer already 10,000 did.
  for (const int levels : {10000, 100000}) {
    std::vector<ContentError> errors;
    // Taken before loading, to show that a refused text leaves no objects behind in the world.
    const size_t before = world().ObjectCount();
    EXPECT_TRUE(world().content().LoadText("deep.json", NestedChildren(levels), &errors).empty());
    ASSERT_EQ(errors.size(), 1u) << levels;
    EXPECT_EQ(errors[0].ToString().rfind("deep.json: /: nested deeper than 100 levels", 0), 0u)
        << errors[0].ToString();
    EXPECT_EQ(world().ObjectCount(), before);
  }
  // What the game's own files need loads: they nest 25 deep, 9 objects at most.
  std::vector<ContentError> errors;
  // 40 levels nest 82 deep, within the limit of 100. The returned list holds only the top object,
  // hence 1 and not 40.
  EXPECT_EQ(world().content().LoadText("deep.json", NestedChildren(40), &errors).size(), 1u);
  EXPECT_TRUE(errors.empty()) << errors[0].ToString();
}

// A component with a number that has a range, as the game's level times and speeds have.
struct RangedProbe : Component {
  float seconds = 1;
  int32_t count = 1;
  static void Describe(TypeInfo<RangedProbe>& t) {
    // Above(0) excludes 0 itself, while Between(1, 5) includes both ends; the cases below test the
    // values at these edges.
    t.Field("seconds", &RangedProbe::seconds, Above(0))
        .Field("count", &RangedProbe::count, Between(1, 5));
  }
};
// Registers the type during static initialisation, under the name that the "type" entry in the
// content text below uses.
const Registrar<RangedProbe> kRegisterRanged("RangedProbe");

TEST_F(DeepContent, ANumberOutsideItsRangeIsAContentError) {
  struct Case {
    const char* fields;
    const char* expected;  // the one error, or empty
  } cases[] = {
      {R"({"seconds": 0.5, "count": 5})", ""},
      {R"({"seconds": -60})", "fields/seconds: expected more than 0, found -60"},
      {R"({"seconds": 0})", "fields/seconds: expected more than 0, found 0"},
      {R"({"count": 0})", "fields/count: expected a number from 1 to 5, found 0"},
      {R"({"count": 6})", "fields/count: expected a number from 1 to 5, found 6"},
      {R"({"seconds": "soon"})", "fields/seconds: expected a number, found a string"},
  };
  for (const Case& c : cases) {
    std::vector<ContentError> errors;
    world().content().LoadText(
        "ranged.json",
        std::string(R"({"objects":[{"components":[{"type":"RangedProbe","fields":)") + c.fields +
            "}]}]}",
        &errors);
    // An empty expected text marks a case that must load without errors.
    if (!*c.expected) {
      EXPECT_TRUE(errors.empty()) << c.fields << ": " << errors[0].ToString();
      continue;
    }
    // Stops the test on any other count, which also keeps errors[0] below from reading an empty
    // list.
    ASSERT_EQ(errors.size(), 1u) << c.fields;
    EXPECT_NE(errors[0].ToString().find(c.expected), std::string::npos) << errors[0].ToString();
  }
}

}  // namespace
}  // namespace heelwell::engine
