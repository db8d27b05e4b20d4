/*
 * Callers queue pictures under one mutex and a single worker encodes them with it released, so
 * Write never waits for a file; wake_ signals work or stopping, done_ a drained queue.
 */
#include "backend/png_writer_thread.hpp"

#include "engine/util/log.hpp"

namespace heelwell::backend {

PngWriterThread::~PngWriterThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();  // the queue is emptied before the worker stops
}

void PngWriterThread::Write(Image image, std::filesystem::path file) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(image), std::move(file));
    // Checked under the mutex, so two first calls at once cannot both start a worker.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

bool PngWriterThread::Finish() {
  std::unique_lock lock(mutex_);
  // The worker pops a picture before encoding it, so an empty queue alone could still leave one
  // unwritten; busy_ covers that one.
  done_.wait(lock, [&] { return queue_.empty() && !busy_; });
  const bool ok = !failed_;
  failed_ = false;
  return ok;
}

void PngWriterThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left
    auto [image, file] = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string error;
    const bool ok = SavePng(image, file, &error);
    if (!ok)
      engine::Log::Error(
          engine::Str("screenshot ", file.string(), " could not be written: ", error));
    lock.lock();
    busy_ = false;
    // A later success does not erase an earlier failure.
    failed_ = failed_ || !ok;
    if (queue_.empty()) done_.notify_all();
  }
}

}  // namespace heelwell::backend
