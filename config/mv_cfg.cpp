// Sections:
//   text painters        - the three layered text painters
//   creation             - controls, their places and handlers, FormCreate
//   events               - UserEvent, MouseMoveAt
//   opening and painting - FormShow, FormPaint, UpdateColourPanels
//   settings controls    - spin edits, swatches, style, preview, Test/OK/Cancel
//   the link             - Panel10MouseMove, Image1MouseDown, Image1Click
//   presets              - ListBox1Click, CheckBox2Click, Save, Delete
#include "config/mv_cfg.h"

#include "common/mv_error.h"
#include "common/zed_code.h"
#include "presets/setting_fields.h"
#include "presets/web_page.h"
#include "saver/mv_main.h"

#include <algorithm>

// Both set by the build; empty unless it names a real address.
#ifndef MV_WEB_ADDRESS
#define MV_WEB_ADDRESS ""
#endif
#ifndef MV_CONTACT
#define MV_CONTACT ""
#endif

namespace mv {

const char* const kConfigCaption = "Mirvane v1.3";
const char* const kWebAddress = MV_WEB_ADDRESS;
const char* const kCreditLine = "Mirvane - soft blobs for idle screens";
const char* const kContactLine = MV_CONTACT;

// --- text painters --------------------------------------------------------

namespace {

// One pass of a layered text: an offset in canvas units and a pointer to a SystemColours member.
// The member is looked up in the canvas's own colours when the layer is drawn, so no colour is
// fixed here.
struct TextLayer {
    int Dx;
    int Dy;
    Colour SystemColours::*Ink;
};

// Layers are painted in list order and later ones cover earlier ones, so the layer that must stay
// whole goes last in the list.
void DrawTextLayers(
    const std::string& text, int x, int y, int align, int size, Canvas& canvas, std::initializer_list<TextLayer> layers)
{
    // A clear brush keeps the text cell's background unpainted; with a filled one, each layer
    // would wipe out the layer before it.
    canvas.SetBrushClear(true);
    // Only the size changes: name, bold and italic stay as the caller set them. The new size
    // remains on the canvas after the call.
    FontSpec font = canvas.Font();
    font.SizePoints = size;
    canvas.SetFont(font);
    // The width is measured after the font is set, since it depends on the size. For a text 50
    // wide, x = 100 with align 1 starts at 75, and x = 64 with align 2 starts at 14.
    if (align == 1)
        x -= canvas.TextWidth(text) / 2;
    else if (align != 0)
        x -= canvas.TextWidth(text);
    for (const TextLayer& layer : layers) {
        canvas.SetFontColour(canvas.System().*layer.Ink);
        canvas.TextOut(x + layer.Dx, y + layer.Dy, text);
    }
    // The brush is always left filled, whatever it was before the call.
    canvas.SetBrushClear(false);
}

} // namespace

void DrawRaisedText(const std::string& text, int x, int y, int align, int size, Canvas& canvas)
{
    // The face comes last at offset 0 and covers the middle, so that only the edges of the
    // highlight and the shadow stay visible.
    DrawTextLayers(text, x, y, align, size, canvas,
        { { -1, -1, &SystemColours::BtnHighlight }, { 1, 1, &SystemColours::BtnShadow }, { 0, 0, &SystemColours::BtnFace } });
}

void DrawEtchedText(const std::string& text, int x, int y, int align, int size, Canvas& canvas)
{
    DrawTextLayers(
        text, x, y, align, size, canvas, { { 1, 1, &SystemColours::BtnHighlight }, { 0, 0, &SystemColours::BtnShadow } });
}

void DrawShadowedText(const std::string& text, int x, int y, int align, int size, Canvas& canvas)
{
    DrawTextLayers(text, x, y, align, size, canvas, { { 1, 1, &SystemColours::BtnShadow }, { 0, 0, &SystemColours::White } });
}

namespace {

// A picture drawn over a control: its own coordinates start at (left, top)
// of the target, and its white background shows what lies beneath, so
// whatever it draws in white leaves the target as it was.
class SeeThroughPicture : public Canvas {
public:
    // Keeps a reference, so the target must outlive the picture. The white flags start false and
    // take no account of colours already set on the target: a colour counts as white only once it
    // is set through this object.
    SeeThroughPicture(Canvas& target, int left, int top)
        : m_target(target)
        , m_left(left)
        , m_top(top)
    {
    }

