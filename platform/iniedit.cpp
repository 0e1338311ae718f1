#include "iniedit.h"

#include <QStringDecoder>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

// The file is read line by line as QSettings' INI reader reads it, so that the
// line whose value QSettings takes for a key is the one replaced, whatever
// else the file holds: comments, quotes, values that go on over line ends.

namespace miv {

namespace {

    bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
    // What QSettings skips before a line.
    bool isBlank(char c) { return c == ' ' || c == '\t' || isLineEnd(c); }

    // The escapes of a value: the letter after a backslash and the character it stands
    // for. QSettings writes all but the last two, and reads them all.
    constexpr std::pair<char, char> escapes[]
        = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'},  {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
           {'v', '\v'}, {'"', '"'},  {'\\', '\\'}, {'?', '?'},  {'\'', '\''}};
    constexpr int readOnlyEscapes = 2;

    bool isPlainName(const QString& name)
    {
        return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
            return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.');
        });
    }

    // QSettings tells keys apart by case on Unix, where settings files are kept.
    bool sameName(const QString& a, const QString& b) { return a == b; }

    // One line as QSettings takes it, from `start` to `end`, its first "=" outside
    // quotes at `equals` (-1: none). Quotes and a backslash carry a line over its
    // line end; a ";" outside quotes ends it, and starts a comment to the line's end.
    struct Line
    {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype equals = -1;
        bool open = false; // it runs into the end of the file in quotes or after a backslash
    };

    // The next line from `pos`, past blanks and comments; false at the end.
    bool nextLine(QByteArrayView data, qsizetype& pos, Line& line)
    {
        const qsizetype size = data.size();
        qsizetype i = pos;
        while (i < size && isBlank(data[i]))
            ++i;
        line = Line{i, i, -1, false};
        bool quoted = false;
        qsizetype escapeEnd = -1;
        while (i < size) {
            const char c = data[i++];
            if (c == '=') {
                if (!quoted && line.equals < 0)
                    line.equals = i - 1;
            } else if (isLineEnd(c)) {
                if (!quoted) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < size) {
                    const char escaped = data[i++];
                    // "\r\n" and "\n\r" after a backslash are one line end.
                    if (i < size && isLineEnd(escaped) && isLineEnd(data[i]) && data[i] != escaped)
                        ++i;
                }
                escapeEnd = i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ';') {
                if (i - 1 == line.start) {
                    while (i < size && !isLineEnd(data[i]))
                        ++i;
                    while (i < size && isBlank(data[i]))
                        ++i;
                    line.start = i;
                } else if (!quoted) {
                    --i; // the comment after the line is not part of it
                    break;
                }
            }
        }
        line.end = i;
        line.open = i == size && (quoted || escapeEnd == size);
        pos = i;
        return line.end > line.start;
    }

    // A section's or key's name as QSettings reads it: "\" stands for "/",
    // "%XX" and "%UXXXX" for the character with that code.
    QString unescapedName(QByteArrayView bytes)
    {
        const QString text = QString::fromUtf8(bytes);
        QString name;
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] == u'\\') {
                name += u'/';
                ++i;
                continue;
            }
            if (text[i] == u'%' && i + 1 < text.size()) {
                const bool wide = text[i + 1] == u'U';
                const qsizetype first = i + (wide ? 2 : 1);
                const qsizetype digits = wide ? 4 : 2;
                bool ok = false;
                const ushort code = first + digits <= text.size()
                    ? QStringView(text).sliced(first, digits).toUShort(&ok, 16)
                    : ushort(0);
                if (ok) {
                    name += QChar(code);
                    i = first + digits;
                    continue;
                }
            }
            name += text[i++];
        }
        return name;
    }

    // What a section header puts before its keys: "Name/", or nothing for the general section.
    QString sectionPrefix(QByteArrayView header)
    {
        qsizetype close = header.indexOf(']');
        if (close < 0)
            close = header.size();
        const QByteArrayView name = header.first(close).sliced(1).trimmed();
        if (name.compare("general", Qt::CaseInsensitive) == 0)
            return QString();
        if (name.compare("%general", Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(name.sliced(1)) + u'/';
        return unescapedName(name) + u'/';
    }

    // Where a line of ours can start after `line`: past the line end that ends
    // it, or past the comment that follows it; none where it is open.
    std::optional<qsizetype> freshAfter(QByteArrayView data, const Line& line)
    {
        if (line.open)
            return std::nullopt;
        qsizetype i = line.end;
        while (i < data.size() && !isLineEnd(data[i]))
            ++i;
        if (i < data.size() && data[i++] == '\r' && i < data.size() && data[i] == '\n')
            ++i;
        return i;
    }

    // The file's own line end, or Unix's for a file that has none yet.
    QByteArray lineEndOf(QByteArrayView data)
    {
        const qsizetype first = std::find_if(data.begin(), data.end(), isLineEnd) - data.begin();
        if (first < data.size())
            return data.sliced(first).startsWith("\r\n") ? QByteArray("\r\n") : QByteArray(1, data[first]);
        return QByteArrayLiteral("\n");
    }

    struct Edit
    {
        qsizetype at;
        qsizetype length;
        QByteArray text;
        bool isAddition = false; // goes after a value replaced at the same place
    };

    struct ReadLine
    {
        Line line;
        bool isHeader;
        QString prefix; // of the section the line is in, or that it starts
        QString key; // with its section's prefix; empty for a line without "="
    };

    // Where the lines of the keys that no line holds go, and what goes there.
    Edit addition(QByteArrayView data, const QList<ReadLine>& lines, const QString& section, const QByteArray& added,
                  const QByteArray& lineEnd)
    {
        const auto withBreak = [&](qsizetype at, const QByteArray& text) {
            const bool unended = at == data.size() && at > 0 && !isLineEnd(data[at - 1]);
            return Edit{at, 0, (unended ? lineEnd : QByteArray()) + text, true};
        };
        const QString prefix = section + u'/';
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].isHeader || !sameName(lines[i].prefix, prefix))
                continue;
            qsizetype last = i;
            while (last + 1 < lines.size() && !lines[last + 1].isHeader)
                ++last;
            // After the section's last line, or else right after its header.
            for (const qsizetype after : {last, i}) {
                if (const std::optional<qsizetype> at = freshAfter(data, lines[after].line))
                    return withBreak(*at, added);
            }
            break;
        }
        const QByteArray header = '[' + section.toUtf8() + ']' + lineEnd;
        const std::optional<qsizetype> end
            = lines.isEmpty() ? std::optional<qsizetype>(data.size()) : freshAfter(data, lines.last().line);
        if (end)
            return withBreak(*end, (lines.isEmpty() ? QByteArray() : lineEnd) + header + added);
        // The file ends in the middle of a value: the section goes first, and
        // what stood before any section stays in the general one.
        return Edit{0, 0, header + added + "[General]" + lineEnd, true};
    }

} // namespace

