#pragma once
#include <wctype.h>
#include <string>
#include <vector>

namespace test {

// The keyboard letter that "&" marks in a label, upper-cased; 0 for none ("&&" is a plain "&").
inline wchar_t MnemonicOf(const std::wstring& label)
{
    for (size_t i = 0; i + 1 < label.size(); i++) {
        if (label[i] != L'&')
            continue;
        if (label[i + 1] != L'&')
            return wchar_t(towupper(label[i + 1]));
        i++;
    }
    return 0;
}

// The labels that share a keyboard letter with an earlier one, each as "letter: label".
inline std::vector<std::wstring> SharedMnemonics(const std::vector<std::wstring>& labels)
{
    std::vector<std::wstring> shared;
    std::wstring seen;
    for (const std::wstring& label : labels) {
        wchar_t letter = MnemonicOf(label);
        if (!letter)
            continue;
        if (seen.find(letter) != std::wstring::npos)
            shared.push_back(std::wstring(1, letter) + L": " + label);
        seen += letter;
    }
    return shared;
}

}  // namespace test
