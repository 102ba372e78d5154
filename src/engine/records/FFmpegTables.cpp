// SPDX-License-Identifier: GPL-3.0-or-later
// The codec lists of a job and their process-wide lock.
#include "records/FFmpegTables.h"

#include <algorithm>
#include <exception>

std::mutex& CodecListLock() {
  static std::mutex lock;
  return lock;
}

void TCodecList::Insert(const void* ASt, std::function<void()> AClose) {
  std::lock_guard lock(CodecListLock());
  FItems.push_front({ASt, std::move(AClose)});
}

void TCodecList::Remove(const void* ASt) {
  std::lock_guard lock(CodecListLock());
  const auto item = std::find_if(FItems.begin(), FItems.end(),
                                 [ASt](const TCodecItem& i) { return i.st == ASt; });
  if (item != FItems.end()) FItems.erase(item);
}

void TCodecList::CloseAll() {
  std::list<TCodecItem> items;
  {
    std::lock_guard lock(CodecListLock());
    items.swap(FItems);
  }
  // Closed without the lock: a closing codec may log, and a job thread's log line waits for the
  // main thread, which may itself be waiting for the lock in a job of its own.
  std::exception_ptr failure;
  for (TCodecItem& item : items) {
    try {
      if (item.Close) item.Close();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

bool TCodecList::Empty() const {
  std::lock_guard lock(CodecListLock());
  return FItems.empty();
}

int TCodecList::Count() const {
  std::lock_guard lock(CodecListLock());
  return static_cast<int>(FItems.size());
}
