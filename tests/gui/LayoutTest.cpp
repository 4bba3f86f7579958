#include "core/Win32.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>
#include "gui/ButtonsBar.h"
#include "gui/ElasticGroup.h"
#include "gui/Form.h"
#include "gui/Space.h"

namespace {

// A windowless child with given limits that records where its group puts it.
class FixedControl : public Control {
public:
    FixedControl(ControlGroup* parent, ::SizeLimits l, bool weak)
        : Control(parent, 0, kControlWindowless), limits(l), weakStretch(weak)
    {
        // Called last, once limits and weakStretch hold their values.
        CreateControlWindow(this, L"Fixed Test Control", 0, 0);
    }
    ::SizeLimits SizeLimits() override { return limits; }
    bool HasWeakStretch() override { return weakStretch; }
    // The rectangle is only recorded and not passed to Control, so the test sees exactly what the
    // group handed out.
    void SetBounds(const Rect& r) override { placed = r; }

    ::SizeLimits limits;
    bool weakStretch;
    Rect placed = {-1, -1, -1, -1};  // never placed
};

// Groups add this value like any other length, so sums such as N + 88 and 2 * N must still fit
// into int32_t.
constexpr int32_t N = kNoSizeLimit;

// Used by both tables; the limits table leaves expected empty.
struct ChildSpec {
    ::SizeLimits limits;
    bool weak;
    bool collapsed;
    Rect expected;
};

struct GroupCase {
    const char* name;
    bool horizontal;
    int32_t dpi;
    int32_t align, spacing, marginX, marginY;
    Rect bounds;
    std::vector<ChildSpec> children;
};

::SizeLimits Fixed(int32_t w, int32_t h)
{
    return {w, h, w, h};
}

// Equals the initial value of FixedControl::placed, so it shows that SetBounds was not called.
const Rect kUntouched = {-1, -1, -1, -1};

// One case to a row: its name, then horizontal, dpi, align, spacing and margins with the bounds, then
// one child to a line, each with the rectangle it must get.
// clang-format off
const GroupCase kGroupCases[] = {
    {"field and button share 300, the field takes the rest",
     true, 96, kAlignStart, 8, 0, 0, {0, 0, 300, 30},
     {{{70, 20, N, 20}, false, false, {0, 0, 212, 30}},
      {Fixed(80, 23), false, false, {220, 0, 300, 30}}}},
    {"a space pushes two buttons to the right",
     true, 96, kAlignStart, 8, 0, 0, {0, 0, 300, 30},
     {{{0, 0, N, N}, true, false, {0, 0, 134, 30}},
      {Fixed(75, 23), false, false, {142, 0, 217, 30}},
      {Fixed(75, 23), false, false, {225, 0, 300, 30}}}},
    {"fixed children start at the left with align 0",
     true, 96, kAlignStart, 10, 0, 0, {0, 0, 300, 30},
     {{Fixed(80, 23), false, false, {0, 0, 80, 30}},
      {Fixed(80, 23), false, false, {90, 0, 170, 30}}}},
    {"fixed children are centred with align 1",
     true, 96, kAlignCenter, 10, 0, 0, {0, 0, 300, 30},
     {{Fixed(80, 23), false, false, {65, 0, 145, 30}},
      {Fixed(80, 23), false, false, {155, 0, 235, 30}}}},
    {"fixed children sit at the right edge with align 2",
     true, 96, kAlignEnd, 10, 0, 0, {0, 0, 300, 30},
     {{Fixed(80, 23), false, false, {130, 0, 210, 30}},
      {Fixed(80, 23), false, false, {220, 0, 300, 30}}}},
    {"a vertical group leaves the room below its last child, whatever align says",
     false, 96, kAlignEnd, 5, 0, 0, {10, 10, 110, 210},
     {{Fixed(50, 20), false, false, {10, 10, 110, 30}},
      {Fixed(50, 30), false, false, {10, 35, 110, 65}}}},
    {"room flows past a child at its maximum to the next one",
     true, 96, kAlignStart, 0, 0, 0, {0, 0, 300, 20},
     {{{0, 20, N, 20}, false, false, {0, 0, 250, 20}},
      {{0, 20, 50, 20}, false, false, {250, 0, 300, 20}}}},
    {"equal room per weight keeps child order, the rounding goes to the last",
     true, 96, kAlignStart, 0, 0, 0, {0, 0, 301, 20},
     {{{0, 20, N, 20}, false, false, {0, 0, 150, 20}},
      {{0, 20, N, 20}, false, false, {150, 0, 301, 20}}}},
    {"a weak stretcher gets room only once the others are full",
     true, 96, kAlignStart, 0, 0, 0, {0, 0, 300, 20},
     {{{0, 20, N, 20}, true, false, {0, 0, 200, 20}},
      {{50, 20, 100, 20}, false, false, {200, 0, 300, 20}}}},
    {"too narrow a group gives every child its minimum and overflows",
     true, 96, kAlignEnd, 0, 0, 0, {0, 0, 100, 20},
     {{{80, 20, N, 20}, false, false, {0, 0, 80, 20}},
      {Fixed(60, 20), false, false, {80, 0, 140, 20}}}},
    {"a collapsed child takes no size and no gap and is not moved",
     true, 96, kAlignStart, 10, 0, 0, {0, 0, 300, 20},
     {{Fixed(50, 20), false, false, {0, 0, 50, 20}},
      {Fixed(50, 20), false, true, kUntouched},
      {Fixed(50, 20), false, false, {60, 0, 110, 20}}}},
    {"at 144 dpi a spacing of 8 is 12 pixels and a margin of 12 is 18",
     true, 144, kAlignStart, 8, 12, 12, {0, 0, 400, 100},
     {{Fixed(50, 20), false, false, {18, 18, 68, 82}},
      {Fixed(50, 20), false, false, {80, 18, 130, 82}}}},
};
// clang-format on

class LayoutTest : public ::testing::Test {
protected:
    // Fixes the scale at 96, where one layout unit is one pixel, whatever dpi the form starts
    // with.
    void SetUp() override { form.SetDpi(96); }

