// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli watch --preset PRESET -o OUTPUT_FOLDER FOLDER...": converts the media files that
// are in the folders or appear there, each once its size and time of change have stayed the same
// for the settle time (a file being copied in is not taken early), in batches of the files that
// settled together, until a stop signal comes. The journal tells which files were done already,
// also by an earlier run; the outputs and their temporaries are never taken as inputs.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "AddedFiles.h"
#include "CliBatch.h"
#include "CliJournal.h"
#include "CliLibraries.h"
#include "CliUsage.h"
#include "Commands.h"
#include "PresetBatch.h"
#include "PresetConvertArgs.h"
#include "StopSignals.h"

namespace {

struct TWatchArgs {
  TPresetConvertArgs Convert;  // the inputs are the watched folders
  double Settle = 3;           // seconds a file's size stays the same before it is taken
};

// The options of convert --preset that watch takes as they are.
constexpr const char* cSharedOptions[] = {"--preset",    "-o",        "--if-exists",
                                          "--overwrite", "--journal", "--stopped",
                                          "--progress",  "--jobs",    "--no-sandbox"};

const TCliOption<TPresetConvertArgs>& ConvertOption(const char* AName) {
  for (const TCliOption<TPresetConvertArgs>& o : PresetConvertOptions())
    if (std::string_view(o.Name) == AName) return o;
  throw std::logic_error(std::string("No option ") + AName);
}

template <std::size_t I>
std::string Forward(TWatchArgs& AArgs, const std::string& AValue) {
  return ConvertOption(cSharedOptions[I]).Apply(AArgs.Convert, AValue);
}

std::string ChooseSettle(TWatchArgs& AArgs, const std::string& AValue) {
  double seconds = 0;
  const char* const end = AValue.data() + AValue.size();
  const auto [stop, error] = std::from_chars(AValue.data(), end, seconds);
  if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds < 0 ||
      seconds > 86400)
    return "Invalid value of --settle: " + AValue + " (seconds, from 0 to 86400)";
  AArgs.Settle = seconds;
  return "";
}

template <std::size_t... I>
std::vector<TCliOption<TWatchArgs>> OptionsOf(std::index_sequence<I...>) {
  return {{cSharedOptions[I], ConvertOption(cSharedOptions[I]).Value,
           ConvertOption(cSharedOptions[I]).Help, Forward<I>}...,
          {"--settle", "SECONDS",
           "take a file once its size has not changed for\nSECONDS (3 by default)", ChooseSettle}};
}

std::span<const TCliOption<TWatchArgs>> WatchOptions() {
  static const std::vector<TCliOption<TWatchArgs>> options =
      OptionsOf(std::make_index_sequence<std::size(cSharedOptions)>());
  return options;
}

std::string WatchHelp() {
  return "Usage: vorandel-cli watch --preset PRESET [OPTION]... -o OUTPUT_FOLDER FOLDER...\n"
         "Converts the media files in the folders and those that appear in them later,\n"
         "each once its size has stayed the same for the settle time, until stopped\n"
         "(SIGINT or SIGTERM: a conversion in progress ends \"Abort\"). With --journal, a\n"
         "file the journal shows done whose output is still there is not converted again,\n"
         "also after a restart. The outputs are never taken as inputs, also when the\n"
         "output folder is a watched one. Each file's status is printed as convert prints\n"
         "it.\n"
         "\n"
         "Options:\n" +
         CliOptionsHelp(WatchOptions()) +
         "\n"
         "Below: the presets, the journal's lines and the progress's formats are those\n"
         "of convert, which 'vorandel-cli convert --help' lists.\n"
         "\n"
         "Exit status: 130 or 143 stopped by SIGINT or SIGTERM (its usual end), 1 a\n"
         "folder cannot be watched or the FFmpeg libraries are missing, 2 the command\n"
         "line was not understood.\n";
}

std::string TakeFolder(TWatchArgs& AArgs, const std::string& AName) {
  AArgs.Convert.Inputs.push_back(AName);
  return "";
}

TCliParse ParseWatchArgs(const TCommandArgs& AArgs, TWatchArgs& AResult, std::string& AError) {
  const TCliParse parse = ParseCliArguments(AArgs, WatchOptions(), TakeFolder, AResult, AError);
  if (parse != cpArguments) return parse;
  if (!AResult.Convert.Preset)
    AError = "The preset is missing (--preset PRESET)";
  else if (AResult.Convert.OutputFolder.empty())
    AError = "The output folder is missing (-o OUTPUT_FOLDER)";
  else if (AResult.Convert.Inputs.empty())
    AError = "At least one folder to watch must be given";
  return AError.empty() ? cpArguments : cpError;
}

using TClock = std::chrono::steady_clock;

// A file seen in a watched folder, not taken yet: what it was when last looked at.
struct TSettling {
  std::int64_t Size = -1;
  std::int64_t Changed = 0;  // the time of its last change, nanoseconds
  TClock::time_point Since;  // since when both have stayed the same
};

