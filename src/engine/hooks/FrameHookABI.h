// SPDX-License-Identifier: GPL-3.0-or-later
/* The interface a hook library for the option "vhook" implements, in C. The library exports
     void Process(void *ctx, VHookPicture *pict, int pix_fmt, int width, int height, int64_t pts);
   called for every decoded picture, which it may change in place (pix_fmt is the library's pixel
   format number, pts the picture's time in microseconds), and, when it takes arguments or keeps
   state,
     int Configure(void **ctxp, int argc, char *argv[]);
   called once when the option is given: argv[0] is the library's name as given, argv[1..argc-1]
   the further tokens of the value, valid until Release; it stores its context in *ctxp and
   returns 0 to accept, and
     void Release(void *ctx);
   called when the job releases its hooks. */
#ifndef VORANDEL_FRAME_HOOK_ABI_H
#define VORANDEL_FRAME_HOOK_ABI_H

#include <stdint.h>

/* The picture a hook sees: four plane addresses and their line sizes. */
typedef struct VHookPicture {
  uint8_t* data[4];
  int linesize[4];
} VHookPicture;

#endif
