// The configuration window on Windows: Win32 controls mapped onto the
// portable form model of config/, GDI painting, and the services the window
// needs from the desktop.
//
// Sections:
//   constants and fonts
//   the host        - ConfigHost on Win32, building the controls
//   services        - canvases, dialogs, link, settings file, placement
//   save dialog     - the "Save as..." window run modally
//   observer        - keeps every control's window in step with its model
//   messages        - the window procedures
//   entry           - RunConfigurationWindow
#include "platform/win32/config_window.h"

#include "platform/win32/gdi_canvas.h"   // first: it tames <windows.h>'s TextOut

#include "config/mv_cfg.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/saver_window.h"
#include "platform/win32/system_services.h"

#include <commctrl.h>
#include <commdlg.h>

#include <map>
#include <memory>
#include <string>

namespace mv::win32 {

namespace {

// --- constants and fonts ----------------------------------------------------------

constexpr const char* kConfigClass = "MirvaneConfigWindow";
constexpr const char* kPanelClass = "MirvanePanel";   // the swatches and the link
constexpr const char* kSaveClass = "MirvaneSaveAs";
constexpr int kFirstControlId = 100;   // clear of IDOK and IDCANCEL: Enter and Esc do nothing here
constexpr int kSpinButtonWidth = 15;
constexpr int kListItemHeight = 15;
constexpr DWORD kConfigStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kSaveStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kSaveExStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;

std::string WindowText(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

SIZE OuterSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle)
{
    RECT rect {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The GDI fonts of the controls, one per font the form names, made on
// first use and kept for the window's life.
class FontCache {
public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache()
    {
        for (const auto& entry : m_fonts) DeleteObject(entry.second);
    }

    HFONT For(const FontSpec& font)
    {
        for (const auto& entry : m_fonts)
            if (entry.first == font) return entry.second;
        m_fonts.emplace_back(font, CreateGdiFont(font));
        return m_fonts.back().second;
    }

private:
    std::vector<std::pair<FontSpec, HFONT>> m_fonts;
};

// --- the host -----------------------------------------------------------------------

class Win32ConfigHost : public ConfigHost, public form::FormObserver {
public:
    Win32ConfigHost(HINSTANCE instance, Win32DesktopServices& services)
        : m_instance(instance), m_services(services), m_form(*this, services, Engine(), Presets()), m_saver(false, services)
    {
    }
    ~Win32ConfigHost() override;

    bool Build();
    int Run();

    Canvas& WindowCanvas() override { return m_windowCanvas; }
    bool ExecuteColourDialog(Colour& colour) override;
    void ShowTestSaver() override;
    WindowPlacement ConfigWindowPlacement() override;
    int DialogOuterHeight(int clientHeight) override;
    void RunModal(Tsavescreen& dialog) override;
    void CloseWindow() override;

    void ControlChanged(form::Control& control, form::Property property) override;

private:
    // The windows of one control: a spin edit has its field and its arrows.
    struct Widget {
        HWND Window = nullptr;
        HWND Arrows = nullptr;
    };

    static LRESULT CALLBACK ConfigProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SaveProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ChildProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
    LRESULT OnConfigMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPanelMessage(HWND window, form::Panel& panel, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void RegisterClasses();
    bool CreateConfigWindow();
    void CreateControls();
    void CreateSaveDialog();
    HWND MakeChild(HWND parent, const char* className, const std::string& text, DWORD style, const form::Control& model,
                   int id);
    void AddSpinEdit(form::SpinEdit& spin, int id);
    void Bind(form::Control& model, Widget widget);
    void Sync(form::Control& control, form::Property property);
    void SyncText(form::Control& control, const Widget& widget);
    void SyncList(form::Property property, HWND list);
    void Command(int id, int code, HWND from);
    void Paint(HWND window);
    void PaintPanel(HWND window, form::Panel& panel);
    void ForwardMouseMove(HWND from, LPARAM lParam);

    HINSTANCE m_instance;
    Win32DesktopServices& m_services;
    Tconfigscreen m_form;
    HWND m_window = nullptr;
    HWND m_saveWindow = nullptr;
    GdiCanvas m_windowCanvas;
    SaverWindow m_saver;   // ends no program: a test run
    FontCache m_fonts;
    std::map<const form::Control*, Widget> m_widgets;
    std::map<HWND, form::Control*> m_models;
    std::map<int, form::Control*> m_ids;
    bool m_syncing = false;   // a change made by Sync is no user input
};

Win32ConfigHost::~Win32ConfigHost()
{
    m_windowCanvas.SetDc(nullptr);
    if (m_saveWindow) DestroyWindow(m_saveWindow);
    if (m_window) DestroyWindow(m_window);
}

void Win32ConfigHost::RegisterClasses()
{
    WNDCLASSA windowClass {};
    windowClass.hInstance = m_instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

    windowClass.style = CS_OWNDC;   // one device context for painting and for the live preview
    windowClass.lpfnWndProc = ConfigProcedure;
    windowClass.hIcon = LoadIconA(m_instance, MAKEINTRESOURCEA(1));
    windowClass.lpszClassName = kConfigClass;
    RegisterClassA(&windowClass);

    windowClass.style = 0;
    windowClass.hIcon = nullptr;
    windowClass.lpfnWndProc = PanelProcedure;
    windowClass.lpszClassName = kPanelClass;
    RegisterClassA(&windowClass);

    windowClass.lpfnWndProc = SaveProcedure;
    windowClass.lpszClassName = kSaveClass;
    RegisterClassA(&windowClass);
}

// The windows in the order the program makes them: the configuration window,
// the full-screen window (hidden until Test), the "Save as..." dialog.
bool Win32ConfigHost::Build()
{
    RegisterClasses();
    m_form.FormCreate();
    if (!CreateConfigWindow()) return false;
    SwitchOnFontSmoothing();
    if (!m_saver.Create(m_instance, m_window)) return false;
    CreateSaveDialog();
    m_form.SetObserver(this);
    return true;
}

bool Win32ConfigHost::CreateConfigWindow()
{
    const SIZE outer = OuterSize(kConfigClientWidth, kConfigClientHeight, kConfigStyle, 0);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2;
    m_window = CreateWindowExA(WS_EX_CONTROLPARENT, kConfigClass, m_form.Caption.c_str(), kConfigStyle, left, top, outer.cx,
                               outer.cy, nullptr, nullptr, m_instance, this);
    if (!m_window) return false;
    m_services.SetOwner(m_window);   // message boxes and the browser belong to this window
    m_windowCanvas.SetDc(GetDC(m_window));   // the class's own DC: released with the window
    CreateControls();
    return true;
}

HWND Win32ConfigHost::MakeChild(HWND parent, const char* className, const std::string& text, DWORD style,
                                const form::Control& model, int id)
{
    style |= WS_CHILD | (model.Visible() ? WS_VISIBLE : 0) | (model.Enabled() ? 0 : WS_DISABLED) | (model.TabStop() ? WS_TABSTOP : 0);
    const DWORD exStyle = lstrcmpA(className, "EDIT") == 0 || lstrcmpA(className, "LISTBOX") == 0 ? WS_EX_CLIENTEDGE : 0;
    HWND child = CreateWindowExA(exStyle, className, text.c_str(), style, model.Left(), model.Top(), model.Width(),
                                 model.Height(), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, this);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_fonts.For(model.Font)), FALSE);
    SetWindowSubclass(child, ChildProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    return child;
}

void Win32ConfigHost::AddSpinEdit(form::SpinEdit& spin, int id)
{
    Widget widget;
    widget.Window = MakeChild(m_window, "EDIT", spin.Text(), ES_AUTOHSCROLL, spin, id);
    MoveWindow(widget.Window, spin.Left(), spin.Top(), spin.Width() - kSpinButtonWidth, spin.Height(), FALSE);   // the arrows take the rest
    widget.Arrows = CreateWindowExA(0, UPDOWN_CLASSA, nullptr, WS_CHILD | WS_VISIBLE | (spin.Enabled() ? 0 : WS_DISABLED),
                                    spin.Left() + spin.Width() - kSpinButtonWidth, spin.Top(), kSpinButtonWidth,
                                    spin.Height(), m_window, nullptr, m_instance, nullptr);
    // The arrows only report a step; the number is the model's business.
    SendMessageA(widget.Arrows, UDM_SETRANGE32, 0, 100);
    SendMessageA(widget.Arrows, UDM_SETPOS32, 0, 50);
    SetWindowSubclass(widget.Arrows, ChildProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    Bind(spin, widget);
    m_models[widget.Arrows] = &spin;
}

void Win32ConfigHost::Bind(form::Control& model, Widget widget)
{
    m_widgets[&model] = widget;
    m_models[widget.Window] = &model;
    m_ids[GetDlgCtrlID(widget.Window)] = &model;
}

// Windows are made in the order of the tab key.
void Win32ConfigHost::CreateControls()
{
    int id = kFirstControlId;
    for (form::Control* control : m_form.Controls()) {
        ++id;
        if (auto* spin = dynamic_cast<form::SpinEdit*>(control)) {
            AddSpinEdit(*spin, id);
        } else if (auto* button = dynamic_cast<form::Button*>(control)) {
            Bind(*button, {MakeChild(m_window, "BUTTON", button->Caption, BS_PUSHBUTTON, *button, id)});
        } else if (auto* check = dynamic_cast<form::CheckBox*>(control)) {
            Bind(*check, {MakeChild(m_window, "BUTTON", check->Caption, BS_CHECKBOX, *check, id)});
        } else if (auto* radio = dynamic_cast<form::RadioButton*>(control)) {
            HWND round = MakeChild(m_window, "BUTTON", radio->Caption, BS_RADIOBUTTON, *radio, id);
            SendMessageA(round, BM_SETCHECK, radio->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
            Bind(*radio, {round});
        } else if (auto* list = dynamic_cast<form::ListBox*>(control)) {
            HWND box = MakeChild(m_window, "LISTBOX", "", WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, *list, id);
            SendMessageA(box, LB_SETITEMHEIGHT, 0, kListItemHeight);
            Bind(*list, {box});
        } else if (auto* panel = dynamic_cast<form::Panel*>(control)) {
            Bind(*panel, {MakeChild(m_window, kPanelClass, "", 0, *panel, id)});
        } else if (control == &m_form.Label1) {
            Bind(*control, {MakeChild(m_window, "STATIC", m_form.Label1.Caption(), SS_CENTER, *control, id)});
        }
    }
}

// --- services -----------------------------------------------------------------------

bool Win32ConfigHost::ExecuteColourDialog(Colour& colour)
{
    static COLORREF customColours[16] = {};
    CHOOSECOLORA choose {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_window;
    choose.rgbResult = ToColorRef(colour);
    choose.lpCustColors = customColours;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&choose)) return false;
    colour = FromColorRef(choose.rgbResult);
    return true;
}

void Win32ConfigHost::ShowTestSaver()
{
    TestRun = true;
    m_saver.Show();
}

WindowPlacement Win32ConfigHost::ConfigWindowPlacement()
{
    RECT outer {}, client {};
    GetWindowRect(m_window, &outer);
    GetClientRect(m_window, &client);
    return {outer.left, outer.top, outer.bottom - outer.top, client.bottom - client.top};
}

int Win32ConfigHost::DialogOuterHeight(int clientHeight)
{
    return OuterSize(m_form.savescreen.ClientWidth, clientHeight, kSaveStyle, kSaveExStyle).cy;
}

void Win32ConfigHost::CloseWindow()
{
    if (m_window) DestroyWindow(m_window);
}

// --- save dialog ----------------------------------------------------------------------

void Win32ConfigHost::CreateSaveDialog()
{
    Tsavescreen& dialog = m_form.savescreen;
    const SIZE outer = OuterSize(dialog.ClientWidth, dialog.ClientHeight, kSaveStyle, kSaveExStyle);
    m_saveWindow = CreateWindowExA(kSaveExStyle | WS_EX_CONTROLPARENT, kSaveClass, dialog.Caption.c_str(), kSaveStyle, 0, 0,
                                   outer.cx, outer.cy, m_window, nullptr, m_instance, this);
    Bind(dialog.Label1, {MakeChild(m_saveWindow, "STATIC", dialog.Label1.Caption(), 0, dialog.Label1, 0)});
    Bind(dialog.Edit1, {MakeChild(m_saveWindow, "EDIT", dialog.Edit1.Text(), ES_AUTOHSCROLL, dialog.Edit1, kFirstControlId)});
    Bind(dialog.Button1, {MakeChild(m_saveWindow, "BUTTON", dialog.Button1.Caption, BS_DEFPUSHBUTTON, dialog.Button1, IDOK)});
    Bind(dialog.Button2, {MakeChild(m_saveWindow, "BUTTON", dialog.Button2.Caption, BS_PUSHBUTTON, dialog.Button2, IDCANCEL)});
    // The dialog's ids are its own: keep them out of the main window's table.
    for (int id : {0, kFirstControlId, IDOK, IDCANCEL}) m_ids.erase(id);
}

// The dialog's own loop: the configuration window takes no input meanwhile,
// but its timer goes on ticking the preview.
void Win32ConfigHost::RunModal(Tsavescreen& dialog)
{
    for (form::Control* control : std::initializer_list<form::Control*> {&dialog.Label1, &dialog.Edit1, &dialog.Button1, &dialog.Button2}) {
        Sync(*control, form::Property::Bounds);
        Sync(*control, form::Property::Text);
    }
    SetWindowPos(m_saveWindow, HWND_TOP, dialog.Left, dialog.Top, 0, 0, SWP_NOSIZE);
    EnableWindow(m_window, FALSE);
    ShowWindow(m_saveWindow, SW_SHOW);
    HWND name = m_widgets[&dialog.Edit1].Window;
    SetFocus(name);
    SendMessageA(name, EM_SETSEL, 0, -1);
    MSG message {};
    while (dialog.ModalResult == kModalNone && IsWindowVisible(m_saveWindow)) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            PostQuitMessage(static_cast<int>(message.wParam));   // for the program's own loop
            break;
        }
        if (message.message == WM_KEYDOWN && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
            // Enter presses OK and Esc presses Cancel wherever the focus is.
            form::Button& pressed = message.wParam == VK_RETURN ? dialog.Button1 : dialog.Button2;
            pressed.UserClick();
            continue;
        }
        if (IsDialogMessageA(m_saveWindow, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    EnableWindow(m_window, TRUE);
    ShowWindow(m_saveWindow, SW_HIDE);
    SetActiveWindow(m_window);
}

// --- observer -------------------------------------------------------------------------

void Win32ConfigHost::ControlChanged(form::Control& control, form::Property property) { Sync(control, property); }

void Win32ConfigHost::Sync(form::Control& control, form::Property property)
{
    const auto found = m_widgets.find(&control);
    if (found == m_widgets.end()) return;
    const Widget& widget = found->second;
    m_syncing = true;
    switch (property) {
    case form::Property::Bounds:
        if (widget.Arrows) {
            MoveWindow(widget.Window, control.Left(), control.Top(), control.Width() - kSpinButtonWidth, control.Height(), TRUE);
            MoveWindow(widget.Arrows, control.Left() + control.Width() - kSpinButtonWidth, control.Top(), kSpinButtonWidth,
                       control.Height(), TRUE);
        } else {
            MoveWindow(widget.Window, control.Left(), control.Top(), control.Width(), control.Height(), TRUE);
        }
        break;
    case form::Property::Visible:
        for (HWND window : {widget.Window, widget.Arrows})
            if (window) ShowWindow(window, control.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
    case form::Property::Enabled:
        for (HWND window : {widget.Window, widget.Arrows})
            if (window) EnableWindow(window, control.Enabled());
        break;
    case form::Property::Text:
        SyncText(control, widget);
        break;
    case form::Property::Checked: {
        bool checked = false;
        if (auto* radio = dynamic_cast<form::RadioButton*>(&control))
            checked = radio->Checked();
        else if (auto* check = dynamic_cast<form::CheckBox*>(&control))
            checked = check->Checked();
        const LONG_PTR style = GetWindowLongPtrA(widget.Window, GWL_STYLE);
        SetWindowLongPtrA(widget.Window, GWL_STYLE, control.TabStop() ? style | WS_TABSTOP : style & ~WS_TABSTOP);
        SendMessageA(widget.Window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    }
    case form::Property::Items:
    case form::Property::Selection:
        SyncList(property, widget.Window);
        break;
    case form::Property::Colour:
    case form::Property::Look:
        InvalidateRect(widget.Window, nullptr, TRUE);
        break;
    }
    m_syncing = false;
}

void Win32ConfigHost::SyncText(form::Control& control, const Widget& widget)
{
    std::string text;
    if (auto* spin = dynamic_cast<form::SpinEdit*>(&control))
        text = spin->Text();
    else if (auto* label = dynamic_cast<form::Label*>(&control))
        text = label->Caption();
    else if (auto* edit = dynamic_cast<form::Edit*>(&control))
        text = edit->Text();
    else
        return;
    if (WindowText(widget.Window) != text) SetWindowTextA(widget.Window, text.c_str());
}

void Win32ConfigHost::SyncList(form::Property property, HWND list)
{
    if (property == form::Property::Items) {
        const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);   // the list stays where it was scrolled
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& item : m_form.ListBox1.Items())
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(m_form.ListBox1.ItemIndex()), 0);
}

// --- messages -------------------------------------------------------------------------

template <typename Host> Host* HostOf(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Host*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32ConfigHost::ConfigProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = HostOf<Win32ConfigHost>(window, message, lParam);
    return self ? self->OnConfigMessage(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnConfigMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT covers every pixel
    case WM_MOUSEMOVE: {
        const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
        m_form.UserEvent([this, x, y] { m_form.MouseMoveAt(x, y); });
        return 0;
    }
    case WM_COMMAND:
        if (!m_syncing && lParam) Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != UDN_DELTAPOS) break;
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        if (auto* spin = dynamic_cast<form::SpinEdit*>(m_models[header->hwndFrom])) {
            const int direction = step->iDelta > 0 ? 1 : -1;
            m_form.UserEvent([spin, direction] { spin->UserStep(direction); });
        }
        return TRUE;   // the arrows keep their own position
    }
    case WM_CLOSE:   // the close box: like Cancel
        m_form.UserEvent([this] { m_form.Label4Click(); });
        return 0;
    case WM_DESTROY:
        m_form.Timer1.SetEnabled(false);
        m_services.SetOwner(nullptr);
        m_window = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Win32ConfigHost::Command(int id, int code, HWND from)
{
    const auto found = m_ids.find(id);
    if (found == m_ids.end()) return;
    form::Control* model = found->second;
    if (auto* spin = dynamic_cast<form::SpinEdit*>(model)) {
        if (code == EN_CHANGE) {
            const std::string text = WindowText(from);
            m_form.UserEvent([spin, text] { spin->UserSetText(text); });
        } else if (code == EN_KILLFOCUS) {
            m_form.UserEvent([spin] { spin->UserLeave(); });
        }
    } else if (auto* list = dynamic_cast<form::ListBox*>(model)) {
        if (code != LBN_SELCHANGE) return;
        const int index = static_cast<int>(SendMessageA(from, LB_GETCURSEL, 0, 0));
        m_form.UserEvent([list, index] { list->UserSelect(index); });
    } else if (code == BN_CLICKED) {
        if (auto* button = dynamic_cast<form::Button*>(model)) m_form.UserEvent([button] { button->UserClick(); });
        if (auto* check = dynamic_cast<form::CheckBox*>(model)) m_form.UserEvent([check] { check->UserClick(); });
        if (auto* radio = dynamic_cast<form::RadioButton*>(model)) m_form.UserEvent([radio] { radio->UserClick(); });
    }
}

void Win32ConfigHost::Paint(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);   // the class's own DC, which the window canvas holds
    m_form.PaintWindow(m_windowCanvas);
    EndPaint(window, &paint);
}

LRESULT CALLBACK Win32ConfigHost::PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32ConfigHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    auto* panel = self ? dynamic_cast<form::Panel*>(self->m_models[window]) : nullptr;
    if (!panel) return DefWindowProcA(window, message, wParam, lParam);
    return self->OnPanelMessage(window, *panel, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnPanelMessage(HWND window, form::Panel& panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintPanel(window, panel);
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT covers every pixel
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        m_form.UserEvent([&panel] { panel.UserMouseDown(); });
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP: {
        ReleaseCapture();
        RECT inside {};
        GetClientRect(window, &inside);
        const POINT at {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (PtInRect(&inside, at)) m_form.UserEvent([&panel] { panel.UserClick(); });
        return 0;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        ReleaseCapture();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Win32ConfigHost::PaintPanel(HWND window, form::Panel& panel)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    GdiCanvas canvas(dc);
    m_form.PaintPanel(panel, canvas);
    canvas.SetDc(nullptr);
    EndPaint(window, &paint);
}

LRESULT CALLBACK Win32ConfigHost::SaveProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = HostOf<Win32ConfigHost>(window, message, lParam);
    return self ? self->OnSaveMessage(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnSaveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tsavescreen& dialog = m_form.savescreen;
    switch (message) {
    case WM_COMMAND:
        if (m_syncing) return 0;
        if (LOWORD(wParam) == IDOK) {
            dialog.Button1.UserClick();   // also Enter
        } else if (LOWORD(wParam) == IDCANCEL) {
            dialog.Button2.UserClick();   // also Esc
        } else if (HIWORD(wParam) == EN_CHANGE) {
            dialog.Edit1.UserSetText(WindowText(reinterpret_cast<HWND>(lParam)));
        }
        return 0;
    case WM_CLOSE:
        dialog.CloseBox();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Every control window passes its mouse moves on to the form, which decides
// by the control under the pointer; a spin edit's field also steps with the
// arrow keys and refuses keys that no number holds.
LRESULT CALLBACK Win32ConfigHost::ChildProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                 DWORD_PTR data)
{
    auto* self = reinterpret_cast<Win32ConfigHost*>(data);
    if (message == WM_MOUSEMOVE && GetParent(window) == self->m_window) self->ForwardMouseMove(window, lParam);
    if (auto* spin = dynamic_cast<form::SpinEdit*>(self->m_models[window]); spin && self->m_widgets[spin].Window == window) {
        if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
            const int direction = wParam == VK_UP ? 1 : -1;
            self->m_form.UserEvent([spin, direction] { spin->UserStep(direction); });
            return 0;
        }
        if (message == WM_CHAR && !form::SpinEdit::AcceptsKey(static_cast<char32_t>(wParam))) {
            MessageBeep(MB_OK);
            return 0;
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void Win32ConfigHost::ForwardMouseMove(HWND from, LPARAM lParam)
{
    POINT at {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    MapWindowPoints(from, m_window, &at, 1);
    m_form.UserEvent([this, at] { m_form.MouseMoveAt(at.x, at.y); });
}

int Win32ConfigHost::Run()
{
    ShowWindow(m_window, SW_SHOW);
    UpdateWindow(m_window);
    m_form.UserEvent([this] { m_form.FormShow(); });
    AddDialogWindow(m_window);   // Tab and the arrow keys move between the controls
    const int code = RunMessageLoop();
    RemoveDialogWindow(m_window);
    return code;
}

} // namespace

// --- entry ------------------------------------------------------------------------------

int RunConfigurationWindow(HINSTANCE instance, Win32DesktopServices& services)
{
    auto host = std::make_unique<Win32ConfigHost>(instance, services);
    if (!host->Build()) return 1;
    return host->Run();
}

} // namespace mv::win32
