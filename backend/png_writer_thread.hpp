#pragma once
// Writes PNG files on a worker thread, in the order they were handed over, so that the game does
// not wait for the encoding. The pictures are taken on the caller's thread, so what a file holds
// does not depend on when it is written. Finish waits for everything handed over, and so does the
// destructor: no picture is lost at exit.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "backend/images/image.hpp"

namespace heelwell::backend {

class PngWriterThread {
 public:
  PngWriterThread() = default;
  PngWriterThread(const PngWriterThread&) = delete;
  PngWriterThread& operator=(const PngWriterThread&) = delete;
  ~PngWriterThread();

  void Write(Image image, std::filesystem::path file);
  // Waits until every picture handed over is written; false when any since the last Finish
  // could not be (each is logged).
  bool Finish();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::pair<Image, std::filesystem::path>> queue_;
  bool busy_ = false, stopping_ = false, failed_ = false;
  std::thread worker_;  // started with the first picture
};

}  // namespace heelwell::backend
