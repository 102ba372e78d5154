// SPDX-License-Identifier: GPL-3.0-or-later
// The project's version, given by the build; every program of the project reports this one.
#pragma once

constexpr const char* ProgramVersion = VORANDEL_VERSION;