    void SetPenColour(Colour colour) override
    {
        // The drawing calls carry no colour of their own, so whether the current one is white is
        // remembered here. The colour is still passed on, which keeps the target's state in step.
        m_penWhite = colour == kPictureWhite;
        m_target.SetPenColour(colour);
    }
    void MoveTo(int x, int y) override { m_target.MoveTo(m_left + x, m_top + y); }
    void LineTo(int x, int y) override
    {
        // A white line is not drawn, but the pen still has to reach its end; otherwise the next
        // coloured LineTo would start from the old position.
        if (m_penWhite)
            m_target.MoveTo(m_left + x, m_top + y);
        else
            m_target.LineTo(m_left + x, m_top + y);
    }
    void SetBrushColour(Colour colour) override
    {
        m_brushWhite = colour == kPictureWhite;
        m_target.SetBrushColour(colour);
    }
    void SetBrushClear(bool clear) override { m_target.SetBrushClear(clear); }
    void FillRect(int left, int top, int right, int bottom) override
    {
        if (!m_brushWhite) m_target.FillRect(m_left + left, m_top + top, m_left + right, m_top + bottom);
    }
    void SetFont(const FontSpec& font) override { m_target.SetFont(font); }
    const FontSpec& Font() const override { return m_target.Font(); }
    void SetFontColour(Colour colour) override
    {
        m_inkWhite = colour == kPictureWhite;
        m_target.SetFontColour(colour);
    }
    void TextOut(int x, int y, std::string_view text) override
    {
        if (!m_inkWhite) m_target.TextOut(m_left + x, m_top + y, text);
    }
    int TextWidth(std::string_view text) override { return m_target.TextWidth(text); }
    void CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride) override
    {
        // Copied pixels are only shifted, not filtered: white ones inside the block do overwrite
        // the target.
        m_target.CopyBgrPixels(m_left + x, m_top + y, width, height, rows, stride);
    }
    const SystemColours& System() const override { return m_target.System(); }

private:
    // The match is exact, so a near white such as 255, 255, 254 is drawn like any other colour.
    static constexpr Colour kPictureWhite { 255, 255, 255 };
    Canvas& m_target;
    int m_left;
    int m_top;
    bool m_penWhite = false;
    bool m_brushWhite = false;
    bool m_inkWhite = false;
};

} // namespace

// --- creation -------------------------------------------------------------

namespace {

// Limits, step and start value come from the same NumberField whose Limit the change handlers
// apply, so the control and the stored setting agree on the range.
void SetUpSpinEdit(form::SpinEdit& spin, int top, const NumberField& field)
{
    spin.SetBounds(72, top, 48, 23);
    spin.MinValue = field.Minimum;
    spin.MaxValue = field.Maximum;
    spin.Increment = field.Increment;
    spin.SetValue(field.Initial);
}

// A spin edit's range, right of it.
void DrawHint(const NumberField& field, Canvas& canvas)
{
    // The spin edits end at 72 + 48 = 120, which leaves 8 pixels before the hint.
    DrawShadowedText(field.Hint, 128, field.HintTop, 0, 8, canvas);
}

} // namespace

// The host, services, engine and presets are held by reference and must outlive the window.
Tconfigscreen::Tconfigscreen(ConfigHost& host, DesktopServices& services, EngineState& engine, PresetStore& presets)
    : savescreen(host, services)
    , m_host(host)
    , m_services(services)
    , m_engine(engine)
    , m_presets(presets)
{
    // Controls get their first values before BindHandlers runs. In the other order those values
    // could reach handlers that write to the engine's settings and paint on the host's window.
    CreateControls();
    BindHandlers();
    Timer1.UseClock(services);
}

void Tconfigscreen::CreateControls()
{
    SetUpSpinEdit(SpinEdit4, 48, kImageSizeField);
    SetUpSpinEdit(SpinEdit1, 96, kBlobCountField);
    SetUpSpinEdit(SpinEdit2, 124, kBlobRadiusField);
    Label1.SetBounds(16, 149, 160, 10);
    SetUpSpinEdit(SpinEdit3, 184, kColourLevelsField);

    // Where the swatches were designed; UpdateColourPanels places them.
    constexpr int designLefts[kSwatchCount] = { 48, 64, 72, 80, 96, 112, 128, 144, 160 };
    for (int i = 0; i < kSwatchCount; ++i) {
        Swatches[size_t(i)].SetBounds(designLefts[i], 210, 16, 20);
        Swatches[size_t(i)].SetBevelOuter(form::Bevel::Raised);
        Swatches[size_t(i)].SetBorderWidth(0);
    }

    RadioButton1.SetBounds(32, 232, 48, 17);
    RadioButton1.Caption = "Flat";
    RadioButton2.SetBounds(80, 232, 48, 17);
    RadioButton2.Caption = "Soft";
    RadioButton3.SetBounds(128, 232, 48, 17);
    RadioButton3.Caption = "Goo";
    // Each radio button receives the address of this member, not a copy, so the vector is filled
    // before the buttons join and has to stay where it is.
    m_styleGroup = { &RadioButton1, &RadioButton2, &RadioButton3 };
    for (form::RadioButton* radio : m_styleGroup) radio->JoinGroup(&m_styleGroup);
    RadioButton1.Select(); // before any handler is bound: raises nothing

    ListBox1.SetBounds(88, 260, 96, 84);
    Bevel1.SetBounds(16, 272, 68, 50);
    Button4.SetBounds(18, 274, 64, 22);
    Button4.Caption = "Save";
    Button5.SetBounds(18, 298, 64, 22);
    Button5.Caption = "Delete";
    // Built-in presets cannot be deleted; FormShow and ListBox1Click enable the button once a user
    // preset is chosen.
    Button5.SetEnabled(false);
    CheckBox2.SetBounds(16, 328, 72, 17);
    CheckBox2.Caption = "Random";
    Bevel3.SetBounds(200, 330, 322, 26);
    Button1.SetBounds(202, 332, 106, 22);
    Button1.Caption = "Test";
    Button2.SetBounds(308, 332, 106, 22);
    Button2.Caption = "Cancel";
    Button3.SetBounds(414, 332, 106, 22);
    Button3.Caption = "OK";
    Panel10.SetBounds(200, 360, 126, 16);
    Panel10.SetBevelOuter(form::Bevel::None);
    // No bevel and a border of 1 is the link's resting look. FormMouseMove reads a border width of
    // 0 as the sign that the link is highlighted.
    Panel10.SetBorderWidth(1);
    Image1.SetBounds(1, 1, 124, 14);
    ListBox1.Font = { "Arial", 9, false, false };
    Label1.Font = { "Small Fonts", 6, false, false };
    Timer1.IntervalMs = kFrameIntervalMs;
    // Stays off until FormShow has decoded a preset and set up the scene, because each tick
    // renders a frame from them.
    Timer1.SetEnabled(false);
}

