// SPDX-License-Identifier: GPL-3.0-or-later
// vorandel-worker: the worker process of Vorandel's programs, started by them over an anonymous
// socket pair; not meant to be run by hand.
#include "WorkerSide.h"

int main(int argc, char** argv) {
  return RunWorker(argc, argv);
}
