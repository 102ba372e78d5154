// SPDX-License-Identifier: GPL-3.0-or-later
// Landlock rules and the seccomp filter of a worker.
#include "Sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Landlock's rights by the ABI that brought them (1: Linux 5.13; 2: 5.19; 3: 6.2; 4: 6.7; 5: 6.10;
// 6: 6.12; ABI 7, Linux 6.15, adds only the audit log's switches).
constexpr std::uint64_t cExecute = 1ULL << 0;
constexpr std::uint64_t cWriteFile = 1ULL << 1;
constexpr std::uint64_t cReadFile = 1ULL << 2;
constexpr std::uint64_t cReadDir = 1ULL << 3;
constexpr std::uint64_t cRemoveDir = 1ULL << 4;
constexpr std::uint64_t cRemoveFile = 1ULL << 5;
constexpr std::uint64_t cMakeChar = 1ULL << 6;
constexpr std::uint64_t cMakeDir = 1ULL << 7;
constexpr std::uint64_t cMakeReg = 1ULL << 8;
constexpr std::uint64_t cMakeSock = 1ULL << 9;
constexpr std::uint64_t cMakeFifo = 1ULL << 10;
constexpr std::uint64_t cMakeBlock = 1ULL << 11;
constexpr std::uint64_t cMakeSym = 1ULL << 12;
constexpr std::uint64_t cRefer = 1ULL << 13;     // ABI 2
constexpr std::uint64_t cTruncate = 1ULL << 14;  // ABI 3
constexpr std::uint64_t cIoctlDev = 1ULL << 15;  // ABI 5: device control calls
constexpr std::uint64_t cAbi1 = cExecute | cWriteFile | cReadFile | cReadDir | cRemoveDir |
                                cRemoveFile | cMakeChar | cMakeDir | cMakeReg | cMakeSock |
                                cMakeFifo | cMakeBlock | cMakeSym;
// The rights that apply to a file (the others only to folders).
constexpr std::uint64_t cFileRights = cExecute | cWriteFile | cReadFile | cTruncate | cIoctlDev;
constexpr std::uint64_t cNetBindTcp = 1ULL << 0;         // ABI 4
constexpr std::uint64_t cNetConnectTcp = 1ULL << 1;      // ABI 4
constexpr std::uint64_t cScopeAbstractUnix = 1ULL << 0;  // ABI 6
constexpr std::uint64_t cScopeSignal = 1ULL << 1;        // ABI 6

// The ruleset's attributes as the newest ABI has them; an older kernel is given the part it knows.
struct TRulesetAttributes {
  std::uint64_t HandledFs = 0;
  std::uint64_t HandledNet = 0;  // ABI 4
  std::uint64_t Scoped = 0;      // ABI 6
};
struct TPathBeneath {
  std::uint64_t Allowed;
  std::int32_t Parent;
} __attribute__((packed));

int LandlockABI() {
  const long abi =
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi < 0 ? 0 : static_cast<int>(abi);
}

class TFile {
 public:
  explicit TFile(int AFile) : FFile(AFile) {}
  ~TFile() {
    if (FFile >= 0) ::close(FFile);
  }
  int get() const { return FFile; }

 private:
  int FFile;
};

