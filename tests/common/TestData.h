#pragma once

// Reading and writing the files the tests work on.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace sarnivo::test {

// A file of tests/data. A test that cannot read its data has nothing to say.
inline QByteArray ReadTestData(const QString& name)
{
    QFile file(QStringLiteral(SARNIVO_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read test data %s", qPrintable(file.fileName()));
    return file.readAll();
}

inline QByteArray ReadTestData(const char* name)
{
    return ReadTestData(QString::fromUtf8(name));
}

// The file's bytes, or nothing when it cannot be read.
inline QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace sarnivo::test
