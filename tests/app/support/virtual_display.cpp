/*
 * Runs Xvfb and the game as child processes and works the game's window with xdotool, one shell
 * command for each action. WaitForWindow must succeed before the size, click, resize and key
 * calls, because it finds the window id they pass on. The display has to outlive the game shown on
 * it. WindowGame sets its pid to -1 once it has reaped the game, so its destructor cannot signal a
 * number the system has since given to another process.
 */
#include "support/virtual_display.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/scratch_dir.hpp"

namespace heelwell::testing {

namespace fs = std::filesystem;

VirtualDisplay::VirtualDisplay(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Xvfb picks a free display and writes its number to the pipe once it takes clients.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent's copy of the write end must go, or the read below would wait forever if Xvfb ended
  // without writing a number; now it meets the end of the pipe and the name stays empty.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

WindowGame::WindowGame(const VirtualDisplay& display, const std::string& args,
                       const fs::path& workingDir)
    : display_(display.name()), output_(workingDir / "window-game-output.txt") {
  // Under AddressSanitizer the window's game is not checked for leaks: SDL loads the system's X
  // and session-bus libraries itself and unloads them before the check, which then finds their
  // memory without a name to tell it from ours. The headless games check ours.
  const std::string command =
      "cd \"" + workingDir.string() + "\" && DISPLAY=" + display_ +
      " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0"
      " exec \"" +
      HEELWELL_BINARY + "\" " + args + " >\"" + output_.string() + "\" 2>&1";
  // The command's exec puts the game in the shell's place, so pid_ is the game's own and signals
  // and exit status pass directly.
  pid_ = fork();
  if (pid_ == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

WindowGame::~WindowGame() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string WindowGame::Tool(const std::string& args) const {
  const std::string command = "DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null";
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

bool WindowGame::WaitForWindow() {
  for (int i = 0; i < 300 && pid_ > 0; ++i) {
    std::istringstream ids(Tool("search --onlyvisible --name '^Heelwell$'"));
    // Fails while xdotool prints nothing; of several ids the first is taken.
    if (ids >> window_) {
      Wait(1.0);  // its first frames
      return true;
    }
    // A game that has already ended will show no window, so the wait stops early.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    Wait(0.1);
  }
  return false;
}

std::pair<int, int> WindowGame::WindowSize() const {
  std::istringstream in(Tool("getwindowgeometry --shell " + window_));
  int width = 0, height = 0;
  std::string line;
  while (std::getline(in, line)) {
    // The number starts after the six characters of the key: "WIDTH=540" gives 540. Without an
    // answer from xdotool both sizes stay 0.
    if (line.starts_with("WIDTH=")) width = std::atoi(line.c_str() + 6);
    if (line.starts_with("HEIGHT=")) height = std::atoi(line.c_str() + 7);
  }
  return {width, height};
}

void WindowGame::Click(int x, int y, double settle) {
  Wait(settle);
  Tool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) +
       " click 1");
  Wait(settle);
}

void WindowGame::Resize(int width, int height) {
  Tool("windowsize " + window_ + " " + std::to_string(width) + " " + std::to_string(height));
  Wait(0.5);
}

void WindowGame::Key(const std::string& name) {
  Tool("windowactivate --sync " + window_);
  Tool("key --window " + window_ + " " + name);
  Wait(1.0);
}

void WindowGame::Wait(double seconds) const {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int WindowGame::Close() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  // 600 looks 0.05 s apart give the game about 30 s; after that pid_ is kept, so the destructor
  // still kills it.
  for (int i = 0; i < 600; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    Wait(0.05);
  }
  return -1;
}

std::string WindowGame::output() const {
  return ReadWholeFile(output_);
}

}  // namespace heelwell::testing