QByteArray iniValue(const QString& text)
{
    QString escaped;
    // QSettings reads a text that starts with "@" as a value of one of its own types.
    if (text.startsWith(u'@'))
        escaped += u'@';
    bool quoted = false;
    bool hexEscape = false; // a hex digit now would be read as part of the escape before it
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const bool hexDigit
            = (code >= u'0' && code <= u'9') || (code >= u'a' && code <= u'f') || (code >= u'A' && code <= u'F');
        if (code == u';' || code == u',' || code == u'=')
            quoted = true;
        if (hexEscape && hexDigit) {
            escaped += QStringLiteral("\\x") + QString::number(code, 16);
            continue;
        }
        hexEscape = false;
        const auto* known = std::find_if(std::begin(escapes), std::end(escapes) - readOnlyEscapes,
                                         [code](const auto& escape) { return char16_t(uchar(escape.second)) == code; });
        if (known != std::end(escapes) - readOnlyEscapes) {
            escaped += u'\\';
            escaped += QLatin1Char(known->first);
        } else if (code < 0x20) {
            escaped += QStringLiteral("\\x") + QString::number(code, 16);
            hexEscape = true;
        } else {
            escaped += c;
        }
    }
    // Blanks round an unquoted value are dropped, and ";" "," "=" read as syntax.
    if (quoted || escaped.startsWith(u' ') || escaped.endsWith(u' '))
        escaped = u'"' + escaped + u'"';
    return escaped.toUtf8();
}

