// SPDX-License-Identifier: GPL-3.0-or-later
// How the desktop knows the window program: its name, version, application id and icon.
#pragma once

// Sets them on the application object (after it is made). The desktop ties the windows to the
// desktop entry com.ombrix.Vorandel.desktop by them: on Wayland the application id is the desktop
// entry's name; on X11 the windows' WM_CLASS is ("vorandel", the application name "Vorandel"),
// the entry's StartupWMClass.
void SetApplicationIdentity();
