// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark: the window's queue file. What one write of the whole list costs per row (as the
// window writes it when rows are added, removed, checked, started or ended), against the same
// text written with a plain fwrite and no flush to the disk; and the restore of a 1,000-row list
// (read, rows made, what is on the disk looked up). Medians of 3 runs.
//   bench_queue [FOLDER]   (default: a new folder in the temporary folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "QueueFile.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int cRuns = 3;

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

template <class TWork>
double MedianMs(TWork AWork) {
  std::vector<double> runs;
  for (int run = 0; run < cRuns; ++run) {
    const auto start = TClock::now();
    AWork();
    runs.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
  }
  return Median(runs);
}

// A list as a batch leaves it: a third done with outputs there, one converting, the rest to do.
std::vector<TRowRecord> SampleRows(const fs::path& AFolder, int ACount) {
  std::vector<TRowRecord> rows;
  for (int i = 0; i < ACount; ++i) {
    TRowRecord row;
    row.Input = "/home/someone/Videos/holidays/2009/clip number " + std::to_string(i) + ".rmvb";
    row.Facts = {true, 640, 480, true, true, 125'000'000, 30000, 1001, true};
    if (i % 3 == 0) {
      row.Status = rsDone;
      row.Output = (AFolder / ("clip number " + std::to_string(i) + ".mp4")).string();
      std::FILE* file = std::fopen(row.Output.c_str(), "wb");
      if (file) std::fclose(file);
    }
    rows.push_back(std::move(row));
  }
  rows[1].Status = rsConverting;
  rows[1].Started = std::time(nullptr);
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder =
      argc > 1 ? fs::path(argv[1])
               : fs::temp_directory_path() / ("vorandel-bench-queue-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string queue = (folder / "state/queue.jsonl").string();
  std::printf("%-8s %14s %14s %14s %12s\n", "rows", "write ms", "per row us", "plain ms", "bytes");
  for (int count : {10, 100, 1000}) {
    const std::vector<TRowRecord> rows = SampleRows(folder, count);
    std::string error;
    const double write = MedianMs([&] {
      if (!WriteQueueFile(queue, rows, error)) std::fprintf(stderr, "%s\n", error.c_str());
    });
    const std::string text = QueueText(rows);
    const std::string plainName = (folder / "plain.jsonl").string();
    const double plain = MedianMs([&] {
      std::FILE* file = std::fopen(plainName.c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    });
    std::printf("%-8d %14.3f %14.2f %14.3f %12zu\n", count, write, write * 1000 / count, plain,
                text.size());
  }
  // The restore of the last list written, 1,000 rows.
  std::size_t restored = 0;
  const double restore = MedianMs([&] {
    const TQueueLoad load = LoadQueueFile(queue);
    restored = RestoredRows(load.Rows).size();
  });
  std::printf("restore of %zu rows: %.3f ms\n", restored, restore);
  std::error_code ignored;
  if (argc <= 1) fs::remove_all(folder, ignored);
  return restored == 1000 ? 0 : 1;
}