// The files of the watched folders and when each has settled.
class TWatchedFiles {
 public:
  explicit TWatchedFiles(double ASettle)
      : FSettle(
            std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(ASettle))) {}

  // A file of a folder that appeared or changed: a media file by its name, no hidden file (the
  // temporaries of outputs are hidden).
  void Consider(const std::string& APath) {
    const std::string name = std::filesystem::path(APath).filename();
    if (name.empty() || name[0] == '.' || !IsMediaFileName(APath) || FTaken.contains(APath)) return;
    FSettling.try_emplace(APath);
  }
  // The files whose size and time of change stayed the same for the settle time, in name order;
  // they are taken (never offered again in this run).
  std::vector<std::string> Settled() {
    const TClock::time_point now = TClock::now();
    std::vector<std::string> settled;
    for (auto it = FSettling.begin(); it != FSettling.end();) {
      struct stat st {};
      if (::stat(it->first.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        it = FSettling.erase(it);
        continue;
      }
      const std::int64_t changed =
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      TSettling& file = it->second;
      if (file.Size != st.st_size || file.Changed != changed) {
        file = {st.st_size, changed, now};
      } else if (now - file.Since >= FSettle) {
        settled.push_back(it->first);
        FTaken.insert(it->first);
        it = FSettling.erase(it);
        continue;
      }
      ++it;
    }
    return settled;
  }
  // A file that is never an input: an output.
  void Exclude(const std::string& APath) {
    FTaken.insert(APath);
    FSettling.erase(APath);
  }

 private:
  TClock::duration FSettle;
  std::map<std::string, TSettling> FSettling;
  std::set<std::string> FTaken;
};

// The regular files directly in the folder.
std::vector<std::string> FilesIn(const std::string& AFolder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder, error))
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  return files;
}

// The inotify watch of the folders.
class TFolderEvents {
 public:
  ~TFolderEvents() {
    if (FFile >= 0) ::close(FFile);
  }
  // False with the reason in AError when a folder cannot be watched.
  bool Open(const std::vector<std::string>& AFolders, std::string& AError) {
    FFile = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFile < 0) {
      AError = std::string("inotify: ") + std::strerror(errno);
      return false;
    }
    for (const std::string& folder : AFolders) {
      const int watch =
          ::inotify_add_watch(FFile, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
      if (watch < 0) {
        AError = folder + ": cannot be watched: " + std::strerror(errno);
        return false;
      }
      FFolders[watch] = folder;
    }
    return true;
  }
  // Waits up to AMilliseconds for events or a stop signal; the files the events name.
  std::vector<std::string> Wait(int AMilliseconds) {
    pollfd files[2] = {{FFile, POLLIN, 0}, {StopSignalFile(), POLLIN, 0}};
    std::vector<std::string> named;
    if (::poll(files, StopSignalFile() >= 0 ? 2 : 1, AMilliseconds) <= 0 ||
        !(files[0].revents & POLLIN))
      return named;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(FFile, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && FFolders.contains(event->wd))
          named.push_back((std::filesystem::path(FFolders[event->wd]) / event->name).string());
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return named;
  }

 private:
  int FFile = -1;
  std::map<int, std::string> FFolders;
};

}  // namespace

int RunWatchCommand(const TCommandArgs& AArgs) {
  std::string error;
  TWatchArgs watch;
  switch (ParseWatchArgs(AArgs, watch, error)) {
    case cpHelp:
      return PrintHelp(WatchHelp());
    case cpError:
      return UsageError(error, "watch");
    case cpArguments:
      break;
  }
  TPresetConvertArgs& args = watch.Convert;
  // What the journal shows done (and its output there) is passed over.
  args.Resume = true;
  std::vector<std::string> folders;
  for (const std::string& folder : args.Inputs) {
    if (!DirectoryExists(folder)) {
      CliError() << PrintableName(folder) << ": is no folder\n";
      return ExitFailure;
    }
    folders.push_back(std::filesystem::absolute(folder).lexically_normal().string());
  }
  if (!DirectoryExists(args.OutputFolder)) {
    CliError() << "The output folder \"" << args.OutputFolder
               << "\" does not exist or has been deleted!\n";
    return ExitFailure;
  }
  std::optional<TCliJournal> journal;
  if (!args.Journal.empty() && !journal.emplace().Open(args.Journal, error)) {
    CliError() << PrintableText(error) << "\n";
    return ExitFailure;
  }
  TFolderEvents events;
  if (!events.Open(folders, error)) {
    CliError() << PrintableText(error) << "\n";
    return ExitFailure;
  }
  // One fork server for every batch of the watch.
  TWorkerZygote zygote;
  StartForkServer(zygote);
  TFFEncoder encoder;
  TFFDecoder probe(nullptr);
  if (!LoadProgramLibraries(probe) || !LoadProgramLibraries(encoder)) return ExitFailure;

  TWatchedFiles files(watch.Settle);
  const auto consider = [&](const std::string& APath) {
    if (journal && (journal->NamesOutput(APath) || SameFileOnDisk(APath, journal->Name()))) {
      files.Exclude(APath);
      return;
    }
    // Done by an earlier run, its output still there: nothing to do, nothing to say.
    if (const TJournalRecord* last = journal ? journal->LastOf(APath) : nullptr;
        last && !ResumePlanOf(*last).DoneEarlier.empty()) {
      files.Exclude(APath);
      return;
    }
    files.Consider(APath);
  };
  // The files there before the watch began come first.
  for (const std::string& folder : folders)
    for (const std::string& file : FilesIn(folder)) consider(file);
  bool allDone = true;
  const std::map<std::string, std::string> noSubFolders;
  while (!StopSignal()) {
    for (const std::string& file : events.Wait(200)) consider(file);
    args.Inputs = files.Settled();
    if (args.Inputs.empty()) continue;
    std::vector<TPathFileName> outputs;
    allDone = ConvertPresetBatch(args, encoder, probe, journal ? &*journal : nullptr, noSubFolders,
                                 &outputs, zygote) &&
              allDone;
    for (const TPathFileName& output : outputs)
      files.Exclude(std::filesystem::absolute(output).lexically_normal().string());
  }
  return allDone && !(journal && journal->WriteFailed()) ? ExitOK : ExitFailure;
}
