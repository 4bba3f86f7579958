#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>

// The windows under test are drawn with the faces that a Windows user has: the caption buttons
// are glyphs of Marlett (the close box is its "r"), dialogs use Tahoma or the face of the message
// font, the installer's header asks for Arial. A missing face is replaced silently by another one,
// which then draws letters where Windows draws symbols.
namespace {

std::wstring FaceChosenFor(const wchar_t* face)
{
    LOGFONTW wanted = {};
    wanted.lfHeight = -12;
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&wanted);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return chosen;
}

}  // namespace

TEST(SystemFonts, AreThoseOfWindows)
{
    EXPECT_EQ(L"Marlett", FaceChosenFor(L"Marlett"));
    EXPECT_EQ(L"Tahoma", FaceChosenFor(L"Tahoma"));
    // Arial itself is not free; a face with its metrics stands in for it, never a bitmap font.
    std::wstring arial = FaceChosenFor(L"Arial");
    EXPECT_TRUE(arial == L"Arial" || arial == L"Liberation Sans") << arial.c_str();
}
