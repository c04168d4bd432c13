// The framework's exceptions: the user exception that ends a stream's read after its message was
// shown, and file and archive exceptions that carry a cause.
#pragma once

#include <exception>
#include <string>

#include <QString>

namespace fw {

class Exception : public std::exception {
public:
    explicit Exception(std::string what = "framework exception") : m_what(std::move(what)) {}
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// Raised after the user has been told (or needs no telling): callers catch it and stop quietly.
class UserException : public Exception {
public:
    UserException() : Exception("user exception") {}
};

class FileException : public Exception {
public:
    enum class Cause {
        None,
        Generic,
        FileNotFound,
        BadPath,
        TooManyOpenFiles,
        AccessDenied,
        InvalidFile,
        RemoveCurrentDir,
        DirectoryFull,
        BadSeek,
        HardIO,
        SharingViolation,
        LockViolation,
        DiskFull,
        EndOfFile,
    };
    FileException(Cause cause, QString fileName = {}, int osError = 0)
        : Exception("file exception: " + fileName.toStdString()), m_cause(cause), m_fileName(std::move(fileName)),
          m_osError(osError)
    {
    }
    Cause m_cause;
    QString m_fileName;
    int m_osError;
};

class ArchiveException : public Exception {
public:
    enum class Cause { None, Generic, ReadOnly, EndOfFile, WriteOnly, BadIndex, BadClass, BadSchema };
    explicit ArchiveException(Cause cause, QString fileName = {})
        : Exception("archive exception"), m_cause(cause), m_fileName(std::move(fileName))
    {
    }
    Cause m_cause;
    QString m_fileName;
};

} // namespace fw
