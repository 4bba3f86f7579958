#include "core/ErrorMessage.h"
#include "core/Language.h"

namespace {

struct FramedMessage {
    int32_t codes[4];  // unused places are 0
    const wchar_t* englishPrefix;
    const wchar_t* englishSuffix;
    const wchar_t* polishPrefix;
    const wchar_t* polishSuffix;
};

// Messages that name the error's subject between a prefix and a suffix.
const FramedMessage kFramedMessages[] = {
    {{2, 3, 15, 110}, L"\"", L"\" not found.", L"Nie znalazłem \"", L"\"."},
    {{5, 32, 33},
     L"Access denied for file \"",
     L"\"\nMay be used by another program.",
     L"Plik \"",
     L"\" jest niedostępny\nMoże być używany przez inny program."},
    {{19}, L"\"", L"\" is write protected.", L"Plik \"", L"\" chroniony przed zapisem."},
    {{29}, L"Write fault, file \"", L"\".", L"Nieudany zapis do pliku \"", L"\"."},
    {{30}, L"Read fault, file \"", L"\".", L"Nieudany odczyt z pliku \"", L"\"."},
    {{39, 112}, L"There is no free space for \"", L"\".", L"Brak wolnego miejsca dla \"", L"\"."},
    {{80, 183}, L"\"", L"\" already exists.", L"\"", L"\" już istnieje."},
    {{145}, L"Directory \"", L"\" is not empty.", L"Katalog \"", L"\" musi być pusty."},
    {{206}, L"Name too long \"", L"\".", L"Zbyt długa nazwa \"", L"\"."},
    {{-4}, L"Unexpected end of file \"", L"\".", L"Niespodziewany koniec pliku \"", L"\"."},
    {{-300}, L"Corrupted file \"", L"\".", L"Uszkodzony plik \"", L"\"."},
};

struct FixedMessage {
    int32_t codes[3];  // unused places are 0
    const wchar_t* english;
    const wchar_t* polish;
};

// Messages that ignore the subject.
const FixedMessage kFixedMessages[] = {
    {{111}, L"Buffer overflow.", L"Przekroczono granice bufora."},
    {{123, 161, 267}, L"Invalid file or directory name.", L"Nieprawidłowa nazwa pliku lub katalogu"},
    {{1112}, L"No disk.", L"Brak dysku w napędzie."},
    {{-2}, L"index out of range.", L"Indeks poza dozwolonymi granicami."},
    {{-3}, L"Internal error.", L"Niespodziewany błąd wewnętrzny."},
};

// No row lists code 0, so the zeros of unused places never match.
template <int32_t N>
bool HasCode(const int32_t (&codes)[N], int32_t code)
{
    if (code == 0) {
        return false;
    }
    for (int32_t listed : codes) {
        if (listed == code) {
            return true;
        }
    }
    return false;
}

}  // namespace

Str ErrorMessage(const Error& error)
{
    int32_t code = error.Code();
    // The out-of-memory codes have no message here: the error report has its own fixed sentence.
    if (code == 8 || code == 14) {
        return Str();
    }
    for (const FramedMessage& message : kFramedMessages) {
        if (HasCode(message.codes, code)) {
            const wchar_t* subject = error.Text() ? error.Text() : L"";
            const wchar_t* pieces[] = {Pick(message.polishPrefix, message.englishPrefix), subject,
                                       Pick(message.polishSuffix, message.englishSuffix), nullptr};
            return Str::Join(pieces);
        }
    }
    for (const FixedMessage& message : kFixedMessages) {
        if (HasCode(message.codes, code)) {
            return Str::FromText(Pick(message.polish, message.english));
        }
    }
    Str number = Str::FromInt(code);
    const wchar_t* pieces[] = {Pick(L"Błąd numer ", L"Error number "), number.Text(), L".", nullptr};
    return Str::Join(pieces);
}
