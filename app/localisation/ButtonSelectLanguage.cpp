/*
 * Turns a language choice into the active interface language and keeps the views of the languages
 * in step with it. Enabling takes the stored number, or maps the system language when none is
 * stored, and sends it down the same path as a choice in the dialog, so it is applied and saved
 * either way.
 */
#include "app/localisation/ButtonSelectLanguage.h"

#include "app/localisation/LocalizedText.h"
#include "engine/services/ClientServices.h"

using Oradun::Engine::Services::ESystemLanguage;

ELanguage ButtonSelectLanguage::LanguageForSystem(ESystemLanguage language) {
    switch (language) {
        case ESystemLanguage::Russian:
        case ESystemLanguage::Belarusian:
        case ESystemLanguage::Ukrainian:
        case ESystemLanguage::Slovenian:
            return ELanguage::RU;
        default:
            return ELanguage::EN;
    }
}

void ButtonSelectLanguage::OnEnable() {
    auto& services = Oradun::Engine::Services::ClientServices::Current();
    ELanguage language;
    if (auto stored = services.Settings().TryGetInt("language"))
        language = LanguageWithTexts(static_cast<ELanguage>(*stored));
    else
        language = LanguageForSystem(services.System().language);
    OnSelectLanguage(language);
    m_listening = true;
}

void ButtonSelectLanguage::OnDisable() {
    m_listening = false;
}

void ButtonSelectLanguage::OnClick() {
    if (m_listening) OnShowDlg();
}

void ButtonSelectLanguage::OnSelectLanguage(ELanguage language) {
    LocalizedText::SelectLanguage(language);
    if (m_selectDlg) m_selectDlg->SetActive(false);
    // Read back instead of using the parameter, because SelectLanguage may replace it: a request
    // for NOT_INITED shows the EN entry.
    const ELanguage active = LocalizedText::Language();
    for (const LanguageContentView& entry : m_arLanguages)
        if (entry.m_view) entry.m_view->SetActive(entry.m_eName == active);
}

void ButtonSelectLanguage::OnShowDlg() {
    if (m_selectDlg) m_selectDlg->SetActive(true);
}
