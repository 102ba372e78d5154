// SPDX-License-Identifier: GPL-3.0-or-later
// "--shard K/N": one of N tasks that split one list of inputs takes every input whose index in
// the list is K modulo N, so that N tasks given the same list convert each input once.
#pragma once

#include <string>
#include <vector>

struct TShard {
  int Index = 0;  // K, from 0 to Count - 1
  int Count = 1;  // N
};

// The most tasks a list is split into.
inline constexpr int cMaxShards = 1000000;

// Reads "K/N" (decimal numbers, N from 1 to cMaxShards, K from 0 to N - 1) into AShard; the
// reason when it does not fit (AShard unchanged), else empty.
std::string ReadShard(const std::string& AText, TShard& AShard);

// The inputs of AShard, in their order in AInputs.
std::vector<std::string> ShardInputs(const std::vector<std::string>& AInputs, TShard AShard);

// The journal's name of a task: each "%K" in AName replaced by the shard's K (0 without
// --shard), so that the tasks of one command line keep journals of their own.
std::string ShardJournalName(const std::string& AName, TShard AShard);
