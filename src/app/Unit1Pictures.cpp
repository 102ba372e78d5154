// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's pictures of its files: the file name's tooltip shows the file's streams and a picture
// of it, made off the GUI thread by the preview worker process, so that a file that ends a decoder
// costs its picture alone.
#include <QTableView>

#include "RowPictures.h"
#include "Unit1.h"

void TForm1::ConnectRowPictures() {
  FRowPictures = new TRowPictures(
      *ListView1, lcFileName,
      [this](int ARow) {
        return ARow >= 0 && ARow < RowCount() ? InputOf(FBatch.Rows()[ARow]) : TPathFileName();
      },
      [this](const TPathFileName& AFile, const std::function<bool()>& AGoOn, TFilePreview& APreview,
             const TPreviewLinesKnown& ALinesKnown) {
        FPreviewWorker.Make(AFile, cRowPictureBox, AGoOn, APreview, ALinesKnown);
      });
}
