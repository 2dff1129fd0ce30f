#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvento {

// A failure of the reader or the writer: a number, and the message the user is shown.
class EInOutError : public std::runtime_error {
public:
    EInOutError(int errorCode, const std::string& message);

    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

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

// The failure for a system error number met while opening the named file. A missing entry whose
// folder exists is "file not found"; one whose folder is missing, "invalid name".
EInOutError InOutErrorFromOpen(int systemError, std::string_view name);

// The failure for a system error number met while reading, writing or closing.
EInOutError InOutErrorFromSystem(int systemError);

}  // namespace kalvento
