// The configuration window: the scene settings against a live preview, the
// Test, OK and Cancel buttons, and the preset list with Random, Save and
// Delete. The whole behaviour lives here, on the form model; a host maps the
// controls onto widgets, calls the handlers on the user's input and supplies
// its windows (ConfigHost) and the desktop's services (DesktopServices).
//
// Sections:
//   text painters      - DrawRaisedText, DrawEtchedText, DrawShadowedText
//   layout constants   - client size, preview place, the link's address
//   Tconfigscreen      - controls, handlers, painting, UpdateColourPanels
#pragma once

#include "common/canvas.h"
#include "config/config_host.h"
#include "config/form_model.h"
#include "config/mv_save.h"
#include "engine/engine.h"
#include "presets/mv_util.h"

#include <array>
#include <functional>
#include <string>

namespace mv {

// --- text painters --------------------------------------------------------
//
// One line of text in layers, in the canvas font's name and style at size
// points. Align 0: x is the left edge; 1: the centre; any other: the right
// edge. y is the top of the text cell.

// Highlight up-left, shadow down-right, face on top: letters that stand out.
void DrawRaisedText(const std::string& text, int x, int y, int align, int size, Canvas& canvas);
// Highlight down-right under shadow: letters cut into the surface.
void DrawEtchedText(const std::string& text, int x, int y, int align, int size, Canvas& canvas);
// White letters with a shadow down-right.
void DrawShadowedText(const std::string& text, int x, int y, int align, int size, Canvas& canvas);

// --- layout constants ------------------------------------------------------

constexpr int kConfigClientWidth = 526;
constexpr int kConfigClientHeight = 376;
constexpr int kPreviewLeft = 201;
constexpr int kPreviewTop = 5;
// Right of and below the largest preview and its frame: what a smaller tile
// leaves of the area is wiped up to here.
constexpr int kPreviewAreaRight = 522;
constexpr int kPreviewAreaBottom = 326;

// The preview's square, in device pixels, for a tile of tileSize: the place
// the tile takes in the layout, scaled. The tile itself keeps its own device
// pixels at any scale (it is never stretched), so above 100 % it is repeated
// side by side over the square, as the full-screen saver fills a screen.
int PreviewExtent(DisplayScale scale, int tileSize);
constexpr int kSwatchCount = 9;
constexpr int kFirstUserPreset = BuiltInPresetCount;
extern const char* const kConfigCaption; // "Mirvane v1.3"
extern const char* const kWebAddress; // a public page, set by the build; empty by default
extern const char* const kCreditLine;
extern const char* const kContactLine; // set by the build; empty by default

// --- Tconfigscreen ---------------------------------------------------------

class Tconfigscreen {
public:
    Tconfigscreen(ConfigHost& host, DesktopServices& services, EngineState& engine, PresetStore& presets);
    Tconfigscreen(const Tconfigscreen&) = delete;
    Tconfigscreen& operator=(const Tconfigscreen&) = delete;

    std::string Caption = "configscreen";

    form::SpinEdit SpinEdit1 { "SpinEdit1" }; // number of elements
    form::SpinEdit SpinEdit2 { "SpinEdit2" }; // element size
    form::SpinEdit SpinEdit3 { "SpinEdit3" }; // number of colours
    form::SpinEdit SpinEdit4 { "SpinEdit4" }; // tile size
    form::Label Label1 { "Label1" }; // calculations per frame
    std::array<form::Panel, kSwatchCount> Swatches { form::Panel { "Panel1" }, form::Panel { "Panel2" }, form::Panel { "Panel3" },
        form::Panel { "Panel4" }, form::Panel { "Panel5" }, form::Panel { "Panel6" }, form::Panel { "Panel7" },
        form::Panel { "Panel8" }, form::Panel { "Panel9" } };
    form::RadioButton RadioButton1 { "RadioButton1" }; // "Flat"
    form::RadioButton RadioButton2 { "RadioButton2" }; // "Soft"
    form::RadioButton RadioButton3 { "RadioButton3" }; // "Goo"
    form::ListBox ListBox1 { "ListBox1" };
    form::Control Bevel1 { "Bevel1" };
    form::Button Button4 { "Button4" }; // "Save"
    form::Button Button5 { "Button5" }; // "Delete"
    form::CheckBox CheckBox2 { "CheckBox2" }; // "Random"
    form::Control Bevel3 { "Bevel3" };
    form::Button Button1 { "Button1" }; // "Test"
    form::Button Button2 { "Button2" }; // "Cancel"
    form::Button Button3 { "Button3" }; // "OK"
    form::Panel Panel10 { "Panel10" }; // the web-page link
    form::Control Image1 { "Image1" }; // its picture, in Panel10's coordinates
    form::Timer Timer1 { "Timer1" }; // the live preview

