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

QByteArray content(GMimeObject* object) {
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        return inner ? serialize(GMIME_OBJECT(inner)) : QByteArray();
    }
    if (!GMIME_IS_PART(object)) return serialize(object);
    GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object));
    if (!wrapper) return {};
    GMimeStream* stream = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(wrapper, stream);
    return takeStream(stream);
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
    QString type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
    if (!type.contains(QLatin1Char('/')) || type == QLatin1String("application/x-zerosize"))
        type = QStringLiteral("application/octet-stream");
    const QByteArray major = type.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray minor = type.section(QLatin1Char('/'), 1).toUtf8();
    GMimePart* part = g_mime_part_new_with_type(major.constData(), minor.constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    if (!fileName.isEmpty()) g_mime_part_set_filename(part, fileName.toUtf8().constData());
    setPartBytes(part, bytes, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

}  // namespace platform::mailstore::mime
