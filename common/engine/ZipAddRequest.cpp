#include "common/engine/ZipAddRequest.h"

#include "platform/win/BinaryRecord.h"

bool ST_ZIP_ADD_REQUEST::Serialize(QByteArray& bytes) const
{
    platform::win::BinaryWriter writer;
    for (const QString* field : {&szTargetFolder, &szZipName, &szSourceFile, &szEntryName, &szPassword, &szZipToken,
                                 &szNumberFormat}) {
        // A zero inside a text would end it early on the archiver's side.
        if (field->contains(QChar(0)) || !writer.writeFixedString(*field, kZipAddFieldWidth)) return false;
    }
    bytes = writer.take();
    return true;
}