namespace {

    // The file's lines as QSettings reads them, each with its key.
    struct ReadFile
    {
        qsizetype bom = 0; // QSettings reads past a byte order mark
        QByteArrayView data; // the file after it
        QList<ReadLine> lines;
    };

    ReadFile readFile(QByteArrayView file)
    {
        ReadFile read;
        read.bom = file.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        read.data = file.sliced(read.bom);
        QString prefix;
        Line line;
        for (qsizetype pos = 0; nextLine(read.data, pos, line);) {
            const QByteArrayView text = read.data.sliced(line.start, line.end - line.start);
            if (text.startsWith('[')) {
                prefix = sectionPrefix(text);
                read.lines.append({line, true, prefix, QString()});
                continue;
            }
            const QString key = line.equals < 0
                ? QString()
                : prefix + unescapedName(read.data.sliced(line.start, line.equals - line.start).trimmed());
            read.lines.append({line, false, prefix, key});
        }
        return read;
    }

    // The line whose value QSettings takes for the key: it reads the general
    // section first, then this one, each from top to bottom, and the last line wins.
    const ReadLine* sourceLine(const ReadFile& file, const QString& section, const QString& key)
    {
        const QString prefix = section.isEmpty() ? QString() : section + u'/';
        const ReadLine* source = nullptr;
        bool inSection = false;
        for (const ReadLine& read : file.lines) {
            if (read.isHeader || !sameName(read.key, prefix + key))
                continue;
            const bool here = sameName(read.prefix, prefix);
            if (here || !inSection) {
                source = &read;
                inSection = here;
            }
        }
        return source;
    }