void Tconfigscreen::BindHandlers()
{
    SpinEdit1.OnChange = [this](form::Control&) { SpinEdit1Change(); };
    SpinEdit2.OnChange = [this](form::Control&) { SpinEdit2Change(); };
    SpinEdit3.OnChange = [this](form::Control&) { SpinEdit3Change(); };
    SpinEdit4.OnChange = [this](form::Control&) { SpinEdit4Change(); };
    SpinEdit4.OnExit = [this](form::Control&) { SpinEdit4Exit(); };
    // The cast holds because this handler is bound to panels only.
    for (form::Panel& swatch : Swatches)
        swatch.OnClick = [this](form::Control& sender) { Panel1Click(static_cast<form::Panel&>(sender)); };
    // All three buttons share one handler, which works out the style from their checked states
    // rather than from the sender.
    for (form::RadioButton* radio : m_styleGroup) radio->OnClick = [this](form::Control&) { RadioButton1Click(); };
    Button1.OnClick = [this](form::Control&) { Label6Click(); };
    Button2.OnClick = [this](form::Control&) { Label4Click(); };
    Button3.OnClick = [this](form::Control&) { Label5Click(); };
    Timer1.OnTimer = [this](form::Control&) { Timer1Timer(); };
    ListBox1.OnClick = [this](form::Control&) { ListBox1Click(); };
    ListBox1.OnCopy = [this](form::Control&) { ListBox1Copy(); };
    ListBox1.OnPaste = [this](form::Control&) { ListBox1Paste(); };
    CheckBox2.OnClick = [this](form::Control&) { CheckBox2Click(); };
    Button4.OnClick = [this](form::Control&) { Button4Click(); };
    Button5.OnClick = [this](form::Control&) { Button5Click(); };
    // Image1 covers the link but for its one-pixel border: what the mouse
    // does on the link, it does on the picture.
    Panel10.OnMouseDown = [this](form::Control&) { Image1MouseDown(); };
    Panel10.OnClick = [this](form::Control&) { Image1Click(); };
}

// The pointers refer to members of this object and are valid only as long as it lives.
std::vector<form::Control*> Tconfigscreen::Controls()
{
    std::vector<form::Control*> controls { &SpinEdit4, &SpinEdit1, &SpinEdit2, &SpinEdit3 };
    for (form::Panel& swatch : Swatches) controls.push_back(&swatch);
    controls.insert(controls.end(),
        { &Button4, &Button5, &CheckBox2, &ListBox1, &Button1, &Button2, &Button3, &Panel10, &RadioButton1, &RadioButton2,
            &RadioButton3, &Label1, &Bevel1, &Bevel3, &Image1, &Timer1 });
    return controls;
}

void Tconfigscreen::SetObserver(form::FormObserver* observer)
{
    for (form::Control* control : Controls()) control->SetObserver(observer);
    savescreen.SetObserver(observer);
}

void Tconfigscreen::FormCreate()
{
    Caption = kConfigCaption;
    m_services.SwitchOnFontSmoothing();
}

// --- events ---------------------------------------------------------------

void Tconfigscreen::UserEvent(const std::function<void()>& event)
{
    // Only MvError is caught; other exceptions pass through to the caller. Whatever the event
    // changed before it failed stays changed.
    try {
        event();
    } catch (const MvError& error) {
        m_services.ShowMessage(error.what());
    }
}

