// The "Save as..." dialog: asks for the name of a new user preset.
#pragma once

#include "config/config_host.h"
#include "config/form_model.h"

#include <optional>
#include <string>

namespace mv {

constexpr int kModalNone = 0;
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

class Tsavescreen {
public:
    Tsavescreen(ConfigHost& host, DesktopServices& services);

    // Outer top-left corner, set by the caller before each showing.
    int Left = 0;
    int Top = 0;
    const int ClientWidth = 182;
    const int ClientHeight = 80;
    const std::string Caption = "Save as...";
    int ModalResult = kModalNone;

    form::Label Label1 { "Label1" };
    form::Edit Edit1 { "Edit1" };
    form::Button Button1 { "Button1" }; // "OK", pressed by Enter
    form::Button Button2 { "Button2" }; // "Cancel", pressed by Esc

    // Shows the dialog modally and returns how it closed (kModalOk or
    // kModalCancel).
    int ShowModal();

    void FormShow();
    void Button1Click();
    void Button2Click();
    // The title bar's close box closes like Cancel.
    void CloseBox() { ModalResult = kModalCancel; }

    void SetObserver(form::FormObserver* observer);

private:
    ConfigHost& m_host;
    DesktopServices& m_services;
};

} // namespace mv
