#pragma once
// What a text drawing put into a recording context: every text output with the font it used.
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QString>

#include <map>
#include <vector>

struct TRecordedText {
    QString Text;
    int X = 0, Y = 0;
    TFont Font;
    bool InPath = false;   // drawn between BeginPath and EndPath (the outline)
};

inline std::vector<TRecordedText> RecordedTexts(const TEnhMetafile &m)
{
    std::vector<TRecordedText> out;
    std::map<std::uint32_t, TFont> fonts;
    TFont current;
    bool inPath = false;
    for (const TEmfRecord &r : m.Records()) {
        switch (r.Type()) {
        case emrExtCreateFontIndirectW:
            if (const auto f = ReadEmfFont(r))
                fonts[r.U32(8)] = *f;
            break;
        case emrSelectObject:
            if (const auto it = fonts.find(r.U32(8)); it != fonts.end())
                current = it->second;
            break;
        case emrBeginPath: inPath = true; break;
        case emrEndPath: inPath = false; break;
        case emrExtTextOutW: {
            TRecordedText t;
            t.X = r.I32(36);
            t.Y = r.I32(40);
            const int n = int(r.U32(44));
            for (int i = 0; i < n; ++i)
                t.Text.append(QChar(r.U16(76 + 2 * i)));
            t.Font = current;
            t.InPath = inPath;
            out.push_back(t);
            break;
        }
        default: break;
        }
    }
    return out;
}

// The plain text outputs only (no shadow and no outline path).
inline std::vector<TRecordedText> PlainTexts(const std::vector<TRecordedText> &all)
{
    std::vector<TRecordedText> out;
    for (const TRecordedText &t : all)
        if (!t.InPath)
            out.push_back(t);
    return out;
}
