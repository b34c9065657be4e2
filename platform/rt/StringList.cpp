/*
 * Keeps strings with an optional borrowed pointer in one vector and offers them as an indexed
 * list, as name=value lines, as delimited text and as a text file. Adding goes through
 * AddObject(), which appends or, on a sorted list, lets AddSorted() find the place by binary
 * search. Compare() supplies the one case rule for sorting and searching, so a change of that rule
 * must be followed by a new sort. The text setters clear the list first and then feed Add(), so
 * sorting and the duplicates rule apply to parsed items too.
 */
#include "platform/rt/StringList.h"

#include "platform/rt/SafeFileWriter.h"
#include "platform/rt/TextCodec.h"

#include <QFile>

#include <algorithm>

TStringList::TStringList(const QStringList &lines)
{
    AddStrings(lines);
}

int TStringList::Compare(const QString &a, const QString &b) const
{
    return a.compare(b, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Find() sets index whether or not there is a match. With dupAccept an equal entry goes before the
// existing ones: adding "b" to a, b, b, c returns 1. The duplicates rule is consulted here alone,
// so an unsorted list accepts repeats whatever FDuplicates says.
int TStringList::AddSorted(const QString &s, void *object)
{
    int index = 0;
    if (Find(s, index)) {
        // The existing entry keeps its own object; the one passed in is not stored.
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    FItems.insert(FItems.begin() + index, TItem{s, object});
    return index;
}

int TStringList::Add(const QString &s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString &s, void *object)
{
    if (FSorted)
        return AddSorted(s, object);
    FItems.push_back(TItem{s, object});
    return Count() - 1;
}

void TStringList::AddStrings(const QStringList &lines)
{
    for (const QString &line : lines)
        Add(line);
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString &s, void *object)
{
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems.insert(FItems.begin() + index, TItem{s, object});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

void TStringList::Clear()
{
    FItems.clear();
}

void TStringList::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    std::swap(FItems[size_t(a)], FItems[size_t(b)]);
}

// The target index counts after the removal: Move(0, 2) on A, B, C, D first leaves B, C, D and
// then gives B, C, A, D. The entry is copied beforehand because erase() destroys it in the vector.
void TStringList::Move(int from, int to)
{
    CheckIndex(from);
    CheckIndex(to);
    TItem item = FItems[size_t(from)];
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, item);
}

const QString &TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FItems[size_t(index)].Text;
}

void TStringList::SetStrings(int index, const QString &s)
{
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    FItems[size_t(index)].Text = s;
}

void *TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[size_t(index)].Object;
}

void TStringList::SetObjects(int index, void *object)
{
    CheckIndex(index);
    FItems[size_t(index)].Object = object;
}

// Both branches return the first equal entry, since Find() stops at the lowest match.
int TStringList::IndexOf(const QString &s) const
{
    if (FSorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(FItems[size_t(i)].Text, s) == 0)
            return i;
    return -1;
}

// Passing null finds the first entry that has no object.
int TStringList::IndexOfObject(const void *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].Object == object)
            return i;
    return -1;
}

QString TStringList::Names(int index) const
{
    const QString &s = Strings(index);
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.left(eq);
}

// A line "a=b=c" has the name "a" and the value "b=c". A line without '=' gives an empty text,
// just like "a=".
QString TStringList::ValueFromIndex(int index) const
{
    const QString &s = Strings(index);
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.mid(eq + 1);
}

// Scans linearly even when sorted, because the order is that of whole lines and not of names.
// Lines without '=' are skipped, so an empty name matches just a line that starts with '='.
int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &s = FItems[size_t(i)].Text;
        const qsizetype eq = s.indexOf(u'=');
        if (eq >= 0 && Compare(s.left(eq), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString &name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TStringList::SetValues(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0) {
        Add(name + u'=' + value);
    } else if (FSorted) {
        // The new value can change the line's place in the order, so it is removed and added
        // afresh, with a null object. The unsorted branch below changes the text in place and
        // keeps the object.
        Delete(index);
        Add(name + u'=' + value);
    } else {
        FItems[size_t(index)].Text = name + u'=' + value;
    }
}

// Switching on sorts the present entries but does not remove duplicates among them; switching off
// leaves the order as it stands.
void TStringList::SetSorted(bool sorted)
{
    if (sorted && !FSorted) {
        FSorted = true;
        Sort();
    }
    FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool on)
{
    // The order depends on the case rule: "a" comes before "B" when case is ignored and after it
    // otherwise. Without the new sort the binary search would miss entries.
    FCaseSensitive = on;
    if (FSorted)
        Sort();
}

void TStringList::Sort()
{
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem &a, const TItem &b) { return Compare(a.Text, b.Text) < 0; });
}