    Form form{kFormDialog | kFormNoTooltip, L"Layout Test", nullptr, 1};
};

TEST_F(LayoutTest, ElasticGroupPlacesItsChildren)
{
    for (const GroupCase& c : kGroupCases) {
        SCOPED_TRACE(c.name);
        form.SetDpi(c.dpi);
        auto* group = new ElasticGroup(c.horizontal, &form);
        group->align = c.align;
        group->spacing = c.spacing;
        group->marginX = c.marginX;
        group->marginY = c.marginY;
        std::vector<FixedControl*> children;
        for (const ChildSpec& s : c.children) {
            children.push_back(new FixedControl(group, s.limits, s.weak));
            if (s.collapsed)
                children.back()->Collapse();
        }
        group->SizeLimits();
        group->SetBounds(c.bounds);
        for (size_t i = 0; i < children.size(); i++) {
            SCOPED_TRACE(i);
            const Rect& want = c.children[i].expected;
            const Rect& got = children[i]->placed;
            EXPECT_EQ(want.left, got.left);
            EXPECT_EQ(want.top, got.top);
            EXPECT_EQ(want.right, got.right);
            EXPECT_EQ(want.bottom, got.bottom);
        }
        delete group;
        EXPECT_EQ(nullptr, form.content);
    }
}

struct LimitsCase {
    const char* name;
    bool horizontal;
    int32_t dpi, spacing, marginX, marginY;
    std::vector<ChildSpec> children;  // expected rectangles unused
    ::SizeLimits expected;
};

// First row: 70 + 80 + 8 = 158 is the minimum length, and N + 80 + 8 the maximum. Across, the
// larger value counts, 23 and 24. An unbounded weak stretcher is ignored in the maximum across,
// which keeps the second group 100 wide. If there are only such children, the largest minimum, 7,
// serves as the maximum too. In the last row, spacing 8 becomes 12 and the margins 12 and 4 become
// 18 and 6 on each side: 148 by 32, untouched by the collapsed child of height 40.
const LimitsCase kLimitsCases[] = {
    {"a row adds lengths and gaps along and takes the largest across",
     true,
     96,
     8,
     0,
     0,
     {{{70, 20, N, 24}, false, false, {}}, {Fixed(80, 23), false, false, {}}},
     {158, 23, N + 88, 24}},
    {"an unbounded weak stretcher leaves the maximum across alone",
     false,
     96,
     0,
     0,
     0,
     {{{0, 0, N, N}, true, false, {}}, {Fixed(100, 20), false, false, {}}},
     {100, 20, 100, N + 20}},
    {"a group of weak stretchers only is as thick as its largest minimum",
     true,
     96,
     0,
     0,
     0,
     {{{0, 7, N, N}, true, false, {}}, {{0, 5, N, N}, true, false, {}}},
     {0, 7, 2 * N, 7}},
    {"collapsed children count for nothing, margins scale with the dpi",
     true,
     144,
     8,
     12,
     4,
     {{Fixed(50, 20), false, false, {}}, {Fixed(50, 40), false, true, {}}, {Fixed(50, 20), false, false, {}}},
     {50 + 12 + 50 + 36, 20 + 12, 50 + 12 + 50 + 36, 20 + 12}},
};

TEST_F(LayoutTest, ElasticGroupLimitsSumAlongAndMaximiseAcross)
{
    for (const LimitsCase& c : kLimitsCases) {
        SCOPED_TRACE(c.name);
        form.SetDpi(c.dpi);
        auto* group = new ElasticGroup(c.horizontal, &form);
        group->spacing = c.spacing;
        group->marginX = c.marginX;
        group->marginY = c.marginY;
        for (const ChildSpec& s : c.children) {
            auto* child = new FixedControl(group, s.limits, s.weak);
            if (s.collapsed)
                child->Collapse();
        }
        ::SizeLimits got = group->SizeLimits();
        EXPECT_EQ(c.expected.minWidth, got.minWidth);
        EXPECT_EQ(c.expected.minHeight, got.minHeight);
        EXPECT_EQ(c.expected.maxWidth, got.maxWidth);
        EXPECT_EQ(c.expected.maxHeight, got.maxHeight);
        delete group;
    }
}

TEST_F(LayoutTest, CollapsedGroupMeasuresNothingAndShowLeavesCollapsedChildrenHidden)
{
    auto* group = new ElasticGroup(true, &form);
    auto* kept = new FixedControl(group, Fixed(50, 20), false);
    auto* collapsed = new FixedControl(group, Fixed(50, 20), false);
    kept->Show();
    collapsed->Show();
    // The child was shown before it collapses, so a later Show of the group could wrongly bring it
    // back.
    collapsed->Collapse();
    group->Hide();
    EXPECT_FALSE(kept->IsVisible());
    group->Show();
    EXPECT_TRUE(kept->IsVisible());
    EXPECT_FALSE(collapsed->IsVisible());

    // A collapsed group reports zero even though it still holds a child 50 wide.
    group->Collapse();
    ::SizeLimits limits = group->SizeLimits();
    EXPECT_EQ(0, limits.minWidth);
    EXPECT_EQ(0, limits.maxWidth);
    EXPECT_EQ(0, limits.maxHeight);
}

TEST_F(LayoutTest, NestedGroupsDestroyAllTheirChildren)
{
    // Counts living instances through a reference to the test's local variable, so all of them
    // must be gone before the test returns.
    struct Counted : FixedControl {
        Counted(ControlGroup* parent, int& live) : FixedControl(parent, Fixed(1, 1), false), count(live)
        {
            count++;
        }
        ~Counted() override { count--; }
        int& count;
    };
    int live = 0;
    auto* outer = new ElasticGroup(false, &form);
    auto* inner = new ElasticGroup(true, outer);
    new Counted(inner, live);
    new Counted(outer, live);
    // The bar adds a second kind of group to the tree, so its destructor is checked along with
    // that of ElasticGroup.
    auto* bar = new ButtonsBar(outer);
    new Counted(bar, live);
    new Counted(bar, live);
    EXPECT_EQ(4, live);
    // Only the outermost group is deleted; the four children at both depths have to follow.
    delete outer;
    EXPECT_EQ(0, live);
    EXPECT_EQ(nullptr, form.content);
}

TEST_F(LayoutTest, GroupsAnswerWithTheirFirstAnsweringChildUntilItIsGone)
{
    // A child that answers every point with its own id and tooltip, or with none.
    struct Answering : FixedControl {
        Answering(ControlGroup* parent, int32_t id, const wchar_t* tip)
            : FixedControl(parent, Fixed(1, 1), false), answer(id), text(tip)
        {
        }
        int32_t IdAt(Point) override { return answer; }
        Str TooltipTextAt(Point) override { return text ? Str::FromText(text) : Str(); }
        int32_t answer;
        const wchar_t* text;
    };
    for (bool bar : {false, true}) {
        SCOPED_TRACE(bar ? "buttons bar" : "elastic group");
        ControlGroup* group =
            bar ? static_cast<ControlGroup*>(new ButtonsBar(&form)) : new ElasticGroup(true, &form);
        new Answering(group, 0, nullptr);
        auto* first = new Answering(group, 5, L"first");
        auto* second = new Answering(group, 7, L"second");
        EXPECT_EQ(5, group->IdAt(Point{0, 0}));
        EXPECT_STREQ(L"first", group->TooltipTextAt(Point{0, 0}).Text());
        delete first;
        EXPECT_EQ(7, group->IdAt(Point{0, 0}));
        EXPECT_STREQ(L"second", group->TooltipTextAt(Point{0, 0}).Text());
        delete second;
        EXPECT_EQ(0, group->IdAt(Point{0, 0}));
        EXPECT_TRUE(group->TooltipTextAt(Point{0, 0}).IsNull());
        delete group;
    }
}

TEST_F(LayoutTest, ButtonsBarAlignsItsButtonsRightInOrder)
{
    for (int32_t dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        form.SetDpi(dpi);
        auto* bar = new ButtonsBar(&form);
        auto* a = new FixedControl(bar, Fixed(60, 23), false);
        // Sits between a and b, so a leftover gap or its width of 90 would shift a.
        auto* hidden = new FixedControl(bar, Fixed(90, 23), false);
        auto* b = new FixedControl(bar, Fixed(70, 25), false);
        auto* c = new FixedControl(bar, Fixed(80, 23), false);
        hidden->Collapse();
        const int32_t gap = MulDiv(8, dpi, 96);
        const int32_t top = MulDiv(8, dpi, 96);

        ::SizeLimits limits = bar->SizeLimits();
        // Three visible buttons make two gaps: 210 + 16 = 226 at 96 dpi, 210 + 24 = 234 at 144.
        // Minimum and maximum are equal, so the bar does not stretch.
        EXPECT_EQ(60 + 70 + 80 + 2 * gap, limits.minWidth);
        EXPECT_EQ(limits.minWidth, limits.maxWidth);
        EXPECT_EQ(25 + top, limits.minHeight);
        EXPECT_EQ(limits.minHeight, limits.maxHeight);

        // The bar is wider than its buttons need, and the spare room stays on the left. At 96 dpi
        // c spans 320 to 400, b 242 to 312 and a 174 to 234. The button c is 23 high but is
        // stretched to the tallest one's 25.
        bar->SetBounds({0, 0, 400, 25 + top});
        EXPECT_EQ(400, c->placed.right);
        EXPECT_EQ(320, c->placed.left);
        EXPECT_EQ(top, c->placed.top);
        EXPECT_EQ(25 + top, c->placed.bottom);
        EXPECT_EQ(320 - gap, b->placed.right);
        EXPECT_EQ(320 - gap - 70, b->placed.left);
        EXPECT_EQ(b->placed.left - gap, a->placed.right);
        EXPECT_EQ(a->placed.right - 60, a->placed.left);
        EXPECT_EQ(kUntouched.left, hidden->placed.left);
        delete bar;
    }
}

TEST_F(LayoutTest, ButtonsBarWidensTinyButtonsToTwoLetters)
{
    auto* bar = new ButtonsBar(&form);
    bar->marginTop = 0;
    // With a single button there is no gap, so the bar's minimum is the widened button itself:
    // twice the width of "O" instead of 1.
    new FixedControl(bar, Fixed(1, 10), false);
    DCRef dc;
    form.ObtainDC(dc);
    SIZE o = {};
    ASSERT_TRUE(GetTextExtentPoint32W(dc.Hdc(), L"O", 1, &o));
    EXPECT_EQ(2 * o.cx, bar->SizeLimits().minWidth);
    delete bar;
}

TEST_F(LayoutTest, SpaceSizes)
{
    form.SetDpi(144);
    auto* row = new ElasticGroup(true, &form);
    // The width of 32 units scales to 32 * 144 / 96 = 48 pixels and is both minimum and maximum;
    // kAny leaves the height free from 0 to N.
    auto* fixed = new Space(row, 32, Space::kAny);
    auto* any = new Space(row);
    ::SizeLimits f = fixed->SizeLimits();
    EXPECT_EQ(48, f.minWidth);
    EXPECT_EQ(48, f.maxWidth);
    EXPECT_EQ(0, f.minHeight);
    EXPECT_EQ(N, f.maxHeight);
    ::SizeLimits a = any->SizeLimits();
    EXPECT_EQ(0, a.minWidth);
    EXPECT_EQ(N, a.maxWidth);
    // The weak stretch lets other children grow first, so a free space takes only what they leave.
    EXPECT_TRUE(any->HasWeakStretch());
    EXPECT_FALSE(any->IsVisible());
    // A space is pure layout and has no window of its own.
    EXPECT_EQ(nullptr, any->Handle());
    delete row;
}

}  // namespace
