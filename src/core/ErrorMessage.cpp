#include "core/ErrorMessage.h"
#include "core/Language.h"

namespace {

// One row serves several codes with the same wording. With subject a.txt, code 2 reads "a.txt" not
// found. in English. A fifth code in a row needs a larger array here.
struct FramedMessage {
    int32_t codes[4];  // unused places are 0
    UiText prefix;
    UiText suffix;
};

// Messages that name the error's subject between a prefix and a suffix.
const FramedMessage kFramedMessages[] = {
    {{2, 3, 15, 110}, {L"Nie znalazłem \"", L"\""}, {L"\".", L"\" not found."}},
    {{5, 32, 33},
     {L"Plik \"", L"Access denied for file \""},
     {L"\" jest niedostępny\nMoże być używany przez inny program.", L"\"\nMay be used by another program."}},
    {{19}, {L"Plik \"", L"\""}, {L"\" chroniony przed zapisem.", L"\" is write protected."}},
    {{29}, {L"Nieudany zapis do pliku \"", L"Write fault, file \""}, {L"\".", L"\"."}},
    {{30}, {L"Nieudany odczyt z pliku \"", L"Read fault, file \""}, {L"\".", L"\"."}},
    {{39, 112}, {L"Brak wolnego miejsca dla \"", L"There is no free space for \""}, {L"\".", L"\"."}},
    {{80, 183}, {L"\"", L"\""}, {L"\" już istnieje.", L"\" already exists."}},
    {{145}, {L"Katalog \"", L"Directory \""}, {L"\" musi być pusty.", L"\" is not empty."}},
    {{206}, {L"Zbyt długa nazwa \"", L"Name too long \""}, {L"\".", L"\"."}},
    // A program that Windows cannot start, such as an installed program file that is none.
    {{193},
     {L"Plik \"", L"\""},
     {L"\" nie jest programem dla Windows.", L"\" is not a valid Windows program."}},
    {{-4}, {L"Niespodziewany koniec pliku \"", L"Unexpected end of file \""}, {L"\".", L"\"."}},
    {{-300}, {L"Uszkodzony plik \"", L"Corrupted file \""}, {L"\".", L"\"."}},
    // A composed sentence is the whole message.
    {{-8}, {L"", L""}, {L"", L""}},
};

struct FixedMessage {
    int32_t codes[3];  // unused places are 0
    UiText text;
};

// Messages that ignore the subject.
const FixedMessage kFixedMessages[] = {
    {{111}, {L"Przekroczono granice bufora.", L"Buffer overflow."}},
    {{123, 161, 267}, {L"Nieprawidłowa nazwa pliku lub katalogu", L"Invalid file or directory name."}},
    {{1112}, {L"Brak dysku w napędzie.", L"No disk."}},
    {{-2}, {L"Indeks poza dozwolonymi granicami.", L"index out of range."}},
    {{-3}, {L"Niespodziewany błąd wewnętrzny.", L"Internal error."}},
};

// Messages for a registry key, which the alert that shows one names itself.
const FixedMessage kKeyMessages[] = {
    {{5}, {L"Brak dostępu do klucza.", L"Access to the key is denied."}},
    {{1018},
     {L"Klucz został usunięty w trakcie zapisu.", L"The key was deleted while it was being written."}},
    {{1021},
     {L"Klucz nadrzędny jest tymczasowy i nie może zawierać trwałych kluczy.",
      L"Its parent key is temporary and cannot hold lasting keys."}},
};

const UiText kErrorNumber = {L"Błąd numer ", L"Error number "};

// No row lists code 0, so the zeros of unused places never match.
template <int32_t N>
bool HasCode(const int32_t (&codes)[N], int32_t code)
{
    if (code == 0)
        return false;
    for (int32_t listed : codes)
        if (listed == code)
            return true;
    return false;
}

template <int32_t N>
const FixedMessage* FindFixed(const FixedMessage (&messages)[N], int32_t code)
{
    for (const FixedMessage& message : messages)
        if (HasCode(message.codes, code))
            return &message;
    return nullptr;
}

Str ErrorNumber(int32_t code)
{
    Str number = Str::FromInt(code);
    const wchar_t* pieces[] = {kErrorNumber.Text(), number.Text(), L".", nullptr};
    return Str::Join(pieces);
}

}  // namespace

Str ErrorMessage(const Error& error)
{
    int32_t code = error.Code();
    // The out-of-memory codes have no message here: the error report has its own fixed sentence.
    if (code == 8 || code == 14)
        return Str();
    for (const FramedMessage& message : kFramedMessages) {
        if (HasCode(message.codes, code)) {
            const wchar_t* subject = error.Text() ? error.Text() : L"";
            const wchar_t* pieces[] = {message.prefix.Text(), subject, message.suffix.Text(), nullptr};
            return Str::Join(pieces);
        }
    }
    const FixedMessage* fixed = FindFixed(kFixedMessages, code);
    return fixed ? Str::FromText(fixed->text.Text()) : ErrorNumber(code);
}

Str KeyErrorMessage(int32_t code)
{
    const FixedMessage* fixed = FindFixed(kKeyMessages, code);
    return fixed ? Str::FromText(fixed->text.Text()) : ErrorNumber(code);
}
