// SPDX-License-Identifier: GPL-3.0-or-later
// What the program and the fork server of conversion workers say to each other over their socket:
// the server's byte cZygoteReady once its libraries are loaded; then per request the program's
// end of a new worker's socket pair (one byte carrying the descriptor), answered by the forked
// worker's pid as a 32-bit integer, or a negative errno value when it could not fork (-EAGAIN:
// it is not single-threaded, so it cannot fork safely).
#pragma once

// The worker program's argument that makes it the fork server, followed by the libraries' folder.
inline constexpr const char* cZygoteArgument = "--zygote";
inline constexpr char cZygoteReady = 'R';

// Sends AFile over ASocket; false when the server is gone.
bool SendZygoteRequest(int ASocket, int AFile);
// Waits for a request on ASocket: the descriptor it carries (close-on-exec), or -1 when the
// program is gone or sent no descriptor.
int ReceiveZygoteRequest(int ASocket);
