// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide log router (TFFLogger): library log lines and component messages, filtered
// by one level, assembled into lines, repeat-folded and delivered to one handler.
#include "FFLog.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Exceptions.h"
#include "FFLoad.h"

namespace {

// State shared by every router and the library callback; lives to the very end of the process,
// because the libraries may log from their own threads while the program exits.
struct TLogState {
  std::mutex LogLock;                        // pending texts, last text, repeat count
  std::map<TThreadID, std::string> Pending;  // per thread: text not yet ended by a line feed
  // The last chunk of library text, as UTF-8 with its context prefix, kept only to fold identical
  // chunks that end a line; RepeatCount counts how many were folded since.
  std::string LastText;
  int RepeatCount = 0;
  std::atomic<int> LibraryLevel{AV_LOG_INFO};  // mirrors the last av_log_set_level
  std::recursive_mutex RouterLock;             // the current router
  TFFLogger* Current = nullptr;
  // Owns the router GetLogger creates when there is none; Current points either at it or at a
  // router made by the public constructor, which this state does not own.
  std::unique_ptr<TFFLogger> AutoCreated;
  std::mutex JobLock;
  // A multiset, so a thread registered twice stays a job thread until it is unregistered twice.
  std::multiset<TThreadID> JobThreads;
};

TLogState& State() {
  // Allocated on first use and never freed, so no static destructor can destroy it while library
  // threads still log.
  static TLogState* state = new TLogState;
  return *state;
}

bool IsJobThread(TThreadID AThreadID) {
  std::lock_guard<std::mutex> guard(State().JobLock);
  return State().JobThreads.count(AThreadID) != 0;
}

// Each byte becomes the character of the same code.
std::string Latin1ToUTF8(const char* AText, size_t ALength) {
  std::string out;
  out.reserve(ALength);
  // Example: byte 0xE9 becomes 0xC3 0xA9 (0xC0 | 0xE9 >> 6 and 0x80 | 0xE9 & 0x3F); bytes below
  // 0x80 are copied unchanged.
  for (size_t i = 0; i < ALength; ++i) {
    unsigned char c = static_cast<unsigned char>(AText[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const char* ItemName(const AVClass* AClass, void* AContext) {
  // The class's item_name function wins over its class_name; with neither the name is empty.
  if (AClass->item_name) return AClass->item_name(AContext);
  return AClass->class_name ? AClass->class_name : "";
}

// "[parent @ 0x..] [name @ 0x..]" of a library context, as one raw byte string.
std::string ContextPrefix(void* AContext) {
  // A library context begins with a pointer to its AVClass; a context whose class pointer is null
  // gets no prefix at all.
  const AVClass* avc = *static_cast<AVClass**>(AContext);
  if (!avc) return std::string();
  char buf[2048] = {0};
  size_t used = 0;
  if (avc->parent_log_context_offset) {
    // The parent offset is a byte offset inside the context where a pointer to the parent context
    // is stored; that parent in turn starts with its own AVClass pointer.
    AVClass** parent = *reinterpret_cast<AVClass***>(static_cast<char*>(AContext) +
                                                     avc->parent_log_context_offset);
    if (parent && *parent) {
      int n = std::snprintf(buf, sizeof buf, "[%s @ %p] ", ItemName(*parent, parent),
                            static_cast<void*>(parent));
      // snprintf returns the length it wanted, so it is clamped: with n of 3000, used becomes 2047
      // and the second snprintf only has room for the terminator.
      used = n > 0 ? std::min(static_cast<size_t>(n), sizeof buf - 1) : 0;
    }
  }
  std::snprintf(buf + used, sizeof buf - used, "[%s @ %p]", ItemName(avc, AContext), AContext);
  return buf;
}

// The level a library line is delivered at: its own, except that an encoder's information (what
// it was set up with and the statistics it writes when it closes, dozens of lines for libx264)
// is a detail, delivered at the verbose level.
TLogLevel LibraryLineLevel(void* AContext, int ALevel) {
  const TLogLevel level = LibraryToLogLevel(ALevel);
  const AVClass* avc = AContext ? *static_cast<AVClass**>(AContext) : nullptr;
  // Example: AV_LOG_INFO (32) maps to llInfo, and only at llInfo does the category matter, so
  // warnings and errors from an encoder keep their level.
  if (level != llInfo || !avc) return level;
  // A per-object get_category wins over the class's fixed category.
  const AVClassCategory category = avc->get_category ? avc->get_category(AContext) : avc->category;
  return category == AV_CLASS_CATEGORY_ENCODER ? llVerbose : level;
}

// The calling thread's last error line of the libraries, "name: text".
thread_local std::string tLastLibraryError;

std::string FormatLibraryMessage(const char* AFormat, va_list AArgs);

void RememberLibraryError(void* AContext, std::string AText) {
  // Trailing line feeds, carriage returns and spaces are dropped; a message that is empty after
  // this leaves the previous error in place.
  while (!AText.empty() && (AText.back() == '\n' || AText.back() == '\r' || AText.back() == ' '))
    AText.pop_back();
  if (AText.empty()) return;
  const AVClass* avc = AContext ? *static_cast<AVClass**>(AContext) : nullptr;
  const std::string text = Latin1ToUTF8(AText.data(), AText.size());
  tLastLibraryError = avc ? std::string(ItemName(avc, AContext)) + ": " + text : text;
}

std::string FormatLibraryMessage(const char* AFormat, va_list AArgs) {
  if (std::strcmp(AFormat, "%s") == 0) {
    va_list copy;
    va_copy(copy, AArgs);
    const char* arg = va_arg(copy, const char*);
    va_end(copy);
    // A "%s" call with a null or empty argument yields an empty text without reaching vsnprintf.
    if (!arg || !*arg) return std::string();
  }
  char line[2048] = {0};
  va_list copy;
  va_copy(copy, AArgs);
  // Formats from a copy, because vsnprintf consumes the va_list and a second pass may need the
  // original.
  int n = std::vsnprintf(line, sizeof line, AFormat, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof line) return std::string(line, static_cast<size_t>(n));
  // Example: n of 3000 does not fit the 2048-byte buffer, so a 3001-byte buffer is filled from the
  // original arguments.
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), AFormat, AArgs);
  return std::string(big.data(), static_cast<size_t>(n));
}

}  // namespace

int LogLevelToLibrary(TLogLevel ALevel) {
  // Example: llQuiet (0) gives -8, llInfo (5) gives 32, llDebug (7) gives 48.
  return (static_cast<int>(ALevel) - 1) * 8;
}

TLogLevel LibraryToLogLevel(int ALevel) {
  // Example: -8 gives 0 (llQuiet), 24 gives 4 (llWarning), 56 gives 8 and is clamped to 7
  // (llDebug).
  int l = ALevel / 8 + 1;  // C++ division truncates toward zero
  return static_cast<TLogLevel>(std::clamp(l, 0, 7));
}

void RegisterJobThread(TThreadID AThreadID) {
  std::lock_guard<std::mutex> guard(State().JobLock);
  State().JobThreads.insert(AThreadID);
}

void UnregisterJobThread(TThreadID AThreadID) {
  std::lock_guard<std::mutex> guard(State().JobLock);
  auto it = State().JobThreads.find(AThreadID);
  // Removes one registration only, matching one RegisterJobThread call; an unknown thread is
  // ignored.
  if (it != State().JobThreads.end()) State().JobThreads.erase(it);
}

TFFLogger& GetLogger() {
  std::lock_guard<std::recursive_mutex> guard(State().RouterLock);
  if (!State().Current) {
    // The auto-created router takes its level from the library level last set, not from llInfo.
    State().AutoCreated.reset(new TFFLogger(TFFLogger::TAutoCreated{}));
    State().Current = State().AutoCreated.get();
  }
  return *State().Current;
}

TFFLogger::TFFLogger(TAutoCreated) : FAutoCreated(true) {
  FLogLevel = LibraryToLogLevel(State().LibraryLevel);
}

TFFLogger::TFFLogger(TObject* AOwner) : TFFBaseComponent(AOwner) {
  std::lock_guard<std::recursive_mutex> guard(State().RouterLock);
  // Only a router made by this constructor blocks another one; an auto-created router is replaced.
  if (State().Current && !State().Current->FAutoCreated)
    throw Exception("Allow creating only one instance of TFFLogger.");
  // Current is cleared before the auto-created router is destroyed, so it never points at a freed
  // router.
  State().Current = nullptr;
  State().AutoCreated.reset();
  FLogLevel = LibraryToLogLevel(State().LibraryLevel);
  State().Current = this;
}

TFFLogger::~TFFLogger() {
  std::lock_guard<std::recursive_mutex> guard(State().RouterLock);
  // Only the current router detaches itself; the next GetLogger then creates an auto-created one.
  if (State().Current == this) State().Current = nullptr;
}

void TFFLogger::InstallAVLogCallback() {
  assert(FF.av_log_set_callback && FF.av_log_set_level);
  FF.av_log_set_callback(LibraryLogCallback);
  State().LibraryLevel = LogLevelToLibrary(FLogLevel);
  FF.av_log_set_level(State().LibraryLevel);
}

void TFFLogger::SetLogLevel(TLogLevel AValue) {
  if (AValue == FLogLevel) return;
  FLogLevel = AValue;
  // While avutil is not bound only the router's level changes; the libraries get it when
  // InstallAVLogCallback runs.
  if (FF.av_log_set_level) {
    State().LibraryLevel = LogLevelToLibrary(FLogLevel);
    FF.av_log_set_level(State().LibraryLevel);
  }
}

void TFFLogger::OptLogLevel(const std::string& AValue) {
  static const struct {
    const char* Name;
    int Level;
  } Names[] = {{"quiet", -8},   {"panic", 0}, {"fatal", 8},    {"error", 16},
               {"warning", 24}, {"info", 32}, {"verbose", 40}, {"debug", 48}};
  for (const auto& n : Names) {
    if (strcasecmp(AValue.c_str(), n.Name) == 0) {
      // Names go through library levels: "warning" is 24, giving llWarning, and "quiet" is -8,
      // giving llQuiet.
      SetLogLevel(LibraryToLogLevel(n.Level));
      return;
    }
  }
  const char* text = AValue.c_str();
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(text, &end, 10);
  // Rejects an empty text, trailing characters ("32x"), overflow, values outside int and leading
  // whitespace (" 32"), which strtol itself would skip.
  bool ok = end != text && *end == '\0' && errno == 0 && number >= INT32_MIN &&
            number <= INT32_MAX && !std::isspace(static_cast<unsigned char>(text[0]));
  if (!ok) throw EConvertError(Format("'%s' is not a valid integer value", text));
  SetLogLevel(LibraryToLogLevel(static_cast<int>(number)));
}

bool TFFLogger::Passes(TLogLevel ALogLevel) const {
  // llVerbose passes at every level but llQuiet, so with llError a verbose message is delivered
  // while an llInfo one is not.
  return ALogLevel <= FLogLevel || (ALogLevel == llVerbose && FLogLevel != llQuiet);
}

void TFFLogger::Log(TObject* Sender, TLogLevel ALogLevel, const std::string& ALogMsg) {
  if (!FOnLog || !Passes(ALogLevel)) return;
  Deliver(TLogInfo{Sender, GetCurrentThreadID(), ALogLevel, ALogMsg}, true);
}

void TFFLogger::Deliver(const TLogInfo& AInfo, bool ABlocking) {
  if (!FTriggerEventInMainThread || IsMainThread()) {
    FOnLog(AInfo.Sender, AInfo.ThreadID, AInfo.LogLevel, AInfo.LogMsg);
  } else if (ABlocking) {
    // The lambda captures AInfo by reference, which holds only while the call waits for the main
    // thread to run it.
    CallInMainThread([&] { FOnLog(AInfo.Sender, AInfo.ThreadID, AInfo.LogLevel, AInfo.LogMsg); });
  } else {
    // The router that is current when the call runs delivers it.
    PostToMainThread([AInfo] {
      TFFLogger& logger = GetLogger();
      if (logger.FOnLog) logger.FOnLog(&logger, AInfo.ThreadID, AInfo.LogLevel, AInfo.LogMsg);
    });
  }
}

void TFFLogger::DeliverLibraryLine(TThreadID AThreadID, TLogLevel ALogLevel,
                                   const std::string& ALine) {
  if (!FOnLog) return;
  bool blocking = IsMainThread() || IsJobThread(GetCurrentThreadID());
  Deliver(TLogInfo{this, AThreadID, ALogLevel, ALine}, blocking);
}

void LibraryLogCallback(void* AContext, int ALevel, const char* AFormat, va_list AArgs) {
  TLogState& state = State();
  // Error lines are remembered before the level filter, from their own va_list copy, so
  // LastLibraryError works at any router level.
  if (ALevel <= AV_LOG_ERROR && AFormat) {
    va_list copy;
    va_copy(copy, AArgs);
    RememberLibraryError(AContext, FormatLibraryMessage(AFormat, copy));
    va_end(copy);
  }
  if (ALevel > state.LibraryLevel) return;
  TThreadID thread = GetCurrentThreadID();
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> guard(state.LogLock);
    std::string& pending = state.Pending[thread];
    std::string raw;
    // The context prefix goes only at the start of a line, when nothing is pending for this
    // thread.
    if (AContext && pending.empty()) raw = ContextPrefix(AContext);
    raw += FormatLibraryMessage(AFormat ? AFormat : "", AArgs);
    std::string text = Latin1ToUTF8(raw.data(), raw.size());
    // Only a chunk that ends a line and equals the previous chunk, prefix included, is folded; the
    // summary line appears when a different chunk arrives and more than one was folded.
    if (!text.empty() && text.back() == '\n' && text == state.LastText) {
      ++state.RepeatCount;
      return;
    }
    if (state.RepeatCount > 1)
      lines.push_back(Format("    Last message repeated %d times", state.RepeatCount));
    state.RepeatCount = 0;
    state.LastText = text;
    pending += text;
    // Complete lines leave the pending text; anything after the last line feed waits for this
    // thread's next call.
    for (size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
      lines.push_back(pending.substr(0, lf));
      pending.erase(0, lf + 1);
    }
  }
  if (lines.empty()) return;
  // Delivery happens after the log lock is released, at the level of the call that ended the
  // lines.
  TFFLogger& logger = GetLogger();
  const TLogLevel level = LibraryLineLevel(AContext, ALevel);
  for (const std::string& line : lines) logger.DeliverLibraryLine(thread, level, line);
}

std::string LastLibraryError() {
  return tLastLibraryError;
}

void ClearLastLibraryError() {
  tLastLibraryError.clear();
}
