// SPDX-License-Identifier: GPL-3.0-or-later
// File names between the program and Qt. A name is bytes, which need not be UTF-8 (a Latin-1
// name); Qt holds text, so a name is decoded for showing and the exact bytes are kept wherever it
// must come back, never made again from the shown text.
#pragma once

#include <QString>

#include "FileSystem.h"

class QLineEdit;
class QUrl;

// The text Qt shows for a name (QFile::decodeName); bytes that are not UTF-8 show as U+FFFD.
QString PathToQ(const TPathFileName& AName);

// The name a text from Qt stands for (QFile::encodeName). Where that names nothing and the text
// holds U+FFFD (a name Qt decoded from bytes that are not UTF-8, as its file dialogs do), each
// part of it that does not exist is taken as the one entry of its folder whose decoded name is
// that part; with none or several such entries the encoded text stays.
TPathFileName PathFromQ(const QString& AText);

// A line edit that shows a name: the name's text, with its bytes kept beside it.
void SetPathText(QLineEdit& AEdit, const TPathFileName& AName);
// The name the line edit shows: the bytes kept by SetPathText while its text is still theirs;
// otherwise (text set or typed since) PathFromQ of the text.
TPathFileName PathText(const QLineEdit& AEdit);

// The name of a local file's URL ("file:///tmp/caf%E9.avi" gives the bytes "/tmp/caf\xe9.avi").
TPathFileName PathOfLocalUrl(const QUrl& AUrl);
