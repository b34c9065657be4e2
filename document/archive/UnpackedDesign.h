#pragma once
// Reading a design that an archive unpacked: its pictures may come only from the folder it was
// unpacked into (archives come from the network and by mail).
class QString;
class TPlacementSheet;
class TQvCustomForm;

// LoadDocument of the design, with its pictures confined to the design file's folder; a picture
// record naming a file elsewhere leaves its region without picture and says so on standard error.
bool LoadUnpackedDesign(TQvCustomForm &document, TPlacementSheet *sheet, const QString &designPath, int loadMode);
