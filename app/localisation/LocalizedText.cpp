/*
 * Translates keys through a map that holds one language at a time. SelectLanguage records and
 * saves the choice and raises the event, but leaves the map alone; Init rebuilds it when the next
 * GetText or Translate finds it out of date. Enabled elements are subscribed to the event and so
 * translate themselves again. The map, both language values and the event are shared through the
 * current ClientServices.
 */
#include "app/localisation/LocalizedText.h"

#include "database/Data.h"
#include "database/StaticDb.h"
#include "engine/services/ClientServices.h"

namespace {

using Oradun::Engine::Services::ClientServices;
using Oradun::Engine::Services::LogLevel;

// The stored key of the selected language.
constexpr const char* kLanguageKey = "language";

// A text column's value, or nothing when the column is absent or NULL.
const std::string* Text(const Zoz2Od::VariantRef<Oradun::Vorb::NString>& column) {
    if (!column || column->IsNull() || !column->Value()) return nullptr;
    return &*column->Value();
}

}  // namespace

LocalizedText::Shared::Shared(ClientServices& s) : services(s), db(&MMO::DbProxy::StaticDb::Instance()) {}

LocalizedText::Shared& LocalizedText::State() {
    return ClientServices::Current().Get<Shared>();
}

ELanguage LocalizedText::Language() {
    return State().s_eSelectedLanguage;
}

Oradun::Engine::Event<>& LocalizedText::OnLanguageChanged() {
    return State().s_onLanguageChanged;
}

void LocalizedText::Init() {
    Shared& s = State();
    // The built language starts as NOT_INITED and the selected one as EN, so the first call builds
    // even if nobody has chosen a language.
    if (s.s_eCurrLanguage == s.s_eSelectedLanguage) return;
    // Recorded before the content is looked at: without a text table the map stays empty and is
    // not tried again until the selection changes.
    s.s_eCurrLanguage = s.s_eSelectedLanguage;
    s.s_arDb.clear();
    ++s.builds;
    if (!s.db || !s.db->text) return;
    const bool ru = LanguageWithTexts(s.s_eCurrLanguage) == ELanguage::RU;
    for (const auto& [id, row] : *s.db->text) {
        if (!row) continue;
        const std::string* key = Text(row->key);
        const std::string* text = Text(ru ? row->ru : row->en);
        if (key && text) s.s_arDb.emplace(*key, *text);  // keys are unique; the first row wins otherwise
    }
}

std::string LocalizedText::GetText(std::string_view key) {
    Init();
    const Shared& s = State();
    auto it = s.s_arDb.find(std::string(key));
    return it == s.s_arDb.end() ? std::string(key) : it->second;
}

void LocalizedText::SelectLanguage(ELanguage language) {
    Shared& s = State();
    // The fallback comes before storing, so the saved number is 1 or 2 whatever was asked for.
    s.s_eSelectedLanguage = LanguageWithTexts(language);
    s.services.Settings().SetInt(kLanguageKey, static_cast<int32_t>(s.s_eSelectedLanguage));
    s.services.Settings().Save();
    // Raised last, because listeners translate during the call and Init must already see the new
    // selection.
    s.s_onLanguageChanged.Invoke();
}

LocalizedText::LocalizedText(std::string key, ITextLabel* text, IDropdown* dropdown)
    : m_strKey(std::move(key)), m_text(text), m_dropdown(dropdown) {}

void LocalizedText::OnEnable() {
    // Catches up with a language change made while the element was disabled and had no
    // subscription.
    Translate();
    m_onChanged = OnLanguageChanged().AddListener([this] { Translate(); });
}

void LocalizedText::OnDisable() {
    m_onChanged.Reset();
}

void LocalizedText::Translate() {
    Init();
    Shared& s = State();
    auto found = s.s_arDb.find(m_strKey);
    // An unknown element key ends the work for the drop-down too, even if its options have
    // translations.
    if (found == s.s_arDb.end()) return;
    if (m_text) m_text->SetText(found->second);
    if (!m_dropdown) return;
    // The scene's option texts are the keys, so they are taken once, before the first overwrite.
    // Read again after a translation, they would give translated texts instead of keys.
    if (!m_ddOptionsTaken) {
        m_ddOptionsTaken = true;
        m_arDDOptions.clear();
        for (std::size_t i = 0; i < m_dropdown->OptionCount(); ++i)
            m_arDDOptions.push_back(m_dropdown->OptionText(i));
    }
    // The list may have changed length since the capture: with 3 texts taken and 5 options
    // present, only the first 3 are set.
    const std::size_t n = std::min(m_arDDOptions.size(), m_dropdown->OptionCount());
    for (std::size_t i = 0; i < n; ++i) {
        auto option = s.s_arDb.find(m_arDDOptions[i]);
        if (option == s.s_arDb.end()) {
            // Not a key: the option keeps its scene text and the others go on.
            Oradun::Engine::Services::Report(
                s.services.Log(), LogLevel::Warning,
                "LocalizedText: no text for the option \"" + m_arDDOptions[i] + "\" of " + m_strKey);
            m_dropdown->SetOptionText(i, m_arDDOptions[i]);
            continue;
        }
        m_dropdown->SetOptionText(i, option->second);
    }
    // Stepping the value through 0 and 1 makes the widget redraw its caption.
    int value = m_dropdown->Value();
    m_dropdown->SetValue(0);
    m_dropdown->SetValue(1);
    m_dropdown->SetValue(value);
}