void Tconfigscreen::MouseMoveAt(int x, int y)
{
    // Windowed controls lie above the painted bevels and the label; a control
    // that is hidden or disabled lets the move through to the window.
    std::vector<form::Control*> boundToForm { &SpinEdit1, &SpinEdit2, &SpinEdit3, &SpinEdit4, &Button1, &Button2, &Button3 };
    for (form::Panel& swatch : Swatches) boundToForm.push_back(&swatch);
    // A move over one of these ends here without FormMouseMove, so a highlighted link or a stopped
    // preview stays as it is until the mouse reaches another place.
    const std::vector<form::Control*> withoutHandler { &ListBox1, &Button4, &Button5, &CheckBox2, &RadioButton1, &RadioButton2,
        &RadioButton3, &Label1, &Bevel1, &Bevel3 };
    const auto under = [x, y](const form::Control* control) { return control->TakesInput() && control->Contains(x, y); };

    if (under(&Panel10)) return Panel10MouseMove();
    // This list has to be searched first because the bevels in the other one enclose some of its
    // controls. The point (210, 340) lies in both Button1 and Bevel3; Button1 is found first and
    // the move reaches FormMouseMove.
    for (const form::Control* control : boundToForm)
        if (under(control)) return FormMouseMove();
    for (const form::Control* control : withoutHandler)
        if (under(control)) return;
    FormMouseMove();
}

// --- opening and painting -------------------------------------------------

void Tconfigscreen::LoadSettings()
{
    const auto file = m_services.OpenSettingsFile();
    // The mv:: is needed: inside the class the plain name means the member function, which hides
    // the free one.
    mv::LoadSettings(m_presets, *file);
    // The window opens all the same, on the built-in presets; OK says it
    // again, since it saves nothing.
    if (const auto problem = file->ReadProblem()) m_services.ShowMessage(*problem);
}

void Tconfigscreen::SaveSettings()
{
    const auto file = m_services.OpenSettingsFile();
    mv::SaveSettings(m_presets, *file);
}

void Tconfigscreen::DecodeForWindow(const std::string& text)
{
    // A hand-edited entry may have no bar or digits that do not convert;
    // the window then shows the first built-in preset rather than half of
    // one. Values are brought into the ranges the controls can show, since
    // the controls are what the user edits.
    SceneSettings decoded = Settings();
    try {
        // A missing bar is raised as an error here so that it takes the same fallback as digits
        // that do not convert.
        if (text.find('|') == std::string::npos) throw ConvertError(text);
        DecodePreset(text, decoded);
    } catch (const MvError&) {
        // The failed attempt may already have filled some fields, so the copy is taken afresh
        // before the built-in preset is decoded into it.
        decoded = Settings();
        DecodePreset(std::string(BuiltInPresets[0]), decoded);
    }
    for (const NumberField* field : kNumberFields) decoded.*field->Member = field->Limit(decoded.*field->Member);
    Settings() = decoded;
}

// The style comes last because choosing it can run RadioButton1Click, which for Soft and Goo
// raises the colour count to its maximum and disables SpinEdit3. Any shade mode other than flat or
// soft selects Goo.
void Tconfigscreen::SetControlsFromSettings()
{
    SpinEdit1.SetValue(Settings().BlobCount);
    SpinEdit2.SetValue(Settings().BlobRadius);
    SpinEdit3.SetValue(Settings().ColourLevels);
    SpinEdit4.SetValue(Settings().ImageSize);
    if (Settings().ShadeMode == ShadeFlat)
        RadioButton1.Select();
    else if (Settings().ShadeMode == ShadeSoft)
        RadioButton2.Select();
    else
        RadioButton3.Select();
}

// The order matters: the list is filled before a row is chosen, the chosen text is decoded before
// the controls take its values, and the preview starts only when the scene is ready.
void Tconfigscreen::FormShow()
{
    LoadSettings();
    // Only -1 means random; any other negative choice (a hand-edited file)
    // names no entry and is read as random too.
    if (m_presets.PresetIndex < 0) m_presets.PresetIndex = kRandomPreset;
    // The list is rebuilt from nothing, so showing the window again does not repeat its entries.
    ListBox1.Clear();
    for (const std::string& text : m_presets.PresetList) ListBox1.AddItem(PresetNameOf(text));
    const bool random = m_presets.PresetIndex == kRandomPreset;
    // Random still needs one preset to preview, so a row is drawn for display while PresetIndex
    // itself stays kRandomPreset.
    if (random) ListBox1.SetItemIndex(m_engine.Rng.R(ListBox1.Count()));
    CheckBox2.SetChecked(random);
    ListBox1.SetEnabled(m_presets.PresetIndex >= 0);
    if (m_presets.PresetIndex >= 0) ListBox1.SetItemIndex(m_presets.PresetIndex);
    Button5.SetEnabled(m_presets.PresetIndex >= kFirstUserPreset);
    // An index past the end, as after a file that lists fewer presets, becomes the last entry:
    // with 12 entries, 20 becomes 11. The lookup below relies on this.
    if (m_presets.PresetIndex >= m_presets.Count()) m_presets.PresetIndex = m_presets.Count() - 1;
    const int chosen = m_presets.PresetIndex == kRandomPreset ? ListBox1.ItemIndex() : m_presets.PresetIndex;
    DecodeForWindow(m_presets.At(chosen));
    SetControlsFromSettings();
    InitScene(m_engine);
    // Reads the number of colours from SpinEdit3, so it has to follow SetControlsFromSettings.
    UpdateColourPanels();
    Timer1.SetEnabled(true);
}

