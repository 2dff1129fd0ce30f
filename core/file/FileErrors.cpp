/*
 * Builds the file layer's exceptions and turns system errno values into its fixed condition
 * numbers and Japanese messages. InOutErrorFromSystem sorts errno into the numbered conditions
 * through NumberedError, which picks the kind and the fixed text. InOutErrorFromOpen first tells a
 * missing file from a missing folder by looking at the parent folder. An errno with no numbered
 * condition keeps its own number, with kind System.
 */
#include "core/file/FileErrors.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/file/FileQueries.h"

namespace kalvento {

EInOutError::EInOutError(TFailureKind kind, int errorCode, const std::string& message,
                         int systemError)
    : std::runtime_error(message), FKind(kind), FErrorCode(errorCode), FSystemError(systemError) {}

EFOpenError::EFOpenError(const std::string& fileName)
    : std::runtime_error(FOpenErrorMessage(fileName)), FFileName(fileName) {}

std::string FOpenErrorMessage(std::string_view fileName) {
    return "ファイル " + std::string(fileName) + " は開けません";
}

std::string InOutErrorMessage(int errorCode) {
    // Only the first four codes have their own text; SharingViolationCode and BrokenPipeCode give
    // "I/O エラー (32)" and "I/O エラー (109)".
    switch (errorCode) {
        case FileNotFoundCode:
            return "ファイルが見つかりません";
        case PathNotFoundCode:
            return "不正なファイル名です";
        case TooManyOpenFilesCode:
            return "オープンしたファイルが多すぎます";
        case AccessDeniedCode:
            return "ファイルへのアクセスが拒否されました";
        default:
            return "I/O エラー (" + std::to_string(errorCode) + ")";
    }
}

namespace {

// The folder part of a name, trailing slashes ignored: "a/b/" and "a/b" both give "a".
std::string ParentFolder(std::string_view name) {
    // The size check keeps "/" itself: "/" stays "/" and has its slash at 0, so it gives "/";
    // "a/b//" trims to "a/b" and gives "a"; "b" gives ".".
    while (name.size() > 1 && name.back() == '/') {
        name.remove_suffix(1);
    }
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return std::string(name.substr(0, slash));
}

}  // namespace

EInOutError NumberedError(int errorCode, int systemError) {
    // A code that matches none of the six numbers keeps kind System while still passing through
    // InOutErrorMessage.
    const TFailureKind kind = errorCode == FileNotFoundCode       ? TFailureKind::FileNotFound
                              : errorCode == PathNotFoundCode     ? TFailureKind::PathNotFound
                              : errorCode == TooManyOpenFilesCode ? TFailureKind::TooManyOpenFiles
                              : errorCode == AccessDeniedCode     ? TFailureKind::AccessDenied
                              : errorCode == SharingViolationCode ? TFailureKind::SharingViolation
                              : errorCode == BrokenPipeCode       ? TFailureKind::BrokenPipe
                                                                  : TFailureKind::System;
    return EInOutError(kind, errorCode, InOutErrorMessage(errorCode), systemError);
}

EInOutError InOutErrorFromSystem(int systemError) {
    switch (systemError) {
        case ENOENT:
            return NumberedError(FileNotFoundCode, systemError);
        case ENOTDIR:
            return NumberedError(PathNotFoundCode, systemError);
        case EMFILE:
        case ENFILE:
            return NumberedError(TooManyOpenFilesCode, systemError);
        case EACCES:
        case EPERM:
        // A folder, or a file on a read-only file system, is reported as access denied, the
        // condition the user can act on.
        case EISDIR:
        case EROFS:
            return NumberedError(AccessDeniedCode, systemError);
        case EPIPE:
            return NumberedError(BrokenPipeCode, systemError);
        default:
            // The system's own number, with the generic text even where it collides with one of
            // the fixed numbers above (EIO is 5): the text must say what happened.
            return EInOutError(TFailureKind::System, systemError,
                               "I/O エラー (" + std::to_string(systemError) + ")", systemError);
    }
}

EInOutError InOutErrorFromOpen(int systemError, std::string_view name) {
    // For example, opening "gone/f.txt" where "gone" does not exist reports PathNotFoundCode (3),
    // not FileNotFoundCode (2). IsExistingFolder never raises, so this check cannot replace the
    // open's own failure.
    if (systemError == ENOENT && !IsExistingFolder(ParentFolder(name))) {
        return NumberedError(PathNotFoundCode, systemError);
    }
    return InOutErrorFromSystem(systemError);
}

}  // namespace kalvento
