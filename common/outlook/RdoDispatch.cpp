/*
 * Each getter hands one fixed dispatch identifier to a shared helper, which reads the property
 * into a fresh text and returns it. Nothing is cached or caught here, so every call reaches the
 * object again and a raised error goes straight to the caller.
 */
#include "common/outlook/RdoDispatch.h"

#include "platform/redemption/RdoDispIds.h"

using platform::com::DispatchRef;
using namespace platform::redemption;

namespace {

// Each getter serves every kind whose text property has its identifier.
static_assert(DISPID_FOLDER_NAME == DISPID_MESSAGE_SUBJECT);
// GetString7 serves folders, address entries and link attachments only while these identifiers are
// equal; a change to one stops the build here.
static_assert(DISPID_FOLDER_DEFAULTMESSAGECLASS == DISPID_ADDRESSENTRY_ADDRESS &&
              DISPID_FOLDER_DEFAULTMESSAGECLASS == DISPID_ATTACHMENT_PATHNAME);

QString stringProperty(const DispatchRef& object, platform::com::DISPID id) {
    QString text;
    object.getProperty(id, text);
    return text;
}

}  // namespace

QString CRdoDispatch::GetString0(const DispatchRef& object) {
    return stringProperty(object, DISPID_FOLDER_NAME);
}
QString CRdoDispatch::GetString7(const DispatchRef& object) {
    return stringProperty(object, DISPID_FOLDER_DEFAULTMESSAGECLASS);
}
QString CRdoDispatch::GetString9(const DispatchRef& object) {
    return stringProperty(object, DISPID_FOLDER_ENTRYID);
}
QString CRdoDispatch::GetString10(const DispatchRef& object) {
    return stringProperty(object, DISPID_STORE_NAME);
}
QString CRdoDispatch::GetString12(const DispatchRef& object) {
    return stringProperty(object, DISPID_FOLDER_STOREID);
}
QString CRdoDispatch::GetFolderPath(const DispatchRef& object) {
    return stringProperty(object, DISPID_FOLDER_FOLDERPATH);
}
