// String properties of the session library's objects, one getter per dispatch identifier: each
// serves every kind of object that has a text property under that identifier. The getters do
// not guard; their callers catch platform::com::ComError where they need to. Through an empty
// reference each gives an empty text.
#pragma once

#include <QString>

#include "platform/com/Dispatch.h"

class CRdoDispatch {
public:
    CRdoDispatch() = delete;

    // A folder's name; a message's subject.
    static QString GetString0(const platform::com::DispatchRef& object);
    // A folder's default message class; an address entry's address; a link attachment's path.
    static QString GetString7(const platform::com::DispatchRef& object);
    // A folder's entry identifier.
    static QString GetString9(const platform::com::DispatchRef& object);
    // A store's display name.
    static QString GetString10(const platform::com::DispatchRef& object);
    // The entry identifier of the store that holds a folder.
    static QString GetString12(const platform::com::DispatchRef& object);
    // A folder's full path: one or more leading "\", then the store's display name and each
    // folder name down to this folder, joined with "\".
    static QString GetFolderPath(const platform::com::DispatchRef& object);
};
