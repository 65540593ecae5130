/*
 * Wraps GMime for the mail store: it parses raw message bytes into a MIME tree, describes and
 * decodes the nodes of such a tree, writes nodes back as text and builds file parts. Decoded and
 * serialised results are copies, so they stay valid after the GMime objects are released. Base64
 * text read from a message goes through the tolerant decoder here, other encodings through GMime's
 * own. Library setup happens on demand in parseMessage and newFilePart; the other functions work
 * on objects that already exist.
 */
#include <QMimeDatabase>
#include <array>
#include <mutex>

#include "platform/mailstore/Mime_p.h"

namespace platform::mailstore::mime {

void ensureInitialised() {
    static std::once_flag once;
    // Threads that arrive together wait here until g_mime_init has returned, so none builds a
    // GMime object during setup.
    std::call_once(once, [] { g_mime_init(); });
}

QString text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

GMimeMessage* parseMessage(const QByteArray& bytes) {
    ensureInitialised();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    // Only the local references end here; parts that still read from the stream hold references of
    // their own.
    g_object_unref(parser);
    g_object_unref(stream);
    return message;
}

namespace {
QByteArray takeStream(GMimeStream* stream) {
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // The array belongs to the stream, so its bytes are copied before the unref, which uses up the
    // caller's reference.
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
// Each byte's value as a base64 digit; -1 for any other byte.
constexpr std::array<qint8, 256> kBase64Digits = [] {
    std::array<qint8, 256> digits{};
    // Filled with -1 first because 0 is a real digit, the value of "A".
    digits.fill(-1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) digits[static_cast<unsigned char>(alphabet[i])] = qint8(i);
    return digits;
}();

// Every byte the text's alphabet characters hold, padding or not: GMime drops a last group
// that lacks its "=", which loses the attachment's last bytes. Fed in pieces as the stream
// gives them; anything outside the alphabet (line breaks, "=", stray characters) is passed over.
class Base64Decoder {
public:
    explicit Base64Decoder(qint64 encodedSize) {
        // The length is -1 when the stream cannot tell it; the buffer then grows as it fills.
        // Otherwise every four characters give three bytes, with three more for a rest: 10
        // characters reserve 2 * 3 + 3 = 9.
        if (encodedSize > 0) m_out.reserve(qsizetype(encodedSize / 4 * 3 + 3));
    }

    void feed(const char* data, qsizetype size) {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        const auto* end = p + size;
        char group[3];
        while (p < end) {
            // Whole groups between line breaks go four digits at a time.
            if (m_count == 0 && end - p >= 4) {
                const int a = kBase64Digits[p[0]], b = kBase64Digits[p[1]], c = kBase64Digits[p[2]],
                          d = kBase64Digits[p[3]];
                // A single -1 makes the OR negative, so one test covers all four digits. "TWFu"
                // gives 19, 22, 5 and 46, which pack into the bytes of "Man". A group broken by
                // another character goes through the slow path below.
                if ((a | b | c | d) >= 0) {
                    const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                    group[0] = char(bits >> 16);
                    group[1] = char(bits >> 8);
                    group[2] = char(bits);
                    m_out.append(group, 3);
                    p += 4;
                    continue;
                }
            }
            const int v = kBase64Digits[*p++];
            if (v < 0) continue;
            // The bits and their count outlive the call, so a group split between two chunks is
            // completed by the next feed.
            m_bits = (m_bits << 6) | quint32(v);
            if (++m_count == 4) {
                group[0] = char(m_bits >> 16);
                group[1] = char(m_bits >> 8);
                group[2] = char(m_bits);
                m_out.append(group, 3);
                m_bits = 0;
                m_count = 0;
            }
        }
    }

    QByteArray finish(bool* whole) {
        // Two digits hold 12 bits, one byte and 4 spare bits: "QQ" gives 16 << 6 | 16 = 1040, and
        // 1040 >> 4 = 65, "A". Three digits hold 18 bits, two bytes and 2 spare. One digit holds
        // only 6 bits, too few for a byte, so the result is not whole. The buffer is moved out, so
        // call this once, after the last feed.
        if (m_count == 2) m_out.append(char(m_bits >> 4));
        if (m_count == 3) m_out.append(char(m_bits >> 10)).append(char(m_bits >> 2));
        if (whole) *whole = m_count != 1;
        return std::move(m_out);
    }

private:
    QByteArray m_out;
    quint32 m_bits = 0;
    int m_count = 0;
};

QByteArray decodeBase64(GMimeStream* raw, bool* whole) {
    Base64Decoder decoder(g_mime_stream_length(raw));
    char chunk[65536];
    // The stream belongs to the wrapper and may stand anywhere, so it is rewound before reading
    // and again afterwards for the next reader.
    g_mime_stream_reset(raw);
    for (;;) {
        const gssize n = g_mime_stream_read(raw, chunk, sizeof chunk);
        if (n <= 0) break;
        decoder.feed(chunk, n);
    }
    g_mime_stream_reset(raw);
    return decoder.finish(whole);
}
}  // namespace

QByteArray content(GMimeObject* object, bool* whole) {
    // Set before any return, because only the base64 branch can report a loss.
    if (whole) *whole = true;
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        return inner ? serialize(GMIME_OBJECT(inner)) : QByteArray();
    }
    if (!GMIME_IS_PART(object)) return serialize(object);
    GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object));
    if (!wrapper) return {};
    // This is the encoding of the stored stream, not of the part's header. Content set by
    // setPartBytes is stored undecorated, so it takes the GMime path below even when the part is
    // to be written as base64.
    if (g_mime_data_wrapper_get_encoding(wrapper) == GMIME_CONTENT_ENCODING_BASE64)
        return decodeBase64(g_mime_data_wrapper_get_stream(wrapper), whole);
    GMimeStream* stream = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(wrapper, stream);
    return takeStream(stream);
}

QString headerSafe(const QString& text) {
    QString out = text;
    // Tab, CR and LF fall under 0x20, so "a\r\nb" becomes "ab". The characters are dropped, not
    // replaced by blanks.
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
        // GMime allocates this string for the caller, hence the g_free; the other strings read
        // here stay owned by the object.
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
    // referencedByRelatedRoot keeps its default of false: it depends on the root of the enclosing
    // multipart/related, which one object alone does not show.
    return node;
}

QDateTime toDateTime(GDateTime* value) {
    if (!value) return {};
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(value)).toLocalTime();
}

void setPartBytes(GMimePart* part, const QByteArray& bytes, GMimeContentEncoding encoding) {
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    // DEFAULT marks the stream as plain bytes. The encoding set on the part is applied when the
    // part is written, so callers must not pass bytes already encoded.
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
    // An .eml name, for example, suggests message/rfc822 and so ends up as
    // application/octet-stream. The type comes from the name alone; the bytes are not looked at.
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
