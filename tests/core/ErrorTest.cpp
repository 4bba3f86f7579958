#include "core/Win32.h"
#include "core/Error.h"
#include <gtest/gtest.h>
#include <string>
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TestTexts.h"

namespace {

std::wstring MessageIn(int32_t language, const Error& error)
{
    int32_t saved = gUiLanguage;
    gUiLanguage = language;
    Str message = ErrorMessage(error);
    gUiLanguage = saved;
    EXPECT_FALSE(message.IsNull()) << error.Code();
    return TextOf(message);
}

TEST(ErrorMessage, SpeaksBothLanguages)
{
    const wchar_t* const name = L"C:\\x\\a.txt";
    const struct {
        int32_t code;
        const wchar_t* text;
        const wchar_t* english;
        const wchar_t* polish;
    } cases[] = {
        {2, name, L"\"C:\\x\\a.txt\" not found.", L"Nie znalazłem \"C:\\x\\a.txt\"."},
        {3, name, L"\"C:\\x\\a.txt\" not found.", L"Nie znalazłem \"C:\\x\\a.txt\"."},
        {15, L"D:", L"\"D:\" not found.", L"Nie znalazłem \"D:\"."},
        {110, name, L"\"C:\\x\\a.txt\" not found.", L"Nie znalazłem \"C:\\x\\a.txt\"."},
        {5, nullptr, L"Access denied for file \"\"\nMay be used by another program.",
         L"Plik \"\" jest niedostępny\nMoże być używany przez inny program."},
        {32, name, L"Access denied for file \"C:\\x\\a.txt\"\nMay be used by another program.",
         L"Plik \"C:\\x\\a.txt\" jest niedostępny\nMoże być używany przez inny program."},
        {33, name, L"Access denied for file \"C:\\x\\a.txt\"\nMay be used by another program.",
         L"Plik \"C:\\x\\a.txt\" jest niedostępny\nMoże być używany przez inny program."},
        {19, name, L"\"C:\\x\\a.txt\" is write protected.",
         L"Plik \"C:\\x\\a.txt\" chroniony przed zapisem."},
        {29, name, L"Write fault, file \"C:\\x\\a.txt\".", L"Nieudany zapis do pliku \"C:\\x\\a.txt\"."},
        {30, name, L"Read fault, file \"C:\\x\\a.txt\".", L"Nieudany odczyt z pliku \"C:\\x\\a.txt\"."},
        {39, name, L"There is no free space for \"C:\\x\\a.txt\".",
         L"Brak wolnego miejsca dla \"C:\\x\\a.txt\"."},
        {112, name, L"There is no free space for \"C:\\x\\a.txt\".",
         L"Brak wolnego miejsca dla \"C:\\x\\a.txt\"."},
        {80, name, L"\"C:\\x\\a.txt\" already exists.", L"\"C:\\x\\a.txt\" już istnieje."},
        {183, name, L"\"C:\\x\\a.txt\" already exists.", L"\"C:\\x\\a.txt\" już istnieje."},
        {145, L"C:\\x", L"Directory \"C:\\x\" is not empty.", L"Katalog \"C:\\x\" musi być pusty."},
        {206, name, L"Name too long \"C:\\x\\a.txt\".", L"Zbyt długa nazwa \"C:\\x\\a.txt\"."},
        {193, name, L"\"C:\\x\\a.txt\" is not a valid Windows program.",
         L"Plik \"C:\\x\\a.txt\" nie jest programem dla Windows."},
        {-4, name, L"Unexpected end of file \"C:\\x\\a.txt\".",
         L"Niespodziewany koniec pliku \"C:\\x\\a.txt\"."},
        {-300, L"a.txt", L"Corrupted file \"a.txt\".", L"Uszkodzony plik \"a.txt\"."},
        {111, name, L"Buffer overflow.", L"Przekroczono granice bufora."},
        {123, name, L"Invalid file or directory name.", L"Nieprawidłowa nazwa pliku lub katalogu"},
        {161, nullptr, L"Invalid file or directory name.", L"Nieprawidłowa nazwa pliku lub katalogu"},
        {267, name, L"Invalid file or directory name.", L"Nieprawidłowa nazwa pliku lub katalogu"},
        {1112, nullptr, L"No disk.", L"Brak dysku w napędzie."},
        {-2, nullptr, L"index out of range.", L"Indeks poza dozwolonymi granicami."},
        {-3, nullptr, L"Internal error.", L"Niespodziewany błąd wewnętrzny."},
        {1234, name, L"Error number 1234.", L"Błąd numer 1234."},
        {-7, L"StrFormat unknown format", L"Error number -7.", L"Błąd numer -7."},
        {0, nullptr, L"Error number 0.", L"Błąd numer 0."},
    };
    for (const auto& c : cases) {
        Error error(c.code, c.text);
        EXPECT_EQ(c.english, MessageIn(kEnglish, error)) << c.code;
        EXPECT_EQ(c.polish, MessageIn(kPolish, error)) << c.code;
        // Every language other than Polish speaks English.
        EXPECT_EQ(c.english, MessageIn(kPolish + 1, error)) << c.code;
    }
    for (int32_t code : {8, 14})
        EXPECT_TRUE(ErrorMessage(Error(code, name)).IsNull());
}

// A key is never worded as a file, and every code has a sentence, the memory codes too.
TEST(KeyErrorMessage, SpeaksBothLanguages)
{
    const struct {
        int32_t code;
        const wchar_t* english;
        const wchar_t* polish;
    } cases[] = {
        {5, L"Access to the key is denied.", L"Brak dostępu do klucza."},
        {1018, L"The key was deleted while it was being written.",
         L"Klucz został usunięty w trakcie zapisu."},
        {1021, L"Its parent key is temporary and cannot hold lasting keys.",
         L"Klucz nadrzędny jest tymczasowy i nie może zawierać trwałych kluczy."},
        {2, L"Error number 2.", L"Błąd numer 2."},
        {8, L"Error number 8.", L"Błąd numer 8."},
        {1450, L"Error number 1450.", L"Błąd numer 1450."},
    };
    int32_t saved = gUiLanguage;
    for (const auto& c : cases) {
        gUiLanguage = kEnglish;
        EXPECT_STREQ(c.english, KeyErrorMessage(c.code).Text()) << c.code;
        gUiLanguage = kPolish;
        EXPECT_STREQ(c.polish, KeyErrorMessage(c.code).Text()) << c.code;
    }
    gUiLanguage = saved;
}

TEST(Error, CopiesOwnTheirText)
{
    // Created on the heap so that it can be deleted while its copies live on. A copy that kept
    // only the pointer would read freed memory in the checks after the delete.
    Error* first = new WinError(2, L"C:\\x\\a.txt");
    Error copy = *first;
    Error assigned;
    assigned = *first;
    EXPECT_NE(first->Text(), copy.Text());
    delete first;
    EXPECT_EQ(2, copy.Code());
    EXPECT_STREQ(L"C:\\x\\a.txt", copy.Text());
    EXPECT_STREQ(L"C:\\x\\a.txt", assigned.Text());

    // Assigning an error without text must drop the old text; otherwise the new code would be
    // shown with the former file name.
    assigned = Error(-3);
    EXPECT_EQ(nullptr, assigned.Text());
    copy.SetText(L"other");
    EXPECT_STREQ(L"other", copy.Text());
    copy.SetText(nullptr);
    EXPECT_EQ(nullptr, copy.Text());
}

TEST(Error, OutOfMemoryCodesBecomeMemoryError)
{
    const struct {
        uint32_t code;
        const wchar_t* name;
        int32_t thrownCode;
        const wchar_t* thrownText;
    } cases[] = {
        {8, L"a.txt", 8, nullptr},
        {14, L"a.txt", 8, nullptr},
        {2, L"a.txt", 2, L"a.txt"},
        {5, nullptr, 5, nullptr},
    };
    for (bool fromLastError : {false, true}) {
        for (const auto& c : cases) {
            try {
                if (fromLastError) {
                    SetLastError(c.code);
                    ThrowLastError(c.name);
                }
                ThrowWinError(c.code, c.name);
            } catch (const MemoryError& e) {
                EXPECT_EQ(8, c.thrownCode) << c.code;
                EXPECT_EQ(nullptr, e.Text());
            } catch (const WinError& e) {
                EXPECT_EQ(c.thrownCode, e.Code());
                if (c.thrownText)
                    EXPECT_STREQ(c.thrownText, e.Text());
                else
                    EXPECT_EQ(nullptr, e.Text());
            }
        }
    }
}

}  // namespace
