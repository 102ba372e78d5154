// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time library loader (TFFLoader), the bound entry points (FF), the interrupt registry
// (TInterruptCB) and the text helpers for names handed to the libraries.
#include "FFLoad.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>

#include "Exceptions.h"
#include "FFLog.h"
#include "FloatingPoint.h"
#include "TextFormat.h"

// The single global table of entry points. A slot is null until Fixup binds its library, and Unfix
// sets it back to null.
TFFEntries FF;

namespace {

struct TLibraryItem {
  TLibrary Lib;
  const char* Name;
  bool SysLib;  // loaded by bare name with the system's search order
  int Version;  // major version in the soname; negative: none
  // Null for the C library, so Fixup checks no version and RuntimeVersion reports 0 for it.
  unsigned (*RuntimeVersion)();
  const char* Prerequisite;  // another library to take from the same folder first, or null
};

// Both loading and binding go in this order, so that a library's dependencies are there first.
constexpr TLibrary LoadOrder[] = {avUtil,   swResample, swScale,  avCodec,
                                  avFormat, avFilter,   avDevice, myUtil};

// Two levels of macros make the argument expand before it is stringized, so
// FF_STR(LIBPOSTPROC_VERSION_MAJOR) gives the number's text and not the macro's name.
#define FF_STR2(x) #x
#define FF_STR(x) FF_STR2(x)

const TLibraryItem& Item(TLibrary ALibrary) {
  // Items[ALibrary] takes row n as the library whose enum value is n, so rows must stay in enum
  // order. The C library row gives "libc.so.6", opened by bare name.
  static const TLibraryItem Items[LibraryCount] = {
      {avCodec, "avcodec", false, LIBAVCODEC_VERSION_MAJOR, [] { return FF.avcodec_version(); },
       nullptr},
      {avDevice, "avdevice", false, LIBAVDEVICE_VERSION_MAJOR, [] { return FF.avdevice_version(); },
       nullptr},
      {avFilter, "avfilter", false, LIBAVFILTER_VERSION_MAJOR, [] { return FF.avfilter_version(); },
       "libpostproc.so." FF_STR(LIBPOSTPROC_VERSION_MAJOR)},
      {avFormat, "avformat", false, LIBAVFORMAT_VERSION_MAJOR, [] { return FF.avformat_version(); },
       nullptr},
      {avUtil, "avutil", false, LIBAVUTIL_VERSION_MAJOR, [] { return FF.avutil_version(); },
       nullptr},
      {swScale, "swscale", false, LIBSWSCALE_VERSION_MAJOR, [] { return FF.swscale_version(); },
       nullptr},
      {swResample, "swresample", false, LIBSWRESAMPLE_VERSION_MAJOR,
       [] { return FF.swresample_version(); }, nullptr},
      {myUtil, "c", true, 6, nullptr, nullptr},
  };
  return Items[ALibrary];
}

std::string DlError() {
  const char* e = ::dlerror();
  // dlerror reports the latest dl failure and clears it; null means nothing was recorded.
  return e ? e : "unknown error";
}

void* OpenLibrary(const std::string& AName, std::string& AError) {
  // RTLD_NOW resolves every symbol at open, so an incomplete library fails here and not at its
  // first call. RTLD_GLOBAL makes its symbols visible to libraries opened after it.
  void* handle = ::dlopen(AName.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  if (!handle) AError = DlError();
  return handle;
}

// Looks a library up by its file name. Only the filter library has a prerequisite.
const char* PrerequisiteOf(const std::string& AFileName) {
  for (int l = 0; l < LibraryCount; ++l) {
    const TLibraryItem& item = Item(static_cast<TLibrary>(l));
    if (item.Prerequisite && TFFLoader::LibraryFileName(item.Lib) == AFileName)
      return item.Prerequisite;
  }
  return nullptr;
}

// Process-wide state from program start to program end.
struct TLoaderProcess {
  // Members are built in this order and destroyed in reverse, but the destructor body runs first,
  // so every library is unloaded while the interrupt registry and the floating-point scope still
  // exist.
  TFloatingPointScope FloatingPoint;
  TFFLoader Loader;
  TInterruptCB Interrupts;
  ~TLoaderProcess() { Loader.Unload(TLibraries::All()); }
};

TLoaderProcess& Process() {
  // A function-local static, built on the first call; C++ guarantees that initialisation runs once
  // even when threads race.
  static TLoaderProcess process;
  return process;
}

// Creates the process state at program start, before any component exists.
[[maybe_unused]] const TLoaderProcess& GStartUp = Process();

}  // namespace

TFFLoader& FFLoader() {
  return Process().Loader;
}
TInterruptCB& InterruptCB() {
  return Process().Interrupts;
}

TFFLoader::TFFLoader() = default;
TFFLoader::~TFFLoader() = default;

std::string TFFLoader::LibraryFileName(TLibrary ALibrary) {
  const TLibraryItem& item = Item(ALibrary);
  // For example, a library with major version N gives "libavcodec.so.N", and a negative version
  // gives "libavcodec.so" with no number.
  return item.Version >= 0 ? Format("lib%s.so.%d", item.Name, item.Version)
                           : Format("lib%s.so", item.Name);
}

std::string TFFLoader::LibraryName(TLibrary ALibrary) {
  return std::string("lib") + Item(ALibrary).Name;
}

unsigned TFFLoader::RuntimeVersion(TLibrary ALibrary) const {
  const TLibraryItem& item = Item(ALibrary);
  // Gives 0 when the library is not bound or has no version function.
  return Loaded(ALibrary) && item.RuntimeVersion ? item.RuntimeVersion() : 0;
}

void* LoadLibraryFrom(const TPathFileName& AFolder, const std::string& AFileName,
                      std::string& AError) {
  // AFolder must already end in a path delimiter, since it is joined directly; Load ensures this.
  // An empty folder, or a file missing from it, falls back to the bare name and the system's
  // search order.
  if (!AFolder.empty() && FileExists(AFolder + AFileName)) {
    // Take the library's own prerequisites from the same folder, so that its dependencies do
    // not come from the system as a second copy.
    if (const char* pre = PrerequisiteOf(AFileName); pre && FileExists(AFolder + pre)) {
      std::string ignored;
      // A prerequisite that fails to open is ignored; the main library's own open then reports any
      // real problem.
      OpenLibrary(AFolder + pre, ignored);
    }
    return OpenLibrary(AFolder + AFileName, AError);
  }
  return OpenLibrary(AFileName, AError);
}

bool TFFLoader::Load(TLibrary ALibrary) {
  TLibraryStatus& status = FStatus[ALibrary];
  const TLibraryItem& item = Item(ALibrary);
  std::string fileName = LibraryFileName(ALibrary);
  // Opening and binding are tracked apart, so a repeated Load skips whichever step is already
  // done.
  if (!status.Handle) {
    TPathFileName folder;
    // System libraries are always opened by bare name, even when a library path is set.
    if (!FLibraryPath.empty() && !item.SysLib) folder = IncludeTrailingPathDelimiter(FLibraryPath);
    std::string error;
    status.Handle = LoadLibraryFrom(folder, fileName, error);
    if (!status.Handle) {
      FLastErrMsg = Format("Load library %s error: %s", (folder + fileName).c_str(), error.c_str());
      return false;
    }
  }
  if (!status.Fixuped) {
    try {
      Fixup(ALibrary, fileName, status.Handle);
      status.Fixuped = true;
    } catch (const Exception& e) {
      // Fixup has already cleared this library's slots before it throws, so only the message is
      // kept here.
      FLastErrMsg = e.what();
    }
  }
  // A failed binding also closes the handle, so the next Load starts again from opening.
  if (!status.Fixuped) Unload(ALibrary);
  // Runs on every successful call, including a repeat on a library that is already loaded, so the
  // logger may be installed more than once.
  if (status.Fixuped) SetUpServices(ALibrary);
  return status.Fixuped;
}

void TFFLoader::Fixup(TLibrary ALibrary, const std::string& AFileName, void* AHandle) {
  auto bind = [&](auto& ASlot, const char* AName) {
    ::dlerror();
    void* address = ::dlsym(AHandle, AName);
    if (!address)
      throw Exception(
          Format("Load function %s@%s error: %s", AName, AFileName.c_str(), DlError().c_str()));
    ASlot = reinterpret_cast<std::remove_reference_t<decltype(ASlot)>>(address);
  };
  try {
#define FF_BIND(ALib, AName) \
  if (ALib == ALibrary) bind(FF.AName, #AName);
    // FF_ENTRIES expands FF_BIND once per entry point; only the entries of ALibrary are bound.
    FF_ENTRIES(FF_BIND)
#undef FF_BIND
    const TLibraryItem& item = Item(ALibrary);
    if (item.RuntimeVersion) {
      unsigned v = item.RuntimeVersion();
      // The major version sits in bits 16 and up. For example, 0x3D0364 reads as 61.3.100. The
      // check comes after binding, since it calls through the slot just bound.
      if (static_cast<int>(v >> 16) != item.Version)
        throw Exception(
            Format("Load library %s error: version %u.%u.%u found, version %d.x expected",
                   AFileName.c_str(), v >> 16, (v >> 8) & 0xFF, v & 0xFF, item.Version));
    }
  } catch (...) {
    // Any failure clears every slot of this library, so no half-bound library remains.
    Unfix(ALibrary);
    throw;
  }
  // Device registration repeats on each successful Fixup of the device library.
  if (ALibrary == avDevice) FF.avdevice_register_all();
}

void TFFLoader::Unfix(TLibrary ALibrary) {
#define FF_CLEAR(ALib, AName) \
  if (ALib == ALibrary) FF.AName = nullptr;
  FF_ENTRIES(FF_CLEAR)
#undef FF_CLEAR
}

void TFFLoader::SetUpServices(TLibrary ALibrary) {
  if (ALibrary == avUtil && FInstallLogger) GetLogger().InstallAVLogCallback();
}

bool TFFLoader::Load(TLibraries ALibraries) {
  // Libraries load in dependency order. The first failure unloads the whole requested set,
  // including members that were loaded before this call.
  for (TLibrary l : LoadOrder) {
    if (ALibraries.Contains(l) && !Load(l)) {
      Unload(ALibraries);
      return false;
    }
  }
  return true;
}

const char* MissingCoreLibraryMessage() {
  static const struct {
    TLibrary Library;
    const char* Message;
  } Needed[] = {{avCodec, "LibAVCodec not loaded."},
                {avFormat, "LibAVFormat not loaded."},
                {avUtil, "LibAVUtil not loaded."},
                {swScale, "LibSwScale not loaded."}};
  // Reports the first missing library in the listed order, or null when all four are loaded.
  for (const auto& n : Needed)
    if (!FFLoader().Loaded(n.Library)) return n.Message;
  return nullptr;
}

bool TFFLoader::Loaded(TLibrary ALibrary) const {
  // A library counts as loaded only when it is both open and bound.
  return FStatus[ALibrary].Handle && FStatus[ALibrary].Fixuped;
}

// An empty set counts as loaded.
bool TFFLoader::Loaded(TLibraries ALibraries) const {
  for (int l = 0; l < LibraryCount; ++l)
    if (ALibraries.Contains(static_cast<TLibrary>(l)) && !Loaded(static_cast<TLibrary>(l)))
      return false;
  return true;
}

void TFFLoader::Unload(TLibrary ALibrary) {
  TLibraryStatus& status = FStatus[ALibrary];
  if (status.Fixuped) {
    Unfix(ALibrary);
    status.Fixuped = false;
  }
  if (status.Handle) {
    // Opened with RTLD_NODELETE: the mapping stays, since the libraries keep threads and state.
    ::dlclose(status.Handle);
    // dlclose only lowers the reference count; the cleared handle lets a later Load open the
    // library again.
    status.Handle = nullptr;
  }
}

void TFFLoader::Unload(TLibraries ALibraries) {
  // Dependants first, so that no bound library outlives what it needs.
  for (auto it = std::rbegin(LoadOrder); it != std::rend(LoadOrder); ++it)
    if (ALibraries.Contains(*it)) Unload(*it);
}

void TInterruptCB::Add(TThreadID AThreadID, TObject* ASender, const void* ACode,
                       TInterruptProc AInterrupt) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Entries are keyed by thread, sender and code. A duplicate Add is ignored even when its
  // callback differs, so the first callback stays.
  for (const TEntry& e : FList)
    if (e.ThreadID == AThreadID && e.Sender == ASender && e.Code == ACode) return;
  FList.push_back({AThreadID, ASender, ACode, std::move(AInterrupt)});
}

void TInterruptCB::Remove(TThreadID AThreadID, TObject* ASender, const void* ACode) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Removes the first match only; without a match nothing changes.
  for (auto it = FList.begin(); it != FList.end(); ++it) {
    if (it->ThreadID == AThreadID && it->Sender == ASender && it->Code == ACode) {
      FList.erase(it);
      return;
    }
  }
}

