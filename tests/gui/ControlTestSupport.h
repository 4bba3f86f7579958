#pragma once
#include "core/Win32.h"
#include <gtest/gtest.h>
#include "gui/Control.h"
#include "gui/ElasticGroup.h"
#include "gui/Form.h"
#include "gui/GdiObj.h"

// A hidden form at a chosen DPI whose content is a vertical group, for the controls under test.
class ControlTest : public ::testing::Test {
protected:
    void UseDpi(int32_t dpi)
    {
        form.SetDpi(dpi);
        form.RebuildFonts(dpi);
        if (!root)
            root = new ElasticGroup(false, &form);
    }
    void SetUp() override { UseDpi(96); }

    // The extent of text in the control's own font, measured independently of the control.
    static SIZE TextExtent(Control& control, const wchar_t* text)
    {
        DCRef dc;
        control.GetDC(dc);
        SelectFontInto(control, dc);
        SIZE size = {};
        EXPECT_TRUE(GetTextExtentPoint32W(dc.Hdc(), text, lstrlenW(text), &size));
        return size;
    }

    // The average character width of the control's font, the way the system's dialogs count it.
    static int32_t AverageCharWidth(Control& control)
    {
        return (TextExtent(control, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx + 26) / 52;
    }

    // Where the control's window is, in the form's client coordinates.
    Rect PlacedRect(Control& control)
    {
        RECT r = {};
        GetWindowRect(control.Handle(), &r);
        MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
        return Rect::From(r);
    }

    Form form{kFormDialog | kFormNoTooltip, L"Control Test", nullptr, 1};
    ElasticGroup* root = nullptr;

private:
    static void SelectFontInto(Control& control, const DCRef& dc)
    {
        HFONT font = reinterpret_cast<HFONT>(control.SendMsg(WM_GETFONT, 0, 0));
        ASSERT_NE(nullptr, font);
        SelectFontHandle(font, dc);
    }
};
