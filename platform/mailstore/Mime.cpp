#include <QMimeDatabase>
#include <mutex>

#include "platform/mailstore/Mime_p.h"

namespace platform::mailstore::mime {

void ensureInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QString text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

GMimeMessage* parseMessage(const QByteArray& bytes) {
    ensureInitialised();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    return message;
}

namespace {
QByteArray takeStream(GMimeStream* stream) {
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    QByteArray out(reinterpret_cast<const char*>(array->data), qsizetype(array->len));
    g_object_unref(stream);
    return out;
}
}  // namespace

QByteArray serialize(GMimeObject* object) {
    GMimeStream* stream = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(object, nullptr, stream);
    return takeStream(stream);
}

namespace {
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Every byte the text's alphabet characters hold, padding or not: GMime drops a last group
// that lacks its "=", which loses the attachment's last bytes.
QByteArray decodeBase64(const QByteArray& encoded, bool* whole) {
    QByteArray out;
    out.reserve(encoded.size() * 3 / 4);
    quint32 bits = 0;
    int count = 0;
    for (const char c : encoded) {
        const int v = base64Value(c);
        if (v < 0) continue;
        bits = (bits << 6) | quint32(v);
        if (++count == 4) {
            out.append(char(bits >> 16)).append(char(bits >> 8)).append(char(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) out.append(char(bits >> 4));
    if (count == 3) out.append(char(bits >> 10)).append(char(bits >> 2));
    if (whole) *whole = count != 1;
    return out;
}
}  // namespace

QByteArray content(GMimeObject* object, bool* whole) {
    if (whole) *whole = true;
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        return inner ? serialize(GMIME_OBJECT(inner)) : QByteArray();
    }
    if (!GMIME_IS_PART(object)) return serialize(object);
    GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object));
    if (!wrapper) return {};
    GMimeStream* stream = g_mime_stream_mem_new();
    if (g_mime_data_wrapper_get_encoding(wrapper) == GMIME_CONTENT_ENCODING_BASE64) {
        GMimeStream* raw = g_mime_data_wrapper_get_stream(wrapper);
        g_mime_stream_reset(raw);
        g_mime_stream_write_to_stream(raw, stream);
        g_mime_stream_reset(raw);
        return decodeBase64(takeStream(stream), whole);
    }
    g_mime_data_wrapper_write_to_stream(wrapper, stream);
    return takeStream(stream);
}

QString headerSafe(const QString& text) {
    QString out = text;
    out.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0x202A && u <= 0x202E) ||
               (u >= 0x2066 && u <= 0x2069);
    });
    return out;
}

MimeNode describe(GMimeObject* object) {
    MimeNode node;
    if (GMimeContentType* type = g_mime_object_get_content_type(object)) {
        char* mimeType = g_mime_content_type_get_mime_type(type);
        node.contentType = text(mimeType).toLower();
        g_free(mimeType);
    }
    node.multipart = GMIME_IS_MULTIPART(object);
    node.embeddedMessage = GMIME_IS_MESSAGE_PART(object);
    node.disposition = text(g_mime_object_get_disposition(object)).toLower();
    node.contentId = bareContentId(text(g_mime_object_get_content_id(object)));
    if (GMIME_IS_PART(object))
        node.fileName = text(g_mime_part_get_filename(GMIME_PART(object)));
    else if (GMimeContentDisposition* disp = g_mime_object_get_content_disposition(object))
        node.fileName = text(g_mime_content_disposition_get_parameter(disp, "filename"));
    return node;
}

QDateTime toDateTime(GDateTime* value) {
    if (!value) return {};
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(value)).toLocalTime();
}

void setPartBytes(GMimePart* part, const QByteArray& bytes, GMimeContentEncoding encoding) {
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeDataWrapper* wrapper = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, wrapper);
    g_mime_part_set_content_encoding(part, encoding);
    g_object_unref(wrapper);
    g_object_unref(stream);
}

GMimePart* newFilePart(const QString& fileName, const QByteArray& bytes) {
    ensureInitialised();
    static const QMimeDatabase db;
    const QString name = headerSafe(fileName);
    QString type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    if (!type.contains(QLatin1Char('/')) || type == QLatin1String("application/x-zerosize") ||
        type.startsWith(QLatin1String("message/")) || type.startsWith(QLatin1String("multipart/")))
        type = QStringLiteral("application/octet-stream");
    const QByteArray major = type.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray minor = type.section(QLatin1Char('/'), 1).toUtf8();
    GMimePart* part = g_mime_part_new_with_type(major.constData(), minor.constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    if (!name.isEmpty()) g_mime_part_set_filename(part, name.toUtf8().constData());
    setPartBytes(part, bytes, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

}  // namespace platform::mailstore::mime
