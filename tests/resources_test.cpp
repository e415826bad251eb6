// The menu and the dialog template in the built DLL, found with the
// resource functions as the host and the dialog manager find them, and
// compared field by field.
#include <gtest/gtest.h>

#include <vector>

#include "dialog_template.h"
#include "plugin_library.h"

namespace {

const WORD GERMAN = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN); // 0x0407

// Opens the DLL as data for each test: its resources can be read, but DllMain does not run and no
// entry point can be called. Find and Languages both read through the one module handle.
class Resources : public testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryExW(Utf16(PluginPath()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << "the DLL did not load as a data file";
    }
    void TearDown() override { FreeLibrary(module); }

    // The bytes of one resource in German, empty when it is missing.
    std::vector<uint8_t> Find(LPCSTR type, LPCSTR name)
    {
        HRSRC found = FindResourceExA(module, type, name, GERMAN);
        if (found == nullptr)
            return {};
        // The locked bytes are part of the mapped module and need no release of their own; the
        // copy does not depend on the module staying loaded.
        const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
        return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
    }

    // Windows calls this once for each language. Returning FALSE would end the listing, and a
    // second language would go unseen.
    static BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list)
    {
        reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
        return TRUE;
    }
    std::vector<WORD> Languages(LPCSTR type, LPCSTR name)
    {
        std::vector<WORD> languages;
        // The address of the vector travels through the callback's LONG_PTR. For a missing
        // resource the callback is not called and the list stays empty, so a comparison with {
        // GERMAN } fails then too.
        EnumResourceLanguagesA(module, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
        return languages;
    }

    HMODULE module = nullptr;
};

// One control as the template stores it, place and size in dialog units. The ID is signed because
// the group boxes carry 0xFFFF, which reads as -1.
struct ExpectedItem {
    int16_t id;
    const char* windowClass;
    const char* text;
    int16_t x, y, cx, cy;
    uint32_t style;
};

// The predefined classes by their ordinals, as the dialog manager knows
// them; the same class given by its name would be a different template.
const char BUTTON_CLASS[] = "#128";
const char EDIT_CLASS[] = "#129";

const uint32_t CHILD = WS_CHILD | WS_VISIBLE;
// BS_PUSHBUTTON is 0 and adds no bit. The OK button has this style too, so the dialog has no
// BS_DEFPUSHBUTTON control.
const uint32_t BUTTON = CHILD | BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP;
const uint32_t GROUP = CHILD | BS_GROUPBOX;
const uint32_t EDIT = CHILD | ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL | WS_TABSTOP;

// The dialog manager tabs through the controls in template order, so the order of these rows is
// part of the test. A control added to the dialog needs its row at the same place here and a new
// count in DialogTemplateHeaderIsExact.
const ExpectedItem ITEMS[] = {
    { 1, BUTTON_CLASS, "OK", 190, 105, 60, 15, BUTTON },
    { -1, BUTTON_CLASS, "Drive", 5, 5, 120, 35, GROUP },
    { 1000, BUTTON_CLASS, "East", 11, 15, 35, 20, BUTTON },
    { 1001, BUTTON_CLASS, "Stop", 51, 15, 30, 20, BUTTON },
    { 1002, BUTTON_CLASS, "West", 86, 15, 35, 20, BUTTON },
    { -1, BUTTON_CLASS, "Drive - Steps", 5, 45, 120, 35, GROUP },
    { 1003, BUTTON_CLASS, "East", 11, 55, 34, 20, BUTTON },
    { 1004, EDIT_CLASS, "", 55, 60, 20, 10, EDIT },
    { 1005, BUTTON_CLASS, "West", 85, 55, 36, 20, BUTTON },
    { -1, BUTTON_CLASS, "Auto Drive", 5, 85, 120, 35, GROUP },
    { 1006, BUTTON_CLASS, "Auto Drive", 10, 100, 50, 8, CHILD | BS_AUTOCHECKBOX | BS_FLAT | WS_TABSTOP },
    { -1, BUTTON_CLASS, "Position", 130, 5, 120, 35, GROUP },
    { 1007, BUTTON_CLASS, "Store", 135, 15, 34, 20, BUTTON },
    { 1008, EDIT_CLASS, "", 180, 20, 20, 10, EDIT },
    { 1009, BUTTON_CLASS, "Goto", 210, 15, 36, 20, BUTTON },
    { -1, BUTTON_CLASS, "Sat - Position - Link", 130, 45, 120, 35, GROUP },
    { 1010, BUTTON_CLASS, "Save", 135, 55, 110, 20, BUTTON },
};

} // namespace

