// The preset list: choosing, Random, Save through the "Save as..." dialog,
// Delete, and Ctrl+C / Ctrl+V of preset texts.
#include "tests/config/window_fixture.h"

namespace mv::test {
namespace {

using PresetPanel = ConfigWindowTest;

// The user at the dialog: types name and presses OK.
std::function<void(Tsavescreen&)> TypeAndConfirm(const std::string& name)
{
    return [name](Tsavescreen& dialog) {
        dialog.Edit1.UserSetText(name);
        dialog.Button1.UserClick();
    };
}

// count plain letters and one accented letter of two bytes ("e" acute).
std::string Accented(size_t count)
{
    std::string name(count, 'x');
    name.push_back('\xC3');
    name.push_back('\xA9');
    return name;
}

TEST_F(PresetPanel, ChoosingAPresetLoadsItAndDeleteFollowsItsKind)
{
    StoreUserPresets({ UserPreset("Mine", 20, 40, 5) });
    Open(0);
    form->ListBox1.UserSelect(17);
    EXPECT_EQ(Settings().PresetName, "Bubblicious");
    EXPECT_EQ(presets.PresetIndex, 17);
    EXPECT_FALSE(form->Button5.Enabled());
    EXPECT_EQ(form->SpinEdit4.Text(), std::to_string(Settings().ImageSize));

    form->ListBox1.UserSelect(18);
    EXPECT_EQ(Settings().PresetName, "Mine");
    EXPECT_EQ(Settings().BlobCount, 20);
    EXPECT_EQ(form->Label1.Caption(), "32000 calculations per frame");
    EXPECT_EQ(presets.PresetIndex, 18);
    EXPECT_TRUE(form->Button5.Enabled());
}

TEST_F(PresetPanel, RandomTogglesTheChoiceButNotTheScene)
{
    Open(4);
    const SceneSettings shown = Settings();
    form->CheckBox2.UserClick();
    EXPECT_EQ(presets.PresetIndex, -1);
    EXPECT_FALSE(form->ListBox1.Enabled());
    EXPECT_EQ(form->ListBox1.ItemIndex(), 4); // still visible in the disabled list
    EXPECT_EQ(Settings(), shown);

    form->ListBox1.SetItemIndex(-1);
    form->CheckBox2.UserClick();
    EXPECT_EQ(presets.PresetIndex, 0); // chosen, but not loaded
    EXPECT_TRUE(form->ListBox1.Enabled());
    EXPECT_EQ(Settings(), shown);
}

TEST_F(PresetPanel, SaveAppendsTheCurrentSettingsUnderTheTypedName)
{
    Open(2);
    form->SpinEdit1.SetValue(77);
    host.SaveDialog = TypeAndConfirm("My blobs");
    form->Button4.UserClick();
    ASSERT_EQ(presets.Count(), 19);
    EXPECT_EQ(presets.PresetList[18], EncodePreset("My blobs", Settings()));
    EXPECT_EQ(form->ListBox1.Items().back(), "My blobs");
    EXPECT_EQ(form->ListBox1.ItemIndex(), 18);
    EXPECT_EQ(presets.PresetIndex, 2); // selecting it ran no handler
    EXPECT_FALSE(form->Button5.Enabled());

    // An empty name is a name too.
    host.SaveDialog = TypeAndConfirm("");
    form->Button4.UserClick();
    EXPECT_EQ(presets.PresetList.back().substr(0, 1), "|");

    form->Button3.UserClick(); // OK stores both
    EXPECT_EQ(host.Settings.Values["preset_num"], "2");
    EXPECT_EQ(host.Settings.Values["preset_0"], presets.PresetList[18]);
}

TEST_F(PresetPanel, SaveWhileRandomSelectsTheNewEntryInTheDisabledList)
{
    Open(-1);
    host.SaveDialog = TypeAndConfirm("new");
    form->Button4.UserClick();
    EXPECT_EQ(form->ListBox1.ItemIndex(), 18);
    EXPECT_FALSE(form->ListBox1.Enabled());
    EXPECT_EQ(presets.PresetIndex, -1);
}

TEST_F(PresetPanel, CancellingTheDialogChangesNothing)
{
    Open(2);
    for (auto user : std::vector<std::function<void(Tsavescreen&)>> {
             [](Tsavescreen& dialog) { dialog.Button2.UserClick(); },
             [](Tsavescreen& dialog) { dialog.CloseBox(); },
         }) {
        host.SaveDialog = user;
        form->Button4.UserClick();
    }
    EXPECT_EQ(presets.Count(), 18);
    EXPECT_EQ(form->ListBox1.Count(), 18);
    EXPECT_EQ(form->ListBox1.ItemIndex(), 2);
}

TEST_F(PresetPanel, NamesTheSettingsFileCannotKeepAreRefusedInTheDialog)
{
    Open(2);
    // A NUL byte (a pasted name may hold one) is stored as a blank, like a line break.
    // Past 930 bytes the preset text would be cut when read back; a letter
    // beyond ASCII takes two bytes or more.
    std::vector<std::string> refused { "Half|way", "Two\nlines", "Car\rriage", " Leading blank", std::string("Nul\0byte", 8),
        std::string(931, 'x'), Accented(929) };
    for (const std::string& name : refused) {
        host.Messages.clear();
        bool stayedOpen = false;
        host.SaveDialog = [&](Tsavescreen& dialog) {
            dialog.Edit1.UserSetText(name);
            dialog.Button1.UserClick();
            stayedOpen = dialog.ModalResult == kModalNone;
            dialog.Edit1.UserSetText("Fixed"); // the user corrects it
            dialog.Button1.UserClick();
        };
        form->Button4.UserClick();
        EXPECT_TRUE(stayedOpen) << name;
        EXPECT_EQ(host.Messages.size(), 1u) << name;
        EXPECT_EQ(presets.PresetList.back().substr(0, 6), "Fixed|") << name;
    }
    for (const std::string& name :
        std::vector<std::string> { "Trailing blank ", "Dots... and (brackets)", "x", std::string(930, 'x'), Accented(928) })
        EXPECT_FALSE(PresetNameProblem(name)) << name;
    EXPECT_NE(PresetNameProblem(std::string(931, 'x')).value_or("").find("930"), std::string::npos);

    // A refused name typed and then cancelled saves nothing.
    host.SaveDialog = [](Tsavescreen& dialog) {
        dialog.Edit1.UserSetText("a|b");
        dialog.Button1.UserClick();
        dialog.CloseBox();
    };
    const int before = presets.Count();
    form->Button4.UserClick();
    EXPECT_EQ(presets.Count(), before);
}

TEST_F(PresetPanel, TheDialogSitsOverThePresetGroupWithItsLayoutAndNameReset)
{
    Open(0);
    const struct {
        WindowPlacement window;
        int dialogFrame;
        int left, top;
    } cases[] = {
        { { 300, 200, 400, 376 }, 20, 308, 200 + 24 + 350 - 100 },
        { { 0, 0, 376, 376 }, 0, 8, 350 - 80 },
        { { -50, 10, 410, 376 }, 31, -42, 10 + 34 + 350 - 111 },
    };
    for (const auto& c : cases) {
        host.Placement = c.window;
        host.DialogFrameHeight = c.dialogFrame;
        std::string nameAtShow;
        host.SaveDialog = [&](Tsavescreen& dialog) {
            nameAtShow = dialog.Edit1.Text();
            dialog.Edit1.UserSetText("typed");
            dialog.CloseBox();
        };
        form->Button4.UserClick();
        EXPECT_EQ(host.DialogPlaces.back(), (std::pair { c.left, c.top }));
        EXPECT_EQ(nameAtShow, "new");
    }
    const Tsavescreen& dialog = form->savescreen;
    EXPECT_EQ(dialog.Button2.Left(), 8);
    EXPECT_EQ(dialog.Button2.Width(), 83);
    EXPECT_EQ(dialog.Button1.Left(), 91);
    EXPECT_EQ(dialog.Button1.Width(), 83);
    EXPECT_EQ(dialog.Edit1.Width(), 166);
    EXPECT_EQ(dialog.Caption, "Save as...");
}

TEST_F(PresetPanel, DeleteRemovesOnlyUserPresets)
{
    StoreUserPresets({ UserPreset("One", 8, 32), UserPreset("Two", 9, 32), UserPreset("Three", 10, 32) });
    Open(19);
    const SceneSettings shown = Settings();

    form->ListBox1.SetItemIndex(5); // a built-in preset
    form->Button5.UserClick();
    EXPECT_EQ(presets.Count(), 21);

    form->ListBox1.SetItemIndex(19);
    form->Button5.UserClick();
    EXPECT_EQ(presets.Count(), 20);
    EXPECT_EQ(form->ListBox1.Items()[19], "Three");
    EXPECT_EQ(PresetNameOf(presets.PresetList[19]), "Three");
    EXPECT_EQ(form->ListBox1.ItemIndex(), -1);
    EXPECT_EQ(presets.PresetIndex, 19); // left as it was
    EXPECT_TRUE(form->Button5.Enabled());
    EXPECT_EQ(Settings(), shown);

    form->Button5.UserClick(); // nothing selected: nothing happens
    EXPECT_EQ(presets.Count(), 20);

    // Random after choosing a user preset: Delete still removes the entry
    // selected in the disabled list.
    form->ListBox1.UserSelect(18);
    form->CheckBox2.UserClick();
    EXPECT_TRUE(form->Button5.Enabled());
    form->Button5.UserClick();
    EXPECT_EQ(presets.Count(), 19);
    EXPECT_EQ(form->ListBox1.Items()[18], "Three");
    EXPECT_EQ(presets.PresetIndex, -1);

    form->Button3.UserClick(); // saved without the deleted ones
    EXPECT_EQ(host.Settings.Values["preset_num"], "1");
    EXPECT_EQ(PresetNameOf(host.Settings.Values["preset_0"]), "Three");
}

TEST_F(PresetPanel, CtrlCCopiesTheChosenPresetAsEncodePresetWritesIt)
{
    // A stored text with junk after its digits and a field written "+12".
    const std::string tidy = UserPreset("Mine", 12, 40, 3);
    std::string handEdited = tidy + "trailing";
    handEdited.replace(handEdited.find('|') + 3, 3, "+12");
    StoreUserPresets({ handEdited });
    Open(18);
    form->ListBox1.UserCopy();
    EXPECT_EQ(host.Clipboard, tidy);

    form->ListBox1.UserSelect(7);
    form->ListBox1.UserCopy();
    EXPECT_EQ(host.Clipboard, std::string(BuiltInPresets[7]));

    // Nothing chosen, or the list disabled by Random: nothing is copied.
    host.Clipboard.reset();
    form->ListBox1.SetItemIndex(-1);
    form->ListBox1.UserCopy();
    form->ListBox1.SetItemIndex(3);
    form->CheckBox2.UserClick();
    form->ListBox1.UserCopy();
    EXPECT_FALSE(host.Clipboard);
    EXPECT_TRUE(host.Messages.empty());
}

TEST_F(PresetPanel, CtrlVAddsTheClipboardsPresetAsANewUserPresetAndChoosesIt)
{
    Open(2);
    const std::string pasted = UserPreset("From the web", 30, 50, 8);
    host.Clipboard = pasted + "\r\n";
    form->ListBox1.UserPaste();
    ASSERT_EQ(presets.Count(), 19);
    EXPECT_EQ(presets.PresetList[18], pasted);
    EXPECT_EQ(form->ListBox1.Items().back(), "From the web");
    EXPECT_EQ(form->ListBox1.ItemIndex(), 18);
    EXPECT_EQ(presets.PresetIndex, 18);
    EXPECT_TRUE(form->Button5.Enabled());
    EXPECT_EQ(Settings().PresetName, "From the web");
    EXPECT_EQ(Settings().BlobCount, 30);
    EXPECT_EQ(form->SpinEdit1.Text(), "30");

    // OK stores it as the chosen user preset.
    form->Button3.UserClick();
    EXPECT_EQ(host.Settings.Values["preset_0"], pasted);
    EXPECT_EQ(host.Settings.Values["preset"], "18");
}

TEST_F(PresetPanel, CtrlVRefusesTextsThatDoNotDecodeAndNamesTheFileCannotKeep)
{
    Open(5);
    const SceneSettings shown = Settings();
    const std::string digits = std::string(BuiltInPresets[0]).substr(4);
    struct Case {
        std::string clipboard;
        std::string message;
    };
    const Case cases[] = {
        { "Broken|0x016048200", "'x' is not a valid integer value" },
        { "Ends|", "'' is not a valid integer value" },
        { "just words", kNotAPresetTextMessage },
        { "", kNotAPresetTextMessage },
        { " Indented|" + digits, "A preset name cannot begin with a blank." },
        { "Two\nlines|" + digits, "A preset name must fit on one line." },
        { std::string("Nul\0|", 5) + digits, "A preset name must fit on one line." },
        { std::string(931, 'n') + "|" + digits, PresetNameProblem(std::string(931, 'n')).value_or("accepted") },
    };
    for (const Case& c : cases) {
        host.Messages.clear();
        host.Clipboard = c.clipboard;
        form->ListBox1.UserPaste();
        EXPECT_EQ(host.Messages, std::vector<std::string> { c.message }) << c.clipboard;
    }
    EXPECT_EQ(presets.Count(), 18);
    EXPECT_EQ(form->ListBox1.Count(), 18);
    EXPECT_EQ(presets.PresetIndex, 5);
    EXPECT_EQ(Settings(), shown);

    // A clipboard without text: nothing happens at all.
    host.Messages.clear();
    host.Clipboard.reset();
    form->ListBox1.UserPaste();
    EXPECT_TRUE(host.Messages.empty());
    EXPECT_EQ(presets.Count(), 18);
}

// The longest name the rule lets through comes back whole from the file.
TEST_F(PresetPanel, TheLongestNameAllowedComesBackWholeFromTheFile)
{
    const std::string name = Accented(928);
    ASSERT_FALSE(PresetNameProblem(name));
    MemoryProfileFile file;
    PresetStore store;
    LoadSettings(store, file);
    store.PresetList.push_back(UserPreset(name, 20, 40));
    SaveSettings(store, file);
    MemoryProfileFile again(file.Document().Serialize());
    PresetStore back;
    LoadSettings(back, again);
    EXPECT_EQ(back.PresetList, store.PresetList);
}

// 1024 user presets are as many as the file keeps: "Save as..." and Ctrl+V
// say so instead of adding one that would vanish on the next start.
TEST_F(PresetPanel, AFullListRefusesSaveAndPasteUntilOneIsDeleted)
{
    std::vector<std::string> stored;
    for (int i = 0; i < kMaxStoredUserPresets; ++i) stored.push_back(UserPreset(std::to_string(i), 20, 40));
    StoreUserPresets(stored);
    Open(5);
    ASSERT_EQ(presets.Count(), BuiltInPresetCount + kMaxStoredUserPresets);
    host.SaveDialog = TypeAndConfirm("One more");
    const std::string pasted = UserPreset("Pasted", 30, 50);

    form->UserEvent([&] { form->Button4.UserClick(); });
    host.Clipboard = pasted;
    form->UserEvent([&] { form->ListBox1.UserPaste(); });
    EXPECT_EQ(host.Messages, (std::vector<std::string> { kPresetListFullMessage, kPresetListFullMessage }));
    EXPECT_TRUE(host.DialogPlaces.empty()) << "the dialog opened on a full list";
    EXPECT_EQ(presets.Count(), BuiltInPresetCount + kMaxStoredUserPresets);
    EXPECT_EQ(form->ListBox1.Count(), presets.Count());

    // One deleted, one fits again, and every one is read back.
    form->UserEvent([&] { form->ListBox1.UserSelect(BuiltInPresetCount); });
    form->UserEvent([&] { form->Button5.UserClick(); });
    form->UserEvent([&] { form->ListBox1.UserPaste(); });
    EXPECT_EQ(presets.Count(), BuiltInPresetCount + kMaxStoredUserPresets);
    form->UserEvent([&] { form->Button3.UserClick(); });
    EXPECT_EQ(host.Messages.size(), 2u);
    EXPECT_EQ(host.Settings.Values["preset_num"], "1024");
    EXPECT_EQ(host.Settings.Values["preset_1023"], pasted);
}

} // namespace
} // namespace mv::test
