#pragma once
// The shipped template set, made at build time through the document model's own writers: for
// every partition and category of the shipped "FrameParam.ini" the gallery's pictures, and for
// every level the gallery reaches (the categories, and the sub-levels their "Category.wiz" files
// name) a few templates with their previews; the paper templates of the categories that come
// with special sheets. The same sources give the same bytes on every run.
#include <QString>

// dataFolder: the repository's data/ (FrameParam.ini and the ".wiz" files are read there);
// programFolder: the program folder the set is written into. False with the reason when a file
// could not be read or written.
bool MakeTemplateSet(const QString &dataFolder, const QString &programFolder, QString &error);