    // A value's bytes as QSettings' INI reader takes them: quotes, the C escapes,
    // "\x" and octal codes; more than one item where an unquoted "," stands.
    QStringList unescapedValue(QByteArrayView bytes)
    {
        QStringList list;
        QString text;
        // Decoded stretch by stretch, between escapes, quotes and commas, by one decoder
        // that carries an unfinished character over to the next stretch, as QSettings does.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QByteArray run;
        const auto flush = [&] {
            text += decoder.decode(run);
            run.clear();
        };
        const auto isHex
            = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
        const auto chopBlanks = [&text](qsizetype limit) {
            while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
                text.chop(1);
        };
        bool inQuotes = false;
        bool quoted = false; // the current item had quotes
        qsizetype chopLimit = 0;
        qsizetype i = 0;
        const qsizetype size = bytes.size();
        const auto skipBlanks = [&] {
            while (i < size && (bytes[i] == ' ' || bytes[i] == '\t'))
                ++i;
        };
        skipBlanks();
        while (i < size) {
            const char c = bytes[i];
            if (c == '\\') {
                flush();
                chopLimit = text.size();
                if (++i >= size)
                    break;
                const char e = bytes[i++];
                const auto* known = std::find_if(std::begin(escapes), std::end(escapes),
                                                 [e](const auto& escape) { return escape.first == e; });
                if (known != std::end(escapes)) {
                    text += QLatin1Char(known->second);
                } else if (e == 'x' || (e >= '0' && e <= '7')) {
                    const bool hex = e == 'x';
                    if (hex && (i >= size || !isHex(bytes[i]))) {
                        chopLimit = text.size();
                        continue;
                    }
                    uint code = hex ? 0 : uint(e - '0');
                    for (; i < size && (hex ? isHex(bytes[i]) : bytes[i] >= '0' && bytes[i] <= '7'); ++i)
                        code = code * (hex ? 16 : 8)
                            + uint(bytes[i] <= '9' ? bytes[i] - '0' : (bytes[i] | 0x20) - 'a' + 10);
                    text += QChar(char16_t(code));
                } else if (isLineEnd(e)) {
                    if (i < size && isLineEnd(bytes[i]) && bytes[i] != e)
                        ++i;
                }
                chopLimit = text.size();
            } else if (c == '"') {
                flush();
                ++i;
                quoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes) {
                    skipBlanks();
                    chopLimit = text.size();
                }
            } else if (c == ',' && !inQuotes) {
                flush();
                if (!quoted)
                    chopBlanks(chopLimit);
                list.append(text);
                text.clear();
                quoted = false;
                ++i;
                skipBlanks();
                chopLimit = 0;
            } else {
                if (c == ',')
                    flush();
                run += c;
                ++i;
            }
        }
        flush();
        if (!quoted)
            chopBlanks(chopLimit);
        list.append(text);
        return list;
    }

    // What QSettings makes of a value's text: its own "@…" forms give the text
    // they hold or none, and "@@" stands for a text that starts with "@".
    QString textOf(const QString& value)
    {
        if (!value.startsWith(u'@'))
            return value;
        if (value.endsWith(u')')) {
            if (value.startsWith(u"@ByteArray("))
                return QString::fromUtf8(value.sliced(11, value.size() - 12).toLatin1());
            if (value.startsWith(u"@String("))
                return value.sliced(8, value.size() - 9);
            for (const char* form : {"@Variant(", "@DateTime(", "@Invalid()"}) {
                if (value.startsWith(QLatin1String(form)))
                    return QString();
            }
            const QString arguments = value.section(u'(', 1).chopped(1);
            for (const auto& [form, count] : {std::pair{"@Rect(", 4}, {"@Size(", 2}, {"@Point(", 2}}) {
                if (value.startsWith(QLatin1String(form)) && arguments.count(u' ') + 1 == count)
                    return QString();
            }
        }
        return value.startsWith(u"@@") ? value.sliced(1) : value;
    }

} // namespace

std::optional<QString> iniText(QByteArrayView file, const QString& section, const QString& key)
{
    const ReadFile read = readFile(file);
    const ReadLine* source = sourceLine(read, section, key);
    if (!source)
        return std::nullopt;
    const qsizetype from = source->line.equals + 1;
    QStringList items = unescapedValue(read.data.sliced(from, source->line.end - from));
    if (items.size() == 1)
        return textOf(items.first());
    // A list holding one of QSettings' own forms is a list of values, which reads as no text.
    for (QString& item : items) {
        if (item.startsWith(u'@') && !item.startsWith(u"@@"))
            return QString();
        if (item.startsWith(u'@'))
            item.remove(0, 1);
    }
    return items.join(u',');
}

QByteArray withIniValues(QByteArrayView file, const QString& section, const SettingValues& values)
{
    Q_ASSERT(isPlainName(section));
    const ReadFile read = readFile(file);
    const QByteArray lineEnd = lineEndOf(read.data);
    QList<Edit> edits;
    QByteArray added;
    for (const auto& [key, value] : values) {
        Q_ASSERT(isPlainName(key));
        if (const ReadLine* source = sourceLine(read, section, key)) {
            const qsizetype at = source->line.equals + 1;
            edits.append({at, source->line.end - at, iniValue(value)});
        } else {
            added += key.toUtf8() + '=' + iniValue(value) + lineEnd;
        }
    }
    if (!added.isEmpty())
        edits.append(addition(read.data, read.lines, section, added, lineEnd));

    QByteArray result = file.toByteArray();
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.at != b.at ? a.at > b.at : a.isAddition > b.isAddition; });
    for (const Edit& edit : std::as_const(edits))
        result.replace(read.bom + edit.at, edit.length, edit.text);
    return result;
}

} // namespace miv