// Allows ARights on the path (a file gets only the file rights among them); a path that does not
// exist is passed over. False with errno when the kernel refuses the rule.
bool AllowPath(int ARuleset, const TPathFileName& APath, std::uint64_t ARights,
               std::uint64_t AHandled) {
  TFile file(::open(APath.c_str(), O_PATH | O_CLOEXEC));
  if (file.get() < 0) return true;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return true;
  std::uint64_t rights = ARights & AHandled;
  if (!S_ISDIR(st.st_mode)) rights &= cFileRights;
  if (rights == 0) return true;
  const TPathBeneath rule{rights, file.get()};
  return ::syscall(SYS_landlock_add_rule, ARuleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

std::string ErrorText(const char* AWhat) {
  return std::string(AWhat) + ": " + std::strerror(errno);
}

// Landlock: the ABI used, or 0 with the reason in AProblem.
int ApplyLandlock(const TSandboxRules& ARules, std::string& AProblem) {
  const int abi = LandlockABI();
  if (abi == 0) {
    AProblem = "Landlock is not available";
    return 0;
  }
  TRulesetAttributes attributes;
  attributes.HandledFs = cAbi1;
  if (abi >= 2) attributes.HandledFs |= cRefer;
  if (abi >= 3) attributes.HandledFs |= cTruncate;
  // Control calls on a device only where writing is allowed (a device the user named as output).
  if (abi >= 5) attributes.HandledFs |= cIoctlDev;
  std::size_t size = sizeof(std::uint64_t);
  if (abi >= 4) {
    // No rule allows a TCP port: no bind, no connect.
    attributes.HandledNet = cNetBindTcp | cNetConnectTcp;
    size = 2 * sizeof(std::uint64_t);
  }
  if (abi >= 6) {
    // No signals to processes outside the sandbox, no abstract sockets outside it.
    attributes.Scoped = cScopeAbstractUnix | cScopeSignal;
    size = sizeof attributes;
  }
  TFile ruleset(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0)));
  if (ruleset.get() < 0) {
    AProblem = ErrorText("Landlock refused the ruleset");
    return 0;
  }
  const std::uint64_t read = cReadFile | cReadDir;
  // Writing places files, and the folders of a kept folder tree, below the allowed folder.
  const std::uint64_t write =
      read | cWriteFile | cTruncate | cMakeReg | cMakeDir | cRemoveFile | cRefer | cIoctlDev;
  const auto allow = [&](const TPathFileName& APath, std::uint64_t ARights) {
    if (AllowPath(ruleset.get(), APath, ARights, attributes.HandledFs)) return true;
    AProblem = ErrorText(("Landlock refused the rule for " + APath).c_str());
    return false;
  };
  bool allowed = !ARules.ReadEverything || allow("/", read);
  for (const TPathFileName& path : ARules.Read) allowed = allowed && allow(path, read);
  for (const TPathFileName& path : ARules.Write) allowed = allowed && allow(path, write);
  allowed = allowed && allow("/dev/null", cReadFile | cWriteFile | cTruncate);
  if (!allowed) return 0;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
    AProblem = ErrorText("Landlock could not be applied");
    return 0;
  }
  return abi;
}

// seccomp: no new processes (a clone without CLONE_THREAD, fork, exec), no tracing, no sockets.
bool ApplySeccomp(std::string& AProblem) {
  scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
  if (filter == nullptr) {
    AProblem = "seccomp is not available";
    return false;
  }
  const std::uint32_t refused = SCMP_ACT_ERRNO(EPERM);
  int result = ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
  for (const int call : {SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(execve), SCMP_SYS(execveat),
                         SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
                         SCMP_SYS(socket), SCMP_SYS(socketpair)})
    if (result == 0) result = ::seccomp_rule_add(filter, refused, call, 0);
  // A thread is a clone with CLONE_THREAD; anything else would be a new process.
  if (result == 0)
    result = ::seccomp_rule_add(filter, refused, SCMP_SYS(clone), 1,
                                SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
  // clone3 passes its flags in memory, out of the filter's sight: "not implemented" makes the C
  // library fall back to clone.
  if (result == 0) result = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
  if (result == 0) result = ::seccomp_load(filter);
  ::seccomp_release(filter);
  if (result != 0) {
    AProblem = std::string("seccomp could not be applied: ") + std::strerror(-result);
    return false;
  }
  return true;
}

}  // namespace

std::vector<TPathFileName> SystemReadPaths(const TPathFileName& ALibraryPath) {
  std::vector<TPathFileName> paths{"/usr",      "/lib",      "/lib64",       "/etc",
                                   "/proc",     "/sys",      "/dev/urandom", "/dev/random",
                                   "/dev/zero", ALibraryPath};
  // Fonts of the user and the font cache.
  if (const char* home = std::getenv("HOME")) {
    const std::string folder = IncludeTrailingPathDelimiter(home);
    for (const char* below : {".fonts", ".local/share/fonts", ".cache/fontconfig"})
      paths.push_back(folder + below);
  }
  return paths;
}

TSandboxReport ApplySandbox(const TSandboxRules& ARules) {
  TSandboxReport report;
  std::string landlockProblem, seccompProblem;
  report.LandlockABI = ApplyLandlock(ARules, landlockProblem);
  report.Seccomp = ApplySeccomp(seccompProblem);
  for (const std::string* problem : {&landlockProblem, &seccompProblem})
    if (!problem->empty()) report.Problem += (report.Problem.empty() ? "" : "; ") + *problem;
  return report;
}
