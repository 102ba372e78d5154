// SPDX-License-Identifier: GPL-3.0-or-later
/* A hook library for the frame-hook tests. Process fills the luma plane with the hook's value: the
   last argument as a number, or 55 without arguments. Configure keeps the argv pointers it was
   given, as a hook may. The TestHook_* functions let the tests read what the hook saw.
   Built in variants: TEST_HOOK_NO_CONFIGURE (Process only), TEST_HOOK_NO_PROCESS (Configure only),
   TEST_HOOK_REFUSES (Configure returns -1). */
#include <stdlib.h>
#include <string.h>

#include "hooks/FrameHookABI.h"

typedef struct TestHookContext {
  int Fill;
} TestHookContext;

static int ConfigureCount;
static int ReleaseCount;
static int LastArgc;
static const char* LastArgs[64];

int TestHook_ConfigureCount(void) {
  return ConfigureCount;
}
int TestHook_ReleaseCount(void) {
  return ReleaseCount;
}
int TestHook_LastArgc(void) {
  return LastArgc;
}
const char* TestHook_LastArg(int i) {
  return i < LastArgc ? LastArgs[i] : NULL;
}

#ifndef TEST_HOOK_NO_CONFIGURE
int Configure(void** ctxp, int argc, char* argv[]) {
  int i;
  ++ConfigureCount;
  LastArgc = argc;
  for (i = 0; i < argc && i < 64; ++i) LastArgs[i] = argv[i];
#ifdef TEST_HOOK_REFUSES
  (void)ctxp;
  return -1;
#else
  *ctxp = malloc(sizeof(TestHookContext));
  ((TestHookContext*)*ctxp)->Fill = argc > 1 ? atoi(argv[argc - 1]) : 55;
  return 0;
#endif
}
#endif

#ifndef TEST_HOOK_NO_PROCESS
void Process(void* ctx, VHookPicture* pict, int pix_fmt, int width, int height, int64_t pts) {
  const int fill = ctx ? ((TestHookContext*)ctx)->Fill : 55;
  int row;
  (void)pix_fmt;
  (void)pts;
  for (row = 0; row < height; ++row) memset(pict->data[0] + row * pict->linesize[0], fill, width);
}

void Release(void* ctx) {
  ++ReleaseCount;
  free(ctx);
}
#endif
