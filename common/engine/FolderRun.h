// Splitting a folder's display path (store name and folder names joined with "\").
#pragma once

#include <QString>

// The store name: the text before the first "\" when one stands at index 1 or later.
QString GetStorePartOfPath(const QString& path);
// The folder names after the first "\", ending with "\" when longer than one character.
QString GetFolderPartOfPath(const QString& path);