// At 150 % a tile of 200 gives a square of 300 device pixels.
int PreviewExtent(DisplayScale scale, int tileSize)
{
    return scale.Px(tileSize);
}

// The frame goes round the preview's scaled square, as wide as one scaled
// pixel.
void Tconfigscreen::DrawPreviewFrame(Canvas& canvas)
{
    const DisplayScale scale = canvas.Scale();
    const int extent = PreviewExtent(scale, Settings().ImageSize);
    const int left = scale.Px(kPreviewLeft), top = scale.Px(kPreviewTop), line = scale.Px(1);
    // Draws one ring per device pixel, growing outwards from the square; when a design pixel
    // scales to 2, the rings lie 1 and 2 pixels outside it. The coordinates are already scaled,
    // hence the device canvas, which must not scale them again.
    for (int i = 1; i <= line; ++i)
        DrawBevelFrame(left - i, top - i, left + extent - 1 + i, top + extent - 1 + i, false, canvas.Device());
}

void Tconfigscreen::FormPaint(Canvas& canvas)
{
    // Frames go first because texts may lie on them: the title starts at y = 4, on the outer
    // frame's top line.
    DrawBevelFrame(4, 4, 195, 355, false, canvas);
    DrawBevelFrame(8, 252, 191, 351, true, canvas);
    DrawBevelFrame(10, 254, 189, 349, false, canvas);
    DrawPreviewFrame(canvas);

    FontSpec font = canvas.Font();
    font.Name = "Arial";
    // Changes the font only when the style differs. It starts from the canvas's current font, so
    // it keeps the name and the size the last painter left.
    const auto style = [&](bool bold, bool italic) {
        if (font.Bold == bold && font.Italic == italic) return;
        font = canvas.Font();
        font.Bold = bold;
        font.Italic = italic;
        canvas.SetFont(font);
    };
    // Puts Arial on the canvas before the first style call, which rereads the canvas's font and
    // would otherwise lose the name.
    canvas.SetFont(font);
    style(true, true);
    DrawRaisedText("Mirvane", 100, 4, 1, 18, canvas);
    style(false, true);
    DrawEtchedText(kCreditLine, 8, 362, 0, 7, canvas);
    DrawEtchedText(kContactLine, 518, 362, 2, 7, canvas);
    style(true, false);
    DrawRaisedText("Image:", 100, 28, 1, 12, canvas);
    style(false, false);
    // Right-aligned at 64, so the label ends 8 pixels before the spin edit at 72.
    DrawShadowedText("Size:", 64, 52, 2, 8, canvas);
    DrawHint(kImageSizeField, canvas);
    style(true, false);
    DrawRaisedText("Elements:", 100, 76, 1, 12, canvas);
    style(false, false);
    DrawShadowedText("Number:", 64, 100, 2, 8, canvas);
    DrawShadowedText("Size:", 64, 128, 2, 8, canvas);
    DrawHint(kBlobCountField, canvas);
    DrawHint(kBlobRadiusField, canvas);
    style(true, false);
    DrawRaisedText("Colours:", 100, 160, 1, 12, canvas);
    style(false, false);
    DrawShadowedText("Number:", 64, 188, 2, 8, canvas);
    DrawHint(kColourLevelsField, canvas);
    DrawShadowedText("Pick:", 16, 216, 0, 8, canvas);
    DrawShadowedText("Presets:", 16, 256, 0, 8, canvas);
}

void Tconfigscreen::PaintWindow(Canvas& canvas)
{
    canvas.SetBrushClear(false);
    canvas.SetBrushColour(canvas.System().BtnFace);
    // The fill covers the whole client area and so has to come before everything else that is
    // painted.
    canvas.FillRect(0, 0, kConfigClientWidth, kConfigClientHeight);
    FormPaint(canvas);
    // DrawBevelFrame takes the last pixel, not the one after it, hence the - 1: Bevel1 runs from
    // 16 to 16 + 68 - 1 = 83.
    for (const form::Control* bevel : { &Bevel1, &Bevel3 })
        DrawBevelFrame(
            bevel->Left(), bevel->Top(), bevel->Left() + bevel->Width() - 1, bevel->Top() + bevel->Height() - 1, false, canvas);
}

void Tconfigscreen::PaintPanel(const form::Panel& panel, Canvas& canvas)
{
    const bool link = &panel == &Panel10;
    canvas.SetBrushClear(false);
    // The link always takes the window's face colour; only swatches show their own Color.
    canvas.SetBrushColour(link ? canvas.System().BtnFace : panel.Color());
    canvas.FillRect(0, 0, panel.Width(), panel.Height());
    if (panel.BevelOuter() != form::Bevel::None)
        DrawBevelFrame(0, 0, panel.Width() - 1, panel.Height() - 1, panel.BevelOuter() == form::Bevel::Raised, canvas);
    if (link) PaintLinkPicture(canvas);
}

