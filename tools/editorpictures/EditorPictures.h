#pragma once
// The image editor's pictures, drawn for this project: the tool buttons (45 x 45 cells, one
// column per tool with its normal, hover and pressed state below each other and its disabled
// cell at y 160, and the scroll buttons' 28 x 13 cells at y 135 and 147, normal, hover,
// pressed and disabled side by side), the command bar's pictures in three states, the
// tools' cursors with their hot spots, and the selection and geometric shape lists (a sheet of
// 26 x 26 thumbnails and one metafile per shape). The picture lists of the filters and colour
// commands are drawn by EditorPictureLists.
#include <QImage>
#include <QString>
#include <QStringList>

QImage ToolButtonPicture();
// State 0 normal, 1 hot, 2 disabled; cells of CommandCell pixels.
constexpr int CommandCell = 24;
constexpr int CommandCount = 15;
QImage CommandPicture(int State);
// The layer bar's two pictures (duplicate, delete), 16 x 16 cells.
QImage LayerPicture();
// A cursor by its resource name, with its hot spot in the text keys HotSpotX and HotSpotY.
QImage CursorPicture(const QString &Name);
QStringList CursorNames();
// Writes Folder/<List>.shp, its sheet <List>.bmp and the shapes' metafiles; false on a
// write error.
bool WriteShapeList(const QString &Folder, const QString &List, bool Geometric);
