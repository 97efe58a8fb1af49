// Paths: the documents and private temporary folders, and atomic file writes.
//
// KALVEX_HOME overrides both (documents in $KALVEX_HOME/documents, temporary
// files in $KALVEX_HOME/tmp), for tests and for running several instances.
#pragma once

#include <QByteArray>
#include <QString>

namespace Paths {
QString documents();
QString temporary();  // created with mode 0700
QString documentPath(const QString& fileName);
QString temporaryPath(const QString& fileName);
// Tests: point both folders somewhere else (empty restores the default).
void setRoot(const QString& root);

// Writes the whole file or nothing; on failure the old file stays and the
// error text says why.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The file's bytes, or an empty array with ok false.
QByteArray readFile(const QString& path, bool* ok = nullptr);
}