// Image1: "Visit Website" cut into a white picture whose white shows the
// link's face through.
void Tconfigscreen::PaintLinkPicture(Canvas& canvas)
{
    SeeThroughPicture picture(canvas, Image1.Left(), Image1.Top());
    FontSpec font = picture.Font();
    font.Name = "Arial";
    font.Bold = false;
    font.Italic = true;
    picture.SetFont(font);
    // 62 is the middle of the picture's width of 124. Where the system highlight is pure white,
    // the picture drops that layer and only the shadow letters appear.
    DrawEtchedText("Visit Website", 62, 1, 1, 7, picture);
}

void Tconfigscreen::SizeAndPlaceSwatches(int width)
{
    for (form::Panel& swatch : Swatches) swatch.SetWidth(width);
    // Each swatch is placed from its left neighbour's new position, so the loop must run upwards.
    // Panel1 stays at 48; with a width of 15 the next ones go to 63 and 78.
    for (int k = 2; k <= kSwatchCount; ++k) Panel(k).SetLeft(Panel(k - 1).Left() + width);
}

void Tconfigscreen::ShowAndHideSwatches(int levels)
{
    Panel(1).SetVisible(true);
    Panel(2).SetVisible(true);
    // n levels show n + 1 swatches: with 4 levels Panel5 passes (4 >= 4) and Panel6 does not (4 >=
    // 5). The first two are always shown.
    for (int k = kSwatchCount; k >= 3; --k) Panel(k).SetVisible(levels >= k - 1);
}

void Tconfigscreen::UpdateColourPanels()
{
    for (int i = 0; i < kSwatchCount; ++i)
        Swatches[size_t(i)].SetColor(
            { Settings().PaletteRed[size_t(i)], Settings().PaletteGreen[size_t(i)], Settings().PaletteBlue[size_t(i)] });
    // The spin edit, not the stored setting, decides the number of levels here, so callers must
    // bring SpinEdit3 up to date first.
    Settings().ColourLevels = kColourLevelsField.Limit(SpinEdit3.Value());
    // The row shares 142 pixels and drops the remainder: 4 levels give 142 / 5 = 28 each, 140 in
    // all; 8 levels give 142 / 9 = 15.
    const int width = 142 / (Settings().ColourLevels + 1);
    // A swatch that goes away is hidden before its neighbours widen over it;
    // a new one appears only after the others have narrowed.
    if (Panel(1).Width() < width) {
        ShowAndHideSwatches(Settings().ColourLevels);
        SizeAndPlaceSwatches(width);
    } else {
        SizeAndPlaceSwatches(width);
        ShowAndHideSwatches(Settings().ColourLevels);
    }
}

// --- settings controls ----------------------------------------------------

void Tconfigscreen::UpdateCalculationsLabel()
{
    // The cast on the first factor makes the whole product 64-bit, so it cannot overflow an int on
    // the way. A radius of 100 with 10 elements gives 100000.
    const int64_t calculations = int64_t(Settings().BlobRadius) * Settings().BlobRadius * Settings().BlobCount;
    Label1.SetCaption(std::to_string(calculations) + " calculations per frame");
}

void Tconfigscreen::SpinEdit1Change()
{
    Settings().BlobCount = kBlobCountField.Limit(SpinEdit1.Value());
    UpdateCalculationsLabel();
}

void Tconfigscreen::SpinEdit2Change()
{
    Settings().BlobRadius = kBlobRadiusField.Limit(SpinEdit2.Value());
    // The tables are built for a given radius, so they have to be rebuilt after the new one is
    // stored.
    BuildTables(m_engine, Settings().BlobRadius);
    UpdateCalculationsLabel();
}

void Tconfigscreen::SpinEdit3Change()
{
    // Runs before BuildTables because it stores the new number of levels in the engine's settings.
    UpdateColourPanels();
    BuildTables(m_engine, Settings().BlobRadius);
}

void Tconfigscreen::SpinEdit4Change()
{
    // The limited size goes to the engine but not back into the control, so a half-typed number is
    // not overwritten; SpinEdit4Exit writes it back when the user leaves the field.
    const int size = kImageSizeField.Limit(SpinEdit4.Value());
    Settings().ImageSize = size;
    m_engine.Frame.Resize(size);
    // Wipe what a larger preview and its frame left to the right and below.
    Canvas& canvas = m_host.WindowCanvas();
    const DisplayScale scale = canvas.Scale();
    const int extent = PreviewExtent(scale, size);
    const int left = scale.Px(kPreviewLeft), top = scale.Px(kPreviewTop), line = scale.Px(1);
    const int right = scale.Px(kPreviewAreaRight), bottom = scale.Px(kPreviewAreaBottom);
    Canvas& device = canvas.Device();
    device.SetBrushColour(canvas.System().BtnFace);
    // Two overlapping strips cover the area right of and below the new square. At 100 % with a
    // tile of 200 they begin at x = 401 and y = 205 and end at 522 and 326.
    device.FillRect(left + extent, top - line, right, bottom);
    device.FillRect(left - line, top + extent, right, bottom);
    // The strips also cover the right and bottom lines of the new frame, so it is drawn again
    // after them.
    DrawPreviewFrame(canvas);
}

void Tconfigscreen::SpinEdit4Exit()
{
    Settings().ImageSize = kImageSizeField.Limit(SpinEdit4.Value());
    SpinEdit4.SetValue(Settings().ImageSize);
}

