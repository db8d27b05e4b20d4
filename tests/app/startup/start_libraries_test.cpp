// The libraries the game opens itself when it first needs them (libcurl with its TLS, Kerberos,
// LDAP and ssh chain; the loopback server's HTTP library; SDL2_image with its TIFF and WebP) are
// not loaded when the process starts: the dynamic loader's own account of the real executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_heelwell.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

// What the process's start must not load: each name a part of a library's file name.
const std::vector<std::string> kOpenedWhenNeeded = {
    "libcurl.so", "libssl.so",      "libcrypto.so", "libgssapi_krb5.so", "libldap",
    "libssh2.so", "libcpp-httplib", "libbrotlienc", "heelwell-loopback", "libSDL2_image",
    "libtiff.so", "libwebp.so",     "libjpeg.so",
};

struct LoaderAccount {
  std::set<std::string> atStart;  // set up before the executable's own code ran
  std::set<std::string> later;    // opened while it ran
};

// Runs heelwell with the loader's account of libraries (LD_DEBUG=libs) written beside `scratch`.
LoaderAccount RunAccounted(const std::string& args, const fs::path& scratch, int* exitCode) {
  const fs::path prefix = scratch / "loader";
  const testing::HeelwellRun run = testing::RunHeelwellAt(
      "env",
      "LD_DEBUG=libs LD_DEBUG_OUTPUT=\"" + prefix.string() + "\" \"" HEELWELL_BINARY "\" " + args,
      scratch);
  *exitCode = run.exitCode;
  LoaderAccount account;
  // One file per process, <prefix>.<pid>: the game's is the one that hands control to it.
  for (const auto& entry : fs::directory_iterator(scratch)) {
    if (entry.path().filename().string().rfind("loader.", 0) != 0) continue;
    const std::string text = testing::ReadWholeFile(entry.path());
    if (text.find("transferring control: " HEELWELL_BINARY) == std::string::npos) continue;
    bool started = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("transferring control:") != std::string::npos) started = true;
      const size_t init = line.find("calling init: ");
      if (init == std::string::npos) continue;
      const std::string library = fs::path(line.substr(init + 14)).filename().string();
      (started ? account.later : account.atStart).insert(library);
    }
  }
  return account;
}

std::vector<std::string> Among(const std::set<std::string>& libraries) {
  std::vector<std::string> found;
  for (const std::string& library : libraries)
    for (const std::string& name : kOpenedWhenNeeded)
      if (library.find(name) != std::string::npos) found.push_back(library);
  return found;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

TEST(StartLibraries, AStartLoadsNoLibraryTheGameOpensWhenNeeded) {
  struct Case {
    const char* name;
    const char* args;
    bool fetches;  // runs a second frame, which serves the demo catalogue and fetches from it
  };
  for (const Case& c :
       {Case{"version", "--version", false},
        Case{"headless first frame", "--headless --frames 1 --data-dir data --screenshot first.png",
             false},
        Case{"headless two frames", "--headless --frames 2 --data-dir data", true}}) {
    testing::ScratchDir scratch;
    int exitCode = -1;
    const LoaderAccount account = RunAccounted(c.args, scratch.path(), &exitCode);
    EXPECT_EQ(exitCode, 0) << c.name;
    ASSERT_FALSE(account.atStart.empty()) << c.name << ": no account of the loader was read";
    EXPECT_TRUE(account.atStart.count("libSDL2-2.0.so.0")) << c.name;
    EXPECT_EQ(Joined(Among(account.atStart)), "") << c.name << ": loaded before the game ran";
    // The first frame asks for the catalogue, but neither the HTTP library nor the server's is
    // loaded before that frame is shown: a run of one frame opens neither. From the second frame
    // on they are opened, by the threads that need them.
    EXPECT_EQ(account.later.count("libcurl.so.4") == 1, c.fetches)
        << c.name << ": " << Joined(Among(account.later));
    EXPECT_EQ(account.later.count("heelwell-loopback.so") == 1, c.fetches)
        << c.name << ": " << Joined(Among(account.later));
  }
}

}  // namespace
}  // namespace heelwell::app