void TInterruptCB::Clear() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FList.clear();
}

bool TInterruptCB::Interrupt(TThreadID AThreadID) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (const TEntry& e : FList)
    if (e.ThreadID == AThreadID) return e.Interrupt(e.Sender);
  return false;
}

std::vector<TInterruptCB::TEntry>& TInterruptCB::LockList() {
  // Returns with the lock held. The same thread must call UnlockList once for each LockList, or
  // every other registry call blocks.
  FLock.lock();
  return FList;
}

void TInterruptCB::UnlockList() {
  FLock.unlock();
}

int LibraryInterruptCallback(void*) {
  // A nonzero return tells FFmpeg to abandon the blocking I/O of the calling thread; the opaque
  // pointer is not used.
  return InterruptCB().Interrupt(GetCurrentThreadID()) ? 1 : 0;
}

AVIOInterruptCB LibraryInterruptCB() {
  return AVIOInterruptCB{LibraryInterruptCallback, nullptr};
}

std::string FileNameToUTF8(const TPathFileName& AName) {
  // Names are UTF-8 already; a longer one than the system takes fails to open, which is
  // better than opening a cut-off name.
  return AName;
}

namespace {
// Rejects stray continuation bytes, lead bytes from 0xF8 up, overlong forms (C0, C1 and short 3-
// and 4-byte forms), surrogates, and code points above 0x10FFFF. A terminator inside a sequence
// fails the continuation test, so reading never passes it.
bool IsValidUTF8(const unsigned char* s) {
  while (*s) {
    unsigned c = *s;
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    if (extra < 0 || (extra == 1 && c < 0xC2)) return false;
    // Masks the lead byte with 0x1F, 0x0F or 0x07. For example, "é" (C3 A9) gives 0x03, then (0x03
    // << 6) | 0x29 = 0xE9.
    unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
    ++s;
    for (int i = 0; i < extra; ++i, ++s) {
      if ((*s & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (*s & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
  }
  return true;
}
}  // namespace

std::string UTF8ToText(const char* AText) {
  // Null or invalid text gives an empty string, never a partial one.
  if (!AText || !IsValidUTF8(reinterpret_cast<const unsigned char*>(AText))) return std::string();
  return AText;
}

std::int64_t IOContextPosition(AVIOContext* AContext) {
  // Seeking by 0 from SEEK_CUR reports the current byte position without moving it, or a negative
  // error.
  return FF.avio_seek(AContext, 0, SEEK_CUR);
}