TEST_F(Resources, MenuExternHasOneConfigurationItemMarkedLast)
{
    EXPECT_EQ(std::vector<WORD>{ GERMAN }, Languages(RT_MENU, "EXTERN"));
    std::vector<uint8_t> menu = Find(RT_MENU, "EXTERN");
    // Header (version 0, offset 0), one item: flags, command, "&Configuration".
    std::vector<uint8_t> expected = { 0, 0, 0, 0, 0x80, 0, 0xFC, 0x9E };
    // Menu text is UTF-16, so each ASCII letter is followed by a zero high byte. With the 8 bytes
    // above, 14 characters and the closing zero, the item ends after 8 + 28 + 2 = 38 bytes.
    for (char c : std::string("&Configuration")) {
        expected.push_back(static_cast<uint8_t>(c));
        expected.push_back(0);
    }
    expected.push_back(0);
    expected.push_back(0);
    ASSERT_GE(menu.size(), expected.size()) << "menu EXTERN in German is missing or short";
    EXPECT_EQ(expected, std::vector<uint8_t>(menu.begin(), menu.begin() + expected.size()));
    for (size_t i = expected.size(); i < menu.size(); ++i)
        EXPECT_EQ(0, menu[i]) << "more than one item at byte " << i;

    // Windows builds a real menu from the same bytes as a second check. No window owns it, so it
    // has to be destroyed here.
    HMENU loaded = LoadMenuIndirectA(menu.data());
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1, GetMenuItemCount(loaded));
    // 40700 is 0x9EFC, which stands in the bytes above as FC 9E, low byte first.
    EXPECT_EQ(40700u, GetMenuItemID(loaded, 0));
    DestroyMenu(loaded);
}

TEST_F(Resources, DialogTemplateHeaderIsExact)
{
    EXPECT_EQ(std::vector<WORD>{ GERMAN }, Languages(RT_DIALOG, MAKEINTRESOURCEA(103)));
    std::vector<uint8_t> bytes = Find(RT_DIALOG, MAKEINTRESOURCEA(103));
    ASSERT_FALSE(bytes.empty()) << "dialog 103 in German is missing";
    // An extended template has 0xFFFF in its second word. In a standard one that word is the high
    // half of the style, here 0x00C0 from WS_CAPTION.
    ASSERT_NE(0xFFFF, bytes[2] | (bytes[3] << 8)) << "an extended template, not a standard one";
    DialogTemplate t = DecodeDialogTemplate(bytes.data(), bytes.size());
    ASSERT_EQ("", t.error);
    EXPECT_EQ(static_cast<uint32_t>(WS_CAPTION | DS_MODALFRAME | DS_SETFONT), t.style) << std::hex << t.style;
    EXPECT_EQ(0u, t.exStyle);
    EXPECT_EQ(0, t.x);
    EXPECT_EQ(0, t.y);
    EXPECT_EQ(257, t.cx);
    EXPECT_EQ(126, t.cy);
    EXPECT_EQ("", t.menu);
    EXPECT_EQ("", t.windowClass);
    EXPECT_EQ("Tarvimotor Configuration", t.caption);
    EXPECT_EQ(8, t.pointSize);
    EXPECT_EQ("MS Sans Serif", t.font);
    EXPECT_EQ(17u, t.items.size());
}

TEST_F(Resources, DialogControlsAreExactInTabOrder)
{
    std::vector<uint8_t> bytes = Find(RT_DIALOG, MAKEINTRESOURCEA(103));
    ASSERT_FALSE(bytes.empty());
    DialogTemplate t = DecodeDialogTemplate(bytes.data(), bytes.size());
    ASSERT_EQ("", t.error);
    // The loop indexes ITEMS by the template's own count, so unequal counts must stop the test
    // first.
    ASSERT_EQ(sizeof ITEMS / sizeof ITEMS[0], t.items.size());
    for (size_t i = 0; i < t.items.size(); ++i) {
        const DialogItem& got = t.items[i];
        const ExpectedItem& want = ITEMS[i];
        // Names the control in each failure below; the ID alone would not do, as five group boxes
        // share -1.
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + want.text + "\"");
        EXPECT_EQ(want.id, got.id);
        EXPECT_EQ(want.windowClass, got.windowClass);
        EXPECT_EQ(want.text, got.text);
        EXPECT_EQ(want.x, got.x);
        EXPECT_EQ(want.y, got.y);
        EXPECT_EQ(want.cx, got.cx);
        EXPECT_EQ(want.cy, got.cy);
        EXPECT_EQ(want.style, got.style) << std::hex << "got 0x" << got.style << ", want 0x" << want.style;
        EXPECT_EQ(0u, got.exStyle);
        EXPECT_EQ(0, got.creationDataSize);
    }
}