void Tconfigscreen::Panel1Click(form::Panel& sender)
{
    // The preview pauses while the colour dialog is open and is switched on again afterwards,
    // whether or not a colour was chosen.
    Timer1.SetEnabled(false);
    Colour colour = sender.Color();
    if (m_host.ExecuteColourDialog(colour)) {
        sender.SetColor(colour);
        // The whole palette is read back from the swatches, hidden ones included, so the settings
        // match all nine.
        for (int i = 0; i < kSwatchCount; ++i) {
            const Colour shown = Swatches[size_t(i)].Color();
            Settings().PaletteRed[size_t(i)] = shown.Red;
            Settings().PaletteGreen[size_t(i)] = shown.Green;
            Settings().PaletteBlue[size_t(i)] = shown.Blue;
        }
        BuildTables(m_engine, Settings().BlobRadius);
    }
    Timer1.SetEnabled(true);
}

void Tconfigscreen::RadioButton1Click()
{
    if (RadioButton1.Checked()) {
        Settings().ShadeMode = ShadeFlat;
        SpinEdit3.SetEnabled(true);
    } else {
        Settings().ShadeMode = RadioButton2.Checked() ? ShadeSoft : ShadeGoo;
        SpinEdit3.SetEnabled(false);
        // Set before UpdateColourPanels, which takes the number of levels from this control. Going
        // back to Flat enables the control but does not bring back the earlier number.
        SpinEdit3.SetValue(kColourLevelsField.Maximum);
    }
    UpdateColourPanels();
    BuildTables(m_engine, Settings().BlobRadius);
}

void Tconfigscreen::FormMouseMove()
{
    // Label6Click stops the preview for a test run; the first move that reaches the window
    // afterwards starts it again.
    if (!Timer1.Enabled()) Timer1.SetEnabled(true);
    // The check spares the panel from being changed on every move; only a highlighted link is put
    // back to its resting look.
    if (Panel10.BorderWidth() == 0) {
        Panel10.SetBorderWidth(1);
        Panel10.SetBevelOuter(form::Bevel::None);
    }
}

void Tconfigscreen::Timer1Timer()
{
    RenderFrame(m_engine);
    const FrameImage& frame = m_engine.Frame;
    // Taking the smallest of the three keeps the copies within the frame's pixels even if the
    // setting and the frame differ in size.
    const int size = std::min({ Settings().ImageSize, frame.Width(), frame.Height() });
    // Size is also the step of the loops below; at zero they would never end.
    if (size <= 0) return;
    // Copies of the tile side by side over the preview's square, the last
    // column and row cut, as the saver fills a screen.
    Canvas& canvas = m_host.WindowCanvas();
    const DisplayScale scale = canvas.Scale();
    const int extent = PreviewExtent(scale, size);
    const int left = scale.Px(kPreviewLeft), top = scale.Px(kPreviewTop);
    // For a tile of 200 over a square of 300, x takes 0 and 200, and the second copy is cut to 300
    // - 200 = 100 pixels.
    for (int y = 0; y < extent; y += size)
        for (int x = 0; x < extent; x += size)
            canvas.Device().CopyBgrPixels(
                left + x, top + y, std::min(size, extent - x), std::min(size, extent - y), frame.Row(0), frame.Stride());
}

void Tconfigscreen::WindowShown(bool shown)
{
    // The flag is set only if the preview was running, so a stopped one is not started on return.
    // A second call with false changes nothing, since the timer is off by then.
    if (!shown && Timer1.Enabled()) {
        m_previewPausedWhileIconified = true;
        Timer1.SetEnabled(false);
    } else if (shown && m_previewPausedWhileIconified) {
        m_previewPausedWhileIconified = false;
        Timer1.SetEnabled(true);
    }
}

void Tconfigscreen::Label6Click()
{
    // Saving comes first: if it throws, the preview keeps running and no test starts.
    SaveSettings();
    Timer1.SetEnabled(false);
    TestRun = true;
    m_host.ShowTestSaver();
}

void Tconfigscreen::Label5Click()
{
    // An error while saving skips the close, so the window stays open with the user's changes.
    SaveSettings();
    m_host.CloseWindow();
}

void Tconfigscreen::Label4Click()
{
    // Nothing is written to the settings file here; changes made in the window so far exist only
    // in memory.
    m_host.CloseWindow();
}

// --- the link -------------------------------------------------------------

void Tconfigscreen::Panel10MouseMove()
{
    Panel10.SetBorderWidth(0);
    Panel10.SetBevelOuter(form::Bevel::Raised);
    if (!Timer1.Enabled()) Timer1.SetEnabled(true);
}

void Tconfigscreen::Image1MouseDown()
{
    // Stays pressed until the next mouse move: Panel10MouseMove raises the link again,
    // FormMouseMove flattens it.
    Panel10.SetBevelOuter(form::Bevel::Lowered);
}