    Tsavescreen savescreen;

    // Panel1 ... Panel9 by their number.
    form::Panel& Panel(int number) { return Swatches[static_cast<size_t>(number - 1)]; }
    // Every control, in the order of the tab keys (the host creates widgets
    // in this order); bevels, the label and the timer at the end.
    std::vector<form::Control*> Controls();
    void SetObserver(form::FormObserver* observer);

    // Runs one user event. An error ends the event and is shown in a message
    // box, as every handler's failure is; the window goes on.
    void UserEvent(const std::function<void()>& event);
    // A mouse move at (x, y) of the client area, sent to the handler of the
    // control under it (disabled controls pass it to the window).
    void MouseMoveAt(int x, int y);

    // --- handlers ---
    void FormCreate();
    void FormShow();
    void FormPaint(Canvas& canvas);
    // Paints the whole client area as the toolkit paints a form: the face
    // colour, then FormPaint's frames and texts, then the bevels.
    void PaintWindow(Canvas& canvas);
    // Paints a panel in its own coordinates: a swatch's colour, or the link's
    // face with Image1's lettering, inside the panel's bevel.
    void PaintPanel(const form::Panel& panel, Canvas& canvas);
    void FormMouseMove();
    void Panel10MouseMove();
    void Image1MouseDown();
    void Image1Click();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void SpinEdit4Change();
    void SpinEdit4Exit();
    void Panel1Click(form::Panel& sender);
    void RadioButton1Click();
    void Label6Click(); // Test
    void Label5Click(); // OK
    void Label4Click(); // Cancel; the close box does the same
    void Timer1Timer();
    void ListBox1Click();
    void ListBox1Copy(); // Ctrl+C
    void ListBox1Paste(); // Ctrl+V
    // Adds a preset text that came from the clipboard as a new user preset
    // and chooses it; refuses, with a message, one that does not decode or
    // whose name the settings file cannot keep.
    void PastePresetText(const std::string& text);
    void CheckBox2Click();
    void Button4Click(); // Save
    void Button5Click(); // Delete

    void UpdateColourPanels();

    // The window was iconified (false) or came back (true). The live preview
    // draws nothing while the window is iconified and goes on where it
    // stopped; a preview that was stopped already (a test run) stays so.
    void WindowShown(bool shown);

private:
    void CreateControls();
    void BindHandlers();
    void LoadSettings();
    void SaveSettings();
    void DecodeForWindow(const std::string& text);
    void SetControlsFromSettings();
    void UpdateCalculationsLabel();
    void DrawPreviewFrame(Canvas& canvas);
    void PaintLinkPicture(Canvas& canvas);
    void SizeAndPlaceSwatches(int width);
    void ShowAndHideSwatches(int levels);
    SceneSettings& Settings() { return m_engine.Settings; }

    ConfigHost& m_host;
    DesktopServices& m_services;
    EngineState& m_engine;
    PresetStore& m_presets;
    std::vector<form::RadioButton*> m_styleGroup;
    bool m_previewPausedWhileIconified = false;
};

} // namespace mv
