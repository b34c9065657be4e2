#pragma once
// Records in memory and a small frame geometry for the document-object tests.
#include "document/regions/BezierShapes.h"
#include "document/regions/RegionGlobals.h"
#include "foundation/state/TessaroGlobal.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

// A byte buffer that a record is read from or written to.
class TRecordBuffer {
public:
    TRecordBuffer() { Open(QIODevice::WriteOnly); }
    explicit TRecordBuffer(QByteArray bytes) : FBytes(std::move(bytes)) { Open(QIODevice::ReadOnly); }
    QIODevice &Device() { return FBuffer; }
    const QByteArray &Bytes() const { return FBytes; }
    bool AtEnd() const { return FBuffer.atEnd(); }

private:
    void Open(QIODevice::OpenMode mode)
    {
        FBuffer.setBuffer(&FBytes);
        FBuffer.open(mode);
    }
    QByteArray FBytes;
    QBuffer FBuffer;
};

// Little-endian bytes written by hand, as a design file holds them.
class TBytes {
public:
    TBytes &I8(int v) { FBytes.append(char(v)); return *this; }
    TBytes &I16(int v) { return I8(v & 0xFF).I8((v >> 8) & 0xFF); }
    TBytes &I32(qint64 v) { return I16(int(v & 0xFFFF)).I16(int((v >> 16) & 0xFFFF)); }
    TBytes &Str(const QByteArray &s) { I32(s.size()); FBytes.append(s); return *this; }
    TBytes &Raw(const QByteArray &s) { FBytes.append(s); return *this; }
    operator QByteArray() const { return FBytes; }
    QByteArray Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// Program and region globals back to their start values around each test.
class TObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        ResetRegionGlobals();
        Shapes.FrameWidth = 600;
        Shapes.FrameHeight = 400;
    }
    void TearDown() override
    {
        ResetTessaroGlobals();
        ResetRegionGlobals();
    }
    TBezierShapes Shapes;
};
