// SPDX-License-Identifier: GPL-3.0-or-later
// The fork server's side: it loads the libraries once, then forks one conversion worker per
// request of the program, each as the program's own child.
#pragma once

#include <sys/types.h>

#include "FileSystem.h"

// Serves the program AParent (the server's parent) until it is gone, on cZygoteFile. Returns in the
// server with its exit status (AForked false), or in each forked worker (AForked true), whose
// socket pair to the program is then on cWorkerChannelFile.
int RunZygote(pid_t AParent, const TPathFileName& ALibraryPath, bool& AForked);
