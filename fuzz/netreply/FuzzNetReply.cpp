// Feeds a reply body to the text-reply rules in pieces of arbitrary sizes and checks that the
// verdict does not depend on how the body was split on its way in.
#include "platform/net/ReplyRules.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned step = 1 + data[0] % 200 + (data[1] % 8) * 200;
    const char *body = reinterpret_cast<const char *>(data + 2);
    const qint64 length = qint64(size - 2);

    TReplyRules whole;
    const bool wholeOk = whole.Feed(body, length) && whole.Finish();

    TReplyRules pieces;
    bool piecesOk = true;
    for (qint64 at = 0; at < length && piecesOk; at += step)
        piecesOk = pieces.Feed(body + at, std::min<qint64>(step, length - at));
    piecesOk = piecesOk && pieces.Finish();

    if (wholeOk != piecesOk)
        std::abort();
    if (wholeOk && whole.SaysNotFound() != pieces.SaysNotFound())
        std::abort();
    const bool notFound = QByteArray(body, length).toLower().contains("not found");
    if (wholeOk && whole.SaysNotFound() != notFound)
        std::abort();
    return 0;
}
