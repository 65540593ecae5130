// The conversion of a column's variant by the type a reader asks for, shared by the column
// readers of CADORecordset. Each returns 1 when converted and 0 (output unchanged) otherwise.
#pragma once

#include <QString>

#include "platform/com/Variant.h"

int ConvertFieldValue(const platform::com::Variant& v, long& value);
int ConvertFieldValue(const platform::com::Variant& v, int& value);
int ConvertFieldValue(const platform::com::Variant& v, QString& value, const QString& format);
int ConvertFieldValue(const platform::com::Variant& v, platform::com::OleDateTime& value);
int ConvertFieldValue(const platform::com::Variant& v, bool& value);
