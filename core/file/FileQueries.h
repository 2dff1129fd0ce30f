#pragma once

#include <cstdint>
#include <string_view>

namespace kalvento {

// True when the name denotes an existing entry that is not a folder. Never raises.
bool IsExistingFile(std::string_view name) noexcept;

// True when the name denotes an existing folder, links followed. Never raises.
bool IsExistingFolder(std::string_view name) noexcept;

// The file's size in bytes, taken without any lock, so it works while a reader holds the file.
// Raises EFOpenError "ファイル <name> は開けません" when the file cannot be opened.
std::int64_t QueryFileSize(std::string_view name);

}  // namespace kalvento