// Requires the entries to be in Compare() order. Entries below low are less than s and those from
// high on are not. Looking for "d" in a, c, e: mid 1 ("c") moves low to 2, mid 2 ("e") moves high
// to 2, so index is 2 and the result false.
bool TStringList::Find(const QString &s, int &index) const
{
    // The first entry not less than s: the match, or where s would go.
    int low = 0;
    int high = Count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (Compare(FItems[size_t(mid)].Text, s) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    index = low;
    return low < Count() && Compare(FItems[size_t(low)].Text, s) == 0;
}

QString TStringList::Text() const
{
    QString text;
    for (const TItem &item : FItems) {
        text += item.Text;
        text += FLineBreak;
    }
    return text;
}

// CR followed by LF counts as one break: "a\r\nb\n" gives a and b, while "\n\n" gives two empty
// lines. The loop ends when start reaches the end, so empty text gives no lines.
void TStringList::SetText(const QString &text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype i = start;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        Add(text.mid(start, i - start));
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
        start = i;
    }
}

namespace {

// Characters up to the blank call for quotes because SetDelimitedText() splits at them unless
// strictDelimiter is set.
bool NeedsQuotes(const QString &s, QChar delimiter, QChar quote)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() <= u' ' || c == delimiter || c == quote)
            return true;
    return false;
}

} // namespace

QString TStringList::DelimitedText(QChar delimiter, QChar quote) const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            out += delimiter;
        const QString &s = FItems[size_t(i)].Text;
        if (NeedsQuotes(s, delimiter, quote)) {
            QString doubled = s;
            doubled.replace(quote, QString(2, quote));
            out += quote + doubled + quote;
        } else {
            out += s;
        }
    }
    return out;
}

// With a comma delimiter, a b,c gives three items, or "a b" and "c" when strict. Two delimiters in
// a row enclose an empty item, so a,,b also has three.
void TStringList::SetDelimitedText(const QString &text, QChar delimiter, QChar quote, bool strictDelimiter)
{
    Clear();
    const qsizetype n = text.size();
    auto isSeparator = [&](QChar c) {
        return c == delimiter || (!strictDelimiter && c.unicode() <= u' ');
    };
    qsizetype i = 0;
    if (!strictDelimiter)
        while (i < n && text[i].unicode() <= u' ')
            ++i;
    while (i < n) {
        QString item;
        if (text[i] == quote) {
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    // Two quotes inside a quoted item stand for one literal quote; a single one
                    // closes the item. Without a closing quote the item runs to the end of the
                    // text.
                    if (i + 1 < n && text[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text right after the closing quote belongs to the same item.
            while (i < n && !isSeparator(text[i]))
                item += text[i++];
        } else {
            while (i < n && !isSeparator(text[i]))
                item += text[i++];
        }
        Add(item);
        // Blanks around a delimiter are swallowed with it, so "a , b" is two items and not three.
        if (!strictDelimiter)
            while (i < n && text[i].unicode() <= u' ')
                ++i;
        if (i < n && text[i] == delimiter) {
            ++i;
            if (!strictDelimiter)
                while (i < n && text[i].unicode() <= u' ')
                    ++i;
            if (i == n)
                Add(QString());  // a trailing delimiter ends with an empty item
        }
    }
}

QString TStringList::CommaText() const
{
    return DelimitedText(u',');
}

void TStringList::SetCommaText(const QString &text)
{
    SetDelimitedText(text, u',');
}

bool TStringList::LoadFromFile(const QString &fileName)
{
    Clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return false;
    // Asking for one byte beyond the limit reveals a file that grew after the size check or whose
    // reported size was too small.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        return false;
    SetText(DecodeText8(bytes));
    return true;
}

bool TStringList::SaveToFile(const QString &fileName, QString *error) const
{
    return TSafeFileWriter::WriteWhole(fileName, EncodeText8(Text()), error);
}

QStringList TStringList::ToQStringList() const
{
    QStringList lines;
    lines.reserve(Count());
    for (const TItem &item : FItems)
        lines.append(item.Text);
    return lines;
}
