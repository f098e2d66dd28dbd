/*
 * Lays out a small dialog that takes a name and reports whether it was accepted. ShowModal clears
 * the result, fits the controls to the window and hands over to the host; the button handlers only
 * set ModalResult. A name that PresetNameProblem objects to brings up a message and leaves the
 * result unset.
 */
#include "config/mv_save.h"

#include "presets/mv_util.h"

namespace mv {

Tsavescreen::Tsavescreen(ConfigHost& host, DesktopServices& services)
    : m_host(host)
    , m_services(services)
{
    Label1.SetBounds(8, 4, 38, 14);
    Edit1.SetBounds(8, 24, 160, 22);
    Button1.SetBounds(88, 56, 80, 20);
    Button1.Caption = "OK";
    Button1.OnClick = [this](form::Control&) { Button1Click(); };
    Button2.SetBounds(8, 56, 80, 20);
    Button2.Caption = "Cancel";
    Button2.OnClick = [this](form::Control&) { Button2Click(); };
    Label1.SetCaption("Name:");
}

void Tsavescreen::SetObserver(form::FormObserver* observer)
{
    for (form::Control* control : std::initializer_list<form::Control*> { &Label1, &Edit1, &Button1, &Button2 })
        control->SetObserver(observer);
}

int Tsavescreen::ShowModal()
{
    ModalResult = kModalNone;
    FormShow();
    m_host.RunModal(*this);
    // A run that ends without a result counts as Cancel.
    if (ModalResult != kModalOk) ModalResult = kModalCancel;
    return ModalResult;
}

void Tsavescreen::FormShow()
{
    // Two buttons side by side with 8-pixel margins, whatever the width.
    const int half = ClientWidth / 2 - 8;
    // At width 182 both buttons get 83 pixels: Button2 covers 8 to 91, Button1 91 to 174.
    Button1.SetWidth(half);
    Button2.SetWidth(half);
    Button1.SetLeft(Button2.Left() + Button1.Width());
    Edit1.SetWidth(ClientWidth - 16);
}

void Tsavescreen::Button1Click()
{
    if (const auto problem = PresetNameProblem(Edit1.Text())) {
        m_services.ShowMessage(*problem);
        return;
    }
    ModalResult = kModalOk;
}

void Tsavescreen::Button2Click()
{
    ModalResult = kModalCancel;
}

} // namespace mv
