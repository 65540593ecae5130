#include "common/outlook/RdoDispatch.h"

using platform::com::DispatchRef;

namespace {
QString stringProperty(const DispatchRef& object, platform::com::DISPID id) {
    QString text;
    object.getProperty(id, text);
    return text;
}
}  // namespace

QString CRdoDispatch::GetString0(const DispatchRef& object) { return stringProperty(object, 0); }
QString CRdoDispatch::GetString7(const DispatchRef& object) { return stringProperty(object, 7); }
QString CRdoDispatch::GetString9(const DispatchRef& object) { return stringProperty(object, 9); }
QString CRdoDispatch::GetString10(const DispatchRef& object) { return stringProperty(object, 10); }
QString CRdoDispatch::GetString12(const DispatchRef& object) { return stringProperty(object, 12); }
QString CRdoDispatch::GetFolderPath(const DispatchRef& object) { return stringProperty(object, 0x60040001); }