// The gallery installed with the program, unless the build names a public
// page; nothing when neither is there.
void Tconfigscreen::Image1Click()
{
    const std::string page = WebPageToOpen(kWebAddress, m_services.InstalledWebPage());
    if (!page.empty()) m_services.OpenWebPage(page);
}

// --- presets --------------------------------------------------------------

void Tconfigscreen::ListBox1Click()
{
    const int index = ListBox1.ItemIndex();
    if (index < 0) return;
    // The same steps in the same order as in FormShow: settings, controls, scene, then swatches,
    // each relying on the one before.
    DecodeForWindow(m_presets.At(index));
    SetControlsFromSettings();
    InitScene(m_engine);
    UpdateColourPanels();
    m_presets.PresetIndex = index;
    Button5.SetEnabled(index >= kFirstUserPreset);
}

// The chosen entry's text as EncodePreset writes it, so that a hand-edited
// stored text goes out in the one form every reader takes.
void Tconfigscreen::ListBox1Copy()
{
    const int index = ListBox1.ItemIndex();
    if (index < 0) return;
    // Decoded into a separate object, so copying leaves the live scene alone.
    SceneSettings decoded;
    if (const auto problem = DecodeWholePreset(m_presets.At(index), decoded)) {
        m_services.ShowMessage(*problem);
        return;
    }
    m_services.CopyToClipboard(EncodePreset(decoded.PresetName, decoded));
}

void Tconfigscreen::ListBox1Paste()
{
    // The text arrives through a callback that may run after this handler has returned, so it gets
    // its own UserEvent to show errors, and the inner function keeps its own copy of the text.
    m_services.RequestClipboardText([this](const std::string& text) { UserEvent([this, text] { PastePresetText(text); }); });
}

void Tconfigscreen::PastePresetText(const std::string& text)
{
    // A text copied as a line often brings its line break along.
    if (m_presets.UserPresetsFull()) {
        m_services.ShowMessage(kPresetListFullMessage);
        return;
    }
    // Only trailing breaks are cut: in "abc\r\n" the last other character is at 2, which keeps 3
    // characters. A text of nothing but breaks becomes an empty line.
    const size_t end = text.find_last_not_of("\r\n");
    const std::string line = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    SceneSettings decoded;
    // The name is checked only if decoding succeeded; either way problem holds the message to
    // show.
    if (auto problem = DecodeWholePreset(line, decoded); problem || (problem = PresetNameProblem(decoded.PresetName))) {
        m_services.ShowMessage(*problem);
        return;
    }
    // The entry is stored as re-encoded, not as pasted. List and list box grow together, since a
    // row's number is used as the index into PresetList.
    m_presets.PresetList.push_back(EncodePreset(decoded.PresetName, decoded));
    ListBox1.AddItem(decoded.PresetName);
    ListBox1.SetItemIndex(ListBox1.Count() - 1);
    ListBox1Click();
}

void Tconfigscreen::CheckBox2Click()
{
    // With no row selected the index is negative and would read as random, so it is raised to 0,
    // the first entry.
    m_presets.PresetIndex = CheckBox2.Checked() ? kRandomPreset : Clamp(ListBox1.ItemIndex(), 0, 1024);
    ListBox1.SetEnabled(m_presets.PresetIndex >= 0);
}

void Tconfigscreen::Button4Click()
{
    // Checked before the dialog opens, so the user is not asked for a name that could not be kept.
    if (m_presets.UserPresetsFull()) {
        m_services.ShowMessage(kPresetListFullMessage);
        return;
    }
    savescreen.Edit1.SetText("new");
    // The window's edges are in device pixels; the distances of the layout
    // are scaled to them.
    const WindowPlacement window = m_host.ConfigWindowPlacement();
    const DisplayScale scale = m_host.WindowCanvas().Scale();
    savescreen.Left = window.OuterLeft + scale.Px(8);
    // Outer minus client height is what the window's frame takes up. With top 100, outer height
    // 406, client height 376 and no scaling, the dialog's lower edge lies at 100 + 30 + 350 = 480;
    // subtracting its own outer height gives its top.
    savescreen.Top = window.OuterTop + (window.OuterHeight - window.ClientHeight) + scale.Px(350)
        - m_host.DialogOuterHeight(savescreen.ClientHeight);
    // Any result but OK leaves the name and the list as they were.
    if (savescreen.ShowModal() != kModalOk) return;
    Settings().PresetName = savescreen.Edit1.Text();
    // Adds to the list in memory only; the settings file is written by Test or OK.
    m_presets.PresetList.push_back(EncodePreset(Settings().PresetName, Settings()));
    ListBox1.AddItem(Settings().PresetName);
    ListBox1.SetItemIndex(ListBox1.Count() - 1);
}

void Tconfigscreen::Button5Click()
{
    const int index = ListBox1.ItemIndex();
    // Covers both no selection and the built-in presets, which take up the indices below
    // kFirstUserPreset.
    if (index < kFirstUserPreset) return;
    m_presets.PresetList.erase(m_presets.PresetList.begin() + index);
    // The same index goes from both lists, so that rows and stored presets keep matching.
    ListBox1.DeleteItem(index);
}

} // namespace mv
