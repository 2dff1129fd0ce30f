#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvento {

// Which file of a conversion a failure concerns, where the layer that raised it knows.
enum class TFileRole { Unknown, Input, Output };

// What a failure of the file layer is, for callers that tell it in their own words: one of the
// conditions the user can act on, or another failure of the system, whose number may well equal
// one of theirs (EIO is 5, as "access denied" is).
enum class TFailureKind {
    FileNotFound,
    PathNotFound,
    TooManyOpenFiles,
    AccessDenied,
    SharingViolation,
    BrokenPipe,
    System,
};

// A failure of the reader or the writer: a number, and the message the user is shown; and, for
// callers that tell more than the window, its kind, the system's own error number behind it and
// the file it concerns.
class EInOutError : public std::runtime_error {
public:
    EInOutError(TFailureKind kind, int errorCode, const std::string& message, int systemError = 0);

    TFailureKind Kind() const noexcept { return FKind; }
    int ErrorCode() const noexcept { return FErrorCode; }
    // The system's error number, or 0 where the failure is none of the system's.
    int SystemError() const noexcept { return FSystemError; }
    TFileRole Role() const noexcept { return FRole; }

    // The same failure, known to concern that file (a role known already stays).
    EInOutError About(TFileRole role) const {
        EInOutError failure = *this;
        if (failure.FRole == TFileRole::Unknown) {
            failure.FRole = role;
        }
        return failure;
    }

private:
    TFailureKind FKind;
    int FErrorCode;
    int FSystemError;
    TFileRole FRole = TFileRole::Unknown;
};

// Runs the action; a file failure that leaves it is known to concern that file.
template <class TAction>
decltype(auto) ConcerningFile(TFileRole role, TAction&& action) {
    try {
        return action();
    } catch (const EInOutError& failure) {
        throw failure.About(role);
    }
}

// The size query could not open its file: "ファイル <name> は開けません".
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const std::string& fileName);

    const std::string& FileName() const noexcept { return FFileName; }

private:
    std::string FFileName;
};

// The message of EFOpenError for a name; callers that must show the name otherwise (escaped on
// a terminal) build it from the name they show.
std::string FOpenErrorMessage(std::string_view fileName);

// The numbers the file layer reports for conditions the user can act on.
inline constexpr int FileNotFoundCode = 2;
inline constexpr int PathNotFoundCode = 3;
inline constexpr int TooManyOpenFilesCode = 4;
inline constexpr int AccessDeniedCode = 5;
inline constexpr int SharingViolationCode = 32;
// A pipe whose reader has gone; the system's own number for it (EPIPE, 32) is the sharing
// conflict's, so it gets the number the classic platform gives it.
inline constexpr int BrokenPipeCode = 109;

// The message that belongs to a number: the fixed texts of the first four, "I/O エラー (n)" for
// every other one.
std::string InOutErrorMessage(int errorCode);

// The failure of one of the numbered conditions above, with its fixed text, and the system's
// number behind it where there is one.
EInOutError NumberedError(int errorCode, int systemError = 0);

// The failure for a system error number met while opening the named file. A missing entry whose
// folder exists is "file not found"; one whose folder is missing, "invalid name".
EInOutError InOutErrorFromOpen(int systemError, std::string_view name);

// The failure for a system error number met while reading, writing or closing.
EInOutError InOutErrorFromSystem(int systemError);

}  // namespace kalvento
