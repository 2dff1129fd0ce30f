/*
 * Builds the question asked before replacing an existing output, its name first.
 */
#include "CoreTexts.h"

namespace kalvento::texts {

std::string OutputExistsQuestion(std::string_view outputName) {
    std::string question(outputName);
    question += " は既に存在します。\r\n上書きしますか？";
    return question;
}

}  // namespace kalvento::texts
