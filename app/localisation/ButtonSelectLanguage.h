#pragma once
// The language button of the front end: on its first enabling it applies the
// stored language or, on a first run, the one derived from the system
// language; it shows which language is active and opens the selection
// dialog when clicked.
#include <vector>

#include "app/localisation/ELanguage.h"
#include "app/localisation/LocalizedWidgets.h"
#include "engine/services/SystemInfo.h"

struct LanguageContentView {
    ELanguage m_eName = ELanguage::NOT_INITED;
    IShowable* m_view = nullptr;  // what shows this language, for example its flag
};

class ButtonSelectLanguage {
public:
    std::vector<LanguageContentView> m_arLanguages;
    IShowable* m_selectDlg = nullptr;

    // Russian, Belarusian, Ukrainian and Slovenian give RU, every other
    // language EN.
    static ELanguage LanguageForSystem(Oradun::Engine::Services::ESystemLanguage language);

    void OnEnable();
    void OnDisable();
    // The button's click: opens the dialog while the button is enabled.
    void OnClick();

    // Also bound to the dialog's buttons.
    void OnSelectLanguage(ELanguage language);
    void OnShowDlg();

private:
    bool m_listening = false;
};
